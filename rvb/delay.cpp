/*
 * Sizes, silences and frees the buffers of the reverb's delay lines. One-buffer lines keep their
 * sound across setsize: content moves in place within the reserved capacity, or is drained into a
 * fresh buffer. Either way the old content ends at the last slot with zeros before it, and reading
 * restarts at index 0. The modulated and multi-buffer lines restart silent on every resize.
 * reserve() grows capacity ahead of time, so a later setsize within it allocates nothing; free()
 * returns the memory and zeroes the sizes.
 */
#include "rvb/delay.h"

#include <algorithm>
#include <cstring>

namespace rvb
{

namespace
{

// Moves a line's content into a new buffer of n samples by draining it through
// `next` (one output per call, oldest first). When the old length s <= n its s
// outputs fill new[n - s .. n - 1]; when s > n the first s - n outputs are dropped
// and the next n fill new[0 .. n - 1].
template <typename Next>
void carryover (float* dest, std::int32_t n, std::int32_t s, Next next)
{
    // An unsized line has nothing to carry, and dest keeps its zeros.
    if (s <= 0)
        return;
    if (s <= n)
    {
        // Example n = 8, s = 5: the five outputs land in dest[3..7], and dest[0..2] stay zero.
        for (std::int32_t k = 0; k < s; ++k)
            dest[n - s + k] = next();
    }
    else
    {
        // Example n = 4, s = 6: the two oldest outputs are drawn and discarded, so the newest four
        // still come out in order.
        for (std::int32_t k = 0; k < s - n; ++k)
            next();
        for (std::int32_t k = 0; k < n; ++k)
            dest[k] = next();
    }
}

void release (float*& buffer)
{
    // Nulling the pointer makes a second release, or the destructor after free(), a delete of
    // nullptr, which does nothing.
    delete[] buffer;
    buffer = nullptr;
}

// What carryover() gives, done inside a buffer that holds at least n samples:
// the s samples from `index` on (oldest first, each passed through `each`) end
// at n - 1 when s <= n, with zeros before them; when s > n the newest n fill
// 0 .. n - 1.
template <typename Each>
void carryinplace (float* buffer, std::int32_t n, std::int32_t s, std::int32_t index, Each each)
{
    if (s <= 0)
    {
        // An unsized old line leaves just silence over the new length.
        zerofill (buffer, n);
        return;
    }
    // Putting the sample at index first makes buffer[0..s-1] run in drain order; index must lie
    // within 0..s.
    std::rotate (buffer, buffer + index, buffer + s);
    for (std::int32_t k = 0; k < s; ++k)
        buffer[k] = each (buffer[k]);
    if (s <= n)
    {
        // The ranges overlap, hence memmove. Example n = 8, s = 5: buffer[0..4] moves to [3..7],
        // then [0..2] is zeroed.
        std::memmove (buffer + (n - s), buffer, static_cast<std::size_t> (s) * sizeof (float));
        zerofill (buffer, n - s);
    }
    else
    {
        // Example s = 6, n = 4: buffer[2..5] moves to [0..3]; the slots past n lie outside the new
        // length.
        std::memmove (buffer, buffer + (s - n), static_cast<std::size_t> (n) * sizeof (float));
    }
}

// A larger buffer with the same samples at the same places.
void grow (float*& buffer, std::int32_t length, std::int32_t& capacity, std::int32_t n)
{
    // grow never shrinks, and a request within capacity leaves the buffer untouched.
    if (n <= capacity)
        return;
    // Zero-initialised, so slots past the old length read as silence.
    float* fresh = new float[static_cast<std::size_t> (n)]();
    if (buffer != nullptr && length > 0)
        std::memcpy (fresh, buffer, static_cast<std::size_t> (length) * sizeof (float));
    release (buffer);
    buffer = fresh;
    capacity = n;
}

// setsize() of the one-buffer lines (n > 0). Within the reserved capacity the
// content moves in place, each sample passed through `each`; otherwise a fresh
// zeroed buffer takes the content drained through `next` (one step of the old
// line per call). Either way the line then starts at index 0.
template <typename Line, typename Each, typename Next>
void resize (Line& line, std::int32_t n, Each each, Next next)
{
    // The in-place path only runs within capacity, so nothing is allocated after a matching
    // reserve.
    if (line.buffer != nullptr && n <= line.capacity)
    {
        carryinplace (line.buffer, n, line.length, line.index, each);
    }
    else
    {
        float* fresh = new float[static_cast<std::size_t> (n)]();
        // Drains before release, because next() reads the old buffer.
        if (line.buffer != nullptr)
            carryover (fresh, n, line.length, next);
        release (line.buffer);
        line.buffer = fresh;
        line.capacity = n;
    }
    line.index = 0;
    line.length = n;
}

// mute() and free() of the one-buffer lines; an unsized line is left alone.
template <typename Line>
bool clear (Line& line)
{
    // Returns false for an unsized line, so comb_f can skip resetting its own filter memory.
    if (line.buffer == nullptr || line.length == 0)
        return false;
    zerofill (line.buffer, line.length);
    line.index = 0;
    return true;
}

template <typename Line>
void releaseline (Line& line)
{
    if (line.buffer == nullptr || line.length == 0)
        return;
    release (line.buffer);
    // After this, the next setsize has to allocate again.
    line.length = line.index = line.capacity = 0;
}

} // namespace

//==============================================================================
allpass_f::~allpass_f() { release (buffer); }

void allpass_f::setsize (std::int32_t n)
{
    // A size of 0 or less leaves the line untouched.
    if (n <= 0)
        return;
    // In place: the all-pass step's output for an input of 0, as process (0.0f) gives it.
    const float g = feedback;
    resize (
        *this, n, [g] (float b)
        {
            // Example g = 0.5, b = 1: t = 0.5, and the stored sample becomes 1 - 0.25 = 0.75.
            const float t = 0.0f + g * b;
            return flush (b - g * t); },
        [this]
        { return process (0.0f); });
}

void allpass_f::reserve (std::int32_t n)
{
    grow (buffer, length, capacity, n);
}

void allpass_f::mute() { clear (*this); }
void allpass_f::free() { releaseline (*this); }

//==============================================================================
comb_f::~comb_f() { release (buffer); }

void comb_f::setsize (std::int32_t n)
{
    if (n <= 0)
        return;
    resize (
        *this, n, [] (float v)
        { return flush (v); },
        [this]
        { return process (0.0f); });
    // The comb's filter memory restarts at zero after every resize, whether in place or fresh.
    filterstore = 0.0f;
}

void comb_f::reserve (std::int32_t n)
{
    grow (buffer, length, capacity, n);
}

void comb_f::mute()
{
    // Only a line that was sized has its filter memory reset.
    if (clear (*this))
        filterstore = 0.0f;
}

void comb_f::free() { releaseline (*this); }

//==============================================================================
modline_f::~modline_f() { release (buffer); }

void modline_f::setsize (std::int32_t n, std::int32_t mod)
{
    if (n <= 0)
        return;
    // The modulation depth is clamped to 0..n; for example n = 100 and mod = 150 give m = 100 and
    // a total of 200.
    const std::int32_t m = std::clamp (mod, 0, n);
    const std::int32_t total = n + m;
    if (buffer != nullptr && total <= capacity)
    {
        // Unlike the one-buffer lines, this drops the content, so the line restarts silent.
        zerofill (buffer, total);
    }
    else
    {
        float* fresh = new float[static_cast<std::size_t> (total)]();
        release (buffer);
        buffer = fresh;
        capacity = total;
    }
    length = total;
    modsize = m;
    moddepth = static_cast<float> (m);
    // Reading starts 2 * m samples from the write position; for example m = 10 gives readindex 20
    // with writeindex 0.
    readindex = 2 * m;
    writeindex = 0;
    z1 = 0.0f;
}

void modline_f::reserve (std::int32_t total)
{
    grow (buffer, length, capacity, total);
}

void modline_f::mute()
{
    if (buffer == nullptr || length == 0)
        return;
    zerofill (buffer, length);
    writeindex = 0;
    z1 = 0.0f;
    // Restores the same read and write positions that setsize gives.
    readindex = 2 * modsize;
}

void modline_f::free()
{
    if (buffer == nullptr || length == 0)
        return;
    release (buffer);
    length = readindex = writeindex = capacity = 0;
}

//==============================================================================
allpass2_f::~allpass2_f() { free(); }

void allpass2_f::setsize (std::int32_t n1, std::int32_t n2)
{
    if (n1 <= 0 || n2 <= 0)
        return;
    // Within both capacities the buffers are reused and only silenced.
    if (buffer1 != nullptr && buffer2 != nullptr && n1 <= capacity1 && n2 <= capacity2)
    {
        length1 = n1;
        length2 = n2;
        index1 = index2 = 0;
        mute();
        return;
    }
    free();
    buffer1 = new float[static_cast<std::size_t> (n1)]();
    try
    {
        buffer2 = new float[static_cast<std::size_t> (n2)]();
    }
    catch (...)
    {
        // If the second allocation throws, the first buffer is released and the exception passes
        // on, leaving no buffers and zero sizes.
        release (buffer1);
        throw;
    }
    length1 = n1;
    length2 = n2;
    capacity1 = n1;
    capacity2 = n2;
    mute();
}

void allpass2_f::reserve (std::int32_t n1, std::int32_t n2)
{
    grow (buffer1, length1, capacity1, n1);
    grow (buffer2, length2, capacity2, n2);
}

void allpass2_f::mute()
{
    // Does nothing unless both buffers exist.
    if (buffer1 == nullptr || buffer2 == nullptr)
        return;
    zerofill (buffer1, length1);
    zerofill (buffer2, length2);
}

void allpass2_f::free()
{
    release (buffer1);
    release (buffer2);
    length1 = index1 = length2 = index2 = 0;
    capacity1 = capacity2 = 0;
}

//==============================================================================
allpass3_f::~allpass3_f() { free(); }

void allpass3_f::setsize (std::int32_t a, std::int32_t mod, std::int32_t b, std::int32_t c)
{
    if (a <= 0 || b <= 0 || c <= 0)
        return;
    // The first buffer holds a + m samples, with m clamped the same way as in modline_f.
    const std::int32_t m = std::clamp (mod, 0, a);
    const bool inplace = buffer1 != nullptr && buffer2 != nullptr && buffer3 != nullptr && a + m <= capacity1
                         && b <= capacity2 && c <= capacity3;
    // allocate frees all three buffers first, so a single buffer that is too small reallocates
    // them all.
    if (! inplace)
        allocate (a + m, b, c);
    length1 = a + m;
    readindex1 = 2 * m;
    writeindex1 = 0;
    modsize = m;
    moddepth = static_cast<float> (m);
    length2 = b;
    length3 = c;
    index2 = index3 = 0;
    mute();
}

void allpass3_f::allocate (std::int32_t total1, std::int32_t b, std::int32_t c)
{
    free();
    try
    {
        buffer1 = new float[static_cast<std::size_t> (total1)]();
        buffer2 = new float[static_cast<std::size_t> (b)]();
        buffer3 = new float[static_cast<std::size_t> (c)]();
    }
    catch (...)
    {
        // Releases whichever buffers were made and zeroes the sizes before the exception passes
        // on.
        free();
        throw;
    }
    capacity1 = total1;
    capacity2 = b;
    capacity3 = c;
}

void allpass3_f::reserve (std::int32_t total1, std::int32_t b, std::int32_t c)
{
    grow (buffer1, length1, capacity1, total1);
    grow (buffer2, length2, capacity2, b);
    grow (buffer3, length3, capacity3, c);
}

void allpass3_f::mute()
{
    if (buffer1 == nullptr || buffer2 == nullptr || buffer3 == nullptr)
        return;
    zerofill (buffer1, length1);
    zerofill (buffer2, length2);
    zerofill (buffer3, length3);
    writeindex1 = 0;
    readindex1 = 2 * modsize;
}

void allpass3_f::free()
{
    release (buffer1);
    release (buffer2);
    release (buffer3);
    length1 = readindex1 = writeindex1 = 0;
    length2 = index2 = length3 = index3 = 0;
    capacity1 = capacity2 = capacity3 = 0;
    // Unlike modline_f::free, this also clears the modulation size and depth.
    modsize = 0;
    moddepth = 0.0f;
}

//==============================================================================
delay_f::~delay_f() { release (buffer); }

void delay_f::setsize (std::int32_t n)
{
    if (n <= 0)
        return;
    resize (
        *this, n, [] (float v)
        { return v; },
        [this]
        {
            // Each drained sample is zeroed as it is read, which leaves the old buffer silent
            // before it is released.
            const float v = buffer[index];
            buffer[index] = 0.0f;
            if (++index >= length)
                index = 0;
            return v; });
}

void delay_f::reserve (std::int32_t n)
{
    grow (buffer, length, capacity, n);
}

void delay_f::mute() { clear (*this); }
void delay_f::free() { releaseline (*this); }

//==============================================================================
delayline_f::~delayline_f() { release (buffer); }

void delayline_f::mute()
{
    if (buffer == nullptr || length == 0)
        return;
    zerofill (buffer, length);
}

std::int32_t delayline_f::mstosamples (float ms)
{
    // The product is taken in float, then scaled and truncated; 10 ms at 48000 Hz gives 480
    // samples, before nextprime in prime mode.
    const auto n = static_cast<std::int32_t> (static_cast<double> (ms * samplerate) * 0.001);
    return primemode ? nextprime (n) : n;
}

void delayline_f::setsize (std::int32_t n)
{
    if (n <= 0)
        return;
    float* fresh = new float[static_cast<std::size_t> (n)]();
    // An unsized line carries nothing, and fresh stays all zero.
    const std::int32_t s = buffer != nullptr ? length : 0;
    auto old = [this] (std::int32_t k)
    {
        // old(k) reads the k-th sample counted from index, wrapping past the end once.
        std::int32_t p = index + k;
        if (p >= length)
            p -= length;
        return buffer[p];
    };
    if (s <= n)
    {
        for (std::int32_t k = 0; k < s; ++k)
            fresh[n - s + k] = old (k);
    }
    else
    {
        // When shrinking, the n samples from index onward are kept and the rest are dropped.
        for (std::int32_t k = 0; k < n; ++k)
            fresh[k] = old (k);
    }
    if (buffer != nullptr)
    {
        release (buffer);
        index = 0;
    }
    buffer = fresh;
    length = n;
}

void delayline_f::free()
{
    if (buffer == nullptr || length == 0)
        return;
    release (buffer);
    length = index = 0;
}

} // namespace rvb
