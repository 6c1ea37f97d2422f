/*
 * Builds, sizes and runs the nested comb/all-pass reverbs. nrev_f sizes its comb and all-pass
 * twins from the nrev reference tables, and nrevb_f adds a further set of twins on top of them. A
 * rate or size change must resize the lines before it rederives the coefficients, because each
 * comb's feedback is worked out from its current length. The room size in seconds becomes a decay
 * length in samples at the filter rate. process only forwards the buffers to the shared loop
 * templates, with no loop filters.
 */
#include "rvb/nrev.h"

#include "rvb/lengthtables.h"

#include <cmath>
#include <cstdio>

namespace rvb
{

//==============================================================================
nrev_f::nrev_f()
{
    // The defaults are applied in this order; the qualified calls run the nrev_f setters, not any
    // override.
    setroomsize (1.0f);
    nrev_f::setfeedback (0.7f);
    nrev_f::setdamp (0.5f);
    setdamp2 (0.5f);
    setdamp3 (0.5f);
    setdccutfreq (8.0f);
}

nrev_f::~nrev_f() = default;

//==============================================================================
std::int32_t nrev_f::leftlength (std::int32_t reference, float f)
{
    return scaledprimelength (reference, f);
}

std::int32_t nrev_f::rightlength (std::int32_t reference, float f, std::int32_t spread)
{
    // The right line is the left line's scaled, unrounded length plus the scaled spread, rounded
    // to a prime only once, with factor 1 so it is not scaled again.
    return scaledprimelength (spread + scaledlength (reference, f), 1.0f);
}

void nrev_f::sizebaselines()
{
    revbase_f::applyrateandsize();
    // f turns reference-rate samples into samples at the scaled rate. The spread is scaled by the
    // same f, so the stereo offset keeps its length in time.
    const float f = getscaledsamplerate() / nrevreferencerate;
    const std::int32_t spread = scaledlength (nrevstereospread, f);
    sizetwins (combL, combR, nrevcomblengths, f, spread);
    sizetwins (allpassL, allpassR, nrevallpasslengths, f, spread);
}

void nrev_f::rederivecoefficients()
{
    // Re-applying the stored settings recomputes the comb feedback from the new line lengths and
    // redesigns the DC blockers for the new filter rate.
    setroomsize (roomsize);
    setdccutfreq (dccutfreq);
}

void nrev_f::applyrateandsize()
{
    // Resizing must come first; otherwise the comb gains would be worked out from the old lengths.
    sizebaselines();
    rederivecoefficients();
}

void nrev_f::mute()
{
    revbase_f::mute();
    muteall (combL, combR, allpassL, allpassR, dccut);
    inputstate = 0.0f;
    loopstateL = loopstateR = 0.0f;
}

void nrev_f::process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    processloop (count, inL, inR, outL, outR);
}

void nrev_f::processloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR)
{
    nrevloop (count, inL, inR, outL, outR, noloopfilter {}, noloopfilter {}, allpassL[6]);
}

void nrev_f::printconfig()
{
    std::fprintf (stderr, "*** NRev config ***\n");
    std::fprintf (stderr, "roomsize %f damp %f damp2 %f damp3 %f\n", static_cast<double> (roomsize),
                  static_cast<double> (damp), static_cast<double> (damp2), static_cast<double> (damp3));
}

//==============================================================================
void nrev_f::setroomsize (float seconds)
{
    roomsize = seconds;
    float x = roomsize * getfiltersamplerate();
    // A product that fails isnormalorzero, for example from NaN seconds, counts as 0.
    if (! isnormalorzero (x))
        x = 0.0f;
    // A room size of zero or below turns all comb feedback off. The decay length of 1 only keeps
    // the division finite.
    if (x > 0.0f)
        setcombdecay (x, 1);
    else
        setcombdecay (1.0f, 0);
}

void nrev_f::setfeedback (float g)
{
    feedback = g;
    setall (&allpass_f::setfeedback, g, allpassL, allpassR);
}

void nrev_f::setdamp (float d)
{
    damp = d;
    setall (&comb_f::setdamp, d, combL, combR);
}

namespace
{

float combfeedback (const comb_f& c, float decaySamples, int enable)
{
    // This is the per-pass gain that reaches -60 dB after decaySamples. For example, size 1433
    // with decaySamples 25641 gives 10^(-0.168), about 0.68. An enable of 0 forces the gain to 0.
    return std::pow (10.0f, -3.0f * static_cast<float> (c.getsize()) / decaySamples) * static_cast<float> (enable);
}

} // namespace

void nrev_f::setcombdecay (float decaySamples, int enable)
{
    for (comb_f& c : combL)
        c.setfeedback (combfeedback (c, decaySamples, enable));
    for (comb_f& c : combR)
        c.setfeedback (combfeedback (c, decaySamples, enable));
}

void nrev_f::setdamp2 (float v)
{
    damp2 = v;
    damp2comp = 1.0f - v;
}

void nrev_f::setdamp3 (float v)
{
    damp3 = v;
    damp3comp = 1.0f - v;
}

void nrev_f::setdccutfreq (float hz)
{
    // The frequency is clamped once and stored, then every DC blocker is redesigned at the filter
    // rate.
    dccutfreq = clampfrequency (hz);
    for (dccut_f& d : dccut)
        d.setcutfreq (dccutfreq, getfiltersamplerate());
}

//==============================================================================
nrevb_f::nrevb_f()
{
    nrevb_f::setdamp (0.1f);
    nrevb_f::setfeedback (0.5f);
    nestgain = 0.2f;
}

nrevb_f::~nrevb_f() = default;

void nrevb_f::applyrateandsize()
{
    sizebaselines();
    const float f = getscaledsamplerate() / nrevreferencerate;
    const std::int32_t spread = scaledlength (nrevstereospread, f);
    sizetwins (combBL, combBR, nrevbcomblengths, f, spread);
    sizetwins (allpassBL, allpassBR, nrevballpasslengths, f, spread);
    // After the further lines are sized, so all 36 combs get their decay from
    // their new lengths.
    rederivecoefficients();
}

void nrevb_f::mute()
{
    nrev_f::mute();
    nestL = nestR = 0.0f;
    muteall (combBL, combBR, allpassBL, allpassBR);
}

void nrevb_f::setfeedback (float g)
{
    // The base all-passes are set first; the further twins then get the same gain.
    nrev_f::setfeedback (g);
    setall (&allpass_f::setfeedback, g, allpassBL, allpassBR);
}

void nrevb_f::setdamp (float d)
{
    nrev_f::setdamp (d);
    setall (&comb_f::setdamp, d, combBL, combBR);
}

void nrevb_f::setcombdecay (float decaySamples, int enable)
{
    // The further combs use the same formula, so both sets decay to -60 dB over the same time
    // whatever their lengths.
    nrev_f::setcombdecay (decaySamples, enable);
    for (comb_f& c : combBL)
        c.setfeedback (combfeedback (c, decaySamples, enable));
    for (comb_f& c : combBR)
        c.setfeedback (combfeedback (c, decaySamples, enable));
}

void nrevb_f::processloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR)
{
    nrevbloop (count, inL, inR, outL, outR, noloopfilter {}, noloopfilter {});
}

} // namespace rvb
