/*
 * Owns one window's drawing mesh. Create asks the WindowManager for a triangle-list mesh with a
 * single dynamic vertex stream, and Reserve carves the window's vertex block out of that stream's
 * buffer. Lock and Unlock pass through to the block, and Release frees the block before returning
 * the mesh. Registering itself as the block's owner lets OnBlockMoved re-arm the window's update.
 */
#include "gui/GuiMesh.h"

#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "render/GeometryDesc.h"
#include "render/GpuBuffer.h"
#include "scene/MeshRenderable.h"

namespace
{

// Dynamic buffers in system memory: they are rewritten on every change.
constexpr D3DPOOL kGuiPool = D3DPOOL_SYSTEMMEM;
constexpr DWORD kGuiUsage = D3DUSAGE_DYNAMIC;

GpuBuffer* VertexBufferOf(MeshRenderable* mesh)
{
    if (mesh == nullptr)
        return nullptr;
    SharedPtr<GeometryBatch> geometry = mesh->GetGeometry();
    return geometry ? geometry->GetStreamBuffer(0) : nullptr;
}

}  // namespace

GuiMesh::~GuiMesh()
{
    Release();
}

bool GuiMesh::IsUsable() const
{
    return mesh_ != nullptr && !mesh_->IsDisabled();
}

bool GuiMesh::Create(const MaterialSet& materials, DWORD fvf, std::int32_t stride)
{
    // Drops any earlier mesh and block, so calling Create twice does not leak them.
    Release();
    materials_ = materials;
    context_ = DrawContext();
    // The copy must point at this object's context, not at whatever context the caller's set held.
    materials_.drawContext = &context_;

    GeometryDesc desc;
    desc.primitiveType = D3DPT_TRIANGLELIST;
    desc.vertexFormat.SetFromFvf(fvf);
    BufferDesc& stream = desc.streams[0];
    stream.kind = BufferDesc::KindVertex;
    stream.vertexFormat = desc.vertexFormat;
    stream.stride = stride;
    stream.pool = kGuiPool;
    stream.usage = kGuiUsage;
    // The capacity comes with the first block.
    stream.options = BufferDesc::OptionPool | BufferDesc::OptionUsage;
    mesh_ = TheWindowManager.CreateMesh(window_, desc, &materials_);
    return mesh_ != nullptr;
}

bool GuiMesh::Reserve(std::int32_t size)
{
    if (mesh_ == nullptr || size <= 0)
        return false;
    // An equal size keeps the block and its bytes; any other size frees it first, so a failed
    // allocation leaves no block at all.
    if (block_ != nullptr && block_->GetSize() == size)
        return true;
    FreeBlock();
    GpuBuffer* buffer = VertexBufferOf(mesh_);
    if (buffer == nullptr)
        return false;
    // Passing this as owner routes the block's move notices to OnBlockMoved.
    block_ = buffer->Allocate(size, 0, this);
    return block_ != nullptr;
}

bool GuiMesh::Lock(DWORD flags, void*& data)
{
    return block_ != nullptr && block_->Lock(flags, data);
}

bool GuiMesh::Unlock()
{
    return block_ != nullptr && block_->Unlock();
}

void GuiMesh::SetZ(std::int32_t z)
{
    if (mesh_ != nullptr)
        mesh_->GetProperties().SetChildValue(WindowManager::ZKey(), z);
}

void GuiMesh::FreeBlock()
{
    if (block_ == nullptr)
        return;
    block_->Release();
    block_ = nullptr;
}

void GuiMesh::Release()
{
    if (mesh_ == nullptr)
        return;
    // The block lives in the mesh's buffer, so it goes before the mesh is handed back.
    FreeBlock();
    TheWindowManager.ReleaseMesh(window_, mesh_);
    mesh_ = nullptr;
}

bool GuiMesh::OnBlockMoved(BufferBlock*)
{
    // The block's bytes are stale at their new place until the window writes them again.
    window_->ScheduleUpdate(true, false);
    return true;
}
