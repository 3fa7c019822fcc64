#pragma once
// A frame window drawn from a skin: named tiles, each a textured rectangle
// anchored to the window or to other tiles, grouped into named states. The
// state with the empty name is the one drawn.
//
// Skin keys of a layout definition (names without regard to case):
//   "Tiles"    object, one entry per tile (key = tile name, case-sensitive):
//     "texture"  file name, optionally ":" and the name of a derived texture
//     "texrect"  {"x1", "y1", "w" (or "x2"), "h" (or "y2")}: the sub-rectangle
//                of the file to use, only without a ":" part; w or h below 1
//                asks for no texture
//     "tiledx", "tiledy"  bit 0 repeats the texture along x / y
//     "width", "height", "anchors"  as in every layout (LayoutDefinition.h);
//                an anchor's target is "tile": "PARENT" (exact case) for the
//                window, else a tile's name
//   "States"   object, one entry per state (key = state name): "tiles", an
//              array (or object) of tile names; names of no tile are skipped.
//              A name's "_"-separated words are its state parts.
// The rest of the definition goes to the window loader.

#include <cstdint>
#include <functional>

#include "foundation/List.h"
#include "foundation/OrderedMap.h"
#include "foundation/String.h"
#include "gui/FrameWindow.h"
#include "gui/SkinTile.h"

class SkinnedWindow : public FrameWindow
{
public:
    using TileNames = List<String>;
    using StateParts = OrderedMap<String>;

    SkinnedWindow() = default;
    ~SkinnedWindow() override;

    // Enters tile (owned from now on) under its name unless a tile of that
    // name is there, makes the window its layout parent, and appends its
    // name to the state's list unless listed.
    void AddTileToState(SkinTile* tile, const String& state);

    // Reads the skin, then hands the rest of the definition to the window loader.
    void Load(PropsNode& definition) override;
    void SetOpacity(float opacity) override;
    void SetAlphaSource(std::int32_t kind) override;
    // Gives back the meshes of the drawn state's tiles, then hides.
    void Hide() override;
    // Writes the quads of the drawn state's tiles, then disarms the update.
    bool Update() override;
    using FrameWindow::Update;

    SkinTile* FindTile(const String& name) const { return tiles_.Get(name); }
    const OrderedMap<String, SkinTile*>& Tiles() const { return tiles_; }
    // The tile names of a state; null for a state the skin does not have.
    const TileNames* FindState(const String& state) const;
    const StateParts* FindStateParts(const String& state) const;
    const String& GetCurrentState() const { return currentState_; }
    // True while an anchor waits for a tile name no tile has.
    bool HasPendingAnchors() const { return pendingAnchors_.count > 0; }

private:
    struct PendingAnchor
    {
        SkinTile* tile = nullptr;
        std::int32_t slot = 0;

        bool operator==(const PendingAnchor&) const = default;
    };

    // Runs action on each tile of the drawn state.
    void ForEachDrawnTile(const std::function<void(SkinTile&)>& action);
    void LoadTiles(PropsNode& tiles);
    void LoadTile(SkinTile& tile, const PropsNode& definition);
    void LoadStates(PropsNode& states);
    void ResolvePendingAnchors(SkinTile& tile);
    void RemoveTile(const String& name);

    OrderedMap<String, TileNames> states_{true};
    OrderedMap<String, SkinTile*> tiles_{true};
    OrderedMap<String, List<PendingAnchor>> pendingAnchors_{true};
    OrderedMap<String, StateParts> stateParts_{true};
    String currentState_;
};
