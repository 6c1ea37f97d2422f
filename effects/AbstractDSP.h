#pragma once

#include <cstdint>

/** The interface through which the pipeline drives every effect engine: its
    parameters by index, its processing rate, one block at a time.

    setParameter() is called on the message thread and process() on the
    processing thread; an engine hands the values over itself (see
    EffectEngine). setSampleRate() and reset() run on the message thread while
    no block runs. process() never allocates and never locks beyond what the
    engine's own design needs. */
class AbstractDSP
{
public:
    /** The rate every engine is built for until it is told another. */
    static constexpr double startRate = 48000.0;

    virtual ~AbstractDSP() = default;

    /** Stores a parameter by index; the engine uses it from its next block on.
        An index past the engine's table is ignored. */
    virtual void setParameter (std::uint32_t index, float value) = 0;

    /** inputs[0], inputs[1], outputs[0], outputs[1] are the left and right
        arrays of at least numFrames samples each; inputs and outputs may be
        the same arrays. */
    virtual void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) = 0;

    /** Clears the sample state; parameters stay. */
    virtual void reset() = 0;

    /** Re-rates the engine; a rate that is not positive is ignored. */
    virtual void setSampleRate (double rate) = 0;
    virtual double getSampleRate() const = 0;
};
