// How textures come back after a device reset, by load mode, checked on the
// pixels they draw: kept file bytes, files read again by name, lent bytes,
// saved levels, deferred creation, cube textures, archive members, and
// restores that fail and succeed at the next reset.

#include <cstring>
#include <filesystem>
#include <vector>

#include "TextureTest.h"
#include "data/MediaArchive.h"
#include "rar_writer.h"

namespace
{

using TextureLoadModesTest = TextureTest;

// What the texture draws over the whole screen, as 0xRRGGBB at the centre.
uint32_t DrawnColour(OffscreenApplication& app, Texture* texture)
{
    // Uses the base texture, which covers cube textures as well as plain ones; the centre pixel
    // stands for a solid-colour image.
    app.DrawTexture(texture->GetBaseTexture(), texture->GetTextureTransform());
    return RgbOf(app.PixelAt(OffscreenApplication::Width / 2, OffscreenApplication::Height / 2));
}

}  // namespace

TEST_F(TextureLoadModesTest, KeptBytesOutliveTheirFile)
{
    WriteFile("snow.tga", SolidTga(4, 4, White));
    Texture* snow = Get("snow.tga");
    ASSERT_NE(snow, nullptr);
    // Loaded through Get, the texture keeps the file's bytes, so the reset below needs no file.
    EXPECT_EQ(snow->GetLoadMode(), SAVE_DATA);
    EXPECT_EQ(DrawnColour(app, snow), 0xFFFFFFu);

    std::filesystem::remove("snow.tga");
    // With the file gone, only the kept bytes can make the texture again.
    ASSERT_TRUE(app.LoseAndReset());
    EXPECT_EQ(DrawnColour(app, snow), 0xFFFFFFu);
}

TEST_F(TextureLoadModesTest, NamedFilesAreReadAgainAndAFailedRestoreIsRetriedAtTheNextReset)
{
    WriteFile("sign.tga", SolidTga(4, 4, Red));
    TextureRequest byName = DiskRequest("sign.tga");
    // Without lending, the disk request keeps only the name, so each restore reads the file anew.
    byName.file.lendFlag = false;
    Texture* sign = manager.GetTexture(byName);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->GetLoadMode(), SAVE_NAME);
    EXPECT_EQ(DrawnColour(app, sign), 0xFF0000u);

    // The file changes under the texture; after the reset it shows green, so it was read again.
    WriteFile("sign.tga", SolidTga(4, 4, Green));
    ASSERT_TRUE(app.LoseAndReset());
    EXPECT_EQ(DrawnColour(app, sign), 0x00FF00u);

    std::filesystem::remove("sign.tga");
    // The reset reports the failure and leaves the texture with nothing to draw, yet it stays
    // registered: the next reset tries again and picks up the blue file.
    EXPECT_FALSE(app.LoseAndReset()) << "the missing file is reported";
    EXPECT_EQ(sign->GetD3DTexture(), nullptr);

    WriteFile("sign.tga", SolidTga(4, 4, Blue));
    ASSERT_TRUE(app.LoseAndReset());
    EXPECT_EQ(DrawnColour(app, sign), 0x0000FFu);
}

TEST_F(TextureLoadModesTest, LentBytesAreUsedInPlaceAgainAfterAReset)
{
    std::vector<uint8_t> image = SolidTga(4, 4, Red);
    TextureRequest request;
    request.file.kinds = FileRef::KindMemory;
    // The block points into image, which must outlive the texture, since its bytes are read in
    // place on each restore.
    request.file.block = {image.data(), static_cast<int32_t>(image.size())};
    Texture* lent = manager.GetTexture(request);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(lent->GetLoadMode(), SAVE_LENT);
    EXPECT_EQ(DrawnColour(app, lent), 0xFF0000u);

    // The owner changes its bytes: the texture made again shows the change.
    const std::vector<uint8_t> green = SolidTga(4, 4, Green);
    // Same size, so overwriting in place keeps the lent block valid.
    ASSERT_EQ(green.size(), image.size());
    std::memcpy(image.data(), green.data(), image.size());
    ASSERT_TRUE(app.LoseAndReset());
    EXPECT_EQ(DrawnColour(app, lent), 0x00FF00u);
}

TEST_F(TextureLoadModesTest, SavedLevelsComeBackAfterAReset)
{
    TextureRequest empty;
    // No file: size, format and levels make an empty texture, kept by saving its levels.
    empty.flags = ReqSize | ReqFormat | ReqLevels;
    empty.width = empty.height = 4;
    empty.levels = 2;
    empty.format = D3DFMT_A8R8G8B8;
    Texture* canvas = manager.GetTexture(empty);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetLoadMode(), SAVE_LEVELS);
    EXPECT_EQ(canvas->GetLevelCount(), 2);

    for (UINT level = 0; level < 2; ++level)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_TRUE(canvas->LockLevel(level, 0, locked));
        // Level 1 is 4 >> 1 = 2 pixels on a side.
        const UINT side = 4 >> level;
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side; ++x)
            {
                // Each texel encodes its place: level 0 at (3, 2) is 0·100 + 3·10 + 2 = 32, and
                // level 1 at (1, 1) is 100 + 10 + 1 = 111, the two values read back after the
                // reset.
                const uint32_t texel = 0xFF000000u | (level * 100 + x * 10 + y);
                // Rows advance by the locked pitch, which can be wider than 4 bytes times the
                // width.
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch) + x * 4, &texel, 4);
            }
        canvas->UnlockLevel(level);
    }
    // Saved after the writes, so what the reset restores holds them.
    ASSERT_TRUE(canvas->SaveLevels());
    ASSERT_TRUE(app.LoseAndReset());
    EXPECT_EQ(Texel(canvas, 3, 2, 0), 0xFF000000u | 32u);
    EXPECT_EQ(Texel(canvas, 1, 1, 1), 0xFF000000u | 111u);
}

TEST_F(TextureLoadModesTest, DeferredTexturesAreMadeOnFirstUse)
{
    WriteFile("far.tga", SolidTga(8, 8, Yellow));
    TextureRequest later = DiskRequest("far.tga", ReqSize | ReqFormat | ReqPool);
    // Deferred: the texture is registered now but made only when something asks for its Direct3D
    // texture.
    later.deferred = true;
    later.width = later.height = 8;
    later.format = D3DFMT_X8R8G8B8;
    later.pool = D3DPOOL_SYSTEMMEM;
    Texture* far = manager.GetTexture(later);
    ASSERT_NE(far, nullptr);

    // The requested setup stands in for the texture until it is made; a reset makes nothing.
    const auto expectNotMadeYet = [&]
    {
        EXPECT_EQ(far->GetSurfaceDesc().Width, 8u);
        EXPECT_EQ(far->GetSurfaceDesc().Height, 8u);
        EXPECT_EQ(far->GetSurfaceDesc().Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(far->GetSurfaceDesc().Pool, D3DPOOL_SYSTEMMEM);
        EXPECT_EQ(far->GetLevelCount(), 0) << "a full chain asked for, none made";
    };
    expectNotMadeYet();
    ASSERT_TRUE(app.LoseAndReset());
    expectNotMadeYet();

    // Asking for the Direct3D texture makes it: an 8×8 full chain has four levels (8, 4, 2, 1),
    // and the deferred bit is cleared.
    ASSERT_NE(far->GetD3DTexture(), nullptr);
    EXPECT_EQ(far->GetLevelCount(), 4);
    EXPECT_EQ(far->GetLoadMode() & LOAD_DEFERRED, 0u);
    EXPECT_EQ(Texel(far, 2, 2) & 0xFFFFFFu, 0xFFFF00u);
}

TEST_F(TextureLoadModesTest, CubeTexturesSurviveAReset)
{
    ASSERT_NO_FATAL_FAILURE(WriteCube("sky.dds", 4));

    TextureRequest request = DiskRequest("sky.dds", ReqLevels | ReqSize);
    request.cube = true;
    request.levels = 1;
    request.width = 4;
    request.height = 99;  // a cube's size is its width
    Texture* sky = manager.GetTexture(request);
    ASSERT_NE(sky, nullptr);
    ASSERT_TRUE(app.LoseAndReset());
    // Everything below is read after the reset.
    IDirect3DCubeTexture9* cube = sky->GetD3DCubeTexture();
    ASSERT_NE(cube, nullptr);
    // For a cube, the base texture is the cube texture itself.
    EXPECT_EQ(sky->GetBaseTexture(), cube);
    EXPECT_EQ(sky->GetSurfaceDesc().Width, 4u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[5], 0xFF000000u | 200u);
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0);
}

TEST_F(TextureLoadModesTest, ImagesAndDescriptionsFromAFolderAndTheArchiveLookTheSameAfterAReset)
{
    varnholm::pack::RarWriter writer;
    // Member names use backslashes, while the requests below use forward slashes and still find
    // them.
    writer.AddMember("Media\\Txt\\roof.tga", SolidTga(4, 4, Blue));
    writer.AddMember("Media\\Txt\\sign.tga", SolidTga(4, 4, Red));
    writer.AddMember("Media\\Txt\\sign-image.tga", SolidTga(4, 4, Yellow));
    const std::string sign = "FileName = \"sign-image.tga\";";
    writer.AddMember("Media\\Txt\\sign.ts", std::vector<uint8_t>(sign.begin(), sign.end()));
    const std::vector<uint8_t> image = writer.Image();
    MediaArchive archive;
    FileRef memory;
    memory.kinds = FileRef::KindMemory;
    memory.block = {image.data(), static_cast<int32_t>(image.size())};
    ASSERT_TRUE(archive.Load(memory));
    FileRef location;
    location.kinds = FileRef::KindArchive;
    location.provider = &archive;
    // The archive becomes a place to search, and Loose below a second one.
    manager.Add(location);

    WriteFile("Loose/wall.tga", SolidTga(4, 4, Red));
    WriteFile("Loose/lamp.tga", SolidTga(4, 4, Blue));
    WriteFile("Loose/lamp-image.tga", SolidTga(4, 4, Green));
    WriteText("Loose/lamp.ts", "FileName = \"lamp-image.tga\";");
    manager.Add(FileRef("Loose"));

    struct Case
    {
        const char* name;
        uint32_t colour;
        uint32_t kind;  // where it was found
    };
    const Case cases[] = {
        {"Media/Txt/roof.tga", 0x0000FF, FileRef::KindArchive},
        {"Media/Txt/sign.tga", 0xFFFF00, FileRef::KindArchive},  // the member sign.ts stands for it
        {"wall.tga", 0xFF0000, FileRef::KindDisk},
        {"lamp.tga", 0x00FF00, FileRef::KindDisk},  // Loose/lamp.ts stands for it
    };
    std::vector<Texture*> textures;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureRequest request = DiskRequest(c.name, ReqTryExtensions);
        // Both kinds may be searched; afterwards the request's kinds hold only the one where the
        // texture was found.
        request.file.kinds = FileRef::KindDisk | FileRef::KindArchive;
        Texture* texture = manager.GetTexture(request);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(request.file.kinds, c.kind);
        EXPECT_EQ(DrawnColour(app, texture), c.colour);
        textures.push_back(texture);
    }
    // Textures from both places are made again by one reset and must draw the same colours.
    ASSERT_TRUE(app.LoseAndReset());
    for (size_t i = 0; i < textures.size(); ++i)
        EXPECT_EQ(DrawnColour(app, textures[i]), cases[i].colour) << cases[i].name;
}

TEST_F(TextureLoadModesTest, RestoringTwiceForOneResetLeavesNothingBehind)
{
    // Default-pool textures must all be gone before a device can be reset:
    // a texture made twice for one reset must have let go of the first.
    WriteFile("glow.tga", SolidTga(4, 4, Green));
    TextureRequest request = DiskRequest("glow.tga", ReqPool);
    request.pool = D3DPOOL_DEFAULT;
    Texture* glow = manager.GetTexture(request);
    ASSERT_NE(glow, nullptr);
    // Two restores before one reset: the second must let go of the first default-pool texture, or
    // the reset below fails.
    ASSERT_TRUE(glow->Restore());
    ASSERT_TRUE(glow->Restore());
    ASSERT_TRUE(app.LoseAndReset());
    EXPECT_EQ(DrawnColour(app, glow), 0x00FF00u);
}

TEST_F(TextureLoadModesTest, DerivedSubTexturesDrawWithTheParentsNewTexture)
{
    WriteFile("skin.tga", SolidTga(8, 8, Blue));
    Texture* skin = Get("skin.tga");
    ASSERT_NE(skin, nullptr);
    TextureRequest piece;
    piece.flags = ReqDirect | ReqSubRect;
    piece.directTexture = skin;
    piece.rect = Rect(0, 0, 4, 4);
    Texture* corner = manager.GetTexture(piece);
    ASSERT_NE(corner, nullptr);

    // Only the device objects are dropped, with no reset, so the next draw finds them unmade.
    app.App().InvalidateDeviceObjects();
    // Whatever asks first, the parent or the sub-texture, the parent's image is made again.
    EXPECT_EQ(DrawnColour(app, corner), 0x0000FFu);
    EXPECT_EQ(corner->GetD3DTexture(), skin->GetD3DTexture());
    // After a full reset the two still share one texture.
    ASSERT_TRUE(app.LoseAndReset());
    EXPECT_EQ(corner->GetD3DTexture(), skin->GetD3DTexture());
    EXPECT_EQ(DrawnColour(app, corner), 0x0000FFu);
}
