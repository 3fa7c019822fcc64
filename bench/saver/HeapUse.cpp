// Counts the heap by standing in front of the C library's allocation
// functions: each one calls the C library's own and adds or takes the usable
// size of the block. A sanitizer brings allocation functions of its own; then
// nothing is counted.

#include "bench/saver/HeapUse.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// Constant initialization sets both counters before any dynamic initializer can call malloc.
// Relaxed ordering is enough because they only count and guard no other memory.
constinit std::atomic<long long> current{0};
constinit std::atomic<long long> peak{0};

void Added(void* block)
{
    if (block == nullptr)
        return;
    // fetch_add returns the total before this block, so the size is added again to get the total
    // with it. The usable size can exceed the size asked for, so the figures follow what the
    // allocator hands out.
    const long long now =
        current.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed) +
        static_cast<long long>(malloc_usable_size(block));
    long long seen = peak.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, so the loop stops once this or another thread
    // has stored a peak at least as high as now; spurious failures just repeat it.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed))
    {
    }
}

void Taken(void* block)
{
    if (block != nullptr)
        current.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
}

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::size_t StatusBytes(const char* name)
{
    // Returns 0 when the file cannot be opened or no line carries the name.
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    std::size_t bytes = 0;
    const std::size_t nameLength = std::strlen(name);
    while (std::fgets(line, sizeof(line), status) != nullptr)
    {
        unsigned long long kilobytes = 0;
        // The colon must follow the name directly, so a longer name sharing the prefix is not
        // taken. For "VmHWM:   2048 kB", %llu skips the spaces and gives 2048 * 1024 = 2097152
        // bytes.
        if (std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':' &&
            std::sscanf(line + nameLength + 1, "%llu", &kilobytes) == 1)
        {
            bytes = static_cast<std::size_t>(kilobytes) * 1024;
            break;
        }
    }
    std::fclose(status);
    return bytes;
}

}  // namespace

namespace heap_use
{

std::size_t CurrentBytes()
{
    const long long bytes = current.load(std::memory_order_relaxed);
    // A total below zero is reported as 0 instead of wrapping to a huge size_t.
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

std::size_t PeakBytes()
{
    return static_cast<std::size_t>(peak.load(std::memory_order_relaxed));
}

void ResetPeak()
{
    // The peak starts again from what is live now, so a later PeakBytes is never below the heap
    // held at the reset.
    peak.store(current.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

std::size_t ResidentBytes()
{
    return StatusBytes("VmRSS");
}

std::size_t PeakResidentBytes()
{
    return StatusBytes("VmHWM");
}

}  // namespace heap_use

#if defined(__SANITIZE_ADDRESS__)

bool heap_use::Counting()
{
    return false;
}

#else

bool heap_use::Counting()
{
    return true;
}

extern "C"
{
    // The C library's own entry points; calling these instead of malloc and the rest keeps the
    // wrappers below from calling themselves.
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* block, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);
    void __libc_free(void* block);

    void* malloc(size_t size)
    {
        void* block = __libc_malloc(size);
        Added(block);
        return block;
    }

    void* calloc(size_t count, size_t size)
    {
        void* block = __libc_calloc(count, size);
        Added(block);
        return block;
    }

    void* realloc(void* block, size_t size)
    {
        // Read before the call, because realloc may free or move the old block.
        const std::size_t before = block != nullptr ? malloc_usable_size(block) : 0;
        void* moved = __libc_realloc(block, size);
        // A failed grow leaves the old block and its count as they were. With size 0, realloc may
        // release the block and return null, which falls through so that block is still
        // subtracted.
        if (moved == nullptr && size != 0)
            return nullptr;  // the old block stays
        // Subtracting the old size and then adding the new one leaves the net change, such as +24
        // when a 16-byte usable block becomes 40.
        current.fetch_sub(static_cast<long long>(before), std::memory_order_relaxed);
        Added(moved);
        return moved;
    }

    void* reallocarray(void* block, size_t count, size_t size)
    {
        size_t bytes = 0;
        // When count * size wraps, null is returned and the block is left as it was.
        if (__builtin_mul_overflow(count, size, &bytes))
            return nullptr;
        return realloc(block, bytes);
    }

    void free(void* block)
    {
        Taken(block);
        __libc_free(block);
    }

    void* memalign(size_t alignment, size_t size)
    {
        void* block = __libc_memalign(alignment, size);
        Added(block);
        return block;
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        return memalign(alignment, size);
    }

    int posix_memalign(void** out, size_t alignment, size_t size)
    {
        // The alignment must be a power of two no smaller than a pointer: 24 fails, since 24 & 23
        // is 16.
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* block = memalign(alignment, size);
        // Size 0 may yield a null block, which still counts as success.
        if (block == nullptr && size != 0)
            return ENOMEM;
        *out = block;
        return 0;
    }

    void* valloc(size_t size)
    {
        return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
    }

    void* pvalloc(size_t size)
    {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounds the size up to whole pages: with 4096-byte pages, 5000 becomes 8192.
        return memalign(page, (size + page - 1) / page * page);
    }
}

#endif
