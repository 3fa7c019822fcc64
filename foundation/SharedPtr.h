#pragma once

#include <cstdint>
#include <utility>

// Shared ownership through a separately allocated count. A null object has no
// count. The last release deletes the object (through its virtual destructor
// where it has one). Single-threaded: the count is a plain integer.
template <typename T>
class UncountedPtr;

template <typename T>
class SharedPtr
{
public:
    SharedPtr() = default;
    // Takes ownership of object (made with new, not new[]); a count of 1 is allocated unless it is null.
    explicit SharedPtr(T* object) : object_(object), count_(object ? new int32_t(1) : nullptr) {}
    SharedPtr(const SharedPtr& other) : object_(other.object_), count_(other.count_) { AddRef(); }
    SharedPtr(SharedPtr&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)), count_(std::exchange(other.count_, nullptr))
    {
    }
    ~SharedPtr() { Release(); }

    SharedPtr& operator=(const SharedPtr& other)
    {
        Assign(other);
        return *this;
    }
    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            object_ = std::exchange(other.object_, nullptr);
            count_ = std::exchange(other.count_, nullptr);
        }
        return *this;
    }

    // Drops this reference; the last one deletes the object and the count.
    void Release()
    {
        if (count_ && --*count_ == 0)
        {
            delete object_;
            delete count_;
        }
        object_ = nullptr;
        count_ = nullptr;
    }

    // Release, then share other's object. Assigning a pointer to itself (or to
    // another holder of the same object) keeps the object alive.
    void Assign(const SharedPtr& other)
    {
        if (count_ == other.count_ && object_ == other.object_)
            return;
        // Take the new reference first: other may be owned by the object this releases.
        SharedPtr keep(other);
        Release();
        object_ = std::exchange(keep.object_, nullptr);
        count_ = std::exchange(keep.count_, nullptr);
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // The number of holders, 0 for a null pointer.
    int32_t UseCount() const { return count_ ? *count_ : 0; }

    friend bool operator==(const SharedPtr& a, const SharedPtr& b) { return a.object_ == b.object_; }

private:
    friend class UncountedPtr<T>;

    // Shares an existing object and count, adding one holder.
    SharedPtr(T* object, int32_t* count) : object_(object), count_(count) { AddRef(); }

    void AddRef()
    {
        if (count_)
            ++*count_;
    }

    T* object_ = nullptr;
    int32_t* count_ = nullptr;
};

// The object and count of a SharedPtr held without counting: it keeps nothing alive, so its owner must
// learn by other means when the object dies (an object's observer) and drop it then. It serves an owner
// that lists shared objects yet hands out counted references to them.
template <typename T>
class UncountedPtr
{
public:
    UncountedPtr() = default;
    explicit UncountedPtr(const SharedPtr<T>& shared) : object_(shared.object_), count_(shared.count_) {}

    T* Get() const { return object_; }
    // A new counted reference to the object (null for a null handle). The object must still be alive.
    SharedPtr<T> Share() const { return object_ != nullptr ? SharedPtr<T>(object_, count_) : SharedPtr<T>(); }

private:
    T* object_ = nullptr;
    int32_t* count_ = nullptr;
};
