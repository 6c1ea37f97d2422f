#pragma once

#include "effects/EffectEngine.h"
#include "effects/StereoMix.h"

#include <algorithm>
#include <array>
#include <cstdint>

/** The chunked stereo engine that the reverbs share, on top of the parameter
    hand-over: process() first applies the changed parameters, then renders in
    chunks of at most maxChunkFrames, which lets an engine keep its scratch
    (see StereoScratch) as fixed-size members: process() never allocates. */
template <std::uint32_t NumParameters>
class ReverbEngine : public EffectEngine<NumParameters>
{
public:
    static constexpr std::uint32_t maxChunkFrames = 256;

    /** [processing thread] */
    void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) final
    {
        this->applyChangedParameters();
        beforeRender();

        for (std::uint32_t offset = 0; offset < numFrames; offset += maxChunkFrames)
            renderChunk (inputs, outputs, offset, std::min (maxChunkFrames, numFrames - offset));
    }

protected:
    using Scratch = StereoScratch<maxChunkFrames>;

    explicit ReverbEngine (const std::array<ReverbParameter, NumParameters>& table) noexcept
        : EffectEngine<NumParameters> (table)
    {
    }

    /** Runs once per block between the parameters and the rendering, also for
        a block of no frames. [processing thread] */
    virtual void beforeRender() {}

    /** Renders numFrames (at most maxChunkFrames) frames starting at offset. */
    virtual void renderChunk (const float* const* inputs, float* const* outputs,
                              std::uint32_t offset, std::uint32_t numFrames) = 0;
};
