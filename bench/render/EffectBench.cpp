// The parallax material's frame cost: 500 small objects lit by three directional lights and a
// point light, which the material draws in two light groups (the second added onto the first),
// against the same objects lit by the three directional lights alone (one group), in one run.
// And the nine light combinations of the material loaded from the compiled-effect cache against
// compiled from source. Frames end with a read-back of the picture, so the time includes the
// rendering.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApplication.h"
#include "device/Application.h"
#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "render/Camera.h"
#include "render/DrawContext.h"
#include "render/EffectManager.h"
#include "render/EngineOptions.h"
#include "render/Light.h"
#include "render/MaterialSet.h"
#include "render/ParallaxMaterial.h"
#include "render/Texture.h"

namespace
{

namespace fs = std::filesystem;

// Each of the 500 objects is one cube drawn with its own DrawContext.
constexpr int kObjects = 500;
constexpr int kSize = 256;

// Holds position, normal, three UV sets, tangent and binormal as 18 floats. Cube fills only the
// first UV set; value-initialisation leaves the rest at zero. The stride passed to SetStreamSource
// is sizeof(Vertex).
struct Vertex
{
    float position[3];
    float normal[3];
    float uv[3][2];
    float tangent[3];
    float binormal[3];
};

// A unit cube as 12 triangles with face normals.
std::vector<Vertex> Cube()
{
    std::vector<Vertex> out;
    const float faces[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const auto& n : faces)
    {
        // Two axes across the face.
        const float a[3] = {std::fabs(n[0]) > 0 ? 0.0f : 1.0f, std::fabs(n[0]) > 0 ? 1.0f : 0.0f, 0.0f};
        // b is the cross product n × a, a second axis across the face. Example: n = (0,0,-1) gives
        // a = (1,0,0) and b = (0,-1,0); n = (1,0,0) gives a = (0,1,0) and b = (0,0,1).
        const float b[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
        auto corner = [&](float p, float q)
        {
            Vertex v{};
            for (int i = 0; i < 3; ++i)
            {
                // With p and q at ±1, half of n + p·a + q·b is a corner of a face of the unit cube
                // centred on the origin; the UVs map -1..1 to 0..1.
                v.position[i] = 0.5f * (n[i] + p * a[i] + q * b[i]);
                v.normal[i] = n[i];
            }
            v.uv[0][0] = (p + 1) / 2;
            v.uv[0][1] = (q + 1) / 2;
            return v;
        };
        const Vertex c0 = corner(-1, -1), c1 = corner(1, -1), c2 = corner(1, 1), c3 = corner(-1, 1);
        // Two triangles per face, c0 c1 c2 and c0 c2 c3. Six faces give 36 vertices, the 12
        // triangles that DrawFrame draws.
        for (const Vertex& v : {c0, c1, c2, c0, c2, c3})
            out.push_back(v);
    }
    return out;
}

// An 18-byte header followed by 16 bytes of 0xFF; DrawFrame loads it as the material's white base
// map.
std::vector<uint8_t> WhiteTga()
{
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;
    file[12] = 2;
    file[14] = 2;
    file[16] = 32;
    file[17] = 8;
    file.insert(file.end(), 16, 0xFF);
    return file;
}

// The application with a windowed device on an offscreen window, and a folder holding the
// parallax material's effect source.
class Stage
{
public:
    // The folder name includes the process id. The effect source is copied in under the name
    // Parallax_T.fx, and the whole folder is removed when the Stage is destroyed.
    Stage() : offscreen_(kSize, kSize)
    {
        folder_ = fs::temp_directory_path() / ("varnholm-effect-bench-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        fs::copy_file(VARNHOLM_TEST_EFFECT, folder_ / "Parallax_T.fx", fs::copy_options::overwrite_existing);
    }
    ~Stage() { fs::remove_all(folder_); }

    bool Ready() const { return offscreen_.Ready(); }
    Application& App() { return offscreen_.App(); }
    const fs::path& Folder() const { return folder_; }

private:
    OffscreenApplication offscreen_;
    fs::path folder_;
};

SharedPtr<Light> Directional(float x, float y, float z)
{
    SharedPtr<Light> light(new DirectionalLight);
    light->SetDirection(x, y, z);
    light->SetDiffuse(1, 0.3f, 0.3f, 0.3f);
    return light;
}

void DrawFrame(benchmark::State& state, bool withPointLight)
{
    Stage stage;
    if (!stage.Ready())
    {
        state.SkipWithError("no device");
        return;
    }
    {
        EffectManager manager;
        manager.GetSearchPath().Add(FileRef(stage.Folder().string().c_str()));
        manager.LoadMaterials();
        auto* material = static_cast<ParallaxMaterial*>(manager.FindMaterial("Bump", 200));
        const std::vector<uint8_t> tga = WhiteTga();
        Texture white;
        TextureSetup setup;
        setup.levels = 1;
        // A missing material or a texture that fails to load both end the benchmark before
        // anything is timed.
        if (material == nullptr ||
            !white.LoadFromMemory(tga.data(), static_cast<int32_t>(tga.size()), SAVE_LENT, setup))
        {
            state.SkipWithError("no material");
            return;
        }

        IDirect3DDevice9* device = CurrentDevice;
        const std::vector<Vertex> cube = Cube();
        IDirect3DVertexBuffer9* buffer = nullptr;
        const auto bytes = static_cast<UINT>(cube.size() * sizeof(Vertex));
        // The buffer has no FVF and lives in the managed pool; the vertex declaration set below
        // describes its layout instead.
        device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr);
        void* data = nullptr;
        buffer->Lock(0, bytes, &data, 0);
        std::memcpy(data, cube.data(), bytes);
        buffer->Unlock();

        Camera camera;
        camera.SetProjection(1.0f, 100.0f, 1.0f, 1.0f);
        camera.SetView(Vector3(0, 0, -12), Vector3(0, 0, 1), Vector3(0, 1, 0));
        LightSet lights;
        lights.SetAmbient(Color(1, 0.1f, 0.1f, 0.1f));
        lights.Add(Directional(1, -1, 1));
        lights.Add(Directional(-1, -1, 1));
        lights.Add(Directional(0, 1, 1));
        if (withPointLight)
        {
            SharedPtr<Light> point(new PointLight);
            point->SetPosition(0, 0, -3);
            point->SetDiffuse(1, 0.8f, 0.6f, 0.4f);
            point->SetAttenuation(1, 0.1f, 0);
            point->SetRange(100);
            lights.Add(point);
        }
        // Lays the objects out on 25 columns and 20 rows at a 0.8 spacing, with depth cycling 0,
        // 1, 2. Example: i = 26 sits at x = 0.8 - 9.6 = -8.8, y = 0.8 - 7.6 = -6.8, z = 2.
        std::vector<DrawContext> contexts(kObjects);
        for (int i = 0; i < kObjects; ++i)
        {
            Matrix world;
            D3DXMatrixScaling(&world, 0.3f, 0.3f, 0.3f);
            world._41 = static_cast<float>(i % 25) * 0.8f - 9.6f;
            world._42 = static_cast<float>(i / 25) * 0.8f - 7.6f;
            world._43 = static_cast<float>(i % 3);
            // The translation fields are written directly, so the matrix's kind and valid flags
            // are set by hand as well.
            world.kind = Matrix::KindGeneral;
            world.valid = 1;
            DrawContext& context = contexts[static_cast<size_t>(i)];
            context.SetCamera(camera);
            context.SetWorld(world);
            // The world box matches the translation and the 0.3 scale. Every context holds its own
            // copy of the light set.
            context.worldBox.centre = Vector3(world._41, world._42, world._43);
            context.worldBox.size = Vector3(0.3f, 0.3f, 0.3f);
            context.lights = lights;
        }
        MaterialSet set;
        set.layers[0].effect = material;
        set.layers[0].maps[BaseMap].texture = &white;

        IDirect3DSurface9* back = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        IDirect3DSurface9* plain = nullptr;
        // GetRenderTargetData can copy only into a system-memory surface of the back buffer's
        // size, so this surface is kSize square.
        device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr);
        // The declaration and stream source are set once, outside the loop, because every pass
        // draws from the same buffer.
        device->SetVertexDeclaration(stage.App().GetVertexDeclaration(material->GetVertexFormat()));
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        int64_t passes = 0;
        for (auto _ : state)
        {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            device->BeginScene();
            for (DrawContext& context : contexts)
            {
                // These states are reset before each object, so every object starts from the same
                // depth and blend state whatever the previous object's passes left behind.
                DeviceStateCache::SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
                DeviceStateCache::SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
                DeviceStateCache::SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                set.drawContext = &context;
                int32_t count = 0;
                // Sets count to the number of passes the material needs for this object's lights;
                // each pass draws the cube again.
                material->SetObjectParameters(&set, 0, count);
                for (int32_t p = 0; p < count; ++p)
                {
                    material->BeginPass(p);
                    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 12);
                }
                material->EndPasses();
                passes += count;
            }
            device->EndScene();
            // Copying the frame back makes the call wait for the device, so each iteration
            // includes the rendering.
            device->GetRenderTargetData(back, plain);
        }
        // The total number of passes over all iterations divided by the iteration count: the
        // average number of passes per frame.
        state.counters["passes/frame"] = static_cast<double>(passes) / static_cast<double>(state.iterations());
        device->SetStreamSource(0, nullptr, 0, 0);
        plain->Release();
        back->Release();
        buffer->Release();
        white.Invalidate();
    }
}

void BM_TwoLightGroups(benchmark::State& state)
{
    DrawFrame(state, true);
}
BENCHMARK(BM_TwoLightGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OneLightGroup(benchmark::State& state)
{
    DrawFrame(state, false);
}
BENCHMARK(BM_OneLightGroup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Saves the global engine options and restores them at the end. The first manager, built before
// timing, writes the compiled-effect cache, so the cached case reads files that already exist.
void LoadNine(benchmark::State& state, bool compile)
{
    Stage stage;
    if (!stage.Ready())
    {
        state.SkipWithError("no device");
        return;
    }
    const EngineOptions saved = TheEngineOptions;
    TheEngineOptions.alwaysCompileEffects = compile;
    TheEngineOptions.saveCompiledEffects = true;
    {
        // The cache filled once before timing.
        EffectManager first;
        first.GetSearchPath().Add(FileRef(stage.Folder().string().c_str()));
        first.LoadMaterials();
    }
    for (auto _ : state)
    {
        // Each iteration builds a fresh manager and loads every material from the folder, so the
        // whole load is timed.
        EffectManager manager;
        manager.GetSearchPath().Add(FileRef(stage.Folder().string().c_str()));
        manager.LoadMaterials();
        if (manager.FindMaterial("Bump", 200) == nullptr)
            state.SkipWithError("the material did not load");
    }
    TheEngineOptions = saved;
}

void BM_NineFromCache(benchmark::State& state)
{
    LoadNine(state, false);
}
BENCHMARK(BM_NineFromCache)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NineCompiled(benchmark::State& state)
{
    LoadNine(state, true);
}
BENCHMARK(BM_NineCompiled)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
