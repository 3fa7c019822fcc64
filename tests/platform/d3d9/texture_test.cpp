// Texture levels: what a lock reads back after writes, resets and the
// device's end, and the loaders' fill without a lock.

#include "device_fixture.h"

#include "platform/d3d9/texture_fill.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Bytes of a level of `format`, as Direct3D lays them out.
std::size_t LevelSize(D3DFORMAT format, UINT width, UINT height)
{
    switch (format)
    {
        case D3DFMT_DXT1:
            return std::size_t{(width + 3) / 4} * ((height + 3) / 4) * 8;
        case D3DFMT_L8:
        case D3DFMT_A8:
            return std::size_t{width} * height;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return std::size_t{width} * height * 4;
        default:
            return std::size_t{width} * height * 2;
    }
}

// A different byte pattern for every face and level, every byte of it used.
std::vector<BYTE> Pattern(std::size_t size, UINT face, UINT level)
{
    std::vector<BYTE> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + face * 31 + level * 13 + 1);
    return bytes;
}

// One level of a 2D texture or of a cube face, with its lock and unlock.
struct LevelLock
{
    std::function<HRESULT(D3DLOCKED_RECT*, const RECT*, DWORD)> lock;
    std::function<HRESULT()> unlock;
};

// The levels of every face of a texture, face after face.
struct Levels
{
    IDirect3DBaseTexture9* texture = nullptr;
    UINT faces = 1;
    std::vector<LevelLock> locks;
    std::vector<std::size_t> sizes;
};

Levels LevelsOf(IDirect3DTexture9* texture, D3DFORMAT format)
{
    Levels levels{texture, 1, {}, {}};
    for (UINT level = 0; level < texture->GetLevelCount(); ++level)
    {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        levels.locks.push_back({[=](D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
                                { return texture->LockRect(level, locked, rect, flags); },
                                [=] { return texture->UnlockRect(level); }});
        levels.sizes.push_back(LevelSize(format, desc.Width, desc.Height));
    }
    return levels;
}

Levels LevelsOf(IDirect3DCubeTexture9* cube, D3DFORMAT format)
{
    Levels levels{cube, 6, {}, {}};
    for (UINT face = 0; face < 6; ++face)
    {
        for (UINT level = 0; level < cube->GetLevelCount(); ++level)
        {
            D3DSURFACE_DESC desc{};
            cube->GetLevelDesc(level, &desc);
            const auto which = static_cast<D3DCUBEMAP_FACES>(face);
            levels.locks.push_back({[=](D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
                                    { return cube->LockRect(which, level, locked, rect, flags); },
                                    [=] { return cube->UnlockRect(which, level); }});
            levels.sizes.push_back(LevelSize(format, desc.Width, desc.Height));
        }
    }
    return levels;
}

void WriteAll(const Levels& levels)
{
    const std::size_t perFace = levels.locks.size() / levels.faces;
    for (std::size_t i = 0; i < levels.locks.size(); ++i)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(levels.locks[i].lock(&locked, nullptr, 0), D3D_OK);
        const std::vector<BYTE> bytes =
            Pattern(levels.sizes[i], static_cast<UINT>(i / perFace), static_cast<UINT>(i % perFace));
        std::memcpy(locked.pBits, bytes.data(), bytes.size());
        ASSERT_EQ(levels.locks[i].unlock(), D3D_OK);
    }
}

void ExpectAll(const Levels& levels, const char* when)
{
    const std::size_t perFace = levels.locks.size() / levels.faces;
    for (std::size_t i = 0; i < levels.locks.size(); ++i)
    {
        const UINT face = static_cast<UINT>(i / perFace), level = static_cast<UINT>(i % perFace);
        SCOPED_TRACE(std::string(when) + ", face " + std::to_string(face) + ", level " +
                     std::to_string(level));
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(levels.locks[i].lock(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const std::vector<BYTE> read(static_cast<const BYTE*>(locked.pBits),
                                     static_cast<const BYTE*>(locked.pBits) + levels.sizes[i]);
        EXPECT_EQ(levels.locks[i].unlock(), D3D_OK);
        EXPECT_EQ(read, Pattern(levels.sizes[i], face, level));
    }
}

class TextureTest : public DeviceTest
{
protected:
    void Reset()
    {
        varnholm::testing::LoseDevice(device);
        varnholm::testing::MakeDeviceResettable(device);
        D3DPRESENT_PARAMETERS p = Parameters();
        ASSERT_EQ(device->Reset(&p), D3D_OK);
    }

    // Draws a small triangle with the texture on the first stage, which gives
    // every level of it texels in OpenGL.
    void DrawWith(IDirect3DBaseTexture9* texture)
    {
        struct Vertex
        {
            float x, y, z, rhw, u, v;
        };
        const Vertex triangle[] = {{0, 0, 0.5f, 1, 0, 0}, {8, 0, 0.5f, 1, 1, 0}, {0, 8, 0.5f, 1, 0, 1}};
        ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
        ASSERT_EQ(device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    }
};

std::uint64_t BytesReadBackSoFar()
{
    return varnholm::testing::TexelTransfersSoFar().readBack;
}

std::uint64_t BytesUploadedSoFar()
{
    return varnholm::testing::TexelTransfersSoFar().uploaded;
}

// A managed texture can be locked and read at any time, reset or not: every
// level of a 2D texture and of each cube face reads back, byte for byte, what
// was written to it, whatever the format.
TEST_F(TextureTest, ManagedLevelsReadBackWhatWasWrittenBeforeAndAfterAReset)
{
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                 D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8,     D3DFMT_A8,
                                 D3DFMT_A8L8,     D3DFMT_DXT1};
    for (const D3DFORMAT format : formats)
    {
        SCOPED_TRACE("format " + std::to_string(format));
        IDirect3DTexture9* texture = nullptr;
        IDirect3DCubeTexture9* cube = nullptr;
        if (FAILED(device->CreateTexture(8, 4, 0, 0, format, D3DPOOL_MANAGED, &texture, nullptr)))
        {
            EXPECT_EQ(format, D3DFMT_DXT1);  // only when the GL implementation lacks it
            continue;
        }
        ASSERT_EQ(device->CreateCubeTexture(4, 0, 0, format, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), 4u);
        ASSERT_EQ(cube->GetLevelCount(), 3u);
        const Levels flat = LevelsOf(texture, format), faces = LevelsOf(cube, format);
        WriteAll(flat);
        WriteAll(faces);
        ExpectAll(flat, "2D, written");
        ExpectAll(faces, "cube, written");
        Reset();
        ExpectAll(flat, "2D, after the reset");
        ExpectAll(faces, "cube, after the reset");
        EXPECT_EQ(texture->Release(), 0u);
        EXPECT_EQ(cube->Release(), 0u);
    }
}

// A level nothing was written to reads as zeros; a lock of a rectangle
// changes that rectangle and keeps the rest of the level as it was.
TEST_F(TextureTest, RectangleLocksKeepTheRestOfTheLevel)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    auto fill = [&](const RECT& rect, DWORD value)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
        for (LONG y = 0; y < rect.bottom - rect.top; ++y)
            for (LONG x = 0; x < rect.right - rect.left; ++x)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &value, 4);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    };
    auto texels = [&](UINT level)
    {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const UINT side = 4 >> level;
        std::vector<DWORD> read(side * side);
        for (UINT y = 0; y < side; ++y)
            std::memcpy(&read[y * side], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, side * 4);
        EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
        return read;
    };
    EXPECT_EQ(texels(0), std::vector<DWORD>(16, 0));
    fill(RECT{0, 0, 2, 2}, 0xFF112233);
    fill(RECT{2, 2, 4, 4}, 0xFF445566);
    Reset();
    const DWORD a = 0xFF112233, b = 0xFF445566;
    EXPECT_EQ(texels(0), (std::vector<DWORD>{a, a, 0, 0, a, a, 0, 0, 0, 0, b, b, 0, 0, b, b}));
    EXPECT_EQ(texels(1), std::vector<DWORD>(4, 0));
    EXPECT_EQ(texture->Release(), 0u);
}

// A texture that outlives its device keeps the texels written to it.
TEST_F(TextureTest, TexelsOutliveTheDevice)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const Levels levels = LevelsOf(texture, D3DFMT_A8R8G8B8);
    WriteAll(levels);
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    ExpectAll(levels, "without the device");
    WriteAll(levels);
    ExpectAll(levels, "written without the device");
    EXPECT_EQ(texture->Release(), 0u);
}

// The loaders' fill writes a whole level as a lock would, and refuses what a
// lock could not take.
TEST_F(TextureTest, FillWritesAWholeLevelWithoutALock)
{
    using varnholm::d3d9::FillTextureLevel;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    const Levels flat = LevelsOf(texture, D3DFMT_R5G6B5), faces = LevelsOf(cube, D3DFMT_A8R8G8B8);
    for (const Levels* levels : {&flat, &faces})
    {
        const std::size_t perFace = levels->locks.size() / levels->faces;
        for (std::size_t i = 0; i < levels->locks.size(); ++i)
        {
            const UINT face = static_cast<UINT>(i / perFace), level = static_cast<UINT>(i % perFace);
            const std::vector<BYTE> bytes = Pattern(levels->sizes[i], face, level);
            ASSERT_EQ(FillTextureLevel(levels->texture, face, level, bytes.data(), bytes.size()), D3D_OK);
        }
    }
    Reset();
    ExpectAll(flat, "2D, filled");
    ExpectAll(faces, "cube, filled");

    const std::vector<BYTE> level0 = Pattern(flat.sizes[0], 0, 0);
    EXPECT_EQ(FillTextureLevel(texture, 0, 0, level0.data(), level0.size() - 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(FillTextureLevel(texture, 0, 4, level0.data(), level0.size()), D3DERR_INVALIDCALL);
    EXPECT_EQ(FillTextureLevel(texture, 1, 0, level0.data(), level0.size()), D3DERR_INVALIDCALL);
    EXPECT_EQ(FillTextureLevel(texture, 0, 0, nullptr, level0.size()), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(FillTextureLevel(texture, 0, 0, level0.data(), level0.size()), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(FillTextureLevel(nullptr, 0, 0, level0.data(), level0.size()), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(cube->Release(), 0u);
}

// A block-compressed texture keeps its texels in memory: a level drawn
// before anything was written to it reads as zeros, with nothing read back
// from OpenGL (which cannot hand back the format it was given).
TEST_F(TextureTest, CompressedLevelsDrawnBeforeBeingWrittenReadAsZeros)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(8, 4, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr)))
        GTEST_SKIP() << "the GL implementation has no DXT1";
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (const Levels& levels : {LevelsOf(texture, D3DFMT_DXT1), LevelsOf(cube, D3DFMT_DXT1)})
    {
        SCOPED_TRACE(levels.faces == 1 ? "2D" : "cube");
        ASSERT_NO_FATAL_FAILURE(DrawWith(levels.texture));
        const std::uint64_t readBefore = BytesReadBackSoFar();
        for (std::size_t i = 0; i < levels.locks.size(); ++i)
        {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(levels.locks[i].lock(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            const auto* bytes = static_cast<const BYTE*>(locked.pBits);
            EXPECT_EQ(std::vector<BYTE>(bytes, bytes + levels.sizes[i]),
                      std::vector<BYTE>(levels.sizes[i], 0))
                << "level " << i;
            EXPECT_EQ(levels.locks[i].unlock(), D3D_OK);
        }
        EXPECT_EQ(BytesReadBackSoFar(), readBefore);
    }
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(cube->Release(), 0u);
}

// Generating the lower levels from a first level nothing was written to
// gives that first level its zeros and nothing more: the generation makes
// every lower level whole, and a draw after it has nothing left to give.
TEST_F(TextureTest, GeneratingLevelsUploadsOnlyTheUnwrittenFirstLevels)
{
    IDirect3DTexture9* texture = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    &texture, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateCubeTexture(16, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        &cube, nullptr),
              D3D_OK);
    const struct
    {
        IDirect3DBaseTexture9* texture;
        const char* name;
        std::uint64_t firstLevels;
    } cases[] = {{texture, "2D", 16 * 16 * 4}, {cube, "cube", 6 * 16 * 16 * 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = BytesUploadedSoFar();
        c.texture->GenerateMipSubLevels();
        EXPECT_EQ(BytesUploadedSoFar() - before, c.firstLevels);
        ASSERT_NO_FATAL_FAILURE(DrawWith(c.texture));
        EXPECT_EQ(BytesUploadedSoFar() - before, c.firstLevels);
    }
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(2, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* texels = static_cast<const BYTE*>(locked.pBits);
    EXPECT_EQ(std::vector<BYTE>(texels, texels + 4 * 4 * 4), std::vector<BYTE>(4 * 4 * 4, 0));
    ASSERT_EQ(texture->UnlockRect(2), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(cube->Release(), 0u);
}

// A lock that discards the whole level of a dynamic texture reads nothing
// back; one of a part of the level, or without discarding, keeps what the
// level held. What is written reaches the level either way.
TEST_F(TextureTest, ADiscardingLockOfAWholeDynamicLevelReadsNothingBack)
{
    const RECT half{0, 0, 8, 4};
    const struct
    {
        const char* name;
        DWORD usage;
        D3DPOOL pool;
        DWORD flags;
        const RECT* rect;
        bool readsBack;
    } cases[] = {
        {"dynamic, discarding the level", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DLOCK_DISCARD, nullptr, false},
        {"dynamic, discarding a part", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DLOCK_DISCARD, &half, true},
        {"dynamic, keeping the level", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, 0, nullptr, true},
        {"managed, discarding the level", 0, D3DPOOL_MANAGED, D3DLOCK_DISCARD, nullptr, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(8, 8, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr),
                  D3D_OK);
        const Levels levels = LevelsOf(texture, D3DFMT_A8R8G8B8);
        ASSERT_NO_FATAL_FAILURE(WriteAll(levels));
        const std::uint64_t readBefore = BytesReadBackSoFar();
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, c.rect, c.flags), D3D_OK);
        EXPECT_EQ(BytesReadBackSoFar() > readBefore, c.readsBack);
        // Rewrites what it locked with the level's own pattern.
        const std::vector<BYTE> pattern = Pattern(levels.sizes[0], 0, 0);
        const UINT rows = c.rect != nullptr ? 4 : 8;
        for (UINT y = 0; y < rows; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, pattern.data() + y * 8 * 4,
                        8 * 4);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        ExpectAll(levels, "rewritten");
        EXPECT_EQ(texture->Release(), 0u);
    }
}

}  // namespace
