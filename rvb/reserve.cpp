/*
 * Gives delay-line records larger buffers ahead of time, then re-sizes them inside those buffers
 * without allocating. regrow() is the only step that allocates. Each resizewithin() first checks
 * the new length against the caller's capacity with fits(). Delay, all-pass and comb records then
 * carry their old content over through carrywithin(); modulated and nested all-passes are cleared
 * instead. Indices are reset in both cases.
 */
#include "rvb/reserve.h"

#include <algorithm>
#include <cstring>

namespace rvb
{

namespace
{

// A zeroed block of capacity samples holding the first `keep` samples of the
// old one, which it replaces. The records release with delete[], so the block
// comes from new[] as theirs do.
void regrow (float*& buffer, std::int32_t keep, std::int32_t capacity)
{
    // A capacity at or below keep leaves the buffer as it is. Any larger capacity allocates again,
    // even if the buffer already has that room, since the record does not store it. For example,
    // length 100 with capacity 150 gives 150 zeroed samples with the first 100 copied.
    if (capacity <= 0 || capacity <= keep)
        return;
    float* fresh = new float[static_cast<std::size_t> (capacity)]();
    if (buffer != nullptr && keep > 0)
        std::memcpy (fresh, buffer, static_cast<std::size_t> (keep) * sizeof (float));
    // The old block is released only after the copy. Kept samples keep their positions, so the
    // record's indices stay valid.
    delete[] buffer;
    buffer = fresh;
}

// The carry-over of the setsize() of the single-buffer records: the old line
// of length s, read oldest first from `index` and passed through `step`, ends
// up at the end of the new line of length n (the oldest dropped when s > n);
// the rest of the new line is zero.
template <typename Step>
void carrywithin (float* buffer, std::int32_t s, std::int32_t index, std::int32_t n, Step step)
{
    if (s > 0)
    {
        // Rotation puts the oldest sample, at index, first. With s = 5, index 2 and n = 3, the
        // order is b2 b3 b4 b0 b1; b4 b0 b1 are stepped and land at 0..2. With n = 8, all five
        // land at 3..7 and 0..2 are zeroed.
        std::rotate (buffer, buffer + index, buffer + s);
        const std::int32_t kept = std::min (s, n);
        const std::int32_t from = s - kept;
        for (std::int32_t k = from; k < s; ++k)
            buffer[k] = step (buffer[k]);
        // memmove is used because the source and target ranges may overlap; callers check n
        // against capacity with fits() before calling.
        std::memmove (buffer + (n - kept), buffer + from, static_cast<std::size_t> (kept) * sizeof (float));
        std::fill (buffer, buffer + (n - kept), 0.0f);
    }
    else
    {
        std::fill (buffer, buffer + n, 0.0f);
    }
}

bool fits (const float* buffer, std::int32_t n, std::int32_t capacity)
{
    // A null buffer never fits, so a record that was never reserved makes resizewithin() return
    // false.
    return buffer != nullptr && n <= capacity;
}

} // namespace

//==============================================================================
void reserve (delay_f& d, std::int32_t capacity) { regrow (d.buffer, d.length, capacity); }
void reserve (allpass_f& a, std::int32_t capacity) { regrow (a.buffer, a.length, capacity); }
void reserve (comb_f& c, std::int32_t capacity) { regrow (c.buffer, c.length, capacity); }
void reserve (allpassm_f& a, std::int32_t capacity) { regrow (a.buffer, a.length, capacity); }

void reserve (allpass2_f& a, std::int32_t capacity1, std::int32_t capacity2)
{
    regrow (a.buffer1, a.length1, capacity1);
    regrow (a.buffer2, a.length2, capacity2);
}

void reserve (allpass3_f& a, std::int32_t capacity1, std::int32_t capacity2, std::int32_t capacity3)
{
    regrow (a.buffer1, a.length1, capacity1);
    regrow (a.buffer2, a.length2, capacity2);
    regrow (a.buffer3, a.length3, capacity3);
}

//==============================================================================
bool resizewithin (delay_f& d, std::int32_t n, std::int32_t capacity) noexcept
{
    if (n <= 0)
        return true;
    if (! fits (d.buffer, n, capacity))
        return false;
    carrywithin (d.buffer, d.length, d.index, n, [] (float v)
                 { return v; });
    d.index = 0;
    d.length = n;
    return true;
}

bool resizewithin (allpass_f& a, std::int32_t n, std::int32_t capacity) noexcept
{
    if (n <= 0)
        return true;
    if (! fits (a.buffer, n, capacity))
        return false;
    // What the all-pass step hands out for an input of 0.
    const float g = a.feedback;
    carrywithin (a.buffer, a.length, a.index, n, [g] (float b)
                 {
                     // For g = 0.5 and b = 1: t = 0.5 and the result is 0.75, that is b(1 - g²).
                     const float t = 0.0f + g * b;
                     return flush (b - g * t); });
    a.index = 0;
    a.length = n;
    return true;
}

bool resizewithin (comb_f& c, std::int32_t n, std::int32_t capacity) noexcept
{
    if (n <= 0)
        return true;
    if (! fits (c.buffer, n, capacity))
        return false;
    carrywithin (c.buffer, c.length, c.index, n, [] (float v)
                 { return flush (v); });
    c.index = 0;
    c.length = n;
    // The comb's filter state is cleared along with the carry.
    c.filterstore = 0.0f;
    return true;
}

bool resizewithin (allpassm_f& a, std::int32_t n, std::int32_t mod, std::int32_t capacity) noexcept
{
    if (n <= 0)
        return true;
    // The modulation room is clamped to the length. For example, n = 74 with mod 10 needs 84
    // samples and starts reading at 20.
    const std::int32_t m = std::clamp (mod, 0, n);
    if (! fits (a.buffer, n + m, capacity))
        return false;
    // Nothing is carried over here: the whole line is cleared and the read and write indices
    // restart.
    std::fill (a.buffer, a.buffer + n + m, 0.0f);
    a.length = n + m;
    a.modsize = m;
    a.moddepth = static_cast<float> (m);
    a.readindex = 2 * m;
    a.writeindex = 0;
    a.z1 = 0.0f;
    return true;
}

bool resizewithin (allpass2_f& a, std::int32_t n1, std::int32_t n2, std::int32_t capacity1,
                   std::int32_t capacity2) noexcept
{
    // A non-positive length leaves the record unchanged and still returns true.
    if (n1 <= 0 || n2 <= 0)
        return true;
    if (! fits (a.buffer1, n1, capacity1) || ! fits (a.buffer2, n2, capacity2))
        return false;
    std::fill (a.buffer1, a.buffer1 + n1, 0.0f);
    std::fill (a.buffer2, a.buffer2 + n2, 0.0f);
    a.length1 = n1;
    a.length2 = n2;
    a.index1 = a.index2 = 0;
    return true;
}

bool resizewithin (allpass3_f& a, std::int32_t n1, std::int32_t mod, std::int32_t n2, std::int32_t n3,
                   std::int32_t capacity1, std::int32_t capacity2, std::int32_t capacity3) noexcept
{
    if (n1 <= 0 || n2 <= 0 || n3 <= 0)
        return true;
    const std::int32_t m = std::clamp (mod, 0, n1);
    // All three buffers must fit before any is touched, so a false return changes nothing.
    if (! fits (a.buffer1, n1 + m, capacity1) || ! fits (a.buffer2, n2, capacity2)
        || ! fits (a.buffer3, n3, capacity3))
        return false;
    std::fill (a.buffer1, a.buffer1 + n1 + m, 0.0f);
    std::fill (a.buffer2, a.buffer2 + n2, 0.0f);
    std::fill (a.buffer3, a.buffer3 + n3, 0.0f);
    a.length1 = n1 + m;
    a.readindex1 = 2 * m;
    a.writeindex1 = 0;
    a.modsize = m;
    a.moddepth = static_cast<float> (m);
    a.length2 = n2;
    a.length3 = n3;
    a.index2 = a.index3 = 0;
    return true;
}

void emptywithin (delay_f& d) noexcept
{
    // The buffer is kept, so a later resizewithin() can give the line length again without
    // allocating.
    d.length = 0;
    d.index = 0;
}

} // namespace rvb
