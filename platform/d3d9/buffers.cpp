// Vertex and index buffers and vertex declarations.

#include "platform/d3d9/fault_injection.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/resources.h"

#include <algorithm>
#include <new>

namespace varnholm::d3d9
{
namespace
{

// Makes a buffer, answering E_OUTOFMEMORY where Direct3D would: when its
// bytes cannot be allocated, or beyond the memory a test left the device.
template <typename Make>
HRESULT MakeBuffer(UINT length, Make make)
{
    // A zero limit means no test limit is in force.
    const UINT limit = Faults().bufferMemory;
    if (limit != 0 && length > limit)
        return E_OUTOFMEMORY;
    try
    {
        // Building the buffer may throw std::bad_alloc from the object or its byte copy; that
        // becomes E_OUTOFMEMORY instead of escaping.
        make();
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

}  // namespace

// Keeps a zero-filled copy of the bytes in `bytes_` and uploads all of it to a new GL buffer;
// binding to GL_COPY_WRITE_BUFFER leaves the array and element buffer bindings as they were.
BufferStorage::BufferStorage(Device* device, UINT size, DWORD usage)
    : device_(device), usage_(usage), bytes_(size, 0)
{
    device_->MakeCurrent();
    gl::GenBuffers(1, &buffer_);
    gl::BindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    gl::BufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), bytes_.data(),
                   (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

void BufferStorage::DropGl()
{
    // Zero marks a buffer whose GL object is already gone; the byte copy stays usable and Unlock
    // then uploads nothing.
    if (buffer_ == 0)
        return;
    device_->MakeCurrent();
    gl::DeleteBuffers(1, &buffer_);
    buffer_ = 0;
}

HRESULT BufferStorage::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (data == nullptr)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    // Written as `size > size() - offset` so that `offset + size` cannot overflow: for 100 bytes,
    // offset 40 and size 70 is refused because 70 > 60.
    if (offset > bytes_.size() || size > bytes_.size() - offset)
        return D3DERR_INVALIDCALL;
    // A size of 0 locks everything from the offset to the end.
    const std::size_t end = size == 0 ? bytes_.size() : static_cast<std::size_t>(offset) + size;
    if (!(flags & D3DLOCK_READONLY))
    {
        // An empty range means nothing awaits upload; otherwise the range grows to cover both, so
        // locks of 10..20 and 50..60 upload 10..60, the bytes between included.
        if (dirtyBegin_ == dirtyEnd_)
        {
            dirtyBegin_ = offset;
            dirtyEnd_ = end;
        }
        else
        {
            dirtyBegin_ = std::min<std::size_t>(dirtyBegin_, offset);
            dirtyEnd_ = std::max(dirtyEnd_, end);
        }
        // Discard is only honoured on dynamic buffers; on others the lock uploads just its dirty
        // range.
        if ((flags & D3DLOCK_DISCARD) && (usage_ & D3DUSAGE_DYNAMIC))
            discard_ = true;
    }
    // Locks nest; the pointer goes into the byte copy, and writes reach OpenGL only at the
    // matching final Unlock.
    ++locks_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferStorage::Unlock()
{
    if (locks_ == 0)
        return D3DERR_INVALIDCALL;
    // Only the outermost Unlock uploads, and only when some write lock marked a range and a GL
    // buffer still exists.
    if (--locks_ > 0 || dirtyBegin_ == dirtyEnd_ || buffer_ == 0)
        return D3D_OK;
    device_->MakeCurrent();
    gl::BindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    // A discard lock re-specifies the whole buffer from the byte copy, not just the dirty range.
    if (discard_)
    {
        // Orphan the storage so a draw still reading the old contents does not stall.
        gl::BufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(),
                       GL_DYNAMIC_DRAW);
    }
    else
    {
        gl::BufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(dirtyBegin_),
                          static_cast<GLsizeiptr>(dirtyEnd_ - dirtyBegin_), bytes_.data() + dirtyBegin_);
    }
    // The range is emptied so the next write lock starts a new one.
    dirtyBegin_ = dirtyEnd_ = 0;
    discard_ = false;
    return D3D_OK;
}

VertexBuffer::VertexBuffer(Device* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Counted(device, pool == D3DPOOL_DEFAULT),
      storage_(device, size, usage),
      desc_{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, size, fvf}
{
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (desc == nullptr)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Counted(device, pool == D3DPOOL_DEFAULT),
      storage_(device, size, usage),
      desc_{format, D3DRTYPE_INDEXBUFFER, usage, pool, size}
{
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (desc == nullptr)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements,
                                     VertexLayout layout)
    : Counted(device, false), elements_(std::move(elements)), layout_(std::move(layout))
{
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
    // With `elements` null only the count is returned; the count includes the closing entry, since
    // the stored copy ends with it.
    if (count == nullptr)
        return D3DERR_INVALIDCALL;
    const auto total = static_cast<UINT>(elements_.size());
    if (elements != nullptr)
    {
        // A caller's array too small for every element is refused without writing.
        if (*count < total)
            return D3DERR_INVALIDCALL;
        std::copy(elements_.begin(), elements_.end(), elements);
    }
    *count = total;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** buffer, HANDLE*)
{
    if (buffer == nullptr)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Pool values past D3DPOOL_SCRATCH are not pools this device knows.
    if (length == 0 || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if (fvf != 0)
    {
        VertexLayout layout;
        // A nonzero FVF must describe a layout with a stride, and the buffer must hold at least
        // one vertex of it.
        if (!LayoutFromFvf(fvf, layout) || layout.fvfStride == 0 || length < layout.fvfStride)
            return D3DERR_INVALIDCALL;
    }
    // On failure `*buffer` stays null, as set above.
    return MakeBuffer(length, [&] { *buffer = new VertexBuffer(this, length, usage, fvf, pool); });
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE*)
{
    if (buffer == nullptr)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Index buffers take only 16- or 32-bit indices.
    if (length == 0 || pool > D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    return MakeBuffer(length, [&] { *buffer = new IndexBuffer(this, length, usage, format, pool); });
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                        IDirect3DVertexDeclaration9** declaration)
{
    if (elements == nullptr || declaration == nullptr)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    VertexLayout layout;
    // The layout is validated before the copy loop walks the array to its end.
    if (!LayoutFromDeclaration(elements, layout))
        return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> copy;
    // Copies up to and including the first element whose Stream is 0xFF, so the stored declaration
    // keeps its end marker.
    for (const D3DVERTEXELEMENT9* e = elements;; ++e)
    {
        copy.push_back(*e);
        if (e->Stream == 0xFF)
            break;
    }
    *declaration = new VertexDeclaration(this, std::move(copy), std::move(layout));
    return D3D_OK;
}

}  // namespace varnholm::d3d9
