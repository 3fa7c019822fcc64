#pragma once

#include <cstdint>

namespace varnholm::media
{

// A mixing step of SplitMix64: spreads any 64-bit input over all output bits.
constexpr uint64_t MixBits(uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// The seed of one item (a house, a texture, a light-map texel row...) drawn from a base seed, so
// that each item's numbers do not depend on which thread makes it or in which order.
constexpr uint64_t ItemSeed(uint64_t seed, uint64_t item)
{
    return MixBits(seed ^ MixBits(item + 0x632BE59BD9B4E019ull));
}

// Small, fast, reproducible random numbers (xoshiro256**), seeded through SplitMix64.
class Random
{
public:
    explicit constexpr Random(uint64_t seed)
    {
        for (uint64_t& word : state_)
        {
            seed += 0x9E3779B97F4A7C15ull;
            word = MixBits(seed);
        }
    }

    constexpr uint64_t Next()
    {
        const uint64_t result = Rotate(state_[1] * 5, 7) * 9;
        const uint64_t shifted = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= shifted;
        state_[3] = Rotate(state_[3], 45);
        return result;
    }

    // Uniform in [0, 1).
    constexpr double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    constexpr float Uniform(float low, float high) { return low + float(Unit()) * (high - low); }
    // Uniform in [0, count); 0 when count is 0.
    constexpr uint32_t Below(uint32_t count) { return count ? uint32_t((Next() >> 32) * count >> 32) : 0; }
    constexpr int Between(int low, int high) { return low + int(Below(uint32_t(high - low + 1))); }
    constexpr bool Chance(double probability) { return Unit() < probability; }

private:
    static constexpr uint64_t Rotate(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

    uint64_t state_[4] = {};
};

}  // namespace varnholm::media
