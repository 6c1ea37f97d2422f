#include "effects/ReverbRoomDSP.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The defaults are the values of the preset "Vocal Hall".
const std::array<ReverbParameter, numRoomParameters> roomParameters { {
    { "Dry Level", "dry_level", 0.0f, 100.0f, 80.0f, "%" },
    { "Early Level", "early_level", 0.0f, 100.0f, 10.0f, "%" },
    { "Early Send", "early_send", 0.0f, 100.0f, 20.0f, "%" },
    { "Late Level", "late_level", 0.0f, 100.0f, 20.0f, "%" },
    { "Size", "size", 8.0f, 32.0f, 25.0f, "m" },
    { "Width", "width", 50.0f, 150.0f, 100.0f, "%" },
    { "Predelay", "predelay", 0.0f, 100.0f, 4.0f, "ms" },
    { "Decay", "decay", 0.1f, 10.0f, 2.0f, "s" },
    { "Diffuse", "diffuse", 0.0f, 100.0f, 98.0f, "%" },
    { "Spin", "spin", 0.0f, 5.0f, 3.1f, "Hz" },
    { "Wander", "wander", 0.0f, 100.0f, 12.0f, "%" },
    { "High Cut", "in_high_cut", 1000.0f, 16000.0f, 16000.0f, "Hz" },
    { "Early Damp", "early_damp", 1000.0f, 16000.0f, 6000.0f, "Hz" },
    { "Late Damp", "late_damp", 1000.0f, 16000.0f, 5000.0f, "Hz" },
    { "Low Boost", "low_boost", 0.0f, 100.0f, 30.0f, "%" },
    { "Boost Freq", "boost_freq", 50.0f, 1050.0f, 400.0f, "Hz" },
    { "Low Cut", "in_low_cut", 0.0f, 200.0f, 4.0f, "Hz" },
} };

const std::array<float, numRoomParameters> roomDefaults = defaultsOf (roomParameters);

namespace
{
constexpr float initialEarlySend = 0.2f;
constexpr float minimumPredelayMs = 0.1f;
constexpr std::int32_t earlyPattern = 1;

} // namespace

ReverbRoomDSP::ReverbRoomDSP (double rate) : ReverbRoomDSP (rate, BlockTrace::Sink {}) {}

ReverbRoomDSP::ReverbRoomDSP (double rate, BlockTrace::Sink sink)
    : ReverbEngine (roomParameters),
      trace (std::move (sink))
{
    early.loadpresetreflection (earlyPattern);

    // The models deliver their wet signals only; the levels are mixed here.
    early.setmuteonchange (false);
    early.setdry (0.0f);
    early.setwetdb (0.0f);
    early.setwidth (0.8f);
    early.setlrdelay (0.3f);
    early.setlrcrossap (750.0f, 4.0f);
    early.setdiffusionap (150.0f, 4.0f);

    early_send = initialEarlySend;

    late.setmuteonchange (false);
    late.setwetdb (0.0f);
    late.setdry (0.0f);
    late.setwidth (1.0f);

    setSampleRate (rate);
}

ReverbRoomDSP::~ReverbRoomDSP() = default;

void ReverbRoomDSP::reset()
{
    early.mute();
    late.mute();
}

//==============================================================================
void ReverbRoomDSP::rateChanged (double rate)
{
    early.setmaxsizefactor (largestSizeFactor);
    early.setsamplerate (static_cast<float> (rate));
    late.setmaxsizefactor (largestSizeFactor);
    late.setmaxinitialdelayms (largestPredelayMs);
    late.setsamplerate (static_cast<float> (rate));
    setHighCut (getPendingParameter (roomHighCut));
    setLowCut (getPendingParameter (roomLowCut));
    early.setoutputhpf (early.outputhpffreq);
}

bool ReverbRoomDSP::dependsOnRate (std::uint32_t index) const
{
    return index == roomEarlyDamp || index == roomLateDamp;
}

namespace
{
float clampCutoff (float hz, double sampleRate)
{
    if (hz < 0.0f)
        return 0.0f;
    if (static_cast<double> (hz) > sampleRate / 2.0)
        return static_cast<float> (sampleRate / 2.0);
    return hz;
}
} // namespace

void ReverbRoomDSP::setLowCut (float hz)
{
    const double rate = getSampleRate();
    hz = clampCutoff (hz, rate);
    inputHighPassL.sethighpass (hz, static_cast<float> (rate));
    inputHighPassR.sethighpass (hz, static_cast<float> (rate));
}

void ReverbRoomDSP::setHighCut (float hz)
{
    const double rate = getSampleRate();
    hz = clampCutoff (hz, rate);
    inputLowPassL.setlowpass (hz, static_cast<float> (rate));
    inputLowPassR.setlowpass (hz, static_cast<float> (rate));
}

//==============================================================================
double ReverbRoomDSP::bassBoostFor (double lowBoost, double decay, double size)
{
    return (lowBoost / 20.0) / std::pow (decay, 1.5) * (size / 10.0);
}

double ReverbRoomDSP::bassBoostCap (double loopDecay, double chainDecay)
{
    const double straight = loopDecay * chainDecay;
    return straight > 0.0 ? 1.0 / straight - 1.0 : std::numeric_limits<double>::infinity();
}

void ReverbRoomDSP::updateBassBoost()
{
    const double boost = bassBoostFor (getPendingParameter (roomLowBoost), getPendingParameter (roomDecay),
                                       std::min (getPendingParameter (roomSize), roomParameters[roomSize].maximum));

    // The boosted low band goes round the loop with gain loopdecay x (1 + boost),
    // less what the chain's all-passes take off. With a small Size and a middle
    // Decay the formula above lets that exceed what the chain takes off: the
    // low end then rings for tens of seconds or grows. The boost is held where
    // the trip through the loop gain and the outer decays of the four all-passes
    // of one chain (g2 three times, g3 once) stays at unity; every other setting
    // keeps its boost.
    const double g2 = late.allpassmL1.decay;
    const double g3 = late.allpassmL2.decay;
    const double cap = bassBoostCap (late.loopdecay, g2 * g2 * g2 * g3);
    late.bassboost = static_cast<float> (std::min (boost, cap));
}

void ReverbRoomDSP::applyParameter (std::uint32_t index, float value)
{
    static constexpr std::array<PercentLevel<ReverbRoomDSP>, 4> levels { {
        { roomDryLevel, &ReverbRoomDSP::dryLevel },
        { roomEarlyLevel, &ReverbRoomDSP::earlyLevel },
        { roomEarlySend, &ReverbRoomDSP::early_send },
        { roomLateLevel, &ReverbRoomDSP::lateLevel },
    } };
    if (applyPercentLevel (*this, levels, index, value))
        return;

    switch (index)
    {
        case roomSize:
        {
            // Size and Predelay past the table would have the late model's
            // lines grow on this thread: they are held to the reserved room.
            const float factor = std::min (parameterRatio (value, 10.0), largestSizeFactor);
            early.setsizefactor (factor);
            late.setsizefactor (factor);
            updateBassBoost();
            break;
        }

        case roomWidth:
            early.setwidth (parameterRatio (value, 120.0));
            late.setwidth (parameterRatio (value, 100.0));
            break;

        case roomPredelay:
            late.setinitialdelayms (value < minimumPredelayMs ? minimumPredelayMs : std::min (value, largestPredelayMs));
            break;

        case roomDecay:
            late.rt60 = value;
            late.updatedecay();
            updateBassBoost();
            break;

        case roomDiffuse:
        {
            const float d = parameterRatio (value, 120.0);
            late.setinputdiffusion (d);
            late.setinputdiffusion2 (d);
            break;
        }

        case roomSpin:
        {
            const double away = 10.0 - static_cast<double> (value);
            late.setspin (value);
            late.setspin2 (static_cast<float> (std::sqrt (100.0 - away * away) * 0.5));
            break;
        }

        case roomWander:
        {
            const auto w = std::clamp (static_cast<float> (static_cast<double> (value) / 200.0 + 0.1), 0.0f, 1.0f);
            late.wander = w;
            late.wander2 = w;
            break;
        }

        case roomHighCut:
            setHighCut (value);
            break;
        case roomEarlyDamp:
            early.setoutputlpf (value);
            break;
        case roomLateDamp:
            late.setdamp (value);
            late.setoutputdamp (value);
            break;
        case roomLowBoost:
            updateBassBoost();
            break;
        case roomBoostFreq:
            late.setboostfreq (value);
            break;
        case roomLowCut:
            setLowCut (value);
            break;
        default:
            break;
    }
}

void ReverbRoomDSP::beforeRender()
{
    trace.post (dryLevel, earlyLevel, early_send, lateLevel);
}

void ReverbRoomDSP::renderChunk (const float* const* inputs, float* const* outputs,
                                 std::uint32_t offset, std::uint32_t numFrames)
{
    const float* inL = inputs[0] + offset;
    const float* inR = inputs[1] + offset;

    // The early and late models hear the band-limited input; the dry path
    // below takes the input as it came.
    for (std::uint32_t k = 0; k < numFrames; ++k)
    {
        scratch.inL[k] = inputLowPassL.process (inputHighPassL.process (inL[k]));
        scratch.inR[k] = inputLowPassR.process (inputHighPassR.process (inR[k]));
    }

    const auto n = static_cast<std::int32_t> (numFrames);
    early.process (scratch.inL, scratch.inR, scratch.wetL, scratch.wetR, n);

    for (std::uint32_t k = 0; k < numFrames; ++k)
    {
        lateInL[k] = scratch.inL[k] + early_send * scratch.wetL[k];
        lateInR[k] = scratch.inR[k] + early_send * scratch.wetR[k];
    }

    late.process (lateInL, lateInR, lateOutL, lateOutR, n);

    float* outL = outputs[0] + offset;
    float* outR = outputs[1] + offset;

    for (std::uint32_t k = 0; k < numFrames; ++k)
    {
        outL[k] = inL[k] * dryLevel;
        outR[k] = inR[k] * dryLevel;
    }

    // The models keep running at level 0, so a level raised later finds
    // their state where it would have been.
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
