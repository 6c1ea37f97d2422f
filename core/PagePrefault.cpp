// The prefault thread, apart from the allocation calls: a benchmark that replaces those
// (bench/mp3/LoadPassesPages.cpp) links this alone.
#include "core/PageMemory.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace pagememory
{
Prefault::Prefault (void* block, size_t bytes, int parts) noexcept
{
#ifdef MADV_POPULATE_WRITE
    if (block == nullptr || bytes == 0 || parts < 1)
        return;
    try
    {
        worker = std::thread ([this, block, bytes, parts]
                              { run (static_cast<unsigned char*> (block), bytes, parts); });
    }
    catch (const std::system_error&)
    {
        // No thread: the writer faults the pages in itself.
    }
#else
    (void) block;
    (void) bytes;
    (void) parts;
#endif
}

Prefault::~Prefault()
{
    stop = true;
    if (worker.joinable())
        worker.join();
}

void Prefault::run (unsigned char* block, size_t bytes, int parts) noexcept
{
#ifdef MADV_POPULATE_WRITE
    const long pageSize = ::sysconf (_SC_PAGESIZE);
    const size_t page = pageSize > 0 ? size_t (pageSize) : size_t (4096);
    const size_t part = bytes / size_t (parts);
    for (size_t offset = 0; offset < part; offset += hugePageBytes)
    {
        for (int p = 0; p < parts; ++p)
        {
            if (stop)
                return;
            // madvise wants a page-aligned start; a part need not begin on a page.
            const auto from = reinterpret_cast<uintptr_t> (block + size_t (p) * part + offset) & ~uintptr_t (page - 1);
            const auto to = reinterpret_cast<uintptr_t> (block + std::min (size_t (p) * part + offset + hugePageBytes, p == parts - 1 ? bytes : size_t (p + 1) * part));
            if (::madvise (reinterpret_cast<void*> (from), size_t (to - from), MADV_POPULATE_WRITE) != 0)
                return; // not in this kernel, or no memory: the writer faults as it goes
        }
    }
#else
    (void) block;
    (void) bytes;
    (void) parts;
#endif
}
} // namespace pagememory
