// Delay-line primitives of the reverb models: ring buffers that advance by one
// sample per step. Every record owns its buffer, is sized by setsize() outside the
// audio loop (may allocate; never from the audio thread) and is stepped by
// process() (never allocates). Fields are public: the models write some steps out
// in their own loops and read the buffers directly.
//
// An index that advances wraps: after incrementing, an index at or above its
// length becomes 0. A record that has not been sized yet (no buffer) passes its
// input through (all-passes, delays) or outputs silence (comb, modulated delay),
// so processing before a rate is set is harmless.
#pragma once

#include "rvb/util.h"

#include <cmath>
#include <cstdint>

namespace rvb
{

//==============================================================================
// Schroeder all-pass.
struct allpass_f
{
    allpass_f() = default;
    ~allpass_f();
    allpass_f (const allpass_f&) = delete;
    allpass_f& operator= (const allpass_f&) = delete;

    // New zeroed buffer of n; the old content is carried over by running the old
    // line's own step with input 0 (see carryover()). n <= 0 changes nothing.
    // Within the reserved capacity the content moves in place (no allocation).
    void setsize (std::int32_t n);
    // Makes room for lengths up to n without a later allocation; the content
    // and the length stay. May allocate. [set-up only]
    void reserve (std::int32_t n);
    void mute();
    void free();
    void setfeedback (float x) { feedback = x; }
    float getfeedback() const { return feedback; }
    std::int32_t getsize() const { return length; }

    float process (float in)
    {
        if (length <= 0)
            return in;
        const float b = buffer[index];
        const float t = in + feedback * b;
        const float out = flush (b - feedback * t);
        buffer[index] = t;
        if (++index >= length)
            index = 0;
        return out;
    }

    float feedback = 0.0f;
    float* buffer = nullptr;
    std::int32_t length = 0;
    std::int32_t index = 0;
    std::int32_t capacity = 0; // samples the buffer holds, at least length
};

//==============================================================================
// Feedback comb with a one-pole damping low-pass in the loop.
struct comb_f
{
    comb_f() = default;
    ~comb_f();
    comb_f (const comb_f&) = delete;
    comb_f& operator= (const comb_f&) = delete;

    // As allpass_f::setsize with the comb's own step; filterstore is then 0.
    // Within the reserved capacity the content moves in place (no allocation).
    void setsize (std::int32_t n);
    // Makes room for lengths up to n without a later allocation; the content
    // and the length stay. May allocate. [set-up only]
    void reserve (std::int32_t n);
    void mute();
    void free();
    // damp1 = x, damp2 = 1 - x.
    void setdamp (float x)
    {
        damp1 = x;
        damp2 = 1.0f - x;
    }
    void setfeedback (float x) { feedback = x; }
    float getfeedback() const { return feedback; }
    std::int32_t getsize() const { return length; }

    float process (float in)
    {
        if (length <= 0)
            return 0.0f;
        const float out = flush (buffer[index]);
        filterstore = out * damp2 + filterstore * damp1;
        buffer[index] = filterstore * feedback + in;
        if (++index >= length)
            index = 0;
        return out;
    }

    float* buffer = nullptr;
    float feedback = 0.0f;
    float filterstore = 0.0f;
    float damp1 = 0.0f;
    float damp2 = 1.0f;
    std::int32_t length = 0;
    std::int32_t index = 0;
    std::int32_t capacity = 0; // samples the buffer holds, at least length
};

//==============================================================================
// Read position of the modulated records: pos = moddepth * (mod + 1) in double
// precision, kept inside the modulation room [0, 2 * modsize] that the buffer was
// sized for (a modulation beyond +-1, a depth larger than the room or a NaN would
// otherwise read outside the buffer). Returns the whole and fractional parts and
// the two read positions behind `readindex`.
struct modread
{
    std::int32_t r0;
    std::int32_t r1;
    float frac;
};

// The read position alone, split into whole samples and fraction. Lines that
// share depth, room and modulation share it, so a model running many of them
// can work it out once per sample.
struct modoffset
{
    std::int32_t whole;
    float frac;
};

inline modoffset modoffsetof (float moddepth, float mod, std::int32_t modsize) noexcept
{
    float pos = static_cast<float> (static_cast<double> (moddepth) * (static_cast<double> (mod) + 1.0));
    const float maxpos = static_cast<float> (2 * modsize);
    if (! (pos >= 0.0f)) // also catches NaN
        pos = 0.0f;
    if (pos > maxpos)
        pos = maxpos;
    // pos is in [0, maxpos] here, where truncation is the floor.
    const auto whole = static_cast<std::int32_t> (pos);
    return { whole, pos - static_cast<float> (whole) };
}

inline modread modreadat (const modoffset& o, std::int32_t readindex, std::int32_t length) noexcept
{
    modread m;
    m.frac = o.frac;
    m.r0 = readindex - o.whole;
    if (m.r0 < 0)
        m.r0 += length;
    m.r1 = m.r0 - 1;
    if (m.r1 < 0)
        m.r1 += length;
    return m;
}

inline modread modreadpos (float moddepth, float mod, std::int32_t readindex, std::int32_t length,
                           std::int32_t modsize) noexcept
{
    return modreadat (modoffsetof (moddepth, mod, modsize), readindex, length);
}

//==============================================================================
// The buffer and interpolated, modulated read shared by the modulated all-pass
// and the modulated delay. The read index runs 2 * modsize ahead of the write
// index; pos in [0, 2 * moddepth] swings the delay between n - modsize and
// n + modsize.
struct modline_f
{
    modline_f() = default;
    ~modline_f();
    modline_f (const modline_f&) = delete;
    modline_f& operator= (const modline_f&) = delete;

    // m = mod clamped to [0, n]; zeroed buffer of n + m (old content dropped).
    // Within the reserved capacity the buffer is reused (no allocation).
    void setsize (std::int32_t n, std::int32_t mod);
    // Makes room for a buffer of `total` samples (part plus room) without a
    // later allocation; content and length stay. May allocate. [set-up only]
    void reserve (std::int32_t total);
    // Clears the buffer and the read state.
    void mute();
    void free();
    std::int32_t getsize() const { return length; }

    float* buffer = nullptr;
    float z1 = 0.0f;
    float moddepth = 0.0f;
    std::int32_t length = 0;
    std::int32_t readindex = 0;
    std::int32_t writeindex = 0;
    std::int32_t modsize = 0;
    std::int32_t capacity = 0; // samples the buffer holds, at least length

    // The read position for a modulation, for the *at steps below.
    modoffset offsetfor (float mod) const noexcept { return modoffsetof (moddepth, mod, modsize); }
    // True when offsetfor() gives the same result on both lines for any modulation.
    bool sharesoffsetwith (const modline_f& other) const noexcept
    {
        return moddepth == other.moddepth && modsize == other.modsize;
    }

protected:
    // Reads the modulated, interpolated sample into z1 and advances the read index.
    void readinterpolated (float mod) { readinterpolatedat (offsetfor (mod)); }

    void readinterpolatedat (const modoffset& o)
    {
        const modread m = modreadat (o, readindex, length);
        z1 = flush ((buffer[m.r0] - z1) * (1.0f - m.frac) + buffer[m.r1]);
        if (++readindex >= length)
            readindex = 0;
    }
};

//==============================================================================
// Modulated all-pass on a modulated line.
struct allpassm_f : modline_f
{
    void mute()
    {
        if (buffer == nullptr || length == 0)
            return;
        modline_f::mute();
        currentfeedback = feedback;
    }
    // Sets both feedback and currentfeedback.
    void setfeedback (float x)
    {
        feedback = x;
        currentfeedback = x;
    }
    void setdecay (float x) { decay = x; }

    float process (float in, float mod)
    {
        if (length <= 0)
            return in;
        return processat (in, offsetfor (mod));
    }

    // process() with the read position worked out beforehand (offsetfor).
    float processat (float in, const modoffset& o)
    {
        if (length <= 0)
            return in;
        readinterpolatedat (o);
        buffer[writeindex] = z1 * currentfeedback + in;
        const float out = z1 - currentfeedback * buffer[writeindex];
        if (++writeindex >= length)
            writeindex = 0;
        return out;
    }

    float processdecay (float in, float mod)
    {
        if (length <= 0)
            return in;
        return processdecayat (in, offsetfor (mod));
    }

    // processdecay() with the read position worked out beforehand (offsetfor).
    float processdecayat (float in, const modoffset& o)
    {
        if (length <= 0)
            return in;
        readinterpolatedat (o);
        buffer[writeindex] = z1 * currentfeedback + in;
        const float out = decay * z1 - currentfeedback * buffer[writeindex];
        if (++writeindex >= length)
            writeindex = 0;
        return out;
    }

    float feedback = 0.0f;
    float currentfeedback = 0.0f;
    float decay = 1.0f;
};

//==============================================================================
// Two nested all-passes on two buffers.
struct allpass2_f
{
    allpass2_f() = default;
    ~allpass2_f();
    allpass2_f (const allpass2_f&) = delete;
    allpass2_f& operator= (const allpass2_f&) = delete;

    // Any length <= 0 changes nothing. Releases both buffers, allocates new ones
    // and mutes them; on allocation failure the record is left without buffers.
    // Within the reserved capacities the buffers are zeroed in place instead.
    void setsize (std::int32_t n1, std::int32_t n2);
    // Makes room for lengths up to n1 and n2 without a later allocation;
    // content and lengths stay. May allocate. [set-up only]
    void reserve (std::int32_t n1, std::int32_t n2);
    void mute();
    void free();
    void setfeedback1 (float x) { feedback1 = x; }
    void setfeedback2 (float x) { feedback2 = x; }
    void setdecay1 (float x) { decay1 = x; }
    void setdecay2 (float x) { decay2 = x; }

    float process (float in)
    {
        if (length1 <= 0) // unsized, or only reserved
            return in;
        const float b2 = buffer2[index2];
        float x = in + feedback2 * b2;
        const float out = flush (decay2 * b2 - feedback2 * x);
        const float b1 = buffer1[index1];
        x = x + feedback1 * b1;
        buffer2[index2] = flush (decay1 * b1 - feedback1 * x);
        buffer1[index1] = x;
        if (++index1 >= length1)
            index1 = 0;
        if (++index2 >= length2)
            index2 = 0;
        return out;
    }

    float feedback1 = 0.0f;
    float feedback2 = 0.0f;
    float decay1 = 1.0f;
    float decay2 = 1.0f;
    float* buffer1 = nullptr;
    float* buffer2 = nullptr;
    std::int32_t length1 = 0;
    std::int32_t index1 = 0;
    std::int32_t length2 = 0;
    std::int32_t index2 = 0;
    std::int32_t capacity1 = 0; // samples buffer1 holds, at least length1
    std::int32_t capacity2 = 0;
};

//==============================================================================
// Three nested all-passes; the innermost buffer is read with modulation and
// linear interpolation.
struct allpass3_f
{
    allpass3_f() = default;
    ~allpass3_f();
    allpass3_f (const allpass3_f&) = delete;
    allpass3_f& operator= (const allpass3_f&) = delete;

    // m = mod clamped to [0, a]; buffers of a + m, b and c samples, muted. Any
    // length <= 0 changes nothing; on allocation failure no buffers are left.
    // Within the reserved capacities the buffers are zeroed in place instead.
    void setsize (std::int32_t a, std::int32_t mod, std::int32_t b, std::int32_t c);
    // Makes room for buffers of total1 (a plus its room), b and c samples
    // without a later allocation; content and lengths stay. May allocate. [set-up only]
    void reserve (std::int32_t total1, std::int32_t b, std::int32_t c);
    void mute();
    void free();
    void setfeedback1 (float x) { feedback1 = x; }
    void setfeedback2 (float x) { feedback2 = x; }
    void setfeedback3 (float x) { feedback3 = x; }
    void setdecay1 (float x) { decay1 = x; }
    void setdecay2 (float x) { decay2 = x; }
    void setdecay3 (float x) { decay3 = x; }

    float process (float in, float mod)
    {
        if (length1 <= 0) // unsized, or only reserved
            return in;
        const modread m = modreadpos (moddepth, mod, readindex1, length1, modsize);
        const float b3 = buffer3[index3];
        float x = in + feedback3 * b3;
        const float out = flush (decay3 * b3 - feedback3 * x);
        const float b2 = buffer2[index2];
        x = x + feedback2 * b2;
        buffer3[index3] = flush (decay2 * b2 - feedback2 * x);
        const float d = (1.0f - m.frac) * buffer1[m.r0] + m.frac * buffer1[m.r1];
        x = x + feedback1 * d;
        buffer2[index2] = flush (decay1 * d - feedback1 * x);
        buffer1[writeindex1] = x;
        if (++writeindex1 >= length1)
            writeindex1 = 0;
        if (++readindex1 >= length1)
            readindex1 = 0;
        if (++index2 >= length2)
            index2 = 0;
        if (++index3 >= length3)
            index3 = 0;
        return out;
    }

    float feedback1 = 0.0f;
    float feedback2 = 0.0f;
    float feedback3 = 0.0f;
    float* buffer1 = nullptr;
    float* buffer2 = nullptr;
    float* buffer3 = nullptr;
    float decay1 = 1.0f;
    float decay2 = 1.0f;
    float decay3 = 1.0f;
    float moddepth = 0.0f;
    std::int32_t length1 = 0;
    std::int32_t readindex1 = 0;
    std::int32_t writeindex1 = 0;
    std::int32_t length2 = 0;
    std::int32_t index2 = 0;
    std::int32_t length3 = 0;
    std::int32_t index3 = 0;
    std::int32_t modsize = 0;
    std::int32_t capacity1 = 0; // samples buffer1 holds, at least length1
    std::int32_t capacity2 = 0;
    std::int32_t capacity3 = 0;

private:
    // Fresh zeroed buffers of these sizes; on failure none are left.
    void allocate (std::int32_t total1, std::int32_t b, std::int32_t c);
};

//==============================================================================
// Plain delay. Length 0 passes the input through.
struct delay_f
{
    delay_f() = default;
    ~delay_f();
    delay_f (const delay_f&) = delete;
    delay_f& operator= (const delay_f&) = delete;

    // New zeroed buffer of n; the old content moves over unchanged (see
    // allpass_f::setsize for which part survives); index 0. n <= 0 changes nothing.
    // Within the reserved capacity the content moves in place (no allocation).
    void setsize (std::int32_t n);
    // Makes room for lengths up to n without a later allocation; the content
    // and the length stay. May allocate. [set-up only]
    void reserve (std::int32_t n);
    void mute();
    // Releases the buffer; the line then has length 0 and passes its input.
    void free();
    // Length 0 (the line passes its input) with the buffer and its capacity
    // kept for a later setsize(). Never allocates or releases.
    void empty() noexcept
    {
        length = 0;
        index = 0;
    }
    std::int32_t getsize() const { return length; }

    float process (float in)
    {
        if (length <= 0)
            return in;
        const float out = buffer[index];
        buffer[index] = in;
        if (++index >= length)
            index = 0;
        return out;
    }

    float* buffer = nullptr;
    std::int32_t length = 0;
    std::int32_t index = 0;
    std::int32_t capacity = 0; // samples the buffer holds, at least length
};

//==============================================================================
// Modulated delay on a modulated line; `feedback` is the gain applied when writing.
struct delaym_f : modline_f
{
    void setfeedback (float x) { feedback = x; }
    float getfeedback() const { return feedback; }

    // Returns the modulated read (also left in z1), then stores in * feedback.
    float process (float in, float mod)
    {
        if (length <= 0)
            return 0.0f;
        return processat (in, offsetfor (mod));
    }

    // process() with the read position worked out beforehand (offsetfor).
    float processat (float in, const modoffset& o)
    {
        if (length <= 0)
            return 0.0f;
        readinterpolatedat (o);
        buffer[writeindex] = in * feedback;
        if (++writeindex >= length)
            writeindex = 0;
        return z1;
    }

    float feedback = 1.0f;
};

//==============================================================================
// Multi-tap line. The step writes backwards, so after a step tap(d) is the input
// of d steps ago (d = 0 is the current input).
class delayline_f
{
public:
    delayline_f() = default;
    virtual ~delayline_f();
    delayline_f (const delayline_f&) = delete;
    delayline_f& operator= (const delayline_f&) = delete;

    virtual void setsamplerate (float fs) { samplerate = fs; }
    virtual float getsamplerate() { return samplerate; }
    // Zero-fills the buffer (index kept).
    virtual void mute();
    virtual float process (float in)
    {
        if (length <= 0)
            return in;
        if (--index < 0)
            index += length;
        const float out = buffer[index];
        buffer[index] = in;
        return out;
    }
    virtual void setprimemode (bool mode) { primemode = mode; }
    virtual bool getprimemode() { return primemode; }
    // (int)(ms * samplerate * 0.001), rounded up to a prime when primemode is set.
    virtual std::int32_t mstosamples (float ms);

    // New zeroed buffer of n keeping the most recent content; n <= 0 changes nothing.
    void setsize (std::int32_t n);
    void free();
    std::int32_t getsize() const { return length; }

    // The input of d steps ago, 0 <= d < length (wrapped once).
    float tap (std::int32_t d) const
    {
        std::int32_t p = index + d;
        if (p >= length)
            p -= length;
        return buffer[p];
    }

    float* buffer = nullptr;
    float samplerate = 48000.0f;
    std::int32_t length = 0;
    std::int32_t index = 0;
    bool primemode = false;
};

} // namespace rvb
