#include "core/PageMemory.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace pagememory
{
namespace
{
size_t pageBytes() noexcept
{
    static const size_t bytes = []
    {
        const long page = ::sysconf (_SC_PAGESIZE);
        return page > 0 ? size_t (page) : size_t (4096);
    }();
    return bytes;
}

// Rounds up to a multiple of a power of two; 0 when that overflows.
size_t roundUp (size_t bytes, size_t unit) noexcept
{
    if (bytes > SIZE_MAX - (unit - 1))
        return 0;
    return (bytes + unit - 1) & ~(unit - 1);
}

void* mapAnonymous (size_t bytes) noexcept
{
    void* p = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
} // namespace

size_t mappedBytes (size_t bytes) noexcept
{
    if (bytes == 0)
        return 0;
    return roundUp (bytes, bytes >= hugePageThreshold ? hugePageBytes : pageBytes());
}

void* allocate (size_t bytes) noexcept
{
    const size_t length = mappedBytes (bytes);
    if (length == 0)
        return nullptr;
    if (bytes < hugePageThreshold)
        return mapAnonymous (length);

    // A huge page can only back a 2 MiB-aligned range: map one huge page more than
    // needed and give back the unaligned head and the tail.
    auto* start = static_cast<uint8_t*> (length <= SIZE_MAX - hugePageBytes ? mapAnonymous (length + hugePageBytes)
                                                                            : nullptr);
    if (start != nullptr)
    {
        const auto raw = reinterpret_cast<uintptr_t> (start);
        const size_t head = size_t (((raw + hugePageBytes - 1) & ~uintptr_t (hugePageBytes - 1)) - raw);
        if (head != 0)
            ::munmap (start, head);
        if (hugePageBytes - head != 0)
            ::munmap (start + head + length, hugePageBytes - head);
        start += head;
    }
    else
    {
        // No room for the slack: an unaligned block still gets huge pages for
        // whatever aligned 2 MiB it holds.
        start = static_cast<uint8_t*> (mapAnonymous (length));
        if (start == nullptr)
            return nullptr;
    }

#ifdef MADV_HUGEPAGE
    // Advice only: refused (no transparent huge pages in this kernel) or not
    // followed ("never"), the block works the same in ordinary pages.
    ::madvise (start, length, MADV_HUGEPAGE);
#endif
    return start;
}

void release (void* block, size_t bytes) noexcept
{
    if (block != nullptr)
        ::munmap (block, mappedBytes (bytes));
}
} // namespace pagememory
