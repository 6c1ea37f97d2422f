#include "effects/ReverbPlateDSP.h"

#include <algorithm>

const std::array<ReverbParameter, numPlateParameters> plateParameters { {
    { 0, "Dry Level", "dry_level", 0.0f, 100.0f, "%" },
    { 1, "Wet Level", "early_level", 0.0f, 100.0f, "%" },
    { 2, "Algorithm", "algorithm", 0.0f, 2.0f, "" },
    { 3, "Width", "width", 50.0f, 150.0f, "%" },
    { 4, "Predelay", "predelay", 0.0f, 100.0f, "ms" },
    { 5, "Decay", "decay", 0.1f, 10.0f, "s" },
    { 6, "Low Cut", "low_cut", 0.0f, 200.0f, "Hz" },
    { 7, "High Cut", "high_cut", 1000.0f, 16000.0f, "Hz" },
    { 8, "Dampen", "early_damp", 1000.0f, 16000.0f, "Hz" },
} };

const std::array<float, numPlateParameters> plateDefaults { 80.0f, 20.0f, 1.0f, 100.0f, 0.0f,
                                                            0.4f, 200.0f, 16000.0f, 13000.0f };

namespace
{
// Parameter arithmetic is done in double and rounded once to float.
float ratio (float value, double divisor) { return static_cast<float> (static_cast<double> (value) / divisor); }

// The cut-offs of the input filters are limited to [0, rate / 2].
float clampCutoff (float hz, double rate)
{
    const auto nyquist = static_cast<float> (rate * 0.5);
    return hz < 0.0f ? 0.0f : (hz > nyquist ? nyquist : hz);
}
} // namespace

ReverbPlateDSP::ReverbPlateDSP (double rate)
    : ReverbEngine (plateDefaults)
{
    const auto fs = static_cast<float> (rate);

    // The models deliver the reverberation only; the engine mixes the dry signal.
    for (rvb::revbase_f* m : { static_cast<rvb::revbase_f*> (&nrev), static_cast<rvb::revbase_f*> (&nrevb) })
    {
        m->setdry (0.0f);
        m->setwet (1.0f);
        m->setmuteonchange (false);
        m->setsamplerate (fs);
    }

    strev.setdry (0.0f);
    strev.setwet (1.0f);
    strev.setmuteonchange (false);
    strev.setdccutfreq (6.0f);
    strev.setspinlimit (12.0f);
    strev.setspindiff (0.15f);
    strev.setsamplerate (fs);

    model = &nrevb;
    if (rate > 0.0)
        sampleRate = rate;

    nrev.setsamplerate (fs);
    nrevb.setsamplerate (fs);
    strev.setsamplerate (fs);

    setHighCut (plateDefaults[plateHighCut]);
    setLowCut (plateDefaults[plateLowCut]);
}

ReverbPlateDSP::~ReverbPlateDSP() = default;

void ReverbPlateDSP::reset()
{
    nrev.mute();
    nrevb.mute();
    strev.mute();
}

//==============================================================================
void ReverbPlateDSP::setSampleRate (double rate)
{
    if (! (rate > 0.0))
        return;

    sampleRate = rate;
    const auto fs = static_cast<float> (rate);
    nrev.setsamplerate (fs);
    nrevb.setsamplerate (fs);
    strev.setsamplerate (fs);
    setHighCut (getPendingParameter (plateHighCut));
    setLowCut (getPendingParameter (plateLowCut));

    // The models keep the damping cut-offs and the initial delay as last
    // limited or rounded for the old rate: after a low rate, Dampen would stay
    // at that rate's Nyquist frequency and Predelay at its whole samples.
    reapplyParameter (plateDampen);
    reapplyParameter (platePredelay);
}

void ReverbPlateDSP::setLowCut (float hz)
{
    // The bilinear design, stable at the band edges (0 Hz passes everything
    // and keeps no frozen state).
    const float f = clampCutoff (hz, sampleRate);
    inputHighPassL.sethighpass (f, static_cast<float> (sampleRate));
    inputHighPassR.sethighpass (f, static_cast<float> (sampleRate));
}

void ReverbPlateDSP::setHighCut (float hz)
{
    // At the Nyquist frequency the textbook coefficients put the pole just
    // outside the unit circle; the design falls back to passing everything.
    const float f = clampCutoff (hz, sampleRate);
    inputLowPassL.setlowpass (f, static_cast<float> (sampleRate));
    inputLowPassR.setlowpass (f, static_cast<float> (sampleRate));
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
    }
}

void ReverbPlateDSP::applyParameter (std::uint32_t index, float value)
{
    switch (index)
    {
        case plateDryLevel:
            dryLevel = ratio (value, 100.0);
            break;
        case plateWetLevel:
            wetLevel = ratio (value, 100.0);
            break;
        case plateAlgorithm:
            chooseModel (value);
            break;

        case plateWidth:
        {
            const float w = ratio (value, 120.0);
            strev.setwidth (w);
            nrev.setwidth (w);
            nrevb.setwidth (w);
            break;
        }

        case platePredelay:
        {
            // Below 0.1 ms (negative and NaN included) counts as 0.1 ms.
            const float d = value >= 0.1f ? value : 0.1f;
            strev.setinitialdelayms (d);
            nrev.setinitialdelayms (d);
            nrevb.setinitialdelayms (d);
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
    const float* inL = inputs[0] + offset;
    const float* inR = inputs[1] + offset;

    for (std::uint32_t i = 0; i < numFrames; ++i)
    {
        inputBufferL[i] = inputLowPassL.process (inputHighPassL.process (inL[i]));
        inputBufferR[i] = inputLowPassR.process (inputHighPassR.process (inR[i]));
    }

    model->process (inputBufferL, inputBufferR, outputBufferL, outputBufferR, static_cast<std::int32_t> (numFrames));

    // The dry part is the unfiltered input, read before the output is written,
    // so in-place use also works.
    float* outL = outputs[0] + offset;
    float* outR = outputs[1] + offset;

    for (std::uint32_t i = 0; i < numFrames; ++i)
    {
        const float dryL = inL[i];
        const float dryR = inR[i];
        outL[i] = dryL * dryLevel + outputBufferL[i] * wetLevel;
        outR[i] = dryR * dryLevel + outputBufferR[i] * wetLevel;
    }
}
