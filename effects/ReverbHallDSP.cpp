/*
 * Builds the hall from two models: an early-reflection model and a late-reverb model. Each chunk
 * feeds the early model the dry input, then feeds the late model the dry input plus the
 * reflections scaled by Early Send. The output is the dry input plus the reflections and the late
 * tail, each scaled by its own level. Parameters arrive one at a time through applyParameter at
 * the start of a block. rateChanged sizes the lines in advance for the largest Size, Predelay and
 * Wander, so that later parameter changes do not have to grow them.
 */
#include "effects/ReverbHallDSP.h"

#include <algorithm>

const std::array<ReverbParameter, numHallParameters> hallParameters { {
    { "Dry Level", "dry_level", 0.0f, 100.0f, 80.0f, "%" },
    { "Early Level", "early_level", 0.0f, 100.0f, 10.0f, "%" },
    { "Late Level", "late_level", 0.0f, 100.0f, 20.0f, "%" },
    { "Size", "size", 10.0f, 60.0f, 24.0f, "m" },
    { "Width", "width", 50.0f, 150.0f, 100.0f, "%" },
    { "Predelay", "delay", 0.0f, 100.0f, 4.0f, "ms" },
    { "Diffuse", "diffuse", 0.0f, 100.0f, 90.0f, "%" },
    { "Low Cut", "low_cut", 0.0f, 200.0f, 4.0f, "Hz" },
    { "Low Cross", "low_xo", 200.0f, 1200.0f, 500.0f, "Hz" },
    { "Low Mult", "low_mult", 0.5f, 2.5f, 1.3f, "X" },
    { "High Cut", "high_cut", 1000.0f, 16000.0f, 7600.0f, "Hz" },
    { "High Cross", "high_xo", 1000.0f, 16000.0f, 5500.0f, "Hz" },
    { "High Mult", "high_mult", 0.2f, 1.2f, 0.5f, "X" },
    { "Spin", "spin", 0.0f, 10.0f, 3.3f, "Hz" },
    { "Wander", "wander", 0.0f, 40.0f, 15.0f, "ms" },
    { "Decay", "decay", 0.1f, 10.0f, 1.3f, "s" },
    { "Early Send", "early_send", 0.0f, 100.0f, 20.0f, "%" },
    { "Modulation", "modulation", 0.0f, 100.0f, 15.0f, "%" },
} };

// The default column of the rows, in index order, for the parameter hand-over.
const std::array<float, numHallParameters> hallDefaults = defaultsOf (hallParameters);

namespace
{

// Reflection pattern of the hall's early part.
constexpr std::int32_t kHallPattern = 1;
} // namespace

ReverbHallDSP::ReverbHallDSP (double rate)
    : ReverbEngine (hallParameters)
{
    // Both models only run after setSampleRate at the end of the constructor, so their fixed
    // settings are in place by the time the rate is set.
    early.loadpresetreflection (kHallPattern);

    // Each model delivers only its own part; the dry signal is mixed here.
    early.setmuteonchange (false);
    early.setdry (0.0f);
    early.setwetdb (0.0f);
    early.setwidth (0.8f);
    early.setlrdelay (0.3f);
    early.setlrcrossap (750.0f, 4.0f);
    early.setdiffusionap (150.0f, 4.0f);

    // Matches the 20 % table default, so the send is set even before the first block applies it.
    early_send = 0.2f;

    late.setmuteonchange (false);
    late.setwetdb (0.0f);
    late.setdry (0.0f);
    late.setwidth (1.0f);

    setSampleRate (rate);
}

ReverbHallDSP::~ReverbHallDSP() = default;

void ReverbHallDSP::reset()
{
    early.mute();
    late.mute();
}

void ReverbHallDSP::rateChanged (double rate)
{
    // Lines long enough for the largest Size, Predelay and Wander: changing them
    // on the processing thread then only moves lengths.
    early.setmaxsizefactor (parameterRatio (hallParameters[hallSize].maximum, 10.0));
    early.setsamplerate (static_cast<float> (rate));

    // The late model takes Size as a ratio to 80, where the early model takes it as a ratio to 10;
    // both get the table's largest value, 60 m.
    late.setmaxsizefactor (parameterRatio (hallParameters[hallSize].maximum, 80.0));
    late.setmaxinitialdelayms (hallParameters[hallPredelay].maximum);
    late.setmaxwander (hallParameters[hallWander].maximum);
    late.setsamplerate (static_cast<float> (rate));
}

bool ReverbHallDSP::dependsOnRate (std::uint32_t index) const
{
    // After a move from 8000 Hz to 48000 Hz a 7600 Hz cut-off would otherwise
    // stay at the old Nyquist frequency, 4000 Hz.
    return index == hallLowCut || index == hallHighCut || index == hallHighCross;
}

void ReverbHallDSP::applyParameter (std::uint32_t index, float v)
{
    static constexpr std::array<PercentLevel<ReverbHallDSP>, 4> levels { {
        { hallDryLevel, &ReverbHallDSP::dryLevel },
        { hallEarlyLevel, &ReverbHallDSP::earlyLevel },
        { hallLateLevel, &ReverbHallDSP::lateLevel },
        { hallEarlySend, &ReverbHallDSP::early_send },
    } };
    if (applyPercentLevel (*this, levels, index, v))
        return;

    switch (index)
    {
        case hallSize:
            // Size, Predelay and Wander past the table would have the lines
            // grow on this thread: they are held to the room reserved for them.
            v = std::min (v, hallParameters[hallSize].maximum);
            early.setsizefactor (parameterRatio (v, 10.0));
            // The same room size drives both models, each on its own scale.
            late.setsizefactor (parameterRatio (v, 80.0));
            break;
        case hallWidth:
        {
            const float w = parameterRatio (v, 100.0);
            early.setwidth (w);
            late.setwidth (w);
            break;
        }
        case hallPredelay:
            // Predelay is held between 0.1 ms and the table's 100 ms, so both 0 and a negative
            // value give 0.1 ms.
            late.setinitialdelayms (v < 0.1f ? 0.1f : std::min (v, hallParameters[hallPredelay].maximum));
            break;
        case hallDiffuse:
        {
            // A single Diffuse setting, scaled against 140, drives both the input and the loop
            // diffusion of the late model.
            const float d = parameterRatio (v, 140.0);
            late.setinputdiffusion (d);
            late.setloopdiffusion (d);
            break;
        }
        case hallLowCut:
            early.setoutputhpf (v);
            late.setoutputhpf (v);
            break;
        case hallLowCross:
            late.setlowxover (v);
            break;
        case hallLowMult:
            late.setlowmult (v);
            break;
        case hallHighCut:
            early.setoutputlpf (v);
            late.setoutputlpf (v);
            break;
        case hallHighCross:
            // High Cross sets the damping frequency of the late loop, which is why it is one of
            // the rate-dependent parameters.
            late.setloopdamp (v);
            break;
        case hallHighMult:
            late.sethighmult (v);
            break;
        case hallSpin:
            late.setspin (v);
            break;
        case hallWander:
            // Wander is capped at the 40 ms that rateChanged reserved.
            late.setwander (std::min (v, hallParameters[hallWander].maximum));
            break;
        case hallDecay:
            late.setrt60 (v);
            break;
        case hallModulation:
        {
            // No modulation at all would park every line at one read position.
            const float m = v == 0.0f ? 0.001f : parameterRatio (v, 100.0);
            late.setspindepth (m);
            late.setlfodepth (m);
            break;
        }
        default:
            break;
    }
}

void ReverbHallDSP::renderChunk (const float* const* inputs, float* const* outputs,
                                 std::uint32_t offset, std::uint32_t numFrames)
{
    // The input is copied first, so in-place use also works.
    scratch.takeInput (inputs, offset, numFrames);
    const auto n = static_cast<std::int32_t> (numFrames);

    early.process (scratch.inL, scratch.inR, scratch.wetL, scratch.wetR, n);

    for (std::uint32_t k = 0; k < numFrames; ++k)
    {
        // The late model hears the dry input plus the reflections scaled by the send. At the
        // default send of 0.2, a reflection sample of 0.5 adds 0.1 to the late input.
        lateInL[k] = scratch.wetL[k] * early_send + scratch.inL[k];
        lateInR[k] = scratch.wetR[k] * early_send + scratch.inR[k];
    }

    late.process (lateInL, lateInR, lateOutL, lateOutR, n);

    float* outL = outputs[0] + offset;
    float* outR = outputs[1] + offset;
    for (std::uint32_t k = 0; k < numFrames; ++k)
    {
        // The output is first overwritten with the dry term from the copy. The wet terms are then
        // added onto it.
        outL[k] = scratch.inL[k] * dryLevel;
        outR[k] = scratch.inR[k] * dryLevel;
    }

    // A level of 0 leaves its part out entirely rather than adding it times 0.
    if (earlyLevel > 0.0f)
    {
        addWet (scratch.wetL, earlyLevel, outL, numFrames);
        addWet (scratch.wetR, earlyLevel, outR, numFrames);
    }
    if (lateLevel > 0.0f)
    {
        addWet (lateOutL, lateLevel, outL, numFrames);
        addWet (lateOutR, lateLevel, outR, numFrames);
    }
}
