#include <gtest/gtest.h>

#include "core/PageMemory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
const size_t page = (size_t)::sysconf (_SC_PAGESIZE);

// Whether every page of [p, p + bytes) is mapped: mincore fails with ENOMEM on a hole.
bool mapped (const void* p, size_t bytes)
{
    std::vector<unsigned char> residency ((bytes + page - 1) / page);
    return ::mincore (const_cast<void*> (p), bytes, residency.data()) == 0;
}

// The VmFlags line of the mapping that holds p, from /proc/self/smaps.
std::string vmFlagsAt (const void* p)
{
    std::ifstream smaps ("/proc/self/smaps");
    std::string line;
    bool inside = false;
    const auto at = (uintptr_t) p;
    while (std::getline (smaps, line))
    {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range (line);
        if (range >> std::hex >> from >> dash >> to && dash == '-')
            inside = from <= at && at < to;
        else if (inside && line.rfind ("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

bool transparentHugePagesOffered()
{
    std::ifstream f ("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string setting;
    std::getline (f, setting);
    return setting.find ("[never]") == std::string::npos && ! setting.empty();
}
} // namespace

TEST (PageMemory, BlocksAreZeroedWritableAndAligned)
{
    const size_t sizes[] = { 1,
                             page - 1,
                             page,
                             pagememory::hugePageThreshold - 1,
                             pagememory::hugePageThreshold,
                             pagememory::hugePageBytes,
                             pagememory::hugePageBytes + 1,
                             10584000 }; // a minute of 44.1 kHz stereo, 16-bit

    for (const size_t bytes : sizes)
    {
        const bool huge = bytes >= pagememory::hugePageThreshold;
        const size_t length = pagememory::mappedBytes (bytes);
        EXPECT_GE (length, bytes) << bytes;
        EXPECT_EQ (length % (huge ? pagememory::hugePageBytes : page), 0u) << bytes;

        auto* p = static_cast<unsigned char*> (pagememory::allocate (bytes));
        ASSERT_NE (p, nullptr) << bytes;
        EXPECT_EQ ((uintptr_t) p % (huge ? pagememory::hugePageBytes : page), 0u) << bytes;
        ASSERT_TRUE (mapped (p, length)) << bytes;

        for (size_t i = 0; i < bytes; i += page / 2)
            ASSERT_EQ (p[i], 0) << bytes << " at " << i;
        EXPECT_EQ (p[bytes - 1], 0) << bytes;
        std::memset (p, 0xA5, bytes);
        EXPECT_EQ (p[bytes - 1], 0xA5) << bytes;

        pagememory::release (p, bytes);
        EXPECT_FALSE (mapped (p, length)) << bytes << ": released blocks go back to the kernel";
    }
}

TEST (PageMemory, LargeBlocksAreOfferedForHugePages)
{
    const size_t bytes = 3 * pagememory::hugePageBytes;
    pagememory::Block block (bytes);
    ASSERT_TRUE (block);
    const auto flags = vmFlagsAt (block.get());
    ASSERT_FALSE (flags.empty());
    // "hg": advised for huge pages. Whether the kernel then grants them is its own
    // matter; where it offers none the advice may be refused and the block still works.
    if (transparentHugePagesOffered())
    {
        EXPECT_NE (flags.find (" hg"), std::string::npos) << flags;
    }
}

TEST (PageMemory, NothingAndTooMuch)
{
    EXPECT_EQ (pagememory::allocate (0), nullptr);
    EXPECT_EQ (pagememory::mappedBytes (0), 0u);
    EXPECT_EQ (pagememory::allocate (SIZE_MAX), nullptr);
    EXPECT_EQ (pagememory::mappedBytes (SIZE_MAX), 0u);
    EXPECT_EQ (pagememory::allocate (SIZE_MAX / 2), nullptr) << "more than any address space";
    pagememory::release (nullptr, 100); // harmless

    pagememory::Block none (0);
    EXPECT_FALSE (none);
    EXPECT_EQ (none.bytes(), 0u);
}

TEST (PageMemory, BlockOwnsOneMapping)
{
    pagememory::Block a (pagememory::hugePageBytes);
    ASSERT_TRUE (a);
    void* const first = a.get();

    pagememory::Block b (std::move (a));
    EXPECT_FALSE (a);
    EXPECT_EQ (b.get(), first);
    EXPECT_EQ (b.bytes(), pagememory::hugePageBytes);

    pagememory::Block c (page);
    void* const second = c.get();
    c = std::move (b);
    EXPECT_EQ (c.get(), first);
    EXPECT_FALSE (mapped (second, page)) << "the block moved over is released";

    c = {};
    EXPECT_FALSE (mapped (first, pagememory::hugePageBytes));
}

//==============================================================================
namespace
{
bool kernelPrefaults()
{
#ifdef MADV_POPULATE_WRITE
    pagememory::Block probe (page);
    return probe && ::madvise (probe.get(), page, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

bool allResident (const void* p, size_t bytes)
{
    std::vector<unsigned char> residency ((bytes + page - 1) / page);
    if (::mincore (const_cast<void*> (p), bytes, residency.data()) != 0)
        return false;
    for (auto r : residency)
        if ((r & 1) == 0)
            return false;
    return true;
}
} // namespace

TEST (PagePrefaultAcrossThreads, FaultsPagesInWithoutChangingThem)
{
    if (! kernelPrefaults())
        GTEST_SKIP() << "this kernel cannot prefault pages (MADV_POPULATE_WRITE)";

    // Two parts of an odd length, so the second starts inside a page.
    const size_t bytes = 4 * pagememory::hugePageBytes + 2 * 1000;
    pagememory::Block block (bytes);
    ASSERT_TRUE (block);
    auto* p = static_cast<unsigned char*> (block.get());
    p[0] = 0x5A;
    p[bytes / 2] = 0xA5;

    {
        const pagememory::Prefault prefault (p, bytes / 2, bytes / 2, 2);
        // The writer races the thread: what it writes stays.
        for (size_t i = 1; i < bytes / 2; i += 777)
            p[bytes / 2 + i] = (unsigned char) i;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! allResident (p, bytes - bytes % page) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }

    EXPECT_TRUE (allResident (p, bytes - bytes % page));
    EXPECT_EQ (p[0], 0x5A);
    EXPECT_EQ (p[bytes / 2], 0xA5);
    for (size_t i = 1; i < bytes / 2; i += 777)
        ASSERT_EQ (p[bytes / 2 + i], (unsigned char) i) << i;
    for (size_t i = 1; i < bytes / 2; i += 777)
        ASSERT_EQ (p[i], 0) << i;
}

TEST (PagePrefaultAcrossThreads, StopsWhenTheLoadEndsFirst)
{
    // A large block let go at once: the destructor stops the thread rather than
    // waiting for it to fault in a gigabyte.
    const size_t bytes = size_t (1) << 30;
    pagememory::Block block (bytes);
    ASSERT_TRUE (block);

    // The load runs on one processor, which the prefault thread inherits: the
    // thread then faults pages in only while the load's thread is off that
    // processor, which the scheduler bounds to a slice of a few milliseconds
    // (a few tens of megabytes), however fast the machine.
    std::thread load ([&]
                      {
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (std::max (::sched_getcpu(), 0), &one);
        ::pthread_setaffinity_np (::pthread_self(), sizeof (one), &one);
        const pagememory::Prefault prefault (block.get(), bytes / 2, bytes / 2, 2); });
    load.join();

    std::vector<unsigned char> residency (bytes / page);
    ASSERT_EQ (::mincore (block.get(), bytes, residency.data()), 0) << std::strerror (errno);
    size_t resident = 0;
    for (auto r : residency)
        resident += r & 1;
    EXPECT_LT (resident, residency.size() / 4) << "pages faulted in after the load had ended";

    const pagememory::Prefault nothing (nullptr, 0, 0, 2); // harmless
}
