// Normal maps made from height maps, and the saved levels that let an empty
// texture's pixels survive a device reset.

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "device/FormatFacts.h"
#include "render/Texture.h"

namespace
{

// Reads the first bytes bytes as a little-endian value, so the bytes 0x34, 0x12 with bytes 2 give
// 0x1234.
uint32_t ReadPixel(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

// Writes the low bytes x 8 bits of value, lowest byte first, so ReadPixel on the same bytes
// returns them.
void WritePixel(uint8_t* at, int bytes, uint32_t value)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Gives a mask of the lowest bits bits: 8 gives 0xFF and 0 gives 0. Widths of 32 and above are
// handled apart because shifting 1u by 32 is undefined.
uint32_t Mask(int32_t bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Where the height is read from: the channel asked for, else luminance; no bits when neither exists.
void HeightChannel(const FormatChannelLayout& layout, DWORD channel, int32_t& shift, int32_t& bits)
{
    // Starting from zero means a channel value other than red, green or blue also falls through to
    // luminance.
    shift = 0;
    bits = 0;
    if (channel == D3DX_CHANNEL_RED)
    {
        shift = layout.redShift;
        bits = layout.redBits;
    }
    else if (channel == D3DX_CHANNEL_GREEN)
    {
        shift = layout.greenShift;
        bits = layout.greenBits;
    }
    else if (channel == D3DX_CHANNEL_BLUE)
    {
        shift = layout.blueShift;
        bits = layout.blueBits;
    }
    // A requested channel the format lacks has no bits, so it falls back here too; red on a
    // luminance-only format reads the luminance bits.
    if (bits == 0)
    {
        shift = layout.luminanceShift;
        bits = layout.luminanceBits;
    }
}

// Locks a level of a texture for the length of a scope.
class LevelLock
{
public:
    LevelLock(Texture& texture, UINT level, DWORD flags) : texture_(texture), level_(level)
    {
        // The result is kept so the destructor unlocks only a level that really was locked.
        locked_ = texture.LockLevel(level, flags, rect_);
    }
    ~LevelLock()
    {
        if (locked_)
            texture_.UnlockLevel(level_);
    }
    LevelLock(const LevelLock&) = delete;
    LevelLock& operator=(const LevelLock&) = delete;

    bool Locked() const { return locked_; }
    int32_t Pitch() const { return rect_.Pitch; }
    // Rows are found by pitch rather than width because locked rows may be padded; the product is
    // taken in size_t rather than int.
    uint8_t* Row(UINT y) const { return static_cast<uint8_t*>(rect_.pBits) + static_cast<size_t>(y) * rect_.Pitch; }

private:
    Texture& texture_;
    UINT level_;
    D3DLOCKED_RECT rect_{};
    bool locked_ = false;
};

// Runs use(locked, rows) while the surface is locked, then releases the
// surface; false when there is no surface or it cannot be locked.
template <typename Use>
bool WithLockedSurface(IDirect3DSurface9* surface, DWORD flags, Use use)
{
    // A null surface returns before Release, so only a surface that exists is released.
    if (surface == nullptr)
        return false;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    surface->GetDesc(&desc);
    // The surface is released whether or not the lock worked, so the caller hands over its
    // reference in every non-null case.
    const bool lockedOk = SUCCEEDED(surface->LockRect(&locked, nullptr, flags));
    if (lockedOk)
    {
        // rows is the surface height, so use sees Pitch x rows bytes.
        use(locked, desc.Height);
        surface->UnlockRect();
    }
    surface->Release();
    return lockedOk;
}

}  // namespace

// Builds a texture with this texture's size and level count in the given format and fills it with
// D3DXComputeNormalMap from this texture's heights. It may then copy heights into alpha, and it
// saves the levels last. Any failure returns null and the unique_ptr frees the part-built texture.
// On success the caller owns the result.
Texture* Texture::MakeNormalMap(D3DFORMAT format, DWORD flags, DWORD channel, float amplitude, bool heightToAlpha)
{
    auto normal = std::make_unique<Texture>();
    TextureSetup setup;
    const TextureSize size = GetSize();
    setup.width = size.width;
    setup.height = size.height;
    setup.levels = levels_;
    setup.format = format;
    if (!normal->CreateEmpty(SAVE_LEVELS, setup))
        return nullptr;
    if (FAILED(D3DXComputeNormalMap(normal->texture2D_, texture2D_, nullptr, flags, channel, amplitude)))
        return nullptr;
    // Heights go to alpha only when the new format has alpha bits; otherwise heightToAlpha is
    // ignored without failing.
    if (heightToAlpha && GetFormatChannelLayout(normal->surfaceDesc_.Format).alphaBits > 0 &&
        !CopyHeightsToAlpha(*normal, channel))
        return nullptr;
    // Saving comes after the alpha copy, so the saved bytes include the heights in alpha.
    if (!normal->SaveLevels())
        return nullptr;
    return normal.release();
}

// For each level both textures have, reads each pixel's height from this texture, scales it to the
// alpha width, and replaces only the alpha bits of the normal map's pixel at the same place.
bool Texture::CopyHeightsToAlpha(Texture& normal, DWORD channel)
{
    const FormatChannelLayout source = GetFormatChannelLayout(surfaceDesc_.Format);
    const FormatChannelLayout target = GetFormatChannelLayout(normal.surfaceDesc_.Format);
    int32_t heightShift = 0, heightBits = 0;
    HeightChannel(source, channel, heightShift, heightBits);
    const int sourceBytes = GetFormatBitsPerPixel(surfaceDesc_.Format) / 8;
    const int targetBytes = GetFormatBitsPerPixel(normal.surfaceDesc_.Format) / 8;
    const uint32_t heightMask = Mask(heightBits);
    const uint32_t alphaMask = Mask(target.alphaBits);
    const int levels = std::min(levels_, normal.levels_);
    for (int level = 0; level < levels; ++level)
    {
        // Both levels are locked even when there is no height channel, so a lock failure is still
        // reported. The locks are released at the end of each pass, target before source.
        LevelLock from(*this, level, D3DLOCK_READONLY);
        if (!from.Locked())
            return false;
        LevelLock to(normal, level, 0);
        if (!to.Locked())
            return false;
        if (heightBits == 0)
            continue;
        D3DSURFACE_DESC desc{};
        // The loop bounds come from the normal map's level, and the source is read at the same
        // coordinates, so both textures must have the same level sizes, as MakeNormalMap makes
        // them.
        normal.texture2D_->GetLevelDesc(level, &desc);
        for (UINT y = 0; y < desc.Height; ++y)
        {
            const uint8_t* in = from.Row(y);
            uint8_t* out = to.Row(y);
            for (UINT x = 0; x < desc.Width; ++x, in += sourceBytes, out += targetBytes)
            {
                const uint32_t height = (ReadPixel(in, sourceBytes) >> heightShift) & heightMask;
                const auto alpha =
                    static_cast<uint32_t>(static_cast<uint64_t>(alphaMask) * height / heightMask);
                // Clears the old alpha field so the OR cannot mix old and new alpha bits; the
                // other channels keep their bits.
                const uint32_t pixel = ReadPixel(out, targetBytes) & ~(alphaMask << target.alphaShift);
                WritePixel(out, targetBytes, pixel | (alpha << target.alphaShift));
            }
        }
    }
    return true;
}

// A cube texture gives the face's surface for the level; for a 2D texture face is ignored.
IDirect3DSurface9* Texture::LevelSurface(int level, int face)
{
    if (cube_)
        return GetCubeFaceSurface(static_cast<D3DCUBEMAP_FACES>(face), level);
    return GetSurfaceLevel(level);
}

// The storage is made on first use. A cube slot sits at level x CubeFaces + face, so level 2 face
// 3 uses slot 2 x CubeFaces + 3. Nothing here checks level against MaxSavedLevels; the callers
// keep it in range.
ByteBuffer& Texture::SavedLevel(int level, int face)
{
    if (saved_ == nullptr)
        saved_ = std::make_unique<SavedLevels>();
    return cube_ ? saved_->cubeLevels[level * CubeFaces + face] : saved_->levels[level];
}

bool Texture::SaveLevels()
{
    // The saved slots hold 14 levels; a longer chain could not come back after a reset.
    if (levels_ > MaxSavedLevels)
        return false;
    // Each level is saved once per cube face, or once for a 2D texture.
    const int faces = cube_ ? CubeFaces : 1;
    for (int level = 0; level < levels_; ++level)
    {
        for (int face = 0; face < faces; ++face)
        {
            ByteBuffer& saved = SavedLevel(level, face);
            const bool read = WithLockedSurface(LevelSurface(level, face), D3DLOCK_READONLY,
                                                [&](const D3DLOCKED_RECT& locked, UINT rows)
                                                { saved.Assign(locked.pBits, locked.Pitch * static_cast<int32_t>(rows)); });
            // Stops at the first level that cannot be read, leaving the levels before it saved.
            if (!read)
                return false;
        }
    }
    return true;
}

// Writes the saved bytes back into each level and face. No saved storage counts as success.
bool Texture::CopySavedLevelsIn()
{
    if (saved_ == nullptr)
        return true;
    // The cap matters because there are no slots beyond MaxSavedLevels, whatever the level count.
    const int levels = std::min(levels_, MaxSavedLevels);
    const int faces = cube_ ? CubeFaces : 1;
    for (int level = 0; level < levels; ++level)
    {
        for (int face = 0; face < faces; ++face)
        {
            const ByteBuffer& saved = SavedLevel(level, face);
            // An empty buffer is a level that was never saved, so that level keeps its contents.
            if (saved.Size() == 0)
                continue;
            // Never past either end: the saved bytes or the level.
            const bool written = WithLockedSurface(
                LevelSurface(level, face), 0,
                [&](const D3DLOCKED_RECT& locked, UINT rows)
                {
                    // The pitch is widened before the multiply. With 4096 saved bytes and a level
                    // of pitch 64 over 32 rows, 2048 bytes are copied.
                    const int64_t count = std::min<int64_t>(int64_t{locked.Pitch} * rows, saved.Size());
                    std::memcpy(locked.pBits, saved.Data(), static_cast<size_t>(count));
                });
            if (!written)
                return false;
        }
    }
    return true;
}

void Texture::TakeOverImage(Texture& normal)
{
    // Releases this texture's own image first, since it is replaced next.
    ReleaseOwnTextures();
    saved_ = std::move(normal.saved_);
    // normal is left with a null texture pointer and no saved levels, so this texture alone holds
    // the image.
    texture2D_ = std::exchange(normal.texture2D_, nullptr);
    loadMode_ = normal.loadMode_;
    surfaceDesc_ = normal.surfaceDesc_;
    imageInfo_ = normal.imageInfo_;
    levels_ = normal.levels_;
    // Runs after surfaceDesc_ is updated, so sub-textures that share the image take the new
    // texture and clip their rectangles to the new size.
    RefreshSubTextures();
}

// Converts this texture's own image, then recurses into each attached sub-texture that has an
// image of its own. It returns false at the first failure, keeping the conversions already done.
bool Texture::ConvertToNormalMap(D3DFORMAT format, DWORD flags, DWORD channel, float amplitude, bool heightToAlpha)
{
    // A texture that draws with its parent's image has none of its own to convert.
    if (texture2D_ != nullptr && !SharesParentTexture())
    {
        // Ownership passes from MakeNormalMap's raw pointer. After TakeOverImage the emptied
        // texture is deleted at the end of this scope.
        std::unique_ptr<Texture> normal(MakeNormalMap(format, flags, channel, amplitude, heightToAlpha));
        if (!normal)
            return false;
        TakeOverImage(*normal);
    }
    // Sub-textures that share the image were already re-pointed by TakeOverImage; only those with
    // their own image need converting.
    for (Texture* sub : attached_)
    {
        if (!sub->SharesParentTexture() && !sub->ConvertToNormalMap(format, flags, channel, amplitude, heightToAlpha))
            return false;
    }
    return true;
}
