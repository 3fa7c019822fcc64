#pragma once

#include <cstdint>

#include "foundation/OrderedMap.h"
#include "foundation/SharedPtr.h"
#include "foundation/String.h"

class PropsNode;

// Props names compare without regard to letter case.
struct PropsNameOrder
{
    static int Compare(const String& a, const String& b) { return String::CompareNoCase(a, b); }
};

// Named nodes of a props document, in creation order (not sorted). The cursor rests on the
// most recently created entry, except where the parser moves it (an array's or object's
// cursor is left on its first element). Children are shared: a node copied from another by a
// path value holds the same children, so a change to one of them shows through both; a
// child is destroyed when the last map holding it lets it go.
class PropsMap : public OrderedMap<String, SharedPtr<PropsNode>, PropsNameOrder>
{
public:
    PropsMap() = default;
    PropsMap(const PropsMap&) = delete;
    PropsMap& operator=(const PropsMap&) = delete;
    ~PropsMap() override;

    // Lets go of every child; children no other node holds are destroyed. Works without
    // recursion, so any depth of nesting is safe.
    void Clear() override;

    // The child with that name (letter case ignored), or null.
    PropsNode* FindChild(const String& name) const;
    // The child with that name, created empty (a value node) at the end when missing.
    SharedPtr<PropsNode> GetOrAddChild(const String& name);
    // Puts node under name at the end of the children (replacing a child of that name).
    void Append(const String& name, const SharedPtr<PropsNode>& node);
};

// A node of a props document: a text value, or an object or array of named children.
class PropsNode : public PropsMap
{
public:
    enum Kind : int32_t
    {
        KindValue = 0,
        KindObject = 1,
        KindArray = 2
    };

    explicit PropsNode(const String& name = String()) : name(name) {}

    // A copy of the value.
    String GetString() const { return value; }
    // The value as an integer; 0 when it is not wholly a number.
    int32_t GetInt() const;
    // The value as a number; the leading numeric part of a value with trailing characters,
    // 0.0 when empty.
    double GetFloat() const;

    // Takes kind, value and children (shared, not copied) from source; keeps this node's name.
    // A child through which this node would come to contain itself is not taken.
    void Assign(const PropsNode& source);

    int32_t kind = KindValue;
    int32_t nextIndex = 0;  // next number to try for a nameless element
    String name;
    String value;  // numbers stay as written
};
