// 3,000 material layer applies over 60 materials in render-queue order (50
// items of one material after another, each with its own world matrix), on
// the offscreen device: through the device state cache, against the very
// states a cacheless apply would send, sent straight to the device.
//
// The direct path replays, per item, what each material's apply sends from a
// cleared cache (recorded once on a recording device), with the item's own
// world matrix, so both paths put the same states on the device and differ
// only in the cache.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "FakeDirect3D.h"
#include "device/Application.h"
#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "platform/d3d9/in_process_library.h"
#include "render/DrawContext.h"
#include "render/MaterialSet.h"
#include "render/Texture.h"
#include "windows.h"

namespace
{

constexpr int kMaterials = 60;
constexpr int kItems = 3000;
constexpr int kItemsPerMaterial = kItems / kMaterials;
constexpr int kTextures = 12;

// One call a material apply made on the device, kept small so that the
// replay streams through memory as a real draw path would.
struct Call
{
    enum Kind : std::uint8_t
    {
        GetRender,
        Render,
        Sampler,
        Stage,
        Texture,
        Transform,
        Material,
    };
    Kind kind;
    DWORD index = 0;  // state, sampler or stage
    DWORD type = 0;   // sampler or stage state
    DWORD value = 0;  // the value, or the place of a matrix or material in the recording
    IDirect3DBaseTexture9* texture = nullptr;
};

// What one material's apply sent.
struct Recording
{
    std::vector<Call> calls;
    std::vector<D3DMATRIX> matrices;
    std::vector<D3DMATERIAL9> materials;
};

// Records every state call, answering reads as the real device does.
class RecordingDevice : public FakeDevice
{
public:
    explicit RecordingDevice(IDirect3DDevice9* real) : real_(real) {}

    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        recording.calls.push_back({Call::GetRender, state});
        return real_->GetRenderState(state, value);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        recording.calls.push_back({Call::Render, state, 0, value});
        return D3D_OK;
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        recording.calls.push_back({Call::Sampler, sampler, type, value});
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        recording.calls.push_back({Call::Stage, stage, type, value});
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        recording.calls.push_back({Call::Texture, stage, 0, 0, texture});
        return D3D_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        recording.calls.push_back({Call::Transform, state, 0, static_cast<DWORD>(recording.matrices.size())});
        recording.matrices.push_back(*matrix);
        return D3D_OK;
    }
    HRESULT SetMaterial(const D3DMATERIAL9* material) override
    {
        recording.calls.push_back({Call::Material, 0, 0, static_cast<DWORD>(recording.materials.size())});
        recording.materials.push_back(*material);
        return D3D_OK;
    }

    Recording recording;

private:
    IDirect3DDevice9* real_;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CurrentApplication != nullptr)
        return CurrentApplication->MsgProc(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window, the application with its device, and the scene: textures,
// materials and the queue's items.
class Scene
{
public:
    Scene()
    {
        varnholm::d3d9::RegisterInProcessLibrary();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &WindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "MaterialApplyBench";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "MaterialApplyBench", "varnholm3d", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ready_ = window_ != nullptr && application_.Create(GetModuleHandleA(nullptr), window_) &&
                 application_.SetMode(false) && CurrentDevice != nullptr && MakeTextures();
        if (!ready_)
            return;
        MakeMaterials();
        MakeItems();
        SetSceneStates();
        Record();
    }
    ~Scene()
    {
        textures_.clear();
        application_.ReleaseDevice();
        if (window_ != nullptr)
            DestroyWindow(window_);
        UnregisterClassA("MaterialApplyBench", GetModuleHandleA(nullptr));
    }

    bool Ready() const { return ready_; }

    // Every item's layer through the material set and the cache.
    void ApplyCached()
    {
        for (int i = 0; i < kItems; ++i)
        {
            MaterialSet& set = materials_[i / kItemsPerMaterial];
            set.drawContext = &contexts_[i];
            set.ApplyRenderStates(0);
            set.ApplyTransformsAndLighting(0);
            set.ApplyTextureStages(0);
            set.RestoreFog();
        }
    }

    // Every item's recorded states straight to the device.
    void ApplyDirect()
    {
        IDirect3DDevice9* device = CurrentDevice;
        for (int i = 0; i < kItems; ++i)
        {
            const D3DMATRIX& world = contexts_[i].GetWorld();
            const Recording& recording = recorded_[i / kItemsPerMaterial];
            for (const Call& call : recording.calls)
                Send(device, call, recording, world);
        }
    }

private:
    static void Send(IDirect3DDevice9* device, const Call& call, const Recording& recording,
                     const D3DMATRIX& world)
    {
        DWORD value = 0;
        switch (call.kind)
        {
            case Call::GetRender:
                device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(call.index), &value);
                break;
            case Call::Render:
                device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(call.index), call.value);
                break;
            case Call::Sampler:
                device->SetSamplerState(call.index, static_cast<D3DSAMPLERSTATETYPE>(call.type), call.value);
                break;
            case Call::Stage:
                device->SetTextureStageState(call.index, static_cast<D3DTEXTURESTAGESTATETYPE>(call.type),
                                             call.value);
                break;
            case Call::Texture:
                device->SetTexture(call.index, call.texture);
                break;
            case Call::Transform:
                device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(call.index),
                                     call.index == D3DTS_WORLD ? &world : &recording.matrices[call.value]);
                break;
            case Call::Material:
                device->SetMaterial(&recording.materials[call.value]);
                break;
        }
    }

    bool MakeTextures()
    {
        for (int i = 0; i < kTextures; ++i)
        {
            TextureSetup setup;
            setup.width = 16;
            setup.height = 16;
            setup.levels = 1;
            setup.format = i % 4 == 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
            auto texture = std::make_unique<::Texture>();
            if (!texture->CreateEmpty(SAVE_LEVELS, setup))
                return false;
            textures_.push_back(std::move(texture));
        }
        return true;
    }

    // A mix of what the village draws: light-mapped, lit, transparent,
    // additive and fogged-in-their-own-colour layers.
    void MakeMaterials()
    {
        materials_.resize(kMaterials);
        for (int m = 0; m < kMaterials; ++m)
        {
            MaterialSet& set = materials_[m];
            Material& base = set.layers[0];
            base.maps[BaseMap].texture = textures_[m % kTextures].get();
            base.lit = m % 3 == 0;
            base.alpha = m % 6 == 1 ? 0.5f : 1.0f;
            base.ownFogColor = m % 7 == 2;
            base.fogColor = 0xFF203040;
            base.colors.SetDiffuse(Color(1.0f, 0.5f + 0.005f * m, 0.5f, 0.5f));
            if (m % 2 == 0)
            {
                set.layerCount = 2;
                set.layers[1].maps[BaseMap].texture = textures_[(m + 5) % kTextures].get();
                set.layers[1].blendOperation = "LightMap";
            }
            set.CombineLayers();
            if (m % 4 == 3)
                base.SetBlendMode(D3DTOP_ADD);
            if (m % 5 == 4)
                base.stages[0].SetAlphaSource(3);
        }
    }

    void MakeItems()
    {
        contexts_.resize(kItems);
        for (int i = 0; i < kItems; ++i)
        {
            DrawContext& context = contexts_[i];
            Matrix world = Matrix::Identity;
            world._41 = static_cast<float>(i % 50);
            world._42 = static_cast<float>(i / 50);
            world.kind = Matrix::KindTranslation;
            context.SetWorld(world);
            context.view = Matrix::Identity;
            context.view._43 = 10.0f;
            context.view.kind = Matrix::KindTranslation;
            context.projection = Matrix::Identity;
        }
    }

    static void SetSceneStates()
    {
        DeviceStateCache::SetRenderState(D3DRS_FOGENABLE, TRUE);
        DeviceStateCache::SetRenderState(D3DRS_FOGCOLOR, 0xFF101010);
        DeviceStateCache::SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    }

    // What each material's apply sends when the cache knows nothing.
    void Record()
    {
        IDirect3DDevice9* real = CurrentDevice;
        RecordingDevice recorder(real);
        recorded_.resize(kMaterials);
        for (int m = 0; m < kMaterials; ++m)
        {
            DeviceStateCache::InvalidateAll();
            CurrentDevice = &recorder;
            recorder.recording = Recording();
            MaterialSet& set = materials_[m];
            set.drawContext = &contexts_[m * kItemsPerMaterial];
            set.ApplyRenderStates(0);
            set.ApplyTransformsAndLighting(0);
            set.ApplyTextureStages(0);
            set.RestoreFog();
            recorded_[m] = recorder.recording;
            CurrentDevice = real;
        }
        DeviceStateCache::InvalidateAll();
    }

    HWND window_ = nullptr;
    Application application_;
    bool ready_ = false;
    std::vector<std::unique_ptr<::Texture>> textures_;
    std::vector<MaterialSet> materials_;
    std::vector<DrawContext> contexts_;
    std::vector<Recording> recorded_;
};

// Made in main, before the benchmarks run, and gone before the program's
// globals are destroyed.
Scene* scene = nullptr;

void CachedApply(benchmark::State& state)
{
    if (!scene->Ready())
    {
        state.SkipWithError("no offscreen device");
        return;
    }
    for (auto _ : state)
        scene->ApplyCached();
    state.counters["applies"] = kItems;
}

void DirectApply(benchmark::State& state)
{
    if (!scene->Ready())
    {
        state.SkipWithError("no offscreen device");
        return;
    }
    for (auto _ : state)
        scene->ApplyDirect();
    state.counters["applies"] = kItems;
}

BENCHMARK(CachedApply)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(DirectApply)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        Scene theScene;
        scene = &theScene;
        benchmark::RunSpecifiedBenchmarks();
        scene = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
