// A prefault whose thread cannot be given its state: the constructor is
// noexcept, so the std::bad_alloc of the thread's start must stay inside it.
// The allocation counter's operator new refuses on request.
#include <gtest/gtest.h>

#include "core/PageMemory.h"
#include "support/AllocationCounter.h"

#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
size_t residentPages (const void* p, size_t bytes)
{
    const size_t page = (size_t)::sysconf (_SC_PAGESIZE);
    std::vector<unsigned char> residency ((bytes + page - 1) / page);
    if (::mincore (const_cast<void*> (p), bytes, residency.data()) != 0)
        return residency.size() + 1;
    size_t resident = 0;
    for (auto r : residency)
        resident += r & 1;
    return resident;
}
} // namespace

TEST (PagePrefault, NoMemoryForItsThreadLeavesTheFaultingToTheWriter)
{
#ifndef MADV_POPULATE_WRITE
    GTEST_SKIP() << "built without MADV_POPULATE_WRITE: no thread is ever started";
#endif
    if (! allocationcounter::available)
        GTEST_SKIP() << "the sanitizer owns operator new";

    const size_t bytes = 2 * pagememory::hugePageBytes;
    pagememory::Block block (bytes);
    ASSERT_TRUE (block);
    auto* p = static_cast<unsigned char*> (block.get());
    {
        allocationcounter::refusingHere = true;
        const pagememory::Prefault prefault (p, bytes / 2, bytes / 2, 2);
        allocationcounter::refusingHere = false;
        EXPECT_GE (allocationcounter::refusals.load(), 1) << "the thread's start allocated nothing";
        EXPECT_EQ (residentPages (p, bytes), 0u) << "a thread faulted pages in";
        std::memset (p, 0x3C, bytes);
    }
    EXPECT_EQ (p[0], 0x3C);
    EXPECT_EQ (p[bytes - 1], 0x3C);
}
