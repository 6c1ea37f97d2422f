#include "effects/ReverbEarefDSP.h"

#include <algorithm>

const std::array<ReverbParameter, numEarefParameters> earefParameters { {
    { "Dry Level", "dry_level", 0.0f, 100.0f, 80.0f, "%" },
    { "Wet Level", "early_level", 0.0f, 100.0f, 20.0f, "%" },
    { "Program", "program", 0.0f, 7.0f, 2.0f, "" },
    { "Size", "size", 10.0f, 60.0f, 20.0f, "m" },
    { "Width", "width", 50.0f, 150.0f, 100.0f, "%" },
    { "Low Cut", "low_cut", 0.0f, 200.0f, 50.0f, "Hz" },
    { "High Cut", "high_cut", 1000.0f, 16000.0f, 10000.0f, "Hz" },
} };

const std::array<float, numEarefParameters> earefDefaults = defaultsOf (earefParameters);

const std::array<EarefProgram, 8> earefPrograms { {
    { "Abrupt Echo", 2 },
    { "Backstage Pass", 18 },
    { "Concert Venue", 0 },
    { "Damaged Goods", 19 },
    { "Elevator Pitch", 1 },
    { "Floor Thirteen", 13 },
    { "Garage Band", 14 },
    { "Home Studio", 21 },
} };

ReverbEarefDSP::ReverbEarefDSP (double rate)
    : ReverbEngine (earefParameters)
{
    // The model delivers the reflections only; the dry signal is mixed here.
    early.setmuteonchange (false);
    early.setdry (0.0f);
    early.setwetdb (0.0f);
    early.setwidth (0.8f);
    early.setlrdelay (0.3f);
    early.setlrcrossap (750.0f, 4.0f);
    early.setdiffusionap (150.0f, 4.0f);

    setSampleRate (rate);
}

ReverbEarefDSP::~ReverbEarefDSP() = default;

void ReverbEarefDSP::reset()
{
    early.mute();
}

void ReverbEarefDSP::rateChanged (double rate)
{
    early.setmaxsizefactor (parameterRatio (earefParameters[earefSize].maximum, 10.0));
    early.setsamplerate (static_cast<float> (rate));
}

bool ReverbEarefDSP::dependsOnRate (std::uint32_t index) const
{
    // The model re-derives its lines and all-passes for the new rate but keeps
    // the output filters' old coefficients, which would shift both cut-offs by
    // the ratio of the rates.
    return index == earefLowCut || index == earefHighCut;
}

void ReverbEarefDSP::applyParameter (std::uint32_t index, float value)
{
    static constexpr std::array<PercentLevel<ReverbEarefDSP>, 2> levels { {
        { earefDryLevel, &ReverbEarefDSP::dryLevel },
        { earefWetLevel, &ReverbEarefDSP::earlyLevel },
    } };
    if (applyPercentLevel (*this, levels, index, value))
        return;

    switch (index)
    {
        case earefProgram:
            // No selection (-1), NaN or a row past the table keeps the current pattern.
            if (value > -1.0f && value < static_cast<float> (earefPrograms.size()))
                early.loadpresetreflection (earefPrograms[static_cast<std::size_t> (static_cast<int> (value))].pattern);
            break;

        case earefSize:
            // Past the table the lines would have to grow on this thread.
            early.setsizefactor (parameterRatio (std::min (value, earefParameters[earefSize].maximum), 10.0));
            break;
        case earefWidth:
            early.setwidth (parameterRatio (value, 100.0));
            break;
        case earefLowCut:
            early.setoutputhpf (value);
            break;
        case earefHighCut:
            early.setoutputlpf (value);
            break;
        default:
            break;
    }
}

void ReverbEarefDSP::renderChunk (const float* const* inputs, float* const* outputs,
                                  std::uint32_t offset, std::uint32_t numFrames)
{
    scratch.takeInput (inputs, offset, numFrames);

    early.process (scratch.inL, scratch.inR, scratch.wetL, scratch.wetR, static_cast<std::int32_t> (numFrames));

    // The dry term comes from the copies, so in-place use also works.
    mixDryWet (scratch.inL, dryLevel, scratch.wetL, earlyLevel, outputs[0] + offset, numFrames);
    mixDryWet (scratch.inR, dryLevel, scratch.wetR, earlyLevel, outputs[1] + offset, numFrames);
}
