// Frame cost of drawing a large scene tree with frustum and occlusion culling
// against drawing all of it: 10,000 mesh nodes sharing one small box mesh, in
// 100 groups of 100, each group an occlusion candidate (a plate of its own
// mesh under 99 boxes: the plate is drawn inside the group's query, the
// group's box once it is hidden). About a tenth of the groups lie inside the view, four of those
// behind a wall. A frame is the
// draw pass into a new render queue, the queue drawn with occlusion queries,
// cleared, and the frame finished by reading one pixel back. The reference
// frame draws the same tree in the same run with pass flags 0x2 | 0x40 (no
// frustum culling, no occlusion tests).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "d3d9.h"
#include "device/Application.h"
#include "device/DeviceStateCache.h"
#include "platform/d3d9/in_process_library.h"
#include "render/Camera.h"
#include "render/MeshData.h"
#include "render/RenderStats.h"
#include "scene/MeshRenderable.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "scene/TraversalContext.h"
#include "windows.h"

namespace
{

constexpr int kSize = 256;
constexpr int kGroupsPerRow = 10;
constexpr int kBoxesPerRow = 10;
constexpr float kGroupSpacing = 20.0f;
constexpr float kBoxSpacing = 1.5f;

struct Vertex
{
    float x, y, z;
    float nx, ny, nz;
};

// A box of the given size centred at (0, y, 0): 24 vertices, 36 16-bit
// indices, wound clockwise from outside.
std::unique_ptr<MeshData> BoxMesh(Vector3 size, float y = 0.0f)
{
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Per face: the four corners in clockwise order seen from outside.
    const float c[6][4][3] = {
        {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}, {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},
        {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    for (int face = 0; face < 6; ++face)
    {
        const auto base = static_cast<std::uint16_t>(vertices.size());
        for (const auto& corner : c[face])
            vertices.push_back({corner[0] * 0.5f * size.x, corner[1] * 0.5f * size.y + y, corner[2] * 0.5f * size.z,
                                n[face][0], n[face][1], n[face][2]});
        for (int k : {0, 1, 2, 2, 3, 0})
            indices.push_back(static_cast<std::uint16_t>(base + k));
    }
    auto mesh = std::make_unique<MeshData>();
    VertexFormat format;
    format.SetFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL);
    mesh->Vertices().Resize(static_cast<std::int32_t>(vertices.size()), format);
    std::memcpy(mesh->Vertices().GetStream(0), vertices.data(), vertices.size() * sizeof(Vertex));
    mesh->Indices().Resize(static_cast<std::int32_t>(indices.size()), 2);
    std::memcpy(mesh->Indices().GetData(), indices.data(), indices.size() * 2);
    mesh->ComputeBounds();
    return mesh;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CurrentApplication != nullptr)
        return CurrentApplication->MsgProc(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The device, the tree and the camera, shared by both benchmarks.
struct World
{
    bool Create()
    {
        varnholm::d3d9::RegisterInProcessLibrary();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &WindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "SceneDrawBench";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "SceneDrawBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kSize, kSize, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        if (window == nullptr || !application.Create(GetModuleHandleA(nullptr), window) || !application.SetMode(false))
            return false;
        box = BoxMesh(Vector3(1.0f, 1.0f, 1.0f));
        plate = BoxMesh(Vector3(15.0f, 0.1f, 15.0f), -0.6f);
        BuildTree();
        // A narrow view from above the front edge of the field, looking a
        // little down: two columns of groups up to the far plane, about a
        // tenth of them.
        camera.SetProjection(1.0f, 100.0f, 0.3926991f, 1.0f);
        camera.SetView(Vector3(0.0f, 3.0f, 0.0f), Vector3(0.0f, -0.05f, 1.0f), Vector3(0.0f, 1.0f, 0.0f));
        IDirect3DDevice9* device = CurrentDevice;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        return backBuffer != nullptr && copy != nullptr;
    }

    static MeshRenderable* NewMesh(MeshData& mesh)
    {
        auto* renderable = new MeshRenderable;
        const VertexFormat format = mesh.DefaultVertexFormat();
        GeometryDesc& desc = renderable->GetGeometryDesc();
        desc.SetFromMesh(mesh, &format, false);
        desc.streams[0].usage = desc.indices.usage = D3DUSAGE_WRITEONLY;
        desc.streams[0].options |= BufferDesc::OptionUsage;
        desc.indices.options |= BufferDesc::OptionUsage;
        renderable->SetMeshData(&mesh);
        renderable->UpdateBoundingBox();
        return renderable;
    }

    static SceneNode* NewNode(const std::string& name, float x, float y, float z)
    {
        auto* node = new SceneNode;
        node->SetName(String(name.c_str()));
        node->GetTransform(true).SetPosition(x, y, z);
        return node;
    }

    void BuildTree()
    {
        root = std::make_unique<SceneNode>();
        for (int row = 0; row < kGroupsPerRow; ++row)
            for (int column = 0; column < kGroupsPerRow; ++column)
            {
                const float gx = (static_cast<float>(column) - 4.5f) * kGroupSpacing;
                const float gz = static_cast<float>(row) * kGroupSpacing + 10.0f;
                SceneNode* group = NewNode("~group " + std::to_string(row * kGroupsPerRow + column), gx, 0.0f, gz);
                group->GetOptions().Add(SceneNode::OptionOcclusionCandidate);
                group->SetRenderable(NewMesh(*plate));
                for (int i = 1; i < kBoxesPerRow * kBoxesPerRow; ++i)
                {
                    const float bx = (static_cast<float>(i % kBoxesPerRow) - 4.5f) * kBoxSpacing;
                    const float bz = (static_cast<float>(i / kBoxesPerRow) - 4.5f) * kBoxSpacing;
                    SceneNode* node = NewNode("box " + std::to_string(i), bx, 0.0f, bz);
                    node->SetRenderable(NewMesh(*box));
                    group->AddChild(node);
                }
                root->AddChild(group);
            }
        // Across the view, in front of the two farthest rows it reaches.
        SceneNode* wall = NewNode("wall", 0.0f, 0.0f, 60.0f);
        wall->GetTransform(true).SetScale(40.0f, 40.0f, 1.0f);
        wall->SetRenderable(NewMesh(*box));
        root->AddChild(wall);
        root->UpdateSubtree();
    }

    void Destroy()
    {
        if (copy != nullptr)
            copy->Release();
        if (backBuffer != nullptr)
            backBuffer->Release();
        root.reset();
        box.reset();
        plate.reset();
        application.ReleaseDevice();
        if (window != nullptr)
            DestroyWindow(window);
    }

    // One frame; returns the draw pass's share of it in seconds.
    double Frame(std::uint32_t flags)
    {
        RenderStats::Instance().Current().Clear();
        CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        CurrentDevice->BeginScene();
        TraversalContext context(camera);
        context.flags = flags;
        RenderQueue queue(&context);
        context.queue = &queue;
        const auto start = std::chrono::steady_clock::now();
        root->Draw(context);
        const auto drawn = std::chrono::steady_clock::now();
        queue.DrawWithOcclusion();
        queue.Clear();
        CurrentDevice->EndScene();
        benchmark::DoNotOptimize(ReadPixel());
        return std::chrono::duration<double>(drawn - start).count();
    }

    // Reading a pixel back finishes the frame.
    std::uint32_t ReadPixel()
    {
        CurrentDevice->GetRenderTargetData(backBuffer, copy);
        D3DLOCKED_RECT locked{};
        const RECT one{kSize / 2, kSize / 2, kSize / 2 + 1, kSize / 2 + 1};
        std::uint32_t pixel = 0;
        if (SUCCEEDED(copy->LockRect(&locked, &one, D3DLOCK_READONLY)))
        {
            std::memcpy(&pixel, locked.pBits, 4);
            copy->UnlockRect();
        }
        return pixel;
    }

    static std::int32_t Statistic(const String& key)
    {
        std::int32_t value = 0;
        RenderStats::Instance().Current().GetChildValue(key, value);
        return value;
    }

    HWND window = nullptr;
    Application application;
    std::unique_ptr<MeshData> box;
    std::unique_ptr<MeshData> plate;
    std::unique_ptr<SceneNode> root;
    Camera camera;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* copy = nullptr;
};

World* world = nullptr;

void RunFrames(benchmark::State& state, std::uint32_t flags)
{
    // The occlusion results of earlier frames decide culling: let them settle.
    for (int i = 0; i < 3; ++i)
        world->Frame(flags);
    double drawPass = 0.0;
    for (auto _ : state)
        drawPass += world->Frame(flags);
    const auto frames = static_cast<double>(state.iterations());
    state.counters["draw_pass_ms"] = drawPass / frames * 1000.0;
    state.counters["tris"] = World::Statistic(StatTriangles);
    state.counters["clipped"] = World::Statistic(StatClipped);
    state.counters["occluded"] = World::Statistic(StatOccluded);
}

void BM_CulledFrame(benchmark::State& state)
{
    RunFrames(state, 0);
}

void BM_UnculledFrame(benchmark::State& state)
{
    RunFrames(state, TraversalContext::FlagNoCulling | TraversalContext::FlagNoOcclusion);
}

}  // namespace

int main(int argc, char** argv)
{
    // The software rasteriser frees and takes back large scratch blocks every frame; kept, the
    // two frames stay comparable (see the geometry batch benchmark).
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    World shared;
    world = &shared;
    if (!shared.Create())
    {
        std::fprintf(stderr, "scene_draw_bench: no offscreen device\n");
        shared.Destroy();
        return 1;
    }
    benchmark::RegisterBenchmark("CulledFrame", BM_CulledFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UnculledFrame", BM_UnculledFrame)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.Destroy();
    return 0;
}
