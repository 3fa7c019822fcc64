// Textures, cube textures and surfaces: CPU copies in Direct3D's byte layout,
// uploaded to OpenGL when a lock ends.

#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/resources.h"

#include <algorithm>
#include <cstring>

namespace varnholm::d3d9
{
namespace
{

// Uploads use a texture unit of their own so draws' bindings stay valid.
constexpr GLenum kUploadUnit = GL_TEXTURE0 + 15;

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
    if (info == nullptr || info->depth || width == 0 || height == 0 || width > maxSize || height > maxSize ||
        pool > D3DPOOL_SCRATCH)
        return false;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return false;
    const UINT full = FullMipCount(width, height);
    if (levels == 0 || levels > full || (usage & D3DUSAGE_AUTOGENMIPMAP))
        levels = full;
    return true;
}

}  // namespace

DeviceChild::DeviceChild(Device* device, bool blocksReset) : device_(device), blocksReset_(blocksReset)
{
    device_->AddChild(this);
}

DeviceChild::~DeviceChild()
{
    if (device_ != nullptr)
        device_->RemoveChild(this);
}

TextureStorage::TextureStorage(Device* device, bool cube, UINT width, UINT height, UINT levels, DWORD usage,
                               const FormatInfo& format, D3DPOOL pool)
    : device_(device), cube_(cube), levelCount_(levels), usage_(usage), format_(format), pool_(pool)
{
    const UINT faces = cube ? 6 : 1;
    levels_.reserve(faces * levels);
    for (UINT face = 0; face < faces; ++face)
    {
        for (UINT level = 0; level < levels; ++level)
        {
            Level l{MipExtent(width, level), MipExtent(height, level), {}};
            // New resources read as zeros, as the engine's restores expect.
            l.bytes.assign(LevelBytes(format, l.width, l.height), 0);
            levels_.push_back(std::move(l));
        }
    }
    if (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH)
        return;
    device_->MakeCurrent();
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl::GenTextures(1, &texture_);
    gl::ActiveTexture(kUploadUnit);
    gl::BindTexture(target, texture_);
    gl::TexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    gl::TexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
    for (UINT face = 0; face < faces; ++face)
        for (UINT level = 0; level < levels; ++level)
            Upload(face, level);
}

GLenum TextureStorage::FaceTarget(UINT face) const
{
    return cube_ ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

void TextureStorage::Upload(UINT face, UINT level)
{
    if (texture_ == 0)
        return;
    device_->MakeCurrent();
    Level& l = levels_[face * levelCount_ + level];
    gl::ActiveTexture(kUploadUnit);
    gl::BindTexture(cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, texture_);
    const auto w = static_cast<GLsizei>(l.width), h = static_cast<GLsizei>(l.height);
    if (format_.blockBytes != 0)
    {
        GL_CHECK(CompressedTexImage2D(FaceTarget(face), static_cast<GLint>(level), format_.internalFormat, w,
                                      h, 0, static_cast<GLsizei>(l.bytes.size()), l.bytes.data()));
    }
    else
    {
        GL_CHECK(TexImage2D(FaceTarget(face), static_cast<GLint>(level),
                            static_cast<GLint>(format_.internalFormat), w, h, 0, format_.uploadFormat,
                            format_.uploadType, l.bytes.data()));
    }
}

void TextureStorage::DropGl()
{
    if (texture_ == 0)
        return;
    device_->MakeCurrent();
    gl::DeleteTextures(1, &texture_);
    texture_ = 0;
}

HRESULT TextureStorage::LevelDesc(UINT level, D3DSURFACE_DESC* desc) const
{
    if (desc == nullptr || level >= levelCount_)
        return D3DERR_INVALIDCALL;
    const Level& l = levels_[level];
    *desc = {format_.format, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, l.width, l.height};
    return D3D_OK;
}

HRESULT TextureStorage::Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (locked == nullptr || level >= levelCount_ || face >= (cube_ ? 6u : 1u))
        return D3DERR_INVALIDCALL;
    Level& l = levels_[face * levelCount_ + level];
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
            offset = static_cast<std::size_t>(rect->top / 4) * pitch +
                     static_cast<std::size_t>(rect->left / 4) * format_.blockBytes;
        }
        else
        {
            offset = static_cast<std::size_t>(rect->top) * pitch +
                     static_cast<std::size_t>(rect->left) * format_.bytesPerPixel;
        }
    }
    l.locked = true;
    l.readOnly = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = l.bytes.data() + offset;
    return D3D_OK;
}

HRESULT TextureStorage::Unlock(UINT face, UINT level)
{
    if (level >= levelCount_ || face >= (cube_ ? 6u : 1u))
        return D3DERR_INVALIDCALL;
    Level& l = levels_[face * levelCount_ + level];
    if (!l.locked)
        return D3DERR_INVALIDCALL;
    l.locked = false;
    if (!l.readOnly)
    {
        Upload(face, level);
        if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP))
            GenerateMips();
    }
    return D3D_OK;
}

void TextureStorage::GenerateMips()
{
    if (texture_ == 0 || format_.blockBytes != 0)
        return;
    device_->MakeCurrent();
    const GLenum target = cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl::ActiveTexture(kUploadUnit);
    gl::BindTexture(target, texture_);
    gl::TexParameteri(target, GL_TEXTURE_MAX_LEVEL, 1000);
    gl::GenerateMipmap(target);
}

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format,
                 D3DPOOL pool)
    : Counted(device, pool == D3DPOOL_DEFAULT),
      storage_(device, false, width, height, levels, usage, format, pool)
{
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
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

Surface::Surface(Device* device, IDirect3DBaseTexture9* container, TextureStorage& storage, UINT face,
                 UINT level)
    : Counted(device, false),
      kind_(Kind::TextureLevel),
      container_(container),
      storage_(&storage),
      face_(face),
      level_(level)
{
    container_->AddRef();
    storage.LevelDesc(level, &desc_);
}

Surface::Surface(Device* device) : Counted(device, true), kind_(Kind::BackBuffer)
{
    desc_ = {D3DFMT_X8R8G8B8,           D3DRTYPE_SURFACE,          D3DUSAGE_RENDERTARGET,
             D3DPOOL_DEFAULT,           D3DMULTISAMPLE_NONE,       0,
             device->BackBufferWidth(), device->BackBufferHeight()};
    desc_.Format = device->BackBufferFormat();
}

Surface::Surface(Device* device, UINT width, UINT height, const FormatInfo& format, D3DPOOL pool)
    : Counted(device, pool == D3DPOOL_DEFAULT), kind_(Kind::Plain)
{
    desc_ = {format.format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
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
    desc = desc_;
    if (kind_ == Kind::Plain)
    {
        pitch = RowPitch(*FindFormat(desc_.Format), desc_.Width);
        return bytes_.data();
    }
    if (kind_ == Kind::TextureLevel && storage_->Format().bytesPerPixel == 4)
    {
        pitch = RowPitch(storage_->Format(), desc_.Width);
        return storage_->Bytes(face_, level_).data();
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
    if (!AcceptTexture(info, edgeLength, edgeLength, maxSize, usage, pool, levels))
        return D3DERR_INVALIDCALL;
    *cubeTexture = new CubeTexture(this, edgeLength, levels, usage, *info, pool);
    return D3D_OK;
}

}  // namespace varnholm::d3d9
