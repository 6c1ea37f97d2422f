// The modulated all-pass step with its read position worked out beforehand.
// Lines that share a modulation room and are read with the same modulation
// value in the same frame (the ten input all-passes of a side, the tank's
// modulated all-passes) then share the position arithmetic, which is most of
// the step's cost. The results are those of allpassm_f::process and
// processdecay, bit for bit.
#pragma once

#include "rvb/delay.h"

#include <cstdint>

namespace rvb
{

// Whole and fractional part of the read offset for one modulation value.
struct modoffset
{
    std::int32_t whole;
    float frac;
    float moddepth;
    std::int32_t modsize;
};

// WATCHOUT: the same arithmetic as modreadpos() in rvb/delay.h; the two must
// change together (a test compares them).
inline modoffset modoffsetfor (float moddepth, std::int32_t modsize, float mod) noexcept
{
    float pos = static_cast<float> (static_cast<double> (moddepth) * (static_cast<double> (mod) + 1.0));
    const float maxpos = static_cast<float> (2 * modsize);
    if (! (pos >= 0.0f))
        pos = 0.0f;
    if (pos > maxpos)
        pos = maxpos;
    // pos is in [0, 2 * modsize] here, where truncation is floor (and cheaper).
    const auto whole = static_cast<std::int32_t> (pos);
    return { whole, pos - static_cast<float> (whole), moddepth, modsize };
}

// The offset of a, for mod: the shared one when a has the same modulation
// room, else its own.
inline modoffset modoffsetof (const allpassm_f& a, float mod, const modoffset& shared) noexcept
{
    if (a.modsize == shared.modsize && a.moddepth == shared.moddepth)
        return shared;
    return modoffsetfor (a.moddepth, a.modsize, mod);
}

// Reads the interpolated sample into z1 and advances the read index.
inline float modreadat (allpassm_f& a, const modoffset& o) noexcept
{
    const float* buffer = a.buffer;
    const std::int32_t length = a.length;
    std::int32_t r0 = a.readindex - o.whole;
    if (r0 < 0)
        r0 += length;
    std::int32_t r1 = r0 - 1;
    if (r1 < 0)
        r1 += length;
    const float z1 = flush ((buffer[r0] - a.z1) * (1.0f - o.frac) + buffer[r1]);
    a.z1 = z1;
    if (++a.readindex >= length)
        a.readindex = 0;
    return z1;
}

// allpassm_f::process (decay false) or processdecay (decay true) with the
// read position of mod given as shared (see modoffsetof).
template <bool Decay>
inline float allpassmstep (allpassm_f& a, float in, float mod, const modoffset& shared) noexcept
{
    if (a.length <= 0)
        return in;
    const float z1 = modreadat (a, modoffsetof (a, mod, shared));
    const float g = a.currentfeedback;
    a.buffer[a.writeindex] = z1 * g + in;
    const float out = (Decay ? a.decay * z1 : z1) - g * a.buffer[a.writeindex];
    if (++a.writeindex >= a.length)
        a.writeindex = 0;
    return out;
}

} // namespace rvb
