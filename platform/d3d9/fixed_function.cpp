/*
 * Turns the device's fixed-function render and texture-stage state into GLSL 3.30 programs.
 * BuildFixedFunctionKey condenses that state, the vertex layout, the kind of texture bound to each
 * stage and whether points are drawn into a FixedFunctionKey. The key holds only what changes the
 * generated text and leaves unused fields zero, so equal pipelines compare and hash equal byte for
 * byte. FixedFunctionVertexShader and FixedFunctionFragmentShader turn one key into source text,
 * joined by the varyings vDiffuse, vSpecular, vFogDistance and vTexCoordN. Values that do not
 * change the text, such as matrices, light colours, fog parameters and the alpha reference, go to
 * uniforms that the caller sets.
 */
#include "platform/d3d9/fixed_function.h"

#include <cstring>
#include <string_view>

namespace varnholm::d3d9
{
namespace
{

// Chooses where lighting takes a material colour from. With D3DRS_COLORVERTEX off, or when the
// chosen vertex colour is absent from the layout, the material uniform is used; for example,
// D3DMCS_COLOR2 on a vertex without specular resolves to Material.
ColorSource ResolveSource(DWORD source, const DeviceState& state, const VertexLayout& layout)
{
    if (!state.render[D3DRS_COLORVERTEX])
        return ColorSource::Material;
    if (source == D3DMCS_COLOR1 && layout.hasDiffuse)
        return ColorSource::Diffuse;
    if (source == D3DMCS_COLOR2 && layout.hasSpecular)
        return ColorSource::Specular;
    return ColorSource::Material;
}

// Whether operation op reads argument index 0, 1 or 2. Only MULTIPLYADD and LERP read argument 0,
// each select op reads its one argument, DISABLE reads none, and every other op reads arguments 1
// and 2.
bool ReadsArgument(DWORD op, int index)
{
    switch (op)
    {
        case D3DTOP_DISABLE:
            return false;
        case D3DTOP_SELECTARG1:
            return index == 1;
        case D3DTOP_SELECTARG2:
            return index == 2;
        case D3DTOP_MULTIPLYADD:
        case D3DTOP_LERP:
            return true;
        default:
            return index != 0;
    }
}

// Unused arguments are cleared so they do not split the program cache.
void StoreArguments(const std::array<DWORD, kStageStateCount>& s, DWORD op, D3DTEXTURESTAGESTATETYPE arg0,
                    D3DTEXTURESTAGESTATETYPE arg1, D3DTEXTURESTAGESTATETYPE arg2, std::uint8_t out[3])
{
    // Lines up output slot i with its stage-state entry so that each slot can be tested against
    // op. For SELECTARG1 with ARG1 = D3DTA_TEXTURE | D3DTA_COMPLEMENT, out becomes {0, 0x12, 0}.
    const D3DTEXTURESTAGESTATETYPE args[3] = {arg0, arg1, arg2};
    // The 0x3F mask keeps the selector bits and the complement and alpha-replicate modifier bits,
    // which are the bits Argument and ArgumentSource read.
    for (int i = 0; i < 3; ++i)
        out[i] = ReadsArgument(op, i) ? static_cast<std::uint8_t>(s[args[i]] & 0x3F) : 0;
}

}  // namespace

// A bytewise comparison works because keys start zeroed and have no padding, so two keys built
// from the same state match in every byte, unused fields included.
bool FixedFunctionKey::operator==(const FixedFunctionKey& other) const
{
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

std::size_t FixedFunctionKeyHash::operator()(const FixedFunctionKey& key) const
{
    // FNV-1a over the key's bytes; the key has no padding.
    static_assert(std::has_unique_object_representations_v<StageKey>);
    std::size_t hash = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    // Every byte of the key feeds the hash, so fields that BuildFixedFunctionKey leaves zero hash
    // alike too.
    for (std::size_t i = 0; i < sizeof(key); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Gathers pointers to the enabled lights in the order state.lights iterates and stops at
// kMaxActiveLights. Enabled lights past that count are left out of the key and are not shaded.
ActiveLights CollectActiveLights(const DeviceState& state)
{
    ActiveLights active;
    for (const auto& [index, slot] : state.lights)
    {
        if (!slot.enabled)
            continue;
        if (active.count == kMaxActiveLights)
            break;
        active.lights[active.count++] = &slot.light;
    }
    return active;
}

FixedFunctionKey BuildFixedFunctionKey(const DeviceState& state, const VertexLayout& layout,
                                       const std::array<TextureKind, kStageCount>& textures, bool points)
{
    // Value-initialised so that every field this function does not set stays zero, which
    // operator== and the hash rely on.
    FixedFunctionKey key{};
    const auto& rs = state.render;
    key.pretransformed = layout.pretransformed;
    key.hasNormal = layout.hasNormal;
    key.hasDiffuse = layout.hasDiffuse;
    key.hasSpecular = layout.hasSpecular;
    key.hasPointSize = layout.hasPointSize;
    std::memcpy(key.texCoordSize, layout.texCoordSize.data(), sizeof(key.texCoordSize));
    // Pretransformed vertices are already lit, so lighting, and every field set under it, stays
    // zero for them.
    key.lighting = !layout.pretransformed && rs[D3DRS_LIGHTING] != 0;
    key.specular = rs[D3DRS_SPECULARENABLE] != 0;
    if (key.lighting)
    {
        key.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
        key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        const ActiveLights active = CollectActiveLights(state);
        // Without normals no light can be shaded. The program then gets no light blocks, and only
        // the emissive and global ambient terms remain.
        key.lightCount = layout.hasNormal ? active.count : 0;
        for (std::uint8_t i = 0; i < key.lightCount; ++i)
            key.lightType[i] = static_cast<std::uint8_t>(active.lights[i]->Type);
        key.diffuseSource = ResolveSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], state, layout);
        key.ambientSource = ResolveSource(rs[D3DRS_AMBIENTMATERIALSOURCE], state, layout);
        key.specularSource = ResolveSource(rs[D3DRS_SPECULARMATERIALSOURCE], state, layout);
        key.emissiveSource = ResolveSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], state, layout);
    }
    if (rs[D3DRS_FOGENABLE])
    {
        const DWORD table = rs[D3DRS_FOGTABLEMODE];
        if (layout.pretransformed && table == D3DFOG_NONE)
        {
            // Vertices that were transformed and lit elsewhere bring their own
            // vertex fog factor in the specular colour's alpha.
            key.fogFromSpecular = 1;
        }
        else
        {
            // Uses the table mode when one is set, otherwise the vertex mode. A value past
            // D3DFOG_LINEAR turns fog off instead of reaching the shader. Range fog applies only
            // to vertex fog on transformed vertices.
            key.fogMode = static_cast<std::uint8_t>(table != D3DFOG_NONE ? table : rs[D3DRS_FOGVERTEXMODE]);
            if (key.fogMode > D3DFOG_LINEAR)
                key.fogMode = D3DFOG_NONE;
            key.rangeFog = key.fogMode != D3DFOG_NONE && table == D3DFOG_NONE && !layout.pretransformed &&
                           rs[D3DRS_RANGEFOGENABLE] != 0;
        }
    }
    // D3DCMP_ALWAYS and out-of-range functions leave alphaFunc at 0. The fragment shader reads 0
    // as no alpha test, so those states share a program with alpha testing turned off.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER &&
        rs[D3DRS_ALPHAFUNC] <= D3DCMP_ALWAYS && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
        key.alphaFunc = static_cast<std::uint8_t>(rs[D3DRS_ALPHAFUNC]);
    // Sprites and point scaling only matter when points are drawn. Scaling also needs view-space
    // positions, so it stays off for pretransformed vertices.
    key.pointSprite = points && rs[D3DRS_POINTSPRITEENABLE] != 0;
    key.pointScale = points && !layout.pretransformed && rs[D3DRS_POINTSCALEENABLE] != 0;

    for (DWORD i = 0; i < kStageCount; ++i)
    {
        const auto& s = state.stage[i];
        const DWORD colorOp = s[D3DTSS_COLOROP];
        // Stages are read up to the first disabled or unknown colour op, and any stage after it is
        // ignored even if set. stageCount ends one past the last stage kept: colour ops MODULATE,
        // DISABLE, ADD give stageCount 1.
        if (colorOp == D3DTOP_DISABLE || colorOp < D3DTOP_DISABLE || colorOp > D3DTOP_LERP)
            break;
        StageKey& stage = key.stages[i];
        stage.colorOp = static_cast<std::uint8_t>(colorOp);
        StoreArguments(s, colorOp, D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2, stage.colorArg);
        // An unknown alpha op is treated as DISABLE, and the fragment shader then keeps the
        // target's previous alpha.
        DWORD alphaOp = s[D3DTSS_ALPHAOP];
        if (alphaOp < D3DTOP_DISABLE || alphaOp > D3DTOP_LERP)
            alphaOp = D3DTOP_DISABLE;
        stage.alphaOp = static_cast<std::uint8_t>(alphaOp);
        StoreArguments(s, alphaOp, D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, stage.alphaArg);
        // Only a D3DTA_TEMP result is honoured; any other result argument writes to current.
        stage.resultToTemp = (s[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
        stage.texture = textures[i];
        if (stage.texture != TextureKind::None)
        {
            // The low three bits pick the vertex coordinate set, 0 to 7. Bits 16 to 19 pick
            // generation as the vertex shader's switch reads them: 1 camera-space normal, 2
            // camera-space position, 3 reflection vector, 4 sphere map, 0 none.
            stage.coordIndex = static_cast<std::uint8_t>(s[D3DTSS_TEXCOORDINDEX] & 7);
            stage.coordGeneration = static_cast<std::uint8_t>((s[D3DTSS_TEXCOORDINDEX] >> 16) & 0xF);
            if (layout.pretransformed)
                stage.coordGeneration = 0;
            const DWORD flags = s[D3DTSS_TEXTURETRANSFORMFLAGS];
            // Texture transforms need camera space, so pretransformed stages keep transformCount 0
            // and no generation. The count keeps the low three bits of the flags and is capped at
            // 4 components.
            if (!layout.pretransformed)
                stage.transformCount = static_cast<std::uint8_t>(flags & 0xFF) & 7;
            if (stage.transformCount > 4)
                stage.transformCount = 4;
            stage.projected = (flags & D3DTTFF_PROJECTED) != 0;
        }
        key.stageCount = static_cast<std::uint8_t>(i + 1);
    }
    return key;
}

// ---------------------------------------------------------------------------
// Vertex shader.

namespace
{

// GLSL expression for a lit material colour: the vertex colour input when ResolveSource chose one,
// otherwise the named material uniform.
const char* SourceExpression(ColorSource source, const char* material)
{
    switch (source)
    {
        case ColorSource::Diffuse:
            return "inDiffuse";
        case ColorSource::Specular:
            return "inSpecular";
        default:
            return material;
    }
}

std::string TexCoordInput(const FixedFunctionKey& key, int set)
{
    // Missing components read as Direct3D pads them: (u, 1, 0, 0), (u, v, 1, 0), (u, v, w, 1).
    const std::string name = "inTexCoord" + std::to_string(set);
    switch (key.texCoordSize[set])
    {
        case 1:
            return "vec4(" + name + ".x, 1.0, 0.0, 0.0)";
        case 2:
            return "vec4(" + name + ".xy, 1.0, 0.0)";
        case 3:
            return "vec4(" + name + ".xyz, 1.0)";
        case 4:
            return name;
        default:
            // A stage that reads a coordinate set the layout lacks gets (0, 0, 1, 0).
            return "vec4(0.0, 0.0, 1.0, 0.0)";
    }
}

}  // namespace

// Builds the vertex shader text for key. Attribute locations are fixed per element: position 0,
// normal 2, point size 3, diffuse 4, specular 5, and texture set n at 6 + n. Only the elements the
// layout has are declared.
std::string FixedFunctionVertexShader(const FixedFunctionKey& key)
{
    std::string s = "#version 330 core\n";
    s += "layout(location = 0) in vec4 inPosition;\n";
    if (key.hasNormal)
        s += "layout(location = 2) in vec3 inNormal;\n";
    if (key.hasPointSize)
        s += "layout(location = 3) in float inPointSize;\n";
    if (key.hasDiffuse)
        s += "layout(location = 4) in vec4 inDiffuse;\n";
    if (key.hasSpecular)
        s += "layout(location = 5) in vec4 inSpecular;\n";
    for (int set = 0; set < 8; ++set)
    {
        // A one-component set is declared as vec4, not float, and TexCoordInput reads only its .x.
        if (key.texCoordSize[set])
            s += "layout(location = " + std::to_string(6 + set) + ") in vec" +
                 std::to_string(key.texCoordSize[set] == 1 ? 4 : key.texCoordSize[set]) + " inTexCoord" +
                 std::to_string(set) + ";\n";
    }
    // All uniforms are declared for every key. The light arrays are indexed by a light's place
    // among the active lights, and uTexMatrix is indexed by stage.
    s += "uniform mat4 uWorldView;\nuniform mat4 uProjection;\nuniform mat3 uNormalMatrix;\nuniform vec4 "
         "uViewport;\n"
         "uniform mat4 uTexMatrix[8];\n"
         "uniform vec4 uMatDiffuse;\nuniform vec4 uMatAmbient;\nuniform vec4 uMatSpecular;\nuniform vec4 "
         "uMatEmissive;\n"
         "uniform float uMatPower;\nuniform vec4 uAmbient;\n"
         "uniform vec4 uLightDiffuse[8];\nuniform vec4 uLightSpecular[8];\nuniform vec4 uLightAmbient[8];\n"
         "uniform vec3 uLightPosition[8];\nuniform vec3 uLightDirection[8];\nuniform vec4 "
         "uLightAttenuation[8];\n"
         "uniform vec3 uLightSpot[8];\nuniform vec4 uPointParams;\nuniform vec3 uPointScale;\n";
    s += "out vec4 vDiffuse;\nout vec4 vSpecular;\nout float vFogDistance;\n";
    // A texture coordinate varying exists only for stages that have a texture; the fragment shader
    // declares the same set.
    for (int i = 0; i < key.stageCount; ++i)
    {
        if (key.stages[i].texture != TextureKind::None)
            s += "out vec4 vTexCoord" + std::to_string(i) + ";\n";
    }
    // invariant gl_Position makes positions computed from the same inputs and uniforms match
    // exactly across programs, so separate draws of the same geometry with different keys give
    // matching depth.
    s += "invariant gl_Position;\n";
    s += "void main() {\n";
    // With viewport x 0 and width 640, x = 0 gives ndc (0.5 / 640) * 2 - 1 ≈ -0.998, the centre of
    // the first pixel. Multiplying by w = 1 / inPosition.w gives a clip w of 1 / inPosition.w, and
    // a w of 0 is treated as 1. viewPosition is the fixed origin, so anything reading it sees a
    // constant.
    if (key.pretransformed)
    {
        // Pixel coordinates: Direct3D samples pixel centres at integer
        // coordinates, OpenGL at half-integers. The image is stored top row
        // first, so y grows with the row just as Direct3D's does.
        s += "  float w = inPosition.w == 0.0 ? 1.0 : 1.0 / inPosition.w;\n"
             "  vec2 ndc = (inPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;\n"
             "  gl_Position = vec4(ndc, inPosition.z * 2.0 - 1.0, 1.0) * w;\n"
             "  vec4 viewPosition = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    else
    {
        // For example, a Direct3D clip z of 0 becomes -w, and z = w stays w.
        s += "  vec4 viewPosition = uWorldView * vec4(inPosition.xyz, 1.0);\n"
             "  vec4 clip = uProjection * viewPosition;\n"
             // Direct3D's depth range is 0..w and its y axis points up on a
             // top-row-first image: flip y and map z to OpenGL's -w..w.
             "  gl_Position = vec4(clip.x, -clip.y, clip.z * 2.0 - clip.w, clip.w);\n";
    }
    // Normals are transformed only when lighting, or a stage generating normal or reflection
    // coordinates (codes 1 or 3), needs them; otherwise the normal is the fixed (0, 0, 1).
    const bool needsNormal = key.hasNormal && (key.lighting ||
                                               [&]
                                               {
                                                   for (int i = 0; i < key.stageCount; ++i)
                                                       if (key.stages[i].coordGeneration == 1 ||
                                                           key.stages[i].coordGeneration == 3)
                                                           return true;
                                                   return false;
                                               }());
    if (needsNormal)
    {
        s += "  vec3 normal = uNormalMatrix * inNormal;\n";
        // Texture generation always gets unit normals; lit normals are normalised only when
        // D3DRS_NORMALIZENORMALS is on.
        if (key.normalizeNormals || !key.lighting)
            s += "  normal = normalize(normal);\n";
    }
    else
    {
        s += "  vec3 normal = vec3(0.0, 0.0, 1.0);\n";
    }
    // Unlit colours fall back to opaque white diffuse and black specular when the vertex has none.
    const std::string diffuseIn = key.hasDiffuse ? "inDiffuse" : "vec4(1.0)";
    const std::string specularIn = key.hasSpecular ? "inSpecular" : "vec4(0.0)";
    if (key.lighting)
    {
        s += std::string("  vec4 matDiffuse = ") + SourceExpression(key.diffuseSource, "uMatDiffuse") + ";\n";
        s += std::string("  vec4 matAmbient = ") + SourceExpression(key.ambientSource, "uMatAmbient") + ";\n";
        s += std::string("  vec4 matSpecular = ") + SourceExpression(key.specularSource, "uMatSpecular") +
             ";\n";
        s += std::string("  vec4 matEmissive = ") + SourceExpression(key.emissiveSource, "uMatEmissive") +
             ";\n";
        s += "  vec3 ambient = uAmbient.rgb;\n  vec3 diffuse = vec3(0.0);\n  vec3 specular = vec3(0.0);\n";
        // With a non-local viewer the direction to the eye is the same (0, 0, -1) for every
        // vertex.
        if (key.localViewer)
            s += "  vec3 toViewer = normalize(-viewPosition.xyz);\n";
        else
            s += "  vec3 toViewer = vec3(0.0, 0.0, -1.0);\n";
        // Each active light gets its own block that reads light i's uniforms by index, so the
        // count and type of lights are built into the program.
        for (int i = 0; i < key.lightCount; ++i)
        {
            const std::string n = std::to_string(i);
            s += "  {\n    vec3 L;\n    float attenuation = 1.0;\n";
            if (key.lightType[i] == D3DLIGHT_DIRECTIONAL)
            {
                s += "    L = -uLightDirection[" + n + "];\n";
            }
            else
            {
                // Point and spot attenuation is 1 / (a0 + a1 d + a2 d²), zero beyond the range
                // att.w, with the divisor kept at least 1e-6. For example, att (1, 0.5, 0, 100) at
                // d 2 gives 0.5. A light at the vertex's own position gets the fallback L (0, 0,
                // -1).
                s += "    vec3 toLight = uLightPosition[" + n +
                     "] - viewPosition.xyz;\n"
                     "    float d = length(toLight);\n"
                     "    L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, -1.0);\n"
                     "    vec4 att = uLightAttenuation[" +
                     n +
                     "];\n"
                     "    attenuation = d > att.w ? 0.0 : 1.0 / max(att.x + att.y * d + att.z * d * d, "
                     "1e-6);\n";
                // spot.x is the threshold on rho for full light, spot.y the cut-off and spot.z the
                // falloff exponent. For example, spot (0.9, 0.7, 1) with rho 0.8 gives a cone of
                // 0.5.
                if (key.lightType[i] == D3DLIGHT_SPOT)
                {
                    s += "    vec3 spot = uLightSpot[" + n +
                         "];\n"
                         "    float rho = dot(-L, uLightDirection[" +
                         n +
                         "]);\n"
                         "    float cone = rho > spot.x ? 1.0 : (rho <= spot.y ? 0.0 : "
                         "pow(clamp((rho - spot.y) / max(spot.x - spot.y, 1e-6), 0.0, 1.0), spot.z));\n"
                         "    attenuation *= cone;\n";
                }
            }
            s += "    float NdotL = max(dot(normal, L), 0.0);\n"
                 "    ambient += attenuation * uLightAmbient[" +
                 n +
                 "].rgb;\n"
                 "    diffuse += attenuation * NdotL * uLightDiffuse[" +
                 n + "].rgb;\n";
            // Half-vector specular is added only when NdotL is positive, so a vertex facing away
            // from a light gets no highlight from it.
            if (key.specular)
            {
                s += "    if (NdotL > 0.0) {\n"
                     "      vec3 H = normalize(toViewer + L);\n"
                     "      specular += attenuation * pow(max(dot(normal, H), 0.0), uMatPower) * "
                     "uLightSpecular[" +
                     n + "].rgb;\n    }\n";
            }
            s += "  }\n";
        }
        // The sums are clamped to 0..1. The lit diffuse alpha comes from matDiffuse, and the
        // specular alpha from matSpecular.
        s += "  vDiffuse = clamp(vec4(matEmissive.rgb + matAmbient.rgb * ambient + matDiffuse.rgb * diffuse, "
             "matDiffuse.a), 0.0, 1.0);\n";
        s += "  vSpecular = clamp(vec4(matSpecular.rgb * specular, matSpecular.a), 0.0, 1.0);\n";
    }
    else
    {
        s += "  vDiffuse = " + diffuseIn + ";\n  vSpecular = " + specularIn + ";\n";
    }
    // Range fog uses the true eye distance; otherwise the distance is the view-space depth |z|.
    if (key.pretransformed)
        s += "  vFogDistance = inPosition.z;\n";  // table fog of screen vertices follows their depth
    else if (key.rangeFog)
        s += "  vFogDistance = length(viewPosition.xyz);\n";
    else
        s += "  vFogDistance = abs(viewPosition.z);\n";
    for (int i = 0; i < key.stageCount; ++i)
    {
        const StageKey& stage = key.stages[i];
        if (stage.texture == TextureKind::None)
            continue;
        const std::string out = "vTexCoord" + std::to_string(i);
        // Generated coordinates use the normal, the position or the reflection vector in view
        // space, with w 1. Case 4 maps the reflection into the 0..1 sphere-map square with v
        // negated.
        switch (stage.coordGeneration)
        {
            case 1:
                s += "  " + out + " = vec4(normal, 1.0);\n";
                break;
            case 2:
                s += "  " + out + " = vec4(viewPosition.xyz, 1.0);\n";
                break;
            case 3:
                s += "  " + out + " = vec4(reflect(normalize(viewPosition.xyz), normal), 1.0);\n";
                break;
            case 4:
                s += "  { vec3 r = reflect(normalize(viewPosition.xyz), normal); r.z -= 1.0;\n"
                     "    float m = 2.0 * max(length(r), 1e-6);\n    " +
                     out + " = vec4(r.x / m + 0.5, -r.y / m + 0.5, 1.0, 0.0); }\n";
                break;
            default:
                s += "  " + out + " = " + TexCoordInput(key, stage.coordIndex) + ";\n";
                break;
        }
        // The stage's texture matrix is applied after generation or padding, to the whole vec4.
        if (stage.transformCount != 0)
            s += "  " + out + " = uTexMatrix[" + std::to_string(i) + "] * " + out + ";\n";
    }
    // Point size comes from the vertex when present, else from uPointParams.x. With scaling it is
    // multiplied by viewport height times 1 / sqrt(A + B de + C de²), then clamped to
    // uPointParams.y..z. For example, size 1, height 480 and A 1, B 0, C 0 give 480.
    if (key.hasPointSize)
        s += "  float pointSize = inPointSize;\n";
    else
        s += "  float pointSize = uPointParams.x;\n";
    if (key.pointScale)
    {
        s += "  float de = length(viewPosition.xyz);\n"
             "  pointSize = uViewport.w * pointSize * sqrt(1.0 / max(uPointScale.x + uPointScale.y * de + "
             "uPointScale.z * de * de, 1e-6));\n";
    }
    s += "  gl_PointSize = clamp(pointSize, uPointParams.y, uPointParams.z);\n";
    s += "}\n";
    return s;
}

// ---------------------------------------------------------------------------
// Fragment shader.

namespace
{

// Maps an argument's selector bits to the GLSL variable that holds it. uStageConstant is per
// stage, and an unknown selector reads current.
std::string ArgumentSource(std::uint8_t arg, int stage)
{
    switch (arg & D3DTA_SELECTMASK)
    {
        case D3DTA_DIFFUSE:
            return "vDiffuse";
        case D3DTA_CURRENT:
            return "current";
        case D3DTA_TEXTURE:
            return "tex";
        case D3DTA_TFACTOR:
            return "uTextureFactor";
        case D3DTA_SPECULAR:
            return "vSpecular";
        case D3DTA_TEMP:
            return "temp";
        case D3DTA_CONSTANT:
            return "uStageConstant[" + std::to_string(stage) + "]";
        default:
            return "current";
    }
}

// An argument as a vec4 with its modifiers applied.
std::string Argument(std::uint8_t arg, int stage)
{
    std::string value = ArgumentSource(arg, stage);
    // Alpha replicate is applied before complement, so TEXTURE | COMPLEMENT | ALPHAREPLICATE gives
    // (vec4(1.0) - vec4(tex.a)).
    if (arg & D3DTA_ALPHAREPLICATE)
        value = "vec4(" + value + ".a)";
    if (arg & D3DTA_COMPLEMENT)
        value = "(vec4(1.0) - " + value + ")";
    return value;
}

// The operation's result as a vec4 expression; the caller takes .rgb or .a.
std::string Operation(std::uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2)
{
    // Each blend op mix(a2, a1, f) gives a1 * f + a2 * (1 - f). For example, BLENDDIFFUSEALPHA
    // with vDiffuse.a 0.25 takes a quarter of a1 and three quarters of a2.
    switch (op)
    {
        case D3DTOP_SELECTARG1:
            return a1;
        case D3DTOP_SELECTARG2:
            return a2;
        case D3DTOP_MODULATE:
            return a1 + " * " + a2;
        case D3DTOP_MODULATE2X:
            return a1 + " * " + a2 + " * 2.0";
        case D3DTOP_MODULATE4X:
            return a1 + " * " + a2 + " * 4.0";
        case D3DTOP_ADD:
            return a1 + " + " + a2;
        case D3DTOP_ADDSIGNED:
            return a1 + " + " + a2 + " - vec4(0.5)";
        case D3DTOP_ADDSIGNED2X:
            return "(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0";
        case D3DTOP_SUBTRACT:
            return a1 + " - " + a2;
        case D3DTOP_ADDSMOOTH:
            return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        case D3DTOP_BLENDDIFFUSEALPHA:
            return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
        case D3DTOP_BLENDTEXTUREALPHA:
            return "mix(" + a2 + ", " + a1 + ", tex.a)";
        case D3DTOP_BLENDFACTORALPHA:
            return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
        case D3DTOP_BLENDTEXTUREALPHAPM:
            return a1 + " + " + a2 + " * (1.0 - tex.a)";
        case D3DTOP_BLENDCURRENTALPHA:
            return "mix(" + a2 + ", " + a1 + ", current.a)";
        case D3DTOP_PREMODULATE:
            return a1;
        case D3DTOP_MODULATEALPHA_ADDCOLOR:
            return a1 + " + vec4(" + a1 + ".a) * " + a2;
        case D3DTOP_MODULATECOLOR_ADDALPHA:
            return a1 + " * " + a2 + " + vec4(" + a1 + ".a)";
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
            return "vec4(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
            return "(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a)";
        case D3DTOP_DOTPRODUCT3:
            // DOTPRODUCT3 expands both colours from 0..1 to -1..1 and writes the dot product to
            // all four channels; (1, 0.5, 0.5) with itself gives 1.
            return "vec4(dot((" + a1 + ".rgb - 0.5) * 2.0, (" + a2 + ".rgb - 0.5) * 2.0))";
        case D3DTOP_MULTIPLYADD:
            return a0 + " + " + a1 + " * " + a2;
        case D3DTOP_LERP:
            return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
        default:
            return a1;  // bump mapping is not drawn; pass the first argument on
    }
}

// Alpha test conditions on a (the rounded fragment alpha) and ref. D3DCMP_ALWAYS and unknown
// values let every fragment pass.
const char* CompareExpression(std::uint8_t func)
{
    switch (func)
    {
        case D3DCMP_NEVER:
            return "false";
        case D3DCMP_LESS:
            return "a < ref";
        case D3DCMP_EQUAL:
            return "a == ref";
        case D3DCMP_LESSEQUAL:
            return "a <= ref";
        case D3DCMP_GREATER:
            return "a > ref";
        case D3DCMP_NOTEQUAL:
            return "a != ref";
        case D3DCMP_GREATEREQUAL:
            return "a >= ref";
        default:
            return "true";
    }
}

}  // namespace

// Builds the fragment shader for key: one block per stage in order, then the specular add, fog and
// the alpha test on current. current starts as the interpolated diffuse colour and temp as zero.
std::string FixedFunctionFragmentShader(const FixedFunctionKey& key)
{
    std::string s = "#version 330 core\n";
    s += "in vec4 vDiffuse;\nin vec4 vSpecular;\nin float vFogDistance;\n";
    for (int i = 0; i < key.stageCount; ++i)
    {
        const StageKey& stage = key.stages[i];
        if (stage.texture == TextureKind::None)
            continue;
        const std::string n = std::to_string(i);
        s += "in vec4 vTexCoord" + n + ";\n";
        // Cube stages sample through a samplerCube, all others through a sampler2D, named
        // uTextureN for stage N.
        s += std::string("uniform ") + (stage.texture == TextureKind::Cube ? "samplerCube" : "sampler2D") +
             " uTexture" + n + ";\n";
    }
    s += "uniform vec4 uTextureFactor;\nuniform vec4 uStageConstant[8];\nuniform vec4 uFogColor;\n"
         "uniform vec4 uFogParams;\nuniform float uAlphaRef;\n";
    s += "out vec4 fragColor;\n";
    s += "void main() {\n  vec4 current = vDiffuse;\n  vec4 temp = vec4(0.0);\n  vec4 tex;\n";
    for (int i = 0; i < key.stageCount; ++i)
    {
        const StageKey& stage = key.stages[i];
        const std::string n = std::to_string(i);
        s += "  // stage " + n + "\n";
        if (stage.texture == TextureKind::None)
        {
            // Direct3D reads an empty stage's texture as opaque white.
            s += "  tex = vec4(1.0);\n";
        }
        else
        {
            const std::string coord = "vTexCoord" + n;
            std::string lookup;
            // Cube maps take three coordinates, and point sprites replace every 2D stage's
            // coordinates with gl_PointCoord. Projected stages divide xy by the last component the
            // transform produced; count 3 divides by z.
            if (stage.texture == TextureKind::Cube)
            {
                lookup = coord + ".xyz";
            }
            else if (key.pointSprite)
            {
                lookup = "gl_PointCoord";
            }
            else if (stage.projected && stage.transformCount >= 2)
            {
                const char* w = stage.transformCount == 2 ? "y" : stage.transformCount == 3 ? "z" : "w";
                lookup = coord + ".xy / " + coord + "." + w;
            }
            else
            {
                lookup = coord + ".xy";
            }
            s += "  tex = texture(uTexture" + n + ", " + lookup + ");\n";
        }
        // Colour and alpha are computed into locals before target is written, so both read
        // target's value from before this stage. Each is clamped to 0..1.
        const std::string target = stage.resultToTemp ? "temp" : "current";
        const std::string color = Operation(stage.colorOp, Argument(stage.colorArg[0], i),
                                            Argument(stage.colorArg[1], i), Argument(stage.colorArg[2], i));
        s += "  vec3 color" + n + " = clamp((" + color + ").rgb, 0.0, 1.0);\n";
        if (stage.alphaOp != D3DTOP_DISABLE)
        {
            const std::string alpha =
                Operation(stage.alphaOp, Argument(stage.alphaArg[0], i), Argument(stage.alphaArg[1], i),
                          Argument(stage.alphaArg[2], i));
            s += "  float alpha" + n + " = clamp((" + alpha + ").a, 0.0, 1.0);\n";
        }
        else
        {
            // With alpha disabled, the stage keeps the alpha that target already had.
            s += "  float alpha" + n + " = " + target + ".a;\n";
        }
        s += "  " + target + " = vec4(color" + n + ", alpha" + n + ");\n";
    }
    // Specular is added after all stages and before fog, and only when D3DRS_SPECULARENABLE was
    // on.
    if (key.specular)
        s += "  current.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);\n";
    // A fog factor of 1 means no fog. Linear fog uses start uFogParams.x and end .y, so start 10,
    // end 110 and distance 60 give 0.5; the exponential modes use the density .z. Without fog, no
    // fog variable is declared and no mix is emitted.
    switch (key.fogMode)
    {
        case D3DFOG_LINEAR:
            s += "  float fog = clamp((uFogParams.y - vFogDistance) / max(uFogParams.y - uFogParams.x, "
                 "1e-6), 0.0, 1.0);\n";
            break;
        case D3DFOG_EXP:
            s += "  float fog = exp(-uFogParams.z * vFogDistance);\n";
            break;
        case D3DFOG_EXP2:
            s += "  float fog = exp(-pow(uFogParams.z * vFogDistance, 2.0));\n";
            break;
        default:
            if (key.fogFromSpecular)
                s += "  float fog = clamp(vSpecular.a, 0.0, 1.0);\n";
            break;
    }
    if (key.fogMode != D3DFOG_NONE || key.fogFromSpecular)
        s += "  current.rgb = mix(uFogColor.rgb, current.rgb, fog);\n";
    // Alpha 0.5 becomes floor(127.5 + 0.5) = 128 and is compared with uAlphaRef on the same scale.
    // A fragment that fails the comparison is discarded.
    if (key.alphaFunc != 0)
    {
        // Compare on the 0..255 scale the reference uses, as the hardware does.
        s += "  float a = floor(current.a * 255.0 + 0.5);\n  float ref = uAlphaRef;\n";
        s += std::string("  if (!(") + CompareExpression(key.alphaFunc) + ")) discard;\n";
    }
    s += "  fragColor = current;\n}\n";
    return s;
}

}  // namespace varnholm::d3d9
