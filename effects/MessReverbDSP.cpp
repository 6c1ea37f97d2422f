#include "effects/MessReverbDSP.h"

namespace
{
constexpr float startRate = 44100.0f;
}

MessReverbDSP::MessReverbDSP()
{
    mess_init (&state);
    mess_set_sample_rate (&state, startRate);
    for (const auto& p : messParameterTable)
    {
        mess_set_parameter (&state, p.index, p.defaultValue);
        appliedParams[p.index] = p.defaultValue;
        pendingParams[p.index].store (p.defaultValue, std::memory_order_relaxed);
    }
}

void MessReverbDSP::setParameter (std::uint32_t index, float value)
{
    if (index < numMessParameters)
        pendingParams[index].store (value, std::memory_order_relaxed);
}

float MessReverbDSP::getPendingParameter (std::uint32_t index) const noexcept
{
    return index < numMessParameters ? pendingParams[index].load (std::memory_order_relaxed) : 0.0f;
}

void MessReverbDSP::setSampleRate (double rate)
{
    mess_set_sample_rate (&state, (float) (int) rate);
}

void MessReverbDSP::reset() { mess_reset (&state); }

void MessReverbDSP::process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames)
{
    for (std::uint32_t i = 0; i < numMessParameters; ++i)
    {
        const float value = pendingParams[i].load (std::memory_order_relaxed);
        if (! (value == appliedParams[i]))
        {
            appliedParams[i] = value;
            mess_set_parameter (&state, i, value);
        }
    }
    mess_process (&state, inputs, outputs, (std::int32_t) numFrames);
}
