#include "effects/ReverbPlateDSP.h"

#include <algorithm>

const std::array<ReverbParameter, numPlateParameters> plateParameters { {
    { "Dry Level", "dry_level", 0.0f, 100.0f, 80.0f, "%" },
    { "Wet Level", "early_level", 0.0f, 100.0f, 20.0f, "%" },
    { "Algorithm", "algorithm", 0.0f, 2.0f, 1.0f, "" },
    { "Width", "width", 50.0f, 150.0f, 100.0f, "%" },
    { "Predelay", "predelay", 0.0f, 100.0f, 0.0f, "ms" },
    { "Decay", "decay", 0.1f, 10.0f, 0.4f, "s" },
    { "Low Cut", "low_cut", 0.0f, 200.0f, 200.0f, "Hz" },
    { "High Cut", "high_cut", 1000.0f, 16000.0f, 16000.0f, "Hz" },
    { "Dampen", "early_damp", 1000.0f, 16000.0f, 13000.0f, "Hz" },
} };

const std::array<float, numPlateParameters> plateDefaults = defaultsOf (plateParameters);

namespace
{

// The cut-offs of the input filters are limited to [0, rate / 2].
float clampCutoff (float hz, double rate)
{
    const auto nyquist = static_cast<float> (rate * 0.5);
    return hz < 0.0f ? 0.0f : (hz > nyquist ? nyquist : hz);
}
} // namespace

//==============================================================================
void PlatePredelay::reserve (std::int32_t maxSamples)
{
    const auto size = (std::size_t) std::max (maxSamples, 0) + 1;
    left.assign (size, 0.0f);
    right.assign (size, 0.0f);
    write = 0;
    delay = std::min (delay, getMaxDelay());
}

void PlatePredelay::setDelay (std::int32_t samples) noexcept
{
    delay = std::clamp (samples, 0, std::max (getMaxDelay(), 0));
}

void PlatePredelay::clear() noexcept
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
}

void PlatePredelay::process (float* l, float* r, std::uint32_t numFrames) noexcept
{
    // The line keeps recording at a delay of 0 as well (a Predelay below one
    // sample, under 10 kHz): a delay raised later must find the recent past in
    // it, not what it held when the delay last fell to 0.
    if (left.empty())
        return;
    const auto size = (std::int32_t) left.size();
    for (std::uint32_t i = 0; i < numFrames; ++i)
    {
        left[(std::size_t) write] = l[i];
        right[(std::size_t) write] = r[i];
        std::int32_t read = write - delay;
        if (read < 0)
            read += size;
        l[i] = left[(std::size_t) read];
        r[i] = right[(std::size_t) read];
        if (++write >= size)
            write = 0;
    }
}

//==============================================================================
ReverbPlateDSP::ReverbPlateDSP (double rate)
    : ReverbEngine (plateParameters)
{
    // The models deliver the reverberation only; the engine mixes the dry signal.
    for (rvb::revbase_f* m : { static_cast<rvb::revbase_f*> (&nrev), static_cast<rvb::revbase_f*> (&nrevb),
                               static_cast<rvb::revbase_f*> (&strev) })
    {
        m->setdry (0.0f);
        m->setwet (1.0f);
        m->setmuteonchange (false);
    }

    strev.setdccutfreq (6.0f);
    strev.setspinlimit (12.0f);
    strev.setspindiff (0.15f);

    model = &nrevb;
    setSampleRate (rate);
}

ReverbPlateDSP::~ReverbPlateDSP() = default;

void ReverbPlateDSP::reset()
{
    nrev.mute();
    nrevb.mute();
    strev.mute();
    predelay.clear();
}

//==============================================================================
void ReverbPlateDSP::rateChanged (double rate)
{
    const auto fs = static_cast<float> (rate);
    nrev.setsamplerate (fs);
    nrevb.setsamplerate (fs);
    strev.setsamplerate (fs);
    predelay.reserve (static_cast<std::int32_t> (static_cast<double> (maxPredelayMs * fs) / 1000.0));
    setHighCut (getPendingParameter (plateHighCut));
    setLowCut (getPendingParameter (plateLowCut));
}

bool ReverbPlateDSP::dependsOnRate (std::uint32_t index) const
{
    return index == plateDampen || index == platePredelay;
}

void ReverbPlateDSP::setLowCut (float hz)
{
    // The bilinear design, stable at the band edges (0 Hz passes everything
    // and keeps no frozen state).
    const double rate = getSampleRate();
    const float f = clampCutoff (hz, rate);
    inputHighPassL.sethighpass (f, static_cast<float> (rate));
    inputHighPassR.sethighpass (f, static_cast<float> (rate));
}

void ReverbPlateDSP::setHighCut (float hz)
{
    // At the Nyquist frequency the textbook coefficients put the pole on or
    // just outside the unit circle; the design then passes everything.
    const double rate = getSampleRate();
    const float f = clampCutoff (hz, rate);
    inputLowPassL.setlowpass (f, static_cast<float> (rate));
    inputLowPassR.setlowpass (f, static_cast<float> (rate));
}

//==============================================================================
void ReverbPlateDSP::chooseModel (float value)
{
    // Truncation toward zero: (-1, 3) gives 0, 1 or 2; anything else (no
    // selection, NaN, out of range) keeps the current model.
    if (! (value > -1.0f && value < static_cast<float> (numPlateAlgorithms)))
        return;

    rvb::revbase_f* chosen = nullptr;
    switch (static_cast<int> (value))
    {
        case plateSimple:
            chosen = &nrev;
            break;
        case plateNested:
            chosen = &nrevb;
            break;
        default:
            chosen = &strev;
            break;
    }

    if (chosen != model)
    {
        rvb::revbase_f* previous = model;
        model = chosen;
        previous->mute();
        predelay.clear(); // the model left takes its delayed output with it
    }
}

void ReverbPlateDSP::applyParameter (std::uint32_t index, float value)
{
    static constexpr std::array<PercentLevel<ReverbPlateDSP>, 2> levels { {
        { plateDryLevel, &ReverbPlateDSP::dryLevel },
        { plateWetLevel, &ReverbPlateDSP::wetLevel },
    } };
    if (applyPercentLevel (*this, levels, index, value))
        return;

    switch (index)
    {
        case plateAlgorithm:
            chooseModel (value);
            break;

        case plateWidth:
        {
            const float w = parameterRatio (value, 120.0);
            strev.setwidth (w);
            nrev.setwidth (w);
            nrevb.setwidth (w);
            break;
        }

        case platePredelay:
        {
            // Below 0.1 ms (negative and NaN included) counts as 0.1 ms; whole
            // samples, truncated, within the room reserved for the rate.
            const float ms = value >= 0.1f ? std::min (value, maxPredelayMs) : 0.1f;
            const auto fs = static_cast<float> (getSampleRate());
            predelay.setDelay (static_cast<std::int32_t> (static_cast<double> (ms * fs) / 1000.0));
            break;
        }

        case plateDecay:
            strev.setrt60 (value);
            nrev.setroomsize (value);
            nrevb.setroomsize (value);
            break;
        case plateLowCut:
            setLowCut (value);
            break;
        case plateHighCut:
            setHighCut (value);
            break;

        case plateDampen:
            nrev.setDampingFrequency (value);
            nrevb.setDampingFrequency (value);
            strev.setdamp (value);
            strev.setoutputlpf (static_cast<float> (std::max (2.0 * static_cast<double> (value), 16000.0)));
            break;

        default:
            break;
    }
}

void ReverbPlateDSP::renderChunk (const float* const* inputs, float* const* outputs,
                                  std::uint32_t offset, std::uint32_t numFrames)
{
    // The unfiltered copy is the dry part, so in-place use also works.
    scratch.takeInput (inputs, offset, numFrames);

    for (std::uint32_t i = 0; i < numFrames; ++i)
    {
        filteredL[i] = inputLowPassL.process (inputHighPassL.process (scratch.inL[i]));
        filteredR[i] = inputLowPassR.process (inputHighPassR.process (scratch.inR[i]));
    }

    model->process (filteredL, filteredR, scratch.wetL, scratch.wetR, static_cast<std::int32_t> (numFrames));
    predelay.process (scratch.wetL, scratch.wetR, numFrames);

    mixDryWet (scratch.inL, dryLevel, scratch.wetL, wetLevel, outputs[0] + offset, numFrames);
    mixDryWet (scratch.inR, dryLevel, scratch.wetR, wetLevel, outputs[1] + offset, numFrames);
}
