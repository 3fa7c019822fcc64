// The texture manager's rules: which file a request finds, when a held
// texture is handed out again and when a new one is made, descriptions beside
// images, derived textures, and failures.

#include <filesystem>
#include <string>
#include <vector>

#include "TextureTest.h"
#include "d3dx9tex.h"
#include "data/FilePath.h"

namespace
{

using TextureManagerTest = TextureTest;

std::string ExtensionOf(const TextureRequest& request)
{
    return GetExtension(request.file.path).Text();
}

}  // namespace

TEST_F(TextureManagerTest, OtherExtensionsAreTriedInTheirOrder)
{
    struct Case
    {
        const char* requested;
        std::vector<std::string> present;  // extensions written beside each other
        uint32_t flags;
        const char* found;  // extension of the file loaded; "" for none
    };
    const Case cases[] = {
        // The JPEG name first, then the TGA (swapped into the JPEG's place).
        {"a.jpg", {"tga"}, ReqTryExtensions, "tga"},
        {"b.jpg", {"jpg", "tga"}, ReqTryExtensions, "jpg"},
        // After "png" (first) comes "jpg": "tga" went to the png's place at the end.
        {"c.png", {"tga", "jpg"}, ReqTryExtensions, "jpg"},
        {"d.png", {"tga", "png"}, ReqTryExtensions, "png"},
        // An extension not in the list (upper case is not recognised) goes first
        // and "tga" last, after "bmp".
        {"e.PNG", {"tga", "bmp"}, ReqTryExtensions, "bmp"},
        {"f.dds", {"tga"}, ReqTryExtensions, "tga"},
        // Without the flag only the name itself.
        {"g.jpg", {"tga"}, 0, ""},
        {"h.tga", {"tga"}, 0, "tga"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        const std::string title = GetFileTitle(c.requested).Text();
        for (const std::string& extension : c.present)
            WriteFile(title + "." + extension, SolidImage(extension, 4, 4, Red));
        TextureRequest request = DiskRequest(c.requested, c.flags);
        Texture* texture = manager.GetTexture(request);
        if (*c.found == '\0')
        {
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(ExtensionOf(request), c.found);
        EXPECT_EQ(request.file.kinds, FileRef::KindDisk);

        // The same request again is answered from the cache.
        TextureRequest again = DiskRequest(c.requested, c.flags);
        EXPECT_EQ(manager.GetTexture(again), texture);
    }
    EXPECT_EQ(manager.TextureCount(), 7);
}

TEST_F(TextureManagerTest, EachDifferingConstraintMakesAnotherTextureUnderTheSameName)
{
    WriteFile("wall.tga", SolidTga(8, 8, Red));
    struct Case
    {
        const char* name;
        void (*base)(TextureRequest&);     // constraints of the texture made first
        void (*variant)(TextureRequest&);  // one constraint differing from it
    };
    const auto none = [](TextureRequest&) {};
    const Case cases[] = {
        {"format", none,
         [](TextureRequest& r)
         {
             r.flags |= ReqFormat;
             r.format = D3DFMT_X8R8G8B8;
         }},
        {"colour key", none,
         [](TextureRequest& r)
         {
             r.flags |= ReqColorKey;
             r.colorKey = Red;
         }},
        {"size", none,
         [](TextureRequest& r)
         {
             r.flags |= ReqSize;
             r.width = r.height = 4;
         }},
        {"usage",
         [](TextureRequest& r)
         {
             r.flags |= ReqPool;
             r.pool = D3DPOOL_SYSTEMMEM;
         },
         [](TextureRequest& r)
         {
             r.flags |= ReqPool | ReqUsage;
             r.pool = D3DPOOL_SYSTEMMEM;
             r.usage = D3DUSAGE_DYNAMIC;
         }},
        {"pool", none,
         [](TextureRequest& r)
         {
             r.flags |= ReqPool;
             r.pool = D3DPOOL_SYSTEMMEM;
         }},
        {"filters", none,
         [](TextureRequest& r)
         {
             r.flags |= ReqFilter;
             r.filter = D3DX_FILTER_NONE;
             r.mipFilter = D3DX_FILTER_BOX;
         }},
        {"levels", none,
         [](TextureRequest& r)
         {
             r.flags |= ReqLevels;
             r.levels = 1;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureManager own;
        TextureRequest first = DiskRequest("wall.tga", ReqNoDescription);
        c.base(first);
        Texture* a = own.GetTexture(first);
        ASSERT_NE(a, nullptr);

        TextureRequest second = DiskRequest("wall.tga", ReqNoDescription);
        c.variant(second);
        Texture* b = own.GetTexture(second);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b, a);
        const TextureManager::TextureSet* under = own.TexturesUnder(FileRef("wall.tga"));
        ASSERT_NE(under, nullptr);
        EXPECT_EQ(under->count, 2);

        // Each is found again by its own constraints.
        TextureRequest secondAgain = DiskRequest("wall.tga", ReqNoDescription);
        c.variant(secondAgain);
        EXPECT_EQ(own.GetTexture(secondAgain), b);
        TextureRequest firstAgain = DiskRequest("wall.tga", ReqNoDescription);
        c.base(firstAgain);
        firstAgain.flags |= second.flags & ReqConstraintMask;
        firstAgain.format = a->GetSurfaceDesc().Format;
        firstAgain.colorKey = a->GetColorKey();
        firstAgain.width = static_cast<int32_t>(a->GetSurfaceDesc().Width);
        firstAgain.height = static_cast<int32_t>(a->GetSurfaceDesc().Height);
        firstAgain.usage = a->GetSurfaceDesc().Usage;
        firstAgain.pool = a->GetSurfaceDesc().Pool;
        firstAgain.filter = a->GetFilter();
        firstAgain.mipFilter = a->GetMipFilter();
        firstAgain.levels = a->GetLevelCount();
        EXPECT_EQ(own.GetTexture(firstAgain), a);
    }
}

TEST_F(TextureManagerTest, TwoDimensionalAndCubeRequestsNeverShareATexture)
{
    // A cube file: six faces of 4 x 4.
    ASSERT_NO_FATAL_FAILURE(WriteCube("sky.dds", 4));
    WriteFile("flat.tga", SolidTga(4, 4, Red));

    TextureRequest cube = DiskRequest("sky.dds");
    cube.cube = true;
    Texture* sky = manager.GetTexture(cube);
    ASSERT_NE(sky, nullptr);
    ASSERT_TRUE(sky->IsCube());
    EXPECT_NE(sky->GetD3DCubeTexture(), nullptr);

    // A 2D request for the same file is not handed the cube texture.
    Texture* flatSky = Get("sky.dds");
    ASSERT_NE(flatSky, nullptr);
    EXPECT_NE(flatSky, sky);
    EXPECT_FALSE(flatSky->IsCube());

    // A cube request for a flat image fails rather than take the cached 2D texture.
    ASSERT_NE(Get("flat.tga"), nullptr);
    TextureRequest flatCube = DiskRequest("flat.tga");
    flatCube.cube = true;
    EXPECT_EQ(manager.GetTexture(flatCube), nullptr);
}

TEST_F(TextureManagerTest, ACubeRequestIsServedFromTheCacheWhateverHeightItNames)
{
    // A cube is made at the request's width alone; were the height compared, a request whose
    // height differs from its width could never be served from the cache and every such request
    // would make (and keep) one more copy of the cube.
    ASSERT_NO_FATAL_FAILURE(WriteCube("sky.dds", 4));
    const auto sized = [](int32_t width, int32_t height)
    {
        TextureRequest request = DiskRequest("sky.dds", ReqSize);
        request.cube = true;
        request.width = width;
        request.height = height;
        return request;
    };

    TextureRequest first = sized(4, 99);
    Texture* sky = manager.GetTexture(first);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetSurfaceDesc().Width, 4u);
    EXPECT_EQ(sky->GetSurfaceDesc().Height, 4u);
    TextureRequest again = sized(4, 99);
    EXPECT_EQ(manager.GetTexture(again), sky);
    TextureRequest square = sized(4, 4);
    EXPECT_EQ(manager.GetTexture(square), sky);
    EXPECT_EQ(manager.TextureCount(), 1);

    // The width still counts.
    TextureRequest wider = sized(8, 8);
    Texture* larger = manager.GetTexture(wider);
    ASSERT_NE(larger, nullptr);
    EXPECT_NE(larger, sky);
    EXPECT_EQ(manager.TextureCount(), 2);
}

TEST_F(TextureManagerTest, FindOnlyNeverMakesAndSkipCacheAlwaysMakes)
{
    WriteFile("stone.tga", SolidTga(4, 4, Red));
    TextureRequest lookOnly = DiskRequest("stone.tga");
    lookOnly.findOnly = true;
    EXPECT_EQ(manager.GetTexture(lookOnly), nullptr);
    EXPECT_EQ(manager.TextureCount(), 0);

    Texture* stone = Get("stone.tga");
    ASSERT_NE(stone, nullptr);
    lookOnly = DiskRequest("stone.tga");
    lookOnly.findOnly = true;
    EXPECT_EQ(manager.GetTexture(lookOnly), stone);

    TextureRequest fresh = DiskRequest("stone.tga");
    fresh.skipCache = true;
    Texture* second = manager.GetTexture(fresh);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, stone);
    EXPECT_EQ(manager.TextureCount(), 2);
    EXPECT_EQ(manager.TexturesUnder(FileRef("stone.tga"))->count, 2);
}

TEST_F(TextureManagerTest, HandedOutTexturesCarryAReference)
{
    WriteFile("moss.tga", SolidTga(4, 4, Green));
    Texture* moss = Get("moss.tga");
    ASSERT_NE(moss, nullptr);
    EXPECT_EQ(moss->GetRefCount(), 1);
    EXPECT_EQ(Get("moss.tga"), moss);
    EXPECT_EQ(moss->GetRefCount(), 2);
}

TEST_F(TextureManagerTest, ADescriptionBesideAnImageStandsForIt)
{
    WriteFile("lamp.tga", SolidTga(4, 4, Red));
    WriteFile("lamp-lit.tga", SolidTga(4, 4, Green));
    WriteText("lamp.ts", "FileName = \"lamp-lit.tga\";");
    WriteFile("town/roof.tga", SolidTga(4, 4, Red));
    WriteFile("town/roof-snow.tga", SolidTga(4, 4, White));
    WriteText("town/roof.ts", "FileName = \"roof-snow.tga\";");
    WriteText("broken.ts", "FileName = \"missing.tga\";");
    WriteFile("broken.tga", SolidTga(4, 4, Red));

    struct Case
    {
        const char* name;
        uint32_t flags;
        uint32_t colour;  // 0: no texture
    };
    const Case cases[] = {
        {"lamp.tga", 0, Green},              // a bare name: the description in the same folder
        {"town/roof.tga", 0, White},         // in a folder
        {"lamp.tga", ReqNoDescription, Red},  // asked not to look
        {"town/roof.tga", ReqNoDescription, Red},
        {"lamp.ts", 0, Green},    // the description asked for by name
        {"broken.tga", 0, 0},     // a description that fails hides its image
        {"broken.tga", ReqNoDescription, Red},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.flags != 0 ? " without description" : ""));
        Texture* texture = Get(c.name, c.flags);
        if (c.colour == 0)
        {
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Texel(texture, 1, 1), c.colour);
    }
    // The image asked for and the description asked for by name are one texture.
    EXPECT_EQ(Get("lamp.tga"), Get("lamp.ts"));
}

TEST_F(TextureManagerTest, DirectRequestsDeriveFromTheGivenTexture)
{
    WriteFile("skin.tga", SolidTga(16, 16, Red));
    Texture* skin = Get("skin.tga");
    ASSERT_NE(skin, nullptr);

    TextureRequest none;
    none.flags = ReqDirect | ReqSubRect;
    EXPECT_EQ(manager.GetTexture(none), nullptr);

    TextureRequest plain;
    plain.flags = ReqDirect;
    plain.directTexture = skin;
    EXPECT_EQ(manager.GetTexture(plain), skin);

    TextureRequest corner;
    corner.flags = ReqDirect | ReqSubRect;
    corner.directTexture = skin;
    corner.rect = Rect(0, 0, 8, 8);
    Texture* piece = manager.GetTexture(corner);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->Parent(), skin);
    EXPECT_EQ(piece->GetSize().width, 8);
    // A sub-texture made for a rectangle covers the whole parent image.
    EXPECT_EQ(piece->GetUvRect(), UvRect{});
    EXPECT_EQ(piece->GetD3DTexture(), skin->GetD3DTexture());

    TextureRequest other = corner;
    other.rect = Rect(8, 8, 16, 16);
    Texture* otherPiece = manager.GetTexture(other);
    ASSERT_NE(otherPiece, nullptr);
    EXPECT_NE(otherPiece, piece);
    // Both are found again by their rectangles, though they share the empty Id.
    EXPECT_EQ(manager.GetTexture(corner), piece);
    EXPECT_EQ(manager.GetTexture(other), otherPiece);

    TextureRequest lookOnly = corner;
    lookOnly.rect = Rect(4, 4, 12, 12);
    lookOnly.findOnly = true;
    EXPECT_EQ(manager.GetTexture(lookOnly), nullptr);
    // Derived textures are not the manager's: they belong to the texture.
    EXPECT_EQ(manager.TextureCount(), 1);
}

TEST_F(TextureManagerTest, FailuresGiveNullAndRegisterNothing)
{
    WriteText("garbage.png", "this is not an image");
    WriteFile("good.tga", SolidTga(4, 4, Red));
    EXPECT_EQ(Get("missing.tga"), nullptr);
    EXPECT_EQ(Get("missing.tga", ReqTryExtensions), nullptr);
    EXPECT_EQ(Get("garbage.png"), nullptr);
    EXPECT_EQ(manager.TextureCount(), 0);

    // Without a device nothing can be made.
    app.App().ReleaseDevice();
    ASSERT_EQ(CurrentDevice, nullptr);
    EXPECT_EQ(Get("good.tga"), nullptr);
    EXPECT_EQ(manager.TextureCount(), 0);
    EXPECT_EQ(manager.TexturesUnder(FileRef("good.tga")), nullptr);
}

TEST_F(TextureManagerTest, UnregisteredTexturesAreTheCallersAndRegistrationNamesTextures)
{
    WriteFile("height.tga", SolidTga(4, 4, Red));
    Texture* height = Get("height.tga");
    ASSERT_NE(height, nullptr);
    EXPECT_TRUE(manager.Unregister(height));
    EXPECT_FALSE(manager.Unregister(height));
    EXPECT_EQ(manager.TexturesUnder(FileRef("height.tga")), nullptr);
    EXPECT_EQ(manager.TextureCount(), 0);

    // Registered again under another name, it is found under that name.
    manager.Register(height, FileRef("height_normal"));
    manager.Register(height, FileRef("height_normal"));
    EXPECT_EQ(manager.TexturesUnder(FileRef("height_normal"))->count, 1);
    EXPECT_EQ(manager.TextureCount(), 1);
}
