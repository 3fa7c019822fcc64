/*
 * Loads and runs a window skin. Load builds every tile named under "Tiles", then reads each one's
 * texture, tiling and layout, and then reads "States" so that state lists can check names against
 * tiles that already exist. Anchors that name no tile are kept as pending, keyed by that name, and
 * are set when a tile of that name is later loaded. The window owns its tiles through tiles_ and
 * deletes them in RemoveTile and in the destructor. Update and Hide act only on the tiles listed
 * under the current state.
 */
#include "gui/SkinnedWindow.h"

#include <algorithm>
#include <functional>

#include "foundation/Array.h"
#include "foundation/MathUtil.h"
#include "gui/LayoutDefinition.h"
#include "gui/MapWalk.h"
#include "render/TextureManager.h"

namespace
{

// The texture a tile asks for: "file", "file:derived name", or "file" with
// the sub-rectangle "texrect" (x1, y1, w or x2, h or y2).
Texture* RequestTileTexture(const String& text, const PropsNode* texrect)
{
    // The file part is taken up to the character before the colon, and the id from the character
    // after it.
    const std::int32_t colon = text.Find(String(":"));
    TextureRequest request;
    request.file = FileRef(colon < 0 ? text : text.Substring(0, colon - 1));
    request.file.kinds = FileRef::KindDisk | FileRef::KindArchive;
    if (colon >= 0)
    {
        request.id = text.Substring(colon + 1, -1);
        // A derived name marks the request as an animation, and texrect is then ignored.
        request.flags |= ReqAnimation;
    }
    else if (texrect != nullptr)
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        ReadIntKey(*texrect, "x1", x);
        ReadIntKey(*texrect, "y1", y);
        // Keys are read in order, so "w" overrides "x2" and "h" overrides "y2" when both are
        // given; both are taken as a width and a height.
        ReadIntKey(*texrect, "x2", width);
        ReadIntKey(*texrect, "w", width);
        ReadIntKey(*texrect, "y2", height);
        ReadIntKey(*texrect, "h", height);
        // A rectangle without area is no part of any texture.
        if (width < 1 || height < 1)
            return nullptr;
        // The far corner is x plus width, summed in 64 bits and clamped; for example x1 10 and w
        // 20 give 10 to 30.
        request.rect = Rect(x, y, ClampToInt32(std::int64_t{x} + width), ClampToInt32(std::int64_t{y} + height));
        request.flags |= ReqSubRect;
    }
    return TheTextureManager.GetTexture(request);
}

bool ReadFlagBit(const PropsNode& definition, const char* key)
{
    std::int32_t value = 0;
    ReadIntKey(definition, key, value);
    // Only bit 0 counts: a value of 2 reads false and 3 reads true.
    return (value & 1) != 0;
}

}  // namespace

SkinnedWindow::~SkinnedWindow()
{
    // Each tile gives its mesh back as it goes, while the window is whole.
    tiles_.ClearDeletingValues();
}

void SkinnedWindow::ForEachDrawnTile(const std::function<void(SkinTile&)>& action)
{
    const TileNames* names = FindState(currentState_);
    if (names == nullptr)
        return;
    // Names in the state that no longer have a tile in tiles_ are skipped.
    ForEachNode(*names, [&](const String& name) {
        if (SkinTile* tile = tiles_.Get(name))
            action(*tile);
    });
}

void SkinnedWindow::Hide()
{
    // Meshes are given back before the base Hide runs.
    ForEachDrawnTile([](SkinTile& tile) { tile.ReleaseMesh(); });
    FrameWindow::Hide();
}

bool SkinnedWindow::Update()
{
    // A tile that cannot draw is skipped for this update.
    ForEachDrawnTile([](SkinTile& tile) { tile.FillGeometry(); });
    return FrameWindow::Update();
}

void SkinnedWindow::AddTileToState(SkinTile* tile, const String& state)
{
    if (tile == nullptr)
        return;
    // If a tile of that name already exists, it stays and the new one is not entered, but the name
    // is still added to the state's list.
    if (!tiles_.Contains(tile->GetName()))
    {
        tiles_.Insert(tile->GetName(), tile);
        tile->SetWindow(this);
    }
    // The first use of a state creates its empty list.
    TileNames& names = states_.InsertIfAbsent(state)->value;
    names.PushUnique(tile->GetName());
}

const SkinnedWindow::TileNames* SkinnedWindow::FindState(const String& state) const
{
    const auto* entry = states_.Find(state);
    return entry != nullptr ? &entry->value : nullptr;
}

const SkinnedWindow::StateParts* SkinnedWindow::FindStateParts(const String& state) const
{
    const auto* entry = stateParts_.Find(state);
    return entry != nullptr ? &entry->value : nullptr;
}

void SkinnedWindow::Load(PropsNode& definition)
{
    // Tiles are read before States so that each state's tile names can be checked against the
    // tiles.
    if (SharedPtr<PropsNode> tiles = TakeKey(definition, "Tiles"))
        LoadTiles(*tiles);
    if (SharedPtr<PropsNode> states = TakeKey(definition, "States"))
        LoadStates(*states);
    // Layouts are only updated while no anchor is still waiting. The slot need is the deepest tile
    // depth offset plus one, so offsets 0 and 2 give 3.
    if (pendingAnchors_.count == 0)
    {
        std::int32_t deepest = 0;
        ForEachEntry(tiles_, [&deepest](auto* entry) {
            entry->value->Update(true, true);
            deepest = std::max(deepest, entry->value->GetDepthOffset());
        });
        SetSlotNeed(deepest + 1);
    }
    Window::Load(definition);
}

void SkinnedWindow::LoadTiles(PropsNode& tiles)
{
    // Every tile exists before any is read, so anchors may name later tiles.
    ForEachEntry(tiles, [this](auto* entry) {
        // Reloading a name deletes the old tile, and any anchors it had waiting, before the new
        // one replaces it.
        RemoveTile(entry->key);
        auto* tile = new SkinTile;
        tile->SetName(entry->key);
        tile->SetWindow(this);
        tiles_.Insert(entry->key, tile);
    });
    ForEachEntry(tiles, [this](auto* entry) { LoadTile(*tiles_.Get(entry->key), *entry->value); });
}

void SkinnedWindow::LoadTile(SkinTile& tile, const PropsNode& definition)
{
    // Anchors that earlier waited for this tile's name are aimed at it before its own layout is
    // read.
    ResolvePendingAnchors(tile);

    Texture* texture = nullptr;
    if (const PropsNode* name = definition.FindChild(String("texture")))
        texture = RequestTileTexture(name->value, definition.FindChild(String("texrect")));

    LayoutDefinition layout;
    // Target names resolve to the window for "PARENT", otherwise to a tile of that name; if
    // neither exists, the anchor waits under that name and no target is set for now.
    layout.Read(definition, "tile", [&](const String& name, std::int32_t slot) -> LayoutElement* {
        if (name.EqualsText("PARENT"))
            return this;
        if (SkinTile* target = tiles_.Get(name))
            return target;
        pendingAnchors_.InsertIfAbsent(name)->value.Push(PendingAnchor{&tile, slot});
        return nullptr;
    });

    tile.SetTexture(texture);
    tile.SetTiled(ReadFlagBit(definition, "tiledx"), ReadFlagBit(definition, "tiledy"));
    layout.ApplyTo(tile);
    // Every loaded tile joins the state with the empty name.
    AddTileToState(&tile, String());
}

void SkinnedWindow::LoadStates(PropsNode& states)
{
    ForEachEntry(states, [this](auto* entry) {
        TileNames names;
        if (const PropsNode* list = entry->value->FindChild(String("tiles")))
        {
            ForEachEntry(*list, [&](auto* item) {
                if (tiles_.Contains(item->value->value))
                    names.PushUnique(item->value->value);
            });
        }
        states_.Insert(entry->key, names);

        Array<String> words;
        // For example, "hover_pressed" gives the parts "hover" and "pressed".
        SplitString(words, entry->key, String("_"));
        StateParts parts(true);
        for (const String& word : words)
            parts.Insert(word);
        stateParts_.Insert(entry->key, parts);
    });
}

void SkinnedWindow::ResolvePendingAnchors(SkinTile& tile)
{
    auto* entry = pendingAnchors_.Find(tile.GetName());
    if (entry == nullptr)
        return;
    // Each waiting anchor is given this tile in its slot; erasing the entry then lets
    // HasPendingAnchors fall to false once nothing else waits.
    ForEachNode(entry->value, [&tile](const PendingAnchor& anchor) { anchor.tile->SetAnchorTarget(anchor.slot, &tile); });
    pendingAnchors_.Erase(tile.GetName());
}

void SkinnedWindow::RemoveTile(const String& name)
{
    SkinTile* old = tiles_.Get(name);
    if (old == nullptr)
        return;
    // Anchors that the removed tile left waiting are dropped, so a later tile is never set on a
    // deleted one.
    ForEachEntry(pendingAnchors_, [old](auto* entry) {
        entry->value.RemoveIf([old](const PendingAnchor& anchor) { return anchor.tile == old; });
    });
    tiles_.Erase(name);
    delete old;
}

void SkinnedWindow::SetOpacity(float opacity)
{
    ForEachEntry(tiles_, [opacity](auto* entry) {
        SkinTile& tile = *entry->value;
        tile.SetOpacity(opacity);
        // Only a built mesh with alpha source 1 has its layer alpha changed at once; other tiles
        // take the new opacity from opacity_ when their mesh is next built.
        if (tile.HasMesh() && tile.GetAlphaSource() == 1)
            tile.GetMesh()->Materials().layers[0].alpha = opacity;
    });
    Window::SetOpacity(opacity);
}

void SkinnedWindow::SetAlphaSource(std::int32_t kind)
{
    ForEachEntry(tiles_, [kind](auto* entry) {
        SkinTile& tile = *entry->value;
        // A mesh drawn with another alpha source is made again.
        if (tile.HasMesh() && tile.GetAlphaSource() != kind)
            tile.ReleaseMesh();
        tile.SetAlphaSource(kind);
    });
    Window::SetAlphaSource(kind);
}
