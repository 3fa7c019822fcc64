#pragma once
// One mesh through which a window draws screen-space quads: its own material
// set and draw context (meshes never share a set, so each keeps its own
// texture), the mesh handed out by the WindowManager and the window's vertex
// block in the mesh's buffer. When the block moves (a device reset, a shared
// buffer that grew) the window's update is armed, so the quads are written
// again.

#include <cstdint>

#include "d3d9.h"
#include "render/BufferBlock.h"
#include "render/DrawContext.h"
#include "render/MaterialSet.h"

class MeshRenderable;
class Window;

// A screen quad is two triangles whose corners come in the order top-left,
// top-right, bottom-left, top-right, bottom-right, bottom-left: x from the
// left (0) or right (1) edge, y from the top (0) or bottom (1) edge.
inline constexpr std::int32_t kVerticesPerQuad = 6;
inline constexpr int kCornerX[kVerticesPerQuad] = {0, 1, 0, 1, 1, 0};
inline constexpr int kCornerY[kVerticesPerQuad] = {0, 0, 1, 0, 1, 1};

// Pixel edges sit half a pixel before the pixel centres they bound.
constexpr float ScreenEdge(float edge)
{
    return edge - 0.5f;
}

class GuiMesh : public BufferBlockOwner
{
public:
    explicit GuiMesh(Window* window) : window_(window) {}
    GuiMesh(const GuiMesh&) = delete;
    GuiMesh& operator=(const GuiMesh&) = delete;
    // Gives the mesh back.
    ~GuiMesh();

    // The set the mesh draws with; its draw context is the mesh's own.
    MaterialSet& Materials() { return materials_; }
    DrawContext& Context() { return context_; }
    MeshRenderable* Mesh() const { return mesh_; }
    bool HasMesh() const { return mesh_ != nullptr; }
    // A mesh that is there and not disabled.
    bool IsUsable() const;

    // Asks the WindowManager for a mesh of triangles in the FVF's format,
    // drawn with the materials (copied, with this mesh's draw context).
    // False when none can be made.
    bool Create(const MaterialSet& materials, DWORD fvf, std::int32_t stride);
    // Makes the vertex block exactly size bytes (nothing when it is already).
    // False without a mesh or when the block cannot be had.
    bool Reserve(std::int32_t size);

    bool Lock(DWORD flags, void*& data);
    bool Unlock();
    // The draw order among the root's transparent meshes ("z").
    void SetZ(std::int32_t z);

    // Frees the block and gives the mesh back to the WindowManager.
    void Release();

    bool OnBlockMoved(BufferBlock* block) override;

private:
    void FreeBlock();

    Window* window_ = nullptr;
    MaterialSet materials_;
    DrawContext context_;
    MeshRenderable* mesh_ = nullptr;
    BufferBlock* block_ = nullptr;
};
