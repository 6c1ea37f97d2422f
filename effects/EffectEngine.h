#pragma once

#include "effects/AbstractDSP.h"
#include "effects/ParameterHandover.h"
#include "effects/ReverbParameter.h"

#include <array>
#include <cstdint>

/** The base of every effect engine: its parameters, taken through the
    hand-over, and its processing rate.

    A derived engine
      - pushes one parameter into its DSP state in applyParameter;
      - re-sizes its DSP state for a new rate in rateChanged (allocation is
        allowed there, and only there or in the constructor);
      - names the parameters whose applied value is designed for the rate in
        dependsOnRate: after a rate change exactly those are applied again;
      - calls applyChangedParameters once at the start of every block, then
        reads its plain fields for the rest of the block.
    Its constructor ends with setSampleRate (its starting rate, startRate
    unless a test asks for another). */
template <std::uint32_t NumParameters>
class EffectEngine : public AbstractDSP
{
public:
    static constexpr std::uint32_t numParameters = NumParameters;

    /** [message thread] Takes effect at the start of the next block. A NaN or
        infinite value is ignored: the last finite one stays. */
    void setParameter (std::uint32_t index, float value) final { parameters.set (index, value); }

    float getPendingParameter (std::uint32_t index) const noexcept { return parameters.getPending (index); }
    float getAppliedParameter (std::uint32_t index) const noexcept { return parameters.getApplied (index); }

    /** [message thread, never while a block runs] Re-rates the engine and
        applies again every applied value that depends on the rate. A rate
        that is not positive is ignored. */
    void setSampleRate (double rate) final
    {
        if (! (rate > 0.0))
            return;

        sampleRate = rate;
        rateChanged (rate);

        for (std::uint32_t i = 0; i < NumParameters; ++i)
            if (dependsOnRate (i))
                reapplyParameter (i);
    }

    double getSampleRate() const final { return sampleRate; }

protected:
    /** Starts from the table's defaults. */
    explicit EffectEngine (const std::array<ReverbParameter, NumParameters>& table) noexcept
        : parameters (defaultsOf (table))
    {
    }

    /** Pushes one parameter into the DSP state. [processing thread, or while
        no block runs] */
    virtual void applyParameter (std::uint32_t index, float value) = 0;

    /** Re-sizes the DSP state for the rate now in getSampleRate(). [message
        thread, never while a block runs; may allocate] */
    virtual void rateChanged (double rate) {}

    /** Whether the applied value of a parameter was designed for the rate
        (a filter cut-off in Hz, a time in samples) and must be applied
        again after a rate change. */
    virtual bool dependsOnRate (std::uint32_t index) const { return false; }

    /** [processing thread, at the start of every block] */
    void applyChangedParameters()
    {
        parameters.applyChanged ([this] (std::uint32_t index, float value)
                                 { applyParameter (index, value); });
    }

    /** Pushes the applied value of one parameter again. Does nothing for a
        parameter that no block has applied yet: the first block will.
        [never while a block runs] */
    void reapplyParameter (std::uint32_t index)
    {
        if (parameters.wasApplied (index))
            applyParameter (index, parameters.getApplied (index));
    }

private:
    ParameterHandover<NumParameters> parameters;
    double sampleRate = startRate;
};
