#pragma once

#include <cstdint>

// A one-word result: bit 0 set means success; bit 1 marks a second,
// caller-defined condition (for text layout: a newline ended the line, or the
// next piece does not fit).
class Status
{
public:
    constexpr Status() = default;
    constexpr Status(int32_t value) : value_(value) {}

    static constexpr Status FromBool(bool succeeded) { return Status(succeeded ? 1 : 0); }

    constexpr bool Succeeded() const { return (value_ & 1) != 0; }
    constexpr bool Failed() const { return (value_ & 1) == 0; }
    constexpr bool Equals(Status other) const { return value_ == other.value_; }
    // Folds another result into this one: success only when both succeeded.
    // The result is 0 or 1; the second condition is dropped.
    constexpr Status& Combine(Status other)
    {
        value_ = value_ & other.value_ & 1;
        return *this;
    }
    constexpr int32_t Value() const { return value_; }

    friend constexpr bool operator==(Status a, Status b) { return a.Equals(b); }

private:
    int32_t value_ = 0;
};

inline constexpr Status StatusFail{0};
inline constexpr Status StatusOk{1};
inline constexpr Status StatusFailStop{2};
inline constexpr Status StatusOkStop{3};

// One 32-bit word of bit flags.
class Flags
{
public:
    constexpr Flags() = default;
    constexpr Flags(int32_t bits) : bits_(static_cast<uint32_t>(bits)) {}

    constexpr void Add(uint32_t bits) { bits_ |= bits; }
    constexpr void Remove(uint32_t bits) { bits_ &= ~bits; }
    // True when any bit of the mask is set.
    constexpr bool Test(uint32_t mask) const { return (bits_ & mask) != 0; }
    constexpr uint32_t Bits() const { return bits_; }

    friend constexpr bool operator==(Flags a, Flags b) { return a.bits_ == b.bits_; }

private:
    uint32_t bits_ = 0;
};
