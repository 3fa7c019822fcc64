/*
 * Builds and fills the one quad a skin tile draws. CreateMesh makes the tile's GuiMesh only when
 * it is missing or unusable, with a single material layer taken from the texture, opacity and
 * alpha source, and then reserves one quad's bytes. FillGeometry calls CreateMesh, works out the
 * tile's absolute and clipped rectangles, and writes four-cornered screen-pixel vertices that a
 * projection maps to clip space. ReleaseMesh gives the mesh back, and the destructor calls it.
 */
#include "gui/SkinTile.h"

#include <cstring>

#include "device/Application.h"
#include "device/CurrentDevice.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "render/Texture.h"

namespace
{

// Position plus one texture coordinate set, matching TileVertex's five floats.
constexpr DWORD kTileFvf = D3DFVF_XYZ | D3DFVF_TEX1;

struct TileVertex
{
    float x, y, z, u, v;
};
static_assert(sizeof(TileVertex) == 20);
// Size in bytes of one quad's vertices, which is what Reserve asks for and what the zero fill
// clears.
constexpr std::int32_t kTileBytes = kVerticesPerQuad * static_cast<std::int32_t>(sizeof(TileVertex));

// Maps screen pixels of the render area to clip space: x' = 2x / W - 1, y' = 1 - 2y / H.
Matrix ScreenProjection()
{
    Matrix projection = Matrix::Identity;
    // Without an application or with an empty render area, the identity is returned, so a zero
    // width or height is never divided by.
    if (CurrentApplication == nullptr)
        return projection;
    const Rect area = CurrentApplication->GetRenderArea();
    if (area.width <= 0 || area.height <= 0)
        return projection;
    // Example with an 800 by 600 area: _11 = 1/400 and _41 = -1 map x 0 to -1 and x 800 to 1; _22
    // = -1/300 and _42 = 1 map y 0 to 1 and y 600 to -1.
    projection._11 = 1.0f / (static_cast<float>(area.width) * 0.5f);
    projection._22 = -1.0f / (static_cast<float>(area.height) * 0.5f);
    projection._41 = -1.0f;
    projection._42 = 1.0f;
    projection.kind = 0;
    projection.valid = 1;
    return projection;
}

}  // namespace

SkinTile::~SkinTile()
{
    ReleaseMesh();
}

bool SkinTile::CreateMesh()
{
    if (window_ == nullptr || texture_ == nullptr)
        return false;
    // An existing GuiMesh object is reused and only rebuilt; a new one is made just the first
    // time.
    if (mesh_ == nullptr || !mesh_->IsUsable())
    {
        if (mesh_ == nullptr)
            mesh_ = std::make_unique<GuiMesh>(window_);
        MaterialSet materials;
        Material& layer = materials.layers[0];
        layer.alpha = opacity_;
        layer.maps[BaseMap].texture = texture_;
        materials.CombineLayers();
        // After combining, which leaves stage 0's alpha to the material apply.
        materials.layers[0].stages[0].SetAlphaSource(alphaSource_);
        if (!mesh_->Create(materials, kTileFvf, static_cast<std::int32_t>(sizeof(TileVertex))))
            return false;
        mesh_->Context().SetWorld(Matrix::Identity);
        mesh_->Context().view = Matrix::Identity;
    }
    // Reserve runs on every call, also when the mesh already existed.
    return mesh_->Reserve(kTileBytes);
}

bool SkinTile::FillGeometry()
{
    if (!CreateMesh())
        return false;
    mesh_->SetZ(window_->OwnDepthFrontOffset() - depthOffset_);
    Rect rect;
    Rect clip;
    const bool visible = GetAbsoluteRect(rect, clip);
    const TextureSize size = texture_->GetSize();
    mesh_->Context().projection = ScreenProjection();

    void* data = nullptr;
    if (!mesh_->Lock(0, data))
        return false;
    auto* bytes = static_cast<std::uint8_t*>(data);
    // A texture without size or a tile without a visible part draws nothing: the quad stays degenerate.
    if (visible && size.width > 0 && size.height > 0 && clip.width > 0 && clip.height > 0)
    {
        UvRect uv = texture_->GetUvRect();
        // Tiling replaces the u range with 0 to width over texture width, so a 100-pixel tile with
        // a 32-pixel texture gets u2 = 3.125 and repeats about three times; v keeps the texture's
        // own range.
        if (tiledX_)
            uv = UvRect{0.0f, uv.v1, static_cast<float>(rect.width) / static_cast<float>(size.width), uv.v2};
        if (tiledY_)
            uv = UvRect{uv.u1, 0.0f, uv.u2, static_cast<float>(rect.height) / static_cast<float>(size.height)};
        const UvRect shown = MapRectToUv(rect, clip, true, uv);
        const float z = TheWindowManager.LayerToDepth(window_->OwnDepthFront() + depthOffset_);
        const float left = static_cast<float>(clip.x);
        const float top = static_cast<float>(clip.y);
        // The sums are done in 64 bits so x plus width cannot overflow int32 before the float
        // conversion.
        const float right = static_cast<float>(std::int64_t{clip.x} + clip.width);
        const float bottom = static_cast<float>(std::int64_t{clip.y} + clip.height);
        for (std::int32_t i = 0; i < kVerticesPerQuad; ++i)
        {
            // kCornerX and kCornerY choose, for each vertex, the right or left edge and the bottom
            // or top edge, with the matching end of the shown u and v ranges.
            const TileVertex vertex{ScreenEdge(kCornerX[i] ? right : left), ScreenEdge(kCornerY[i] ? bottom : top),
                                    z, kCornerX[i] ? shown.u2 : shown.u1, kCornerY[i] ? shown.v2 : shown.v1};
            std::memcpy(bytes + i * static_cast<std::int32_t>(sizeof(TileVertex)), &vertex, sizeof(vertex));
        }
    }
    else
    {
        // All vertices become zero and coincide, so the quad covers no pixels.
        std::memset(bytes, 0, kTileBytes);
    }
    // Unlocked on both paths; true is returned even when the quad was left degenerate.
    mesh_->Unlock();
    return true;
}

void SkinTile::ReleaseMesh()
{
    if (mesh_ != nullptr)
        mesh_->Release();
}

void SkinTile::Redraw()
{
    if (window_ != nullptr)
        window_->ScheduleUpdate(true, false);
}

void SkinTile::SetWindow(Window* window)
{
    window_ = window;
    // The window becomes the layout parent, so the tile's rectangle is laid out inside it.
    SetParent(window);
}

bool SkinTile::GetAbsoluteRect(Rect& rect, Rect& clip) const
{
    const Rect& local = GetRect();
    if (window_ == nullptr)
    {
        // A tile without a window uses its own rectangle as both rect and clip, and counts as
        // visible.
        rect = clip = local;
        return true;
    }
    Rect windowRect;
    Rect windowClip;
    const bool windowVisible = window_->GetAbsoluteRect(windowRect, windowClip);
    // The window's own visibility and clip are passed on, so the tile is cut to the window's clip.
    return PlaceInFrame(local, windowRect, windowClip, windowVisible, rect, clip);
}
