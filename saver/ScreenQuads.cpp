/*
 * Draws quads that cover a render area in screen space: a stretched picture, a black fade, and a
 * whole loading frame built on the picture. Both quad kinds share one material setup and one draw
 * path. That path applies the material's states with no shaders and a fixed-function vertex
 * format, and draws two triangles from user memory. It then restores fog and turns depth testing
 * and depth writes back on for the draws that follow.
 */
#include "saver/ScreenQuads.h"

#include <array>

#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "render/DrawContext.h"
#include "render/MaterialSet.h"

namespace
{

using Cache = DeviceStateCache;

// Pre-transformed vertices of the full-area quads.
struct ScreenImageVertex
{
    float x, y, z, rhw;
    float u, v;
};
// The stride passed to DrawPrimitiveUP must match the FVF layout: four position floats and two
// texture floats, 24 bytes.
static_assert(sizeof(ScreenImageVertex) == 24);
constexpr DWORD kScreenImageFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

struct ScreenFadeVertex
{
    float x, y, z, rhw;
    D3DCOLOR color;
};
// Four position floats and one packed colour, 20 bytes, matching kScreenFadeFvf.
static_assert(sizeof(ScreenFadeVertex) == 20);
constexpr DWORD kScreenFadeFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Any depth in 0..1 would do here, because the material's depth test always passes and writes
// nothing.
constexpr float kScreenQuadDepth = 0.1f;

// The corners of the render area in the order of two triangles.
struct QuadCorner
{
    float x, y;
};
std::array<QuadCorner, 6> AreaCorners(const Rect& area)
{
    // Pixel centres sit at .5: the quad's edges are the area's pixel edges.
    const float left = static_cast<float>(area.x) - 0.5f;
    const float top = static_cast<float>(area.y) - 0.5f;
    // For an area at x 0 that is 800 wide, left is -0.5 and right is 799.5, so pixel centres
    // 0..799 are all covered.
    const float right = left + static_cast<float>(area.width);
    const float bottom = top + static_cast<float>(area.height);
    return {{{left, top}, {right, top}, {right, bottom}, {left, top}, {right, bottom}, {left, bottom}}};
}

// One layer over the whole area: depth never compared nor written, no fog
// (pre-transformed vertices would take fog from their specular alpha), both
// faces drawn.
MaterialSet ScreenQuadMaterial(float opacity)
{
    MaterialSet material;
    Material& layer = material.layers[0];
    layer.alpha = opacity;
    layer.zFunc = D3DCMP_ALWAYS;
    layer.zWrite = 0;
    layer.noFog = true;
    layer.cullMode = D3DCULL_NONE;
    layer.alphaBlend = true;
    return material;
}

void DrawScreenQuad(MaterialSet& material, DWORD fvf, const void* vertices, UINT stride)
{
    // With no current device, nothing is drawn and no state is touched.
    IDirect3DDevice9* device = CurrentDevice;
    if (device == nullptr)
        return;
    // The context lives only for this call, so the material's pointer to it is cleared again
    // before returning.
    DrawContext context;
    material.drawContext = &context;
    material.ApplyRenderStates(0);
    material.ApplyTextureStages(0);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(fvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices, stride);
    material.RestoreFog();
    material.drawContext = nullptr;
    // The material turned depth off; setting it back through the cache leaves the next draws with
    // depth enabled, and the cache's record in step.
    Cache::SetRenderState(D3DRS_ZENABLE, 1);
    Cache::SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

}  // namespace

void DrawScreenImageOver(const Rect& area, Texture* texture, float opacity)
{
    MaterialSet material = ScreenQuadMaterial(opacity);
    TextureStage& stage = material.layers[0].stages[0];
    stage.binding.texture = texture;
    stage.binding.addressU = D3DTADDRESS_CLAMP;
    stage.binding.addressV = D3DTADDRESS_CLAMP;
    stage.SetAlphaSource(3);

    const auto corners = AreaCorners(area);
    std::array<ScreenImageVertex, 6> vertices{};
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        // This maps corners back to 0..1: the left corner gives (x - 0.5 + 0.5 - x) / width = 0,
        // and the right one gives width / width = 1.
        const float u = (corners[i].x + 0.5f - static_cast<float>(area.x)) / static_cast<float>(area.width);
        const float v = (corners[i].y + 0.5f - static_cast<float>(area.y)) / static_cast<float>(area.height);
        vertices[i] = {corners[i].x, corners[i].y, kScreenQuadDepth, 1.0f, u, v};
    }
    DrawScreenQuad(material, kScreenImageFvf, vertices.data(), sizeof(ScreenImageVertex));
}

void DrawFadeOver(const Rect& area, float opacity)
{
    MaterialSet material = ScreenQuadMaterial(opacity);
    material.layers[0].stages[0].SetAlphaSource(1);
    const auto corners = AreaCorners(area);
    std::array<ScreenFadeVertex, 6> vertices{};
    for (std::size_t i = 0; i < corners.size(); ++i)
        vertices[i] = {corners[i].x, corners[i].y, kScreenQuadDepth, 1.0f, 0};
    DrawScreenQuad(material, kScreenFadeFvf, vertices.data(), sizeof(ScreenFadeVertex));
}

bool DrawLoadingFrame(IDirect3DDevice9* device, const Rect& area, Texture* texture, float opacity)
{
    // The clear runs before BeginScene, so the target is black even when the scene cannot begin.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
    if (FAILED(device->BeginScene()))
        return false;
    // Without a picture the loading screen is the black clear alone.
    if (texture != nullptr)
        DrawScreenImageOver(area, texture, opacity);
    device->EndScene();
    return true;
}
