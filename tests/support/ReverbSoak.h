#pragma once

// Long renders of an engine, block by block as the dispatcher runs it, with
// level statistics gathered on the fly (nothing but one block is kept).

#include "effects/AbstractDSP.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace reverbsoak
{

/** Level statistics of one stretch of output. */
struct Stretch
{
    double energy = 0.0; // sum of squares, both channels
    std::uint64_t frames = 0;
    float peak = 0.0f;
    bool finite = true;

    double rmsDb() const { return 10.0 * std::log10 (energy / (2.0 * (double) std::max<std::uint64_t> (frames, 1)) + 1e-300); }
};

/** Full-scale uniform white noise, independent on both channels, from a fixed seed. */
class Noise
{
public:
    explicit Noise (std::uint32_t seed) : state (seed) {}

    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((std::int32_t) (state >> 8) - (1 << 23)) / (float) (1 << 23);
    }

private:
    std::uint32_t state;
};

/** Renders `frames` frames whose input comes from `source` (nullptr: silence)
    and calls `sink` on each rendered block with its statistics. */
inline void render (AbstractDSP& engine, std::uint64_t frames, Noise* source,
                    const std::function<void (const Stretch&)>& sink, std::uint32_t blockSize = 1024)
{
    std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
    const float* ins[2] { inL.data(), inR.data() };
    float* outs[2] { outL.data(), outR.data() };

    for (std::uint64_t done = 0; done < frames; done += blockSize)
    {
        const auto n = (std::uint32_t) std::min<std::uint64_t> (blockSize, frames - done);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            inL[i] = source != nullptr ? source->next() : 0.0f;
            inR[i] = source != nullptr ? source->next() : 0.0f;
        }
        engine.process (ins, outs, n);

        Stretch s;
        s.frames = n;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            s.finite = s.finite && std::isfinite (outL[i]) && std::isfinite (outR[i]);
            s.energy += (double) outL[i] * outL[i] + (double) outR[i] * outR[i];
            s.peak = std::max (s.peak, std::max (std::fabs (outL[i]), std::fabs (outR[i])));
        }
        sink (s);
    }
}

/** Adds one block's statistics to a running total. */
inline void add (Stretch& total, const Stretch& s)
{
    total.energy += s.energy;
    total.frames += s.frames;
    total.peak = std::max (total.peak, s.peak);
    total.finite = total.finite && s.finite;
}

/** Noise for noiseSeconds, then silence for silenceSeconds. */
struct BurstResult
{
    Stretch burst; // while the noise plays
    Stretch whole; // everything
    Stretch last; // the last second of the silence
};

inline BurstResult noiseThenSilence (AbstractDSP& engine, double rate, double noiseSeconds, double silenceSeconds)
{
    BurstResult r;
    Noise noise (12345u);
    const auto noiseFrames = (std::uint64_t) (rate * noiseSeconds);
    const auto silenceFrames = (std::uint64_t) (rate * silenceSeconds);
    const auto lastFrom = noiseFrames + silenceFrames - (std::uint64_t) rate;
    std::uint64_t position = 0;

    render (engine, noiseFrames, &noise, [&] (const Stretch& s)
            {
        add (r.burst, s);
        add (r.whole, s);
        position += s.frames; });
    // The last second counts the blocks that start inside it.
    render (engine, silenceFrames, nullptr, [&] (const Stretch& s)
            {
        add (r.whole, s);
        if (position >= lastFrom)
            add (r.last, s);
        position += s.frames; });
    return r;
}

} // namespace reverbsoak
