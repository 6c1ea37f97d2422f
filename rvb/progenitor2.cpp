/*
 * Runs the second modulated all-pass model. Each side's input passes a DC cut, ten modulated
 * all-passes and four plain diffusers. Each side then feeds the inherited tank its own input-stage
 * output plus crossfeed times the other side's diffused signal. applyrateandsize() sizes the added
 * records from the tables; until the records are sized, process() hands input to processdryonly().
 * process() takes the block path when all twenty input all-passes share one modulation room, and
 * the frame path otherwise. Both paths call tankframe() once per frame with the same LFO and noise
 * values.
 */
#include "rvb/progenitor2.h"

#include "rvb/progenitortables.h"

#include <algorithm>

namespace rvb
{

namespace
{

// Indices into progenitor2taps / taps2.
enum : int
{
    // Each name is the reference-rate value of the entry it indexes: t110 is 0 and
    // progenitor2taps[0] is 110, so taps2[t110] holds the scaled 110. The order must stay in step
    // with the table.
    t110,
    t121,
    t480,
    t103,
    t26,
    t780,
    t1200,
    t310,
    t10,
    t790,
    t189,
    t359,
    t30,
    t109,
    t1310,
    t800
};

// Indices into progenitortaps / taps.
enum : int
{
    // Same naming for progenitortaps: t1572 is 10 and progenitortaps[10] is 1572.
    t276,
    t468,
    t625,
    t312,
    t8,
    t24,
    t36,
    t40,
    t1,
    t192,
    t1572
};

} // namespace

//==============================================================================
progenitor2_f::progenitor2_f()
{
    feedbackapL.mute();
    feedbackapR.mute();
    // Each setter stores its value and pushes it to the records, so applyrateandsize() can push
    // the stored values again after re-sizing.
    setinputdiffusion (0.78f);
    setinputdiffusion2 (0.78f);
    lfonoise = 0.09f;
    apnoise = 0.06f;
    crossfeed = 0.4f;
    // The coefficients use getfiltersamplerate() as it stands now; applyrateandsize() recomputes
    // them when the rate changes.
    setfeedbackallpass (150.0f, 4.0f);
}

progenitor2_f::~progenitor2_f() = default;

//==============================================================================
void progenitor2_f::applyrateandsize()
{
    // Decided before the base re-reserves its own lines for a new rate.
    const bool reserved = withinreserve();
    progenitor_f::applyrateandsize();

    // r scales lengths and taps by the scaled rate; f scales only the excursion, by the filter
    // rate. A scaled rate of 68250 gives r = 2, doubling each table entry before rounding.
    const float r = getscaledsamplerate() / progenitorreferencerate;
    const float f = getfiltersamplerate() / progenitorreferencerate;
    // One excursion serves all twenty input all-passes. Where a scaled length falls below it, the
    // room is clamped to that length (as resizewithin() does), which breaks the uniformity that
    // uniforminputstage() checks.
    const std::int32_t excursion = scaledprimelength (progenitor2inputexcursion, f);
    allpassm_f* inputs[2] = { inputapL, inputapR };
    allpass_f* diffusers[2] = { diffuserL, diffuserR };
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 10; ++i)
        {
            const std::int32_t n = scaledprimelength (progenitor2inputlengths[side][i], r);
            inputs[side][i].setsize (n, excursion);
        }
    // Taps are scaled but not prime-rounded, unlike the lines they read.
    for (int k = 0; k < 16; ++k)
        taps2[k] = scaledlength (progenitor2taps[k], r);
    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < 4; ++j)
        {
            const std::int32_t n = scaledprimelength (progenitor2diffuserlengths[side][j], r);
            diffusers[side][j].setsize (n);
        }

    // Reserve only if the records were not already within a reserve before the base re-sized; an
    // rmax of zero or below reserves nothing.
    if (! reserved)
    {
        const float rmax = reserveratio();
        if (rmax > 0.0f)
            for (int side = 0; side < 2; ++side)
            {
                for (int i = 0; i < 10; ++i)
                {
                    const std::int32_t n = scaledprimelength (progenitor2inputlengths[side][i], rmax);
                    // Room n + min(excursion, n) matches what resizewithin() needs for this
                    // all-pass. For example, n = 74 with excursion 10 reserves 84.
                    inputs[side][i].reserve (n + std::clamp (excursion, 0, n));
                }
                for (int j = 0; j < 4; ++j)
                {
                    diffusers[side][j].reserve (scaledprimelength (progenitor2diffuserlengths[side][j], rmax));
                }
            }
    }

    // The stored gains are pushed to the re-sized records again, and the feedback all-pass
    // coefficients follow getfiltersamplerate(), which the rate change may have moved.
    setinputdiffusion (inputdiffusion);
    setinputdiffusion2 (inputdiffusion2);
    setfeedbackallpass (feedbackapfreq, feedbackapbw);
}

void progenitor2_f::mute()
{
    progenitor_f::mute();
    // Clears the records this class adds, after the base's own.
    muteall (feedbackapL, feedbackapR, noise, inputapL, inputapR, diffuserL, diffuserR);
}

//==============================================================================
void progenitor2_f::setinputdiffusion (float x)
{
    inputdiffusion = x;
    for (int i = 0; i < 10; ++i)
    {
        // Input all-passes take the negated value and the diffusers take the value itself; the
        // noise term is added on top of this gain each frame.
        inputapL[i].setfeedback (-x);
        inputapR[i].setfeedback (-x);
    }
}

void progenitor2_f::setinputdiffusion2 (float x)
{
    inputdiffusion2 = x;
    for (int j = 0; j < 4; ++j)
    {
        diffuserL[j].setfeedback (x);
        diffuserR[j].setfeedback (x);
    }
}

void progenitor2_f::setfeedbackallpass (float hz, float octaves)
{
    feedbackapfreq = hz;
    feedbackapbw = octaves;
    feedbackapL.setallpass (feedbackapfreq, feedbackapbw, getfiltersamplerate());
    feedbackapR.setallpass (feedbackapfreq, feedbackapbw, getfiltersamplerate());
}

//==============================================================================
void progenitor2_f::process (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    // This type skips everything added here, including the noise source, which then does not
    // advance.
    if (getreverbtype() == basetankreverbtype)
    {
        progenitor_f::process (inL, inR, outL, outR, count);
        return;
    }
    if (count <= 0)
        return;
    if (! issized())
    {
        processdryonly (inL, inR, outL, outR, count);
        return;
    }
    if (! uniforminputstage())
    {
        processframes (inL, inR, outL, outR, count);
        return;
    }
    // Blocks hold at most blockframes frames so the block arrays suffice: a count of 600 runs as
    // 256, 256 and 88.
    for (std::int32_t offset = 0; offset < count; offset += blockframes)
        processblock (inL + offset, inR + offset, outL + offset, outR + offset,
                      std::min (blockframes, count - offset));
}

bool progenitor2_f::uniforminputstage() const
{
    // processblock() takes every read position from inputapL[0], so each of the twenty must have a
    // buffer, a positive length, the same modsize, and a depth equal to that room.
    const std::int32_t m = inputapL[0].modsize;
    for (int i = 0; i < 10; ++i)
        for (const allpassm_f* a : { &inputapL[i], &inputapR[i] })
            if (a->length <= 0 || a->buffer == nullptr || a->modsize != m || a->moddepth != static_cast<float> (m))
                return false;
    return true;
}

namespace
{

// The read position worked out on `owner` when a has the same modulation room,
// else a's own for mod.
modoffset offsetvia (const allpassm_f& a, const allpassm_f& owner, const modoffset& shared, float mod) noexcept
{
    return a.sharesoffsetwith (owner) ? shared : a.offsetfor (mod);
}

// A left and a right input all-pass over a block: allpassm_f::process frame
// by frame with its current feedback set to feedback + sign x nd[t], the read
// positions given, the records' fields in locals for the block. The two run
// in one loop because their steps do not depend on each other and so overlap.
void inputstagepair (allpassm_f& a, float* x, const modoffset* offsets, float sign, allpassm_f& b, float* y,
                     const modoffset* offsetsb, float signb, const float* nd, std::int32_t n)
{
    float* const buffera = a.buffer;
    float* const bufferb = b.buffer;
    const std::int32_t lengtha = a.length;
    const std::int32_t lengthb = b.length;
    const float feedbacka = a.feedback;
    const float feedbackb = b.feedback;
    std::int32_t ria = a.readindex, rib = b.readindex;
    std::int32_t wia = a.writeindex, wib = b.writeindex;
    float z1a = a.z1, z1b = b.z1;
    float ga = a.currentfeedback, gb = b.currentfeedback;
    for (std::int32_t t = 0; t < n; ++t)
    {
        const modread ma = modreadat (offsets[t], ria, lengtha);
        const modread mb = modreadat (offsetsb[t], rib, lengthb);
        // Interpolates between the two samples modreadat() picks: frac 0 gives buffer[r0] - z1 +
        // buffer[r1], and frac 1 gives buffer[r1] alone.
        z1a = flush ((buffera[ma.r0] - z1a) * (1.0f - ma.frac) + buffera[ma.r1]);
        z1b = flush ((bufferb[mb.r0] - z1b) * (1.0f - mb.frac) + bufferb[mb.r1]);
        if (++ria >= lengtha)
            ria = 0;
        if (++rib >= lengthb)
            rib = 0;
        // This frame's gain is the set feedback plus the signed noise term; the last frame's gain
        // is left in currentfeedback.
        ga = feedbacka + sign * nd[t];
        gb = feedbackb + signb * nd[t];
        // The line stores w = input + g·delayed, and the output is delayed - g·w. With g = -0.78,
        // z1 = 1 and x = 0: w = -0.78, and the output is 1 - 0.6084 = 0.3916.
        const float wa = z1a * ga + x[t];
        const float wb = z1b * gb + y[t];
        buffera[wia] = wa;
        bufferb[wib] = wb;
        x[t] = z1a - ga * wa;
        y[t] = z1b - gb * wb;
        if (++wia >= lengtha)
            wia = 0;
        if (++wib >= lengthb)
            wib = 0;
    }
    // Writing the locals back keeps the records in step for the next block or for processframes().
    a.readindex = ria;
    a.writeindex = wia;
    a.z1 = z1a;
    a.currentfeedback = ga;
    b.readindex = rib;
    b.writeindex = wib;
    b.z1 = z1b;
    b.currentfeedback = gb;
}

// One diffuser over a block: allpass_f::process frame by frame.
void diffusestage (allpass_f& a, float* x, std::int32_t n)
{
    float* const buffer = a.buffer;
    const std::int32_t length = a.length;
    // A zero-length diffuser leaves its block unchanged.
    if (length <= 0)
        return;
    const float feedback = a.feedback;
    std::int32_t index = a.index;
    for (std::int32_t t = 0; t < n; ++t)
    {
        // v = x + g·b goes into the line and b - g·v comes out. With g = 0.78, b = 1 and x = 0: v
        // = 0.78, and the output is 0.3916.
        const float b = buffer[index];
        const float v = x[t] + feedback * b;
        x[t] = flush (b - feedback * v);
        buffer[index] = v;
        if (++index >= length)
            index = 0;
    }
    a.index = index;
}

} // namespace

// The input stage, whose all-passes share one modulation room, runs all-pass
// by all-pass over the block; every record still sees its frames in order and
// the same arithmetic as processframes(), so the sound is the same, bit for
// bit. The tank, which feeds back within a few samples at low rates, runs
// frame by frame.
void progenitor2_f::processblock (const float* inL, const float* inR, float* outL, float* outR, std::int32_t n)
{
    for (std::int32_t t = 0; t < n; ++t)
    {
        // Work the stages share is done first. DC cut, one noise value and one LFO step per frame
        // keep noise and LFO advancing exactly as in processframes(), and both read positions are
        // computed here.
        blockx[0][t] = dccutL.process (inL[t]);
        blockx[1][t] = dccutR.process (inR[t]);
        const float noisevalue = noise.process();
        const float m1 = lfostep (lfo1, lfo1lpf, wander, noisevalue * lfonoise);
        blockm1[t] = m1;
        blocknd[t] = noisevalue * apnoise;
        blockplus[t] = inputapL[0].offsetfor (m1);
        blockminus[t] = inputapL[0].offsetfor (-m1);
    }

    for (int k = 0; k < 10; ++k)
    {
        // s starts at -1 for k = 0. On even stages the left all-pass reads at -m1 and the right
        // gets feedback minus the noise term, matching the flip of s in processframes().
        const float s = (k % 2 == 0) ? -1.0f : 1.0f;
        inputstagepair (inputapL[k], blockx[0], s < 0.0f ? blockminus : blockplus, 1.0f, inputapR[k], blockx[1],
                        blockplus, s, blocknd, n);
    }

    // blockx keeps the undiffused input-stage output for the tank; the diffusers work in place on
    // the copy in blockd.
    std::copy (blockx[0], blockx[0] + n, blockd[0]);
    std::copy (blockx[1], blockx[1] + n, blockd[1]);
    for (int k = 0; k < 4; ++k)
    {
        diffusestage (diffuserL[k], blockd[0], n);
        diffusestage (diffuserR[k], blockd[1], n);
    }

    // Each side feeds the tank its own input-stage output plus crossfeed times the other side's
    // diffused signal, one frame at a time.
    for (std::int32_t t = 0; t < n; ++t)
        tankframe (blockx[0][t] + crossfeed * blockd[1][t], blockx[1][t] + crossfeed * blockd[0][t], blockm1[t],
                   blocknd[t], inL[t], inR[t], outL[t], outR[t]);
}

void progenitor2_f::processframes (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float inl = inL[i];
        const float inr = inR[i];
        float xL = dccutL.process (inl);
        float xR = dccutR.process (inr);

        const float n = noise.process();
        const float m1 = lfostep (lfo1, lfo1lpf, wander, n * lfonoise);
        const float nd = n * apnoise;

        // Every input all-pass reads with +m1 or -m1 and (but at the lowest
        // rates) the same modulation room: two read positions serve all twenty.
        const allpassm_f& shared = inputapL[0];
        const modoffset plus = shared.offsetfor (m1);
        const modoffset minus = shared.offsetfor (-m1);
        float s = -1.0f;
        for (int k = 0; k < 10; ++k)
        {
            allpassm_f& apL = inputapL[k];
            allpassm_f& apR = inputapR[k];
            // The left gain always adds nd and the left reads at s·m1; the right gain adds s·nd
            // and the right always reads at +m1.
            apL.currentfeedback = apL.feedback + nd;
            xL = apL.processat (xL, offsetvia (apL, shared, s < 0.0f ? minus : plus, s * m1));
            apR.currentfeedback = apR.feedback + s * nd;
            xR = apR.processat (xR, offsetvia (apR, shared, plus, m1));
            // The sign flips per stage, so the ten stages alternate -1, +1, … starting at -1.
            s = -s;
        }

        float dL = xL;
        float dR = xR;
        for (int k = 0; k < 4; ++k)
        {
            dL = diffuserL[k].process (dL);
            dR = diffuserR[k].process (dR);
        }

        tankframe (xL + crossfeed * dR, xR + crossfeed * dL, m1, nd, inl, inr, outL[i], outR[i]);
    }
}

void progenitor2_f::tankframe (float crossedL, float crossedR, float m1, float nd, float inl, float inr, float& outL,
                               float& outR)
{
    const float uL = inputlpfL.process (crossedL);
    const float uR = inputlpfR.process (crossedR);

    // Each side's feedback is the head of the other side's loop delay, which cross-couples the two
    // chains.
    const float fbL = head (loopdelayR);
    const float fbR = head (loopdelayL);
    // The bass-boost branch passes the feedback through the all-pass biquad and a low-pass before
    // scaling by bassboost; loopdecay then scales the whole feedback sum.
    const float sL = uL + loopdecay * (fbL + bassboost * boostlpfL.process (feedbackapL.process (fbL)));
    const float sR = uR + loopdecay * (fbR + bassboost * boostlpfR.process (feedbackapR.process (fbR)));

    // Noise moves the four gains in opposite directions: L1 and R2 up by nd, L2 and R1 down by nd.
    allpassmL1.currentfeedback = allpassmL1.feedback + nd;
    allpassmL2.currentfeedback = allpassmL2.feedback - nd;
    allpassmR1.currentfeedback = allpassmR1.feedback - nd;
    allpassmR2.currentfeedback = allpassmR2.feedback + nd;

    // The four tank all-passes share their modulation room (it follows the rate
    // only), so two read positions serve them.
    const modoffset tankplus = allpassmL1.offsetfor (m1);
    const modoffset tankminus = allpassmL1.offsetfor (-m1);

    float a = dampL.process (sL);
    a = allpassmL1.processdecayat (a, tankplus);
    a = push (delayL1, a);
    // Reuses tankminus when allpassmL2 shares allpassmL1's room; otherwise it computes its own
    // position for -m1.
    a = allpassmL2.processdecayat (a, offsetvia (allpassmL2, allpassmL1, tankminus, -m1));
    tankrest (a, m1, delayL2, allpass2L, delayL3, allpass3L, loopdelayL);

    float b = dampR.process (sR);
    b = allpassmR1.processdecayat (b, offsetvia (allpassmR1, allpassmL1, tankminus, -m1));
    b = push (delayR1, b);
    b = allpassmR2.processdecayat (b, offsetvia (allpassmR2, allpassmL1, tankplus, m1));
    // The right chain runs its remaining stages with -m1 where the left uses m1.
    tankrest (b, -m1, delayR2, allpass2R, delayR3, allpass3R, loopdelayR);

    const float AL = tap (delayL3, taps[t40]) - tap (delayR3, taps[t192]) + tap (delayL3, taps[t276])
                     - tap (delayR2, taps2[t110]) - tap (delayR3, taps[t468]);
    // inner/outer/stage1-3 read an all-pass record's buffer t samples behind its current index,
    // wrapping once.
    const float BL = tap (loopdelayL, taps[t1572]) + inner (allpass2L, taps2[t121]) + outer (allpass2L, taps2[t480])
                     - outer (allpass2R, taps2[t103]) + stage1 (allpass3L, taps2[t26]) + stage2 (allpass3L, taps2[t780])
                     + stage3 (allpass3L, taps2[t1200]) - stage2 (allpass3R, taps2[t310]);
    const float AR = tap (delayR3, taps[t468]) - tap (delayL3, taps[t312]) + tap (delayR3, taps[t24])
                     - tap (loopdelayL, taps[t36]) - tap (delayL2, taps2[t790]) - tap (delayL3, taps2[t189]);
    const float BR = tap (loopdelayR, taps[t8]) + inner (allpass2R, taps2[t10]) + outer (allpass2R, taps2[t359])
                     - outer (allpass2L, taps2[t30]) + stage1 (allpass3R, taps2[t10]) + stage2 (allpass3R, taps2[t109])
                     + stage3 (allpass3R, taps2[t1310]) - stage2 (allpass3L, taps2[t800]);

    // The four parts are mixed in double and rounded to float once.
    const auto oL = static_cast<float> (0.219 * static_cast<double> (AL)
                                        + 0.469 * static_cast<double> (tap (delayL2, taps[t1]))
                                        + 0.064 * static_cast<double> (BL)
                                        + 0.045 * static_cast<double> (tap (loopdelayL, taps2[t780])));
    const auto oR = static_cast<float> (0.219 * static_cast<double> (AR)
                                        + 0.469 * static_cast<double> (tap (delayR2, taps[t625]))
                                        + 0.064 * static_cast<double> (BR)
                                        + 0.045 * static_cast<double> (tap (loopdelayR, taps2[t10])));

    // finishframe() receives the wet sums together with the unfiltered inputs.
    finishframe (oL, oR, inl, inr, outL, outR);
}

} // namespace rvb
