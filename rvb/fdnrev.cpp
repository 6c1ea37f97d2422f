/*
 * Builds and runs the eight-line network. applyrateandsize sizes each all-pass and delay part from
 * the length tables, reserving room for the largest size factor, then designs the stored decay,
 * diffusion, damping, filter and LFO settings again. Decay gains depend on line lengths, so
 * setrt60 must follow any length change, as this order ensures. process steps both LFOs once per
 * frame, feeds each input into four lines through their previous outputs, mixes the all-pass
 * outputs with the Hadamard matrix and writes the damped rows back into the delays.
 */
#include "rvb/fdnrev.h"

#include "rvb/lengthtables.h"

#include <cmath>

namespace rvb
{

fdnrev_f::fdnrev_f()
{
    // The line delays start with gain 1 until the first decay design.
    for (auto& d : linedelay)
        d.setfeedback (1.0f);
    // Qualified call, so the set-up runs as this class defines it; its setrt60 replaces the unit
    // gains above with decay gains.
    fdnrev_f::applyrateandsize();
}

fdnrev_f::~fdnrev_f() = default;

//==============================================================================
void fdnrev_f::applyrateandsize()
{
    if (maxinitialdelayms > 0.0f)
    {
        // One more than the truncated length, whichever way the rounding goes.
        const std::int32_t n = scaledlength (maxinitialdelayms * 0.001f, getsamplerate()) + 1;
        wetdelayL.reserve (n);
        wetdelayR.reserve (n);
    }
    revbase_f::applyrateandsize();

    const float filterrate = getfiltersamplerate();
    const float scaledrate = getscaledsamplerate();
    // For example, setmaxsizefactor(2) at 48000 Hz reserves for 96000 while setsize below uses the
    // current scaled rate, so later size changes up to 2 fit in the reservation.
    const float reservedrate = reservedsizefactor() * getsamplerate();
    // The modulation room follows the rate only, never the size.
    const std::int32_t m = scaledlength (0.001f, filterrate);

    for (int k = 0; k < kLines; ++k)
    {
        // The tables give each line's full length; the delay part holds what the all-pass does
        // not, so a trip round both matches the table.
        const float delayseconds = fdnrevlinelengths[k] - fdnrevallpasslengths[k];
        linedelay[k].reserve (scaledprimelength (delayseconds, reservedrate) + m);
        lineallpass[k].reserve (scaledprimelength (fdnrevallpasslengths[k], reservedrate) + m);
        linedelay[k].setsize (scaledprimelength (delayseconds, scaledrate), m);
        lineallpass[k].setsize (scaledprimelength (fdnrevallpasslengths[k], scaledrate), m);
    }

    // Decay gains read the new lengths and the filters the new rate, so every stored setting is
    // designed again here.
    setrt60 (rt60);
    setloopdiffusion (loopdiffusion);
    setloopdamp (loopdamp);
    setoutputlpf (outputlpf);
    setoutputhpf (outputhpf);

    dccutfreq = clampfrequency (dccutfreq);
    dccutL.setcutfreq (dccutfreq, filterrate);
    dccutR.setcutfreq (dccutfreq, filterrate);

    setlfos();
}

void fdnrev_f::setlfos()
{
    const float filterrate = getfiltersamplerate();
    lfo1freq = clampfrequency (lfo1freq);
    lfo1.setfrequency (lfo1freq, filterrate);
    lfo1lpf.setlowpass (lfo1freq, filterrate);
    lfo2freq = clampfrequency (lfo2freq);
    lfo2.setfrequency (lfo2freq, filterrate);
    lfo2lpf.setlowpass (lfo2freq, filterrate);
}

void fdnrev_f::mute()
{
    revbase_f::mute();
    muteall (lineallpass, linedelay, linedamp, outlpfL, outlpfR, outhpfL, outhpfR, lfo1lpf, lfo2lpf, dccutL, dccutR);
    lfo1.reset();
    lfo2.reset();
}

//==============================================================================
void fdnrev_f::setrt60 (float x)
{
    rt60 = x;
    // 1/sqrt(8) makes the Hadamard mix, whose rows hold eight unit entries, energy-preserving, so
    // only the line gains shape the decay.
    float s = static_cast<float> (std::sqrt (0.125));
    float T = getfiltersamplerate() * x;
    if (x <= 0.0f)
    {
        s = 0.0f;
        T = 1.0f;
    }
    for (int k = 0; k < kLines; ++k)
    {
        // Both parts count: a trip round the line passes the all-pass and the delay.
        const auto L = static_cast<float> (lineallpass[k].length + linedelay[k].length);
        // For example, rt60 2 s at 48000 Hz gives T = 96000; a 4800-sample line gets 10^-0.15 *
        // 0.354, about 0.25, and the 10^-0.15 part over 20 trips (96000 samples) is exactly -60
        // dB.
        linedelay[k].setfeedback (std::pow (10.0f, -3.0f * L / T) * s);
    }
}

void fdnrev_f::setloopdamp (float hz)
{
    loopdamp = clampfrequency (hz);
    for (auto& f : linedamp)
        f.setlowpass (loopdamp, getfiltersamplerate());
}

void fdnrev_f::setloopdiffusion (float x)
{
    loopdiffusion = x;
    for (int k = 0; k < kLines; ++k)
        lineallpass[k].setfeedback ((k % 2) == 0 ? x : -x);
}

void fdnrev_f::setoutputlpf (float hz)
{
    setfilters (outputlpf, hz, &iir_1st_f::setlowpass, outlpfL, outlpfR);
}

void fdnrev_f::setoutputhpf (float hz)
{
    setfilters (outputhpf, hz, &iir_1st_f::sethighpass, outhpfL, outhpfR);
}

//==============================================================================
void fdnrev_f::process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float m1 = lfostep (lfo1, lfo1lpf, lfodepth);
        const float m2 = lfostep (lfo2, lfo2lpf, lfodepth);
        const float xinL = inL[i];
        const float xinR = inR[i];

        const float xL = dccutL.process (xinL);
        const float xR = dccutR.process (xinR);

        float a[kLines];
        // Each input reaches four lines through their previous delay outputs (z1), added on two
        // and subtracted on two, with opposite LFO signs within each pair.
        a[0] = lineallpass[0].process (xL + linedelay[0].z1, m1);
        a[1] = lineallpass[1].process (xL + linedelay[1].z1, -m1);
        a[2] = lineallpass[2].process (linedelay[2].z1 - xL, m1);
        a[3] = lineallpass[3].process (linedelay[3].z1 - xL, -m1);
        a[4] = lineallpass[4].process (xR + linedelay[4].z1, -m2);
        a[5] = lineallpass[5].process (xR + linedelay[5].z1, m2);
        a[6] = lineallpass[6].process (linedelay[6].z1 - xR, -m2);
        a[7] = lineallpass[7].process (linedelay[7].z1 - xR, m2);

        float r[kLines];
        hadamard8 (a, r);

        const float mod[kLines] = { m2, m1, -m2, -m1, -m1, m2, -m1, -m2 };
        for (int k = 0; k < kLines; ++k)
            linedelay[k].process (linedamp[k].process (r[k]), mod[k]);

        // Only rows 1 and 2 reach the outputs, as their sum and difference.
        const float L = 0.3f * (r[1] + r[2]);
        const float R = 0.3f * (r[1] - r[2]);
        const float wetL = outlpfL.process (outhpfL.process (L));
        const float wetR = outlpfR.process (outhpfR.process (R));
        // The dry path takes the raw input, not the DC-blocked one.
        mixframe (wetL, wetR, xinL, xinR, outL[i], outR[i]);
    }
}

} // namespace rvb
