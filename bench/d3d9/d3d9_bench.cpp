// Frame cost of the stand-in against direct OpenGL: 2,000 small textured,
// lit cubes with a world matrix, material, texture and blend change between
// draws. Both paths end the frame with a read-back of one pixel, so the time
// includes the rendering.

#include "d3d9.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/gl_context.h"
#include "d3d9_testing.h"

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using namespace varnholm::d3d9;

// Each frame issues 2,000 draws, one cube each; WorldOf places them in 40 rows of 50, so every
// draw has its own world matrix.
constexpr int kDraws = 2000;
constexpr int kSize = 256;

// Layout shared by both paths: 32 bytes, with the position at offset 0, the normal at 12 and the
// texture coordinate at 24. This matches the FVF order below and the attribute offsets given to
// OpenGL.
struct Vertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
// Position, normal and one 2D texture coordinate, in the order the FVF rules lay them out, which
// is the order of Vertex's fields.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Builds a unit cube centred on the origin as a plain triangle list: six faces of two triangles,
// 36 vertices in all, which is why the draws use 12 primitives or 36 vertices. Each face carries
// its own normal and texture corners, so no vertex is shared between faces.
std::vector<Vertex> Cube()
{
    std::vector<Vertex> v;
    const float s = 0.5f;
    const float faces[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const auto& n : faces)
    {
        // Two axes spanning the face.
        float a[3] = {n[1] != 0 ? 1.0f : 0.0f, n[1] != 0 ? 0.0f : 1.0f, 0.0f};
        // Faces along z also use x as their first axis; faces along x keep y, and faces along y
        // keep x.
        if (n[2] != 0)
            a[0] = 1, a[1] = 0;
        // b is the cross product n × a, the second axis, perpendicular to both. For the face n =
        // (0, 0, -1), a = (1, 0, 0) gives b = (0, -1, 0).
        float b[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
        // Places a corner at s times (n + p·a + q·b), with p and q each -1 or 1; with s = 0.5
        // every coordinate is ±0.5. For n = (0, 0, -1) and p = q = -1, the corner is (-0.5, 0.5,
        // -0.5).
        auto corner = [&](float p, float q, float u, float w)
        {
            return Vertex{s * (n[0] + p * a[0] + q * b[0]),
                          s * (n[1] + p * a[1] + q * b[1]),
                          s * (n[2] + p * a[2] + q * b[2]),
                          n[0],
                          n[1],
                          n[2],
                          u,
                          w};
        };
        const Vertex c0 = corner(-1, -1, 0, 0), c1 = corner(1, -1, 1, 0), c2 = corner(1, 1, 1, 1),
                     c3 = corner(-1, 1, 0, 1);
        // Two triangles per face, c0-c1-c2 and c0-c2-c3, sharing the diagonal from c0 to c2.
        v.insert(v.end(), {c0, c1, c2, c0, c2, c3});
    }
    return v;
}

D3DMATRIX WorldOf(int i)
{
    D3DMATRIX m{};
    const float angle = i * 0.1f;
    m._11 = std::cos(angle) * 0.2f;
    m._13 = -std::sin(angle) * 0.2f;
    m._22 = 0.2f;
    m._31 = std::sin(angle) * 0.2f;
    m._33 = std::cos(angle) * 0.2f;
    m._41 = static_cast<float>(i % 50) * 0.2f - 5.0f;
    m._42 = static_cast<float>(i / 50) * 0.25f - 5.0f;
    // Depths of 8 to 14 keep every cube inside the 1 to 100 depth range of Projection, and with x
    // and y within about ±5 also inside its 90-degree view.
    m._43 = 8.0f + static_cast<float>(i % 7);
    m._44 = 1.0f;
    return m;
}

// Left-handed perspective with a 90-degree field on both axes (_11 = _22 = 1), near 1 and far 100,
// in Direct3D's row-vector form. Clip w takes view z through _34, and depth is z′ = (100/99)(z −
// 1), so z′/w is 0 at z = 1 and 100/100 = 1 at z = 100.
D3DMATRIX Projection()
{
    D3DMATRIX m{};
    const float zn = 1.0f, zf = 100.0f;
    m._11 = m._22 = 1.0f;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// An 8x8 checkerboard of two ARGB colours: a where row plus column is odd, b elsewhere. The 64
// texels of 4 bytes make the 256 bytes copied into each texture. On a little-endian machine each
// D3DCOLOR lies in memory as blue, green, red, alpha, which is how both D3DFMT_A8R8G8B8 and
// GL_BGRA with unsigned bytes read it.
std::array<D3DCOLOR, 64> Texels(D3DCOLOR a, D3DCOLOR b)
{
    std::array<D3DCOLOR, 64> t{};
    for (int i = 0; i < 64; ++i)
        t[i] = ((i / 8 + i % 8) & 1) ? a : b;
    return t;
}

// Times one frame through the Direct3D 9 interface. Setup builds the device, the cube's vertex
// buffer, two textures, two materials and one directional light. Each iteration then clears,
// issues the 2,000 draws and copies the back buffer into system memory.
void BM_StandInFrame(benchmark::State& state)
{
    varnholm::testing::OffscreenWindow window(kSize, kSize);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr)
    {
        state.SkipWithError("no Direct3D");
        return;
    }
    // A 256x256 windowed back buffer with an automatic 24-bit depth, 8-bit stencil buffer and
    // immediate presentation, though the loop never presents.
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = p.BackBufferHeight = kSize;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    // Hardware vertex processing on adapter 0; on failure the Direct3D object is released before
    // returning.
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.Handle(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                 &device)))
    {
        state.SkipWithError("no device");
        d3d->Release();
        return;
    }
    const std::vector<Vertex> cube = Cube();
    IDirect3DVertexBuffer9* vb = nullptr;
    const auto bytes = static_cast<UINT>(cube.size() * sizeof(Vertex));
    // A managed vertex buffer for the 36 cube vertices, 36 × 32 = 1,152 bytes, filled once through
    // a lock of the whole buffer (offset and size 0).
    device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vb, nullptr);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, cube.data(), bytes);
    vb->Unlock();
    IDirect3DTexture9* textures[2] = {};
    // The same two checkerboards the OpenGL path uploads, so both paths sample the same texels.
    const std::array<D3DCOLOR, 64> texels[2] = {Texels(0xFFFF8040, 0xFF204080),
                                                Texels(0xFF40FF80, 0xFF808080)};
    for (int t = 0; t < 2; ++t)
    {
        // One-level 8x8 textures, so linear filtering only ever samples the top level.
        device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t], nullptr);
        D3DLOCKED_RECT locked{};
        textures[t]->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, texels[t].data(), 256);
        textures[t]->UnlockRect(0);
    }
    // The materials alternate per draw; their values are repeated in materialDiffuse and
    // materialAmbient of the OpenGL path.
    D3DMATERIAL9 materials[2] = {};
    materials[0].Diffuse = {1, 1, 1, 1};
    materials[0].Ambient = {0.2f, 0.2f, 0.2f, 1};
    materials[1].Diffuse = {0.8f, 0.9f, 1, 1};
    materials[1].Ambient = {0.3f, 0.3f, 0.3f, 1};
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    // The light shines along (0.3, −0.5, 1); the OpenGL path passes this direction scaled to about
    // unit length.
    light.Direction = {0.3f, -0.5f, 1.0f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    // Global ambient of 0x30 per channel, 48/255 ≈ 0.19, the value the OpenGL path sets as its
    // ambient uniform.
    device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    const D3DMATRIX projection = Projection();
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // Format, stream and samplers are set once outside the loop; only the world matrix, material,
    // texture and blend state change per draw.
    device->SetFVF(kFvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // World matrices are computed before timing, so the loop measures the device calls and not the
    // trigonometry.
    std::vector<D3DMATRIX> worlds;
    for (int i = 0; i < kDraws; ++i)
        worlds.push_back(WorldOf(i));
    // The back buffer and a same-size system-memory surface for the end-of-frame copy; both are
    // released before the device.
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    IDirect3DSurface9* plain = nullptr;
    device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr);

    for (auto _ : state)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        for (int i = 0; i < kDraws; ++i)
        {
            device->SetTransform(D3DTS_WORLD, &worlds[i]);
            // Per-draw changes: the material alternates every draw, the texture every second draw,
            // and blending is on for every third. Draws 0 to 3 use materials 0, 1, 0, 1, textures
            // 0, 0, 1, 1 and blending on, off, off, on.
            device->SetMaterial(&materials[i & 1]);
            device->SetTexture(0, textures[(i >> 1) & 1]);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, (i % 3) == 0 ? TRUE : FALSE);
            // Twelve triangles from vertex 0, the whole cube.
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 12);
        }
        device->EndScene();
        // Copying the render target into system memory needs the frame's drawing to be done, so
        // the device's work falls inside the timed iteration without a Present.
        device->GetRenderTargetData(back, plain);
    }
    // The texture and stream are unbound before their objects are released, so the device no
    // longer has them bound at release.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    plain->Release();
    back->Release();
    for (IDirect3DTexture9* t : textures)
        t->Release();
    vb->Release();
    device->Release();
    d3d->Release();
}
// Reports milliseconds per frame, and each run lasts at least two seconds.
BENCHMARK(BM_StandInFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same frame written against OpenGL directly: one program with the same
// lighting and texturing, and the same per-draw changes.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 2) in vec3 normal;
layout(location = 6) in vec2 uv;
uniform mat4 worldView;
uniform mat4 projection;
uniform mat3 normalMatrix;
uniform vec4 matDiffuse;
uniform vec4 matAmbient;
uniform vec4 ambient;
uniform vec3 lightDirection;
uniform vec4 lightDiffuse;
out vec4 color;
out vec2 texCoord;
void main() {
    vec4 p = worldView * vec4(position, 1.0);
    vec4 clip = projection * p;
    gl_Position = vec4(clip.x, -clip.y, clip.z * 2.0 - clip.w, clip.w);
    vec3 n = normalMatrix * normal;
    float d = max(dot(n, -lightDirection), 0.0);
    color = clamp(vec4(matAmbient.rgb * ambient.rgb + matDiffuse.rgb * lightDiffuse.rgb * d, matDiffuse.a), 0.0, 1.0);
    texCoord = uv;
}
)";
// Modulates the texture sample by the lit vertex colour, the same combination as Direct3D's
// default first texture stage of texture times diffuse.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 color;
in vec2 texCoord;
uniform sampler2D image;
out vec4 fragColor;
void main() { fragColor = texture(image, texCoord) * color; }
)";

// Creates a shader of the given kind, compiles the single source string (null lengths mean it is
// null-terminated) and returns the shader's name.
GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = gl::CreateShader(kind);
    gl::ShaderSource(shader, 1, &source, nullptr);
    gl::CompileShader(shader);
    return shader;
}

// Row-by-column product r = a·b over the m[4][4] arrays, in Direct3D's row-vector order with a
// applied first. r must be a separate matrix, because it is written while a and b are still being
// read.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& r)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
}

// Times the same frame drawn straight through OpenGL into a 256x256 framebuffer object in a hidden
// SDL window, ending each frame with a read-back of the whole colour attachment.
void BM_DirectOpenGlFrame(benchmark::State& state)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError("no video");
        return;
    }
    SDL_Window* window =
        SDL_CreateWindow("direct", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // CreateCoreContext runs only when the window exists; a failure at either step skips the
    // benchmark.
    SDL_GLContext context = window != nullptr ? CreateCoreContext(window) : nullptr;
    if (context == nullptr)
    {
        state.SkipWithError("no context");
        return;
    }
    GLuint fbo = 0, color = 0, depth = 0;
    gl::GenFramebuffers(1, &fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::GenTextures(1, &color);
    gl::BindTexture(GL_TEXTURE_2D, color);
    // Storage only: the null data pointer leaves the contents undefined until the first clear.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    gl::GenRenderbuffers(1, &depth);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depth);
    // A sample count of 0 gives ordinary single-sample storage.
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_DEPTH24_STENCIL8, kSize, kSize);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);

    const GLuint program = gl::CreateProgram();
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader),
                 fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    gl::AttachShader(program, vs);
    gl::AttachShader(program, fs);
    gl::LinkProgram(program);
    gl::UseProgram(program);
    // The locations of the per-draw uniforms are looked up once. The remaining uniforms are set
    // here and stay set, because the program stays in use for the whole run.
    const GLint worldView = gl::GetUniformLocation(program, "worldView");
    const GLint normalMatrix = gl::GetUniformLocation(program, "normalMatrix");
    const GLint matDiffuse = gl::GetUniformLocation(program, "matDiffuse");
    const GLint matAmbient = gl::GetUniformLocation(program, "matAmbient");
    const D3DMATRIX projection = Projection();
    // The Direct3D matrix is uploaded untransposed: read column-major, its row-major memory
    // becomes the transpose, so the shader's projection * p equals Direct3D's row vector times
    // matrix. The vertex shader then flips y and maps depth from 0..w to −w..w with z·2 − w.
    gl::UniformMatrix4fv(gl::GetUniformLocation(program, "projection"), 1, GL_FALSE, &projection.m[0][0]);
    const float ambient[4] = {0.19f, 0.19f, 0.19f, 1};
    gl::Uniform4fv(gl::GetUniformLocation(program, "ambient"), 1, ambient);
    const float direction[3] = {0.26f, -0.44f, 0.86f}, diffuse[4] = {1, 1, 1, 1};
    gl::Uniform3fv(gl::GetUniformLocation(program, "lightDirection"), 1, direction);
    gl::Uniform4fv(gl::GetUniformLocation(program, "lightDiffuse"), 1, diffuse);
    // The sampler reads texture unit 0, the only unit bound.
    gl::Uniform1i(gl::GetUniformLocation(program, "image"), 0);

    const std::vector<Vertex> cube = Cube();
    GLuint vao = 0, vbo = 0;
    gl::GenVertexArrays(1, &vao);
    gl::BindVertexArray(vao);
    gl::GenBuffers(1, &vbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.size() * sizeof(Vertex)), cube.data(),
                   GL_STATIC_DRAW);
    // Attribute locations 0, 2 and 6 match the layout qualifiers in the vertex shader; offsets 0,
    // 12 and 24 are those of Vertex's position, normal and uv.
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    gl::VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    gl::VertexAttribPointer(6, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
    gl::EnableVertexAttribArray(0);
    gl::EnableVertexAttribArray(2);
    gl::EnableVertexAttribArray(6);
    GLuint textures[2] = {};
    gl::GenTextures(2, textures);
    const std::array<D3DCOLOR, 64> texels[2] = {Texels(0xFFFF8040, 0xFF204080),
                                                Texels(0xFF40FF80, 0xFF808080)};
    for (int t = 0; t < 2; ++t)
    {
        gl::BindTexture(GL_TEXTURE_2D, textures[t]);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Only level 0 is uploaded; the linear minification filter and a max level of 0 keep the
        // texture complete without mipmaps.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels[t].data());
    }
    const float materialDiffuse[2][4] = {{1, 1, 1, 1}, {0.8f, 0.9f, 1, 1}};
    const float materialAmbient[2][4] = {{0.2f, 0.2f, 0.2f, 1}, {0.3f, 0.3f, 0.3f, 1}};
    gl::Enable(GL_DEPTH_TEST);
    gl::Enable(GL_CULL_FACE);
    // Source times one plus destination times zero, so when blending is on the output equals the
    // incoming colour, as with Direct3D's default blend factors. Toggling blending therefore
    // changes state but not pixels.
    gl::BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl::Viewport(0, 0, kSize, kSize);
    // The view is the identity, so each world-view product below equals the world matrix; the
    // product is still computed for every draw.
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    std::vector<D3DMATRIX> worlds;
    for (int i = 0; i < kDraws; ++i)
        worlds.push_back(WorldOf(i));
    // Room for the whole 256x256 BGRA frame, 262,144 bytes.
    std::vector<std::uint8_t> pixels(kSize * kSize * 4);

    for (auto _ : state)
    {
        gl::ClearColor(0, 0, 0, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kDraws; ++i)
        {
            D3DMATRIX wv;
            Multiply(worlds[i], identity, wv);
            gl::UniformMatrix4fv(worldView, 1, GL_FALSE, &wv.m[0][0]);
            // The normal matrix is the upper-left 3x3 of world-view, in the same untransposed
            // layout as the 4x4 and including its 0.2 scale.
            const float n[9] = {wv._11, wv._12, wv._13, wv._21, wv._22, wv._23, wv._31, wv._32, wv._33};
            gl::UniformMatrix3fv(normalMatrix, 1, GL_FALSE, n);
            gl::Uniform4fv(matDiffuse, 1, materialDiffuse[i & 1]);
            gl::Uniform4fv(matAmbient, 1, materialAmbient[i & 1]);
            gl::BindTexture(GL_TEXTURE_2D, textures[(i >> 1) & 1]);
            if (i % 3 == 0)
                gl::Enable(GL_BLEND);
            else
                gl::Disable(GL_BLEND);
            gl::DrawArrays(GL_TRIANGLES, 0, 36);
        }
        // Reading the colour attachment back waits for the frame's drawing to finish, so the
        // rendering is inside the iteration.
        gl::ReadPixels(0, 0, kSize, kSize, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // GL objects are deleted while their context is still current, then the context is deleted
    // before the window.
    gl::DeleteTextures(2, textures);
    gl::DeleteBuffers(1, &vbo);
    gl::DeleteVertexArrays(1, &vao);
    gl::DeleteProgram(program);
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    gl::DeleteRenderbuffers(1, &depth);
    gl::DeleteTextures(1, &color);
    gl::DeleteFramebuffers(1, &fbo);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_DirectOpenGlFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Runs both registered benchmarks with the library's standard command-line handling.
BENCHMARK_MAIN();
