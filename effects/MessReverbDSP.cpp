#include "effects/MessReverbDSP.h"

MessReverbDSP::MessReverbDSP (double rate)
    : EffectEngine (messParameterTable)
{
    mess_init (&state);
    setSampleRate (rate);
    // The defaults go in now, in table order, so a fresh engine holds them
    // before its first block.
    applyChangedParameters();
}

void MessReverbDSP::applyParameter (std::uint32_t index, float value)
{
    mess_set_parameter (&state, index, value);
}

void MessReverbDSP::rateChanged (double rate)
{
    mess_set_sample_rate (&state, (float) (int) rate);
}

void MessReverbDSP::reset() { mess_reset (&state); }

void MessReverbDSP::process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames)
{
    applyChangedParameters();
    mess_process (&state, inputs, outputs, (std::int32_t) numFrames);
}
