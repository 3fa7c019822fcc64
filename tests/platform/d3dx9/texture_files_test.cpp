// D3DX texture files on an offscreen device: loaders, creators, surfaces, DDS saving, normal maps.

#include "d3dx9tex.h"
#include "device_fixture.h"
#include "image_fixtures.h"
#include "platform/d3dx9/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace varnholm::d3dx9;
using namespace varnholm::d3dx9::fixtures;

namespace
{

// A 3x2 image in row order. The alphas vary, so formats that keep alpha have it checked too.
const std::vector<uint32_t> kSixPixels = {0xFFFF0000, 0x8000FF00, 0x400000FF,
                                          0xFFFFFFFF, 0xFF102030, 0x7F405060};

// The colour channels of an ARGB value, for formats whose alpha is not stored.
uint32_t Rgb(uint32_t argb)
{
    return argb & 0x00FFFFFF;
}

class TextureFileTest : public DeviceTest
{
protected:
    // Each test gets its own fresh temporary folder. mkdtemp replaces the XXXXXX suffix in place,
    // which is why the pattern's data is passed and then stored.
    void SetUp() override
    {
        DeviceTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "d3dx9_textures_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // Removes the folder before the device fixture tears down, whether or not the test wrote
        // files.
        std::filesystem::remove_all(folder);
        DeviceTest::TearDown();
    }

    // Returns the path inside this test's folder. The stream is closed at the end of the
    // statement, so the file is complete before any loader opens it.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // A 32-bit texel of a 2D texture level, as ARGB.
    static uint32_t Texel(IDirect3DTexture9* texture, UINT level, UINT x, UINT y)
    {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * UINT(locked.Pitch) + x * 4, 4);
        texture->UnlockRect(level);
        return value;
    }
    // The same read as Texel, for one face and level of a cube texture.
    static uint32_t CubeTexel(IDirect3DCubeTexture9* cube, D3DCUBEMAP_FACES face, UINT level, UINT x, UINT y)
    {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(cube->LockRect(face, level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * UINT(locked.Pitch) + x * 4, 4);
        cube->UnlockRect(face, level);
        return value;
    }
    static D3DSURFACE_DESC Desc(IDirect3DTexture9* texture, UINT level = 0)
    {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        return desc;
    }

    HRESULT Load(const std::vector<uint8_t>& file, UINT width, UINT height, UINT levels, D3DFORMAT format,
                 DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, IDirect3DTexture9** texture,
                 D3DXIMAGE_INFO* info = nullptr)
    {
        // Always loads into the managed pool with usage 0 and no palette, so each test varies only
        // size, levels, format, filters and colour key.
        return D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), width, height,
                                                   levels, 0, format, D3DPOOL_MANAGED, filter, mipFilter,
                                                   colorKey, info, nullptr, texture);
    }

    std::filesystem::path folder;
};

// Pixels fill the image in row order; argb should hold width*height values.
Image ImageOf(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    Image image(width, height);
    for (uint32_t i = 0; i < argb.size(); ++i)
        image.SetArgb(i % width, i / width, argb[i]);
    return image;
}

Image Solid(uint32_t width, uint32_t height, uint32_t argb)
{
    return ImageOf(width, height, std::vector<uint32_t>(size_t(width) * height, argb));
}

}  // namespace

TEST_F(TextureFileTest, EveryFormatLoadsItsTexelsAtItsOwnSize)
{
    // JPEG is lossy and blurs colour edges: four 8x8 blocks of one colour each keep their colour
    // closely away from their edges.
    std::vector<uint32_t> quadrants(256);
    // Each 8x8 block takes one colour. Column block (i%16)/8 picks 0 or 1, and row block (i/16)/8
    // adds 2. For example, i=200 is x=8, y=12, giving 1+2 = 3, the light grey.
    const uint32_t quadrantColours[4] = {0xFFC03020, 0xFF20C030, 0xFF3020C0, 0xFFE0E0E0};
    for (uint32_t i = 0; i < 256; ++i)
        quadrants[i] = quadrantColours[(i % 16) / 8 + 2 * ((i / 16) / 8)];
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t width, height;
        const std::vector<uint32_t>& pixels;
        D3DXIMAGE_FILEFORMAT fileFormat;
        D3DFORMAT textureFormat;
        int tolerance;
        uint32_t edge;  // texels this close to a block edge are not compared
    };
    // The BMP and JPEG cases load without alpha, so only their colour channels are compared. The
    // JPEG case alone allows a tolerance of 12 per channel.
    const Case cases[] = {
        {"a.png", MakePng(3, 2, kSixPixels, true), 3, 2, kSixPixels, D3DXIFF_PNG, D3DFMT_A8R8G8B8, 0, 0},
        {"a.tga", MakeTga(3, 2, kSixPixels), 3, 2, kSixPixels, D3DXIFF_TGA, D3DFMT_A8R8G8B8, 0, 0},
        {"a.bmp", MakeBmp(3, 2, kSixPixels), 3, 2, kSixPixels, D3DXIFF_BMP, D3DFMT_X8R8G8B8, 0, 0},
        {"a.dds", EncodeDds({{ImageOf(3, 2, kSixPixels)}}, true), 3, 2, kSixPixels, D3DXIFF_DDS,
         D3DFMT_A8R8G8B8, 0, 0},
        {"a.jpg", MakeJpeg(16, 16, quadrants), 16, 16, quadrants, D3DXIFF_JPG, D3DFMT_X8R8G8B8, 12, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info{};
        // D3DX_DEFAULT_NONPOW2 keeps the file's own size. One level and no filtering keep each
        // texel as decoded.
        ASSERT_EQ(D3DXCreateTextureFromFileExA(device, path.c_str(), D3DX_DEFAULT_NONPOW2,
                                               D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                               D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr, &texture),
                  D3D_OK);
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(info.Height, c.height);
        EXPECT_EQ(info.ImageFileFormat, c.fileFormat);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        const D3DSURFACE_DESC desc = Desc(texture);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        EXPECT_EQ(desc.Format, c.textureFormat);
        EXPECT_EQ(texture->GetLevelCount(), 1u);
        const bool alpha = c.textureFormat == D3DFMT_A8R8G8B8;
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
            {
                // With edge 2, texels with x%8 or y%8 in 0, 1, 6 or 7 are skipped, leaving the 4x4
                // middle of each block.
                if (c.edge &&
                    (x % 8 < c.edge || x % 8 >= 8 - c.edge || y % 8 < c.edge || y % 8 >= 8 - c.edge))
                    continue;
                const uint32_t want = c.pixels[y * c.width + x], got = Texel(texture, 0, x, y);
                // Compares each byte from blue upwards: four channels when alpha is stored, three
                // otherwise.
                for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8)
                    EXPECT_NEAR(int((got >> shift) & 255), int((want >> shift) & 255), c.tolerance)
                        << x << "," << y << " got " << std::hex << got << " want " << want;
            }
        texture->Release();
    }
}

TEST_F(TextureFileTest, DefaultSizesRoundUpToPowersOfTwoWhileTheInfoKeepsTheSource)
{
    std::vector<uint32_t> pixels(15);
    // Red rises by 16 per pixel and blue stays 0x40, so every pixel differs; pixel 14 has red 224.
    for (uint32_t i = 0; i < 15; ++i)
        pixels[i] = 0xFF000000u | (i * 16) << 16 | 0x40;
    const auto png = MakePng(3, 5, pixels, false);
    // A size of 0 and D3DX_DEFAULT must act alike. Levels are passed the same value, which gives a
    // full chain.
    for (UINT side : {0u, D3DX_DEFAULT})
    {
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(
            Load(png, side, side, side, D3DFMT_UNKNOWN, D3DX_FILTER_POINT, D3DX_DEFAULT, 0, &texture, &info),
            D3D_OK);
        EXPECT_EQ(info.Width, 3u);
        EXPECT_EQ(info.Height, 5u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
        // The 3x5 source rounds up to 4x8 while info keeps 3x5.
        EXPECT_EQ(Desc(texture).Width, 4u);
        EXPECT_EQ(Desc(texture).Height, 8u);
        EXPECT_EQ(texture->GetLevelCount(), 4u);  // 4x8 down to 1x1
        // Point sampling keeps the corners where they were.
        EXPECT_EQ(Rgb(Texel(texture, 0, 0, 0)), Rgb(pixels[0]));
        EXPECT_EQ(Rgb(Texel(texture, 0, 3, 7)), Rgb(pixels[14]));
        texture->Release();
    }
    IDirect3DTexture9* texture = nullptr;
    // Explicit sizes are kept as given, even though they are not the source's shape.
    ASSERT_EQ(Load(png, 16, 2, 1, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0, &texture), D3D_OK);
    EXPECT_EQ(Desc(texture).Width, 16u);
    EXPECT_EQ(Desc(texture).Height, 2u);
    texture->Release();
}

TEST_F(TextureFileTest, ColorKeyMakesOnlyMatchingTexelsTransparentBlack)
{
    // Texels 0 and 2 match the opaque magenta key exactly; texel 3 differs by one in blue.
    const std::vector<uint32_t> pixels = {0xFFFF00FF, 0xFF00FF00, 0xFFFF00FF, 0xFFFF00FE};
    const auto png = MakePng(2, 2, pixels, true);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Load(png, 2, 2, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFFFF00FF, &texture),
              D3D_OK);
    // A matching texel becomes 0, with alpha cleared as well as colour.
    EXPECT_EQ(Texel(texture, 0, 0, 0), 0u);
    EXPECT_EQ(Texel(texture, 0, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(Texel(texture, 0, 0, 1), 0u);
    EXPECT_EQ(Texel(texture, 0, 1, 1), 0xFFFF00FEu);  // one step off the key
    texture->Release();

    // The key compares alpha too: a transparent key leaves opaque texels alone.
    ASSERT_EQ(Load(png, 2, 2, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, D3DX_DEFAULT, 0x00FF00FF, &texture),
              D3D_OK);
    EXPECT_EQ(Texel(texture, 0, 0, 0), 0xFFFF00FFu);
    texture->Release();
}

TEST_F(TextureFileTest, MipLevelsAreFilteredDownOrTakenFromTheFile)
{
    // Left half white, right half black: the 1x1 level is mid grey.
    std::vector<uint32_t> halves(16);
    // Columns 0 and 1 are white, columns 2 and 3 are black.
    for (uint32_t i = 0; i < 16; ++i)
        halves[i] = (i % 4) < 2 ? 0xFFFFFFFF : 0xFF000000;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Load(MakePng(4, 4, halves, true), 0, 0, 0, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_FILTER_BOX, 0,
                   &texture),
              D3D_OK);
    // 0 levels on a 4x4 source give 4x4, 2x2 and 1x1.
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(Desc(texture, 2).Width, 1u);
    // The box filter averages equal amounts of 255 and 0, about 128 in blue.
    EXPECT_NEAR(int(Texel(texture, 2, 0, 0) & 0xFF), 128, 2);
    EXPECT_EQ(Texel(texture, 2, 0, 0) >> 24, 0xFFu);
    texture->Release();

    // A DDS whose second level is red, unlike its blue first: the file's levels are used as they are.
    const auto dds = EncodeDds({{Solid(4, 4, 0xFF0000FF), Solid(2, 2, 0xFFFF0000)}}, true);
    D3DXIMAGE_INFO info{};
    // D3DX_FROM_FILE keeps exactly the levels stored in the file.
    ASSERT_EQ(Load(dds, 0, 0, D3DX_FROM_FILE, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0, &texture, &info),
              D3D_OK);
    EXPECT_EQ(info.MipLevels, 2u);
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    EXPECT_EQ(Texel(texture, 1, 1, 1), 0xFFFF0000u);
    texture->Release();
    // D3DX_DEFAULT keeps the file's two levels and builds the missing 1x1 level from the red one.
    ASSERT_EQ(Load(dds, 0, 0, D3DX_DEFAULT, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0, &texture), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(Texel(texture, 1, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(texture, 2, 0, 0), 0xFFFF0000u);  // made from the file's red level
    texture->Release();
    ASSERT_EQ(Load(dds, 0, 0, 1, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    texture->Release();
}

TEST_F(TextureFileTest, RequestedFormatsAreConvertedAndRefusedOnesBecome32Bit)
{
    const auto png = MakePng(2, 1, {0xFFFF0000, 0xFF0000FF}, true);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Load(png, 2, 1, 1, D3DFMT_R5G6B5, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &texture), D3D_OK);
    EXPECT_EQ(Desc(texture).Format, D3DFMT_R5G6B5);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint16_t texels[2];
    std::memcpy(texels, locked.pBits, sizeof texels);
    texture->UnlockRect(0);
    // R5G6B5 stores red in the top 5 bits and blue in the bottom 5, so full red is 0xF800 and full
    // blue is 0x001F.
    EXPECT_EQ(texels[0], 0xF800);
    EXPECT_EQ(texels[1], 0x001F);
    texture->Release();

    struct Case
    {
        D3DFORMAT requested, made;
    };
    // Each requested format is expected to come back as the 32-bit one listed: A8R8G8B8 where
    // alpha may matter, X8R8G8B8 for R8G8B8.
    for (const Case c : {Case{D3DFMT_A2R10G10B10, D3DFMT_A8R8G8B8}, Case{D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},
                         Case{D3DFMT_DXT5, D3DFMT_A8R8G8B8}})
    {
        ASSERT_EQ(Load(png, 2, 1, 1, c.requested, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &texture), D3D_OK)
            << c.requested;
        EXPECT_EQ(Desc(texture).Format, c.made) << c.requested;
        // The blue texel must survive whichever format was made.
        EXPECT_EQ(Rgb(Texel(texture, 0, 1, 0)), 0x0000FFu) << c.requested;
        texture->Release();
    }
}

TEST_F(TextureFileTest, CubeFilesLoadEveryFaceAndFlatFilesAreRefused)
{
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    std::vector<std::vector<Image>> faces;
    for (uint32_t colour : colours)
        faces.push_back({Solid(4, 4, colour)});
    // Six face lists of one 4x4 level each, written as a cube DDS.
    const std::string cubePath = Write("sky.dds", EncodeDds(faces, true));

    IDirect3DCubeTexture9* cube = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateCubeTextureFromFileExA(device, cubePath.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               &info, nullptr, &cube),
              D3D_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(info.Width, 4u);
    // The file has one level per face; D3DX_DEFAULT mip levels build the 2x2 and 1x1 levels from
    // it.
    EXPECT_EQ(cube->GetLevelCount(), 3u);
    for (UINT face = 0; face < 6; ++face)
    {
        EXPECT_EQ(CubeTexel(cube, D3DCUBEMAP_FACES(face), 0, 3, 3), colours[face]) << face;
        // Level 2 is 1x1, and a filtered solid face keeps its exact colour.
        EXPECT_EQ(CubeTexel(cube, D3DCUBEMAP_FACES(face), 2, 0, 0), colours[face]) << face;
    }
    cube->Release();

    // A 2D load of a cube file takes its first face.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        D3DXCreateTextureFromFileExA(device, cubePath.c_str(), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
        D3D_OK);
    EXPECT_EQ(Texel(texture, 0, 0, 0), colours[0]);
    texture->Release();

    // A single-image DDS and a PNG are both refused as cube sources.
    for (const auto& flat :
         {EncodeDds({{Solid(4, 4, 0xFF808080)}}, true), MakePng(4, 4, std::vector<uint32_t>(16), true)})
    {
        // Starts non-null so the check below shows that a failed load writes null.
        cube = reinterpret_cast<IDirect3DCubeTexture9*>(this);
        EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device, flat.data(), UINT(flat.size()), 0, 0, 0,
                                                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                          D3DX_DEFAULT, 0, nullptr, nullptr, &cube),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(cube, nullptr);
    }
}

TEST_F(TextureFileTest, SavedDdsReloadsEveryLevelAndFace)
{
    IDirect3DTexture9* texture = nullptr;
    // 0 levels on 8x4 give 8x4, 4x2, 2x1 and 1x1.
    ASSERT_EQ(D3DXCreateTexture(device, 8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    for (UINT level = 0; level < 4; ++level)
    {
        const D3DSURFACE_DESC desc = Desc(texture, level);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
            {
                // Alpha and blue encode the level, red encodes x and green encodes y, so every
                // texel in the chain is distinct. The largest values, x*30 = 210 and y*50 = 150,
                // stay within a byte.
                const uint32_t value = 0x11000000u * (level + 1) | (x * 30) << 16 | (y * 50) << 8 | level;
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch) + x * 4, &value, 4);
            }
        texture->UnlockRect(level);
    }
    const std::string path = (folder / "saved.dds").string();
    ASSERT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
    // Saving this texture as PNG is refused.
    EXPECT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_PNG, texture, nullptr), D3DERR_INVALIDCALL);

    IDirect3DTexture9* loaded = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(
        D3DXCreateTextureFromFileExA(device, path.c_str(), 0, 0, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
                                     D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &loaded),
        D3D_OK);
    EXPECT_EQ(info.MipLevels, 4u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    ASSERT_EQ(loaded->GetLevelCount(), 4u);
    for (UINT level = 0; level < 4; ++level)
    {
        // Sizes come from the original texture, so the loaded texture must match them level by
        // level.
        const D3DSURFACE_DESC desc = Desc(texture, level);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                ASSERT_EQ(Texel(loaded, level, x, y), Texel(texture, level, x, y))
                    << level << " " << x << "," << y;
    }
    loaded->Release();

    // A file that cannot be written fails and leaves nothing behind.
    const std::filesystem::path unwritable = folder / "missing-folder" / "saved.dds";
    // The save does not create the missing parent folder.
    EXPECT_EQ(D3DXSaveTextureToFileA(unwritable.c_str(), D3DXIFF_DDS, texture, nullptr), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing-folder"));
    texture->Release();

    // Cube textures keep their six faces.
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTexture(device, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    for (UINT face = 0; face < 6; ++face)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
        // Each face gets its own green value, face*40, at texel (1, 1): one row of Pitch plus 4
        // bytes.
        const uint32_t value = 0xFF000000u | (face * 40) << 8;
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + UINT(locked.Pitch) + 4, &value, 4);
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    const std::string cubePath = (folder / "cube.dds").string();
    ASSERT_EQ(D3DXSaveTextureToFileA(cubePath.c_str(), D3DXIFF_DDS, cube, nullptr), D3D_OK);
    cube->Release();
    ASSERT_EQ(
        D3DXCreateCubeTextureFromFileExA(device, cubePath.c_str(), 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                         D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &cube),
        D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    for (UINT face = 0; face < 6; ++face)
        EXPECT_EQ(Rgb(CubeTexel(cube, D3DCUBEMAP_FACES(face), 0, 1, 1)), (face * 40) << 8) << face;
    cube->Release();
}

TEST_F(TextureFileTest, SurfaceLoadsDrawIntoTheirRectangleOnly)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    const std::vector<uint32_t> pixels = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    const std::string path = Write("tile.png", MakePng(2, 2, pixels, true));

    // RECT is left, top, right, bottom, so this covers x 4..5 and y 2..3.
    const RECT dest = {4, 2, 6, 4};
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(
        D3DXLoadSurfaceFromFileA(surface, nullptr, &dest, path.c_str(), nullptr, D3DX_FILTER_NONE, 0, &info),
        D3D_OK);
    EXPECT_EQ(info.Width, 2u);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x)
        {
            const bool inside = x >= 4 && x < 6 && y >= 2 && y < 4;
            // Texels outside the rectangle stay at the zero the new texture started with.
            EXPECT_EQ(Texel(texture, 0, x, y), inside ? pixels[(y - 2) * 2 + (x - 4)] : 0u) << x << "," << y;
        }

    // One source texel stretched over a 2x2 corner.
    const RECT oneTexel = {1, 1, 2, 2}, corner = {0, 0, 2, 2};
    const auto bytes = MakePng(2, 2, pixels, true);
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, &corner, bytes.data(), UINT(bytes.size()),
                                              &oneTexel, D3DX_FILTER_POINT, 0, nullptr),
              D3D_OK);
    // pixels[3] is the image's texel (1, 1).
    EXPECT_EQ(Texel(texture, 0, 0, 0), pixels[3]);
    EXPECT_EQ(Texel(texture, 0, 1, 1), pixels[3]);

    // Rectangles outside the surface or the image change nothing.
    const RECT outside = {6, 6, 10, 10}, empty = {3, 3, 3, 5}, pastImage = {0, 0, 3, 2};
    EXPECT_EQ(
        D3DXLoadSurfaceFromFileA(surface, nullptr, &outside, path.c_str(), nullptr, D3DX_DEFAULT, 0, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(
        D3DXLoadSurfaceFromFileA(surface, nullptr, &empty, path.c_str(), nullptr, D3DX_DEFAULT, 0, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, path.c_str(), &pastImage, D3DX_DEFAULT, 0,
                                       nullptr),
              D3DERR_INVALIDCALL);
    // The refused loads left the far corner untouched.
    EXPECT_EQ(Texel(texture, 0, 7, 7), 0u);
    EXPECT_EQ(D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, (folder / "none.png").c_str(), nullptr,
                                       D3DX_DEFAULT, 0, nullptr),
              D3DERR_NOTAVAILABLE);
    surface->Release();
    texture->Release();
}

TEST_F(TextureFileTest, FileNamesTakeBackslashesAsFolderSeparators)
{
    std::filesystem::create_directories(folder / "sub");
    const std::vector<uint32_t> pixels = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    // Written with a forward slash, the usual separator here.
    Write("sub/tile.png", MakePng(2, 2, pixels, true));
    auto windowsName = [&](const std::string& relative)
    {
        std::string name = (folder / relative).string();
        // Builds the same path with backslashes only.
        std::replace(name.begin(), name.end(), '/', '\\');
        return name;
    };

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, windowsName("sub/tile.png").c_str(), 0, 0, 1, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                           0, nullptr, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(Texel(texture, 0, 1, 1), pixels[3]);

    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    const RECT corner = {0, 0, 1, 1}, lastTexel = {1, 1, 2, 2};
    // Copies the image's last texel into the surface's top-left texel.
    EXPECT_EQ(D3DXLoadSurfaceFromFileA(surface, nullptr, &corner, windowsName("sub/tile.png").c_str(), &lastTexel,
                                       D3DX_FILTER_NONE, 0, nullptr),
              D3D_OK);
    surface->Release();
    EXPECT_EQ(Texel(texture, 0, 0, 0), pixels[3]);

    ASSERT_EQ(D3DXSaveTextureToFileA(windowsName("sub/saved.dds").c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
    texture->Release();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "sub" / "saved.dds"));
    // No file is named with backslashes, so the name was split into folders.
    EXPECT_FALSE(std::filesystem::exists(windowsName("sub/saved.dds")));
}

TEST_F(TextureFileTest, NormalMapOfARampTiltsAwayFromTheRise)
{
    // Heights rise to the right (red channel), flat downwards.
    std::vector<uint32_t> ramp(64);
    // Red climbs by 32 per column, 0 to 224, and is the same on every row.
    for (uint32_t i = 0; i < 64; ++i)
        ramp[i] = 0xFF000000u | ((i % 8) * 32) << 16;
    IDirect3DTexture9* heights = nullptr;
    ASSERT_EQ(Load(MakePng(8, 8, ramp, false), 8, 8, 1, D3DFMT_UNKNOWN, D3DX_FILTER_NONE, D3DX_DEFAULT, 0,
                   &heights),
              D3D_OK);

    // Normal maps of 8 and 16 texels are made from the one 8x8 height map.
    for (UINT side : {8u, 16u})
    {
        SCOPED_TRACE(side);
        IDirect3DTexture9* normals = nullptr;
        ASSERT_EQ(D3DXCreateTexture(device, side, side, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &normals),
                  D3D_OK);
        ASSERT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, 0, D3DX_CHANNEL_RED, 4.0f), D3D_OK);
        // Samples just left of the middle, away from the edges of the ramp.
        const uint32_t n = Texel(normals, 0, side / 2 - 1, side / 2);
        EXPECT_LT((n >> 16) & 0xFF, 100u);          // x points down the slope
        EXPECT_NEAR(int((n >> 8) & 0xFF), 128, 1);  // no slope along v
        EXPECT_GT(n & 0xFF, 128u);                  // still facing out of the surface
        // Lower levels are filled too, and still face outwards.
        const UINT last = normals->GetLevelCount() - 1;
        EXPECT_GT(Texel(normals, last, 0, 0) & 0xFF, 128u);
        normals->Release();
    }

    // INVERTSIGN flips the x component, so the same slope now reads well above 128.
    IDirect3DTexture9* inverted = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &inverted), D3D_OK);
    ASSERT_EQ(
        D3DXComputeNormalMap(inverted, heights, nullptr, D3DX_NORMALMAP_INVERTSIGN, D3DX_CHANNEL_RED, 4.0f),
        D3D_OK);
    EXPECT_GT((Texel(inverted, 0, 3, 4) >> 16) & 0xFF, 156u);
    inverted->Release();
    heights->Release();
}

TEST_F(TextureFileTest, EmptyTexturesFollowTheSizeLevelAndFormatRules)
{
    struct Case
    {
        UINT width, height, madeWidth, madeHeight;
    };
    // A size of 0 gives 1; both sizes at D3DX_DEFAULT give 256; one at D3DX_DEFAULT takes the
    // other; 5x3 is kept as given.
    for (const Case c : {Case{0, 0, 1, 1}, Case{D3DX_DEFAULT, D3DX_DEFAULT, 256, 256},
                         Case{D3DX_DEFAULT, 32, 32, 32}, Case{64, D3DX_DEFAULT, 64, 64}, Case{5, 3, 5, 3}})
    {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(
            D3DXCreateTexture(device, c.width, c.height, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture),
            D3D_OK);
        const D3DSURFACE_DESC desc = Desc(texture);
        EXPECT_EQ(desc.Width, c.madeWidth) << c.width << "x" << c.height;
        EXPECT_EQ(desc.Height, c.madeHeight) << c.width << "x" << c.height;
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        // 0 levels ask for the full chain at the size actually made.
        EXPECT_EQ(texture->GetLevelCount(), FullChainLength(c.madeWidth, c.madeHeight));
        // New textures start zero-filled.
        EXPECT_EQ(Texel(texture, 0, 0, 0), 0u);
        texture->Release();
    }
    IDirect3DTexture9* texture = nullptr;
    // A8R3G3B2 is made as A8R8G8B8, while the requested two levels are honoured.
    ASSERT_EQ(D3DXCreateTexture(device, 16, 16, 2, 0, D3DFMT_A8R3G3B2, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(Desc(texture).Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    texture->Release();

    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTexture(device, D3DX_DEFAULT, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(cube->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    cube->Release();
    // The output starts null, so this only shows that nothing is written on refusal.
    EXPECT_EQ(D3DXCreateTexture(nullptr, 4, 4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(TextureFileTest, BadFilesFailCleanly)
{
    const auto png = MakePng(4, 4, std::vector<uint32_t>(16, 0xFF808080), true);
    auto badMagic = png;
    // Spoils the file's signature in its second byte.
    badMagic[1] = 'X';
    auto huge = EncodeDds({{Solid(1, 1, 0xFFFFFFFF)}}, true);
    const uint32_t side = 0x40000000;
    // Claims a height and width far beyond the 1x1 texel stored.
    std::memcpy(huge.data() + 12, &side, 4);  // height
    std::memcpy(huge.data() + 16, &side, 4);  // width
    // Keeps only the first half of a valid PNG.
    const std::vector<uint8_t> truncated(png.begin(), png.begin() + long(png.size() / 2));
    const std::vector<uint8_t> junk = {'J', 'U', 'N', 'K', 0,  1,  2,  3,  4,  5,
                                       6,   7,   8,   9,   10, 11, 12, 13, 14, 15};
    for (const auto& bytes : {truncated, badMagic, huge, junk})
    {
        // Starts non-null so the check below shows that each failed load writes null.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(this);
        EXPECT_EQ(Load(bytes, 0, 0, 0, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0, &texture),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
        IDirect3DCubeTexture9* cube = nullptr;
        EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), 0, 0, 0,
                                                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                          D3DX_DEFAULT, 0, nullptr, nullptr, &cube),
                  D3DXERR_INVALIDDATA);
        // The name ends in .png whatever the bytes are, and every case must still fail as invalid
        // data.
        const std::string path = Write("bad.png", bytes);
        EXPECT_EQ(
            D3DXCreateTextureFromFileExA(device, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                         D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            D3DXERR_INVALIDDATA);
    }

    IDirect3DTexture9* texture = nullptr;
    const std::string emptyFile = Write("empty.png", {});
    struct Case
    {
        std::string path;
        HRESULT result;
    };
    // A missing file and a folder give D3DERR_NOTAVAILABLE, while an empty file gives
    // D3DXERR_INVALIDDATA.
    for (const Case& c : {Case{(folder / "missing.png").string(), D3DERR_NOTAVAILABLE},
                          Case{folder.string(), D3DERR_NOTAVAILABLE}, Case{emptyFile, D3DXERR_INVALIDDATA}})
    {
        EXPECT_EQ(
            D3DXCreateTextureFromFileExA(device, c.path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                         D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            c.result)
            << c.path;
        // texture was null before the loop, so this shows that no case writes a texture.
        EXPECT_EQ(texture, nullptr);
    }
    // Null data is refused even with a non-zero size.
    EXPECT_EQ(
        D3DXCreateTextureFromFileInMemoryEx(device, nullptr, 10, 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, png.data(), UINT(png.size()), 0, 0, 0, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  0, nullptr, nullptr, &texture),
              D3DERR_INVALIDCALL);
}

TEST_F(TextureFileTest, LoadedTexelsReachTheScreen)
{
    // A texture made empty, with a 2x2 picture loaded into its top-right quarter as an atlas
    // would, drawn over the whole back buffer with point sampling.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    const auto png = MakePng(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, true);
    // The top-right quarter of the 4x4 texture: x 2..3, y 0..1.
    const RECT quarter = {2, 0, 4, 2};
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, &quarter, png.data(), UINT(png.size()),
                                              nullptr, D3DX_FILTER_NONE, 0, nullptr),
              D3D_OK);
    surface->Release();

    struct Vertex
    {
        float x, y, z, rhw;
        float u, v;
    };
    // Pre-transformed corners moved by half a pixel line texel edges up with pixel edges, so point
    // sampling gives whole blocks.
    const float w = float(kWidth) - 0.5f, h = float(kHeight) - 0.5f;
    const Vertex quad[] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                           {w, -0.5f, 0.5f, 1, 1, 0},
                           {w, h, 0.5f, 1, 1, 1},
                           {-0.5f, h, 0.5f, 1, 0, 1}};
    // Grey clear colour, so a pixel left undrawn would not pass for a zero texel.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, texture);
    // The stage outputs the texture colour alone, unlit and unmodulated.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    // A fan of four corners draws the two triangles of the quad.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    device->EndScene();
    // Unbinds the texture before it is released.
    device->SetTexture(0, nullptr);
    ReadBack();

    // Each texel covers 16x16 pixels; sample the middle of each.
    EXPECT_NEAR_PIXEL(At(40, 8), 255, 0, 0, 2);
    EXPECT_NEAR_PIXEL(At(56, 8), 0, 255, 0, 2);
    EXPECT_NEAR_PIXEL(At(40, 24), 0, 0, 255, 2);
    EXPECT_NEAR_PIXEL(At(56, 24), 255, 255, 255, 2);
    // The left half of the texture was never loaded and stays zero, so it draws black.
    EXPECT_NEAR_PIXEL(At(8, 8), 0, 0, 0, 2);  // the rest of the empty texture
    EXPECT_NEAR_PIXEL(At(40, 56), 0, 0, 0, 2);
    texture->Release();
}
