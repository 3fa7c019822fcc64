// The C library's pseudo-random generator as the platform's runtime has it:
// a linear congruential generator (seed * 214013 + 2531011) whose results are
// bits 16..30 of the state, 0 to 32767. These definitions take the place of
// the C library's own for every program that links the stand-in, so random
// sequences are reproducible and stay in the range the engine assumes.

#include <cstdint>
#include <cstdlib>

namespace
{

// Like the platform's runtime, each thread has its own generator, seeded 1.
thread_local std::uint32_t randomState = 1;

}  // namespace

extern "C" void srand(unsigned int seed) noexcept
{
    randomState = seed;
}

extern "C" int rand() noexcept
{
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7fff);
}
