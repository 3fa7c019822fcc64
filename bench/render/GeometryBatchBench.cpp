// Frame cost of the engine's geometry draw against the bare device calls:
// 2,000 resident meshes of about 50 triangles (40-byte vertices, 16-bit
// indices) in a 256 x 256 frame. The engine path draws each mesh as the mesh
// draw does (GeometryCache::EnsureBuffers, then GeometryBatch::Draw with the
// statistics counting "tris"); the direct path sends the same draws from the
// same buffers, with every pointer fetched before timing. Both frames end by
// reading one pixel back, so the time includes the rendering.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/KeepScratchMemory.h"
#include "d3d9.h"
#include "device/Application.h"
#include "device/DeviceStateCache.h"
#include "platform/d3d9/in_process_library.h"
#include "render/GeometryCache.h"
#include "render/RenderStats.h"
#include "windows.h"

namespace
{

constexpr int kMeshes = 2000;
constexpr int kSize = 256;
// A 5 x 5 grid of squares has 6 x 6 = 36 vertices, 25 squares x 2 = 50 triangles, and 150 indices.
constexpr int kGrid = 5;  // 5 x 5 squares: 36 vertices, 50 triangles

// Matches D3DFVF_XYZ | NORMAL | TEX2 field for field. The static_assert guards the 40 that
// BM_DirectFrame divides by.
struct Vertex
{
    float x, y, z;
    float nx, ny, nz;
    float u0, v0, u1, v1;
};
static_assert(sizeof(Vertex) == 40);

// A small square grid at (cx, cy) in clip space, in a depth of its own.
std::unique_ptr<MeshData> GridMesh(float cx, float cy, float z)
{
    std::vector<Vertex> vertices;
    // With cells of 0.01, each grid spans 0.05 in clip space. The first UV set runs from 0 to 1
    // across the grid; the second is left at zero.
    const float cell = 0.01f;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i)
            vertices.push_back({cx + i * cell, cy + j * cell, z, 0, 0, -1, i / 5.0f, j / 5.0f, 0, 0});
    std::vector<std::uint16_t> indices;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
        {
            // at(a, b) is the index of column a in row b. Each square adds two triangles that
            // share the diagonal from (i, j) to (i+1, j+1).
            const auto at = [](int a, int b) { return static_cast<std::uint16_t>(b * (kGrid + 1) + a); };
            indices.insert(indices.end(), {at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    auto mesh = std::make_unique<MeshData>();
    VertexFormat format;
    format.SetFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
    mesh->Vertices().Resize(static_cast<std::int32_t>(vertices.size()), format);
    std::memcpy(mesh->Vertices().GetStream(0), vertices.data(), vertices.size() * sizeof(Vertex));
    // The 2 passed here is the index size in bytes, matching the uint16_t indices copied in.
    mesh->Indices().Resize(static_cast<std::int32_t>(indices.size()), 2);
    std::memcpy(mesh->Indices().GetData(), indices.data(), indices.size() * 2);
    mesh->ComputeBounds();
    return mesh;
}

// Forwards messages to the application once one exists; before that, and for other windows, the
// default handler runs.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CurrentApplication != nullptr)
        return CurrentApplication->MsgProc(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The application, its device and the resident batches, shared by both benchmarks.
struct World
{
    bool Create()
    {
        varnholm::d3d9::RegisterInProcessLibrary();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &WindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "RenderBatchBench";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "RenderBatchBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kSize, kSize, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        if (window == nullptr || !application.Create(GetModuleHandleA(nullptr), window) || !application.SetMode(false))
            return false;
        for (int i = 0; i < kMeshes; ++i)
        {
            // Places meshes on 40 columns at 0.047 and 50 rows at 0.038, with depth cycling
            // through 0.1 to 0.7. Example: i = 41 gives x = -0.903, y = -0.912, z = 0.7.
            meshes.push_back(GridMesh(-0.95f + (i % 40) * 0.047f, -0.95f + (i / 40) * 0.038f, 0.1f + (i % 7) * 0.1f));
            GeometryDesc desc;
            desc.SetFromMesh(*meshes.back(), nullptr, false);
            // As the scene loader describes static meshes.
            desc.streams[0].usage = desc.indices.usage = D3DUSAGE_WRITEONLY;
            desc.streams[0].options |= BufferDesc::OptionUsage;
            desc.indices.options |= BufferDesc::OptionUsage;
            batches.push_back(GeometryCache::Instance().FindOrCreateBatch(meshes.back().get(), desc));
            // Device buffers are created here, so both benchmarks start with every batch resident.
            if (!GeometryCache::Instance().EnsureBuffers(batches.back()))
                return false;
        }
        IDirect3DDevice9* device = CurrentDevice;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        return backBuffer != nullptr && copy != nullptr;
    }

    // Releases the surfaces and drops the batches and meshes before the device is released, then
    // destroys the window.
    void Destroy()
    {
        if (copy != nullptr)
            copy->Release();
        if (backBuffer != nullptr)
            backBuffer->Release();
        batches.clear();
        meshes.clear();
        application.ReleaseDevice();
        if (window != nullptr)
            DestroyWindow(window);
    }

    void BeginFrame()
    {
        // The statistics are cleared every frame, so the "tris" value read after the loop covers
        // only the last frame.
        RenderStats::Instance().Current().Clear();
        CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        CurrentDevice->BeginScene();
        // Both paths get the same state through the cache: no lighting and no culling, so neither
        // winding nor lights affect what is drawn.
        DeviceStateCache::SetRenderState(D3DRS_LIGHTING, FALSE);
        DeviceStateCache::SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    // Ends the frame by reading one pixel of it back.
    std::uint32_t EndFrame()
    {
        CurrentDevice->EndScene();
        CurrentDevice->GetRenderTargetData(backBuffer, copy);
        D3DLOCKED_RECT locked{};
        // A one-pixel rectangle at the centre, (128, 128), keeps the lock small; the copy itself
        // still brings over the whole frame.
        const RECT one{kSize / 2, kSize / 2, kSize / 2 + 1, kSize / 2 + 1};
        std::uint32_t pixel = 0;
        if (SUCCEEDED(copy->LockRect(&locked, &one, D3DLOCK_READONLY)))
        {
            std::memcpy(&pixel, locked.pBits, 4);
            copy->UnlockRect();
        }
        return pixel;
    }

    HWND window = nullptr;
    Application application;
    std::vector<std::unique_ptr<MeshData>> meshes;
    std::vector<SharedPtr<GeometryBatch>> batches;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* copy = nullptr;
};

// Set in main before any benchmark runs and shared by both benchmarks.
World* world = nullptr;

void BM_EngineFrame(benchmark::State& state)
{
    GeometryCache& cache = GeometryCache::Instance();
    std::int32_t triangles = 0;
    for (auto _ : state)
    {
        world->BeginFrame();
        for (const SharedPtr<GeometryBatch>& batch : world->batches)
        {
            // Called for every batch in every frame, as the mesh draw does, so the resident check
            // is part of the engine's time.
            cache.EnsureBuffers(batch);
            batch->Draw();
        }
        benchmark::DoNotOptimize(world->EndFrame());
    }
    RenderStats::Instance().Current().GetChildValue(StatTriangles, triangles);
    state.counters["tris"] = triangles;
}

void BM_DirectFrame(benchmark::State& state)
{
    struct Draw
    {
        IDirect3DVertexDeclaration9* declaration;
        IDirect3DVertexBuffer9* vertices;
        IDirect3DIndexBuffer9* indices;
        UINT stride, vertexCount, primitives;
    };
    std::vector<Draw> draws;
    for (const SharedPtr<GeometryBatch>& batch : world->batches)
    {
        // Fetches each batch's buffers, declaration and counts once, before timing. Example: a
        // 1,440-byte vertex extent / 40 = 36 vertices; a 300-byte index extent / 2 / 3 = 50
        // triangles.
        const GrowableBuffer& vertices = *batch->GetStreamBuffer(0);
        const GrowableBuffer& indices = *batch->GetIndexBuffer();
        draws.push_back({batch->GetVertexFormat().GetDeclaration(), vertices.GetVertexBuffer(), indices.GetIndexBuffer(),
                         static_cast<UINT>(batch->GetVertexFormat().GetStride(0)),
                         static_cast<UINT>(vertices.GetExtentLength() / 40),
                         static_cast<UINT>(indices.GetExtentLength() / 2 / 3)});
    }
    IDirect3DDevice9* device = CurrentDevice;
    for (auto _ : state)
    {
        world->BeginFrame();
        for (const Draw& draw : draws)
        {
            device->SetVertexDeclaration(draw.declaration);
            device->SetStreamSource(0, draw.vertices, 0, draw.stride);
            device->SetIndices(draw.indices);
            // No base vertex and a minimum index of 0: each batch's data starts at the front of
            // its own buffers.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, draw.vertexCount, 0, draw.primitives);
        }
        benchmark::DoNotOptimize(world->EndFrame());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    KeepScratchMemory();
    benchmark::Initialize(&argc, argv);
    World shared;
    world = &shared;
    if (!shared.Create())
    {
        std::fprintf(stderr, "render_batch_bench: no device or buffers\n");
        shared.Destroy();
        return 1;
    }
    // Alternated, so that a change in the machine's load falls on both.
    for (int round = 0; round < 2; ++round)
    {
        // Registering each benchmark twice runs them in the order Direct, Engine, Direct, Engine.
        benchmark::RegisterBenchmark("BM_DirectFrame", BM_DirectFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark("BM_EngineFrame", BM_EngineFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroy runs only after every benchmark has finished, because they all share this World.
    shared.Destroy();
    return 0;
}
