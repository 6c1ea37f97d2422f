#pragma once

// Counts the allocations a thread makes through operator new while it has
// counting switched on, and refuses them (std::bad_alloc) while it has
// refusing switched on. The replacement operators below are definitions:
// include this header in exactly one source file of a test program.

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/ReplaceableNew.h"

namespace allocationcounter
{
/** False where the build owns operator new (see ReplaceableNew.h): nothing is counted. */
constexpr bool available = ZUN_CAN_REPLACE_NEW != 0;

inline thread_local bool countingHere = false;
inline std::atomic<int> allocations { 0 };

inline thread_local bool refusingHere = false;
inline std::atomic<int> refusals { 0 };

inline void* allocate (std::size_t size)
{
    if (countingHere)
        allocations.fetch_add (1, std::memory_order_relaxed);

    if (refusingHere)
    {
        refusals.fetch_add (1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

/** Allocations made by f on the calling thread. */
template <typename F>
int countIn (F&& f)
{
    const auto before = allocations.load();
    countingHere = true;
    f();
    countingHere = false;
    return allocations.load() - before;
}
} // namespace allocationcounter

#if ZUN_CAN_REPLACE_NEW
void* operator new (std::size_t size)
{
    return allocationcounter::allocate (size);
}
void* operator new[] (std::size_t size) { return allocationcounter::allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif
