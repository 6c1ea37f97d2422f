/*
 * Checks the two room-reverb models, progenitor_f and progenitor2_f, through their public fields
 * and through processing. Each test builds a fresh model, gives it a rate (and often a size), then
 * reads back line lengths, modulation excursions, tap positions, decay gains and clamped settings,
 * or renders seeded noise and inspects the output. Until setsamplerate is called the model has no
 * line lengths, so every sizing check sets a rate first. Typed tests run the same processing
 * checks on both models. The progenitor2 tests add its input stage, its fallback to the base tank,
 * and a comparison of block-wise processing with a frame-by-frame reference.
 */
#include "rvb/progenitor2.h"
#include "rvb/progenitortables.h"
#include "RvbTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace
{

using rvbtest::noise;
using rvbtest::render;
using rvbtest::Stereo;

// A model set up as a room's late reverb: wet only, full width.
template <typename Model>
void wetonly (Model& m, float fs)
{
    // Dry 0 leaves only reverb in the output, and 0 dB gives a wet gain of 1. Width 1 splits that
    // into wet1 = 1 and wet2 = 0, so each channel hears only its own side of the tank. The rate
    // comes last, once the gains are in place.
    m.setdry (0.0f);
    m.setwetdb (0.0f);
    m.setwidth (1.0f);
    m.setsamplerate (fs);
}

// The plain length of a modulated all-pass (its buffer holds the excursion too).
int nominal (const rvb::allpassm_f& a) { return a.length - a.modsize; }
// Only the first of the three buffers carries the excursion, so only length1 has modsize taken
// off.
int nominal (const rvb::allpass3_f& a) { return a.length1 - a.modsize; }

//==============================================================================
TEST (RvbProgenitor, NothingSizedBeforeTheFirstRate)
{
    // Nothing is sized yet: each line and all-pass reports length 0 until a rate is accepted.
    rvb::progenitor_f p;
    EXPECT_FALSE (p.issized());
    EXPECT_EQ (p.allpassmL1.length, 0);
    EXPECT_EQ (p.allpass2L.length1, 0);
    EXPECT_EQ (p.allpass3R.length1, 0);
    EXPECT_EQ (p.loopdelayL.length, 0);
    EXPECT_EQ (p.spincombL.getsize(), 1061); // 22 ms at 48000 Hz, prime

    // Processing before the first rate delivers the dry path and nothing else.
    const std::vector<float> in = { 0.5f, -0.25f, 1.0f };
    // The default dry gain is 1, so the left output must equal the input sample for sample:
    // nothing wet is added while the tank is unsized.
    const Stereo out = render (p, in, in);
    for (size_t k = 0; k < in.size(); ++k)
        EXPECT_EQ (out.l[k], in[k]);
}

TEST (RvbProgenitor, LengthsAndTapsAt48000)
{
    rvb::progenitor_f p;
    // All expected values below are the 48000 Hz lengths at size 1 with prime mode on, which is
    // the default.
    p.setsamplerate (48000.0f);

    EXPECT_EQ (nominal (p.allpassmL1), 337);
    EXPECT_EQ (nominal (p.allpassmL2), 557);
    EXPECT_EQ (nominal (p.allpassmR1), 293);
    EXPECT_EQ (nominal (p.allpassmR2), 463);
    // All four modulated all-passes of the tank share the same 47-sample excursion.
    for (const auto* a : { &p.allpassmL1, &p.allpassmL2, &p.allpassmR1, &p.allpassmR2 })
        EXPECT_EQ (a->modsize, 47);

    EXPECT_EQ (p.allpass2L.length1, 2741);
    EXPECT_EQ (p.allpass2L.length2, 863);
    EXPECT_EQ (p.allpass2R.length1, 2861);
    EXPECT_EQ (p.allpass2R.length2, 521);

    EXPECT_EQ (nominal (p.allpass3L), 1709);
    // The two three-stage all-passes differ widely in excursion: 173 samples on the left and only
    // 7 on the right.
    EXPECT_EQ (p.allpass3L.modsize, 173);
    EXPECT_EQ (p.allpass3L.length2, 1151);
    EXPECT_EQ (p.allpass3L.length3, 1777);
    EXPECT_EQ (nominal (p.allpass3R), 2053);
    EXPECT_EQ (p.allpass3R.modsize, 7);
    EXPECT_EQ (p.allpass3R.length2, 967);
    EXPECT_EQ (p.allpass3R.length3, 1889);

    const int left[] = { 2, 1483, 487, 2213 };
    const int right[] = { 1, 2053, 709, 23 };
    // The three delays and the loop delay of each side, in the same order as the expected lengths.
    const rvb::delay_f* linesL[] = { &p.delayL1, &p.delayL2, &p.delayL3, &p.loopdelayL };
    const rvb::delay_f* linesR[] = { &p.delayR1, &p.delayR2, &p.delayR3, &p.loopdelayR };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (linesL[k]->length, left[k]) << "left line " << k;
        EXPECT_EQ (linesR[k]->length, right[k]) << "right line " << k;
    }

    const int taps[] = { 388, 658, 879, 438, 11, 33, 50, 56, 1, 270, 2211 };
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ (p.taps[k], taps[k]) << "tap " << k;
}

TEST (RvbProgenitor, SizeFactorScalesLinesButNotExcursions)
{
    rvb::progenitor_f p;
    p.setsamplerate (48000.0f);
    // At size 2.5 the loop delay grows, while the excursions stay at their 47 samples from size 1.
    p.setsizefactor (2.5f);
    EXPECT_EQ (p.loopdelayL.length, 5527);
    EXPECT_EQ (p.taps[10], 5527); // the tap reads the line's oldest sample
    EXPECT_EQ (p.allpassmL1.modsize, 47);
    EXPECT_EQ (p.allpassmR2.modsize, 47);
}

// Every tap of both models lies inside the line it reads, at any rate and size
// the room engine can reach: the taps read buffers directly, without a check.
TEST (RvbProgenitor, EveryTapFitsItsLineAtEveryRateAndSize)
{
    // Seven rates times five sizes times both prime modes gives 70 fresh models. Each model's base
    // taps (T) and second tap set (U) are checked against the lines they read.
    for (float fs : { 8000.0f, 11025.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (float size : { 0.8f, 1.0f, 1.7f, 2.5f, 3.2f })
            for (bool prime : { true, false })
            {
                rvb::progenitor2_f p;
                // Prime mode changes the rounding of every length. For example, 1433 × 1.5 becomes
                // 2153 in prime mode and 2149 without it, so both modes must keep every tap in
                // range.
                p.setprimemode (prime);
                p.setsamplerate (fs);
                p.setsizefactor (size);
                std::ostringstream where;
                where << "fs=" << fs << " size=" << size << " prime=" << prime;
                const int* T = p.taps;
                const int* U = p.taps2;
                // (line length, largest tap read from it)
                const std::pair<int, int> reads[] = {
                    { p.delayL2.length, std::max ({ T[8], U[9] }) },
                    { p.delayL3.length, std::max ({ T[7], T[0], T[3], U[10] }) },
                    { p.delayR2.length, std::max ({ T[2], U[0] }) },
                    { p.delayR3.length, std::max ({ T[9], T[1], T[5] }) },
                    { p.loopdelayL.length, std::max ({ T[10], T[6], U[5] }) },
                    { p.loopdelayR.length, std::max ({ T[4], U[8] }) },
                    { p.allpass2L.length1, U[1] },
                    { p.allpass2L.length2, std::max (U[2], U[12]) },
                    { p.allpass2R.length1, U[8] },
                    { p.allpass2R.length2, std::max (U[3], U[11]) },
                    { p.allpass3L.length1, U[4] },
                    { p.allpass3L.length2, std::max (U[5], U[15]) },
                    { p.allpass3L.length3, U[6] },
                    { p.allpass3R.length1, U[8] },
                    { p.allpass3R.length2, std::max (U[7], U[13]) },
                    { p.allpass3R.length3, U[14] },
                };
                // A tap must be at least 1 and may equal the line length, which reads the oldest
                // sample. ASSERT ends the test at the first bad pair, and where names the rate,
                // size and mode.
                for (const auto& [length, tap] : reads)
                {
                    ASSERT_GE (tap, 1) << where.str();
                    ASSERT_LE (tap, length) << where.str();
                }
            }
}

TEST (RvbProgenitor, DecayGainsFollowRt60AndSize)
{
    rvb::progenitor_f p;
    p.setsamplerate (48000.0f);
    // Default decay time at 48000 Hz, size 1. The comments name the three all-pass gains, and
    // allpass3L.decay3 must be exactly the same value as allpassmR1.decay.
    EXPECT_NEAR (p.loopdecay, 0.486826f, 1e-5f);
    EXPECT_NEAR (p.allpass2L.decay1, 0.968504f, 1e-5f); // g1
    EXPECT_NEAR (p.allpassmL1.decay, 0.918695f, 1e-5f); // g2
    EXPECT_NEAR (p.allpassmL2.decay, 0.951840f, 1e-5f); // g3
    EXPECT_EQ (p.allpass3L.decay3, p.allpassmR1.decay);

    p.setrt60 (1.0f);
    EXPECT_NEAR (p.loopdecay, 0.2370f, 1e-5f);

    // A longer room at the same decay time loses more per trip round the loop.
    p.setsizefactor (2.0f);
    // The loop takes twice as long per trip at size 2, so it loses twice the decibels. The gain is
    // therefore the size-1 value squared: 0.237² ≈ 0.0562.
    EXPECT_NEAR (p.loopdecay, std::pow (0.237f, 2.0f), 1e-5f);

    // A decay time of 0 must give gains of exactly 0, not a non-finite value.
    p.setrt60 (0.0f);
    EXPECT_EQ (p.loopdecay, 0.0f);
    EXPECT_EQ (p.allpass2L.decay1, 0.0f);
    EXPECT_EQ (p.allpassmL1.decay, 0.0f);
    EXPECT_EQ (p.allpassmL2.decay, 0.0f);
}

TEST (RvbProgenitor, SettersKeepTheirLimits)
{
    rvb::progenitor_f p;
    p.setsamplerate (48000.0f);
    p.setoutputdamp (30000.0f);
    // 30000 Hz is clamped to 19200 Hz, which is 0.4 of the 48000 Hz rate.
    EXPECT_EQ (p.outputdamp, 19200.0f);
    p.setboostbw (0.0f);
    // boostbw has a floor of 1, wander a ceiling of 1, and wander2 a floor of 0.
    EXPECT_EQ (p.boostbw, 1.0f);
    p.setwander (1.5f);
    EXPECT_EQ (p.wander, 1.0f);
    p.setwander2 (-1.0f);
    EXPECT_EQ (p.wander2, 0.0f);
    p.setspin2delay (-3.0f);
    EXPECT_EQ (p.spin2delay, 0.0f);
    // A negative spin delay becomes 0, and the spin combs shrink to the smallest length of 1
    // rather than 0.
    EXPECT_EQ (p.spincombL.getsize(), 1);
    EXPECT_EQ (p.spincombR.getsize(), 1);
    p.setdamp (1e9f);
    // damp is clamped to half the rate: 24000 Hz at 48000 Hz.
    EXPECT_EQ (p.damp, 24000.0f);
    p.setspin (-2.0f);
    EXPECT_EQ (p.spin, 0.0f);
}

//==============================================================================
template <typename Model>
class RvbProgenitorModels : public ::testing::Test
{
};
using Models = ::testing::Types<rvb::progenitor_f, rvb::progenitor2_f>;
// Each TYPED_TEST below runs once with progenitor_f and once with progenitor2_f as TypeParam.
TYPED_TEST_SUITE (RvbProgenitorModels, Models);

TYPED_TEST (RvbProgenitorModels, NonFiniteInputKeepsOutputFinite)
{
    TypeParam m;
    m.setsamplerate (44100.0f);
    std::vector<float> in = noise (4096, 3);
    in[100] = std::numeric_limits<float>::quiet_NaN();
    in[200] = std::numeric_limits<float>::infinity();
    in[300] = -std::numeric_limits<float>::infinity();
    // NaN, both infinities and a subnormal value are placed at separate points in seeded noise.
    // The model keeps its default dry and wet gains.
    in[400] = 1e-42f;
    const Stereo out = render (m, in, in);
    rvbtest::expectfinite (out);
    // The tank is still alive after the bad samples.
    double tail = 0.0;
    // The last bad sample is at frame 400. Frames 3000 to 4095 must still carry more than 1.0 of
    // summed absolute level, so the bad input must not have silenced the tank.
    for (size_t k = 3000; k < in.size(); ++k)
        tail += std::fabs (out.l[k]);
    EXPECT_GT (tail, 1.0);
}

TYPED_TEST (RvbProgenitorModels, MuteClearsStateAndRestartsTheLfos)
{
    TypeParam m;
    wetonly (m, 48000.0f);
    const auto in = noise (8192, 5);
    // 8192 frames of noise fill the lines and advance both LFOs before mute.
    render (m, in, in);
    m.mute();
    // After mute, lfo1 must be back at (1, 0) and lfo2's counter back at 0.
    EXPECT_EQ (m.lfo1.re, 1.0f);
    EXPECT_EQ (m.lfo1.im, 0.0f);
    EXPECT_EQ (m.lfo2.counter, 0);
    const std::vector<float> silence (4096, 0.0f);
    // Silent input after mute must give silent output, so no stored sample survives anywhere.
    rvbtest::expectsilent (render (m, silence, silence));
}

// The tail decays at the rate rt60 asks for, give or take the modulation: the
// level 1 s after a burst ends tracks rt60 and never grows.
TYPED_TEST (RvbProgenitorModels, TailDecaysAndStaysBounded)
{
    TypeParam m;
    // At 32000 Hz, one second is 32000 frames, so the 3200-frame burst lasts 100 ms and the whole
    // input lasts 3 s.
    wetonly (m, 32000.0f);
    m.setrt60 (1.0f);
    m.bassboost = 0.0f;
    const auto burst = noise (3200, 9);
    std::vector<float> in (32000 * 3, 0.0f);
    std::copy (burst.begin(), burst.end(), in.begin());
    const Stereo out = render (m, in, in);
    // Sums both channels' energy over a 3200-frame window and returns it in dB. The added 1e-30
    // keeps log10 finite on a silent window.
    auto level = [&] (size_t from)
    {
        double e = 0.0;
        for (size_t k = from; k < from + 3200; ++k)
            e += double (out.l[k]) * out.l[k] + double (out.r[k]) * out.r[k];
        return 10.0 * std::log10 (e + 1e-30);
    };
    const double early = level (3200);
    // The second window starts exactly one second after the first, where rt60 = 1 s asks for a 60
    // dB drop. The bounds of -30 and -120 dB allow half or double that.
    const double late = level (3200 + 32000);
    // 60 dB per second, within a factor of two of the decay time.
    EXPECT_LT (late - early, -30.0);
    EXPECT_GT (late - early, -120.0);
    // A bound on every left sample guards against the modulated loop building up.
    for (size_t k = 0; k < in.size(); ++k)
        ASSERT_LT (std::fabs (out.l[k]), 4.0f) << k;
}

TEST (RvbProgenitor2, InputStageLengthsAndGainsAt48000)
{
    rvb::progenitor2_f p;
    p.setsamplerate (48000.0f);
    // Ten modulated all-passes per side feed the tank. Their nominal lengths fall from 877 to 107
    // on the left and from 853 to 113 on the right.
    const int left[] = { 877, 757, 613, 491, 307, 227, 211, 173, 157, 107 };
    const int right[] = { 853, 769, 587, 521, 331, 227, 197, 191, 157, 113 };
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (nominal (p.inputapL[i]), left[i]) << i;
        EXPECT_EQ (nominal (p.inputapR[i]), right[i]) << i;
        EXPECT_EQ (p.inputapL[i].modsize, 17);
        EXPECT_EQ (p.inputapR[i].modsize, 17);
        EXPECT_FLOAT_EQ (p.inputapL[i].feedback, -0.78f);
        // The current gain already equals the plain gain right after sizing, before any processing
        // has moved it.
        EXPECT_FLOAT_EQ (p.inputapR[i].currentfeedback, -0.78f);
    }
    const int diffL[] = { 607, 479, 373, 251 };
    const int diffR[] = { 631, 457, 347, 269 };
    for (int j = 0; j < 4; ++j)
    {
        // Four diffusers per side, with a gain of +0.78, opposite in sign to the input all-passes.
        EXPECT_EQ (p.diffuserL[j].getsize(), diffL[j]);
        EXPECT_EQ (p.diffuserR[j].getsize(), diffR[j]);
        EXPECT_FLOAT_EQ (p.diffuserL[j].getfeedback(), 0.78f);
    }
    // The tank underneath is the base model's.
    EXPECT_EQ (p.allpass2L.length1, 2741);
    EXPECT_EQ (p.loopdelayR.length, 23);
}

TEST (RvbProgenitor2, ReverbType30RunsTheBaseTank)
{
    rvb::progenitor_f base;
    rvb::progenitor2_f second;
    wetonly (base, 44100.0f);
    wetonly (second, 44100.0f);
    // With basetankreverbtype selected, progenitor2_f must give sample-for-sample the same output
    // as progenitor_f at the same settings.
    second.setreverbtype (rvb::progenitor2_f::basetankreverbtype);
    const auto in = noise (6000, 11);
    const Stereo a = render (base, in, in);
    const Stereo b = render (second, in, in);
    rvbtest::expectsame (a, b);

    // Back to the full model: the input stage makes a different sound.
    second.setreverbtype (0);
    // Both models are muted so the second comparison starts from cleared state. The left outputs
    // must then differ by more than 1.0 summed over 6000 frames.
    second.mute();
    base.mute();
    const Stereo c = render (base, in, in);
    const Stereo d = render (second, in, in);
    double diff = 0.0;
    for (size_t k = 0; k < in.size(); ++k)
        diff += std::fabs (c.l[k] - d.l[k]);
    EXPECT_GT (diff, 1.0);
}

// The block-wise input stage sounds exactly like the model run frame by
// frame, in any block size, and leaves the records in the same state.
struct FrameByFrame : rvb::progenitor2_f
{
    // Re-declared in a public struct so the test can call processframes directly and push the
    // whole input through it in one call.
    void processframes (const float* inL, const float* inR, float* outL, float* outR, int count)
    {
        rvb::progenitor2_f::processframes (inL, inR, outL, outR, count);
    }
};

TEST (RvbProgenitor2, BlockwiseInputStageMatchesFrameByFrame)
{
    for (float fs : { 8000.0f, 44100.0f, 48000.0f })
    {
        rvb::progenitor2_f blockwise;
        FrameByFrame reference;
        wetonly (blockwise, fs);
        wetonly (reference, fs);
        // The casts let one initializer list hold both objects, so both get dry 0.3 and size 1.7.
        for (auto* m : { static_cast<rvb::progenitor2_f*> (&blockwise), static_cast<rvb::progenitor2_f*> (&reference) })
        {
            m->setdry (0.3f);
            m->setsizefactor (1.7f);
        }
        const auto inL = noise (5000, 31), inR = noise (5000, 32);
        std::vector<float> aL (inL.size()), aR (inL.size()), bL (inL.size()), bR (inL.size());
        // rand15reset puts the shared random sequence back to its start before each run, so the
        // two runs draw the same values and can match exactly.
        rvb::rand15reset();
        // Block sizes follow n → n·3 mod 700 + 1: 1, 4, 13, 40, 121, 364, 393, 480, 41 and so on.
        // The last block is cut to what remains of the 5000 frames.
        for (size_t off = 0, n = 1; off < inL.size(); off += n, n = n * 3 % 700 + 1)
        {
            const int c = static_cast<int> (std::min (n, inL.size() - off));
            blockwise.process (inL.data() + off, inR.data() + off, aL.data() + off, aR.data() + off, c);
        }
        rvb::rand15reset();
        reference.processframes (inL.data(), inR.data(), bL.data(), bR.data(), static_cast<int> (inL.size()));
        for (size_t k = 0; k < inL.size(); ++k)
        {
            // Equality is exact, not approximate: the block-wise path must give bit-identical
            // samples.
            ASSERT_EQ (aL[k], bL[k]) << "fs=" << fs << " frame " << k;
            ASSERT_EQ (aR[k], bR[k]) << "fs=" << fs << " frame " << k;
        }
        for (int i = 0; i < 10; ++i)
        {
            // Beyond the output, the per-all-pass current gain and z1 state must end equal, so
            // later blocks would also match.
            EXPECT_EQ (blockwise.inputapL[i].currentfeedback, reference.inputapL[i].currentfeedback);
            EXPECT_EQ (blockwise.inputapR[i].z1, reference.inputapR[i].z1);
        }
    }
}

TEST (RvbProgenitor2, WithoutNoiseTheGainsStayPlain)
{
    rvb::progenitor2_f p;
    wetonly (p, 48000.0f);
    // With both noise amounts at 0, the gains must stay at their plain values through processing.
    p.setapnoise (0.0f);
    p.setlfonoise (0.0f);
    const auto in = noise (2048, 13);
    render (p, in, in);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (p.inputapL[i].currentfeedback, -p.inputdiffusion);
    EXPECT_EQ (p.allpassmL1.currentfeedback, p.diffusion1);
    EXPECT_EQ (p.allpassmR2.currentfeedback, p.diffusion2);

    // With noise the gains wander around their plain values, within the weight.
    rvb::progenitor2_f q;
    wetonly (q, 48000.0f);
    render (q, in, in);
    bool moved = false;
    for (int i = 0; i < 10; ++i)
    {
        // With the default noise, each input gain stays within apnoise of its plain value, and at
        // least one of the ten must have moved.
        EXPECT_LE (std::fabs (q.inputapL[i].currentfeedback + q.inputdiffusion), q.apnoise + 1e-6f);
        moved = moved || q.inputapL[i].currentfeedback != -q.inputdiffusion;
    }
    EXPECT_TRUE (moved);
}

} // namespace
