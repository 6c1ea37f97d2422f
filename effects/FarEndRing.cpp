#include "effects/FarEndRing.h"

#include <algorithm>
#include <cstring>

static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "the ring's index must not take a lock");

FarEndRing::FarEndRing()
    : data (new std::int16_t[(size_t) capacity]())
{
}

void FarEndRing::write (const std::int16_t* samples, int n) noexcept
{
    if (n <= 0)
        return;

    auto w = writeCount.load (std::memory_order_relaxed);

    // Only the newest capacity samples can be kept; the older part of a huge
    // buffer is skipped but still counted, so indices stay true to time.
    if (n > capacity)
    {
        w += (std::uint64_t) (n - capacity);
        samples += n - capacity;
        n = capacity;
    }

    const int pos = (int) (w % (std::uint64_t) capacity);
    const int first = std::min (n, capacity - pos);
    std::memcpy (data.get() + pos, samples, (size_t) first * sizeof (std::int16_t));
    std::memcpy (data.get(), samples + first, (size_t) (n - first) * sizeof (std::int16_t));

    writeCount.store (w + (std::uint64_t) n, std::memory_order_release);
}

int FarEndRing::readAt (std::uint64_t start, std::int16_t* dest, int n) const noexcept
{
    std::fill (dest, dest + n, (std::int16_t) 0);

    const auto before = written();
    const auto end = std::min (start + (std::uint64_t) n, before);
    auto begin = start;

    if (before > (std::uint64_t) capacity)
        begin = std::max (begin, before - (std::uint64_t) capacity);

    for (auto i = begin; i < end; ++i)
        dest[i - start] = data[(size_t) (i % (std::uint64_t) capacity)];

    // The writer may have lapped part of what was copied meanwhile: that part
    // is silence, not a sample from a later time.
    const auto after = written();
    if (after > (std::uint64_t) capacity && after - (std::uint64_t) capacity > begin)
    {
        const auto lapped = std::min (end, after - (std::uint64_t) capacity);
        for (auto i = begin; i < lapped; ++i)
            dest[i - start] = 0;
        begin = std::max (begin, lapped);
    }

    return end > begin ? (int) (end - begin) : 0;
}
