// Texture loading, the reset cycle and drawing access.

#include "render/Texture.h"

#include <algorithm>
#include <utility>

#include "data/FilePath.h"
#include "device/CurrentDevice.h"
#include "device/FormatFacts.h"
#include "foundation/Clock.h"
#include "render/TextureRequest.h"

namespace
{

// The extensions that mark a texture description file (compared exactly).
constexpr const char* DescriptionExtensions[] = {"ts"};

bool IsDescriptionFile(const String& path)
{
    const String extension = GetExtension(path);
    return std::any_of(std::begin(DescriptionExtensions), std::end(DescriptionExtensions),
                       [&](const char* entry) { return extension == entry; });
}

// The request's constraints where their bits are set, the defaults elsewhere.
TextureSetup SetupFromRequest(const TextureRequest& request)
{
    TextureSetup setup;
    if (request.Has(ReqFormat))
        setup.format = request.format;
    if (request.Has(ReqColorKey))
        setup.colorKey = request.colorKey;
    if (request.Has(ReqSize))
    {
        setup.width = request.width;
        setup.height = request.height;
    }
    if (request.Has(ReqUsage))
        setup.usage = request.usage;
    if (request.Has(ReqPool))
        setup.pool = request.pool;
    if (request.Has(ReqFilter))
    {
        setup.filter = request.filter;
        setup.mipFilter = request.mipFilter;
    }
    if (request.Has(ReqLevels))
        setup.levels = request.levels;
    setup.cube = request.cube;
    return setup;
}

template <typename T>
void ReleaseInterface(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

}  // namespace

Texture::~Texture()
{
    // Passing true deletes the sub-textures as well, since this texture owns them.
    Unload(true);
}

// ---------------------------------------------------------------------------
// Loading

bool Texture::Load(TextureRequest& request)
{
    // Passing true deletes the sub-textures before anything is loaded; the load call below unloads
    // again through BeginLoad.
    Unload(true);
    const FileRef& file = request.file;
    // SAVE_LEVELS is kept only for a request with neither a disk file nor ReqAnimation. For a disk
    // file, lendFlag picks between keeping the bytes (SAVE_DATA) and re-reading by name on each
    // restore (SAVE_NAME).
    uint32_t mode = SAVE_LEVELS;
    if ((file.kinds & FileRef::KindDisk) != 0 || request.Has(ReqAnimation))
        mode = file.lendFlag ? SAVE_DATA : SAVE_NAME;
    const TextureSetup setup = SetupFromRequest(request);

    // The extension is tested before the file kinds, so a description file takes this path
    // wherever it comes from.
    if (IsDescriptionFile(file.path))
        return LoadDescriptionFile(file);
    if ((file.kinds & FileRef::KindDisk) != 0)
    {
        // Deferral is honoured only for disk files.
        if (request.deferred)
            mode |= LOAD_DEFERRED;
        return LoadFromFileName(file.path, mode, setup);
    }
    // With no disk, archive, resource or memory kind set, the texture is made empty; CreateEmpty
    // then adds SAVE_LEVELS to the mode.
    if ((file.kinds & (FileRef::KindArchive | FileRef::KindResource | FileRef::KindMemory)) == 0)
        return CreateEmpty(mode, setup);

    FileRef source = file;
    FileBytes bytes;
    // Passing lend as true allows ReadAll to hand back borrowed bytes. IsLent then picks
    // SAVE_LENT, meaning never re-read, or SAVE_DATA, meaning copied and kept, in place of the
    // mode chosen above.
    bool lend = true;
    if (!source.ReadAll(bytes, lend))
        return false;
    return LoadFromMemory(bytes.Data(), bytes.Size(), bytes.IsLent() ? SAVE_LENT : SAVE_DATA, setup);
}

bool Texture::BeginLoad(uint32_t mode, const TextureSetup& setup, bool discardSubTextures)
{
    Unload(discardSubTextures);
    if (!Register())
        return false;
    // The creation calls branch on cube_, not on setup.cube, so cube_ must be stored before any of
    // them runs.
    cube_ = setup.cube;
    loadMode_ = mode;
    colorKey_ = setup.colorKey;
    return true;
}

bool Texture::LoadFromFileName(const String& name, uint32_t mode, const TextureSetup& setup,
                               bool discardSubTextures)
{
    if (!BeginLoad(mode, setup, discardSubTextures))
        return false;
    filter_ = setup.filter;
    mipFilter_ = setup.mipFilter;
    fileName_ = name;
    // A deferred load returns before touching the file. The setup waits in surfaceDesc_ until
    // MakeOnFirstUse clears the bit and Restore reads it back through CurrentSetup.
    if ((mode & LOAD_DEFERRED) != 0)
    {
        KeepSetupForLater(setup);
        return true;
    }
    // SAVE_DATA is tested first, so a mode with both SAVE_DATA and SAVE_NAME reads the file once
    // into fileBytes_. Passing lend as false asks for an owned copy, so later restores do not
    // touch the disk.
    if ((mode & SAVE_DATA) != 0)
    {
        FileRef disk(name);
        bool lend = false;
        if (!disk.ReadAll(fileBytes_, lend))
            return false;
        return CreateFromMemory(fileBytes_.Data(), fileBytes_.Size(), setup);
    }
    // There are no bytes to lend from a file name.
    if ((mode & SAVE_LENT) != 0)
        return false;
    return CreateFromFileName(setup);
}

bool Texture::LoadFromMemory(const uint8_t* bytes, int32_t size, uint32_t mode, const TextureSetup& setup,
                             bool discardSubTextures)
{
    // There is no file name to read again, so SAVE_NAME cannot be honoured.
    if ((mode & SAVE_NAME) != 0)
        return false;
    // Taken before unloading, in case the bytes are this texture's own.
    FileBytes kept;
    if ((mode & SAVE_LENT) != 0)
        kept.Lend(bytes, size);
    else
        kept.Assign(bytes, size);
    if (!BeginLoad(mode, setup, discardSubTextures))
        return false;
    filter_ = setup.filter;
    mipFilter_ = setup.mipFilter;
    // The bytes are moved in only after BeginLoad, because its Unload frees fileBytes_.
    fileBytes_ = std::move(kept);
    return CreateFromMemory(fileBytes_.Data(), fileBytes_.Size(), setup);
}

bool Texture::CreateEmpty(uint32_t mode, const TextureSetup& setup, bool discardSubTextures)
{
    // With SAVE_LEVELS forced, RestoreOwnTexture remakes the texture empty and copies any saved
    // levels back in.
    mode |= SAVE_LEVELS;
    if (!BeginLoad(mode, setup, discardSubTextures))
        return false;
    if ((mode & LOAD_DEFERRED) != 0)
    {
        KeepSetupForLater(setup);
        return true;
    }
    return CreateEmptyTexture(setup);
}

void Texture::KeepSetupForLater(const TextureSetup& setup)
{
    // The description is zeroed first, so fields the setup does not carry stay zero. CurrentSetup
    // ignores Type and takes the cube flag from cube_.
    surfaceDesc_ = D3DSURFACE_DESC{};
    surfaceDesc_.Format = setup.format;
    surfaceDesc_.Type = setup.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    surfaceDesc_.Usage = setup.usage;
    surfaceDesc_.Pool = setup.pool;
    surfaceDesc_.Width = static_cast<UINT>(setup.width);
    surfaceDesc_.Height = static_cast<UINT>(setup.height);
    levels_ = setup.levels;
}

TextureSetup Texture::CurrentSetup() const
{
    // After a creation, surfaceDesc_ and levels_ hold what ReadBackDescription read, so a restore
    // asks for the size actually made. For example, a width of 0 loaded from a 256x128 file reads
    // back 256 and 128, and the restore requests 256x128 with that level count.
    TextureSetup setup;
    setup.width = static_cast<int32_t>(surfaceDesc_.Width);
    setup.height = static_cast<int32_t>(surfaceDesc_.Height);
    setup.levels = levels_;
    setup.usage = surfaceDesc_.Usage;
    setup.format = surfaceDesc_.Format;
    setup.pool = surfaceDesc_.Pool;
    setup.filter = filter_;
    setup.mipFilter = mipFilter_;
    setup.colorKey = colorKey_;
    setup.cube = cube_;
    return setup;
}

bool Texture::FinishCreation(HRESULT result)
{
    // On failure nothing is read back, so surfaceDesc_ and levels_ keep their earlier values.
    if (FAILED(result))
        return false;
    ReadBackDescription();
    return true;
}

bool Texture::CreateFromMemory(const uint8_t* bytes, int32_t size, const TextureSetup& setup)
{
    const auto width = static_cast<UINT>(setup.width);
    const auto levels = static_cast<UINT>(setup.levels);
    // A cube texture takes only an edge, the width; the height is not passed.
    if (cube_)
        return FinishCreation(D3DXCreateCubeTextureFromFileInMemoryEx(
            CurrentDevice, bytes, static_cast<UINT>(size), width, levels, setup.usage, setup.format, setup.pool,
            setup.filter, setup.mipFilter, setup.colorKey, &imageInfo_, nullptr, &cubeTexture_));
    return FinishCreation(D3DXCreateTextureFromFileInMemoryEx(
        CurrentDevice, bytes, static_cast<UINT>(size), width, static_cast<UINT>(setup.height), levels, setup.usage,
        setup.format, setup.pool, setup.filter, setup.mipFilter, setup.colorKey, &imageInfo_, nullptr,
        &texture2D_));
}

bool Texture::CreateFromFileName(const TextureSetup& setup)
{
    const auto width = static_cast<UINT>(setup.width);
    const auto levels = static_cast<UINT>(setup.levels);
    // The ANSI-string D3DX variants are used, taking fileName_ as narrow text.
    if (cube_)
        return FinishCreation(D3DXCreateCubeTextureFromFileExA(
            CurrentDevice, fileName_.Text(), width, levels, setup.usage, setup.format, setup.pool, setup.filter,
            setup.mipFilter, setup.colorKey, &imageInfo_, nullptr, &cubeTexture_));
    return FinishCreation(D3DXCreateTextureFromFileExA(
        CurrentDevice, fileName_.Text(), width, static_cast<UINT>(setup.height), levels, setup.usage, setup.format,
        setup.pool, setup.filter, setup.mipFilter, setup.colorKey, &imageInfo_, nullptr, &texture2D_));
}

bool Texture::CreateEmptyTexture(const TextureSetup& setup)
{
    const auto width = static_cast<UINT>(setup.width);
    const auto levels = static_cast<UINT>(setup.levels);
    if (cube_)
        return FinishCreation(
            D3DXCreateCubeTexture(CurrentDevice, width, levels, setup.usage, setup.format, setup.pool, &cubeTexture_));
    return FinishCreation(D3DXCreateTexture(CurrentDevice, width, static_cast<UINT>(setup.height), levels,
                                            setup.usage, setup.format, setup.pool, &texture2D_));
}

void Texture::ReadBackDescription()
{
    if (texture2D_ != nullptr)
    {
        // The 2D texture is checked first; only level 0 describes the surface.
        texture2D_->GetLevelDesc(0, &surfaceDesc_);
        levels_ = static_cast<int32_t>(texture2D_->GetLevelCount());
    }
    else if (cubeTexture_ != nullptr)
    {
        cubeTexture_->GetLevelDesc(0, &surfaceDesc_);
        levels_ = static_cast<int32_t>(cubeTexture_->GetLevelCount());
    }
    // A parent-space sub-texture's rectangle is in the parent's coordinates and is left as set.
    // Any other texture's rectangle covers the whole level-0 surface.
    if (!parentSpace_)
        rect_ = Rect(0, 0, static_cast<int32_t>(surfaceDesc_.Width), static_cast<int32_t>(surfaceDesc_.Height));
    // Hands the new Direct3D texture to every sub-texture that shares it.
    RefreshSubTextures();
}

void Texture::Unload(bool discardSubTextures)
{
    // A texture that was an animation instance stops answering for frames.
    animationInstance_ = false;
    fileBytes_.Free();
    saved_.reset();
    // Leaving the parent also drops what was shared with it.
    if (parent_ != nullptr)
        parent_->RemoveSubTexture(this);
    // This runs after leaving the parent, and it releases nothing while the texture still shares
    // its parent's texture.
    ReleaseOwnTextures();
    if (discardSubTextures && parent_ == nullptr)
        DeleteSubTextures();
}

bool Texture::SaveToFile(const String& path)
{
    if (texture2D_ == nullptr)
        return false;
    // Only the 2D texture is written; a cube texture returns false.
    return SUCCEEDED(D3DXSaveTextureToFileA(path.Text(), D3DXIFF_DDS, texture2D_, nullptr));
}

// ---------------------------------------------------------------------------
// The reset cycle

bool Texture::Restore()
{
    // A deferred texture stays unmade until MakeOnFirstUse clears the bit and calls Restore.
    if ((loadMode_ & LOAD_DEFERRED) != 0)
        return true;
    // A parent-space sub-texture has no texture of its own; its image is redrawn into the
    // parent's.
    if (parentSpace_ && parent_ != nullptr)
        return DrawIntoParent();
    // Restore may run several times for one reset (the registry, the parent,
    // a sub-texture's first use): what an earlier run made is let go first.
    if (!SharesParentTexture())
    {
        ReleaseOwnTextures();
        if (!RestoreOwnTexture())
            return false;
    }
    // Sub-textures are restored after this texture, so sharing ones find its new texture.
    return RestoreSubTextures();
}

bool Texture::RestoreOwnTexture()
{
    const TextureSetup setup = CurrentSetup();
    // SAVE_LEVELS is tested before the other bits and wins over them.
    if ((loadMode_ & SAVE_LEVELS) != 0)
    {
        // An empty texture has nothing to make, and that counts as success.
        if (empty_)
            return true;
        return CreateEmptyTexture(setup) && CopySavedLevelsIn();
    }
    if ((loadMode_ & SAVE_NAME) != 0)
        return CreateFromFileName(setup);
    if ((loadMode_ & (SAVE_DATA | SAVE_LENT)) != 0)
    {
        // A texture with no kept bytes re-reads fileName_ from disk, unless the bytes were lent,
        // because those cannot be fetched again.
        if (fileBytes_.Size() == 0)
        {
            if ((loadMode_ & SAVE_LENT) != 0)
                return false;
            FileRef disk(fileName_);
            bool lend = false;
            if (!disk.ReadAll(fileBytes_, lend))
                return false;
        }
        return CreateFromMemory(fileBytes_.Data(), fileBytes_.Size(), setup);
    }
    // A mode with none of the save bits has nothing to remake, and that counts as success.
    return true;
}

bool Texture::DrawIntoParent()
{
    // The parent has no texture yet (it is restored after this one, or it is
    // an empty grouping node): there is nothing to draw into.
    if (texture2D_ == nullptr)
        return true;
    // Only a sub-texture with an image source (a name, kept bytes or lent bytes) draws anything.
    if ((loadMode_ & (SAVE_NAME | SAVE_DATA | SAVE_LENT)) == 0)
        return true;
    IDirect3DSurface9* surface = GetSurfaceLevel(0);
    if (surface == nullptr)
        return false;
    // rect_ is in parent coordinates. Because the source rectangle is null, D3DX scales the whole
    // image into this destination using filter_ and applies colorKey_.
    const RECT destination{rect_.left, rect_.top, rect_.right, rect_.bottom};
    HRESULT result;
    if ((loadMode_ & SAVE_NAME) != 0)
        result = D3DXLoadSurfaceFromFileA(surface, nullptr, &destination, fileName_.Text(), nullptr, filter_,
                                          colorKey_, &imageInfo_);
    else
        result = D3DXLoadSurfaceFromFileInMemory(surface, nullptr, &destination, fileBytes_.Data(),
                                                 static_cast<UINT>(fileBytes_.Size()), nullptr, filter_,
                                                 colorKey_, &imageInfo_);
    // GetSurfaceLevel added a reference to the surface, which is released here on both the success
    // and the failure path.
    surface->Release();
    return SUCCEEDED(result);
}

bool Texture::RestoreSubTextures()
{
    for (Texture* sub : attached_)
    {
        // A sharing sub-texture takes this texture's new Direct3D texture before it restores
        // itself. The loop stops at the first failure, and later sub-textures are left unrestored.
        if (sub->SharesParentTexture())
            sub->ShareFrom(*this);
        if (!sub->Restore())
            return false;
    }
    return true;
}

bool Texture::Invalidate()
{
    // This always reports success.
    ReleaseOwnTextures();
    return true;
}

void Texture::ReleaseOwnTextures()
{
    // A texture that draws with its parent's texture never releases it.
    if (SharesParentTexture())
        return;
    ReleaseInterface(texture2D_);
    ReleaseInterface(cubeTexture_);
    // Nothing may keep drawing with the released texture.
    for (Texture* sub : attached_)
    {
        // Each sharing sub-texture picks up the now-null pointer, so none keeps a released
        // texture.
        if (sub->SharesParentTexture())
            sub->ShareFrom(*this);
    }
}

void Texture::ShareFrom(const Texture& parent)
{
    // Only the 2D texture and its description are shared; the cube pointer is left as it is.
    texture2D_ = parent.texture2D_;
    surfaceDesc_ = parent.surfaceDesc_;
    for (Texture* sub : attached_)
    {
        // This recurses, so sharing sub-textures of sub-textures take the same texture.
        if (sub->SharesParentTexture())
            sub->ShareFrom(*this);
    }
}

// ---------------------------------------------------------------------------
// Drawing access and facts

Texture* Texture::CurrentFrame()
{
    // Anything but an animation instance with a current frame answers for itself.
    if (!animationInstance_ || animationState_.texture == nullptr)
        return this;
    // Advance moves to a later frame only once the current frame's delay has run out.
    animationState_.Advance(Clock::Now());
    return animationState_.texture;
}

void Texture::MakeOnFirstUse(bool cube)
{
    // A 2D sub-texture is made by restoring its parent, which shares the texture down through
    // RestoreSubTextures. The parent's deferred bit is cleared first so that its Restore does not
    // return early.
    if (!cube && parent_ != nullptr)
    {
        parent_->loadMode_ &= ~static_cast<uint32_t>(LOAD_DEFERRED);
        parent_->Restore();
    }
    else if ((loadMode_ & LOAD_DEFERRED) != 0)
    {
        // The bit is cleared before Restore, which would otherwise return at once.
        loadMode_ &= ~static_cast<uint32_t>(LOAD_DEFERRED);
        Restore();
    }
}

IDirect3DTexture9* Texture::GetD3DTexture()
{
    Texture* shown = CurrentFrame();
    if (shown->texture2D_ == nullptr)
        shown->MakeOnFirstUse(false);
    // This can still be null if making the texture failed.
    return shown->texture2D_;
}

IDirect3DCubeTexture9* Texture::GetD3DCubeTexture()
{
    Texture* shown = CurrentFrame();
    if (shown->cubeTexture_ == nullptr)
        shown->MakeOnFirstUse(true);
    return shown->cubeTexture_;
}

IDirect3DBaseTexture9* Texture::GetBaseTexture()
{
    if (cube_)
        return GetD3DCubeTexture();
    return GetD3DTexture();
}

D3DFORMAT Texture::GetFormat()
{
    return CurrentFrame()->surfaceDesc_.Format;
}

bool Texture::HasAlpha()
{
    return FormatHasAlpha(GetFormat());
}

TextureSize Texture::GetSize() const
{
    // A sub-texture's size is its rectangle. For example, rectangle (16, 32, 80, 96) gives a size
    // of 64x64.
    if (parent_ != nullptr)
        return {rect_.right - rect_.left, rect_.bottom - rect_.top};
    return {static_cast<int32_t>(surfaceDesc_.Width), static_cast<int32_t>(surfaceDesc_.Height)};
}

IDirect3DSurface9* Texture::GetSurfaceLevel(UINT level)
{
    IDirect3DSurface9* surface = nullptr;
    // On failure the surface pointer is not used, and the caller gets null.
    if (texture2D_ == nullptr || FAILED(texture2D_->GetSurfaceLevel(level, &surface)))
        return nullptr;
    return surface;
}

IDirect3DSurface9* Texture::GetCubeFaceSurface(D3DCUBEMAP_FACES face, UINT level)
{
    IDirect3DSurface9* surface = nullptr;
    if (cubeTexture_ == nullptr || FAILED(cubeTexture_->GetCubeMapSurface(face, level, &surface)))
        return nullptr;
    return surface;
}

bool Texture::LockLevel(UINT level, DWORD flags, D3DLOCKED_RECT& locked)
{
    // The whole level is locked (the rectangle is null). Only a 2D texture can be locked.
    return texture2D_ != nullptr && SUCCEEDED(texture2D_->LockRect(level, &locked, nullptr, flags));
}

bool Texture::UnlockLevel(UINT level)
{
    return texture2D_ != nullptr && SUCCEEDED(texture2D_->UnlockRect(level));
}
