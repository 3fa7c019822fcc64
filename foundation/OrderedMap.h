#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "foundation/SharedPtr.h"
#include "foundation/String.h"
#include "foundation/WideString.h"

// Root of every map class: lets an owner empty or destroy a map without knowing its key and value types.
class ContainerBase
{
public:
    virtual void Clear() = 0;
    virtual ~ContainerBase();
};

// The value of a set entry: nothing is stored.
struct NoValue
{
    friend bool operator==(NoValue, NoValue) { return true; }
};

// Three-way key orders. Order::Compare(a, b) is negative when a sorts before b, zero when the two keys
// are the same key, positive when a sorts after b.
template <typename K>
struct KeyOrder;

// Integers (signed or unsigned as declared, 16-bit characters included), enumerations and floats. Floats
// are less, greater or else equal, so a NaN key counts as equal to any key it meets.
template <typename K>
requires std::is_arithmetic_v<K> || std::is_enum_v<K>
struct KeyOrder<K>
{
    static int Compare(K a, K b) { return (a > b) - (a < b); }
};

// Object pointers compare as unsigned addresses.
template <typename K>
requires std::is_pointer_v<K>
struct KeyOrder<K>
{
    static int Compare(K a, K b)
    {
        const auto x = reinterpret_cast<std::uintptr_t>(a);
        const auto y = reinterpret_cast<std::uintptr_t>(b);
        return (x > y) - (x < y);
    }
};

// Records of plain words (for example a pair of 32-bit values) compare byte by byte as unsigned bytes.
template <typename K>
requires std::has_unique_object_representations_v<K>
struct BytewiseKeyOrder
{
    static int Compare(const K& a, const K& b)
    {
        const int result = std::memcmp(&a, &b, sizeof(K));
        return (result > 0) - (result < 0);
    }
};

// Text keys in case-sensitive byte order (String::Compare).
template <>
struct KeyOrder<String>
{
    static int Compare(const String& a, const String& b) { return a.Compare(b); }
};

// Text keys compared with A-Z folded to a-z: names written by people (props members, node children).
struct NoCaseKeyOrder
{
    static int Compare(const String& a, const String& b) { return String::CompareNoCase(a, b); }
};

// UTF-16 keys in the order of their unsigned 16-bit units (CompareWideText).
template <>
struct KeyOrder<WideString>
{
    static int Compare(const WideString& a, const WideString& b) { return a.Compare(b); }
};

// Shared pointers compare by the unsigned address of the object they hold.
template <typename T>
struct KeyOrder<SharedPtr<T>>
{
    static int Compare(const SharedPtr<T>& a, const SharedPtr<T>& b)
    {
        return KeyOrder<T*>::Compare(a.Get(), b.Get());
    }
};

template <typename K, typename V, typename Order>
class OrderedMap;

// Fields and sentinel shared by every map. The fields are public: walks read count, cursor and first
// directly and move the cursor themselves; some owners set the sorted flag right after construction.
template <typename K, typename V, typename Order>
class OrderedMapBase : public ContainerBase
{
public:
    struct Node
    {
        Node() = default;
        Node(const K& key, const V& value) : key(key), value(value) {}

        K key{};
        [[no_unique_address]] V value{};
        int height = 1;
        Node* left = nullptr;
        Node* right = nullptr;
        Node* parent = nullptr;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    explicit OrderedMapBase(bool sorted) : sorted(sorted) { ResetEmpty(); }
    OrderedMapBase(const OrderedMapBase&) = delete;
    OrderedMapBase& operator=(const OrderedMapBase&) = delete;

    int count = 0;           // entries in the map; the sentinel is not counted
    Node* cursor = nullptr;  // current entry; the sentinel when empty
    Node* root = nullptr;    // root of the search tree; null when empty
    Node* first = nullptr;   // where a walk in ring order starts; the sentinel when empty
    Node sentinel;           // never in the tree or the ring; its value answers lookups of missing keys
    bool sorted = false;     // true keeps the ring in ascending key order

protected:
    void ResetEmpty()
    {
        count = 0;
        root = nullptr;
        sentinel.prev = sentinel.next = &sentinel;
        cursor = first = &sentinel;
    }
};

template <typename K, typename V, typename Order>
class OrderedMapProxy;

// The engine's associative container: an AVL search tree over the keys whose entries are also linked in a
// ring (key order when sorted, placement order around the cursor otherwise), with a cursor and a count.
template <typename K, typename V = NoValue, typename Order = KeyOrder<K>>
class OrderedMap : public OrderedMapBase<K, V, Order>
{
    using Base = OrderedMapBase<K, V, Order>;

public:
    using Node = typename Base::Node;
    using Base::count;
    using Base::cursor;
    using Base::first;
    using Base::root;
    using Base::sentinel;
    using Base::sorted;

    explicit OrderedMap(bool sorted = false) : Base(sorted) {}
    OrderedMap(const OrderedMap& other) : Base(other.sorted) { Assign(other); }
    OrderedMap& operator=(const OrderedMap& other) { return Assign(other); }
    ~OrderedMap() override { OrderedMap::Clear(); }

    // Removes every entry; pointed-to keys and values are left alone. Keeps the sorted flag and the sentinel.
    void Clear() override
    {
        DestroyEntries([](Node*) {});
    }

    // As Clear, deleting each non-null value object first (maps that own their values).
    void ClearDeletingValues() requires std::is_pointer_v<V>
    {
        DestroyEntries([](Node* entry) { delete entry->value; });
    }

    // As Clear, deleting each non-null key object first (maps that own their keys).
    void ClearDeletingKeys() requires std::is_pointer_v<K>
    {
        DestroyEntries([](Node* entry) { delete entry->key; });
    }

    // Inserts a new key, or assigns the value of an existing key's entry (count, cursor and ring then stay
    // as they were). A new entry becomes the cursor; in an unsorted map it is placed right after the
    // cursor when where is 1, else right before it. Returns the key's entry.
    Node* Insert(const K& key, const V& value = V(), int where = 1)
    {
        if (root == nullptr)
        {
            Node* entry = new Node(key, value);
            entry->prev = entry->next = entry;
            root = cursor = first = entry;
            count = 1;
            return entry;
        }

        Node* parent = root;
        int side = 0;
        for (;;)
        {
            side = Order::Compare(key, parent->key);
            if (side == 0)
            {
                if constexpr (!std::is_same_v<V, NoValue>)
                    parent->value = value;
                return parent;
            }
            Node* child = side < 0 ? parent->left : parent->right;
            if (child == nullptr)
                break;
            parent = child;
        }

        Node* entry = new Node(key, value);
        entry->parent = parent;
        if (side < 0)
            parent->left = entry;
        else
            parent->right = entry;

        if (sorted)
        {
            // A left child is the key just below its parent, a right child the key just above it.
            if (side < 0)
            {
                LinkBefore(entry, parent);
                if (first == parent)
                    first = entry;
            }
            else
            {
                LinkAfter(entry, parent);
            }
        }
        else if (where == 1)
        {
            LinkAfter(entry, cursor);
        }
        else
        {
            LinkBefore(entry, cursor);
            if (first == cursor)
                first = entry;
        }
        ++count;
        cursor = entry;
        RebalanceUpward(parent);
        return entry;
    }

    // The key's entry, inserting the key with a default value when it is missing.
    Node* InsertIfAbsent(const K& key)
    {
        Node* entry = Find(key);
        return entry != nullptr ? entry : Insert(key);
    }

    // The key's entry, or null.
    Node* Find(const K& key) const
    {
        Node* entry = root;
        while (entry != nullptr)
        {
            const int order = Order::Compare(key, entry->key);
            if (order == 0)
                return entry;
            entry = order < 0 ? entry->left : entry->right;
        }
        return nullptr;
    }

    // Copies the key's value into out and returns true; false (out untouched) when the key is missing.
    bool Find(const K& key, V& out) const
    {
        const Node* entry = Find(key);
        if (entry == nullptr)
            return false;
        out = entry->value;
        return true;
    }

    // The key's value, or the sentinel's (default) value when the key is missing.
    const V& Get(const K& key) const
    {
        const Node* entry = Find(key);
        return entry != nullptr ? entry->value : sentinel.value;
    }

    bool Contains(const K& key) const { return Find(key) != nullptr; }

    // floor: the entry with the greatest key <= key; ceiling: the entry with the least key >= key; null
    // where none exists. An exact match gives the same entry twice.
    void FindBounds(const K& key, Node*& floor, Node*& ceiling) const
    {
        floor = ceiling = nullptr;
        Node* entry = root;
        while (entry != nullptr)
        {
            const int order = Order::Compare(key, entry->key);
            if (order == 0)
            {
                floor = ceiling = entry;
                return;
            }
            if (order < 0)
            {
                ceiling = entry;
                entry = entry->left;
            }
            else
            {
                floor = entry;
                entry = entry->right;
            }
        }
    }

    // Removes the key's entry and returns its value; a missing key returns the sentinel's value and changes
    // nothing. When the entry was the cursor, the cursor moves to the previous entry; when it was first,
    // first moves to the next.
    V Erase(const K& key)
    {
        Node* entry = Find(key);
        if (entry == nullptr)
            return sentinel.value;
        return RemoveEntry(entry);
    }

    // Removes the cursor's entry and returns its value (the cursor moves to the previous entry); an empty
    // map returns the sentinel's value.
    V TakeCurrent()
    {
        if (count == 0)
            return sentinel.value;
        return RemoveEntry(cursor);
    }

    // A copy of the cursor's key (the sentinel's key when the map is empty).
    K CurrentKey() const { return cursor->key; }

    // Makes this map a copy of other: same entries, ring order, first, sorted flag and sentinel.
    OrderedMap& Assign(const OrderedMap& other)
    {
        if (&other == this)
            return *this;
        Clear();
        sentinel.key = other.sentinel.key;
        sentinel.value = other.sentinel.value;
        sorted = other.sorted;
        const Node* source = other.cursor;
        for (int i = 0; i < other.count; ++i)
        {
            Node* copy = Insert(source->key, source->value, 1);
            if (source == other.first)
                first = copy;
            source = source->next;
        }
        return *this;
    }

    OrderedMapProxy<K, V, Order> operator[](const K& key) const
    {
        return OrderedMapProxy<K, V, Order>(key, this);
    }

protected:
    static int Height(const Node* entry) { return entry != nullptr ? entry->height : 0; }

    static void UpdateNodeHeight(Node* entry)
    {
        const int left = Height(entry->left);
        const int right = Height(entry->right);
        entry->height = 1 + (left > right ? left : right);
    }

    // Restores the balance of one entry whose subtrees are balanced; returns the new root of its subtree.
    // The caller links the result to the entry's old parent.
    static Node* RebalanceNode(Node* entry)
    {
        const int balance = Height(entry->left) - Height(entry->right);
        if (balance >= 2)
        {
            Node* left = entry->left;
            if (Height(left->left) < Height(left->right))
                SetLeft(entry, RotateLeft(left));
            return RotateRight(entry);
        }
        if (balance <= -2)
        {
            Node* right = entry->right;
            if (Height(right->right) < Height(right->left))
                SetRight(entry, RotateRight(right));
            return RotateLeft(entry);
        }
        UpdateNodeHeight(entry);
        return entry;
    }

private:
    static void SetLeft(Node* entry, Node* child)
    {
        entry->left = child;
        if (child != nullptr)
            child->parent = entry;
    }

    static void SetRight(Node* entry, Node* child)
    {
        entry->right = child;
        if (child != nullptr)
            child->parent = entry;
    }

    static Node* RotateRight(Node* entry)
    {
        Node* pivot = entry->left;
        SetLeft(entry, pivot->right);
        SetRight(pivot, entry);
        UpdateNodeHeight(entry);
        UpdateNodeHeight(pivot);
        pivot->parent = nullptr;
        return pivot;
    }

    static Node* RotateLeft(Node* entry)
    {
        Node* pivot = entry->right;
        SetRight(entry, pivot->left);
        SetLeft(pivot, entry);
        UpdateNodeHeight(entry);
        UpdateNodeHeight(pivot);
        pivot->parent = nullptr;
        return pivot;
    }

    static void LinkAfter(Node* entry, Node* anchor)
    {
        entry->prev = anchor;
        entry->next = anchor->next;
        anchor->next->prev = entry;
        anchor->next = entry;
    }

    static void LinkBefore(Node* entry, Node* anchor) { LinkAfter(entry, anchor->prev); }

    void ReplaceChild(Node* parent, Node* old, Node* replacement)
    {
        if (parent == nullptr)
            root = replacement;
        else if (parent->left == old)
            parent->left = replacement;
        else
            parent->right = replacement;
        if (replacement != nullptr)
            replacement->parent = parent;
    }

    // Repairs heights and balance on the path from entry up to the root, iteratively.
    void RebalanceUpward(Node* entry)
    {
        while (entry != nullptr)
        {
            Node* parent = entry->parent;
            const int oldHeight = entry->height;
            Node* subtree = RebalanceNode(entry);
            if (subtree == entry && entry->height == oldHeight)
            {
                // The subtree kept its height, so nothing above it can have changed.
                return;
            }
            ReplaceChild(parent, entry, subtree);
            entry = parent;
        }
    }

    // Takes entry out of the tree: an entry with two children is replaced by its in-order neighbour on the
    // side of the taller subtree (the successor when both are equally tall). Returns the entry from which
    // heights and balance must be repaired.
    Node* DetachFromTree(Node* entry)
    {
        Node* parent = entry->parent;
        Node* left = entry->left;
        Node* right = entry->right;
        if (left == nullptr || right == nullptr)
        {
            ReplaceChild(parent, entry, left != nullptr ? left : right);
            return parent;
        }

        Node* start = nullptr;
        Node* replacement = nullptr;
        if (Height(left) > Height(right))
        {
            replacement = left;
            while (replacement->right != nullptr)
                replacement = replacement->right;
            if (replacement == left)
            {
                start = replacement;
            }
            else
            {
                start = replacement->parent;
                SetRight(start, replacement->left);
                SetLeft(replacement, left);
            }
            SetRight(replacement, right);
        }
        else
        {
            replacement = right;
            while (replacement->left != nullptr)
                replacement = replacement->left;
            if (replacement == right)
            {
                start = replacement;
            }
            else
            {
                start = replacement->parent;
                SetLeft(start, replacement->right);
                SetRight(replacement, right);
            }
            SetLeft(replacement, left);
        }
        ReplaceChild(parent, entry, replacement);
        replacement->height = entry->height;
        return start;
    }

    V RemoveEntry(Node* entry)
    {
        Node* start = DetachFromTree(entry);
        RebalanceUpward(start);

        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
        --count;
        if (count == 0)
        {
            this->ResetEmpty();
        }
        else
        {
            if (cursor == entry)
                cursor = entry->prev;
            if (first == entry)
                first = entry->next;
        }

        V result = std::move(entry->value);
        delete entry;
        return result;
    }

    // Empties the map first, then destroys the detached entries, so that a key or value destructor that
    // reaches back into this map finds it empty and consistent.
    template <typename BeforeDelete>
    void DestroyEntries(BeforeDelete beforeDelete)
    {
        if (count == 0)
            return;
        Node* entry = cursor;
        const int entries = count;
        this->ResetEmpty();
        for (int i = 0; i < entries; ++i)
        {
            Node* next = entry->next;
            beforeDelete(entry);
            delete entry;
            entry = next;
        }
    }
};

// A key and the map to look it up in: the result of OrderedMap::operator[].
template <typename K, typename V, typename Order>
class OrderedMapProxy
{
public:
    OrderedMapProxy(const K& key, const OrderedMap<K, V, Order>* map) : key_(key), map_(map) {}

    // The value for the key, or the map's sentinel value when the key is missing.
    V Get() const { return map_->Get(key_); }

private:
    K key_;
    const OrderedMap<K, V, Order>* map_;
};
