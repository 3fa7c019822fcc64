// The draw path: vertex input, the generated fixed-function program and its
// uniforms, textures and samplers, pipeline state, then the OpenGL draw.

#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/effect_program.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varnholm::d3d9
{
namespace
{

// Row-major product a*b for row vectors, so Multiply(world, view) applies world first, then view.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// The matrix that carries normals: the inverse transpose of the upper 3x3.
void NormalMatrix(const D3DMATRIX& m, float out[9])
{
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32,
                i = m._33;
    // The first row of cofactors, which the determinant below also uses in its expansion along the
    // first row.
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    // A near-singular matrix, such as one with a zero scale on some axis, gives an all-zero normal
    // matrix instead of infinities.
    const float s = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    // Row-major inverse transpose = cofactor matrix / det.
    const float n[9] = {A * s,
                        B * s,
                        C * s,
                        -(b * i - c * h) * s,
                        (a * i - c * g) * s,
                        -(a * h - b * g) * s,
                        (b * f - c * e) * s,
                        -(a * f - c * d) * s,
                        (a * e - b * d) * s};
    std::memcpy(out, n, sizeof(n));
}

// D3DCOLOR packs ARGB, and the output is RGBA; 0x80FF0000 becomes (1, 0, 0, about 0.502).
void ColorOf(D3DCOLOR color, float out[4])
{
    out[0] = ((color >> 16) & 0xFF) / 255.0f;
    out[1] = ((color >> 8) & 0xFF) / 255.0f;
    out[2] = (color & 0xFF) / 255.0f;
    out[3] = ((color >> 24) & 0xFF) / 255.0f;
}

// Treats v as a row vector times the top three rows, plus w times the translation row. With w = 0,
// directions ignore translation.
void TransformPoint(const D3DVECTOR& v, const D3DMATRIX& m, float w, float out[3])
{
    for (int j = 0; j < 3; ++j)
        out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + w * m.m[3][j];
}

// Indexed by D3DTEXTUREADDRESS minus one, since that enum starts at 1.
constexpr GLint kAddress[] = {
    GL_REPEAT,           // D3DTADDRESS_WRAP
    GL_MIRRORED_REPEAT,  // D3DTADDRESS_MIRROR
    GL_CLAMP_TO_EDGE,    // D3DTADDRESS_CLAMP
    GL_CLAMP_TO_BORDER,  // D3DTADDRESS_BORDER
    GL_CLAMP_TO_EDGE,    // D3DTADDRESS_MIRRORONCE (no core equivalent before 4.4)
};
// The last enumerator's value equals the row count because the enum starts at 1, so adding or
// dropping a row fails to compile.
static_assert(std::size(kAddress) == D3DTADDRESS_MIRRORONCE, "one row per D3DTEXTUREADDRESS");

GLint AddressOf(DWORD address)
{
    // Zero and out-of-range values fall back to GL_REPEAT; D3DTADDRESS_CLAMP (3) reads row 2,
    // GL_CLAMP_TO_EDGE.
    return address >= 1 && address <= std::size(kAddress) ? kAddress[address - 1] : GL_REPEAT;
}

GLint MinFilterOf(DWORD min, DWORD mip)
{
    // Any minification filter other than point or none counts as linear, anisotropic included.
    const bool linear = min != D3DTEXF_POINT && min != D3DTEXF_NONE;
    // With no mip filter, mipmaps are not sampled at all; with point, the nearest level is used.
    // Any other mip filter blends levels, so min LINEAR with mip POINT gives
    // GL_LINEAR_MIPMAP_NEAREST.
    if (mip == D3DTEXF_NONE)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

}  // namespace

// ---------------------------------------------------------------------------
// Vertex input state.

HRESULT Device::SetFVF(DWORD fvf)
{
    VertexLayout layout;
    // Building the layout first means a rejected FVF leaves every piece of state untouched.
    if (!LayoutFromFvf(fvf, layout))
        return D3DERR_INVALIDCALL;
    state_.fvf = fvf;
    fvfLayout_ = std::move(layout);
    // An FVF replaces the declaration, as in Direct3D.
    if (declaration_ != nullptr)
        declaration_->Release();
    declaration_ = nullptr;
    programDirty_ = true;
    // fvfLayout_ keeps its address while its contents change, so the cached layout pointer must be
    // cleared to make the next draw rebind attributes.
    lastStreamSetup_ = nullptr;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf)
{
    if (fvf == nullptr)
        return D3DERR_INVALIDCALL;
    *fvf = declaration_ != nullptr ? 0 : state_.fvf;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    auto* next = static_cast<VertexDeclaration*>(declaration);
    // Setting the same declaration again returns early without dirtying the program or the
    // streams.
    if (next == declaration_)
        return D3D_OK;
    HoldReference(declaration_, next);
    // Zeroing the FVF means clearing the declaration leaves no layout, and CurrentLayout makes
    // draws fail with D3DERR_INVALIDCALL.
    state_.fvf = 0;
    programDirty_ = true;
    lastStreamSetup_ = nullptr;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    if (declaration == nullptr)
        return D3DERR_INVALIDCALL;
    *declaration = declaration_;
    // The caller receives its own reference and must release it.
    if (declaration_ != nullptr)
        declaration_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride)
{
    if (stream >= streams_.size())
        return D3DERR_INVALIDCALL;
    Stream& s = streams_[stream];
    HoldReference(s.buffer, static_cast<VertexBuffer*>(buffer));
    s.offset = offsetInBytes;
    s.stride = stride;
    // Attribute pointers bake in the buffer, offset and stride, so any stream change forces a
    // rebind on the next draw.
    lastStreamSetup_ = nullptr;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indexBuffer)
{
    // The index buffer needs no dirty flag: DrawIndexedPrimitive binds it on every call.
    HoldReference(indices_, static_cast<IndexBuffer*>(indexBuffer));
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
{
    // A non-null shader makes PrepareDraw return false, so draws succeed without drawing anything.
    HoldReference(vertexShader_, shader);
    programDirty_ = true;
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
    HoldReference(pixelShader_, shader);
    programDirty_ = true;
    return D3D_OK;
}

void Device::UseEffectProgram(GLuint program)
{
    // A non-zero program bypasses the fixed-function path. Clearing currentProgram_ makes the
    // fixed-function program get re-selected with UseProgram once the effect program is set back
    // to 0.
    effectProgram_ = program;
    programDirty_ = true;
    currentProgram_ = nullptr;
}

bool MakeDeviceCurrent(IDirect3DDevice9* device)
{
    // These free functions serve code that holds only the interface pointer. A null device does
    // nothing.
    if (device == nullptr)
        return false;
    AsDevice(device)->MakeCurrent();
    return true;
}

void UseEffectProgram(IDirect3DDevice9* device, GLuint program)
{
    if (device != nullptr)
        AsDevice(device)->UseEffectProgram(program);
}

LinkedProgram* LinkOnce(IDirect3DDevice9* device, const std::string& vertex, const std::string& fragment)
{
    return device != nullptr ? AsDevice(device)->LinkOnce(vertex, fragment) : nullptr;
}

LinkedProgram* Device::LinkOnce(const std::string& vertex, const std::string& fragment)
{
    std::string text;
    text.reserve(vertex.size() + fragment.size() + 1);
    // The NUL separator keeps the pair ("ab", "c") distinct from ("a", "bc").
    text.append(vertex).append(1, '\0').append(fragment);
    auto found = linkedPrograms_.find(text);
    if (found != linkedPrograms_.end())
        return found->second.get();
    // Linking happens in this device's context. Whatever LinkProgram returns, even a failed link,
    // is cached, so the same pair is not linked again.
    MakeCurrent();
    auto linked = std::make_unique<LinkedProgram>();
    linked->id = LinkProgram(vertex.c_str(), fragment.c_str(), &linked->log);
    return linkedPrograms_.emplace(std::move(text), std::move(linked)).first->second.get();
}

const VertexLayout* Device::CurrentLayout() const
{
    // A declaration takes precedence over an FVF; with neither set there is no layout, and draws
    // are rejected.
    if (declaration_ != nullptr)
        return &declaration_->Layout();
    if (state_.fvf != 0)
        return &fvfLayout_;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Programs and uniforms.

FixedFunctionProgram* Device::ProgramFor(const FixedFunctionKey& key)
{
    // Programs are cached per key. A link failure returns null without caching, so a later draw
    // with the same key tries to link again.
    auto found = programs_.find(key);
    if (found != programs_.end())
        return found->second.get();
    const std::string vertex = FixedFunctionVertexShader(key);
    const std::string fragment = FixedFunctionFragmentShader(key);
    const GLuint id = LinkProgram(vertex.c_str(), fragment.c_str());
    if (id == 0)
        return nullptr;
    auto program = std::make_unique<FixedFunctionProgram>();
    FixedFunctionProgram& p = *program;
    p.program = id;
    // A uniform the generated program lacks gets location -1, and OpenGL ignores uploads to -1.
    auto at = [id](const char* name) { return gl::GetUniformLocation(id, name); };
    p.worldView = at("uWorldView");
    p.projection = at("uProjection");
    p.normalMatrix = at("uNormalMatrix");
    p.viewport = at("uViewport");
    p.texMatrix = at("uTexMatrix");
    p.matDiffuse = at("uMatDiffuse");
    p.matAmbient = at("uMatAmbient");
    p.matSpecular = at("uMatSpecular");
    p.matEmissive = at("uMatEmissive");
    p.matPower = at("uMatPower");
    p.ambient = at("uAmbient");
    p.lightDiffuse = at("uLightDiffuse");
    p.lightSpecular = at("uLightSpecular");
    p.lightAmbient = at("uLightAmbient");
    p.lightPosition = at("uLightPosition");
    p.lightDirection = at("uLightDirection");
    p.lightAttenuation = at("uLightAttenuation");
    p.lightSpot = at("uLightSpot");
    p.pointParams = at("uPointParams");
    p.pointScale = at("uPointScale");
    p.textureFactor = at("uTextureFactor");
    p.stageConstant = at("uStageConstant");
    p.fogColor = at("uFogColor");
    p.fogParams = at("uFogParams");
    p.alphaRef = at("uAlphaRef");
    // Uniform1i sets values on the program in use, so each uTextureN is tied to texture unit N
    // once, here at link time.
    gl::UseProgram(id);
    for (int i = 0; i < static_cast<int>(kStageCount); ++i)
    {
        const std::string name = "uTexture" + std::to_string(i);
        const GLint location = at(name.c_str());
        if (location >= 0)
            gl::Uniform1i(location, i);
    }
    currentProgram_ = nullptr;  // the program in use changed
    FixedFunctionProgram* result = program.get();
    programs_.emplace(key, std::move(program));
    return result;
}

void Device::UploadUniforms(FixedFunctionProgram& p)
{
    // Each program records the generation it last uploaded per group. After a program switch, only
    // groups that changed since that program last drew are sent again.
    auto changed = [&](UniformGroup group)
    {
        const int g = static_cast<int>(group);
        if (p.seen[g] == generation_[g])
            return false;
        p.seen[g] = generation_[g];
        return true;
    };
    const auto& rs = state_.render;
    if (changed(UniformGroup::Transforms))
    {
        // World times view, matching the row-vector order of Multiply; the normal matrix is
        // derived from this same product.
        const D3DMATRIX worldView = Multiply(state_.world, state_.view);
        gl::UniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
        gl::UniformMatrix4fv(p.projection, 1, GL_FALSE, &state_.projection.m[0][0]);
        float normal[9];
        NormalMatrix(worldView, normal);
        gl::UniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, normal);
    }
    if (changed(UniformGroup::Viewport))
    {
        const D3DVIEWPORT9& vp = state_.viewport;
        const float viewport[4] = {static_cast<float>(vp.X), static_cast<float>(vp.Y),
                                   static_cast<float>(vp.Width), static_cast<float>(vp.Height)};
        gl::Uniform4fv(p.viewport, 1, viewport);
    }
    if (changed(UniformGroup::Material))
    {
        const D3DMATERIAL9& m = state_.material;
        gl::Uniform4fv(p.matDiffuse, 1, &m.Diffuse.r);
        gl::Uniform4fv(p.matAmbient, 1, &m.Ambient.r);
        gl::Uniform4fv(p.matSpecular, 1, &m.Specular.r);
        gl::Uniform4fv(p.matEmissive, 1, &m.Emissive.r);
        gl::Uniform1f(p.matPower, m.Power);
    }
    if (changed(UniformGroup::Lights))
    {
        float ambient[4];
        // The ambient render state travels with the Lights group, so changing it must bump that
        // group's counter.
        ColorOf(rs[D3DRS_AMBIENT], ambient);
        gl::Uniform4fv(p.ambient, 1, ambient);
        const ActiveLights active = CollectActiveLights(state_);
        // Zero-initialised, so slots past the active count upload as zeros.
        float diffuse[8][4]{}, specular[8][4]{}, lightAmbient[8][4]{}, position[8][3]{}, direction[8][3]{},
            attenuation[8][4]{}, spot[8][3]{};
        for (int i = 0; i < active.count; ++i)
        {
            const D3DLIGHT9& l = *active.lights[i];
            std::memcpy(diffuse[i], &l.Diffuse, sizeof(diffuse[i]));
            std::memcpy(specular[i], &l.Specular, sizeof(specular[i]));
            std::memcpy(lightAmbient[i], &l.Ambient, sizeof(lightAmbient[i]));
            // Lighting happens in view space.
            TransformPoint(l.Position, state_.view, 1.0f, position[i]);
            TransformPoint(l.Direction, state_.view, 0.0f, direction[i]);
            const float length =
                std::sqrt(direction[i][0] * direction[i][0] + direction[i][1] * direction[i][1] +
                          direction[i][2] * direction[i][2]);
            if (length > 0.0f)
                for (float& c : direction[i])
                    c /= length;
            attenuation[i][0] = l.Attenuation0;
            attenuation[i][1] = l.Attenuation1;
            attenuation[i][2] = l.Attenuation2;
            // Range rides in the fourth attenuation component.
            attenuation[i][3] = l.Range;
            // Theta and Phi are full cone angles; the shader gets cosines of the half angles, so
            // Theta = pi/2 gives cos(pi/4), about 0.707.
            spot[i][0] = std::cos(l.Theta * 0.5f);
            spot[i][1] = std::cos(l.Phi * 0.5f);
            spot[i][2] = l.Falloff;
        }
        gl::Uniform4fv(p.lightDiffuse, 8, &diffuse[0][0]);
        gl::Uniform4fv(p.lightSpecular, 8, &specular[0][0]);
        gl::Uniform4fv(p.lightAmbient, 8, &lightAmbient[0][0]);
        gl::Uniform3fv(p.lightPosition, 8, &position[0][0]);
        gl::Uniform3fv(p.lightDirection, 8, &direction[0][0]);
        gl::Uniform4fv(p.lightAttenuation, 8, &attenuation[0][0]);
        gl::Uniform3fv(p.lightSpot, 8, &spot[0][0]);
    }
    if (changed(UniformGroup::TextureTransforms))
        gl::UniformMatrix4fv(p.texMatrix, 8, GL_FALSE, &state_.texture[0].m[0][0]);
    if (changed(UniformGroup::Pixel))
    {
        float color[4];
        ColorOf(rs[D3DRS_TEXTUREFACTOR], color);
        gl::Uniform4fv(p.textureFactor, 1, color);
        float constants[8][4];
        for (DWORD i = 0; i < kStageCount; ++i)
            ColorOf(state_.stage[i][D3DTSS_CONSTANT], constants[i]);
        gl::Uniform4fv(p.stageConstant, 8, &constants[0][0]);
        ColorOf(rs[D3DRS_FOGCOLOR], color);
        gl::Uniform4fv(p.fogColor, 1, color);
        const float fog[4] = {StateFloat(rs[D3DRS_FOGSTART]), StateFloat(rs[D3DRS_FOGEND]),
                              StateFloat(rs[D3DRS_FOGDENSITY]), 0.0f};
        gl::Uniform4fv(p.fogParams, 1, fog);
        // Only the low byte counts, sent as 0 to 255; 0x180 becomes 128.
        gl::Uniform1f(p.alphaRef, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
    }
    if (changed(UniformGroup::Points))
    {
        // The requested maximum point size is capped at the size OpenGL supports.
        const float maxSize =
            std::min(StateFloat(rs[D3DRS_POINTSIZE_MAX]), direct3d_->Capabilities().maxPointSize);
        const float points[4] = {StateFloat(rs[D3DRS_POINTSIZE]), StateFloat(rs[D3DRS_POINTSIZE_MIN]),
                                 maxSize, 0.0f};
        gl::Uniform4fv(p.pointParams, 1, points);
        const float scale[3] = {StateFloat(rs[D3DRS_POINTSCALE_A]), StateFloat(rs[D3DRS_POINTSCALE_B]),
                                StateFloat(rs[D3DRS_POINTSCALE_C])};
        gl::Uniform3fv(p.pointScale, 1, scale);
    }
}

void Device::BindTextures(const FixedFunctionKey& key)
{
    // Only stages inside the key's stage count whose key names a texture are bound.
    for (int i = 0; i < key.stageCount; ++i)
    {
        if (key.stages[i].texture != TextureKind::None)
            BindStageTexture(static_cast<DWORD>(i), key.stages[i].texture);
    }
}

void Device::BindStageTexture(DWORD i, TextureKind kind)
{
    TextureStorage* storage = StorageOf(textures_[i]);
    // A stage with no storage binds texture 0, which unbinds the unit.
    const GLuint texture = storage != nullptr ? storage->TextureForDraw() : 0;
    // boundTextures_ caches each unit's texture, so an unchanged texture costs no OpenGL call.
    if (boundTextures_[i] != texture)
    {
        gl::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        gl::BindTexture(kind == TextureKind::Cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, texture);
        boundTextures_[i] = texture;
    }
    // One dirty bit per stage: sampler parameters are rewritten only after a sampler state
    // changed.
    if (dirtySamplers_ & (1u << i))
    {
        const auto& s = state_.sampler[i];
        const GLuint sampler = samplers_[i];
        gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressOf(s[D3DSAMP_ADDRESSU]));
        gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressOf(s[D3DSAMP_ADDRESSV]));
        gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, AddressOf(s[D3DSAMP_ADDRESSW]));
        gl::SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                              s[D3DSAMP_MAGFILTER] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        gl::SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                              MinFilterOf(s[D3DSAMP_MINFILTER], s[D3DSAMP_MIPFILTER]));
        float border[4];
        ColorOf(s[D3DSAMP_BORDERCOLOR], border);
        gl::SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        gl::SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, StateFloat(s[D3DSAMP_MIPMAPLODBIAS]));
        // The maximum mip level becomes OpenGL's minimum LOD, so a value of 2 samples only level 2
        // and smaller levels.
        gl::SamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s[D3DSAMP_MAXMIPLEVEL]));
        gl::BindSampler(static_cast<GLuint>(i), sampler);
        dirtySamplers_ &= ~(1u << i);
    }
}

void Device::BindVertexStreams(const VertexLayout& layout, INT, GLuint userBuffer, UINT userStride)
{
    std::array<bool, kSlotCount> used{};
    GLuint boundBuffer = 0;
    // Starting from buffer 0 makes the first element with a real buffer always bind it.
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    for (const VertexElement& e : layout.elements)
    {
        GLuint buffer = userBuffer;
        UINT stride = userStride;
        std::size_t offset = e.offset;
        if (userBuffer == 0)
        {
            const Stream& s = streams_[e.stream];
            // An element whose stream has no buffer is skipped, so its slot ends up disabled.
            if (s.buffer == nullptr)
                continue;
            buffer = s.buffer->Storage().Buffer();
            stride = s.stride;
            offset += s.offset;
        }
        else if (e.stream != 0)
        {
            // In a user-pointer draw, only stream 0's elements have data.
            continue;
        }
        if (buffer != boundBuffer)
        {
            gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
            boundBuffer = buffer;
        }
        const DeclTypeInfo* type = FindDeclType(e.type);
        // The offset is a byte offset into the bound buffer, passed as a pointer as OpenGL
        // requires.
        gl::VertexAttribPointer(e.slot, type->size, type->type, type->normalized,
                                static_cast<GLsizei>(stride), reinterpret_cast<const void*>(offset));
        used[e.slot] = true;
    }
    // attributeEnabled_ mirrors the enabled state, so only slots whose use changed are toggled.
    for (GLuint slot = 0; slot < kSlotCount; ++slot)
    {
        if (used[slot] != (attributeEnabled_[slot] != 0))
        {
            if (used[slot])
                gl::EnableVertexAttribArray(slot);
            else
                gl::DisableVertexAttribArray(slot);
            attributeEnabled_[slot] = used[slot];
        }
    }
}

bool Device::PrepareDraw(const VertexLayout& layout, D3DPRIMITIVETYPE type)
{
    // Returns false when a shader object is set or no fixed-function program links. Every caller
    // then returns D3D_OK without drawing.
    MakeCurrent();
    if (vertexShader_ != nullptr || pixelShader_ != nullptr)
        return false;
    if (effectProgram_ != 0)
    {
        // The effect's program reads whatever textures its samplers were given.
        gl::UseProgram(effectProgram_);
        currentProgram_ = nullptr;
        // An effect program gets every stage that has a texture, with no uniform upload from the
        // device state.
        for (DWORD i = 0; i < kStageCount; ++i)
        {
            if (textures_[i] != nullptr)
                BindStageTexture(i, textures_[i]->GetType() == D3DRTYPE_CUBETEXTURE ? TextureKind::Cube
                                                                                    : TextureKind::Flat);
        }
        ApplyPipeline();
        gl::BindVertexArray(vertexArray_);
        return true;
    }
    // Point drawing is part of the program key, so switching between points and other primitives
    // forces a rekey.
    const bool points = type == D3DPT_POINTLIST;
    if (points != drawingPoints_)
    {
        drawingPoints_ = points;
        programDirty_ = true;
    }
    if (programDirty_ || currentProgram_ == nullptr)
    {
        std::array<TextureKind, kStageCount> kinds{};
        for (DWORD i = 0; i < kStageCount; ++i)
        {
            if (textures_[i] != nullptr)
                kinds[i] =
                    textures_[i]->GetType() == D3DRTYPE_CUBETEXTURE ? TextureKind::Cube : TextureKind::Flat;
        }
        const FixedFunctionKey key = BuildFixedFunctionKey(state_, layout, kinds, points);
        // A rebuilt key that equals the current one keeps the program, and the UseProgram call is
        // skipped.
        if (currentProgram_ == nullptr || !(key == currentKey_))
        {
            FixedFunctionProgram* program = ProgramFor(key);
            // programDirty_ stays set, so the next draw tries the key again.
            if (program == nullptr)
                return false;
            gl::UseProgram(program->program);
            currentProgram_ = program;
            currentKey_ = key;
        }
        programDirty_ = false;
    }
    // Uniforms and textures are checked on every draw, but only changed groups and dirty samplers
    // reach OpenGL.
    UploadUniforms(*currentProgram_);
    BindTextures(currentKey_);
    ApplyPipeline();
    // The vertex array is bound here, before the callers set attribute pointers, so those pointers
    // land in vertexArray_.
    gl::BindVertexArray(vertexArray_);
    return true;
}

void Device::ApplyPipeline()
{
    if (pipelineDirty_)
    {
        // The viewport and depth range are applied only when the pipeline is marked dirty,
        // together with the other pipeline state.
        pipeline_.Apply(PipelineFromStates(state_, hasDepth_, depthBits_));
        const D3DVIEWPORT9& vp = state_.viewport;
        gl::Viewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                     static_cast<GLsizei>(vp.Height));
        gl::DepthRange(vp.MinZ, vp.MaxZ);
        pipelineDirty_ = false;
    }
}

// ---------------------------------------------------------------------------
// Draws.

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    const VertexLayout* layout = CurrentLayout();
    if (layout == nullptr || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    // Zero primitives, or a device that is not operational, succeed without drawing.
    if (primitiveCount == 0 || loss_ != DeviceLoss::Operational)
        return D3D_OK;
    const UINT vertices = VertexCountOf(type, primitiveCount);
    // Every stream must hold the vertices the draw reads.
    for (const VertexElement& e : layout->elements)
    {
        const Stream& s = streams_[e.stream];
        if (s.buffer == nullptr)
            return D3DERR_INVALIDCALL;
        // Bytes up to the end of this element in the last vertex read. Stream offset 0, start 0, 3
        // vertices, stride 32, element offset 12 and a 12-byte element need 0 + 2*32 + 12 + 12 =
        // 88 bytes.
        const std::size_t need = s.offset + static_cast<std::size_t>(startVertex + vertices - 1) * s.stride +
                                 e.offset + kDeclTypeBytes[e.type];
        if (need > s.buffer->Storage().Bytes().size())
            return D3DERR_INVALIDCALL;
    }
    if (!PrepareDraw(*layout, type))
        return D3D_OK;
    // Attribute pointers are reused when the layout matches the last buffered draw and no stream
    // changed.
    if (lastStreamSetup_ != layout)
    {
        BindVertexStreams(*layout, 0, 0, 0);
        lastStreamSetup_ = layout;
    }
    GL_CHECK(DrawArrays(GlPrimitive(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertices)));
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                     UINT numVertices, UINT startIndex, UINT primitiveCount)
{
    const VertexLayout* layout = CurrentLayout();
    if (layout == nullptr || indices_ == nullptr || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || loss_ != DeviceLoss::Operational)
        return D3D_OK;
    const UINT count = VertexCountOf(type, primitiveCount);
    const UINT indexSize = indices_->IndexSize();
    // The index range must fit in the buffer. With 16-bit indices, start 10 and 6 indices, 32
    // bytes are needed.
    if ((static_cast<std::size_t>(startIndex) + count) * indexSize > indices_->Storage().Bytes().size())
        return D3DERR_INVALIDCALL;
    // The vertices the indices may reach must lie inside every stream.
    const std::int64_t lastVertex = static_cast<std::int64_t>(baseVertexIndex) + minVertexIndex + numVertices;
    for (const VertexElement& e : layout->elements)
    {
        const Stream& s = streams_[e.stream];
        // A base plus minimum index below zero is rejected before anything is read.
        if (s.buffer == nullptr || baseVertexIndex + static_cast<std::int64_t>(minVertexIndex) < 0)
            return D3DERR_INVALIDCALL;
        // Zero vertices skip the per-element range check for that element.
        if (numVertices == 0)
            continue;
        // Computed in 64 bits so a negative base vertex cannot wrap.
        const std::int64_t need = s.offset + (lastVertex - 1) * s.stride + e.offset + kDeclTypeBytes[e.type];
        if (need > static_cast<std::int64_t>(s.buffer->Storage().Bytes().size()))
            return D3DERR_INVALIDCALL;
    }
    if (!PrepareDraw(*layout, type))
        return D3D_OK;
    if (lastStreamSetup_ != layout)
    {
        BindVertexStreams(*layout, 0, 0, 0);
        lastStreamSetup_ = layout;
    }
    // Bound on each call because SetIndices tracks no binding.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->Storage().Buffer());
    // OpenGL adds baseVertexIndex to each index. The start index becomes a byte offset into the
    // element buffer.
    GL_CHECK(DrawElementsBaseVertex(
        GlPrimitive(type), static_cast<GLsizei>(count), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(static_cast<std::size_t>(startIndex) * indexSize), baseVertexIndex));
    return D3D_OK;
}

HRESULT Device::DrawUser(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount, const void* vertexData,
                         UINT vertexStride, const void* indexData, D3DFORMAT indexFormat)
{
    const VertexLayout* layout = CurrentLayout();
    if (layout == nullptr || vertexData == nullptr || vertexStride == 0 || type < D3DPT_POINTLIST ||
        type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    // User-pointer draws leave stream 0 (and the indices) unset, as Direct3D does.
    SetStreamSource(0, nullptr, 0, 0);
    // Only indexed user draws clear the index buffer.
    if (indexData != nullptr)
        SetIndices(nullptr);
    if (primitiveCount == 0 || loss_ != DeviceLoss::Operational)
        return D3D_OK;
    if (!PrepareDraw(*layout, type))
        return D3D_OK;
    const UINT count = VertexCountOf(type, primitiveCount);
    // Each call uploads the caller's vertices into the device's streaming buffer: vertexCount
    // times stride bytes, starting at vertexData.
    gl::BindBuffer(GL_ARRAY_BUFFER, userVertexBuffer_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * vertexStride, vertexData,
                   GL_STREAM_DRAW);
    BindVertexStreams(*layout, 0, userVertexBuffer_, vertexStride);
    // The next buffered draw must rebind its streams, because the attributes now point into the
    // user buffer.
    lastStreamSetup_ = nullptr;
    if (indexData == nullptr)
    {
        GL_CHECK(DrawArrays(GlPrimitive(type), 0, static_cast<GLsizei>(count)));
    }
    else
    {
        // Any format other than 32-bit is read as 16-bit; DrawIndexedPrimitiveUP has already
        // limited the format to those two.
        const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, userIndexBuffer_);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * indexSize, indexData,
                       GL_STREAM_DRAW);
        GL_CHECK(DrawElements(GlPrimitive(type), static_cast<GLsizei>(count),
                              indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr));
    }
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                UINT vertexStride)
{
    // Exactly the vertices the primitives read are uploaded, counted from vertexData.
    return DrawUser(type, primitiveCount, VertexCountOf(type, primitiveCount), vertexData, vertexStride,
                    nullptr, D3DFMT_UNKNOWN);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                       const void* vertexData, UINT vertexStride)
{
    if (indexData == nullptr || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    // The indices must stay inside the vertices the caller says it passes.
    const UINT count = VertexCountOf(type, primitiveCount);
    // Every index must fall below minVertexIndex plus numVertices. With minimum 0 and 4 vertices,
    // an index of 4 makes the call invalid.
    const UINT limit = minVertexIndex + numVertices;
    for (UINT i = 0; i < count; ++i)
    {
        const UINT index = indexFormat == D3DFMT_INDEX32 ? static_cast<const DWORD*>(indexData)[i]
                                                         : static_cast<const WORD*>(indexData)[i];
        if (index >= limit)
            return D3DERR_INVALIDCALL;
    }
    // The upload covers that limit, counted from vertexData's first vertex, so the indices address
    // the vertices as passed.
    return DrawUser(type, primitiveCount, limit, vertexData, vertexStride, indexData, indexFormat);
}

}  // namespace varnholm::d3d9
