#pragma once
// Anchored rectangles: an element's edges may follow edges of other elements
// (the parent's area or siblings), its size may follow the distance between
// two of them, and free space is shared out by weights.

#include <cstdint>

#include "foundation/List.h"
#include "foundation/Object.h"
#include "foundation/Rect.h"
#include "foundation/String.h"

// A size or an offset: b fixed pixels, k a weight in the sharing of free space.
struct SizePair
{
    float b = 0.0f;
    float k = 0.0f;
};

// The anchor slots, named as layout files name them.
enum AnchorSlot : std::int32_t
{
    AnchorX1 = 0,  // left edge
    AnchorY1 = 1,  // top edge
    AnchorX2 = 2,  // right edge
    AnchorY2 = 3,  // bottom edge
    AnchorW1 = 4,  // the two targets whose distance gives the width
    AnchorH1 = 5,  // the two targets whose distance gives the height
    AnchorW2 = 6,
    AnchorH2 = 7,
};
inline constexpr int kAnchorSlots = 8;

// Edges of a target: 0 left, 1 top, 2 right, 3 bottom.
enum Edge : std::int32_t
{
    EdgeLeft = 0,
    EdgeTop = 1,
    EdgeRight = 2,
    EdgeBottom = 3,
};

// The slot or edge a layout file names ("X1", "Y1", "X2", "Y2", "W1", "H1",
// "W2", "H2", exact case); any other name is 0.
std::int32_t ParseEdgeName(const String& name);

class LayoutElement : public virtual Object
{
public:
    LayoutElement() = default;
    LayoutElement(const LayoutElement&) = delete;
    LayoutElement& operator=(const LayoutElement&) = delete;
    // Leaves the dependants of its targets; elements still anchored to this
    // one lose those anchors.
    ~LayoutElement() override;

    // Stores the rectangle and updates the elements anchored to the edges that changed.
    virtual void SetRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // The rectangle of a named area, in the parent's coordinates; the base
    // element has one area, its own rectangle.
    virtual Rect GetAreaRect(const String& areaName);
    // Recomputes the placement along the asked axes from the anchors. An
    // update that reaches this element again while it runs does nothing.
    virtual void Update(bool horizontal, bool vertical);

    const Rect& GetRect() const { return rect_; }
    void SetWidthPair(float b, float k) { widthPair_ = {b, k}; }
    void SetHeightPair(float b, float k) { heightPair_ = {b, k}; }
    SizePair GetWidthPair() const { return widthPair_; }
    SizePair GetHeightPair() const { return heightPair_; }
    void SetParent(LayoutElement* parent) { parent_ = parent; }
    LayoutElement* GetParentElement() const { return parent_; }
    void SetAreaName(const String& name) { areaName_ = name; }
    const String& GetAreaName() const { return areaName_; }

    // Anchors an edge slot (0..3) to an edge (align) of target, with an offset.
    void SetAnchor(std::int32_t slot, LayoutElement* target, std::int32_t align, float offsetB, float offsetK);
    // The width follows the distance from an edge of first to an edge of second
    // (slots 4 and 6), plus the shared width offset.
    void SetWidthAnchors(LayoutElement* first, std::int32_t firstAlign, LayoutElement* second,
                         std::int32_t secondAlign, float offsetB, float offsetK);
    // The height likewise (slots 5 and 7).
    void SetHeightAnchors(LayoutElement* first, std::int32_t firstAlign, LayoutElement* second,
                          std::int32_t secondAlign, float offsetB, float offsetK);
    // Points a slot at target without changing its align or offset (an
    // anchor whose target was named before it existed).
    void SetAnchorTarget(std::int32_t slot, LayoutElement* target);
    // Clears a slot; clearing 4 also clears 6, clearing 5 also clears 7.
    void ClearAnchor(std::int32_t slot);
    void ClearAllAnchors();

    bool Cast(int typeId, void*& out) override;

    LayoutElement* GetAnchorTarget(std::int32_t slot) const { return targets_[slot]; }
    // True when any slot targets element.
    bool IsAnchoredTo(const LayoutElement* element) const;
    std::int32_t GetAnchorAlign(std::int32_t slot) const { return align_[slot]; }
    // The offset of a slot; slots 4 and 6 share one, 5 and 7 another.
    SizePair GetAnchorOffset(std::int32_t slot) const { return offsets_[OffsetIndex(slot)]; }

    void AddDependant(LayoutElement* element);
    // Removes every occurrence of element.
    void RemoveDependant(LayoutElement* element);
    List<LayoutElement*>& Dependants() { return dependants_; }

protected:
    // Stores a rectangle without notifying anyone.
    void StoreRect(const Rect& rect) { rect_ = rect; }
    // Updates the dependants anchored to changed edges (left, top, right, bottom).
    void NotifyDependants(const bool changed[4]);
    static void ChangedEdges(const Rect& before, const Rect& after, bool changed[4]);

private:
    static int OffsetIndex(std::int32_t slot) { return slot < 4 ? slot : 4 + (slot & 1); }
    void ComputeAxis(bool horizontal);
    // The target's rectangle in size form as this element sees it.
    Rect TargetRect(std::int32_t slot);
    // Leaves old's dependants unless another slot still targets it.
    void ReleaseTarget(LayoutElement* old);
    void AssignTarget(std::int32_t slot, LayoutElement* target);
    // Slots firstSlot and firstSlot + 2: the two targets of a size and their shared offset.
    void SetSizeAnchors(std::int32_t firstSlot, LayoutElement* first, std::int32_t firstAlign, LayoutElement* second,
                        std::int32_t secondAlign, SizePair offset);

    Rect rect_;
    SizePair widthPair_{0.0f, 1.0f};
    SizePair heightPair_{0.0f, 1.0f};
    std::int32_t align_[kAnchorSlots]{};
    SizePair offsets_[6]{};
    bool updating_ = false;
    List<LayoutElement*> dependants_;
    String areaName_{"client"};
    LayoutElement* parent_ = nullptr;
    LayoutElement* targets_[kAnchorSlots]{};
};
