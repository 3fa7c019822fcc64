#pragma once
// One tile of a skinned window's skin: a textured rectangle anchored to its
// window or to other tiles, drawn as one quad through the WindowManager.

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "gui/GuiMesh.h"
#include "gui/LayoutElement.h"
#include "gui/Redrawable.h"

class Texture;
class Window;

class SkinTile : public LayoutElement, public Redrawable
{
public:
    SkinTile() = default;
    ~SkinTile() override;

    // Arms the update of the tile's window.
    void Redraw() override;

    // The window the tile belongs to; it becomes the tile's layout parent.
    void SetWindow(Window* window);
    Window* GetWindow() const { return window_; }

    // The tile's rectangle in screen pixels (offset by its window's absolute
    // rectangle), and the same clipped by the window's clip. False when the
    // clip is empty.
    bool GetAbsoluteRect(Rect& rect, Rect& clip) const;

    void SetName(const String& name) { name_ = name; }
    const String& GetName() const { return name_; }
    void SetTexture(Texture* texture) { texture_ = texture; }
    Texture* GetTexture() const { return texture_; }
    void SetTiled(bool x, bool y)
    {
        tiledX_ = x;
        tiledY_ = y;
    }
    bool IsTiledX() const { return tiledX_; }
    bool IsTiledY() const { return tiledY_; }
    // How far behind the window's own front position the tile lies.
    std::int32_t GetDepthOffset() const { return depthOffset_; }
    void SetOpacity(float opacity) { opacity_ = opacity; }
    float GetOpacity() const { return opacity_; }
    void SetAlphaSource(std::int32_t kind) { alphaSource_ = kind; }
    std::int32_t GetAlphaSource() const { return alphaSource_; }

    // Drawing. The tile's mesh from the WindowManager with its own 120-byte
    // block (one quad): false without a window or a texture, or when the
    // mesh or the block cannot be had.
    bool CreateMesh();
    // Writes the tile's quad, cut to its window's clip, over the tile's
    // visible part; a tile whose texture has no size, or with nothing
    // visible, draws nothing. False when nothing could be written.
    bool FillGeometry();
    // Gives the mesh (and its block) back.
    void ReleaseMesh();
    bool HasMesh() const { return mesh_ != nullptr && mesh_->HasMesh(); }
    GuiMesh* GetMesh() const { return mesh_.get(); }

private:
    Window* window_ = nullptr;
    String name_;
    Texture* texture_ = nullptr;  // owned by the TextureManager
    bool tiledX_ = false;
    bool tiledY_ = false;
    std::int32_t depthOffset_ = 0;
    std::int32_t alphaSource_ = 0;
    float opacity_ = 1.0f;
    std::unique_ptr<GuiMesh> mesh_;
};
