#pragma once

#include <cstdint>

/** What the stage dispatcher and the panels see of a reverb engine.

    setParameter() is called on the message thread and process() on the
    processing thread; an engine hands the values over itself (see ReverbEngine). */
class AbstractDSP
{
public:
    virtual ~AbstractDSP() = default;

    /** Stores a parameter by index; the engine uses it from its next block on.
        An index past the engine's table is ignored. */
    virtual void setParameter (std::uint32_t index, float value) = 0;

    /** inputs[0], inputs[1], outputs[0], outputs[1] are the left and right
        arrays of at least numFrames samples each. */
    virtual void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) = 0;

    /** Clears the models' sample state; parameters stay. */
    virtual void reset() = 0;
};
