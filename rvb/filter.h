// Filter primitives of the reverb models: a second-order section, a first-order
// section, a DC blocker, the LFO phasor and a band-limited noise source.
// Designs (set...) run outside the audio loop; process() steps are single
// precision and never allocate.
//
// Every design is stable. Where the textbook formula degenerates - at 0 Hz, at or
// near the Nyquist frequency, where float rounding puts a pole on or outside the
// unit circle - the section falls back to the response it tends to there:
//   low-pass:   0 Hz -> silence,       Nyquist -> pass-through
//   high-pass:  0 Hz -> pass-through,  Nyquist -> silence
//   all-pass:   0 Hz -> +1,            Nyquist -> -1
//   low shelf:  0 Hz -> unity,         Nyquist -> flat shelf gain
//   high shelf: 0 Hz -> flat shelf gain, Nyquist -> unity
// A fallback design also clears the section's state, so no frozen value (a
// high-pass at 0 Hz would otherwise hold its last state as a DC offset) survives.
#pragma once

#include "rvb/slot.h"
#include "rvb/util.h"

#include <cmath>
#include <cstdint>

namespace rvb
{

//==============================================================================
// Second-order section; a0 = 1 and the a-terms are subtracted.
struct biquad_f
{
    float process (float x)
    {
        const float y = flush (((b1 * x1 + b2 * x2) + b0 * x) - (a2 * y2 + a1 * y1));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Cookbook forms with the bandwidth in octaves; the frequency is not clamped
    // here (callers clamp to [0, fs / 2]). The state is kept.
    void setallpass (float hz, float bwOctaves, float fs);
    void setlowpass (float hz, float bwOctaves, float fs);
    // Cookbook shelves with a slope; hz is limited to [1, fs / 2] and slope to
    // [0.0001, 1]. 0 dB gives a flat section.
    void setlowshelf (float hz, float gainDb, float slope, float fs);
    void sethighshelf (float hz, float gainDb, float slope, float fs);
    void mute() { x1 = x2 = y1 = y2 = 0.0f; }

    // True when every coefficient is finite and both poles lie strictly inside
    // the unit circle.
    bool isstable() const;

    float a1 = 0.0f, a2 = 0.0f, b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

private:
    void setflat (float gain);
};

//==============================================================================
// First-order section: y[n] = b1 x[n] + b2 x[n-1] + a2 y[n-1] (bilinear designs).
struct iir_1st_f
{
    float process (float x)
    {
        const float y = flush (b1 * x + state);
        state = flush (b2 * x + a2 * y);
        return y;
    }

    // The frequency is not clamped here; the state is kept (see the fallbacks
    // above for 0 Hz and Nyquist).
    void setlowpass (float hz, float fs);
    void sethighpass (float hz, float fs);
    void mute() { state = 0.0f; }

    bool isstable() const;

    float a2 = 0.0f, b1 = 1.0f, b2 = 0.0f;
    float state = 0.0f;

private:
    // An unstable design becomes a plain gain with its state cleared:
    // lowedgegain for a corner in the lower half of the band, highedgegain
    // otherwise.
    void flatifunstable (float hz, float fs, float lowedgegain, float highedgegain);
};

//==============================================================================
// DC blocker: y = (x - x1) + gain * y1.
struct dccut_f
{
    // gain = (sqrt3 - 2 sin w) / (sqrt3 cos w + sin w), w = 2 pi hz / fs, kept
    // inside (-1, 1) so the pole never reaches the unit circle.
    void setcutfreq (float hz, float fs);
    void mute() { x1 = y1 = 0.0f; }

    // The stored state is kept finite: one NaN or Inf input must not stick in
    // x1 or y1 and silence everything after it. Finite signals pass unchanged.
    float process (float x)
    {
        const float y = (x - x1) + gain * y1;
        x1 = finiteor0 (x);
        y1 = finiteor0 (y);
        return flush (y);
    }

    float gain = 0.9999f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

//==============================================================================
// Sine LFO as a rotating complex number, renormalised every period + 2 steps.
struct lfophasor_f
{
    // Stores cosf/sinf of (float)(2 pi * (f / rate)); re, im and the counter stay.
    void setfrequency (float f, float rate);
    // re = 1, im = 0, counter = 0.
    void reset()
    {
        re = 1.0f;
        im = 0.0f;
        counter = 0;
    }

    // Returns im as it was before the step, then rotates.
    float process()
    {
        const float out = im;
        const float nre = flush (re * cosine - im * sine);
        const float nim = flush (im * cosine + re * sine);
        re = nre;
        im = nim;
        if (counter > period)
        {
            counter = 0;
            const float len = flush (std::sqrt (re * re + im * im));
            if (len != 0.0f)
            {
                re /= len;
                im /= len;
            }
            else
            {
                // A collapsed phasor would stay dead; restart it instead.
                re = 1.0f;
                im = 0.0f;
            }
        }
        else
        {
            ++counter;
        }
        return out;
    }

    float re = 1.0f;
    float im = 0.0f;
    float cosine = 1.0f;
    float sine = 0.0f;
    std::int32_t period = 10000;
    std::int32_t counter = 0;
};

//==============================================================================
// Band-limited random source: a periodic midpoint-displacement table of 32768
// values in [-1, 1], read forwards and regenerated (from rand15()) before the
// first read and after every 32768 reads.
class fractalnoise_f
{
public:
    static constexpr std::int32_t kTableLength = 32768;

    // Allocates the table (may throw std::bad_alloc).
    fractalnoise_f();

    float process()
    {
        if (remaining == 0)
        {
            regenerate();
            remaining = tablelength;
        }
        --remaining;
        return table.L[tablelength - 1 - remaining];
    }

    // Zero-fills the table; the next read regenerates it.
    void mute()
    {
        table.mute();
        remaining = 0;
    }
    void regenerate();

    float roughness = 0.5f;
    std::int32_t tablelength = kTableLength;
    std::int32_t remaining = 0;
    slot_f table;
};

} // namespace rvb
