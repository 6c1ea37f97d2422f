#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

/** The lock-free way every effect takes its parameters from the panel.

    The panel stores values on the message thread (set); they wait as pending
    values until the processing thread starts its next block and calls
    applyChanged, which hands every value that differs from the one last
    applied to the engine, in index order (so a later index can rely on an
    earlier one being in place). The first block applies every value, whatever
    it is, -1 included.

    A NaN or infinite value is refused where it comes in: the last finite value
    stays pending, so no engine ever sees one and none is poisoned by it.

    Each pending value is a lock-free atomic float, written and read whole with
    relaxed ordering: the values are independent of each other, and a value
    written while a block runs is picked up by the block after it. */
template <std::uint32_t NumParameters>
class ParameterHandover
{
public:
    static constexpr std::uint32_t numParameters = NumParameters;

    static_assert (std::atomic<float>::is_always_lock_free, "the hand-over must not take a lock");

    explicit ParameterHandover (const std::array<float, NumParameters>& defaults) noexcept
    {
        for (std::uint32_t i = 0; i < NumParameters; ++i)
            pending[i].store (defaults[i], std::memory_order_relaxed);

        applied.fill (-1.0f);
        everApplied.fill (false);
    }

    ParameterHandover (const ParameterHandover&) = delete;
    ParameterHandover& operator= (const ParameterHandover&) = delete;

    /** [message thread] An index past the table, and a NaN or infinite
        value, are ignored. */
    void set (std::uint32_t index, float value) noexcept
    {
        if (index < NumParameters && std::isfinite (value))
            pending[index].store (value, std::memory_order_relaxed);
    }

    /** The value waiting for (or already taken by) the next block; 0 for an
        unknown index. [any thread] */
    float getPending (std::uint32_t index) const noexcept
    {
        return index < NumParameters ? pending[index].load (std::memory_order_relaxed) : 0.0f;
    }

    /** The value last handed to the engine (-1 before the first block); 0 for
        an unknown index. [processing thread, or while no block runs] */
    float getApplied (std::uint32_t index) const noexcept
    {
        return index < NumParameters ? applied[index] : 0.0f;
    }

    /** True once a block has applied the parameter. */
    bool wasApplied (std::uint32_t index) const noexcept
    {
        return index < NumParameters && everApplied[index];
    }

    /** [processing thread, at the start of a block] Calls apply (index, value)
        for every parameter that no block has applied yet or that changed, in
        index order, after recording it as applied. */
    template <typename Apply>
    void applyChanged (Apply&& apply)
    {
        for (std::uint32_t i = 0; i < NumParameters; ++i)
        {
            const float value = pending[i].load (std::memory_order_relaxed);

            // The applied value's start of -1 is only a placeholder: a value of
            // -1 waiting for the first block must still be handed over.
            if (! everApplied[i] || value != applied[i])
            {
                applied[i] = value;
                everApplied[i] = true;
                apply (i, value);
            }
        }
    }

private:
    std::array<std::atomic<float>, NumParameters> pending;
    std::array<float, NumParameters> applied;
    std::array<bool, NumParameters> everApplied;
};
