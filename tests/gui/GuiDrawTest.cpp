// The GUI drawn on the offscreen device: window meshes through the
// WindowManager, text boxes with the fixture font, and skin tiles. Pixels are
// read back and judged as the eye would; with VARNHOLM_FRAME_DIR set every
// frame is also written there as a PNG.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FixtureFont.h"
#include "GuiTestSupport.h"
#include "render/OffscreenApplication.h"
#include "d3d9_testing.h"
#include "data/TempFolder.h"
#include "device/CurrentDevice.h"
#include "gui/GuiMesh.h"
#include "gui/SkinnedWindow.h"
#include "gui/TextBox.h"
#include "gui/WindowManager.h"
#include "render/TextureManager.h"
#include "platform/d3dx9/image_fixtures.h"
#include "scene/MeshRenderable.h"

namespace
{

using varnholm::d3dx9::fixtures::MakePng;

constexpr int kScreenWidth = 160;
constexpr int kScreenHeight = 96;
constexpr D3DCOLOR kClear = D3DCOLOR_XRGB(0, 90, 0);

struct Rgb
{
    int r = 0, g = 0, b = 0;
    bool Near(int red, int green, int blue, int tolerance = 12) const
    {
        return std::abs(r - red) <= tolerance && std::abs(g - green) <= tolerance && std::abs(b - blue) <= tolerance;
    }
    bool IsClear() const { return Near(0, 90, 0, 4); }
};

std::string PngText(int width, int height, const std::vector<std::uint32_t>& argb)
{
    const std::vector<std::uint8_t> png =
        MakePng(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), argb, true);
    return std::string(png.begin(), png.end());
}

// A window drawn as one flat quad over its rectangle through a mesh from the
// manager: opaque (shared per material set) or transparent (its tree's own).
class QuadWindow : public Window
{
public:
    QuadWindow(D3DCOLOR color, bool transparent) : color_(color), transparent_(transparent) {}

    bool Update() override
    {
        if (!mesh.HasMesh())
        {
            MaterialSet materials;
            materials.layers[0].stages[0].SetAlphaSource(transparent_ ? 4 : 0);
            if (!mesh.Create(materials, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20))
                return false;
        }
        mesh.SetZ(DepthOffset());
        if (!mesh.Reserve(120))
            return false;
        Rect rect;
        Rect clip;
        GetAbsoluteRect(rect, clip);
        WriteQuad(rect, TheWindowManager.LayerToDepth(AbsoluteDepth()));
        return Window::Update();
    }

    GuiMesh mesh{this};

private:
    void WriteQuad(const Rect& rect, float z)
    {
        struct Vertex
        {
            float x, y, z, rhw;
            D3DCOLOR color;
        };
        const float l = static_cast<float>(rect.x) - 0.5f;
        const float t = static_cast<float>(rect.y) - 0.5f;
        const float r = static_cast<float>(rect.x + rect.width) - 0.5f;
        const float b = static_cast<float>(rect.y + rect.height) - 0.5f;
        const Vertex quad[6] = {{l, t, z, 1, color_}, {r, t, z, 1, color_}, {l, b, z, 1, color_},
                                {r, t, z, 1, color_}, {r, b, z, 1, color_}, {l, b, z, 1, color_}};
        void* data = nullptr;
        if (mesh.Lock(0, data))
        {
            std::memcpy(data, quad, sizeof(quad));
            mesh.Unlock();
        }
    }

    D3DCOLOR color_;
    bool transparent_;
};

class GuiDrawTest : public ::testing::Test
{
protected:
    // One device for the whole suite: the fixture font's textures are made
    // once per process, on it.
    static void SetUpTestSuite() { device = new OffscreenApplication(kScreenWidth, kScreenHeight); }
    static void TearDownTestSuite()
    {
        delete device;
        device = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(offscreen.Ready());
        fixture_font::Load(PngText);
    }

    // One GUI frame over the clear colour, read back.
    Status DrawFrame(const char* name)
    {
        EXPECT_TRUE(offscreen.App().CheckDevice());
        CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        CurrentDevice->BeginScene();
        const Status status = TheWindowManager.Draw();
        CurrentDevice->EndScene();
        UINT w = 0;
        UINT h = 0;
        pixels = varnholm::testing::ReadBackBuffer(CurrentDevice, w, h);
        EXPECT_EQ(w, static_cast<UINT>(kScreenWidth));
        EXPECT_EQ(h, static_cast<UINT>(kScreenHeight));
        SaveFrame(name);
        return status;
    }

    Rgb At(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)) * 4;
        return {pixels[i + 2], pixels[i + 1], pixels[i]};
    }

    // Pixels of (x, y, width, height) that are not the clear colour.
    int CountDrawn(int x0, int y0, int width, int height) const
    {
        int count = 0;
        for (int y = std::max(y0, 0); y < std::min(y0 + height, kScreenHeight); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + width, kScreenWidth); ++x)
                count += At(x, y).IsClear() ? 0 : 1;
        return count;
    }
    int CountDrawnOutside(int x0, int y0, int width, int height) const
    {
        return CountDrawn(0, 0, kScreenWidth, kScreenHeight) - CountDrawn(x0, y0, width, height);
    }

    void SaveFrame(const char* name) const
    {
        const char* folder = std::getenv("VARNHOLM_FRAME_DIR");
        if (folder == nullptr)
            return;
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
        for (std::size_t i = 0; i < argb.size(); ++i)
            argb[i] = 0xFF000000u | (std::uint32_t{pixels[i * 4 + 2]} << 16) | (std::uint32_t{pixels[i * 4 + 1]} << 8) |
                      pixels[i * 4];
        std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary)
            << PngText(kScreenWidth, kScreenHeight, argb);
    }

    // A shown text box at the rectangle with a transparent background.
    static void ShowText(TextBox& box, const char16_t* markup, int x, int y, int width, int height,
                         Color background = Color(0.0f, 0.0f, 0.0f, 0.0f))
    {
        TextStyle style;
        style.backgroundColor = background;
        box.SetDefaultStyle(style);
        box.SetRect(x, y, width, height);
        box.SetMarkup(WideString(markup));
        box.Show();
    }

    static OffscreenApplication* device;
    // The size-64 font at half scale on a transparent background.
    static TextStyle HalfScaleBigStyle()
    {
        TextStyle style;
        style.size = 64;
        style.scale = 0.5f;
        style.backgroundColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
        return style;
    }

    OffscreenApplication& offscreen = *device;
    std::vector<std::uint8_t> pixels;
};

OffscreenApplication* GuiDrawTest::device = nullptr;

// --- The window manager's meshes ---

TEST_F(GuiDrawTest, TheNearerWindowShowsWhereTwoOverlapWhicheverWasShownFirst)
{
    for (const bool redFirst : {true, false})
    {
        QuadWindow red(D3DCOLOR_XRGB(255, 0, 0), false);
        QuadWindow blue(D3DCOLOR_XRGB(0, 0, 255), false);
        red.SetRect(10, 10, 60, 40);
        blue.SetRect(40, 30, 60, 40);
        // The window shown last is the nearest.
        (redFirst ? red : blue).Show();
        (redFirst ? blue : red).Show();
        ASSERT_TRUE(DrawFrame(redFirst ? "overlap_blue_near" : "overlap_red_near").Succeeded());
        // Opaque quads of equal sets share one mesh.
        EXPECT_EQ(red.mesh.Mesh(), blue.mesh.Mesh());
        EXPECT_TRUE(At(20, 20).Near(255, 0, 0));
        EXPECT_TRUE(At(90, 60).Near(0, 0, 255));
        if (redFirst)
            EXPECT_TRUE(At(55, 40).Near(0, 0, 255));
        else
            EXPECT_TRUE(At(55, 40).Near(255, 0, 0));
    }
}

// Three transparent meshes of one window at one depth: sorted by "z", the
// highest is drawn last and shows.
class LayeredWindow : public Window
{
public:
    bool Update() override
    {
        const D3DCOLOR colors[3] = {D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 0, 255), D3DCOLOR_XRGB(255, 255, 0)};
        const std::int32_t zs[3] = {3, 1, 2};
        for (int i = 0; i < 3; ++i)
        {
            MaterialSet materials;
            materials.layers[0].stages[0].SetAlphaSource(4);
            if (!meshes[i].HasMesh() && !meshes[i].Create(materials, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20))
                return false;
            meshes[i].SetZ(zs[i]);
            meshes[i].Reserve(120);
            struct Vertex
            {
                float x, y, z, rhw;
                D3DCOLOR color;
            };
            const D3DCOLOR c = colors[i];
            const Vertex quad[6] = {{-0.5f, -0.5f, 0.5f, 1, c}, {49.5f, -0.5f, 0.5f, 1, c}, {-0.5f, 49.5f, 0.5f, 1, c},
                                    {49.5f, -0.5f, 0.5f, 1, c}, {49.5f, 49.5f, 0.5f, 1, c}, {-0.5f, 49.5f, 0.5f, 1, c}};
            void* data = nullptr;
            if (meshes[i].Lock(0, data))
            {
                std::memcpy(data, quad, sizeof(quad));
                meshes[i].Unlock();
            }
        }
        return Window::Update();
    }

    GuiMesh meshes[3]{GuiMesh(this), GuiMesh(this), GuiMesh(this)};
};

TEST_F(GuiDrawTest, ItemsOfOneWindowDrawInTheOrderOfTheirZ)
{
    LayeredWindow window;
    window.SetRect(0, 0, 50, 50);
    window.Show();
    ASSERT_TRUE(DrawFrame("items_by_z").Succeeded());
    EXPECT_EQ(TheWindowManager.ItemCount(&window), 3);
    EXPECT_TRUE(At(25, 25).Near(255, 0, 0));  // z 3, drawn last
}

TEST_F(GuiDrawTest, ASharedMeshStillDrawsAfterOneHolderGaveItBack)
{
    auto first = std::make_unique<QuadWindow>(D3DCOLOR_XRGB(255, 255, 255), false);
    QuadWindow second(D3DCOLOR_XRGB(255, 255, 255), false);
    first->SetRect(0, 0, 40, 40);
    second.SetRect(80, 40, 40, 40);
    first->Show();
    second.Show();
    ASSERT_TRUE(DrawFrame("shared_both").Succeeded());
    ASSERT_EQ(first->mesh.Mesh(), second.mesh.Mesh());
    EXPECT_EQ(second.mesh.Mesh()->GetRefCount(), 2);

    // The first holder's set dies with it; the mesh draws with the second's.
    first.reset();
    EXPECT_EQ(TheWindowManager.SharedMeshes().GetCount(), 1);
    ASSERT_TRUE(DrawFrame("shared_one_left").Succeeded());
    EXPECT_TRUE(At(20, 20).IsClear());
    EXPECT_TRUE(At(100, 60).Near(255, 255, 255));
}

TEST_F(GuiDrawTest, AMovedBlockRearmsItsWindowsUpdate)
{
    QuadWindow first(D3DCOLOR_XRGB(255, 255, 255), false);
    QuadWindow second(D3DCOLOR_XRGB(255, 255, 255), false);
    first.SetRect(0, 0, 20, 20);
    second.SetRect(30, 0, 20, 20);
    first.Show();
    second.Show();
    ASSERT_TRUE(DrawFrame("blocks_before").Succeeded());
    ASSERT_FALSE(first.HasUpdateTimer());
    // The second window's block outgrows the shared buffer: the buffer grows
    // and packs its blocks, and the first window must write its quad again.
    ASSERT_TRUE(second.mesh.Reserve(64 * 1024));
    EXPECT_TRUE(first.HasUpdateTimer());
    ASSERT_TRUE(DrawFrame("blocks_after").Succeeded());
    EXPECT_TRUE(At(10, 10).Near(255, 255, 255));
}

TEST_F(GuiDrawTest, ATransparentMeshGivenBackLeavesTheTreeThatHoldsIt)
{
    Window parent;
    parent.SetRect(0, 0, 100, 80);
    parent.Show();
    QuadWindow child(D3DCOLOR_XRGB(255, 0, 255), true);
    child.SetRect(10, 10, 20, 20);
    child.Show();
    ASSERT_TRUE(DrawFrame("transparent_alone").Succeeded());
    EXPECT_EQ(TheWindowManager.ItemCount(&child), 1);
    // The window changes trees; its mesh is still found and given back.
    parent.AddChild(&child, false);
    child.mesh.Release();
    EXPECT_EQ(TheWindowManager.ItemCount(&child), 0);
    EXPECT_EQ(TheWindowManager.ItemCount(&parent), 0);
}

// --- Text boxes ---

TEST_F(GuiDrawTest, GlyphsAppearAtTheirRectanglesAndNowhereElse)
{
    // Character spacing 2 leaves a gap after every glyph, where the
    // (transparent) background shows the clear colour.
    TextBox box;
    TextStyle style;
    style.charSpacing = 2;
    style.backgroundColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    box.SetDefaultStyle(style);
    box.SetRect(10, 20, 120, 60);
    box.SetMarkup(WideString(u"<RAW>ab W</RAW>\ncd"));
    box.Show();
    ASSERT_TRUE(DrawFrame("text_glyphs").Succeeded());
    EXPECT_FALSE(box.HasUpdateTimer());
    ASSERT_EQ(box.Glyphs().size(), 6u);
    int glyphArea = 0;
    for (const TextBox::Glyph& glyph : box.Glyphs())
    {
        glyphArea += (glyph.right - glyph.left) * (glyph.bottom - glyph.top);
        EXPECT_TRUE(At(glyph.left, glyph.top).Near(255, 255, 255)) << char(glyph.character);
        EXPECT_TRUE(At(glyph.right - 1, glyph.bottom - 1).Near(255, 255, 255)) << char(glyph.character);
        EXPECT_TRUE(At(glyph.right, glyph.bottom - 1).IsClear()) << char(glyph.character);
        if (glyph.top > 20)
            continue;
        EXPECT_TRUE(At(glyph.left, glyph.top - 1).IsClear()) << char(glyph.character);
    }
    EXPECT_EQ(CountDrawn(0, 0, kScreenWidth, kScreenHeight), glyphArea);
    EXPECT_EQ(box.Glyphs()[0].left, 10);
    EXPECT_EQ(box.Glyphs()[1].left, 10 + fixture_font::kWidth + 2);
    EXPECT_EQ(box.Glyphs()[4].top, 20 + fixture_font::kGlyphHeight);
}

TEST_F(GuiDrawTest, NothingIsDrawnOutsideTheClipAndCutGlyphsShowTheirVisiblePart)
{
    // 'H' is 16 wide, its left half red: a box 20 wide shows one whole H and
    // the red left quarter of the second; a box 12 high cuts every glyph.
    TextBox box;
    ShowText(box, u"HHH\nHHH", 10, 10, 20, 12, Color::FromRgbBytes(0, 0, 255));
    ASSERT_TRUE(DrawFrame("text_cut").Succeeded());
    EXPECT_EQ(CountDrawnOutside(10, 10, 20, 12), 0);
    EXPECT_EQ(CountDrawn(10, 10, 20, 12), 20 * 12);
    EXPECT_TRUE(At(12, 15).Near(255, 0, 0));
    EXPECT_TRUE(At(22, 15).Near(0, 255, 0));
    EXPECT_TRUE(At(27, 21).Near(255, 0, 0));
    EXPECT_TRUE(At(29, 11).Near(255, 0, 0));

    // Inside a smaller parent, the parent's area cuts glyphs and backgrounds alike.
    Window parent;
    parent.SetRect(5, 40, 30, 10);
    parent.Show();
    TextBox inner;
    ShowText(inner, u"HHHH\nHHHH", 0, 0, 100, 50, Color::FromRgbBytes(0, 0, 255));
    parent.AddChild(&inner, false);
    inner.SetPosition(-4, 0);
    box.Hide();
    box.SetMarkup(WideString());
    ASSERT_TRUE(DrawFrame("text_in_parent").Succeeded());
    EXPECT_EQ(CountDrawnOutside(5, 40, 30, 10), 0);
    EXPECT_EQ(CountDrawn(5, 40, 30, 10), 30 * 10);
    // The first H starts 4 pixels left of the parent: its visible part begins in red.
    EXPECT_TRUE(At(5, 45).Near(255, 0, 0));
    EXPECT_TRUE(At(9, 45).Near(0, 255, 0));
}

TEST_F(GuiDrawTest, ADragFromFiveToTwoDrawsThoseGlyphsInTheSelectionColours)
{
    // With a spacing of 2 the background shows in the gap after each glyph.
    constexpr int kPitch = fixture_font::kWidth + 2;
    TextBox box;
    TextStyle style;
    style.charSpacing = 2;
    style.backgroundColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    box.SetDefaultStyle(style);
    box.SetRect(0, 0, 140, 30);
    box.SetMarkup(WideString(u"abcdefgh"));
    box.Show();
    // The caret finds characters among the lines shown by the last update.
    ASSERT_TRUE(DrawFrame("text_unselected").Succeeded());
    auto pointer = [](int kind, int x) {
        Event event(kind);
        event.SetPositions(Point(x, 5), Point(x, 5));
        return event;
    };
    box.OnEvent(pointer(EventLeftButtonDown, 5 * kPitch + 2));
    box.OnEvent(pointer(EventPointerMoved, 2 * kPitch + 2));
    box.OnEvent(pointer(EventLeftButtonUp, 2 * kPitch + 2));
    ASSERT_TRUE(DrawFrame("text_selection").Succeeded());
    for (int i = 0; i < 8; ++i)
    {
        const Rgb glyph = At(i * kPitch + 4, 8);
        const Rgb gap = At(i * kPitch + fixture_font::kWidth, 8);
        if (i >= 2 && i < 5)
        {
            EXPECT_TRUE(glyph.Near(200, 0, 0)) << i;
            EXPECT_TRUE(gap.Near(0, 0, 100)) << i;
        }
        else
        {
            EXPECT_TRUE(glyph.Near(255, 255, 255)) << i;
            EXPECT_TRUE(gap.IsClear()) << i;
        }
    }
    box.KillFocus();
}

TEST_F(GuiDrawTest, MarkupColourTintsTheGlyphs)
{
    TextBox box;
    // 4278190335 = 0xFF0000FF, opaque blue.
    ShowText(box, u"a<Font Color=\"4278190335\">b</Font>", 0, 0, 100, 30);
    ASSERT_TRUE(DrawFrame("text_colour").Succeeded());
    EXPECT_TRUE(At(4, 8).Near(255, 255, 255));
    EXPECT_TRUE(At(12, 8).Near(0, 0, 255));
}

TEST_F(GuiDrawTest, SizeSixtyFourAtHalfScaleIsHalfAsTall)
{
    TextBox box;
    box.SetDefaultStyle(HalfScaleBigStyle());
    box.SetRect(0, 0, 150, 90);
    box.SetMarkup(WideString(u"12"));
    box.Show();
    ASSERT_TRUE(DrawFrame("text_half_scale").Succeeded());
    EXPECT_EQ(CountDrawn(0, 0, kScreenWidth, kScreenHeight), 2 * 16 * 32);
    EXPECT_TRUE(At(8, 31).Near(255, 255, 255));
    EXPECT_TRUE(At(8, 32).IsClear());
}

TEST_F(GuiDrawTest, EmptyTextAfterDigitsLeavesTheClearColour)
{
    TextBox box;
    ShowText(box, u"123", 0, 0, 100, 30, Color::FromRgbBytes(0, 0, 255));
    ASSERT_TRUE(DrawFrame("text_digits").Succeeded());
    EXPECT_GT(CountDrawn(0, 0, 100, 30), 0);
    EXPECT_TRUE(box.HasBackgroundMesh());
    box.SetMarkup(WideString());
    ASSERT_TRUE(DrawFrame("text_emptied").Succeeded());
    EXPECT_EQ(CountDrawn(0, 0, kScreenWidth, kScreenHeight), 0);
    // The update succeeded and asked for no buffer.
    EXPECT_FALSE(box.HasUpdateTimer());
    EXPECT_FALSE(box.HasBackgroundMesh());
    EXPECT_EQ(box.GetGlyphMeshCount(), 0);
}

TEST_F(GuiDrawTest, TheTextIsBackAfterADeviceReset)
{
    TextBox box;
    ShowText(box, u"abc", 5, 5, 100, 30);
    ASSERT_TRUE(DrawFrame("text_before_reset").Succeeded());
    const int drawn = CountDrawn(0, 0, kScreenWidth, kScreenHeight);
    ASSERT_EQ(drawn, 3 * 8 * 16);
    ASSERT_TRUE(offscreen.LoseAndReset());
    DrawFrame("text_after_reset");
    DrawFrame("text_after_reset");
    EXPECT_EQ(CountDrawn(0, 0, kScreenWidth, kScreenHeight), drawn);
    EXPECT_TRUE(At(6, 10).Near(255, 255, 255));
}

TEST_F(GuiDrawTest, TheClockBoxShowsItsDigits)
{
    // As the saver sets its clock up: size 64 at the screen's scale, a
    // transparent background, alpha-source kind 2, raw text as markup.
    TextBox clock;
    clock.SetDefaultStyle(HalfScaleBigStyle());
    clock.SetAlphaSourceKind(2);
    clock.SetRect(10, 10, 140, 40);
    clock.SetMarkup(WideString(u"<RAW>12:34</RAW>"));
    clock.Show();
    ASSERT_TRUE(DrawFrame("clock").Succeeded());
    // The fixture's size-64 font has the digits only: four 16 x 32 blocks.
    EXPECT_EQ(CountDrawn(0, 0, kScreenWidth, kScreenHeight), 4 * 16 * 32);
}

// --- Skin tiles ---

TEST_F(GuiDrawTest, ATileShowsItsTextureInsideItsWindowCutByTheParent)
{
    TempFolder folder;
    std::vector<std::uint32_t> argb(16 * 16, 0xFF00FFFFu);
    folder.Write("tile.png", PngText(16, 16, argb));
    TheTextureManager.Add(FileRef(folder.Path().string().c_str()));
    PropsNode definition;
    ASSERT_TRUE(ParseDefinition("Tiles.body.texture = \"tile.png\"; Tiles.body.width = 40; Tiles.body.height = 30;"
                                    "Tiles.body.anchors.X1.tile = \"PARENT\";"
                                    "Tiles.body.anchors.Y1.tile = \"PARENT\";",
                                definition));
    Window parent;
    parent.SetRect(20, 20, 30, 20);
    parent.Show();
    SkinnedWindow skinned;
    skinned.Load(definition);
    skinned.SetRect(10, 5, 60, 60);
    parent.AddChild(&skinned, false);
    skinned.Show();
    ASSERT_TRUE(DrawFrame("skin_tile").Succeeded());
    SkinTile* tile = skinned.FindTile(String("body"));
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(tile->GetTexture(), nullptr);
    EXPECT_TRUE(tile->HasMesh());
    EXPECT_EQ(tile->GetRect().width, 40);
    EXPECT_EQ(tile->GetRect().height, 30);
    // The tile covers (30, 25)-(70, 55) on screen; the parent ends at (50, 40).
    // Projected quads may land a pixel up and left of pre-transformed ones here.
    EXPECT_EQ(CountDrawnOutside(29, 24, 22, 17), 0);
    EXPECT_EQ(CountDrawn(0, 0, kScreenWidth, kScreenHeight), 20 * 15);
    EXPECT_TRUE(At(35, 30).Near(0, 255, 255));
}

}  // namespace
