#include "rvb/fdnrev2.h"

#include "rvb/lengthtables.h"

#include <cmath>

namespace rvb
{

fdnrev2_f::fdnrev2_f()
{
    fdnrev2_f::applyrateandsize();
}

fdnrev2_f::~fdnrev2_f() = default;

//==============================================================================
void fdnrev2_f::applyrateandsize()
{
    fdnrev_f::applyrateandsize();

    const float a = getscaledsamplerate() / fdnrev2referencerate;
    const float b = getfiltersamplerate() / fdnrev2referencerate;
    for (int j = 0; j < kInputStages; ++j)
    {
        // The chains' modulation room follows the rate only, never the size.
        const std::int32_t m = scaledprimelength (10, b);
        inputapL[j].setsize (scaledprimelength (fdnrev2inputlengthsL[j], a), m);
        inputapR[j].setsize (scaledprimelength (fdnrev2inputlengthsR[j], a), m);
    }

    setrt60 (rt60);
    lowxover = clampfrequency (lowxover);
    setrt60 (rt60);
    setloopdamp (highxover);
    setinputdiffusion (inputdiffusion);
    setwander (wander);
    setspin (spin);
}

void fdnrev2_f::mute()
{
    fdnrev_f::mute();
    for (int k = 0; k < kLines; ++k)
    {
        lowshelf[k].mute();
        highshelf[k].mute();
    }
    for (int j = 0; j < kInputStages; ++j)
    {
        inputapL[j].mute();
        inputapR[j].mute();
    }
    spinlfo.reset();
    spinlpf.mute();
    spincombL.mute();
    spincombR.mute();
}

//==============================================================================
float fdnrev2_f::shelfgaindb (float L, float T, float mult)
{
    // log10 of the ratio of the line gains for decay times rt60 * mult and rt60.
    const float e = ((-3.0f * L / T) / mult) * (1.0f - mult);
    return std::log (std::pow (10.0f, e)) * (20.0f / std::log (10.0f));
}

void fdnrev2_f::setrt60 (float x)
{
    fdnrev_f::setrt60 (x);

    const float rate = getfiltersamplerate();
    const float T = x <= 0.0f ? 1.0f : rate * x;
    for (int k = 0; k < kLines; ++k)
    {
        const auto L = static_cast<float> (lineallpass[k].length + linedelay[k].length);
        // The designs limit the crossovers to [1, rate / 2]; slope 1.
        lowshelf[k].setlowshelf (lowxover, shelfgaindb (L, T, lowmult), 1.0f, rate);
        highshelf[k].sethighshelf (highxover, shelfgaindb (L, T, highmult), 1.0f, rate);
    }
}

void fdnrev2_f::setloopdamp (float hz)
{
    fdnrev_f::setloopdamp (hz);
    highxover = clampfrequency (hz);
    setrt60 (rt60);
}

void fdnrev2_f::setlowxover (float hz)
{
    lowxover = clampfrequency (hz);
    setrt60 (rt60);
}

void fdnrev2_f::setlowmult (float x)
{
    lowmult = x;
    setrt60 (rt60);
}

void fdnrev2_f::sethighmult (float x)
{
    highmult = x;
    setrt60 (rt60);
}

void fdnrev2_f::setinputdiffusion (float x)
{
    inputdiffusion = x;
    for (int j = 0; j < kInputStages; ++j)
    {
        inputapL[j].setfeedback (-x);
        inputapR[j].setfeedback (-x);
    }
}

void fdnrev2_f::setwander (float ms)
{
    wander = ms > 0.0f ? ms : 0.0f;
    // Milliseconds at the filter rate: the size factor does not stretch the combs.
    const std::int32_t n = scaledprimelength (wander, getfiltersamplerate() * 0.001f);
    spincombL.setsize (n);
    spincombR.setsize (n);
}

void fdnrev2_f::setspin (float hz)
{
    spin = clampfrequency (hz);
    spinlfo.setfrequency (spin, getfiltersamplerate());
    spinlpf.setlowpass (spin, getfiltersamplerate());
}

//==============================================================================
void fdnrev2_f::process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    if (getreverbtype() == kPlainLoopType)
    {
        fdnrev_f::process (inL, inR, outL, outR, count);
        return;
    }

    for (std::int32_t i = 0; i < count; ++i)
    {
        const float m1 = lfostep (lfo1, lfo1lpf, lfodepth);
        const float m2 = lfostep (lfo2, lfo2lpf, lfodepth);
        const float xinL = inL[i];
        const float xinR = inR[i];

        float dL = dccutL.process (xinL);
        float dR = dccutR.process (xinR);
        for (int j = 0; j < kInputStages; j += 2)
        {
            dL = inputapL[j].process (dL, -m1);
            dL = inputapL[j + 1].process (dL, m1);
            dR = inputapR[j].process (dR, m2);
            dR = inputapR[j + 1].process (dR, -m2);
        }

        float u[kLines];
        u[0] = dL + linedelay[0].z1;
        u[1] = dL + linedelay[1].z1;
        u[2] = linedelay[2].z1 - dL;
        u[3] = linedelay[3].z1 - dL;
        u[4] = dR + linedelay[4].z1;
        u[5] = dR + linedelay[5].z1;
        u[6] = linedelay[6].z1 - dR;
        u[7] = linedelay[7].z1 - dR;

        const float apmod[kLines] = { m1, -m1, m1, -m1, -m2, m2, -m2, m2 };
        float a[kLines];
        for (int k = 0; k < kLines; ++k)
            a[k] = lineallpass[k].process (lowshelf[k].process (highshelf[k].process (u[k])), apmod[k]);

        float r[kLines];
        hadamard8 (a, r);

        // Line 7 takes +m2 here, where the plain loop takes -m2.
        const float delaymod[kLines] = { m2, m1, -m2, -m1, -m1, m2, -m1, m2 };
        for (int k = 0; k < kLines; ++k)
            linedelay[k].process (r[k], delaymod[k]);

        const float L = 0.2f * (r[0] - r[1] + r[2] - r[3]);
        const float R = 0.2f * (r[4] + r[5] - r[6] - r[7]);

        // Feed-forward combs whose gain swings with the spin LFO, opposite on the
        // two sides.
        const float g = lfostep (spinlfo, spinlpf, spindepth);
        float sL = L;
        float sR = R;
        if (spincombL.length > 0 && spincombR.length > 0)
        {
            spincombL.feedback = g;
            spincombR.feedback = -g;
            sL = L + g * spincombL.buffer[spincombL.index];
            spincombL.buffer[spincombL.index] = L;
            if (++spincombL.index >= spincombL.length)
                spincombL.index = 0;
            sR = R - g * spincombR.buffer[spincombR.index];
            spincombR.buffer[spincombR.index] = R;
            if (++spincombR.index >= spincombR.length)
                spincombR.index = 0;
        }
        sL = flush (sL);
        sR = flush (sR);

        const float wetL = outlpfL.process (outhpfL.process (sL));
        const float wetR = outlpfR.process (outhpfR.process (sR));
        mixframe (wetL, wetR, xinL, xinR, outL[i], outR[i]);
    }
}

} // namespace rvb
