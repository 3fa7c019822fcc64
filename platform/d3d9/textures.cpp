// Textures, cube textures and surfaces: OpenGL textures, read into memory in
// Direct3D's byte layout while a lock needs it and uploaded when it ends.

#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/fault_injection.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/texture_fill.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace varnholm::d3d9
{
namespace
{

// Uploads use a texture unit of their own so draws' bindings stay valid.
constexpr GLenum kUploadUnit = GL_TEXTURE0 + 15;

// The rect must be non-empty and lie inside the level. Right and bottom are exclusive, so on a
// 64x64 level {0,0,64,64} passes and {10,0,10,5} fails. Negative coordinates fail before the casts
// to UINT, so they cannot wrap.
bool ValidRect(const RECT* rect, UINT width, UINT height)
{
    return rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
           static_cast<UINT>(rect->right) <= width && static_cast<UINT>(rect->bottom) <= height;
}

// What 2D and cube textures share: a colour format, a size the device can hold,
// a known pool, no dynamic managed texture. Settles the level count (0 or too
// many means the full chain, as does automatic mipmap generation); false when
// the request is refused.
bool AcceptTexture(const FormatInfo* info, UINT width, UINT height, UINT maxSize, DWORD usage, D3DPOOL pool,
                   UINT& levels)
{
    // Depth formats are refused, as are zero or oversized extents and pools past D3DPOOL_SCRATCH.
    // maxSize is the device's texture size limit.
    if (info == nullptr || info->depth || width == 0 || height == 0 || width > maxSize || height > maxSize ||
        pool > D3DPOOL_SCRATCH)
        return false;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return false;
    const UINT full = FullMipCount(width, height);
    // levels is passed by reference, so the settled count reaches the constructor the caller
    // builds next.
    if (levels == 0 || levels > full || (usage & D3DUSAGE_AUTOGENMIPMAP))
        levels = full;
    return true;
}

}  // namespace

// Every child registers with its device on construction, so the device must not be null here.
DeviceChild::DeviceChild(Device* device, bool blocksReset) : device_(device), blocksReset_(blocksReset)
{
    device_->AddChild(this);
}

// The child deregisters only while it still has a device. Orphan clears device_ when the device
// goes first, so a dead device is never called.
DeviceChild::~DeviceChild()
{
    if (device_ != nullptr)
        device_->RemoveChild(this);
}

TextureStorage::TextureStorage(Device* device, bool cube, UINT width, UINT height, UINT levels, DWORD usage,
                               const FormatInfo& format, D3DPOOL pool)
    : device_(device), cube_(cube), levelCount_(levels), usage_(usage), format_(format), pool_(pool)
{
    // Levels are stored face-major, since At uses face * levelCount_ + level. For example, on a
    // cube with 3 levels, face 2 level 1 is entry 7.
    const UINT faces = cube ? 6 : 1;
    levels_.reserve(faces * levels);
    for (UINT face = 0; face < faces; ++face)
        for (UINT level = 0; level < levels; ++level)
            levels_.push_back(Level{MipExtent(width, level), MipExtent(height, level), nullptr});
    // System-memory and scratch textures leave texture_ at 0. KeepsTexelsInMemory is then true,
    // and their texels exist only in levels' bytes.
    if (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH)
        return;
    device_->MakeCurrent();
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl::GenTextures(1, &texture_);
    BindForTransfer();
    // MAX_LEVEL is set to levels - 1 (2 for three levels). OpenGL then samples only the levels
    // allocated below, not a full chain the texture lacks.
    gl::TexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    gl::TexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
    // Storage only: the texels come with the first unlock or fill, or as
    // zeros before the first draw.
    for (UINT face = 0; face < faces; ++face)
    {
        for (UINT level = 0; level < levels; ++level)
        {
            const Level& l = At(face, level);
            const auto w = static_cast<GLsizei>(l.width), h = static_cast<GLsizei>(l.height);
            // Block-compressed levels are allocated with their byte size and other levels with the
            // upload format and type. Both calls pass null data, so nothing is uploaded yet.
            if (format_.blockBytes != 0)
                GL_CHECK(CompressedTexImage2D(FaceTarget(face), static_cast<GLint>(level),
                                              format_.internalFormat, w, h, 0,
                                              static_cast<GLsizei>(SizeOf(l)), nullptr));
            else
                GL_CHECK(TexImage2D(FaceTarget(face), static_cast<GLint>(level),
                                    static_cast<GLint>(format_.internalFormat), w, h, 0, format_.uploadFormat,
                                    format_.uploadType, nullptr));
        }
    }
    // The flag makes the first TextureForDraw give every level that was never written zeros.
    unwrittenInGl_ = true;
}

GLenum TextureStorage::FaceTarget(UINT face) const
{
    // Both Direct3D's faces and OpenGL's consecutive face targets run +X, -X, +Y, -Y, +Z, -Z. So
    // face 0 maps to +X and face 5 to -Z.
    return cube_ ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

void TextureStorage::BindForTransfer()
{
    gl::ActiveTexture(kUploadUnit);
    gl::BindTexture(cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, texture_);
}

void TextureStorage::Upload(UINT face, UINT level, const BYTE* bytes)
{
    // Without an OpenGL texture the upload is skipped, because the bytes in memory are the texels.
    // This covers system memory, scratch and dropped textures.
    if (texture_ == 0)
        return;
    device_->MakeCurrent();
    BindForTransfer();
    Level& l = At(face, level);
    const auto w = static_cast<GLsizei>(l.width), h = static_cast<GLsizei>(l.height);
    // A compressed level is replaced whole from its full byte size. Other formats are updated in
    // place over the full extent.
    if (format_.blockBytes != 0)
    {
        GL_CHECK(CompressedTexImage2D(FaceTarget(face), static_cast<GLint>(level), format_.internalFormat, w,
                                      h, 0, static_cast<GLsizei>(SizeOf(l)), bytes));
    }
    else
    {
        GL_CHECK(TexSubImage2D(FaceTarget(face), static_cast<GLint>(level), 0, 0, w, h, format_.uploadFormat,
                               format_.uploadType, bytes));
    }
    // Marking the level written makes later locks read it back instead of zero-filling it. It also
    // lets TextureForDraw skip the level.
    TexelBytesUploaded += SizeOf(l);
    l.written = true;
}

// The level is read in the same format and type that Upload sends, so a read-back round-trips. The
// buffer must hold SizeOf bytes for the level.
void TextureStorage::ReadBack(UINT face, UINT level, BYTE* to)
{
    device_->MakeCurrent();
    BindForTransfer();
    GL_CHECK(GetTexImage(FaceTarget(face), static_cast<GLint>(level), format_.uploadFormat,
                         format_.uploadType, to));
    TexelBytesReadBack += SizeOf(At(face, level));
}

BYTE* TextureStorage::LoadIntoMemory(UINT face, UINT level, bool discarded)
{
    Level& l = At(face, level);
    // A level already in memory is returned as is, with no second read-back and no zero-fill. That
    // covers a memory-kept level or one locked earlier.
    if (l.bytes != nullptr)
        return l.bytes.get();
    const std::size_t size = SizeOf(l);
    // The allocation uses nothrow, so running out of memory yields null, which Lock turns into
    // E_OUTOFMEMORY.
    l.bytes.reset(new (std::nothrow) BYTE[size]);
    if (l.bytes == nullptr)
        return nullptr;
    // Only texels that live in OpenGL alone are read back. A texture that
    // keeps them in memory and has none there was given nothing but zeros
    // (and OpenGL cannot hand back a compressed format as it was given).
    if (l.written && !KeepsTexelsInMemory() && !discarded)
        ReadBack(face, level, l.bytes.get());
    else
        std::memset(l.bytes.get(), 0, size);
    return l.bytes.get();
}

void TextureStorage::UploadZerosIfUnwritten(UINT face, UINT level, std::vector<BYTE>& zeros)
{
    const Level& l = At(face, level);
    if (l.written)
        return;
    // The scratch buffer only grows, so filling a chain level by level from level 0 allocates once
    // for all faces.
    zeros.resize(std::max(zeros.size(), SizeOf(l)));
    Upload(face, level, zeros.data());
}

GLuint TextureStorage::TextureForDraw()
{
    // After the first draw this returns at once. Only that first draw pays for uploading zeros.
    if (!unwrittenInGl_)
        return texture_;
    unwrittenInGl_ = false;
    std::vector<BYTE> zeros;
    for (UINT face = 0; face < (cube_ ? 6u : 1u); ++face)
        for (UINT level = 0; level < levelCount_; ++level)
            UploadZerosIfUnwritten(face, level, zeros);
    return texture_;
}

void TextureStorage::DeleteGl()
{
    if (texture_ == 0)
        return;
    // Deletion needs the device's context current. Zeroing texture_ makes the destructor's later
    // call do nothing after DropGl.
    device_->MakeCurrent();
    gl::DeleteTextures(1, &texture_);
    texture_ = 0;
}

void TextureStorage::DropGl()
{
    if (texture_ == 0)
        return;
    // Without the device's context the written texels cannot be read: they
    // read as zeros from here on.
    const bool readable = device_->MakeCurrent();
    // Every level gets bytes: written levels are read back while the context works, and the others
    // become zeros. After DeleteGl, texture_ is 0, so these bytes are the texels from then on.
    for (UINT face = 0; face < (cube_ ? 6u : 1u); ++face)
    {
        for (UINT level = 0; level < levelCount_; ++level)
        {
            Level& l = At(face, level);
            if (!readable)
                l.written = false;
            LoadIntoMemory(face, level);
        }
    }
    DeleteGl();
    // Cleared so TextureForDraw returns 0 without attempting uploads.
    unwrittenInGl_ = false;
}

HRESULT TextureStorage::LevelDesc(UINT level, D3DSURFACE_DESC* desc) const
{
    if (desc == nullptr || level >= levelCount_)
        return D3DERR_INVALIDCALL;
    // levels_[level] is face 0's entry. Cube faces share each level's size, so the description
    // fits every face.
    const Level& l = levels_[level];
    *desc = {format_.format, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, l.width, l.height};
    return D3D_OK;
}

HRESULT TextureStorage::Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (locked == nullptr || !ValidLevel(face, level))
        return D3DERR_INVALIDCALL;
    // Each level allows a single lock at a time; a second lock before Unlock is refused.
    Level& l = At(face, level);
    if (l.locked)
        return D3DERR_INVALIDCALL;
    std::size_t offset = 0;
    const UINT pitch = RowPitch(format_, l.width);
    if (rect != nullptr)
    {
        if (!ValidRect(rect, l.width, l.height))
            return D3DERR_INVALIDCALL;
        if (format_.blockBytes != 0)
        {
            // Block formats address whole 4x4 blocks. For example, top 8 and left 12 give block
            // row 2 and block 3, so the offset is 2 * pitch + 3 * blockBytes.
            offset = static_cast<std::size_t>(rect->top / 4) * pitch +
                     static_cast<std::size_t>(rect->left / 4) * format_.blockBytes;
        }
        else
        {
            // For example, top 5 and left 10 on a 4-byte format with pitch 256 start at 5 * 256 +
            // 10 * 4 = 1320 bytes.
            offset = static_cast<std::size_t>(rect->top) * pitch +
                     static_cast<std::size_t>(rect->left) * format_.bytesPerPixel;
        }
    }
    // A dynamic level discarded whole is written anew: what it held is not read.
    const bool discarded = (flags & D3DLOCK_DISCARD) && (usage_ & D3DUSAGE_DYNAMIC) && rect == nullptr;
    BYTE* bytes = LoadIntoMemory(face, level, discarded);
    if (bytes == nullptr)
        return E_OUTOFMEMORY;
    // The read-only flag lets Unlock skip the upload. The pointer stays valid until Unlock because
    // the level owns the bytes.
    l.locked = true;
    l.readOnly = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = bytes + offset;
    return D3D_OK;
}

HRESULT TextureStorage::Unlock(UINT face, UINT level)
{
    if (!ValidLevel(face, level))
        return D3DERR_INVALIDCALL;
    Level& l = At(face, level);
    if (!l.locked)
        return D3DERR_INVALIDCALL;
    l.locked = false;
    if (!l.readOnly)
    {
        // The whole level is uploaded, not just the locked rect, which is why Lock loaded the full
        // level.
        Upload(face, level, l.bytes.get());
        // Writing level 0 of an autogen texture regenerates every lower level from it.
        if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP))
            GenerateMips();
    }
    // OpenGL-backed textures free the copy here, so their memory is held only between Lock and
    // Unlock.
    if (!KeepsTexelsInMemory())
        l.bytes.reset();
    return D3D_OK;
}

HRESULT TextureStorage::Fill(UINT face, UINT level, const void* bytes, std::size_t size)
{
    if (bytes == nullptr || !ValidLevel(face, level))
        return D3DERR_INVALIDCALL;
    Level& l = At(face, level);
    // A locked level is refused, so the caller's locked pointer is not overwritten. Any size other
    // than the level's exact byte count is refused too.
    if (l.locked || size != SizeOf(l))
        return D3DERR_INVALIDCALL;
    // Memory-kept textures copy the bytes as their texels. Upload then also sends them to OpenGL
    // when a texture exists, and returns at once otherwise.
    if (KeepsTexelsInMemory())
    {
        if (l.bytes == nullptr)
            l.bytes.reset(new (std::nothrow) BYTE[size]);
        if (l.bytes == nullptr)
            return E_OUTOFMEMORY;
        std::memcpy(l.bytes.get(), bytes, size);
    }
    Upload(face, level, static_cast<const BYTE*>(bytes));
    if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP))
        GenerateMips();
    return D3D_OK;
}

BYTE* TextureStorage::MemoryBytes(UINT face, UINT level)
{
    // Only memory-kept textures expose their bytes. For an OpenGL-backed level this would be a
    // copy that nothing uploads.
    if (!ValidLevel(face, level) || !KeepsTexelsInMemory())
        return nullptr;
    return LoadIntoMemory(face, level);
}

void TextureStorage::GenerateMips()
{
    // Nothing is generated without an OpenGL texture or for block formats.
    if (texture_ == 0 || format_.blockBytes != 0)
        return;
    device_->MakeCurrent();
    // A first level nothing was written to makes levels of zeros; the lower
    // levels need none of their own, the generation replaces them whole.
    std::vector<BYTE> zeros;
    for (UINT face = 0; face < (cube_ ? 6u : 1u); ++face)
        UploadZerosIfUnwritten(face, 0, zeros);
    const GLenum target = cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    BindForTransfer();
    gl::TexParameteri(target, GL_TEXTURE_MAX_LEVEL, 1000);
    gl::GenerateMipmap(target);
    // Every level now counts as written. Later locks read it back, and TextureForDraw has nothing
    // to zero.
    for (Level& l : levels_)
        l.written = true;
    unwrittenInGl_ = false;
}

// Only default-pool textures block Reset.
Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format,
                 D3DPOOL pool)
    : Counted(device, pool == D3DPOOL_DEFAULT),
      storage_(device, false, width, height, levels, usage, format, pool)
{
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    // A texture whose device has gone refuses. Each call builds a new Surface over the same
    // storage.
    if (surface == nullptr || level >= storage_.LevelCount() || device_ == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = new Surface(device_, this, storage_, 0, level);
    return D3D_OK;
}

CubeTexture::CubeTexture(Device* device, UINT edge, UINT levels, DWORD usage, const FormatInfo& format,
                         D3DPOOL pool)
    : Counted(device, pool == D3DPOOL_DEFAULT),
      storage_(device, true, edge, edge, levels, usage, format, pool)
{
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface)
{
    // Faces run from 0 to D3DCUBEMAP_FACE_NEGATIVE_Z (5); anything past that is refused.
    if (surface == nullptr || face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= storage_.LevelCount() ||
        device_ == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = new Surface(device_, this, storage_, face, level);
    return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                              DWORD flags)
{
    return storage_.Lock(face, level, locked, rect, flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    return storage_.Unlock(face, level);
}

TextureStorage* StorageOf(IDirect3DBaseTexture9* texture)
{
    if (texture == nullptr)
        return nullptr;
    // GetType picks the cast. Each cast goes first to the interface the class derives through,
    // then down to the class.
    switch (texture->GetType())
    {
        case D3DRTYPE_TEXTURE:
            return &static_cast<Texture*>(static_cast<IDirect3DTexture9*>(texture))->Storage();
        case D3DRTYPE_CUBETEXTURE:
            return &static_cast<CubeTexture*>(static_cast<IDirect3DCubeTexture9*>(texture))->Storage();
        default:
            return nullptr;
    }
}

HRESULT FillTextureLevel(IDirect3DBaseTexture9* texture, UINT face, UINT level, const void* bytes,
                         std::size_t size)
{
    // The loaders may be handed textures of another implementation: ask, don't assume.
    if (auto* flat = dynamic_cast<Texture*>(texture))
        return flat->Storage().Fill(face, level, bytes, size);
    if (auto* cube = dynamic_cast<CubeTexture*>(texture))
        return cube->Storage().Fill(face, level, bytes, size);
    return D3DERR_INVALIDCALL;
}

Surface::Surface(Device* device, IDirect3DBaseTexture9* container, TextureStorage& storage, UINT face,
                 UINT level)
    : Counted(device, false),
      kind_(Kind::TextureLevel),
      container_(container),
      storage_(&storage),
      face_(face),
      level_(level)
{
    // The surface holds its container, so the storage it points into stays alive. The destructor
    // releases it.
    container_->AddRef();
    storage.LevelDesc(level, &desc_);
}

Surface::Surface(Device* device) : Counted(device, true), kind_(Kind::BackBuffer)
{
    desc_ = {D3DFMT_X8R8G8B8,           D3DRTYPE_SURFACE,          D3DUSAGE_RENDERTARGET,
             D3DPOOL_DEFAULT,           D3DMULTISAMPLE_NONE,       0,
             device->BackBufferWidth(), device->BackBufferHeight()};
    // The format is then taken from the device, overriding the D3DFMT_X8R8G8B8 in the initializer.
    desc_.Format = device->BackBufferFormat();
}

Surface::Surface(Device* device, UINT width, UINT height, const FormatInfo& format, D3DPOOL pool)
    : Counted(device, pool == D3DPOOL_DEFAULT), kind_(Kind::Plain)
{
    desc_ = {format.format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    // Plain surfaces get zeroed memory at creation, so a lock is only a pointer into bytes_.
    bytes_.assign(LevelBytes(format, width, height), 0);
}

Surface::~Surface()
{
    if (container_ != nullptr)
        container_->Release();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (desc == nullptr)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (locked == nullptr)
        return D3DERR_INVALIDCALL;
    switch (kind_)
    {
        case Kind::TextureLevel:
            return storage_->Lock(face_, level_, locked, rect, flags);
        case Kind::BackBuffer:
            return D3DERR_INVALIDCALL;  // not created lockable
        case Kind::Plain:
        {
            const FormatInfo* info = FindFormat(desc_.Format);
            // Plain surfaces keep no locked flag, so repeated locks hand out the same memory and
            // unlock does nothing.
            const UINT pitch = RowPitch(*info, desc_.Width);
            std::size_t offset = 0;
            if (rect != nullptr)
            {
                if (!ValidRect(rect, desc_.Width, desc_.Height))
                    return D3DERR_INVALIDCALL;
                offset = static_cast<std::size_t>(rect->top) * pitch +
                         static_cast<std::size_t>(rect->left) * std::max(info->bytesPerPixel, 1u);
            }
            locked->Pitch = static_cast<INT>(pitch);
            locked->pBits = bytes_.data() + offset;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT Surface::UnlockRect()
{
    switch (kind_)
    {
        case Kind::TextureLevel:
            return storage_->Unlock(face_, level_);
        case Kind::Plain:
            return D3D_OK;
        default:
            return D3DERR_INVALIDCALL;
    }
}

BYTE* Surface::PlainBytes(UINT& pitch, D3DSURFACE_DESC& desc)
{
    // desc is always filled, but pitch only when memory is returned. A texture level qualifies
    // only with 4-byte pixels, and is still null unless MemoryBytes finds it memory-kept.
    desc = desc_;
    if (kind_ == Kind::Plain)
    {
        pitch = RowPitch(*FindFormat(desc_.Format), desc_.Width);
        return bytes_.data();
    }
    if (kind_ == Kind::TextureLevel && storage_->Format().bytesPerPixel == 4)
    {
        pitch = RowPitch(storage_->Format(), desc_.Width);
        return storage_->MemoryBytes(face_, level_);
    }
    return nullptr;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*)
{
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const FormatInfo* info = FindFormat(format);
    const auto maxSize = static_cast<UINT>(direct3d_->Capabilities().maxTextureSize);
    if (!AcceptTexture(info, width, height, maxSize, usage, pool, levels))
        return D3DERR_INVALIDCALL;
    *texture = new Texture(this, width, height, levels, usage, *info, pool);
    return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9** cubeTexture, HANDLE*)
{
    if (cubeTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *cubeTexture = nullptr;
    const FormatInfo* info = FindFormat(format);
    const auto maxSize = static_cast<UINT>(direct3d_->Capabilities().maxTextureSize);
    // The edge is checked as both width and height against the same limit.
    if (!AcceptTexture(info, edgeLength, edgeLength, maxSize, usage, pool, levels))
        return D3DERR_INVALIDCALL;
    *cubeTexture = new CubeTexture(this, edgeLength, levels, usage, *info, pool);
    return D3D_OK;
}

}  // namespace varnholm::d3d9
