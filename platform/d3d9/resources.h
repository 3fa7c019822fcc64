#pragma once
// The device's resources. Locks hand out real memory in Direct3D's byte
// layout and unlocks upload it: buffers keep that memory as their CPU copy,
// textures only while a lock needs it (see TextureStorage). Resources do not
// hold the device: when the device goes first, it frees their OpenGL objects
// and they live on as plain memory until their last Release.

#include "d3d9.h"
#include "platform/d3d9/device.h"
#include "platform/win32/com_object.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/query_model.h"
#include "platform/d3d9/vertex_layout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnholm::d3d9
{

class DeviceChild
{
public:
    DeviceChild(Device* device, bool blocksReset);
    virtual ~DeviceChild();
    DeviceChild(const DeviceChild&) = delete;
    DeviceChild& operator=(const DeviceChild&) = delete;

    // The device is going away: free OpenGL objects now, while its context lives.
    virtual void DropGl() {}
    void Orphan()
    {
        DropGl();
        device_ = nullptr;
    }
    Device* Owner() const { return device_; }
    // Default-pool resources must all be released before Reset succeeds.
    bool BlocksReset() const { return blocksReset_; }

protected:
    Device* device_;
    bool blocksReset_;
};

// COM reference counting for one interface of the device's family.
template <class Interface>
class Counted : public win32::ComObject<Interface>, public DeviceChild
{
public:
    using DeviceChild::DeviceChild;
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (device == nullptr)
            return D3DERR_INVALIDCALL;
        *device = device_;
        if (device_ == nullptr)
            return D3DERR_INVALIDCALL;
        device_->AddRef();
        return D3D_OK;
    }
};

// The levels (and faces) of a 2D or cube texture. A texture with an OpenGL
// texture keeps its texels there alone: a lock reads the level back into
// memory of its own, and the unlock uploads it and frees that memory. Only
// textures OpenGL cannot hand back exactly keep their texels in memory:
// system-memory and scratch textures (no OpenGL texture), block-compressed
// formats, and textures whose device has gone. A level nothing was written
// to reads as zeros, in a lock and in a draw.
class TextureStorage
{
public:
    TextureStorage(Device* device, bool cube, UINT width, UINT height, UINT levels, DWORD usage,
                   const FormatInfo& format, D3DPOOL pool);
    ~TextureStorage() { DeleteGl(); }
    TextureStorage(const TextureStorage&) = delete;
    TextureStorage& operator=(const TextureStorage&) = delete;

    UINT LevelCount() const { return levelCount_; }
    bool IsCube() const { return cube_; }
    // The OpenGL texture to draw with, every level given its texels (zeros
    // for levels nothing was written to); 0 when there is none.
    GLuint TextureForDraw();
    HRESULT LevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    HRESULT Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT Unlock(UINT face, UINT level);
    // Writes a whole level from `size` bytes in its own layout (rows packed):
    // what a lock of the whole level, writing every byte and the unlock do,
    // without the lock's copy.
    HRESULT Fill(UINT face, UINT level, const void* bytes, std::size_t size);
    void GenerateMips();
    // The device goes: the texels move into memory (as far as the device can
    // still read them) and the OpenGL texture is freed.
    void DropGl();
    // A level's texels in memory, for writing them directly (a read-back into
    // a system-memory texture); null for a texture that keeps them in OpenGL.
    BYTE* MemoryBytes(UINT face, UINT level);
    const FormatInfo& Format() const { return format_; }

private:
    struct Level
    {
        UINT width;
        UINT height;
        std::unique_ptr<BYTE[]> bytes;  // always when the texels live in memory, else only while locked
        bool locked = false;
        bool readOnly = false;
        bool written = false;  // the OpenGL level holds texels given to it
    };
    Level& At(UINT face, UINT level) { return levels_[face * levelCount_ + level]; }
    bool ValidLevel(UINT face, UINT level) const { return level < levelCount_ && face < (cube_ ? 6u : 1u); }
    bool KeepsTexelsInMemory() const { return texture_ == 0 || format_.blockBytes != 0; }
    std::size_t SizeOf(const Level& level) const { return LevelBytes(format_, level.width, level.height); }
    // The level's texels in memory: read back from OpenGL, or zeros when
    // nothing was written or the lock discards them; null when memory runs out.
    BYTE* LoadIntoMemory(UINT face, UINT level, bool discarded = false);
    // Gives a level nothing was written to zeros in OpenGL; `zeros` is
    // scratch memory, grown as needed.
    void UploadZerosIfUnwritten(UINT face, UINT level, std::vector<BYTE>& zeros);
    void ReadBack(UINT face, UINT level, BYTE* to);
    void Upload(UINT face, UINT level, const BYTE* bytes);
    void BindForTransfer();
    void DeleteGl();
    GLenum FaceTarget(UINT face) const;

    Device* device_;
    bool cube_;
    UINT levelCount_;
    DWORD usage_;
    const FormatInfo& format_;
    D3DPOOL pool_;
    GLuint texture_ = 0;
    bool unwrittenInGl_ = false;  // some OpenGL level has had no texels yet
    std::vector<Level> levels_;
};

class Texture final : public Counted<IDirect3DTexture9>
{
public:
    Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format,
            D3DPOOL pool);
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return storage_.LevelCount(); }
    void GenerateMipSubLevels() override { storage_.GenerateMips(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        return storage_.LevelDesc(level, desc);
    }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        return storage_.Lock(0, level, locked, rect, flags);
    }
    HRESULT UnlockRect(UINT level) override { return storage_.Unlock(0, level); }
    void DropGl() override { storage_.DropGl(); }
    TextureStorage& Storage() { return storage_; }

private:
    TextureStorage storage_;
};

class CubeTexture final : public Counted<IDirect3DCubeTexture9>
{
public:
    CubeTexture(Device* device, UINT edge, UINT levels, DWORD usage, const FormatInfo& format, D3DPOOL pool);
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return storage_.LevelCount(); }
    void GenerateMipSubLevels() override { storage_.GenerateMips(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        return storage_.LevelDesc(level, desc);
    }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    void DropGl() override { storage_.DropGl(); }
    TextureStorage& Storage() { return storage_; }

private:
    TextureStorage storage_;
};

// The storage behind a texture interface made by this stand-in, or null.
TextureStorage* StorageOf(IDirect3DBaseTexture9* texture);

class Surface final : public Counted<IDirect3DSurface9>
{
public:
    // A level of a texture; holds a reference to the texture.
    Surface(Device* device, IDirect3DBaseTexture9* container, TextureStorage& storage, UINT face, UINT level);
    // The back buffer.
    explicit Surface(Device* device);
    // A plain surface with memory of its own.
    Surface(Device* device, UINT width, UINT height, const FormatInfo& format, D3DPOOL pool);
    ~Surface() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    bool IsBackBuffer() const { return kind_ == Kind::BackBuffer; }
    // Destination of a read-back: memory in B, G, R, A order, or null.
    BYTE* PlainBytes(UINT& pitch, D3DSURFACE_DESC& desc);

private:
    enum class Kind
    {
        TextureLevel,
        BackBuffer,
        Plain
    };
    Kind kind_;
    IDirect3DBaseTexture9* container_ = nullptr;
    TextureStorage* storage_ = nullptr;
    UINT face_ = 0, level_ = 0;
    D3DSURFACE_DESC desc_{};
    std::vector<BYTE> bytes_;
};

// The CPU copy and OpenGL buffer behind a vertex or index buffer.
class BufferStorage
{
public:
    BufferStorage(Device* device, UINT size, DWORD usage);
    ~BufferStorage() { DropGl(); }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    GLuint Buffer() const { return buffer_; }
    const std::vector<BYTE>& Bytes() const { return bytes_; }
    void DropGl();

private:
    Device* device_;
    DWORD usage_;
    std::vector<BYTE> bytes_;
    GLuint buffer_ = 0;
    int locks_ = 0;
    bool discard_ = false;
    std::size_t dirtyBegin_ = 0, dirtyEnd_ = 0;
};

class VertexBuffer final : public Counted<IDirect3DVertexBuffer9>
{
public:
    VertexBuffer(Device* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return storage_.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return storage_.Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    void DropGl() override { storage_.DropGl(); }
    BufferStorage& Storage() { return storage_; }

private:
    BufferStorage storage_;
    D3DVERTEXBUFFER_DESC desc_;
};

class IndexBuffer final : public Counted<IDirect3DIndexBuffer9>
{
public:
    IndexBuffer(Device* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return storage_.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return storage_.Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    void DropGl() override { storage_.DropGl(); }
    BufferStorage& Storage() { return storage_; }
    UINT IndexSize() const { return desc_.Format == D3DFMT_INDEX32 ? 4 : 2; }

private:
    BufferStorage storage_;
    D3DINDEXBUFFER_DESC desc_;
};

class VertexDeclaration final : public Counted<IDirect3DVertexDeclaration9>
{
public:
    VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, VertexLayout layout);
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    const VertexLayout& Layout() const { return layout_; }

private:
    std::vector<D3DVERTEXELEMENT9> elements_;  // END included
    VertexLayout layout_;
};

class Query final : public Counted<IDirect3DQuery9>
{
public:
    Query(Device* device, D3DQUERYTYPE type);
    ~Query() override;
    D3DQUERYTYPE GetType() override { return type_; }
    DWORD GetDataSize() override { return type_ == D3DQUERYTYPE_OCCLUSION ? sizeof(DWORD) : sizeof(BOOL); }
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;
    void DropGl() override;
    // Another query begins: this one's counting stops here.
    void EndCounting();

private:
    D3DQUERYTYPE type_;
    GLuint query_ = 0;
    QueryModel model_;
};

}  // namespace varnholm::d3d9
