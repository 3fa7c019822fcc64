/*
 * Implements the property tree's ownership, its deep copy and the getters that read numbers from
 * text values. A node owns the PropertyNode objects stored as its map values, so clearing and
 * destroying a node delete its children. Assign snapshots other completely before dropping
 * anything. Each getter picks a shape from the child count: no children means the node's own text,
 * certain exact counts read named children, and any other count gives a default.
 */
#include "foundation/PropertyNode.h"

#include <utility>
#include <vector>

PropertyNode::~PropertyNode()
{
    value_.Destroy();
    // Children are deleted here because the map's own destructor only unlinks entries; each
    // child's destructor does the same for its subtree.
    ClearDeletingValues();
}

void PropertyNode::Clear()
{
    ClearDeletingValues();
}

void PropertyNode::Assign(const PropertyNode& other)
{
    if (&other == this)
        return;
    // Everything is copied before anything is dropped: other may be one of this node's descendants.
    const AnyValue value(other.value_);
    std::vector<std::pair<String, PropertyNode*>> children;
    children.reserve(other.count);
    const Node* entry = other.cursor;
    // With children A, B, C and other's cursor on C, the list gathers C, B, A, and inserting each
    // after the new cursor lists the copy as C, B, A.
    for (int i = 0; i < other.count; ++i, entry = entry->prev)
        children.emplace_back(entry->key,
                              entry->value != nullptr ? new PropertyNode(*entry->value) : nullptr);

    // Old children are deleted only now, after the copies exist, so other survives even when it
    // was one of them.
    ClearDeletingValues();
    value_ = value;
    for (const auto& [name, child] : children)
        Insert(name, child);
}

PropertyNode* PropertyNode::FindChild(const String& name) const
{
    const Node* entry = Find(name);
    return entry != nullptr ? entry->value : nullptr;
}

PropertyNode* PropertyNode::FindOrAddChild(const String& name)
{
    if (PropertyNode* child = FindChild(name))
        return child;
    // New children go at the end of the list, wherever a walk left the cursor.
    cursor = first->prev;
    // On an empty node first->prev is the sentinel, but Insert's empty-map path ignores the
    // cursor.
    return Insert(name, new PropertyNode)->value;
}

namespace
{

// The node's text value parsed as a whole number; 0 for an absent node, a value that is not text and
// text that is not a number.
float ParseFloat(const PropertyNode* node)
{
    String text;
    float number = 0.0f;
    // The null check comes first, so Value() is never called on an absent node.
    if (node == nullptr || !node->Value().Get(text) || !text.ToFloat(&number))
        return 0.0f;
    return number;
}

const PropertyNode* Child(const PropertyNode* node, const char* name)
{
    return node->FindChild(String(name));
}

float ChildFloat(const PropertyNode* node, const char* name)
{
    return ParseFloat(Child(node, name));
}

// The component read from the child called digit, else from the child called letter; 1 when neither
// exists.
float ColorComponent(const PropertyNode* node, const char* digit, const char* letter)
{
    // Digit names win: a node holding both "0" and "r" reads "0".
    const PropertyNode* child = Child(node, digit);
    if (child == nullptr)
        child = Child(node, letter);
    return child != nullptr ? ParseFloat(child) : 1.0f;
}

}  // namespace

float GetPropertyFloat(const PropertyNode* node)
{
    return ParseFloat(node);
}

int GetPropertyInt(const PropertyNode* node)
{
    String text;
    int32_t number = 0;
    if (node == nullptr || !node->Value().Get(text) || !text.ToInt(&number))
        return 0;
    return number;
}

Vector3 GetPropertyVector3(const PropertyNode* node)
{
    if (node == nullptr)
        return Vector3::Zero;
    // With children only "0", "1" and "2" count; a missing one reads 0, so a single child "0" of 5
    // gives (5, 0, 0).
    if (node->count == 0)
    {
        const float v = ParseFloat(node);
        return Vector3(v, v, v);
    }
    return Vector3(ChildFloat(node, "0"), ChildFloat(node, "1"), ChildFloat(node, "2"));
}

Color GetPropertyColor(const PropertyNode* node)
{
    if (node == nullptr)
        return Color::Default;
    // The count alone picks the shape: three children named x, y and z find no component to read
    // and give (1, 1, 1, 1).
    switch (node->count)
    {
        case 0:
            return Color::FromGrey(ParseFloat(node));
        case 3:
            return Color(1.0f, ColorComponent(node, "0", "r"), ColorComponent(node, "1", "g"),
                         ColorComponent(node, "2", "b"));
        case 4:
            return Color(ColorComponent(node, "0", "a"), ColorComponent(node, "1", "r"),
                         ColorComponent(node, "2", "g"), ColorComponent(node, "3", "b"));
        default:
            return Color::Default;
    }
}

RandomValue GetPropertyRandomValue(const PropertyNode* node)
{
    if (node == nullptr)
        return RandomValue::FromConstant(1.0f);
    const auto c = [node](const char* name) { return ChildFloat(node, name); };
    switch (node->count)
    {
        case 0:
            return RandomValue::FromConstant(ParseFloat(node));
        case 2:
            // Two children weight both points equally, at 1.
            return RandomValue::FromTwoPoints(c("0"), 1.0f, c("1"), 1.0f);
        case 4:
            return RandomValue::FromTwoPoints(c("0"), c("1"), c("2"), c("3"));
        case 6:
            return RandomValue::FromThreePoints(c("0"), c("1"), c("2"), c("3"), c("4"), c("5"));
        default:
            return RandomValue::FromConstant(0.0f);
    }
}
