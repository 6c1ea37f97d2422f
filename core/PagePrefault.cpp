// The prefault thread, apart from the allocation calls: a benchmark that replaces those
// (bench/mp3/LoadPassesPages.cpp) links this alone.
#include "core/PageMemory.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include <sys/mman.h>
#include <unistd.h>

namespace pagememory
{
// Without MADV_POPULATE_WRITE no thread starts and the parameters go unused.
Prefault::Prefault ([[maybe_unused]] void* first, [[maybe_unused]] size_t partBytes, [[maybe_unused]] size_t stride,
                    [[maybe_unused]] int parts) noexcept
{
#ifdef MADV_POPULATE_WRITE
    if (first == nullptr || partBytes == 0 || parts < 1)
        return;
    try
    {
        worker = std::thread ([this, first, partBytes, stride, parts]
                              { run (static_cast<unsigned char*> (first), partBytes, stride, parts); });
    }
    catch (const std::exception&)
    {
        // No thread (std::system_error, or std::bad_alloc for its state): the
        // writer faults the pages in itself.
    }
#endif
}

Prefault::~Prefault()
{
    stop = true;
    if (worker.joinable())
        worker.join();
}

void Prefault::run ([[maybe_unused]] unsigned char* first, [[maybe_unused]] size_t partBytes,
                    [[maybe_unused]] size_t stride, [[maybe_unused]] int parts) noexcept
{
#ifdef MADV_POPULATE_WRITE
    const long pageSize = ::sysconf (_SC_PAGESIZE);
    const auto pageMask = ~uintptr_t ((pageSize > 0 ? size_t (pageSize) : size_t (4096)) - 1);
    for (size_t offset = 0; offset < partBytes; offset += hugePageBytes)
    {
        const size_t length = std::min (hugePageBytes, partBytes - offset);
        for (int p = 0; p < parts; ++p)
        {
            if (stop)
                return;
            // madvise wants a page-aligned start; a part need not begin on a page.
            const auto* start = first + size_t (p) * stride + offset;
            const auto from = reinterpret_cast<uintptr_t> (start) & pageMask;
            const auto to = reinterpret_cast<uintptr_t> (start + length);
            if (::madvise (reinterpret_cast<void*> (from), size_t (to - from), MADV_POPULATE_WRITE) != 0)
                return; // not in this kernel, or no memory: the writer faults as it goes
        }
    }
#endif
}
} // namespace pagememory
