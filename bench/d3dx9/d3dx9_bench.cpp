// Start-up costs of the D3DX stand-in on an offscreen device: decoding a 1024x1024 PNG into a
// texture with a full mip chain (and a DDS of the same picture), and reordering a
// 20,000-triangle grid mesh for the vertex cache.

#include "d3d9_testing.h"
#include "d3dx9mesh.h"
#include "d3dx9tex.h"
#include "platform/d3dx9/image.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Side of the test picture: 1024 × 1024 pixels, 4 MiB as RGBA. A full mip chain below it has 11
// levels, down to 1x1.
constexpr uint32_t kSide = 1024;

// A picture with detail everywhere, so that no filter path is trivially cheap.
std::vector<uint8_t> PictureRgba()
{
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
        {
            // Pixel (x, y) starts at byte (y × 1024 + x) × 4, and the uint8_t casts wrap each
            // channel modulo 256.
            uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
            p[0] = uint8_t(x ^ y);
            p[1] = uint8_t(x * 3 + y);
            p[2] = uint8_t(y * 5);
            p[3] = 255;
        }
    return rgba;
}

// Encodes the picture with libpng's simplified API in two calls. The first, with no buffer, only
// reports the size needed; the second writes into a buffer of that size, and the resize keeps the
// bytes actually written. A row stride of 0 lets libpng derive the stride from the width and
// format.
std::vector<uint8_t> PictureAsPng()
{
    std::vector<uint8_t> rgba = PictureRgba();
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = kSide;
    png.height = kSide;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Reorders each pixel from R, G, B, A to B, G, R, A before handing the image to the DDS encoder.
std::vector<uint8_t> PictureAsDds()
{
    std::vector<uint8_t> rgba = PictureRgba();
    varnholm::d3dx9::Image image(kSide, kSide);
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i)
    {
        image.pixels[i * 4 + 0] = rgba[i * 4 + 2];
        image.pixels[i * 4 + 1] = rgba[i * 4 + 1];
        image.pixels[i * 4 + 2] = rgba[i * 4 + 0];
        image.pixels[i * 4 + 3] = rgba[i * 4 + 3];
    }
    return varnholm::d3dx9::EncodeDds({{image}}, true);
}

// One offscreen device for the whole run.
struct Device
{
    // Held by pointer so the window is made first in the constructor body. Members are destroyed
    // after the destructor body, so the window outlives the device released there.
    std::unique_ptr<varnholm::testing::OffscreenWindow> window;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;

    // Builds a 64x64 window and a windowed hardware device on it. Any failure leaves device null,
    // which each benchmark checks before use.
    Device()
    {
        window = std::make_unique<varnholm::testing::OffscreenWindow>(64, 64);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (d3d == nullptr)
            return;
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window->Handle();
        p.Windowed = TRUE;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window->Handle(),
                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    }
    ~Device()
    {
        if (device != nullptr)
            device->Release();
        if (d3d != nullptr)
            d3d->Release();
    }
};

// Function-local static: the device is built on the first call, shared by every benchmark in the
// process, and released at program exit.
Device& Shared()
{
    static Device device;
    return device;
}

// Each iteration decodes the file into a new managed texture and releases it, so decoding, level
// filtering and upload are all timed. Width and height 0 take the file's size; D3DX_DEFAULT levels
// asks for the full chain and 1 for the top level only, with mip levels made by a box filter.
void LoadTexture(benchmark::State& state, const std::vector<uint8_t>& file, UINT levels)
{
    IDirect3DDevice9* device = Shared().device;
    if (device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state)
    {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), 0, 0, levels,
                                                       0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                       D3DX_FILTER_BOX, 0, nullptr, nullptr, &texture)))
        {
            state.SkipWithError("load failed");
            return;
        }
        texture->Release();
    }
}

void BM_PngToMippedTexture(benchmark::State& state)
{
    // Built once on the first call, before the loop, so the encoding is never timed.
    static const std::vector<uint8_t> file = PictureAsPng();
    LoadTexture(state, file, D3DX_DEFAULT);
}
BENCHMARK(BM_PngToMippedTexture)->Unit(benchmark::kMillisecond);

void BM_DdsToMippedTexture(benchmark::State& state)
{
    static const std::vector<uint8_t> file = PictureAsDds();
    LoadTexture(state, file, D3DX_DEFAULT);
}
BENCHMARK(BM_DdsToMippedTexture)->Unit(benchmark::kMillisecond);

// The same without a mip chain: the difference is the cost of filtering the levels.
void BM_DdsToSingleLevelTexture(benchmark::State& state)
{
    static const std::vector<uint8_t> file = PictureAsDds();
    LoadTexture(state, file, 1);
}
BENCHMARK(BM_DdsToSingleLevelTexture)->Unit(benchmark::kMillisecond);

void BM_OptimizeGridMesh(benchmark::State& state)
{
    IDirect3DDevice9* device = Shared().device;
    if (device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    // A 100x100 grid of cells: 101 × 101 = 10,201 vertices and two triangles per cell, 20,000
    // faces. The largest index, 10,200, fits the mesh's 16-bit indices.
    constexpr DWORD side = 100, vertices = (side + 1) * (side + 1), faces = side * side * 2;
    const D3DVERTEXELEMENT9 declaration[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    std::vector<uint16_t> indices;
    for (DWORD y = 0; y < side; ++y)
        for (DWORD x = 0; x < side; ++x)
        {
            // Cell (0, 0) gives a = 0, b = 1, c = 101, d = 102 and the triangles (0, 1, 101) and
            // (101, 1, 102).
            const auto a = uint16_t(y * (side + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + side + 1),
                       d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    // Three entries per face, all 0xFFFFFFFF, meaning no neighbour.
    std::vector<DWORD> adjacency(size_t(faces) * 3, 0xFFFFFFFF), adjacencyOut(adjacency.size());
    for (auto _ : state)
    {
        // Mesh creation and index upload run with timing paused, so only OptimizeInplace is
        // measured.
        state.PauseTiming();
        ID3DXMesh* mesh = nullptr;
        D3DXCreateMesh(faces, vertices, D3DXMESH_SYSTEMMEM | D3DXMESH_DYNAMIC, declaration, device, &mesh);
        void* data = nullptr;
        mesh->LockIndexBuffer(D3DLOCK_DISCARD, &data);
        // 60,000 indices of 2 bytes each.
        std::memcpy(data, indices.data(), indices.size() * 2);
        mesh->UnlockIndexBuffer();
        state.ResumeTiming();
        ID3DXBuffer* remap = nullptr;
        mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, adjacency.data(), adjacencyOut.data(), nullptr,
                              &remap);
        state.PauseTiming();
        remap->Release();
        mesh->Release();
        state.ResumeTiming();
    }
    // Reports faces per second over all iterations.
    state.SetItemsProcessed(int64_t(state.iterations()) * faces);
}
BENCHMARK(BM_OptimizeGridMesh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
