#pragma once
// Blocks of GUI depth positions. A smaller position is nearer the viewer; a
// member occupies a block of consecutive positions and its position is the
// highest one of its block.

#include <cstdint>

#include "foundation/List.h"

class DepthRange;
class Window;

class DepthRangeMember
{
public:
    DepthRangeMember() = default;
    DepthRangeMember(const DepthRangeMember&) = delete;
    DepthRangeMember& operator=(const DepthRangeMember&) = delete;
    // Leaves its range.
    virtual ~DepthRangeMember();

    // The window this member is (null for a range's internal placeholder).
    virtual Window* Self() = 0;
    // Called after the range gave the member a new position; false stops the placement.
    virtual bool OnPlaced() { return true; }

    // Outside a range sets the count; inside one re-inserts the member with
    // the new count at its place. False when the range has no room left (the
    // member then belongs to no range).
    bool SetSlotCount(std::int32_t count);
    // Leaves the range; the others keep their positions. Position becomes -1.
    void LeaveRange();

    std::int32_t GetDepthPosition() const { return position_; }
    std::int32_t GetSlotCount() const { return slotCount_; }
    DepthRange* GetRange() const { return range_; }
    bool IsInRange() const { return range_ != nullptr; }

private:
    friend class DepthRange;

    std::int32_t position_ = 0;
    std::int32_t slotCount_ = 1;
    DepthRange* range_ = nullptr;
    List<DepthRangeMember*>::Node* node_ = nullptr;
};

// An ordered block of depth positions first..last shared by its members,
// which are listed nearest (lowest position) first.
class DepthRange
{
public:
    DepthRange(std::int32_t first, std::int32_t last) : first_(first), last_(last) {}
    DepthRange(const DepthRange&) = delete;
    DepthRange& operator=(const DepthRange&) = delete;
    // Every member leaves.
    virtual ~DepthRange();

    // Packs the members against the far end (alignEnd) or the near end.
    bool PlaceMembers(bool alignEnd);
    // Spreads the members with equal gaps around them.
    bool SpreadEvenly();
    // Adds a member that belongs to no range: nearer than every other one.
    // False when there is no room (nothing changes).
    bool Add(DepthRangeMember* member);
    // Places a member that belongs to no range directly nearer than anchor,
    // taking free positions from the gaps around it. False when there is no
    // room (nothing changes).
    bool Insert(DepthRangeMember* member, DepthRangeMember* anchor);

    std::int32_t GetFirst() const { return first_; }
    std::int32_t GetLast() const { return last_; }
    void SetBounds(std::int32_t first, std::int32_t last)
    {
        first_ = first;
        last_ = last;
    }
    std::int32_t GetUsed() const { return used_; }
    List<DepthRangeMember*>& Members() { return members_; }

private:
    friend class DepthRangeMember;
    using Node = List<DepthRangeMember*>::Node;

    bool IsLowest(const Node* node) const { return node == members_.First(); }
    bool IsHighest(const Node* node) const { return node->next == members_.First(); }
    // Free positions between node's block and the member below it (or the range's start).
    std::int64_t GapBelow(const Node* node) const;
    void Remove(DepthRangeMember* member);
    // Walks the members nearest first from position: each one's block ends
    // its slot count further on, then gap positions are left free.
    bool AssignPositions(std::int32_t position, std::int32_t gap);

    std::int32_t first_;
    std::int32_t last_;
    List<DepthRangeMember*> members_;
    std::int32_t used_ = 0;
};
