#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

// A counted, growable array. The block holds capacity elements, count of them
// in use; it grows and shrinks in steps of the grow step and is kept while the
// slack stays within one step, so repeated small resizes do not reallocate.
// Elements without a constructor are left uninitialised in the block.
template <typename T>
class Array
{
public:
    static constexpr int32_t DefaultGrowStep = 10;

    // count elements in a block of count + growStep; no block when that is 0.
    explicit Array(int32_t count = 0, int32_t growStep = DefaultGrowStep) : growStep_(std::max(growStep, 0))
    {
        count_ = std::max(count, 0);
        capacity_ = count_ + growStep_;
        items_ = capacity_ > 0 ? new T[capacity_] : nullptr;
    }
    Array(const Array& other) { CopyFrom(other); }
    Array(Array&& other) noexcept
        : count_(std::exchange(other.count_, 0)),
          capacity_(std::exchange(other.capacity_, 0)),
          growStep_(other.growStep_),
          items_(std::exchange(other.items_, nullptr))
    {
    }
    ~Array() { FreeBlock(); }

    Array& operator=(const Array& other)
    {
        Assign(other);
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        if (this != &other)
        {
            FreeBlock();
            count_ = std::exchange(other.count_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
            growStep_ = other.growStep_;
            items_ = std::exchange(other.items_, nullptr);
        }
        return *this;
    }

    // Copies count, capacity, grow step and the first count elements of other.
    void Assign(const Array& other)
    {
        if (this == &other)
            return;
        FreeBlock();
        CopyFrom(other);
    }

    // Sets the count to n (a negative n counts as 0). The block is kept while
    // n <= capacity <= n + grow step; otherwise a block of n + grow step elements
    // replaces it, keeping the first min(count, n) elements.
    void Resize(int32_t n)
    {
        n = std::max(n, 0);
        if (capacity_ >= n && capacity_ - n <= growStep_)
        {
            count_ = n;
            return;
        }
        const int32_t newCapacity = n + growStep_;
        T* block = newCapacity > 0 ? new T[newCapacity] : nullptr;
        const int32_t kept = std::min(count_, n);
        for (int32_t i = 0; i < kept; ++i)
            block[i] = std::move(items_[i]);
        delete[] items_;
        items_ = block;
        count_ = n;
        capacity_ = newCapacity;
    }

    // The element at index, growing the array to index + 1 first when needed.
    T& GetOrGrow(int32_t index)
    {
        assert(index >= 0);
        if (index >= count_)
            Resize(index + 1);
        return items_[index];
    }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int32_t GrowStep() const { return growStep_; }
    T* Items() { return items_; }
    const T* Items() const { return items_; }

    T& operator[](int32_t index)
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }
    const T& operator[](int32_t index) const
    {
        assert(index >= 0 && index < count_);
        return items_[index];
    }

    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

private:
    void CopyFrom(const Array& other)
    {
        count_ = other.count_;
        capacity_ = other.capacity_;
        growStep_ = other.growStep_;
        items_ = capacity_ > 0 ? new T[capacity_] : nullptr;
        for (int32_t i = 0; i < count_; ++i)
            items_[i] = other.items_[i];
    }

    void FreeBlock()
    {
        delete[] items_;
        items_ = nullptr;
        count_ = capacity_ = 0;
    }

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t growStep_ = DefaultGrowStep;
    T* items_ = nullptr;
};
