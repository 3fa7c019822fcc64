/*
 * Keeps an ordered list of members, each occupying slotCount consecutive integer depths, inside
 * the range first_..last_. A member's position_ is its highest slot, so it spans position_ -
 * slotCount + 1 to position_; members_ runs from the lowest member upward, and used_ sums their
 * slot counts. Add and Insert place members and share spare depths among neighbours, Remove takes
 * them out, and each member is told of a new position through OnPlaced. A member changes its slot
 * count by leaving a zero-slot placeholder in its place and inserting itself again before it.
 */
#include "gui/DepthRange.h"

#include <algorithm>

namespace
{

// Holds a member's place while the member is taken out and put back with a
// new slot count.
class Placeholder : public DepthRangeMember
{
public:
    // Zero slots, so holding the place needs no room in the range.
    Placeholder() { SetSlotCount(0); }
    Window* Self() override { return nullptr; }
};

}  // namespace

DepthRangeMember::~DepthRangeMember()
{
    // Leaving on destruction means the range never keeps a pointer to a destroyed member.
    LeaveRange();
}

bool DepthRangeMember::SetSlotCount(std::int32_t count)
{
    DepthRange* range = range_;
    if (range == nullptr)
    {
        slotCount_ = count;
        return true;
    }
    Placeholder placeholder;
    range->Insert(&placeholder, this);
    LeaveRange();
    slotCount_ = count;
    // Put back just before the placeholder, keeping its order; if the new count does not fit, the
    // member stays outside the range and false is returned.
    const bool placed = range->Insert(this, &placeholder);
    placeholder.LeaveRange();
    return placed;
}

void DepthRangeMember::LeaveRange()
{
    if (range_ != nullptr)
        range_->Remove(this);
    range_ = nullptr;
    node_ = nullptr;
    // -1 marks a member that has no place.
    position_ = -1;
}

DepthRange::~DepthRange()
{
    while (!members_.IsEmpty())
        members_.First()->value->LeaveRange();
}

void DepthRange::Remove(DepthRangeMember* member)
{
    // used_ changes only when the member was actually in the list.
    if (members_.RemoveAll(member) > 0)
        used_ -= member->slotCount_;
    members_.Rewind();
}

bool DepthRange::PlaceMembers(bool alignEnd)
{
    // Packs members with no gaps: in 1..10 with slot counts 1 and 3 (used_ 4), aligned to the end
    // they get positions 7 and 10, else 1 and 4.
    return AssignPositions(alignEnd ? last_ - used_ : first_ - 1, 0);
}

bool DepthRange::SpreadEvenly()
{
    // Spare depths split into Count + 1 equal gaps: in 1..10 one 2-slot member gives gap 4,
    // position 6 (slots 5..6), 4 free on each side.
    const std::int32_t gap = (last_ - used_ - first_ + 1) / (members_.Count() + 1);
    return AssignPositions(first_ + gap - 1, gap);
}

bool DepthRange::AssignPositions(std::int32_t position, std::int32_t gap)
{
    Node* node = members_.First();
    bool placed = true;
    // Stops at the first member whose OnPlaced fails; the members after it keep their old
    // positions.
    for (std::int32_t i = 0; i < members_.Count() && placed; ++i, node = node->next)
    {
        DepthRangeMember* member = node->value;
        position += member->slotCount_;
        member->position_ = position;
        placed = member->OnPlaced();
        position += gap;
    }
    members_.Rewind();
    return placed;
}

bool DepthRange::Add(DepthRangeMember* member)
{
    if (member == nullptr || member->range_ != nullptr)
        return false;
    // A non-empty range places the newcomer below its lowest member through Insert.
    if (!members_.IsEmpty())
        return Insert(member, members_.First()->value);
    // The 64-bit sum avoids overflow; the lone member must fit in last_ - first_ + 1 depths.
    if (std::int64_t{last_} - first_ - member->slotCount_ + 1 < 0)
        return false;
    member->node_ = members_.Push(member);
    member->range_ = this;
    used_ += member->slotCount_;
    SpreadEvenly();
    return true;
}

std::int64_t DepthRange::GapBelow(const Node* node) const
{
    const DepthRangeMember* member = node->value;
    // 64-bit so that first_ - 1 cannot overflow; the result is the count of free depths between
    // the lower neighbour's top (or the range start) and this member's lowest slot.
    const std::int64_t below = IsLowest(node) ? std::int64_t{first_} - 1 : node->prev->value->position_;
    return member->position_ - below - member->slotCount_;
}

bool DepthRange::Insert(DepthRangeMember* member, DepthRangeMember* anchor)
{
    if (member == nullptr || member->range_ != nullptr || anchor == nullptr || anchor->range_ != this)
        return false;
    const std::int32_t needed = member->slotCount_;
    Node* const anchorNode = anchor->node_;
    std::int32_t visited = 0;
    std::int64_t free = 0;

    // Gaps above the anchor, up to the range's end, until there is room.
    if (needed > 0)
    {
        for (Node* node = anchorNode;; node = node->next)
        {
            ++visited;
            free += GapBelow(node);
            if (IsHighest(node))
            {
                free += last_ - node->value->position_;
                break;
            }
            if (free >= needed)
                break;
        }
    }
    // Then gaps below it.
    Node* lowest = anchorNode;
    if (free < needed && !IsLowest(anchorNode))
    {
        for (Node* node = anchorNode->prev; free < needed; node = node->prev)
        {
            ++visited;
            free += GapBelow(node);
            lowest = node;
            if (IsLowest(node))
                break;
        }
    }
    if (free < needed)
        return false;

    // Share the spare positions out evenly among the visited members and the new one.
    const auto gap = static_cast<std::int32_t>((free - needed) / (visited + 2));
    std::int32_t position = IsLowest(lowest) ? first_ - 1 : lowest->prev->value->position_;
    Node* node = lowest;
    // At least one pass, so a zero-slot member with nothing visited is still placed before the
    // anchor.
    for (std::int32_t i = 0; i < std::max(visited, 1); ++i, node = node->next)
    {
        position += gap;
        if (node == anchorNode)
        {
            position += needed;
            members_.SetCursor(anchorNode);
            member->node_ = members_.PushBefore(member);
            member->range_ = this;
            member->position_ = position;
            member->OnPlaced();
            position += gap;
        }
        DepthRangeMember* current = node->value;
        position += current->slotCount_;
        current->position_ = position;
        current->OnPlaced();
    }
    used_ += needed;
    members_.Rewind();
    return true;
}
