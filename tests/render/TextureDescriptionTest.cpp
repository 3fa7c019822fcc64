// Texture description files: what their keys make, sub-texture rectangles,
// atlases packed and drawn before and after a reset, and descriptions that fail.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "TextureTest.h"
#include "d3dx9tex.h"

namespace
{

class TextureDescriptionTest : public TextureTest
{
protected:
    // Loads text as a description file of its own name through a fresh request.
    Texture* LoadDescription(const std::string& name, const std::string& text)
    {
        WriteText(name, text);
        return Get(name);
    }

    // What the texture draws over the screen with its own texture transform, at a point as 0xRRGGBB.
    uint32_t DrawnAt(Texture* texture, int x, int y)
    {
        // Drawn with its own transform, a sub-texture fills the screen with just its rectangle of
        // the shared image.
        app.DrawTexture(texture->GetD3DTexture(), texture->GetTextureTransform());
        return RgbOf(app.PixelAt(x, y));
    }

    // Whether the whole screen shows one colour (checked at the corners, inset, and the centre).
    ::testing::AssertionResult DrawsOnly(Texture* texture, uint32_t rgb)
    {
        app.DrawTexture(texture->GetD3DTexture(), texture->GetTextureTransform());
        // Width - 2 is one pixel in from the far edge, matching the inset of 1 at the near edge.
        const int last = OffscreenApplication::Width - 2;
        const std::pair<int, int> points[] = {{1, 1}, {last, 1}, {1, last}, {last, last}, {32, 32}};
        for (const auto& [x, y] : points)
        {
            const uint32_t seen = RgbOf(app.PixelAt(x, y));
            if (seen != rgb)
                return ::testing::AssertionFailure() << std::hex << "0x" << seen << " at " << std::dec << x
                                                     << "," << y << " instead of 0x" << std::hex << rgb;
        }
        return ::testing::AssertionSuccess();
    }
};

// Eight upper-case hex digits, so a failed colour-key comparison prints both keys as readable
// ARGB, for example FFFF0000.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace

TEST_F(TextureDescriptionTest, KeysSetHowTheTextureIsMade)
{
    // A 6×6 image, not a power of two, which the default cases load at 8×8.
    WriteFile("img.tga", SolidTga(6, 6, Red));
    struct Case
    {
        const char* text;
        bool loads;
        uint32_t mode;
        UINT width, height;
        int32_t levels;
        D3DFORMAT format;
        D3DPOOL pool;
        DWORD filter, mipFilter;
        D3DCOLOR colorKey;
        DWORD usage;
    };
    // Worked values: 6×6 rounds up to 8×8; Levels = 0 asks for the full chain 8, 4, 2, 1, four
    // levels; 4294901760 is 0xFFFF0000; object(r = 255, b = 255) gives 0xFFFF00FF; in array(1, 2,
    // 259) the last keeps its low 8 bits, 259 - 256 = 3, so 0xFF010203. With no image the size
    // falls back to 256×256; InitFlags SAVE_DATA joins the SAVE_LEVELS an empty texture gets;
    // lowercase filename is no key, so no image is read.
    const Case cases[] = {
        // The defaults with an image: one level, linear, box mips, managed, kept bytes; the
        // size rounded up to a power of two.
        {"FileName = \"img.tga\";", true, SAVE_DATA, 8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
         D3DX_FILTER_BOX, 0, 0},
        {"FileName = \"img.tga\"; Levels = 0; Filter = \"D3DX_FILTER_NONE\"; MipFilter = \"D3DX_FILTER_TRIANGLE\";"
         "Pool = \"D3DPOOL_SYSTEMMEM\"; Format = \"D3DFMT_X8R8G8B8\";",
         true, SAVE_DATA, 8, 8, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, D3DX_FILTER_NONE, D3DX_FILTER_TRIANGLE, 0,
         0},
        {"FileName = \"img.tga\"; Width = 4; Height = 4;", true, SAVE_DATA, 4, 4, 1, D3DFMT_A8R8G8B8,
         D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_BOX, 0, 0},
        // Colour keys: a number, or components (low 8 bits, missing ones 0, opaque alpha).
        {"FileName = \"img.tga\"; ColorKey = 4294901760;", true, SAVE_DATA, 8, 8, 1, D3DFMT_A8R8G8B8,
         D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_BOX, 0xFFFF0000, 0},
        {"FileName = \"img.tga\"; ColorKey = object(r = 255, b = 255);", true, SAVE_DATA, 8, 8, 1,
         D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_BOX, 0xFFFF00FF, 0},
        {"FileName = \"img.tga\"; ColorKey = array(1, 2, 259);", true, SAVE_DATA, 8, 8, 1, D3DFMT_A8R8G8B8,
         D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_BOX, 0xFF010203, 0},
        // Without an image: an empty texture whose levels are kept.
        {"Width = 32; Height = 16; Format = \"D3DFMT_X8R8G8B8\";", true, SAVE_LEVELS, 32, 16, 1, D3DFMT_X8R8G8B8,
         D3DPOOL_MANAGED, D3DX_FILTER_BOX, D3DX_FILTER_BOX, 0, 0},
        // A width without a height is no size.
        {"Width = 32;", true, SAVE_LEVELS, 256, 256, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_BOX,
         D3DX_FILTER_BOX, 0, 0},
        {"InitFlags = \"SAVE_DATA\"; Width = 8; Height = 8; Usage = \"D3DUSAGE_DYNAMIC\";"
         "Pool = \"D3DPOOL_SYSTEMMEM\";",
         true, SAVE_DATA | SAVE_LEVELS, 8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3DX_FILTER_BOX,
         D3DX_FILTER_BOX, 0, D3DUSAGE_DYNAMIC},
        // Unknown names keep the defaults; key names are exact.
        {"Width = 4; Height = 4; Pool = \"managed\"; Usage = \"dynamic\"; filename = \"img.tga\";", true,
         SAVE_LEVELS, 4, 4, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_BOX, D3DX_FILTER_BOX, 0, 0},
        // Bytes from memory cannot be read again by name; a missing image fails.
        {"FileName = \"img.tga\"; InitFlags = \"SAVE_NAME\";", false, 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, 0, 0,
         0, 0},
        {"FileName = \"missing.tga\";", false, 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, 0, 0, 0, 0},
    };
    // The index gives each case a file of its own, case0.ts onward.
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Texture* texture = LoadDescription("case" + std::to_string(index++) + ".ts", c.text);
        // A failing description must yield null, not a partly made texture.
        if (!c.loads)
        {
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetLoadMode(), c.mode);
        EXPECT_EQ(texture->GetSurfaceDesc().Width, c.width);
        EXPECT_EQ(texture->GetSurfaceDesc().Height, c.height);
        EXPECT_EQ(texture->GetLevelCount(), c.levels);
        EXPECT_EQ(texture->GetSurfaceDesc().Format, c.format);
        EXPECT_EQ(texture->GetSurfaceDesc().Pool, c.pool);
        EXPECT_EQ(texture->GetSurfaceDesc().Usage, c.usage);
        // Filters are compared only for textures made from an image; for empty textures the case
        // values go unchecked.
        if (c.mode == SAVE_DATA)
        {
            EXPECT_EQ(texture->GetFilter(), c.filter);
            EXPECT_EQ(texture->GetMipFilter(), c.mipFilter);
        }
        EXPECT_EQ(Hex(texture->GetColorKey()), Hex(c.colorKey));
    }

    // An empty node makes no Direct3D texture at all.
    Texture* group = LoadDescription("group.ts", "Empty = 1;");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsEmpty());
    EXPECT_EQ(group->GetD3DTexture(), nullptr);
    // The reset must leave the empty node without a texture too, rather than making one.
    ASSERT_TRUE(app.LoseAndReset());
    EXPECT_EQ(group->GetD3DTexture(), nullptr);
}

TEST_F(TextureDescriptionTest, SubNodesTakeTheirRectanglesIdsAndDelays)
{
    // The root's Delay of 70 passes to every sub-node without its own; e keeps its 40 and is known
    // only by the id renamed.
    Texture* root = LoadDescription("parts.ts",
                                    "Width = 256; Height = 256; Delay = 70;"
                                    "Subs = object("
                                    "  a = object(Empty = 1, x1 = 0, y1 = 0, w = 64, h = 32),"
                                    "  b = object(Empty = 1, Rect = array(10, 20, 30, 40)),"
                                    "  c = object(Empty = 1, x1 = 5, y1 = 6, x2 = 7, y2 = 8, ParentSpace = 0),"
                                    "  d = object(Empty = 1, Rect = array(1, 2), x2 = 50, y2 = 60),"
                                    "  e = object(Empty = 1, Id = \"renamed\", Delay = 40),"
                                    "  f = object(Empty = 1, x1 = 3, y1 = 4, w = 5)"
                                    ");");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetId(), "");
    EXPECT_EQ(root->GetFrameDelay(), 70);
    struct Case
    {
        const char* id;
        Rect rect;
        bool parentSpace;
        int32_t delay;
    };
    // Worked rectangles: a's x1, y1, w, h give (0, 0, 0 + 64, 0 + 32); d takes x1, y1 from a
    // two-item Rect and x2, y2 from its own keys, giving (1, 2, 50, 60). c has a rectangle but
    // ParentSpace = 0; e and f have no rectangle, so neither is in parent space.
    const Case cases[] = {
        {"a", Rect(0, 0, 64, 32), true, 70},
        {"b", Rect(10, 20, 30, 40), true, 70},
        {"c", Rect(5, 6, 7, 8), false, 70},
        {"d", Rect(1, 2, 50, 60), true, 70},
        {"renamed", Rect(0, 0, 0, 0), false, 40},
        // Half a size is no rectangle.
        {"f", Rect(0, 0, 0, 0), false, 70},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Texture* sub = root->FindSubTexture(c.id);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->GetId(), c.id);
        EXPECT_EQ(sub->Parent(), root);
        EXPECT_EQ(sub->GetRect().left, c.rect.left);
        EXPECT_EQ(sub->GetRect().top, c.rect.top);
        EXPECT_EQ(sub->GetRect().right, c.rect.right);
        EXPECT_EQ(sub->GetRect().bottom, c.rect.bottom);
        EXPECT_EQ(sub->IsParentSpace(), c.parentSpace);
        EXPECT_EQ(sub->GetFrameDelay(), c.delay);
        EXPECT_EQ(sub->GetPlacementState(), 0);
    }
    // Once Id renames a node, its key e no longer finds it.
    EXPECT_EQ(root->FindSubTexture("e"), nullptr);
    // a's UV rectangle is its pixels over the 256×256 root: 64 / 256 = 0.25 and 32 / 256 = 0.125.
    EXPECT_EQ(root->FindSubTexture("a")->GetUvRect(), (UvRect{0.0f, 0.0f, 0.25f, 0.125f}));
    // c is not in parent space, so its UV rectangle is empty despite its pixel rectangle.
    EXPECT_EQ(root->FindSubTexture("c")->GetUvRect(), UvRect{});
}

TEST_F(TextureDescriptionTest, FourImagesPackIntoTheQuadrantsAndEachDrawsOnlyItsOwn)
{
    // The colours carry alpha, which the comparisons mask off with 0xFFFFFF.
    const uint32_t colours[] = {Red, Green, Blue, Yellow};
    std::string subs;
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "q" + std::to_string(i + 1);
        WriteFile(name + ".tga", SolidTga(128, 128, colours[i]));
        // ParentSpace = 1 gives each 128×128 image a place in the parent, and four of them fill
        // the 256×256 atlas exactly.
        subs += (i > 0 ? ", " : "") + name + " = object(FileName = \"" + name + ".tga\", ParentSpace = 1)";
    }
    Texture* atlas = LoadDescription(
        "atlas.ts", "Width = 256; Height = 256; Format = \"D3DFMT_A8R8G8B8\"; Subs = object(" + subs + ");");
    ASSERT_NE(atlas, nullptr);

    // Expected places, in the order of the sub-nodes: q1 top-left, q2 top-right, q3 bottom-left,
    // q4 bottom-right.
    const Rect quadrants[] = {Rect(0, 0, 128, 128), Rect(128, 0, 256, 128), Rect(0, 128, 128, 256),
                              Rect(128, 128, 256, 256)};
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "loaded" : "after a reset");
        for (int i = 0; i < 4; ++i)
        {
            Texture* quadrant = atlas->FindSubTexture(("q" + std::to_string(i + 1)).c_str());
            ASSERT_NE(quadrant, nullptr);
            EXPECT_TRUE(quadrant->GetRect().Equals(quadrants[i])) << i;
            // Every quadrant shares the atlas's Direct3D texture, so what each draws comes from
            // its texture transform.
            EXPECT_EQ(quadrant->GetD3DTexture(), atlas->GetD3DTexture());
            EXPECT_TRUE(DrawsOnly(quadrant, colours[i] & 0xFFFFFF)) << i;
        }
        // The atlas itself shows all four.
        app.DrawTexture(atlas->GetD3DTexture());
        // Sampled once in each quarter of the screen, the whole atlas shows the four colours laid
        // out like the quadrants.
        EXPECT_EQ(RgbOf(app.PixelAt(16, 16)), 0xFF0000u);
        EXPECT_EQ(RgbOf(app.PixelAt(48, 16)), 0x00FF00u);
        EXPECT_EQ(RgbOf(app.PixelAt(16, 48)), 0x0000FFu);
        EXPECT_EQ(RgbOf(app.PixelAt(48, 48)), 0xFFFF00u);
        if (round == 0)
        {
            // The reset makes the second round check that the packed images are put back in the
            // same places.
            ASSERT_TRUE(app.LoseAndReset());
        }
    }
}

TEST_F(TextureDescriptionTest, AtlasPlacementFollowsCornersAndNeighbours)
{
    struct Case
    {
        const char* name;
        std::string subs;                                  // sub-nodes in order
        std::vector<std::pair<const char*, Rect>> placed;  // where they go; none: the description fails
    };
    // Builds a side×side sub-node; parentSpace 0 gives it an image of its own instead of a place
    // in the parent.
    auto square = [](const char* id, int side, int parentSpace = 1)
    {
        return std::string(id) + " = object(Width = " + std::to_string(side) + ", Height = " +
               std::to_string(side) + ", ParentSpace = " + std::to_string(parentSpace) + ")";
    };
    // Worked placement of 64-pixel squares in a 256×256 parent: a at (0, 0), b below it at (0,
    // 64), c beside a at (64, 0). A 512 square is larger than 256 on both axes, so the description
    // fails.
    const Case cases[] = {
        {"one square goes to the first corner", square("a", 64), {{"a", Rect(0, 0, 64, 64)}}},
        {"a second goes below the first, sharing two corners", square("a", 64) + "," + square("b", 64),
         {{"a", Rect(0, 0, 64, 64)}, {"b", Rect(0, 64, 64, 128)}}},
        {"a third fills the corner beside them", square("a", 64) + "," + square("b", 64) + "," + square("c", 64),
         {{"a", Rect(0, 0, 64, 64)}, {"b", Rect(0, 64, 64, 128)}, {"c", Rect(64, 0, 128, 64)}}},
        // A sub-texture with an image of its own takes no room in the parent's.
        {"an own image is no obstacle", square("own", 64, 0) + "," + square("a", 64),
         {{"own", Rect(0, 0, 64, 64)}, {"a", Rect(0, 0, 64, 64)}}},
        // Counted, it would cover every place and the whole description would fail.
        {"an own image the parent's size leaves all of it free", square("own", 256, 0) + "," + square("a", 64),
         {{"own", Rect(0, 0, 256, 256)}, {"a", Rect(0, 0, 64, 64)}}},
        {"larger than the parent finds no room", square("a", 512), {}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture* atlas = LoadDescription("place" + std::to_string(index++) + ".ts",
                                         "Width = 256; Height = 256; Subs = object(" + c.subs + ");");
        // An empty placed list marks a description that must fail.
        if (c.placed.empty())
        {
            EXPECT_EQ(atlas, nullptr);
            continue;
        }
        ASSERT_NE(atlas, nullptr);
        for (const auto& [id, expected] : c.placed)
        {
            Texture* sub = atlas->FindSubTexture(id);
            ASSERT_NE(sub, nullptr);
            const Rect& r = sub->GetRect();
            EXPECT_TRUE(r.Equals(expected)) << id << " at " << r.left << "," << r.top << "," << r.right << ","
                                            << r.bottom;
        }
    }
}

TEST_F(TextureDescriptionTest, ASubTextureInTheWayIsPushedAsideAtItsOwnSize)
{
    // The explicitly placed square sits in the middle; the wide strip can only
    // go where it overlaps it, so the square moves below the strip.
    WriteFile("square.tga", SolidTga(64, 64, Red));
    WriteFile("strip.tga", SolidTga(128, 64, Green));
    // square claims (32, 32)–(96, 96). The 64-high strip spans the full width of 128, and wherever
    // it goes vertically its rows cross square's rows 32–95; it takes (0, 0, 128, 64) and square
    // moves to (0, 64, 64, 128), still 64×64.
    Texture* atlas = LoadDescription("pushed.ts", "Width = 128; Height = 128; Subs = object("
                                                  "  square = object(FileName = \"square.tga\", x1 = 32, y1 = 32,"
                                                  "                  w = 64, h = 64),"
                                                  "  strip = object(FileName = \"strip.tga\", ParentSpace = 1)"
                                                  ");");
    ASSERT_NE(atlas, nullptr);
    Texture* square = atlas->FindSubTexture("square");
    Texture* strip = atlas->FindSubTexture("strip");
    ASSERT_NE(square, nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->GetRect().Equals(Rect(0, 0, 128, 64)));
    EXPECT_TRUE(square->GetRect().Equals(Rect(0, 64, 64, 128)));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "loaded" : "after a reset");
        // The pixels are checked in both rounds, so after the reset the square must still be drawn
        // at its moved place, not at the one in the description.
        EXPECT_TRUE(DrawsOnly(square, 0xFF0000));
        EXPECT_TRUE(DrawsOnly(strip, 0x00FF00));
        EXPECT_EQ(DrawnAt(atlas, 48, 48), 0u) << "nothing is left where the square was";
        if (round == 0)
        {
            ASSERT_TRUE(app.LoseAndReset());
        }
    }
}

TEST_F(TextureDescriptionTest, AFailingSubNodeFailsTheWholeDescription)
{
    WriteFile("good.tga", SolidTga(8, 8, Red));
    // good loads, but bad names a missing image, so the whole atlas comes back null.
    EXPECT_EQ(LoadDescription("bad.ts", "Width = 64; Height = 64; Subs = object("
                                        "  good = object(FileName = \"good.tga\", ParentSpace = 1),"
                                        "  bad = object(FileName = \"missing.tga\", ParentSpace = 1));"),
              nullptr);
    // Neither the parent nor the good sub-node stays in the manager.
    EXPECT_EQ(manager.TextureCount(), 0);
    // Nothing of it is left to restore.
    EXPECT_TRUE(app.LoseAndReset());
}

TEST_F(TextureDescriptionTest, SubTexturesSharingAnIdAreAllKeptAndTheLatestAnswers)
{
    WriteFile("one.tga", SolidTga(8, 8, Red));
    WriteFile("two.tga", SolidTga(8, 8, Green));
    {
        // A manager of its own, destroyed at the end of this block together with its textures.
        TextureManager own;
        // Both sub-nodes get the id same, at opposite 8×8 corners of the 16×16 parent.
        WriteText("twins.ts", "Width = 16; Height = 16; Subs = object("
                              "  one = object(FileName = \"one.tga\", Id = \"same\", x1 = 0, y1 = 0, w = 8, h = 8),"
                              "  two = object(FileName = \"two.tga\", Id = \"same\", x1 = 8, y1 = 8, w = 8, h = 8));");
        TextureRequest request = DiskRequest("twins.ts");
        Texture* twins = own.GetTexture(request);
        ASSERT_NE(twins, nullptr);
        Texture* latest = twins->FindSubTexture("same");
        ASSERT_NE(latest, nullptr);
        // The shared id finds two, the later node, whose rectangle starts at x = 8.
        EXPECT_EQ(latest->GetRect().left, 8);
        // Both are drawn into the parent, and again after a reset.
        for (int round = 0; round < 2; ++round)
        {
            // Texel (2, 2) lies in one's rectangle and (10, 10) in two's, so both images are in
            // the parent's texture, before and after the reset.
            EXPECT_EQ(Texel(twins, 2, 2) & 0xFFFFFF, 0xFF0000u);
            EXPECT_EQ(Texel(twins, 10, 10) & 0xFFFFFF, 0x00FF00u);
            if (round == 0)
            {
                ASSERT_TRUE(app.LoseAndReset());
            }
        }
    }
    // Both went with their parent: nothing stays registered to be restored.
    EXPECT_TRUE(app.LoseAndReset());
}
