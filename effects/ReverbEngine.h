#pragma once

#include "effects/AbstractDSP.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

/** The parameter hand-over and chunked rendering shared by the reverb engines.

    The panel writes parameters on the message thread; they wait in
    pendingParams until the next process() call on the processing thread, which
    pushes every value that differs from the one last applied into the models,
    in index order (so a later index can rely on an earlier one being in place).
    Rendering then goes in chunks of at most maxChunkFrames, which lets an engine
    keep its scratch buffers as fixed-size members: process() never allocates,
    except where a model has to re-create its lines for a changed parameter.

    Each pending value is a lock-free atomic float, written and read whole with
    relaxed ordering: the values are independent of each other, and a value
    written while a block runs is picked up by the block after it. */
template <std::uint32_t NumParameters>
class ReverbEngine : public AbstractDSP
{
public:
    static constexpr std::uint32_t numParameters = NumParameters;
    static constexpr std::uint32_t maxChunkFrames = 256;

    static_assert (std::atomic<float>::is_always_lock_free, "the hand-over must not take a lock");

    void setParameter (std::uint32_t index, float value) final
    {
        if (index < NumParameters)
            pendingParams[index].store (value, std::memory_order_relaxed);
    }

    /** The value waiting for (or already taken by) the next block; 0 for an
        unknown index. [any thread] */
    float getPendingParameter (std::uint32_t index) const noexcept
    {
        return index < NumParameters ? pendingParams[index].load (std::memory_order_relaxed) : 0.0f;
    }

    /** The value last pushed into the models (-1 before the first block).
        [processing thread, or while no block runs] */
    float getAppliedParameter (std::uint32_t index) const noexcept
    {
        return index < NumParameters ? appliedParams[index] : 0.0f;
    }

    void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) final
    {
        applyChangedParameters();
        beforeRender();

        for (std::uint32_t offset = 0; offset < numFrames; offset += maxChunkFrames)
            renderChunk (inputs, outputs, offset, std::min (maxChunkFrames, numFrames - offset));
    }

protected:
    /** Every applied value starts at -1 so that the first block applies all
        of the defaults. */
    explicit ReverbEngine (const std::array<float, NumParameters>& defaults) noexcept
    {
        for (std::uint32_t i = 0; i < NumParameters; ++i)
            pendingParams[i].store (defaults[i], std::memory_order_relaxed);

        appliedParams.fill (-1.0f);
        everApplied.fill (false);
    }

    /** Pushes one parameter into the models. [processing thread] */
    virtual void applyParameter (std::uint32_t index, float value) = 0;

    /** Runs once per block between the parameters and the rendering, also for
        a block of no frames. [processing thread] */
    virtual void beforeRender() {}

    /** Renders numFrames (at most maxChunkFrames) frames starting at offset. */
    virtual void renderChunk (const float* const* inputs, float* const* outputs,
                              std::uint32_t offset, std::uint32_t numFrames) = 0;

    /** Pushes the applied value of one parameter into the models again, for
        models that keep a value designed for an old rate. Does nothing for a
        parameter that no block has applied yet: the first block will.
        [never while a block runs] */
    void reapplyParameter (std::uint32_t index)
    {
        if (index < NumParameters && everApplied[index])
            applyParameter (index, appliedParams[index]);
    }

    std::array<float, NumParameters> appliedParams;
    std::array<std::atomic<float>, NumParameters> pendingParams;

private:
    void applyChangedParameters()
    {
        for (std::uint32_t i = 0; i < NumParameters; ++i)
        {
            const float value = pendingParams[i].load (std::memory_order_relaxed);

            // Written this way round, a NaN on either side counts as a change.
            if (! (value == appliedParams[i]))
            {
                appliedParams[i] = value;
                everApplied[i] = true;
                applyParameter (i, value);
            }
        }
    }

    std::array<bool, NumParameters> everApplied;
};
