#include "effects/VoiceMorphEngine.h"

#include "effects/Int16Samples.h"

#include <cstring>

const std::array<ReverbParameter, numMorphParameters> morphParameters { {
    { 0, "Morph Pitch Shift", "pitch_shift", -12.0f, 12.0f, "" },
    { 1, "Morph Formant", "formant", 0.2f, 1.8f, "" },
    { 2, "Robot Level", "robot_level", 0.0f, 1.0f, "" },
    { 3, "Echo Level", "echo_level", 0.0f, 0.8f, "" },
    { 4, "Morph Simple", "simple_mode", 0.0f, 1.0f, "" },
} };

const std::array<float, numMorphParameters> morphDefaults { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f };

VoiceMorphEngine::VoiceMorphEngine()
    : left (std::make_unique<morph_state>()),
      right (std::make_unique<morph_state>())
{
    for (std::uint32_t i = 0; i < numMorphParameters; ++i)
        pending[i].store (morphDefaults[i], std::memory_order_relaxed);

    morph_init (left.get());
    morph_init (right.get());
}

VoiceMorphEngine::~VoiceMorphEngine() = default;

void VoiceMorphEngine::setParameter (std::uint32_t index, float value) noexcept
{
    if (index < numMorphParameters)
        pending[index].store (value, std::memory_order_relaxed);
}

float VoiceMorphEngine::getParameter (std::uint32_t index) const noexcept
{
    return index < numMorphParameters ? pending[index].load (std::memory_order_relaxed) : 0.0f;
}

void VoiceMorphEngine::process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) noexcept
{
    if (numFrames != blockFrames)
    {
        for (int c = 0; c < 2; ++c)
            if (outputs[c] != inputs[c])
                std::memmove (outputs[c], inputs[c], sizeof (float) * numFrames);
        return;
    }

    // Both channels take the same values, read once for the whole block.
    const float pitchShift = pending[morphPitchShift].load (std::memory_order_relaxed);
    const float formant = pending[morphFormant].load (std::memory_order_relaxed);
    const float robotLevel = pending[morphRobotLevel].load (std::memory_order_relaxed);
    const float echoLevel = pending[morphEchoLevel].load (std::memory_order_relaxed);
    const bool simple = pending[morphSimpleMode].load (std::memory_order_relaxed) >= 0.5f;

    for (auto* st : { left.get(), right.get() })
    {
        st->pitchShift = pitchShift;
        st->formant = formant;
        st->robotLevel = robotLevel;
        st->echoLevel = echoLevel;
    }

    processChannel (inputs[0], outputs[0], *left, simple);
    processChannel (inputs[1], outputs[1], *right, simple);
}

void VoiceMorphEngine::processChannel (const float* input, float* output, morph_state& st, bool simple) noexcept
{
    for (std::uint32_t i = 0; i < blockFrames; ++i)
        in16[i] = floatToInt16 (input[i]);

    if (simple)
    {
        morph_shift_simple (in16.data(), out16.data(), st.pitchShift);
    }
    else
    {
        for (int hop = 0; hop < morphHopsPerBlock; ++hop)
            morph_vocoder_hop (in16.data() + hop * morphHopSize, out16.data() + hop * morphHopSize, &st);
    }

    morph_robot (out16.data(), st.robotLevel);

    for (int hop = 0; hop < morphHopsPerBlock; ++hop)
        morph_echo (out16.data() + hop * morphHopSize, &st);

    for (std::uint32_t i = 0; i < blockFrames; ++i)
        output[i] = int16ToFloat (out16[i]);
}
