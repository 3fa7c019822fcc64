#pragma once
// What the whole process holds: the C library's heap, counted by the
// allocation functions HeapUse.cpp puts in front of the C library's own
// (every shared library in the process, OpenGL's included, allocates through
// them), and the resident memory the kernel reports.

#include <cstddef>

namespace heap_use
{

// False when the process allocates through other functions (a sanitizer's):
// then the heap figures stay 0.
bool Counting();

// Bytes allocated and not yet freed, and the most there were at once since
// the process started (or the last ResetPeak).
std::size_t CurrentBytes();
std::size_t PeakBytes();
void ResetPeak();

// The process's resident memory now and at its highest, from /proc; 0 when
// it cannot be read.
std::size_t ResidentBytes();
std::size_t PeakResidentBytes();

}  // namespace heap_use
