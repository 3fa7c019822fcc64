#pragma once
// For benchmarks that compare two frames drawn by the software rasteriser.

#include <malloc.h>

// The software rasteriser frees and takes back large scratch blocks every frame; left to its
// defaults the C library hands them back to the system and page-faults them in again, which
// swamps either frame at random. Keeping them makes the compared frames comparable.
inline void KeepScratchMemory()
{
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}
