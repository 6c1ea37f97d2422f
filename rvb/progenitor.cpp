/*
 * Implements progenitor_f's set-up and per-frame processing. The constructor and applyrateandsize
 * push every stored setting through its setter, so filter, LFO and decay coefficients are derived
 * from the current filter rate. applyrateandsize sizes the tank from the length tables at the
 * scaled rate, and when a maximum size factor is set it also reserves capacity so that later size
 * changes within it only move lengths. process feeds each channel through its input filters into
 * one half of a cross-coupled tank, sums weighted taps from both halves, and ends each frame in
 * finishframe. updatedecay turns the per-setting gains and the decay time into per-line decay
 * gains.
 */
#include "rvb/progenitor.h"

#include "rvb/progenitortables.h"

#include <algorithm>
#include <cmath>

namespace rvb
{

namespace
{

// d^(1/t) as 10^(log10(d) / t), single precision. t = 0 sends a gain below 1
// to 0, so a zero decay time silences the loop.
float loopgain (float d, float t)
{
    // With t as the decay time over the size factor, the gain is d^(1/t). For example, decay0
    // 0.237 with rt60 2 s and size factor 1 gives 0.237^0.5 ≈ 0.487, and a longer time pushes the
    // gain toward 1.
    return std::pow (10.0f, std::log10 (d) / t);
}

} // namespace

//==============================================================================
progenitor_f::progenitor_f()
{
    // The setters below re-derive coefficients immediately, and each decay setter calls
    // updatedecay again, so the final gains reflect all the values set here. wander and bassboost
    // are assigned directly.
    rt60 = 2.0f;
    updatedecay();
    dccutfreq = clampfrequency (5.0f);
    dccutL.setcutfreq (dccutfreq, getfiltersamplerate());
    dccutR.setcutfreq (dccutfreq, getfiltersamplerate());
    setdiffusion1 (diffusion1);
    setdiffusion2 (diffusion2);
    setdiffusion3 (diffusion3);
    setdiffusion4 (diffusion4);
    setinputlpf (20000.0f);
    setdamp (9000.0f);
    setoutputdamp (10000.0f);
    setoutputdampbw (2.0f);
    setspin (0.5f);
    setspinlimit (20.0f);
    wander = 0.5f;
    setspin2delay (22.0f);
    setspin2 (2.4f);
    setspin2limit (12.0f);
    wander2 = 0.3f;
    setdecay0 (0.237f);
    setdecay1 (0.938f);
    setdecay2 (0.844f);
    setdecay3 (0.906f);
    setdecayfactor (1.0f);
    setboostfreq (500.0f);
    setboostbw (2.0f);
    bassboost = 0.1f;
}

progenitor_f::~progenitor_f() = default;

//==============================================================================
void progenitor_f::updatedecay()
{
    const float sf = getsizefactor();
    float t0 = rt60 / sf;
    float t1 = rt60 * decayfactor / sf;
    // A NaN, infinite or subnormal time becomes 0, which loopgain turns into a zero gain for any
    // setting below 1.
    if (! isnormalorzero (t0))
        t0 = 0.0f;
    if (! isnormalorzero (t1))
        t1 = 0.0f;

    // loopdecay follows rt60 alone, while g1..g3 also follow decayfactor.
    loopdecay = loopgain (decay0, t0);
    const float g1 = loopgain (decay1, t1);
    const float g2 = loopgain (decay2, t1);
    const float g3 = loopgain (decay3, t1);

    // g1 goes to allpass2's first decay and allpass3's first two; g2 to the first modulated
    // all-passes, allpass2's second and allpass3's third; g3 to the second modulated all-passes.
    allpass2L.setdecay1 (g1);
    allpass2R.setdecay1 (g1);
    allpass3L.setdecay1 (g1);
    allpass3R.setdecay1 (g1);
    allpass3L.setdecay2 (g1);
    allpass3R.setdecay2 (g1);

    allpassmL1.setdecay (g2);
    allpassmR1.setdecay (g2);
    allpass2L.setdecay2 (g2);
    allpass2R.setdecay2 (g2);
    allpass3L.setdecay3 (g2);
    allpass3R.setdecay3 (g2);

    allpassmL2.setdecay (g3);
    allpassmR2.setdecay (g3);
}

bool progenitor_f::withinreserve()
{
    // Fails after any change of rate or prime mode, when the size grows past the bound, or when no
    // reservation was made (reservedrate 0).
    return reservedrate > 0.0f && reservedrate == getsamplerate() && reservedprimemode == primemode
           && getsizefactor() <= maxsizefactor;
}

float progenitor_f::reserveratio()
{
    // The negated comparison also rejects a NaN bound. For example, a bound of 2 at 48000 Hz
    // returns 96000 / progenitorreferencerate.
    if (! (maxsizefactor > 0.0f) || getsizefactor() > maxsizefactor)
        return 0.0f;
    return maxsizefactor * getsamplerate() / progenitorreferencerate;
}

progenitor_f::tanklengths progenitor_f::tanklengthsat (float r)
{
    // The modulation excursion scales with the filter rate only, so a larger size does not widen
    // the modulation.
    const float f = getfiltersamplerate() / progenitorreferencerate;
    auto P = [this] (std::int32_t n, float x)
    { return scaledprimelength (n, x); };
    const auto& L = progenitorlengths;

    tanklengths n {};
    n.excursion = P (L.allpassmexcursion, f);
    for (int k = 0; k < 4; ++k)
        n.allpassm[k] = P (L.allpassm[k], r);
    const std::int32_t* twolengths[2] = { L.allpass2L, L.allpass2R };
    const std::int32_t* threelengths[2] = { L.allpass3L, L.allpass3R };
    for (int k = 0; k < 2; ++k)
    {
        for (int j = 0; j < 2; ++j)
            n.allpass2[k][j] = P (twolengths[k][j], r);
        for (int j = 0; j < 4; ++j)
            n.allpass3[k][j] = P (threelengths[k][j], r);
    }
    for (int k = 0; k < 8; ++k)
        n.delays[k] = P (k < 4 ? L.delaysL[k] : L.delaysR[k - 4], r);
    return n;
}

progenitor_f::tankrecords progenitor_f::tank() noexcept
{
    return { { &allpassmL1, &allpassmL2, &allpassmR1, &allpassmR2 },
             { &allpass2L, &allpass2R },
             { &allpass3L, &allpass3R },
             { &delayL1, &delayL2, &delayL3, &loopdelayL, &delayR1, &delayR2, &delayR3, &loopdelayR } };
}

void progenitor_f::sizetank()
{
    // The taps use the same ratio as the lines, so they stay proportional to the lengths they
    // read.
    const float r = getscaledsamplerate() / progenitorreferencerate;
    const tanklengths n = tanklengthsat (r);
    const tankrecords t = tank();
    for (int k = 0; k < 4; ++k)
        t.allpassm[k]->setsize (n.allpassm[k], n.excursion);
    for (int k = 0; k < 2; ++k)
        t.allpass2[k]->setsize (n.allpass2[k][0], n.allpass2[k][1]);
    for (int k = 0; k < 2; ++k)
        t.allpass3[k]->setsize (n.allpass3[k][0], n.allpass3[k][1], n.allpass3[k][2], n.allpass3[k][3]);
    for (int k = 0; k < 8; ++k)
        t.delays[k]->setsize (n.delays[k]);

    for (int k = 0; k < 11; ++k)
        taps[k] = scaledlength (progenitortaps[k], r);
}

void progenitor_f::reservetank (float rmax)
{
    const tanklengths n = tanklengthsat (rmax);
    const tankrecords t = tank();
    // The modulated records hold their modulation room too (setsize clamps it
    // to the length).
    for (int k = 0; k < 4; ++k)
        t.allpassm[k]->reserve (n.allpassm[k] + std::clamp (n.excursion, 0, n.allpassm[k]));
    for (int k = 0; k < 2; ++k)
        t.allpass2[k]->reserve (n.allpass2[k][0], n.allpass2[k][1]);
    for (int k = 0; k < 2; ++k)
    {
        const std::int32_t* a = n.allpass3[k];
        // As with the modulated records, the first length is reserved together with the second
        // clamped to [0, first].
        t.allpass3[k]->reserve (a[0] + std::clamp (a[1], 0, a[0]), a[2], a[3]);
    }
    for (int k = 0; k < 8; ++k)
        t.delays[k]->reserve (n.delays[k]);
}

void progenitor_f::applyrateandsize()
{
    // Decided before the lines move: a new rate or a larger size re-reserves.
    const bool reserved = withinreserve();
    // Re-applies the initial delay in milliseconds so its sample count follows the new rate.
    setinitialdelayms (getinitialdelayms());
    sizetank();
    // A zero ratio from reserveratio means no bound is set or it is exceeded, and then no capacity
    // is reserved.
    if (! reserved)
    {
        const float rmax = reserveratio();
        if (rmax > 0.0f)
            reservetank (rmax);
    }

    // Re-runs every setter with its stored value so clamps and coefficients match the new filter
    // rate.
    updatedecay();
    dccutfreq = clampfrequency (dccutfreq);
    dccutL.setcutfreq (dccutfreq, getfiltersamplerate());
    dccutR.setcutfreq (dccutfreq, getfiltersamplerate());
    setdiffusion1 (diffusion1);
    setdiffusion2 (diffusion2);
    setdiffusion3 (diffusion3);
    setdiffusion4 (diffusion4);
    setinputlpf (inputlpf);
    setdamp (damp);
    setoutputdamp (outputdamp);
    setoutputdampbw (outputdampbw);
    setspin (spin);
    setspinlimit (spinlimit);
    setwander (wander);
    setspin2delay (spin2delay);
    setspin2 (spin2);
    setspin2limit (spin2limit);
    setwander2 (wander2);
    setboostfreq (boostfreq);
    setboostbw (boostbw);

    if (! reserved)
    {
        // Records the rate only when a reservation was made. A zero value makes the next call
        // reserve again.
        reservedrate = reserveratio() > 0.0f ? getsamplerate() : 0.0f;
        reservedprimemode = primemode;
    }
}

void progenitor_f::mute()
{
    // Clears the base's lines, then every filter, tank line, LFO phase and spin comb, so the next
    // frame starts from silence.
    revbase_f::mute();
    muteall (dccutL, dccutR, inputlpfL, inputlpfR, dampL, dampR, boostlpfL, boostlpfR, outputlpfL, outputlpfR);
    muteall (delayL1, delayL2, delayL3, loopdelayL, delayR3, delayR1, delayR2, loopdelayR);
    muteall (allpassmL1, allpassmL2, allpassmR1, allpassmR2, allpass2L, allpass2R, allpass3L, allpass3R);
    lfo1.reset();
    lfo2.reset();
    muteall (lfo1lpf, lfo2lpf, spincombL, spincombR);
}

//==============================================================================
void progenitor_f::processdryonly (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Inputs are flushed as in process, so the dry output matches what a sized tank would
        // deliver.
        const float xl = flush (inL[i]);
        const float xr = flush (inR[i]);
        outL[i] = flush (push (drydelayL, xl) * dry);
        outR[i] = flush (push (drydelayR, xr) * dry);
    }
}

void progenitor_f::process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    // A non-positive count leaves the outputs untouched.
    if (count <= 0)
        return;
    if (! issized())
    {
        processdryonly (inL, inR, outL, outR, count);
        return;
    }

    // The left output reads taps 7-10 and the right reads taps 1-4, with each side's terms drawn
    // from both chains.
    const std::int32_t tL2 = taps[8], tL3a = taps[7], tR3a = taps[9], tLoopL = taps[10];
    const std::int32_t tR2 = taps[2], tR3b = taps[1], tL3b = taps[3], tLoopR = taps[4];

    for (std::int32_t i = 0; i < count; ++i)
    {
        // A non-finite or subnormal input would otherwise reach the dry path.
        const float inl = flush (inL[i]);
        const float inr = flush (inR[i]);

        const float xL = inputlpfL.process (dccutL.process (inl));
        const float xR = inputlpfR.process (dccutR.process (inr));

        // Each half starts from the other half's loop line, read before this frame's push, which
        // produces the figure-of-eight coupling. The low-passed copy scaled by bassboost adds
        // extra low-frequency feedback.
        const float fbL = head (loopdelayR);
        const float fbR = head (loopdelayL);
        const float sL = xL + loopdecay * (fbL + bassboost * boostlpfL.process (fbL));
        const float sR = xR + loopdecay * (fbR + bassboost * boostlpfR.process (fbR));

        // One LFO sample drives both halves with opposite signs, so their modulated all-passes
        // move in opposite directions.
        const float m1 = lfostep (lfo1, lfo1lpf, wander);

        float a = dampL.process (sL);
        a = allpassmL1.processdecay (a, m1);
        a = push (delayL1, a);
        a = allpassmL2.processdecay (a, -m1);
        tankrest (a, m1, delayL2, allpass2L, delayL3, allpass3L, loopdelayL);

        float b = dampR.process (sR);
        b = allpassmR1.processdecay (b, -m1);
        b = push (delayR1, b);
        b = allpassmR2.processdecay (b, m1);
        tankrest (b, -m1, delayR2, allpass2R, delayR3, allpass3R, loopdelayR);

        // Differences of taps across the two third delays mix each output with the opposite chain.
        const float dLa = tap (delayL3, tL3a) - tap (delayR3, tR3a);
        const float dRa = tap (delayR3, tR3b) - tap (delayL3, tL3b);
        // The weighted sum is formed in double and narrowed once.
        const auto oL = static_cast<float> (0.938 * static_cast<double> (tap (delayL2, tL2))
                                            + 0.438 * static_cast<double> (dLa)
                                            + 0.125 * static_cast<double> (tap (loopdelayL, tLoopL)));
        const auto oR = static_cast<float> (0.938 * static_cast<double> (tap (delayR2, tR2))
                                            + 0.438 * static_cast<double> (dRa)
                                            + 0.125 * static_cast<double> (tap (loopdelayR, tLoopR)));

        // The flushed inputs feed the dry path.
        finishframe (oL, oR, inl, inr, outL[i], outR[i]);
    }
}

//==============================================================================
void progenitor_f::setdecaysetting (float& field, float value)
{
    // Any decay setting re-derives every decay gain, not just the one it affects.
    field = value;
    updatedecay();
}

void progenitor_f::setrt60 (float seconds) { setdecaysetting (rt60, seconds); }
void progenitor_f::setdecay0 (float g) { setdecaysetting (decay0, g); }
void progenitor_f::setdecay1 (float g) { setdecaysetting (decay1, g); }
void progenitor_f::setdecay2 (float g) { setdecaysetting (decay2, g); }
void progenitor_f::setdecay3 (float g) { setdecaysetting (decay3, g); }
void progenitor_f::setdecayfactor (float f) { setdecaysetting (decayfactor, f); }

void progenitor_f::setdccutfreq (float hz)
{
    setfilters (dccutfreq, hz, &dccut_f::setcutfreq, dccutL, dccutR);
}

void progenitor_f::setinputlpf (float hz)
{
    setfilters (inputlpf, hz, &iir_1st_f::setlowpass, inputlpfL, inputlpfR);
}

void progenitor_f::setdamp (float hz)
{
    setfilters (damp, hz, &iir_1st_f::setlowpass, dampL, dampR);
}

void progenitor_f::setoutputdamp (float hz)
{
    // For example, at 48000 Hz the limit is 19200 Hz, so a request for 20000 Hz becomes 19200.
    const double limit = static_cast<double> (getfiltersamplerate()) / 2.5;
    if (static_cast<double> (hz) > limit)
        hz = static_cast<float> (limit);
    outputdamp = clampfrequency (hz);
    setoutputlpfs();
}

void progenitor_f::setoutputdampbw (float octaves)
{
    // A negative bandwidth becomes 0.
    outputdampbw = std::max (0.0f, octaves);
    setoutputlpfs();
}

void progenitor_f::setoutputlpfs()
{
    outputlpfL.setlowpass (outputdamp, outputdampbw, getfiltersamplerate());
    outputlpfR.setlowpass (outputdamp, outputdampbw, getfiltersamplerate());
}

void progenitor_f::setboostfreq (float hz)
{
    boostfreq = clampfrequency (hz);
    setboostlpfs();
}

void progenitor_f::setboostbw (float octaves)
{
    boostbw = octaves <= 0.0f ? 1.0f : octaves;
    setboostlpfs();
}

void progenitor_f::setboostlpfs()
{
    boostlpfL.setlowpass (boostfreq, boostbw, getfiltersamplerate());
    boostlpfR.setlowpass (boostfreq, boostbw, getfiltersamplerate());
}

void progenitor_f::setdiffusion1 (float g)
{
    diffusion1 = g;
    // Sets the feedback of the first modulated all-pass on each side.
    setall (&allpassm_f::setfeedback, g, allpassmL1, allpassmR1);
}

void progenitor_f::setdiffusion2 (float g)
{
    diffusion2 = g;
    setall (&allpassm_f::setfeedback, g, allpassmL2, allpassmR2);
}

void progenitor_f::setdiffusion3 (float g)
{
    diffusion3 = g;
    // diffusion3 sets allpass2's second gain and allpass3's third gain.
    setall (&allpass2_f::setfeedback2, g, allpass2L, allpass2R);
    setall (&allpass3_f::setfeedback3, g, allpass3L, allpass3R);
}

void progenitor_f::setdiffusion4 (float g)
{
    diffusion4 = g;
    // diffusion4 sets allpass2's first gain and allpass3's first two gains.
    setall (&allpass2_f::setfeedback1, g, allpass2L, allpass2R);
    setall (&allpass3_f::setfeedback1, g, allpass3L, allpass3R);
    setall (&allpass3_f::setfeedback2, g, allpass3L, allpass3R);
}

void progenitor_f::setspin (float hz)
{
    spin = clampfrequency (hz);
    // The LFO's rate is derived from the filter rate, so a rate change needs this call repeated,
    // which applyrateandsize does.
    lfo1.setfrequency (spin, getfiltersamplerate());
}

void progenitor_f::setspin2 (float hz)
{
    spin2 = clampfrequency (hz);
    lfo2.setfrequency (spin2, getfiltersamplerate());
}

void progenitor_f::setspinlimit (float hz)
{
    setfilters (spinlimit, hz, &iir_1st_f::setlowpass, lfo1lpf);
}

void progenitor_f::setspin2limit (float hz)
{
    setfilters (spin2limit, hz, &iir_1st_f::setlowpass, lfo2lpf);
}

void progenitor_f::setwander (float depth)
{
    wander = std::clamp (depth, 0.0f, 1.0f);
}

void progenitor_f::setwander2 (float depth)
{
    wander2 = std::clamp (depth, 0.0f, 1.0f);
}

void progenitor_f::setspin2delay (float ms)
{
    spin2delay = std::max (0.0f, ms);
    // The length is milliseconds times samples per millisecond, passed through scaledprimelength.
    // For example, 22 ms at 48000 Hz starts from 1056 samples.
    const std::int32_t n = scaledprimelength (spin2delay, getfiltersamplerate() * 0.001f);
    // The combs' length follows the rate only, so a size change finds it
    // unchanged and their own buffers big enough (no allocation).
    spincombL.setsize (n);
    spincombR.setsize (n);
}

void progenitor_f::setinitialdelay (std::int32_t samples)
{
    // The in-place path needs a non-negative length, a wet reservation made at the current rate,
    // and room in both wet lines.
    if (samples >= 0 && wetreservedrate == getsamplerate() && samples <= wetdelayL.capacity
        && samples <= wetdelayR.capacity)
    {
        // Inside the reserved room the base's change allocates nothing: the
        // wet lines take the length in their room, the others are emptied.
        revbase_f::setinitialdelay (samples);
        return;
    }

    revbase_f::setinitialdelay (samples);
    // Cleared before reserving, so a bound that yields no reservation leaves no stale rate.
    wetreservedrate = 0.0f;
    if (maxinitialdelayms > 0.0f)
    {
        // For example, 500 ms at 48000 Hz reserves 24000 samples. The upper limit keeps the cast
        // within std::int32_t.
        const double most = static_cast<double> (maxinitialdelayms * samplerate) / 1000.0;
        if (most >= 1.0 && most < 1073741824.0)
        {
            wetdelayL.reserve (static_cast<std::int32_t> (most));
            wetdelayR.reserve (static_cast<std::int32_t> (most));
            wetreservedrate = samplerate;
        }
    }
}

} // namespace rvb
