#pragma once

#include <algorithm>
#include <cstdint>

/** Scratch for one chunk of a stereo engine: the input copied out of the
    block (so in-place processing also works) and the models' wet output. */
template <std::uint32_t MaxFrames>
struct StereoScratch
{
    static constexpr std::uint32_t maxFrames = MaxFrames;

    /** Copies numFrames frames from offset of both inputs into inL and inR. */
    void takeInput (const float* const* inputs, std::uint32_t offset, std::uint32_t numFrames) noexcept
    {
        std::copy (inputs[0] + offset, inputs[0] + offset + numFrames, inL);
        std::copy (inputs[1] + offset, inputs[1] + offset + numFrames, inR);
    }

    float inL[MaxFrames] {};
    float inR[MaxFrames] {};
    float wetL[MaxFrames] {};
    float wetR[MaxFrames] {};
};

/** out = dry x dryGain + wet x wetGain, frame by frame. */
inline void mixDryWet (const float* dry, float dryGain, const float* wet, float wetGain,
                       float* out, std::uint32_t numFrames) noexcept
{
    for (std::uint32_t j = 0; j < numFrames; ++j)
        out[j] = dry[j] * dryGain + wet[j] * wetGain;
}

/** out += wet x wetGain: a further wet part (a late reverb beside the early one). */
inline void addWet (const float* wet, float wetGain, float* out, std::uint32_t numFrames) noexcept
{
    for (std::uint32_t j = 0; j < numFrames; ++j)
        out[j] += wet[j] * wetGain;
}
