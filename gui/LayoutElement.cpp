/*
 * Places anchored rectangles along each axis and passes edge changes on to the elements anchored
 * to them. SetRect or Update keeps the old rectangle, changes it, and hands the changed edges to
 * NotifyDependants, which updates every dependant that follows one of those edges, so a change
 * ripples through the anchor graph. Each target lists its anchoring elements as dependants;
 * AssignTarget, ReleaseTarget and the destructor keep both sides in step. ComputeAxis reads target
 * edges through TargetRect and shares free space between start offset, size and end offset by
 * their weights.
 */
#include "gui/LayoutElement.h"

#include <cmath>
#include <limits>

#include "foundation/TypeRegistry.h"

namespace
{

// The two edges of one axis, and the slots that place the element along it.
struct Axis
{
    std::int32_t startEdge;
    std::int32_t endEdge;
    std::int32_t startSlot;
    std::int32_t endSlot;
    std::int32_t sizeSlot1;
    std::int32_t sizeSlot2;
};

// Slot and edge numbers line up per axis: horizontal uses edges 0 and 2 and slots 0, 2, 4, 6;
// vertical uses edges 1 and 3 and slots 1, 3, 5, 7.
constexpr Axis kHorizontal{EdgeLeft, EdgeRight, AnchorX1, AnchorX2, AnchorW1, AnchorW2};
constexpr Axis kVertical{EdgeTop, EdgeBottom, AnchorY1, AnchorY2, AnchorH1, AnchorH2};

double StartOf(const Rect& r, bool horizontal)
{
    return horizontal ? r.x : r.y;
}

double EndOf(const Rect& r, bool horizontal)
{
    // The sum is taken in double so a large x plus width cannot overflow 32 bits.
    return horizontal ? static_cast<double>(r.x) + r.width : static_cast<double>(r.y) + r.height;
}

// Truncated toward zero and limited to the 32-bit range; NaN gives 0.
std::int32_t SaturateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    // Clamping before the cast keeps the conversion defined: 3e9 becomes 2147483647, and -2.7
    // becomes -2.
    return static_cast<std::int32_t>(std::trunc(std::fmin(std::fmax(value, kLow), kHigh)));
}

}  // namespace

std::int32_t ParseEdgeName(const String& name)
{
    // The first four names double as edge numbers, so "X2" read as an align is 2, EdgeRight.
    static constexpr const char* kNames[kAnchorSlots] = {"X1", "Y1", "X2", "Y2", "W1", "H1", "W2", "H2"};
    for (std::int32_t slot = 0; slot < kAnchorSlots; ++slot)
    {
        if (name.EqualsText(kNames[slot]))
            return slot;
    }
    // An unknown name cannot be told apart from "X1".
    return 0;
}

// Dependants keep this element's slots cleared afterwards, so their next layout reads their own
// rectangle there, as for an empty slot.
LayoutElement::~LayoutElement()
{
    for (LayoutElement*& target : targets_)
    {
        if (target != nullptr)
            target->RemoveDependant(this);
        target = nullptr;
    }
    // Anchors left on this element by others would point at freed memory.
    auto* node = dependants_.First();
    for (std::int32_t i = 0; i < dependants_.Count(); ++i, node = node->next)
    {
        for (LayoutElement*& target : node->value->targets_)
        {
            if (target == this)
                target = nullptr;
        }
    }
    dependants_.Clear();
}

void LayoutElement::SetRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const Rect before = rect_;
    rect_ = Rect(x, y, width, height);
    bool changed[4];
    ChangedEdges(before, rect_, changed);
    NotifyDependants(changed);
}

Rect LayoutElement::GetAreaRect(const String&)
{
    return rect_;
}

void LayoutElement::Update(bool horizontal, bool vertical)
{
    // The flag breaks cycles: if A follows B and B follows A, the update coming back to A returns
    // at once instead of recursing without end.
    if (updating_)
        return;
    updating_ = true;
    const Rect before = rect_;
    if (horizontal)
        ComputeAxis(true);
    if (vertical)
        ComputeAxis(false);
    bool changed[4];
    ChangedEdges(before, rect_, changed);
    NotifyDependants(changed);
    updating_ = false;
}

void LayoutElement::SetAnchor(std::int32_t slot, LayoutElement* target, std::int32_t align, float offsetB,
                              float offsetK)
{
    // Only the four edge slots are set here; for them the offset index equals the slot.
    if (slot < AnchorX1 || slot > AnchorY2)
        return;
    align_[slot] = align;
    offsets_[slot] = {offsetB, offsetK};
    AssignTarget(slot, target);
}

void LayoutElement::SetWidthAnchors(LayoutElement* first, std::int32_t firstAlign, LayoutElement* second,
                                    std::int32_t secondAlign, float offsetB, float offsetK)
{
    SetSizeAnchors(AnchorW1, first, firstAlign, second, secondAlign, {offsetB, offsetK});
}

void LayoutElement::SetHeightAnchors(LayoutElement* first, std::int32_t firstAlign, LayoutElement* second,
                                     std::int32_t secondAlign, float offsetB, float offsetK)
{
    SetSizeAnchors(AnchorH1, first, firstAlign, second, secondAlign, {offsetB, offsetK});
}

void LayoutElement::SetSizeAnchors(std::int32_t firstSlot, LayoutElement* first, std::int32_t firstAlign,
                                   LayoutElement* second, std::int32_t secondAlign, SizePair offset)
{
    // W1 (4) pairs with W2 (6) and H1 (5) with H2 (7); OffsetIndex maps both slots of a pair to
    // one shared entry, 4 or 5.
    const std::int32_t secondSlot = firstSlot + 2;
    align_[firstSlot] = firstAlign;
    align_[secondSlot] = secondAlign;
    offsets_[OffsetIndex(firstSlot)] = offset;
    AssignTarget(firstSlot, first);
    AssignTarget(secondSlot, second);
}

void LayoutElement::SetAnchorTarget(std::int32_t slot, LayoutElement* target)
{
    if (slot >= 0 && slot < kAnchorSlots)
        AssignTarget(slot, target);
}

// Only the target is dropped; align and offset stay for a later SetAnchorTarget. Clearing W2 or H2
// alone leaves the pair's first slot.
void LayoutElement::ClearAnchor(std::int32_t slot)
{
    if (slot < 0 || slot >= kAnchorSlots)
        return;
    AssignTarget(slot, nullptr);
    if (slot == AnchorW1 || slot == AnchorH1)
        AssignTarget(slot + 2, nullptr);
}

void LayoutElement::ClearAllAnchors()
{
    for (std::int32_t slot = 0; slot < kAnchorSlots; ++slot)
        ClearAnchor(slot);
}

void LayoutElement::AddDependant(LayoutElement* element)
{
    // PushUnique keeps one entry even when the element anchors several slots here, so one
    // notification updates it once.
    dependants_.PushUnique(element);
}

void LayoutElement::RemoveDependant(LayoutElement* element)
{
    dependants_.RemoveAll(element);
}

void LayoutElement::AssignTarget(std::int32_t slot, LayoutElement* target)
{
    LayoutElement* const old = targets_[slot];
    targets_[slot] = target;
    // Every element this one is anchored to knows it, so that neither side
    // is left pointing at the other once it is gone.
    if (target != nullptr)
        target->AddDependant(this);
    // The new target is stored first, so IsAnchoredTo no longer sees old in this slot and drops
    // this element from old's dependants unless another slot still uses it.
    if (old != nullptr && old != target)
        ReleaseTarget(old);
}

bool LayoutElement::Cast(int typeId, void*& out)
{
    if (typeId == TypeRegistry::TypeId<LayoutElement>())
    {
        out = this;
        return true;
    }
    return Object::Cast(typeId, out);
}

bool LayoutElement::IsAnchoredTo(const LayoutElement* element) const
{
    for (const LayoutElement* target : targets_)
    {
        if (target == element)
            return true;
    }
    return false;
}

void LayoutElement::ReleaseTarget(LayoutElement* old)
{
    if (!IsAnchoredTo(old))
        old->RemoveDependant(this);
}

void LayoutElement::ChangedEdges(const Rect& before, const Rect& after, bool changed[4])
{
    // GetEdges gives left, top, right and bottom, so a move changes two edges and a pure resize
    // only one.
    Rect a;
    Rect b;
    before.GetEdges(a);
    after.GetEdges(b);
    changed[EdgeLeft] = a.left != b.left;
    changed[EdgeTop] = a.top != b.top;
    changed[EdgeRight] = a.right != b.right;
    changed[EdgeBottom] = a.bottom != b.bottom;
}

void LayoutElement::NotifyDependants(const bool changed[4])
{
    auto* node = dependants_.First();
    const std::int32_t count = dependants_.Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        LayoutElement* dependant = node->value;
        node = node->next;

        bool marks[4] = {changed[0], changed[1], changed[2], changed[3]};
        // A child reads its parent's area with the origin at 0 (see TargetRect), so it sees only
        // width and height: moving the parent from x 10, width 100 to x 20, width 90 keeps the
        // absolute right edge at 110, but the child's right edge drops from 100 to 90.
        if (dependant->parent_ == this)
        {
            // A child's area moves as a whole when either edge of an axis moves.
            marks[EdgeLeft] = marks[EdgeRight] = changed[EdgeLeft] || changed[EdgeRight];
            marks[EdgeTop] = marks[EdgeBottom] = changed[EdgeTop] || changed[EdgeBottom];
        }
        bool horizontal = false;
        bool vertical = false;
        for (std::int32_t slot = 0; slot < kAnchorSlots; ++slot)
        {
            const std::int32_t align = dependant->align_[slot];
            // The axis follows the edge the slot aligns to, not the slot: a W1 slot aligned to
            // this element's left edge asks for a horizontal update. Aligns outside 0..3 never
            // trigger one.
            if (dependant->targets_[slot] != this || align < EdgeLeft || align > EdgeBottom || !marks[align])
                continue;
            if (align == EdgeLeft || align == EdgeRight)
                horizontal = true;
            else
                vertical = true;
        }
        if (horizontal || vertical)
            dependant->Update(horizontal, vertical);
    }
}

Rect LayoutElement::TargetRect(std::int32_t slot)
{
    LayoutElement* target = targets_[slot];
    if (target == nullptr)
    {
        // An empty slot is rewritten to align with its own number, so an empty X1 reads this
        // element's own left edge and an empty X2 its own right edge.
        align_[slot] = slot;
        return rect_;
    }
    if (target == parent_)
    {
        // The parent's area is read with its origin moved to 0, 0, so the child is placed in
        // coordinates relative to that area.
        Rect area = parent_->GetAreaRect(areaName_);
        area.x = 0;
        area.y = 0;
        return area;
    }
    return target->GetRect();
}

void LayoutElement::ComputeAxis(bool horizontal)
{
    const Axis& axis = horizontal ? kHorizontal : kVertical;

    // Start and end coordinates from the edge slots.
    double start = 0.0;
    double end = 0.0;
    const Rect startTarget = TargetRect(axis.startSlot);
    const std::int32_t startAlign = align_[axis.startSlot];
    // Only a start align on this axis gives real edges; otherwise start and end are equal, and the
    // free space below is made of offsets alone.
    if (startAlign == axis.startEdge || startAlign == axis.endEdge)
    {
        start = startAlign == axis.startEdge ? StartOf(startTarget, horizontal) : EndOf(startTarget, horizontal);
        const Rect endTarget = TargetRect(axis.endSlot);
        end = align_[axis.endSlot] == axis.startEdge ? StartOf(endTarget, horizontal) : EndOf(endTarget, horizontal);
    }
    else
    {
        start = end = horizontal ? 1.0 : 0.0;
    }

    // The size pair, or the distance between the two size targets.
    SizePair size = horizontal ? widthPair_ : heightPair_;
    // With both size targets set, the size is distance * k + b with weight 0: edges 40 and 140
    // with offset (10, 0.5) give 60.
    if (targets_[axis.sizeSlot1] != nullptr && targets_[axis.sizeSlot2] != nullptr)
    {
        auto edgeOf = [&](std::int32_t slot)
        {
            const Rect r = TargetRect(slot);
            return align_[slot] == axis.endEdge ? EndOf(r, horizontal) : StartOf(r, horizontal);
        };
        const double distance = edgeOf(axis.sizeSlot2) - edgeOf(axis.sizeSlot1);
        const SizePair& offset = offsets_[OffsetIndex(axis.sizeSlot1)];
        size = {static_cast<float>(distance * offset.k + offset.b), 0.0f};
    }

    const SizePair& startOffset = offsets_[axis.startSlot];
    const SizePair& endOffset = offsets_[axis.endSlot];
    double placedStart = 0.0;
    double placedSize = 0.0;
    // Free space is shared by weight. Take start 0, end 200, start offset (10, 1), size (50, 2),
    // end offset (20, 1): free is 120 and total weight 4, so the size is 50 + 60 = 110 and the
    // start is 10 + 30 = 40.
    if (size.k != 0.0f)
    {
        const double free = end - start - startOffset.b - size.b - endOffset.b;
        // Weights that sum to zero leave only the fixed parts instead of dividing by zero.
        const double total = double{size.k} + endOffset.k + startOffset.k;
        placedSize = size.b + (total != 0.0 ? free * size.k / total : 0.0);
        placedStart = start + startOffset.b + (total != 0.0 ? free * startOffset.k / total : 0.0);
    }
    else if (targets_[axis.startSlot] != nullptr)
    {
        // A fixed size hangs from the start when the start slot has a target; otherwise it is
        // placed against the end.
        placedStart = start + startOffset.b;
        placedSize = size.b;
    }
    else
    {
        placedStart = end - endOffset.b - size.b;
        placedSize = size.b;
    }

    // Layout numbers come from files: out-of-range values saturate, NaN counts as 0.
    const std::int32_t storedStart = SaturateToInt32(placedStart);
    const std::int32_t storedSize = SaturateToInt32(placedSize);
    if (horizontal)
    {
        rect_.x = storedStart;
        rect_.width = storedSize;
    }
    else
    {
        rect_.y = storedStart;
        rect_.height = storedSize;
    }
}
