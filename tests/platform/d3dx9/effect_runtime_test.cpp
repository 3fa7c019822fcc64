// Effects on a device: pools and shared parameters, handles, techniques and their annotations,
// parameter values and the order of Begin, Pass and End.

#include "effect_fixture.h"

#include "platform/d3dx9/effect_runtime.h"

#include <fstream>
#include <sstream>

namespace
{

// Appended to each effect source below so every technique's VertexShader = VS resolves.
const char* const kVertexCode = R"(
glsl VS { vec4 vs_main() { return vec4(POSITION.xyz, 1.0); } }
)";

// Two effects that share Count, Tint and Picture through a pool; Scale is each one's own.
const std::string kFirst = std::string(R"(
shared int Count = 3;
shared float4 Tint = {1, 0, 0, 1};
shared texture Picture;
float Scale = 2;
int Steps < int Min = 1; string Note = "steps"; > = 4;
bool Enabled = true;
float4x4 Transform;
glsl PS { vec4 ps_main() { return Tint * Scale * float(Count + Steps); } }
technique One < int DIR = 2; int POINT = 0; string Description = "first"; float Weight = 1.5; >
{ pass { VertexShader = VS; PixelShader = PS; } }
)") + kVertexCode;

// Redeclares the shared Count with 7 and Tint with no initial value. In a pool the first
// declaration's 3 stays, as the first test checks.
const std::string kSecond = std::string(R"(
shared int Count = 7;
shared float4 Tint;
float Scale = 5;
glsl PS { vec4 ps_main() { return Tint * Scale * float(Count); } }
technique Two { pass { VertexShader = VS; PixelShader = PS; } }
)") + kVertexCode;

// Declares only what a light-less permutation declares: none of the first effect's shared names.
const std::string kBare = std::string(R"(
glsl PS { vec4 ps_main() { return vec4(1.0); } }
technique Bare { pass { VertexShader = VS; PixelShader = PS; } }
)") + kVertexCode;

// Starts at -12345, so a failing GetInt shows up as that value as well as through the failed
// expectation.
int IntOf(ID3DXEffect* effect, D3DXHANDLE handle)
{
    INT value = -12345;
    EXPECT_EQ(effect->GetInt(handle, &value), D3D_OK);
    return value;
}

// Reads the whole file as bytes. A missing file yields an empty string, which the sample test
// asserts against.
std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(EffectTest, SharedParametersLiveInThePool)
{
    ID3DXEffectPool* pool = NewPool();
    ID3DXEffect* first = Keep(Create(kFirst, {}, pool));
    ID3DXEffect* second = Keep(Create(kSecond, {}, pool));
    ASSERT_TRUE(first && second);

    // The first declaration's initial value stays; the second effect sees it.
    EXPECT_EQ(IntOf(second, second->GetParameterByName(nullptr, "Count")), 3);
    // Setting Count through the first effect changes what the second reads: both use the pool's
    // one value.
    ASSERT_EQ(first->SetInt(first->GetParameterByName(nullptr, "Count"), 11), D3D_OK);
    EXPECT_EQ(IntOf(second, second->GetParameterByName(nullptr, "Count")), 11);

    // Parameters not declared shared stay each effect's own.
    ASSERT_EQ(first->SetFloat(first->GetParameterByName(nullptr, "Scale"), 9.0f), D3D_OK);
    // Scale is a float read through GetInt, so 9.0 comes back as 9.
    EXPECT_EQ(IntOf(first, first->GetParameterByName(nullptr, "Scale")), 9);
    // The second effect's Scale keeps its own initial 5.
    EXPECT_EQ(IntOf(second, second->GetParameterByName(nullptr, "Scale")), 5);

    // Without a pool, shared declarations are the effect's own too.
    ID3DXEffect* alone = Keep(Create(kSecond, {}, nullptr));
    ASSERT_NE(alone, nullptr);
    // Without a pool this effect gets its own initial 7, not the pool's 11.
    EXPECT_EQ(IntOf(alone, alone->GetParameterByName(nullptr, "Count")), 7);

    D3DXPARAMETER_DESC desc{};
    ASSERT_EQ(second->GetParameterDesc(second->GetParameterByName(nullptr, "Count"), &desc), D3D_OK);
    // Only an effect created in a pool flags a shared declaration as shared; the pool-less effect
    // below reports the flag clear.
    EXPECT_EQ(desc.Flags & D3DX_PARAMETER_SHARED, D3DX_PARAMETER_SHARED);
    ASSERT_EQ(alone->GetParameterDesc(alone->GetParameterByName(nullptr, "Count"), &desc), D3D_OK);
    EXPECT_EQ(desc.Flags & D3DX_PARAMETER_SHARED, 0u);
}

TEST_F(EffectTest, HandlesFromOneEffectWorkOnItsSiblings)
{
    ID3DXEffectPool* pool = NewPool();
    ID3DXEffect* first = Keep(Create(kFirst, {}, pool));
    ID3DXEffect* second = Keep(Create(kSecond, {}, pool));
    ID3DXEffect* bare = Keep(Create(kBare, {}, pool));
    ASSERT_TRUE(first && second && bare);

    const D3DXHANDLE count = first->GetParameterByName(nullptr, "Count");
    ASSERT_NE(count, nullptr);
    // Both effects hand out the same handle value for the pooled name.
    EXPECT_EQ(second->GetParameterByName(nullptr, "Count"), count);
    ASSERT_EQ(second->SetInt(count, 21), D3D_OK);
    EXPECT_EQ(IntOf(first, count), 21);

    // An effect of the pool that does not declare a shared name still reaches the pool's value.
    EXPECT_EQ(bare->GetParameterByName(nullptr, "Count"), count);
    // Bare declares no Count, yet setting it through the pooled handle works and the second effect
    // sees 34.
    ASSERT_EQ(bare->SetInt(count, 34), D3D_OK);
    EXPECT_EQ(IntOf(second, count), 34);

    // An own parameter of the first effect is nothing to the bare one.
    const D3DXHANDLE steps = first->GetParameterByName(nullptr, "Steps");
    ASSERT_NE(steps, nullptr);
    // A name bare never declared gives a null lookup, and the first effect's handle for it is
    // rejected.
    EXPECT_EQ(bare->GetParameterByName(nullptr, "Steps"), nullptr);
    EXPECT_EQ(bare->SetInt(steps, 1), D3DERR_INVALIDCALL);
    // The same own name in two effects: one handle, two values.
    const D3DXHANDLE scale = first->GetParameterByName(nullptr, "Scale");
    // A handle from the first effect used on the second changes the second's Scale to 8, while the
    // first keeps 2.
    ASSERT_EQ(second->SetFloat(scale, 8.0f), D3D_OK);
    EXPECT_EQ(IntOf(first, scale), 2);
    EXPECT_EQ(IntOf(second, scale), 8);
}

TEST_F(EffectTest, BadHandlesAndArgumentsFailCleanly)
{
    ID3DXEffect* effect = Keep(Create(kFirst, {}, nullptr));
    ASSERT_NE(effect, nullptr);
    INT value = 0;
    // A name string that no effect handed out, null, and handles of the wrong kind.
    const char notAHandle[] = "Count";
    D3DXHANDLE technique = nullptr;
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), D3D_OK);
    // The first technique's first annotation, used later as a handle of the wrong kind.
    const D3DXHANDLE annotation = effect->GetAnnotation(technique, 0);
    for (D3DXHANDLE bad : {static_cast<D3DXHANDLE>(notAHandle), static_cast<D3DXHANDLE>(nullptr), technique})
    {
        EXPECT_EQ(effect->GetInt(bad, &value), D3DERR_INVALIDCALL);
        EXPECT_EQ(effect->SetFloat(bad, 1.0f), D3DERR_INVALIDCALL);
        EXPECT_EQ(effect->SetTexture(bad, nullptr), D3DERR_INVALIDCALL);
        // For the technique case the owner becomes null, since a technique is a valid owner of
        // annotations; null and foreign pointers give no annotation.
        EXPECT_EQ(effect->GetAnnotation(bad == technique ? nullptr : bad, 0), nullptr);
    }
    EXPECT_EQ(effect->SetTechnique(notAHandle), D3DERR_INVALIDCALL);
    // A parameter handle passed where a technique is wanted.
    EXPECT_EQ(effect->SetTechnique(effect->GetParameterByName(nullptr, "Count")), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetInt(annotation, 3), D3DERR_INVALIDCALL);
    D3DXTECHNIQUE_DESC techniqueDesc{};
    EXPECT_EQ(effect->GetTechniqueDesc(annotation, &techniqueDesc), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->GetTechniqueDesc(technique, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->FindNextValidTechnique(notAHandle, &technique), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "Missing"), nullptr);
    EXPECT_EQ(effect->GetParameterByName(nullptr, nullptr), nullptr);
    // Tint is a plain vector with no members, so looking up a member "x" inside it gives null.
    EXPECT_EQ(effect->GetParameterByName(effect->GetParameterByName(nullptr, "Tint"), "x"), nullptr);

    // Values of the wrong shape.
    const D3DXHANDLE tint = effect->GetParameterByName(nullptr, "Tint");
    const D3DXHANDLE count = effect->GetParameterByName(nullptr, "Count");
    D3DXMATRIX matrix{};
    D3DXVECTOR4 vector{1, 2, 3, 4};
    // The setters check the target's shape: a matrix onto a vector and, next, a vector onto an int
    // are rejected. Contrast the conversion test, where a vector onto a float scalar is accepted.
    EXPECT_EQ(effect->SetMatrix(tint, &matrix), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetVector(count, &vector), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetFloat(tint, 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTexture(count, nullptr), D3DERR_INVALIDCALL);
    // A null value pointer and a null output pointer are rejected as well.
    EXPECT_EQ(effect->SetVector(tint, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->GetInt(tint, &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->GetInt(count, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(EffectTest, ValuesConvertAsD3DXConvertsThem)
{
    ID3DXEffect* effect = Keep(Create(kFirst, {}, nullptr));
    ASSERT_NE(effect, nullptr);
    const D3DXHANDLE steps = effect->GetParameterByName(nullptr, "Steps");
    const D3DXHANDLE enabled = effect->GetParameterByName(nullptr, "Enabled");
    const D3DXHANDLE scale = effect->GetParameterByName(nullptr, "Scale");
    EXPECT_EQ(IntOf(effect, steps), 4);
    // The bool true reads back as the int 1.
    EXPECT_EQ(IntOf(effect, enabled), 1);

    struct Case
    {
        const char* what;
        D3DXHANDLE handle;
        // A captureless lambda that converts to this function pointer. Each case's lambda sets one
        // value of one type.
        HRESULT (*set)(ID3DXEffect*, D3DXHANDLE);
        int expected;
    };
    // Each case sets a value on the same effect and reads it back with GetInt. For example, -2.75
    // stored into an int truncates toward zero to -2, and 6.5 from a vector's x stored into a
    // float reads back as 6.
    const Case cases[] = {
        {"float into int truncates", steps,
         [](ID3DXEffect* e, D3DXHANDLE h) { return e->SetFloat(h, -2.75f); }, -2},
        {"bool into int", steps, [](ID3DXEffect* e, D3DXHANDLE h) { return e->SetBool(h, TRUE); }, 1},
        {"int into bool", enabled, [](ID3DXEffect* e, D3DXHANDLE h) { return e->SetInt(h, 42); }, 1},
        {"zero float into bool", enabled, [](ID3DXEffect* e, D3DXHANDLE h) { return e->SetFloat(h, 0.0f); },
         0},
        {"int into float", scale, [](ID3DXEffect* e, D3DXHANDLE h) { return e->SetInt(h, -7); }, -7},
        {"vector into float takes x", scale,
         [](ID3DXEffect* e, D3DXHANDLE h)
         {
             const D3DXVECTOR4 v{6.5f, 1, 1, 1};
             return e->SetVector(h, &v);
         },
         6},
    };
    // Every read directly follows its own set, so earlier cases on the same handle do not affect
    // the expected value.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.set(effect, c.handle), D3D_OK) << c.what;
        EXPECT_EQ(IntOf(effect, c.handle), c.expected) << c.what;
    }
}

TEST_F(EffectTest, ParameterDescriptionsDescribeTypes)
{
    ID3DXEffect* effect = Keep(Create(kFirst, {}, nullptr));
    ASSERT_NE(effect, nullptr);
    struct Expected
    {
        const char* name;
        D3DXPARAMETER_CLASS parameterClass;
        D3DXPARAMETER_TYPE type;
        UINT rows, columns, annotations;
    };
    // Steps carries two annotations (Min and Note). Transform is reported as a 4x4 row matrix, and
    // the texture as a 1x1 object.
    const Expected expected[] = {
        {"Tint", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 0},
        {"Transform", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 4, 0},
        {"Steps", D3DXPC_SCALAR, D3DXPT_INT, 1, 1, 2},
        {"Enabled", D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 0},
        {"Picture", D3DXPC_OBJECT, D3DXPT_TEXTURE, 1, 1, 0},
    };
    for (const Expected& e : expected)
    {
        D3DXPARAMETER_DESC desc{};
        ASSERT_EQ(effect->GetParameterDesc(effect->GetParameterByName(nullptr, e.name), &desc), D3D_OK)
            << e.name;
        EXPECT_STREQ(desc.Name, e.name);
        EXPECT_EQ(desc.Class, e.parameterClass) << e.name;
        EXPECT_EQ(desc.Type, e.type) << e.name;
        EXPECT_EQ(desc.Rows, e.rows) << e.name;
        EXPECT_EQ(desc.Columns, e.columns) << e.name;
        EXPECT_EQ(desc.Annotations, e.annotations) << e.name;
    }
    // Annotations of a parameter.
    const D3DXHANDLE steps = effect->GetParameterByName(nullptr, "Steps");
    // Annotation 0 is Min, read as an int.
    EXPECT_EQ(IntOf(effect, effect->GetAnnotation(steps, 0)), 1);
    D3DXPARAMETER_DESC desc{};
    // Annotation 1 is the string Note.
    ASSERT_EQ(effect->GetParameterDesc(effect->GetAnnotation(steps, 1), &desc), D3D_OK);
    EXPECT_STREQ(desc.Name, "Note");
    EXPECT_EQ(desc.Type, D3DXPT_STRING);
    // Index 2 is past the end, so it gives null.
    EXPECT_EQ(effect->GetAnnotation(steps, 2), nullptr);
}

TEST_F(EffectTest, TechniquesAnnounceTheirLightCounts)
{
    ID3DXEffect* effect = Keep(Create(kFirst, {}, nullptr));
    ASSERT_NE(effect, nullptr);
    D3DXHANDLE technique = nullptr;
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), D3D_OK);
    ASSERT_NE(technique, nullptr);
    D3DXTECHNIQUE_DESC desc{};
    ASSERT_EQ(effect->GetTechniqueDesc(technique, &desc), D3D_OK);
    EXPECT_STREQ(desc.Name, "One");
    EXPECT_EQ(desc.Passes, 1u);
    // The four annotations are DIR, POINT, Description and Weight.
    EXPECT_EQ(desc.Annotations, 4u);

    // What the engine does: every annotation in order until null, the ints read as light counts.
    std::string seen;
    // Walks annotations from index 0 until the first null, as the engine does.
    for (UINT i = 0;; ++i)
    {
        const D3DXHANDLE annotation = effect->GetAnnotation(technique, i);
        if (annotation == nullptr)
            break;
        D3DXPARAMETER_DESC annotationDesc{};
        ASSERT_EQ(effect->GetParameterDesc(annotation, &annotationDesc), D3D_OK);
        EXPECT_EQ(annotationDesc.Flags & D3DX_PARAMETER_ANNOTATION, D3DX_PARAMETER_ANNOTATION);
        // The type is appended as its enum number: 2 is D3DXPT_INT, 4 is D3DXPT_STRING and 3 is
        // D3DXPT_FLOAT, giving the expected string.
        seen += std::string(annotationDesc.Name) + ":" + std::to_string(annotationDesc.Type);
        if (annotationDesc.Type == D3DXPT_INT)
            seen += "=" + std::to_string(IntOf(effect, annotation));
        seen += " ";
    }
    EXPECT_EQ(seen, "DIR:2=2 POINT:2=0 Description:4 Weight:3 ");

    // After the only valid technique, FindNextValidTechnique still returns D3D_OK but sets the
    // handle to null.
    D3DXHANDLE next = technique;
    ASSERT_EQ(effect->FindNextValidTechnique(technique, &next), D3D_OK);
    EXPECT_EQ(next, nullptr);
}

TEST_F(EffectTest, TechniquesThatDoNotLinkAreSkipped)
{
    // Broken reads an undeclared name, so its program fails to link. Third has two passes.
    const std::string source = std::string(R"(
float4 Colour = {1, 1, 1, 1};
glsl Good { vec4 ps_main() { return Colour; } }
glsl Broken { vec4 ps_main() { return undefinedThing; } }
technique First { pass { VertexShader = VS; PixelShader = Good; } }
technique Second { pass { VertexShader = VS; PixelShader = Broken; } }
technique Third { pass { VertexShader = VS; PixelShader = Good; } pass { VertexShader = VS; PixelShader = Good; } }
)") + kVertexCode;
    ID3DXEffect* effect = Keep(Create(source, {}, nullptr));
    ASSERT_NE(effect, nullptr);

    std::vector<std::string> order;
    D3DXHANDLE technique = nullptr;
    while (effect->FindNextValidTechnique(technique, &technique) == D3D_OK && technique != nullptr)
    {
        D3DXTECHNIQUE_DESC desc{};
        ASSERT_EQ(effect->GetTechniqueDesc(technique, &desc), D3D_OK);
        order.push_back(desc.Name);
    }
    // Second is skipped, and the others keep their declaration order.
    EXPECT_EQ(order, (std::vector<std::string>{"First", "Third"}));
    // The GL message names the technique and the bad code, with the effect file's line.
    const std::string log = varnholm::d3dx9::EffectLinkLog(effect);
    EXPECT_NE(log.find("Second"), std::string::npos) << log;
    EXPECT_NE(log.find("undefinedThing"), std::string::npos) << log;
    EXPECT_NE(log.find(":4("), std::string::npos) << log;  // the line of the Broken block

    // A technique that does not link cannot begin. Handles are names: another effect's handle of
    // "Second" selects it.
    const std::string secondSource = std::string(R"(
glsl Good { vec4 ps_main() { return vec4(1.0); } }
technique Second { pass { VertexShader = VS; PixelShader = Good; } }
)") + kVertexCode;
    ID3DXEffect* other = Keep(Create(secondSource, {}, nullptr));
    ASSERT_NE(other, nullptr);
    D3DXHANDLE secondHandle = nullptr;
    ASSERT_EQ(other->FindNextValidTechnique(nullptr, &secondHandle), D3D_OK);
    // The other effect's "Second" handle selects this effect's unlinkable Second. Begin then fails
    // with E_FAIL, and Pass after the failed Begin is invalid.
    ASSERT_EQ(effect->SetTechnique(secondHandle), D3D_OK);
    UINT passes = 99;
    EXPECT_EQ(effect->Begin(&passes, 0), E_FAIL);
    EXPECT_EQ(effect->Pass(0), D3DERR_INVALIDCALL);
}

TEST_F(EffectTest, BeginPassEndMustComeInOrder)
{
    ID3DXEffect* effect = Keep(Create(kFirst, {}, nullptr));
    ASSERT_NE(effect, nullptr);
    // Pass and End before any Begin are invalid.
    EXPECT_EQ(effect->Pass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // A Begin while one is open is invalid.
    EXPECT_EQ(effect->Begin(&passes, 0), D3DERR_INVALIDCALL);
    // The technique has one pass, so index 1 is rejected.
    EXPECT_EQ(effect->Pass(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->Pass(0), D3D_OK);
    EXPECT_EQ(effect->End(), D3D_OK);
    // After End the effect is idle again, so Pass and End are invalid.
    EXPECT_EQ(effect->Pass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    // A lost device drops the programs; the next Begin links them again.
    EXPECT_EQ(effect->OnLostDevice(), D3D_OK);
    EXPECT_EQ(effect->OnResetDevice(), D3D_OK);
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(effect->Pass(0), D3D_OK);
    EXPECT_EQ(effect->End(), D3D_OK);
}

TEST_F(EffectTest, EndRestoresTheStagesUnlessToldNotTo)
{
    IDirect3DTexture9* before = nullptr;
    IDirect3DTexture9* picture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &before, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &picture, nullptr), D3D_OK);
    const std::string source = std::string(R"(
texture Picture;
sampler2D Sampler = sampler_state { Texture = <Picture>; MinFilter = Point; AddressU = Clamp; };
glsl PS { vec4 ps_main() { return texture(Sampler, vec2(0.5)); } }
technique T { pass { VertexShader = VS; PixelShader = PS; } }
)") + kVertexCode;
    ID3DXEffect* effect = Keep(Create(source, {}, nullptr));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(nullptr, "Picture"), picture), D3D_OK);

    // GetTexture adds a reference, which is dropped at once. Only the pointer is kept, for
    // comparison.
    auto stage0 = [&](IDirect3DBaseTexture9** texture, DWORD& filter, DWORD& address)
    {
        device->GetTexture(0, texture);
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
        device->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
        if (*texture != nullptr)
            (*texture)->Release();
    };
    // Flags 0 asks End to put the stage back; D3DXFX_DONOTSAVESTATE leaves the effect's settings.
    for (const DWORD flags : {DWORD(0), D3DXFX_DONOTSAVESTATE})
    {
        // Known values are set on every iteration, because the second run must not start from what
        // the first left.
        device->SetTexture(0, before);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, flags), D3D_OK);
        ASSERT_EQ(effect->Pass(0), D3D_OK);
        IDirect3DBaseTexture9* texture = nullptr;
        DWORD filter = 0, address = 0;
        stage0(&texture, filter, address);
        // During the pass the sampler_state has been applied: the effect's texture, point filter
        // and clamp addressing.
        EXPECT_EQ(texture, picture);
        EXPECT_EQ(filter, DWORD(D3DTEXF_POINT));
        EXPECT_EQ(address, DWORD(D3DTADDRESS_CLAMP));
        ASSERT_EQ(effect->End(), D3D_OK);
        stage0(&texture, filter, address);
        const bool restored = flags == 0;
        EXPECT_EQ(texture, restored ? before : picture) << flags;
        EXPECT_EQ(filter, DWORD(restored ? D3DTEXF_LINEAR : D3DTEXF_POINT)) << flags;
        EXPECT_EQ(address, DWORD(restored ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP)) << flags;
    }
    // Clearing stage 0 removes the device's hold on the picture, so the count checked next
    // reflects the effect alone.
    device->SetTexture(0, nullptr);
    // The effect holds its texture until released.
    picture->AddRef();
    // AddRef then Release returning 2 shows one other reference, held by the effect.
    EXPECT_EQ(picture->Release(), 2u);
    // Released here and popped, so TearDown does not release it again. After this the picture's
    // last reference is the test's own.
    EXPECT_EQ(effects.back()->Release(), 0u);
    effects.pop_back();
    EXPECT_EQ(picture->Release(), 0u);
    EXPECT_EQ(before->Release(), 0u);
}

TEST_F(EffectTest, CreationRejectsWhatItCannotLoad)
{
    // Non-null start to prove that a failed create writes null.
    ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
    ID3DXBuffer* errors = nullptr;
    // A short byte string that does not load as an effect. sizeof minus 1 drops the literal's
    // terminating zero.
    const char damaged[] = "VFXO\x01\0\0\0\xff\xff\xff\xff";
    EXPECT_EQ(D3DXCreateEffect(device, damaged, sizeof(damaged) - 1, nullptr, nullptr, 0, nullptr, &effect,
                               &errors),
              E_FAIL);
    EXPECT_EQ(effect, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("error"),
              std::string::npos);
    errors->Release();

    // Bytes that are not a compiled container are compiled as source text, so this syntax error
    // comes back with effect(1).
    const std::string bad = "float X = ;\n";
    EXPECT_EQ(D3DXCreateEffect(device, bad.data(), static_cast<UINT>(bad.size()), nullptr, nullptr, 0,
                               nullptr, &effect, &errors),
              E_FAIL);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("effect(1)"),
              std::string::npos);
    errors->Release();

    // A null device, null data or null out pointer is an invalid call.
    EXPECT_EQ(D3DXCreateEffect(nullptr, bad.data(), 4, nullptr, nullptr, 0, nullptr, &effect, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateEffect(device, nullptr, 4, nullptr, nullptr, 0, nullptr, &effect, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateEffect(device, bad.data(), 4, nullptr, nullptr, 0, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateEffectPool(nullptr), D3DERR_INVALIDCALL);

    // One shared name with two types in one pool.
    ID3DXEffectPool* pool = NewPool();
    ASSERT_NE(Keep(Create(kFirst, {}, pool)), nullptr);
    std::string message;
    // Count is already a shared int in this pool, so declaring it a shared float fails. The
    // message names Count and the line. Nothing is kept, since Create returns null.
    const std::string clash = std::string("shared float Count;\n") + kVertexCode;
    EXPECT_EQ(Create(clash, {}, pool, &message), nullptr);
    EXPECT_NE(message.find("Count"), std::string::npos) << message;
    EXPECT_NE(message.find("effect(1)"), std::string::npos) << message;
}

TEST_F(EffectTest, SourceTextIsCompiledWithTheMacros)
{
    const std::string source = std::string(R"(
technique T < int N = COUNT; > { pass { VertexShader = VS; PixelShader = PS; } }
glsl PS { vec4 ps_main() { return vec4(1.0); } }
)") + kVertexCode;
    const D3DXMACRO macros[] = {{"COUNT", "5"}, {nullptr, nullptr}};
    ID3DXEffect* effect = nullptr;
    // Source text and macros go straight to D3DXCreateEffect, without a separate compiler.
    ASSERT_EQ(D3DXCreateEffect(device, source.data(), static_cast<UINT>(source.size()), macros, nullptr, 0,
                               nullptr, &effect, nullptr),
              D3D_OK);
    // Kept only after creation succeeds, so TearDown releases it.
    Keep(effect);
    D3DXHANDLE technique = nullptr;
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), D3D_OK);
    // The annotation N = COUNT reads 5.
    EXPECT_EQ(IntOf(effect, effect->GetAnnotation(technique, 0)), 5);
}

// The sample effect links in every light combination the engine asks for, all in one pool.
TEST_F(EffectTest, SampleEffectLinksInEveryLightCombination)
{
    const std::string source = ReadFile(VARNHOLM_SAMPLE_EFFECT);
    ASSERT_FALSE(source.empty());
    ID3DXEffectPool* pool = NewPool();
    // The pairs are (directional lights, point lights).
    const int combinations[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {0, 3}};
    D3DXHANDLE firstPoint1Att = nullptr;
    for (const auto& [dirs, points] : combinations)
    {
        std::vector<std::pair<std::string, std::string>> macros;
        // Slot numbers run on from directional to point lights. For example, {1, 2} defines DIR1,
        // POINT2 and POINT3.
        int slot = 1;
        for (int i = 0; i < dirs; ++i)
            macros.push_back({"DIR" + std::to_string(slot++), ""});
        macros.push_back({"NUMDIR", std::to_string(dirs)});
        for (int i = 0; i < points; ++i)
            macros.push_back({"POINT" + std::to_string(slot++), ""});
        macros.push_back({"NUMPOINT", std::to_string(points)});
        std::string errors;
        ID3DXEffect* effect = Keep(Create(source, macros, pool, &errors));
        ASSERT_NE(effect, nullptr) << errors;
        D3DXHANDLE technique = nullptr;
        ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), D3D_OK);
        ASSERT_NE(technique, nullptr)
            << dirs << " " << points << ": " << varnholm::d3dx9::EffectLinkLog(effect);
        EXPECT_EQ(IntOf(effect, effect->GetAnnotation(technique, 0)), dirs);
        EXPECT_EQ(IntOf(effect, effect->GetAnnotation(technique, 1)), points);
        // The handle is taken from the light-less permutation before its siblings join the pool.
        if (dirs == 0 && points == 0)
            firstPoint1Att = effect->GetParameterByName(nullptr, "Point1Att");
    }
    // The light-less permutation declares no light parameters, yet after its siblings joined the
    // pool it finds them there, as the engine's lookups on the first permutation expect.
    EXPECT_EQ(firstPoint1Att, nullptr);
    // effects.front() is the first effect created, the {0, 0} permutation.
    EXPECT_NE(effects.front()->GetParameterByName(nullptr, "Point1Att"), nullptr);
}

}  // namespace
