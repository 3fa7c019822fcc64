#pragma once

#include <cstdint>
#include <utility>

// A circular doubly linked list of value copies with a cursor.
//
// The ring holds exactly Count() nodes; the sentinel never joins it. While the
// list is empty the cursor and first point at the sentinel, whose value is
// default-constructed and is what removals from an empty list return.
// A walk runs Count() times: use the cursor's value, then Next(); it starts
// either at first (Rewind()) or at the cursor as it stands.
template <typename T>
class List
{
public:
    struct Node
    {
        Node* next = nullptr;
        Node* prev = nullptr;
        T value{};
    };

    List() = default;
    // Copies the other's values in its ring order starting at its cursor; the
    // copy's first and cursor are the copies of the other's first and cursor.
    List(const List& other) { CopyFrom(other); }
    List(List&& other) noexcept { TakeFrom(other); }
    ~List() { Clear(); }

    // Clear, then the copy above.
    List& operator=(const List& other)
    {
        if (this != &other)
        {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    List& operator=(List&& other) noexcept
    {
        if (this != &other)
        {
            Clear();
            TakeFrom(other);
        }
        return *this;
    }

    void Clear()
    {
        while (count_ > 0)
        {
            --count_;
            Node* node = cursor_;
            cursor_ = cursor_->next;
            delete node;
        }
        count_ = 0;
        cursor_ = first_ = &sentinel_;
    }

    // A copy of value goes right after the cursor and becomes the cursor
    // (with the cursor on the last node this appends). Returns the new node.
    Node* Push(const T& value)
    {
        Node* node = new Node{nullptr, nullptr, value};
        if (count_ == 0)
        {
            node->next = node->prev = node;
            first_ = node;
        }
        else
        {
            Link(node, cursor_, cursor_->next);
        }
        cursor_ = node;
        ++count_;
        return node;
    }

    // A copy of value goes right before the cursor and becomes the cursor;
    // when the cursor was first it becomes first too.
    Node* PushBefore(const T& value)
    {
        Node* node = new Node{nullptr, nullptr, value};
        if (count_ == 0)
        {
            node->next = node->prev = node;
            first_ = node;
        }
        else
        {
            Link(node, cursor_->prev, cursor_);
            if (cursor_ == first_)
                first_ = node;
        }
        cursor_ = node;
        ++count_;
        return node;
    }

    // Removes the cursor's node and returns its value; the previous node becomes
    // the cursor. An empty list returns the sentinel's value and stays unchanged.
    T Pop() { return Unlink(false); }
    // As Pop, but the next node becomes the cursor.
    T TakeCurrent() { return Unlink(true); }
    // The same as Pop, for lists of records.
    void RemoveCurrent() { Unlink(false); }

    // A copy of the cursor's value (the sentinel's value when empty).
    T CurrentValue() const { return cursor_->value; }
    T& Current() { return cursor_->value; }
    const T& Current() const { return cursor_->value; }

    // Whether a value equal to value is among the Count() values walked from the
    // cursor. The cursor is restored unless leaveCursorOnMatch is set and a match
    // was found, in which case it rests on the matching node.
    bool Contains(const T& value, bool leaveCursorOnMatch = false)
    {
        Node* start = cursor_;
        for (int32_t i = 0; i < count_; ++i)
        {
            if (cursor_->value == value)
            {
                if (!leaveCursorOnMatch)
                    cursor_ = start;
                return true;
            }
            cursor_ = cursor_->next;
        }
        cursor_ = start;
        return false;
    }

    // A copy of value goes after the last node, wherever the cursor stood, and
    // becomes the cursor. Returns the new node.
    Node* Append(const T& value)
    {
        if (count_ > 0)
            cursor_ = first_->prev;
        return Push(value);
    }

    // Push unless Contains; true when it appended.
    bool PushUnique(const T& value)
    {
        if (Contains(value))
            return false;
        Push(value);
        return true;
    }

    // Removes every node holding value, walking Count() positions from the cursor;
    // returns the number removed.
    int32_t RemoveAll(const T& value)
    {
        int32_t removed = 0;
        const int32_t positions = count_;
        for (int32_t i = 0; i < positions && count_ > 0; ++i)
        {
            if (cursor_->value == value)
            {
                Pop();
                ++removed;
                // Pop left the cursor on the previous node; the walk goes on after the removed one.
            }
            cursor_ = cursor_->next;
        }
        if (count_ == 0)
            cursor_ = first_ = &sentinel_;
        return removed;
    }

    // Removes every node whose value satisfies matches, in ring order from
    // first; returns the number removed. The cursor ends on first.
    template <typename Predicate>
    int32_t RemoveIf(Predicate matches)
    {
        int32_t removed = 0;
        Node* node = first_;
        const int32_t positions = count_;
        for (int32_t i = 0; i < positions; ++i)
        {
            Node* next = node->next;
            if (matches(node->value))
            {
                cursor_ = node;
                Pop();
                ++removed;
            }
            node = next;
        }
        cursor_ = first_;
        return removed;
    }

    int32_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    Node* First() const { return first_; }
    Node* Cursor() const { return cursor_; }
    void SetCursor(Node* node) { cursor_ = node; }
    // Puts the cursor on first, where a walk in list order starts.
    void Rewind() { cursor_ = first_; }
    void Next() { cursor_ = cursor_->next; }
    void Prev() { cursor_ = cursor_->prev; }

private:
    static void Link(Node* node, Node* before, Node* after)
    {
        node->prev = before;
        node->next = after;
        before->next = node;
        after->prev = node;
    }

    T Unlink(bool cursorToNext)
    {
        if (count_ == 0)
            return sentinel_.value;
        Node* node = cursor_;
        T value = std::move(node->value);
        if (count_ == 1)
        {
            cursor_ = first_ = &sentinel_;
        }
        else
        {
            node->prev->next = node->next;
            node->next->prev = node->prev;
            if (first_ == node)
                first_ = node->next;
            cursor_ = cursorToNext ? node->next : node->prev;
        }
        --count_;
        delete node;
        return value;
    }

    void CopyFrom(const List& other)
    {
        Node* source = other.cursor_;
        for (int32_t i = 0; i < other.count_; ++i)
        {
            Node* copy = Push(source->value);
            if (source == other.first_)
                first_ = copy;
            source = source->next;
        }
        // The last push was the copy of the node before the other's cursor.
        if (count_ > 0)
            cursor_ = cursor_->next;
    }

    void TakeFrom(List& other)
    {
        count_ = other.count_;
        if (count_ > 0)
        {
            cursor_ = other.cursor_;
            first_ = other.first_;
        }
        other.count_ = 0;
        other.cursor_ = other.first_ = &other.sentinel_;
    }

    int32_t count_ = 0;
    Node sentinel_{&sentinel_, &sentinel_, T{}};
    Node* cursor_ = &sentinel_;
    Node* first_ = &sentinel_;
};
