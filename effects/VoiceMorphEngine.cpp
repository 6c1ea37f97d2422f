/*
 * Runs the voice morph over stereo blocks, with one morph_state per channel and the parameters
 * copied into both. Each block of exactly blockFrames frames is converted to 16-bit samples,
 * pitch-shifted (by resampling or by four vocoder hops), shaped by the robot, echoed hop by hop
 * and converted back to float. Blocks of any other length pass through unchanged.
 */
#include "effects/VoiceMorphEngine.h"

#include "core/Int16Samples.h"

#include <cstring>
#include <initializer_list>

// Simple Mode defaults to 1, so the resampling shift is used until the panel turns it below 0.5.
const std::array<ReverbParameter, numMorphParameters> morphParameters { {
    { "Morph Pitch Shift", "pitch_shift", -12.0f, 12.0f, 0.0f, "" },
    { "Morph Formant", "formant", 0.2f, 1.8f, 1.0f, "" },
    { "Robot Level", "robot_level", 0.0f, 1.0f, 0.0f, "" },
    { "Echo Level", "echo_level", 0.0f, 0.8f, 0.0f, "" },
    { "Morph Simple", "simple_mode", 0.0f, 1.0f, 1.0f, "" },
} };

const std::array<float, numMorphParameters> morphDefaults = defaultsOf (morphParameters);

VoiceMorphEngine::VoiceMorphEngine (double rate)
    : EffectEngine (morphParameters),
      left (std::make_unique<morph_state>()),
      right (std::make_unique<morph_state>())
{
    morph_init (left.get());
    morph_init (right.get());
    setSampleRate (rate);
}

void VoiceMorphEngine::reset()
{
    // morph_init resets the parameters along with the memory, so every parameter is re-applied
    // below to restore the current values.
    morph_init (left.get());
    morph_init (right.get());

    for (std::uint32_t i = 0; i < numParameters; ++i)
        reapplyParameter (i);
}

VoiceMorphEngine::~VoiceMorphEngine() = default;

void VoiceMorphEngine::applyParameter (std::uint32_t index, float value)
{
    // Both channels always hold the same parameters.
    for (auto* st : { left.get(), right.get() })
    {
        switch (index)
        {
            case morphPitchShift:
                st->pitchShift = value;
                break;
            case morphFormant:
                st->formant = value;
                break;
            case morphRobotLevel:
                st->robotLevel = value;
                break;
            case morphEchoLevel:
                st->echoLevel = value;
                break;
            default:
                break;
        }
    }

    // Simple Mode is the only parameter not stored in the states.
    if (index == morphSimpleMode)
        simpleMode = value >= 0.5f;
}

void VoiceMorphEngine::process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames)
{
    // Blocks of any other length skip the morph and any pending parameter changes; an in-place
    // block needs no copy.
    if (numFrames != blockFrames)
    {
        for (int c = 0; c < 2; ++c)
            if (outputs[c] != inputs[c])
                std::memmove (outputs[c], inputs[c], sizeof (float) * numFrames);
        return;
    }

    applyChangedParameters();
    processChannel (inputs[0], outputs[0], *left);
    processChannel (inputs[1], outputs[1], *right);
}

void VoiceMorphEngine::processChannel (const float* input, float* output, morph_state& st) noexcept
{
    // in16 and out16 are shared by both channels, which are processed one after the other.
    for (std::uint32_t i = 0; i < blockFrames; ++i)
        in16[i] = floatToInt16 (input[i]);

    if (simpleMode)
    {
        morph_shift_simple (in16.data(), out16.data(), st.pitchShift);
    }
    else
    {
        // Four 256-sample hops cover one 1024-sample block; the vocoder's state carries over
        // between hops and between blocks.
        for (int hop = 0; hop < morphHopsPerBlock; ++hop)
            morph_vocoder_hop (in16.data() + hop * morphHopSize, out16.data() + hop * morphHopSize, &st);
    }

    morph_robot (out16.data(), st.robotLevel);

    // morph_echo handles one hop at a time, so the block is passed to it in four parts.
    for (int hop = 0; hop < morphHopsPerBlock; ++hop)
        morph_echo (out16.data() + hop * morphHopSize, &st);

    for (std::uint32_t i = 0; i < blockFrames; ++i)
        output[i] = int16ToFloat (out16[i]);
}
