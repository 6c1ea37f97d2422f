/*
 * Manages slot_f's storage: a heap table of channel pointers, each pointing at a block from
 * alignedmalloc, with L and R aliasing the first block. alloc releases the old buffer before
 * building the new one. free undoes both allocations and resets the bookkeeping, so a second free
 * finds a null table and only zeroes the fields.
 */
#include "rvb/slot.h"

#include "rvb/util.h"

#include <cstdio>
#include <new>

namespace rvb
{

slot_f::~slot_f()
{
    free();
}

void slot_f::alloc (std::int32_t newsize)
{
    if (newsize <= 0)
        return;
    // The old buffer is freed first, so a failure leaves the buffer empty rather than holding
    // stale data.
    free();
    try
    {
        table = new float*[1];
    }
    catch (const std::bad_alloc&)
    {
        table = nullptr;
        std::fprintf (stderr, "slot::alloc(%ld, %ld) bad_alloc\n", static_cast<long> (newsize), 1L);
        throw;
    }
    auto* block = static_cast<float*> (alignedmalloc (static_cast<std::size_t> (newsize) * sizeof (float)));
    if (block == nullptr)
    {
        delete[] table;
        table = nullptr;
        std::fprintf (stderr, "slot::alloc(%ld, %ld) bad_alloc\n", static_cast<long> (newsize), 1L);
        throw std::bad_alloc();
    }
    // The fields are set only after both allocations have succeeded.
    table[0] = block;
    size = newsize;
    channels = 1;
    L = R = block;
    // alignedmalloc returns uninitialised memory, so the new block starts as silence here.
    zerofill (block, newsize);
}

float* slot_f::getchannel (std::int32_t index) const
{
    if (channels == 0 || size == 0 || table == nullptr)
        return nullptr;
    // Out-of-range indices (negative ones included) fall back to channel 0.
    return (index >= 0 && index < channels) ? table[index] : table[0];
}

void slot_f::mute()
{
    if (channels == 0 || size == 0 || table == nullptr)
        return;
    // Every channel is cleared with the single shared size.
    for (std::int32_t c = 0; c < channels; ++c)
        zerofill (table[c], size);
}

void slot_f::free()
{
    if (table != nullptr)
    {
        for (std::int32_t c = 0; c < channels; ++c)
            alignedfree (table[c]);
        delete[] table;
    }
    table = nullptr;
    L = R = nullptr;
    size = 0;
    channels = 0;
}

} // namespace rvb
