/*
 * Extends the eight-line network with two chains of modulated input all-passes, a low and a high
 * shelf per line that make decay time depend on frequency, and a pair of feed-forward combs whose
 * gain follows a spin LFO. Each setter that touches crossovers, multipliers or rt60 ends in
 * setrt60, which designs all sixteen shelves again from the current line lengths. process runs the
 * base loop for the plain-loop type and otherwise processloop, in a shared-offset variant when all
 * modulated parts match. Per block, the shelves are copied into four-lane banks and their state is
 * written back at the end.
 */
#include "rvb/fdnrev2.h"

#include "rvb/lengthtables.h"

#include <cmath>
#include <cstring>

namespace rvb
{

namespace
{

// Eight second-order sections laid out field by field and stepped four lanes at
// a time. Each lane does exactly what biquad_f::process does, the flush rule
// included (the same bit test, on the lanes' bit patterns).
struct shelfbank
{
    typedef float v4f __attribute__ ((vector_size (16)));
    typedef std::int32_t v4i __attribute__ ((vector_size (16)));
    static constexpr int N = fdnrev_f::kLines;
    static constexpr int G = N / 4;
    // Section k sits in group k / 4, lane k % 4; for example, section 5 is lane 1 of group 1.
    v4f b0[G], b1[G], b2[G], a1[G], a2[G];
    v4f x1[G], x2[G], y1[G], y2[G];

    explicit shelfbank (const biquad_f (&q)[N])
    {
        for (int k = 0; k < N; ++k)
        {
            const int g = k / 4, l = k % 4;
            b0[g][l] = q[k].b0;
            b1[g][l] = q[k].b1;
            b2[g][l] = q[k].b2;
            a1[g][l] = q[k].a1;
            a2[g][l] = q[k].a2;
            x1[g][l] = q[k].x1;
            x2[g][l] = q[k].x2;
            y1[g][l] = q[k].y1;
            y2[g][l] = q[k].y2;
        }
    }

    // Only the signal state goes back; the bank never changes coefficients.
    void store (biquad_f (&q)[N]) const
    {
        for (int k = 0; k < N; ++k)
        {
            const int g = k / 4, l = k % 4;
            q[k].x1 = x1[g][l];
            q[k].x2 = x2[g][l];
            q[k].y1 = y1[g][l];
            q[k].y2 = y2[g][l];
        }
    }

    static v4f flush4 (v4f v)
    {
        v4i bits;
        std::memcpy (&bits, &v, sizeof bits);
        // An exponent of all zeros (zero or denormal) or all ones (infinity or NaN) clears the
        // lane: each comparison yields an all-ones mask for true, so keep is all ones only for
        // normal numbers.
        const v4i e = bits & 0x7f800000;
        const v4i keep = (e != 0) & (e != 0x7f800000);
        bits &= keep;
        std::memcpy (&v, &bits, sizeof v);
        return v;
    }

    // v[k] becomes section k's output for input v[k].
    void process (float* v)
    {
        for (int g = 0; g < G; ++g)
        {
            v4f x;
            std::memcpy (&x, v + 4 * g, sizeof x);
            // The terms are grouped in one fixed order; regrouping changes float rounding and the
            // lanes would drift from biquad_f results.
            const v4f y = flush4 (((b1[g] * x1[g] + b2[g] * x2[g]) + b0[g] * x) - (a2[g] * y2[g] + a1[g] * y1[g]));
            x2[g] = x1[g];
            x1[g] = x;
            y2[g] = y1[g];
            y1[g] = y;
            std::memcpy (v + 4 * g, &y, sizeof y);
        }
    }
};

} // namespace

fdnrev2_f::fdnrev2_f()
{
    // Qualified call, as in the base constructor, which has already run the base set-up once.
    fdnrev2_f::applyrateandsize();
}

fdnrev2_f::~fdnrev2_f() = default;

//==============================================================================
void fdnrev2_f::applyrateandsize()
{
    // The base sizes the lines first, because the shelf designs in setrt60 read their lengths.
    fdnrev_f::applyrateandsize();

    // Input lengths are in samples at the reference rate; a scales them with rate and size, b with
    // rate only.
    const float a = getscaledsamplerate() / fdnrev2referencerate;
    const float b = getfiltersamplerate() / fdnrev2referencerate;
    const float reserved = reservedsizefactor() * getsamplerate() / fdnrev2referencerate;
    for (int j = 0; j < kInputStages; ++j)
    {
        // The chains' modulation room follows the rate only, never the size.
        const std::int32_t m = scaledprimelength (10, b);
        inputapL[j].reserve (scaledprimelength (fdnrev2inputlengthsL[j], reserved) + m);
        inputapR[j].reserve (scaledprimelength (fdnrev2inputlengthsR[j], reserved) + m);
        inputapL[j].setsize (scaledprimelength (fdnrev2inputlengthsL[j], a), m);
        inputapR[j].setsize (scaledprimelength (fdnrev2inputlengthsR[j], a), m);
    }

    setrt60 (rt60);
    lowxover = clampfrequency (lowxover);
    setrt60 (rt60);
    // Designs the damping low-passes and the high shelves again at the new rate from the stored
    // high crossover.
    setloopdamp (highxover);
    setinputdiffusion (inputdiffusion);
    setwander (wander);
    setspin (spin);
}

void fdnrev2_f::mute()
{
    fdnrev_f::mute();
    muteall (lowshelf, highshelf, inputapL, inputapR);
    spinlfo.reset();
    muteall (spinlpf, spincombL, spincombR);
}

//==============================================================================
float fdnrev2_f::shelfgaindb (float L, float T, float mult)
{
    // log10 of the ratio of the line gains for decay times rt60 * mult and rt60.
    const float e = ((-3.0f * L / T) / mult) * (1.0f - mult);
    // The expression equals 20 * e dB. For example, L = 4800, T = 96000, mult 0.5 gives e = (-0.15
    // / 0.5) * 0.5 = -0.15, a -3 dB shelf; mult 1 gives 0 dB and mult above 1 a boost.
    return std::log (std::pow (10.0f, e)) * (20.0f / std::log (10.0f));
}

void fdnrev2_f::setrt60 (float x)
{
    fdnrev_f::setrt60 (x);

    const float rate = getfiltersamplerate();
    // Same T as the base design, so each shelf gain is relative to the line's decay gain set just
    // above.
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
    // The high-shelf crossover doubles as the damping cut-off; setrt60 designs the shelves again
    // with it.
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
    if (maxwander > 0.0f)
    {
        // Reserving for the largest wander first lets setsize below change the comb length without
        // allocating.
        const std::int32_t most = scaledprimelength (maxwander, getfiltersamplerate() * 0.001f);
        spincombL.reserve (most);
        spincombR.reserve (most);
    }
    // The filter rate times 0.001 is samples per ms, so at 48000 Hz the ms value is scaled by 48.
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
    // The plain-loop type runs the base network unchanged, without input chains, shelves or combs.
    if (getreverbtype() == kPlainLoopType)
    {
        fdnrev_f::process (inL, inR, outL, outR, count);
        return;
    }
    if (sharedoffsets())
        processloop<true> (inL, inR, outL, outR, count);
    else
        processloop<false> (inL, inR, outL, outR, count);
}

bool fdnrev2_f::sharedoffsets() const
{
    // Each line part is compared with lineallpass[0] and each input stage with inputapL[0]; the
    // first mismatch returns false.
    for (int k = 0; k < kLines; ++k)
        if (! lineallpass[k].sharesoffsetwith (lineallpass[0]) || ! linedelay[k].sharesoffsetwith (lineallpass[0]))
            return false;
    for (int j = 0; j < kInputStages; ++j)
        if (! inputapL[j].sharesoffsetwith (inputapL[0]) || ! inputapR[j].sharesoffsetwith (inputapL[0]))
            return false;
    return true;
}

// Shared: every line part has the same modulation depth and room, and so do
// all input stages (the usual case: only lines shorter than their room differ),
// so each distinct modulation's read position is worked out once per frame
// instead of once per line. The result is the same either way.
template <bool Shared>
void fdnrev2_f::processloop (const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    // The shared loop uses the per-frame offset computed below; otherwise each line works out its
    // own.
    const auto at = [] (const modline_f& line, float mod, const modoffset& shared)
    {
        if constexpr (Shared)
            return shared;
        else
            return line.offsetfor (mod);
    };

    // The shelves of all eight lines as one bank each, stepped side by side.
    shelfbank high (highshelf);
    // The banks work on copies; the loop touches only them until the state is stored back.
    shelfbank low (lowshelf);

    for (std::int32_t i = 0; i < count; ++i)
    {
        const float m1 = lfostep (lfo1, lfo1lpf, lfodepth);
        const float m2 = lfostep (lfo2, lfo2lpf, lfodepth);
        const float xinL = inL[i];
        const float xinR = inR[i];

        modoffset inm1p {}, inm1n {}, inm2p {}, inm2n {}, m1p {}, m1n {}, m2p {}, m2n {};
        if constexpr (Shared)
        {
            // Four offsets for the input stages and four for the lines cover both signs of both
            // LFOs.
            inm1p = inputapL[0].offsetfor (m1);
            inm1n = inputapL[0].offsetfor (-m1);
            inm2p = inputapL[0].offsetfor (m2);
            inm2n = inputapL[0].offsetfor (-m2);
            m1p = lineallpass[0].offsetfor (m1);
            m1n = lineallpass[0].offsetfor (-m1);
            m2p = lineallpass[0].offsetfor (m2);
            m2n = lineallpass[0].offsetfor (-m2);
        }

        float dL = dccutL.process (xinL);
        float dR = dccutR.process (xinR);
        // Stages run in pairs with opposite LFO signs (left: -m1 then +m1, right: +m2 then -m2),
        // which needs kInputStages to be even.
        for (int j = 0; j < kInputStages; j += 2)
        {
            dL = inputapL[j].processat (dL, at (inputapL[j], -m1, inm1n));
            dL = inputapL[j + 1].processat (dL, at (inputapL[j + 1], m1, inm1p));
            dR = inputapR[j].processat (dR, at (inputapR[j], m2, inm2p));
            dR = inputapR[j + 1].processat (dR, at (inputapR[j + 1], -m2, inm2n));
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
        const modoffset* apshared[kLines] = { &m1p, &m1n, &m1p, &m1n, &m2n, &m2p, &m2n, &m2p };
        // The shelves act before the all-passes; the plain loop's damping low-pass is not run
        // here, the high shelf taking its place.
        high.process (u);
        low.process (u);
        float a[kLines];
        for (int k = 0; k < kLines; ++k)
            a[k] = lineallpass[k].processat (u[k], at (lineallpass[k], apmod[k], *apshared[k]));

        float r[kLines];
        hadamard8 (a, r);

        // Line 7 takes +m2 here, where the plain loop takes -m2.
        const float delaymod[kLines] = { m2, m1, -m2, -m1, -m1, m2, -m1, m2 };
        const modoffset* delayshared[kLines] = { &m2p, &m1p, &m2n, &m1n, &m1n, &m2p, &m1n, &m2p };
        for (int k = 0; k < kLines; ++k)
            linedelay[k].processat (r[k], at (linedelay[k], delaymod[k], *delayshared[k]));
        // Each output is a signed sum of four rows: rows 0 to 3 for left, 4 to 7 for right.
        const float L = 0.2f * (r[0] - r[1] + r[2] - r[3]);
        const float R = 0.2f * (r[4] + r[5] - r[6] - r[7]);

        // Feed-forward combs whose gain swings with the spin LFO, opposite on the
        // two sides.
        const float g = lfostep (spinlfo, spinlpf, spindepth);
        float sL = L;
        float sR = R;
        // With either comb at zero length the outputs pass through unchanged.
        if (spincombL.length > 0 && spincombR.length > 0)
        {
            spincombL.feedback = g;
            spincombR.feedback = -g;
            // The slot read holds the value written one comb length ago and is then overwritten,
            // so each comb delays by its length.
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

    // Writes the shelves' state back so the next block continues from it.
    high.store (highshelf);
    low.store (lowshelf);
}

} // namespace rvb
