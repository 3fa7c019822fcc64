// Skins read from layout definitions: tiles, anchors between them, pending
// names, states and malformed skins. (Textures and drawing: SkinDrawTest.)
#include "gui/SkinnedWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiTestSupport.h"

namespace
{

// A null list gives an empty vector, which lets the tests compare a missing state the same way as
// an empty one.
std::vector<std::string> Names(const SkinnedWindow::TileNames* names)
{
    std::vector<std::string> out;
    if (names == nullptr)
        return out;
    auto* node = names->First();
    for (int i = 0; i < names->Count(); ++i, node = node->next)
        out.emplace_back(node->value.Text());
    return out;
}

// Returns false only when the definition text fails to parse. Load has no result to check, so
// malformed skins still return true.
bool LoadSkin(SkinnedWindow& window, const std::string& text)
{
    PropsNode definition;
    if (!ParseDefinition(text, definition))
        return false;
    window.Load(definition);
    return true;
}

TEST(SkinnedWindowTest, TilesAnchorToTilesListedLater)
{
    SkinnedWindow window;
    window.SetSize(200, 100);
    // A is listed before B yet anchors its X1 to B's X2. B sits at offset 5 with width 50, so B
    // ends at 55 and A starts at x 55.
    ASSERT_TRUE(LoadSkin(window,
                         "Tiles.A.width = 30; Tiles.A.anchors.X1.tile = \"B\"; Tiles.A.anchors.X1.align = \"X2\";"
                         "Tiles.A.anchors.Y1.tile = \"PARENT\"; Tiles.A.anchors.Y1.align = \"Y1\";"
                         "Tiles.A.height = 10;"
                         "Tiles.B.width = 50; Tiles.B.height = 20;"
                         "Tiles.B.anchors.X1.tile = \"PARENT\"; Tiles.B.anchors.X1.offset = 5;"
                         "Tiles.B.anchors.Y1.tile = \"PARENT\"; Tiles.B.anchors.Y1.align = \"Y1\";"
                         "Tiles.C.width = 1;"
                         "WindowFrame.w = 200; WindowFrame.h = 100;"));
    EXPECT_FALSE(window.HasPendingAnchors());
    SkinTile* a = window.FindTile(String("A"));
    SkinTile* b = window.FindTile(String("B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetAnchorTarget(AnchorX1), b);
    EXPECT_EQ(b->GetRect().x, 5);
    EXPECT_EQ(b->GetRect().width, 50);
    EXPECT_EQ(a->GetRect().x, 55);
    EXPECT_EQ(a->GetRect().width, 30);
    EXPECT_EQ(a->GetRect().height, 10);
    // The empty state name lists every tile in load order, including C, which has only a width.
    EXPECT_EQ(Names(window.FindState(String())), (std::vector<std::string>{"A", "B", "C"}));
    // Slots drop to 1 once every anchor has resolved; compare the pending case below, where the
    // earlier value stays.
    EXPECT_EQ(window.GetOwnSlots(), 1);
    // The window loader read the rest.
    EXPECT_EQ(window.GetSize().x, 200);
}

TEST(SkinnedWindowTest, AnchorsToMissingTilesStayPending)
{
    SkinnedWindow window;
    // While anchors are pending, layout is skipped and the slot need of 3 is left as it was set.
    window.SetSlotNeed(3);
    ASSERT_TRUE(LoadSkin(window, "Tiles.A.width = 30; Tiles.A.anchors.X1.tile = \"Later\";"));
    EXPECT_TRUE(window.HasPendingAnchors());
    SkinTile* a = window.FindTile(String("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetAnchorTarget(AnchorX1), nullptr);
    // The tiles were not placed and the window's slots stayed.
    EXPECT_EQ(a->GetRect().width, 0);
    EXPECT_EQ(window.GetOwnSlots(), 3);

    // A later skin with that tile resolves the wait.
    ASSERT_TRUE(LoadSkin(window, "Tiles.Later.width = 7;"));
    EXPECT_FALSE(window.HasPendingAnchors());
    EXPECT_EQ(a->GetAnchorTarget(AnchorX1), window.FindTile(String("Later")));
    EXPECT_EQ(window.GetOwnSlots(), 1);

    // "PARENT" is matched exactly: "parent" waits for a tile of that name.
    SkinnedWindow other;
    // The match is case-sensitive, so "parent" is treated as the name of a tile that never
    // arrives.
    ASSERT_TRUE(LoadSkin(other, "Tiles.C.anchors.X1.tile = \"parent\";"));
    EXPECT_TRUE(other.HasPendingAnchors());
}

TEST(SkinnedWindowTest, StatesListTilesAndTheirParts)
{
    SkinnedWindow window;
    // The unknown name "Nothing" and the second "B" are dropped, leaving B then A. A table of
    // names, as in Plain, is accepted as well as an array.
    ASSERT_TRUE(LoadSkin(window,
                         "Tiles.A.width = 1; Tiles.B.width = 2;"
                         "States.Normal_Focused.tiles = array(\"B\", \"Nothing\", \"A\", \"B\");"
                         "States.Plain.tiles.x = \"A\";"));
    EXPECT_EQ(Names(window.FindState(String("Normal_Focused"))), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Names(window.FindState(String("Plain"))), (std::vector<std::string>{"A"}));
    // The state name is split at the underscore into two parts, Normal and Focused.
    const SkinnedWindow::StateParts* parts = window.FindStateParts(String("Normal_Focused"));
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->count, 2);
    EXPECT_TRUE(parts->Contains(String("Normal")));
    EXPECT_TRUE(parts->Contains(String("Focused")));
    EXPECT_EQ(window.FindState(String("Other")), nullptr);
}

TEST(SkinnedWindowTest, ReloadedTilesReplaceTheOldOnes)
{
    SkinnedWindow window;
    ASSERT_TRUE(LoadSkin(window, "Tiles.A.width = 10; Tiles.B.anchors.X1.tile = \"A\"; Tiles.B.anchors.X1.align = \"X2\";"));
    // Reloading A replaces the tile object, so B's anchor to the old A is cleared, while B stays
    // in the tile list.
    ASSERT_TRUE(LoadSkin(window, "Tiles.A.width = 20;"));
    SkinTile* b = window.FindTile(String("B"));
    // B's anchor went with the old A.
    EXPECT_EQ(b->GetAnchorTarget(AnchorX1), nullptr);
    EXPECT_EQ(window.FindTile(String("A"))->GetRect().width, 20);
    EXPECT_EQ(Names(window.FindState(String())), (std::vector<std::string>{"A", "B"}));
}

TEST(SkinnedWindowTest, MalformedSkinsLoadWhatTheyCan)
{
    // Each skin mixes wrong value types, unknown anchor names, an overflowing number, a negative
    // rectangle or self-anchors. Each must load and survive a resize without failing.
    const char* skins[] = {
        "Tiles = 3;",
        "Tiles.A = 3; States = 4;",
        "Tiles.A.anchors = array(1, 2, 3); Tiles.A.width = \"wide\";",
        "Tiles.A.anchors.Q.tile = 7; Tiles.A.anchors.X2.offset.b = 99999999999;",
        "Tiles.A.texture = \":\"; Tiles.B.texture = \"x.png\"; Tiles.B.texrect.w = -4;",
        "States.S.tiles = 5; States.T = array();",
        "Tiles.A.anchors.W1.tile = \"A\"; Tiles.A.anchors.W2.tile = \"A\"; Tiles.A.anchors.X1.tile = \"A\";",
    };
    for (const char* skin : skins)
    {
        SkinnedWindow window;
        EXPECT_TRUE(LoadSkin(window, skin)) << skin;
        // Resizing after the load runs layout over whatever partial skin was built.
        window.SetSize(40, 40);
    }
}

}  // namespace
