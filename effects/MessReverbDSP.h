#pragma once

#include "effects/AbstractDSP.h"
#include "effects/MessReverb.h"

#include <array>
#include <atomic>
#include <cstdint>

/** The "Mess Reverb" stage: the mess_state record held by value, its nine
    parameters handed over from the message thread and applied, in index
    order, at the start of the next block on the processing thread. A "Size"
    change therefore clears the tank between blocks, never under one. */
class MessReverbDSP final : public AbstractDSP
{
public:
    /** Initialised, at 44100 Hz, with the table defaults in place. */
    MessReverbDSP();

    void setParameter (std::uint32_t index, float value) override;
    void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) override;
    void reset() override;

    /** The rate in whole hertz and its control period, then a reset: the lines
        fall silent. [message thread, never while a block runs] */
    void setSampleRate (double rate);
    double getSampleRate() const noexcept { return (double) state.sampleRate; }

    float getPendingParameter (std::uint32_t index) const noexcept;
    const mess_state& getState() const noexcept { return state; }

private:
    mess_state state;
    std::array<float, numMessParameters> appliedParams;
    std::array<std::atomic<float>, numMessParameters> pendingParams;
};
