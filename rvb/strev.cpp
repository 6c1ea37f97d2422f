/*
 * Implements the plate tank. process() mixes the inputs to mono and passes the result through a DC
 * cut, a low-pass and four input all-passes. It then feeds two cross-coupled tank halves, whose
 * last delays feed the opposite half on the next frame, and builds each output from seven taps
 * read after the frame's writes. applyrateandsize re-sizes every line from the reference tables by
 * rate and size factor, clips the output taps to their lines, recomputes averagedelay and
 * re-applies every stored parameter, so setters called before the first sizing take effect then.
 * setrt60 derives the per-pass decay and, with autodiffusion, also decaydiffusion2.
 */
#include "rvb/strev.h"

#include "rvb/lengthtables.h"

#include <algorithm>
#include <cmath>

namespace rvb
{

namespace
{

// The element t samples back from a line's next write position: t = 1 is the
// sample written last.
inline float tapat (const float* buffer, std::int32_t index, std::int32_t length, std::int32_t t) noexcept
{
    // On a 10-sample line with index 2, t = 1 reads element 1 and t = 3 wraps to element 9. A
    // single wrap is enough only while 1 <= t <= length.
    std::int32_t p = index - t;
    if (p < 0)
        p += length;
    return buffer[p];
}

// A tank line as the output taps read it, after the frame's writes.
struct tankview
{
    const float* buffer;
    std::int32_t index;
    std::int32_t length;

    template <typename Line>
    explicit tankview (const Line& line) noexcept : buffer (line.buffer), index (line.index), length (line.length)
    {
    }
    float at (std::int32_t t) const noexcept { return tapat (buffer, index, length, t); }
};

// One output of the tank, from the seven taps of its table: two on the first
// delay of its own half, then the all-pass and second delay of its own half,
// and the first delay, all-pass and second delay of the other half. The left
// output reads the right half as its own and the right output the left half.
inline float tankoutput (const tankview& own1, const tankview& ownap, const tankview& own2, const tankview& other1,
                         const tankview& otherap, const tankview& other2, const std::int32_t (&taps)[7]) noexcept
{
    // Taps 0 and 1 both read the own first delay and are added, and so is the own second delay.
    // The own all-pass and every tap on the other half are subtracted.
    float y = own1.at (taps[1]);
    y += own1.at (taps[0]);
    y -= ownap.at (taps[2]);
    y += own2.at (taps[3]);
    y -= other1.at (taps[4]);
    y -= otherap.at (taps[5]);
    y -= other2.at (taps[6]);
    return y;
}

} // namespace

//==============================================================================
strev_f::strev_f()
{
    spindiff = 0.1f;
    autodiffusion = true;
    averagedelay = 0;
    // Before any sizing, the filter rate is the base default of 48000 Hz, so every clamp here uses
    // a 24000 Hz Nyquist.
    setrt60 (1.0f); // averagedelay is still 0: decay 1, decaydiffusion2 0.5
    setdccutfreq (10.0f);
    setinputdiffusion1 (0.75f);
    setinputdiffusion2 (0.625f);
    setdecaydiffusion1 (0.7f);
    setdecaydiffusion2 (0.5f);
    setinputlpf (10000.0f);
    setdamp (4000.0f);
    setoutputlpf (10000.0f);
    setspin (1.0f);
    // spindiff is clamped here and applied by calling setspin again, because setspin reads
    // spindiff for LFO 2.
    spindiff = clampfrequency (0.1f);
    setspin (spin);
    setspinlimit (10.0f);
    wander = 0.1f;
    lfonoise = 0.05f;
    apnoise = 0.03f;
    autodiffusion = true;
}

strev_f::~strev_f() = default;

//==============================================================================
void strev_f::applyrateandsize()
{
    // The base runs first, so the initial-delay lines follow the new rate before the tank does.
    revbase_f::applyrateandsize();
    // tf scales by rate and size, tm by rate only. At twice the reference rate and size 0.5, tf =
    // 1 and tm = 2: the tank keeps its reference lengths while the modulation room doubles.
    const float tf = getscaledsamplerate() / strevreferencerate;
    const float tm = getfiltersamplerate() / strevreferencerate;

    for (int k = 0; k < 4; ++k)
        inputap[k].setsize (scaledlength (strevinputallpasslengths[k], tf));
    // The room scales with rate alone, so its span in seconds is the same whatever the size
    // factor.
    const std::int32_t room = scaledlength (strevmodroom, tm);
    tankmodap1.setsize (scaledlength (strevmodallpasslengths[0], tf), room);
    tankmodap2.setsize (scaledlength (strevmodallpasslengths[1], tf), room);
    tankap1.setsize (scaledlength (strevtankallpasslengths[0], tf));
    tankap2.setsize (scaledlength (strevtankallpasslengths[1], tf));
    tankdelay1.setsize (scaledlength (strevtankdelaylengths[0], tf));
    tankdelay2.setsize (scaledlength (strevtankdelaylengths[1], tf));
    tankdelay3.setsize (scaledlength (strevtankdelaylengths[2], tf));
    tankdelay4.setsize (scaledlength (strevtankdelaylengths[3], tf));

    // Every tap lies inside its line (a tap's reference length is below its
    // line's, and both scale alike); the limit only guards that rule.
    const std::int32_t lineL[7] = { tankdelay3.length, tankdelay3.length, tankap2.length, tankdelay4.length,
                                    tankdelay1.length, tankap1.length, tankdelay2.length };
    const std::int32_t lineR[7] = { tankdelay1.length, tankdelay1.length, tankap1.length, tankdelay2.length,
                                    tankdelay3.length, tankap2.length, tankdelay4.length };
    for (int k = 0; k < 7; ++k)
    {
        // A scaled tap of 3000 on a 2990-sample line is limited to 2990, the oldest sample tapat
        // can reach.
        tapL[k] = std::min (scaledlength (strevtapsL[k], tf), lineL[k]);
        tapR[k] = std::min (scaledlength (strevtapsR[k], tf), lineR[k]);
    }

    // Integer mean of the four tank delays: 4000, 3000, 4200 and 3100 give 14300 / 4 = 3575.
    // setrt60 has to run after this, because decay depends on it.
    averagedelay = (tankdelay4.length + tankdelay3.length + tankdelay2.length + tankdelay1.length) / 4;
    setrt60 (rt60);
    setdccutfreq (dccutfreq);

    // Feedback is pushed again after re-sizing. The input and plain tank all-passes take the
    // negated diffusion; the modulated pair takes the positive value.
    inputap[0].setfeedback (-inputdiffusion1);
    inputap[1].setfeedback (-inputdiffusion1);
    inputap[2].setfeedback (-inputdiffusion2);
    inputap[3].setfeedback (-inputdiffusion2);
    tankap1.setfeedback (-decaydiffusion1);
    tankap2.setfeedback (-decaydiffusion1);
    tankmodap1.setfeedback (decaydiffusion2);
    tankmodap2.setfeedback (decaydiffusion2);

    // Stored cut-offs and LFO rates are re-clamped against the new filter rate. For example, a
    // stored 24000 Hz damping becomes 22050 after a change to 44100 Hz.
    setinputlpf (inputlpf);
    setdamp (damp);
    setoutputlpf (outputlpf);
    setspin (spin);
    spindiff = clampfrequency (spindiff);
    setspin (spin);
    setspinlimit (spinlimit);
    setwander (wander);
}

void strev_f::mute()
{
    // The base clears the initial-delay lines first; then the LFO phasors and the noise restart
    // the modulation.
    revbase_f::mute();
    muteall (inputap, tankap1, tankap2, tankmodap1, tankmodap2, tankdelay1, tankdelay2, tankdelay3, tankdelay4, dccut,
             inputfilter, dampL, dampR, lfo1lpf, lfo2lpf, outlpfL, outlpfR);
    lfo1.reset();
    lfo2.reset();
    noise.mute();
}

//==============================================================================
void strev_f::setrt60 (float seconds)
{
    rt60 = seconds;
    float T = getfiltersamplerate() * rt60;
    // T is the decay time in samples. When isnormalorzero rejects it, T is zeroed, and a
    // non-positive T gives decay 0, so the tank stops recirculating.
    if (! isnormalorzero (T))
        T = 0.0f;
    // decay = 10^(-3 * averagedelay / T), so T / averagedelay passes multiply to 10^-3, which is
    // -60 dB. With averagedelay 3575 and T = 96000 (2 s at 48 kHz), the exponent is -0.1117 and
    // decay is about 0.773.
    decay = T > 0.0f ? std::pow (10.0f, static_cast<float> (averagedelay) * -3.0f / T) : 0.0f;
    if (autodiffusion)
    {
        // That decay of 0.773 gives d = 0.923, clamped to 0.5. A decay of 0.2 gives 0.35, and
        // decay 0 gives 0.25.
        const auto d = static_cast<float> (static_cast<double> (decay) + 0.15);
        setdecaydiffusion2 (std::clamp (d, 0.25f, 0.5f));
    }
}

void strev_f::setdccutfreq (float hz)
{
    setfilters (dccutfreq, hz, &dccut_f::setcutfreq, dccut);
}

void strev_f::setinputlpf (float hz)
{
    setfilters (inputlpf, hz, &iir_1st_f::setlowpass, inputfilter);
}

void strev_f::setdamp (float hz)
{
    // Both damping low-passes get the same clamped cut-off, which is stored in damp.
    setfilters (damp, hz, &iir_1st_f::setlowpass, dampL, dampR);
}

void strev_f::setoutputlpf (float hz)
{
    setfilters (outputlpf, hz, &iir_1st_f::setlowpass, outlpfL, outlpfR);
}

void strev_f::setinputdiffusion1 (float x)
{
    inputdiffusion1 = x;
    inputap[0].setfeedback (-x);
    inputap[1].setfeedback (-x);
}

void strev_f::setinputdiffusion2 (float x)
{
    inputdiffusion2 = x;
    inputap[2].setfeedback (-x);
    inputap[3].setfeedback (-x);
}

void strev_f::setdecaydiffusion1 (float x)
{
    decaydiffusion1 = x;
    tankap1.setfeedback (-x);
    tankap2.setfeedback (-x);
}

void strev_f::setdecaydiffusion2 (float x)
{
    decaydiffusion2 = x;
    tankmodap1.setfeedback (x);
    tankmodap2.setfeedback (x);
}

void strev_f::setspin (float hz)
{
    const float rate = getfiltersamplerate();
    // The hz > 0 test also sends NaN to the stop branch.
    if (hz > 0.0f)
    {
        spin = clampfrequency (hz);
        lfo1.setfrequency (spin, rate);
        // LFO 2 runs spindiff above LFO 1, so spin 1 with spindiff 0.1 gives 1 and 1.1 Hz.
        lfo2.setfrequency (spindiff + spin, rate);
    }
    else
    {
        spin = 0.0f;
        lfo1.setfrequency (0.0f, rate);
        lfo2.setfrequency (0.0f, rate);
    }
}

void strev_f::setspindiff (float hz)
{
    spindiff = clampfrequency (hz);
    // spin is re-applied so LFO 2 picks up the new offset at once.
    setspin (spin);
}

void strev_f::setspinlimit (float hz)
{
    setfilters (spinlimit, hz, &iir_1st_f::setlowpass, lfo1lpf, lfo2lpf);
}

void strev_f::setwander (float x)
{
    wander = std::clamp (x, 0.0f, 1.0f);
}

//==============================================================================
void strev_f::process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    if (count <= 0)
        return;
    if (tankdelay1.buffer == nullptr) // not sized yet: the tank does not exist
    {
        for (std::int32_t n = 0; n < count; ++n)
        {
            const float xl = inL[n];
            const float xr = inR[n];
            // Only the dry gain and the dry initial delay apply; the wet gains are unused until
            // the tank is sized.
            outL[n] = flush (dry * drydelayL.process (xl));
            outR[n] = flush (dry * drydelayR.process (xr));
        }
        return;
    }

    for (std::int32_t n = 0; n < count; ++n)
    {
        // Read the frame's inputs once, so the caller may process in place.
        const float xl = inL[n];
        const float xr = inR[n];

        // Mono sum at half level: inputs 0.8 and 0.4 give 0.6.
        float s = (xl + xr) * 0.5f;
        s = dccut.process (s);
        s = inputfilter.process (s);
        s = inputap[0].process (s);
        s = inputap[1].process (s);
        s = inputap[2].process (s);
        s = inputap[3].process (s);

        // Each half starts from the other half's last delay at its next write position, its oldest
        // sample, scaled by decay. These reads must come before tankdelay2 and tankdelay4 are
        // written this frame.
        const float tL = s + decay * tankdelay4.buffer[tankdelay4.index];
        const float tR = s + decay * tankdelay2.buffer[tankdelay2.index];

        // One noise sample per frame enters both LFOs with opposite signs and both modulated
        // feedbacks with opposite signs, so the two halves are perturbed in opposite directions.
        const float nz = noise.process();
        // Each LFO is clamped to ±1, gets the noise, is scaled by wander and smoothed by its
        // spinlimit low-pass. With lfo 0.5, nz 0.2, lfonoise 0.05 and wander 0.1, (0.5 + 0.01) *
        // 0.1 = 0.051 before smoothing.
        const float m1 = lfo1lpf.process ((std::clamp (lfo1.process(), -1.0f, 1.0f) + nz * lfonoise) * wander);
        const float m2 = lfo2lpf.process ((std::clamp (lfo2.process(), -1.0f, 1.0f) - nz * lfonoise) * wander);

        // currentfeedback is rebuilt each frame from the stored feedback, so the noise offsets
        // never accumulate.
        tankmodap1.currentfeedback = tankmodap1.feedback + nz * apnoise;
        const float a = tankmodap1.process (tL, m1);
        float b = tankdelay1.process (a);
        b = dampL.process (b);
        // The decay gain is applied between the damping low-pass and the plain all-pass, once per
        // half per pass.
        const float c = tankap1.process (b * decay);
        tankdelay2.process (c);

        tankmodap2.currentfeedback = static_cast<float> (static_cast<double> (tankmodap2.feedback)
                                                         - static_cast<double> (apnoise) * static_cast<double> (nz));
        const float e = tankmodap2.process (tR, m2);
        float f = tankdelay3.process (e);
        f = dampR.process (f);
        const float g = tankap2.process (f * decay);
        tankdelay4.process (g);

        // The views are built after both delays and the all-pass of each half were written this
        // frame, so a tap of 1 reads this frame's sample.
        const tankview d1 (tankdelay1), d2 (tankdelay2), d3 (tankdelay3), d4 (tankdelay4);
        const tankview a1 (tankap1), a2 (tankap2);
        const float yL = tankoutput (d3, a2, d4, d1, a1, d2, tapL);
        const float yR = tankoutput (d1, a1, d2, d3, a2, d4, tapR);

        // The wet signal is low-passed before the wet-side initial delay.
        const float wetL = wetdelayL.process (outlpfL.process (yL));
        const float wetR = wetdelayR.process (outlpfR.process (yR));
        const float dryL = drydelayL.process (xl);
        const float dryR = drydelayR.process (xr);
        // wet1 keeps each channel and wet2 cross-feeds the other. At width 1, wet2 is 0 and outL
        // reduces to wetL * wet + dry * dryL.
        outL[n] = flush (wetR * wet2 + wetL * wet1 + dry * dryL);
        outR[n] = flush (wetR * wet1 + wetL * wet2 + dry * dryR);
    }
}

} // namespace rvb
