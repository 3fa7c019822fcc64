#pragma once

#include <type_traits>

#include "foundation/AnyValue.h"
#include "foundation/Color.h"
#include "foundation/OrderedMap.h"
#include "foundation/RandomValue.h"
#include "foundation/String.h"
#include "foundation/Vector3.h"

// A node of the typed property tree: named children (case-insensitive names, listed in the order they
// were added, owned by the node) and one value of any registered type.
class PropertyNode : public OrderedMap<String, PropertyNode*, NoCaseKeyOrder>
{
public:
    PropertyNode() = default;
    // A deep copy of other.
    PropertyNode(const PropertyNode& other) : OrderedMap(false) { Assign(other); }
    PropertyNode& operator=(const PropertyNode& other)
    {
        Assign(other);
        return *this;
    }
    // Destroys the value and deletes every child.
    ~PropertyNode() override;

    static PropertyNode CopyConstruct(const PropertyNode& other) { return PropertyNode(other); }

    // Deletes every child: the node owns them.
    void Clear() override;

    // Deep copy: the node's value and children are replaced by copies of other's. The children are
    // copied walking other's list backwards from its cursor, and listed in that order.
    void Assign(const PropertyNode& other);

    // Stores value as this node's value (in place when the node already holds that type).
    template <typename T>
    requires(!std::is_array_v<T> && !std::is_pointer_v<T>) void SetValue(const T& value)
    {
        value_.Set(value);
    }
    void SetValue(const char* text) { value_.Set(String(text)); }

    // Sets the value of the child called name, adding an empty child at the end of the list first when
    // there is none.
    template <typename T>
    void SetChildValue(const String& name, const T& value)
    {
        FindOrAddChild(name)->SetValue(value);
    }

    // Copies the value of the child called name into out and returns true when the child exists and holds
    // a value of type T; otherwise false, out untouched.
    template <typename T>
    bool GetChildValue(const String& name, T& out) const
    {
        const PropertyNode* child = FindChild(name);
        return child != nullptr && child->value_.Get(out);
    }

    // The child called name (any letter case), or null.
    PropertyNode* FindChild(const String& name) const;
    // The child called name, added empty at the end of the list when there is none.
    PropertyNode* FindOrAddChild(const String& name);

    const AnyValue& Value() const { return value_; }

private:
    AnyValue value_;
};

// Getters with defaults. A null node stands for an absent property; text values are parsed as numbers,
// and text that is not a number, or a value that is not text, reads as 0.

// Absent: 0.
float GetPropertyFloat(const PropertyNode* node);
// Absent: 0. The number is truncated toward zero.
int GetPropertyInt(const PropertyNode* node);
// Absent: (0, 0, 0). Without children (v, v, v); with children, children "0", "1" and "2".
Vector3 GetPropertyVector3(const PropertyNode* node);
// Absent: opaque white. Without children the grey (1, v, v, v). With 3 children r, g, b from "0", "1",
// "2" (or "r", "g", "b"); with 4 children a, r, g, b from "0" to "3" (or "a", "r", "g", "b"). A component
// with no child to read is 1.
Color GetPropertyColor(const PropertyNode* node);
// Absent: the constant 1. Without children the constant v. With 2 children uniform between "0" and "1";
// with 4 two (value, weight) points; with 6 three points; any other count the constant 0.
RandomValue GetPropertyRandomValue(const PropertyNode* node);
