/*
 * Tests for rvb::fdnrev2_f, which extends rvb::fdnrev_f with ten input all-passes per side, a spin
 * comb per side, and a low and a high shelf on each of eight loop lines. They check nominal
 * lengths at 48 kHz, which parts scale with size, and the shelf designs built from rt60, the
 * crossovers and the low and high multipliers. gainat measures a biquad's magnitude, to compare
 * each band's per-trip loss with the decay time. Further tests cover crossover clamping, loopdamp
 * doubling as the high crossover, wander sizing the combs, spin depth 0, the plain-loop reverb
 * type matching fdnrev_f exactly, mute, and the dry mix.
 */
#include "rvb/fdnrev2.h"
#include "RvbTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{

using rvbtest::noise;
using rvbtest::render;
using rvbtest::Stereo;
using rvbtest::V;

// Magnitude of a second-order section at f Hz.
double gainat (const rvb::biquad_f& q, double f, double fs)
{
    // z^-1 on the unit circle at f Hz, e^(-j 2 pi f / fs).
    const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * f / fs);
    const std::complex<double> num = static_cast<double> (q.b0) + static_cast<double> (q.b1) * z1
                                     + static_cast<double> (q.b2) * z1 * z1;
    // The denominator carries a leading 1, so a1 and a2 are stored with the sign of 1 + a1 z^-1 +
    // a2 z^-2.
    const std::complex<double> den = 1.0 + static_cast<double> (q.a1) * z1 + static_cast<double> (q.a2) * z1 * z1;
    return std::abs (num / den);
}

//==============================================================================
TEST (RvbFdnrev2, ConstructionLengthsAt48000)
{
    rvb::fdnrev2_f r;
    // Nominal lengths exclude the modulation room; both sides share only 227 and 157.
    EXPECT_EQ (rvbtest::nominallengths (r.inputapL), (V { 877, 757, 613, 491, 307, 227, 211, 173, 157, 107 }));
    EXPECT_EQ (rvbtest::nominallengths (r.inputapR), (V { 853, 769, 587, 521, 331, 227, 197, 191, 157, 113 }));
    for (int j = 0; j < 10; ++j)
    {
        // Every input all-pass gets 17 samples of modulation room.
        EXPECT_EQ (r.inputapL[j].modsize, 17);
        EXPECT_EQ (r.inputapR[j].modsize, 17);
        EXPECT_EQ (r.inputapL[j].feedback, -0.78f);
    }
    EXPECT_EQ (r.spincombL.getsize(), 1061); // 22 ms
    EXPECT_EQ (r.spincombR.getsize(), 1061);
    // The line's length less its modulation room gives the nominal 6373.
    EXPECT_EQ (r.linedelay[0].length - r.linedelay[0].modsize, 6373);
    EXPECT_EQ (r.lineallpass[0].length - r.lineallpass[0].modsize, 977);
    // The high crossover and loopdamp both default to 3600 Hz.
    EXPECT_EQ (r.gethighxover(), 3600.0f);
    EXPECT_EQ (r.getloopdamp(), 3600.0f);
}

TEST (RvbFdnrev2, SizeStretchesTheChainsButNotTheirModulationOrTheCombs)
{
    rvb::fdnrev2_f r;
    r.setsizefactor (0.5f);
    // Size 0.5 scales the chain lengths by this ratio.
    const float a = 24000.0f / 34125.0f;
    EXPECT_EQ (r.inputapL[0].length - r.inputapL[0].modsize, rvb::nextprime (static_cast<int> (617.0f * a))); // 433
    // Modulation room and comb length stay fixed under size.
    EXPECT_EQ (r.inputapL[0].modsize, 17);
    EXPECT_EQ (r.spincombL.getsize(), 1061);
}

TEST (RvbFdnrev2, UnitMultipliersGiveFlatShelves)
{
    rvb::fdnrev2_f r;
    r.setlowmult (1.0f);
    r.sethighmult (1.0f);
    // With both multipliers at 1, every shelf on every line must be flat, within 1e-5, from 20 Hz
    // to 20 kHz.
    for (int k = 0; k < 8; ++k)
        for (double f : { 20.0, 500.0, 3600.0, 20000.0 })
        {
            EXPECT_NEAR (gainat (r.lowshelf[k], f, 48000.0), 1.0, 1e-5);
            EXPECT_NEAR (gainat (r.highshelf[k], f, 48000.0), 1.0, 1e-5);
        }
}

TEST (RvbFdnrev2, ShelvesTurnTheLineGainIntoTheBandsDecay)
{
    // Far inside each band a trip round line k must lose 60 dB in rt60 x mult:
    // line gain x shelf gain = 10^(-3 L / (fs rt60 mult)) x sqrt(1/8).
    rvb::fdnrev2_f r;
    r.setrt60 (1.5f);
    r.setlowxover (500.0f);
    r.setloopdamp (5000.0f);
    r.setlowmult (2.0f);
    r.sethighmult (0.4f);
    for (int k = 0; k < 8; ++k)
    {
        const double L = r.lineallpass[k].length + r.linedelay[k].length;
        // Dividing out sqrt(1/8), the mixing scale, leaves the line's own per-trip gain.
        const double line = r.linedelay[k].getfeedback() / std::sqrt (0.125);
        // 5 Hz is far below the 500 Hz low crossover and 23 kHz far above the 5 kHz high one, so
        // each shelf sits on its plateau there.
        const double low = line * gainat (r.lowshelf[k], 5.0, 48000.0) * gainat (r.highshelf[k], 5.0, 48000.0);
        const double high = line * gainat (r.lowshelf[k], 23000.0, 48000.0) * gainat (r.highshelf[k], 23000.0, 48000.0);
        // A low multiplier of 2 doubles the decay time, so a trip loses half as many dB as with
        // the plain rt60.
        EXPECT_NEAR (20.0 * std::log10 (low), -60.0 * L / (48000.0 * 1.5 * 2.0), 0.05) << "line " << k;
        EXPECT_NEAR (20.0 * std::log10 (high), -60.0 * L / (48000.0 * 1.5 * 0.4), 0.2) << "line " << k;
        EXPECT_TRUE (r.lowshelf[k].isstable());
        EXPECT_TRUE (r.highshelf[k].isstable());
    }
}

TEST (RvbFdnrev2, CrossoversAreClampedForTheDesign)
{
    struct Case
    {
        float asked, stored, designed;
    };
    // 0.25 Hz is stored but designed at 1 Hz, -10 is stored as 0 and designed at 1 Hz, and 30000
    // is clamped to the 24 kHz Nyquist.
    for (const Case c : { Case { 0.25f, 0.25f, 1.0f }, Case { -10.0f, 0.0f, 1.0f }, Case { 30000.0f, 24000.0f, 24000.0f } })
    {
        rvb::fdnrev2_f r;
        r.setlowmult (2.0f);
        r.setlowxover (c.asked);
        EXPECT_EQ (r.getlowxover(), c.stored);
        rvb::biquad_f ref;
        const float L = static_cast<float> (r.lineallpass[2].length + r.linedelay[2].length);
        const float e = ((-3.0f * L / (48000.0f * 2.0f)) / 2.0f) * (1.0f - 2.0f);
        // log(10^e) x 20/log(10) turns the exponent into decibels, 20e dB.
        ref.setlowshelf (c.designed, std::log (std::pow (10.0f, e)) * (20.0f / std::log (10.0f)), 1.0f, 48000.0f);
        EXPECT_EQ (r.lowshelf[2].b0, ref.b0) << c.asked;
        EXPECT_EQ (r.lowshelf[2].a1, ref.a1) << c.asked;
        EXPECT_EQ (r.lowshelf[2].a2, ref.a2) << c.asked;
        EXPECT_TRUE (r.lowshelf[2].isstable());
    }
}

TEST (RvbFdnrev2, LoopDampIsTheHighCrossover)
{
    rvb::fdnrev2_f r;
    r.setloopdamp (7000.0f);
    EXPECT_EQ (r.getloopdamp(), 7000.0f);
    EXPECT_EQ (r.gethighxover(), 7000.0f);
    r.setsamplerate (8000.0f); // both are clamped to the new Nyquist together
    EXPECT_EQ (r.getloopdamp(), 4000.0f);
    EXPECT_EQ (r.gethighxover(), 4000.0f);
    // Both clamped designs must keep every high shelf stable.
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE (r.highshelf[k].isstable());
}

TEST (RvbFdnrev2, WanderSizesTheSpinCombs)
{
    rvb::fdnrev2_f r;
    r.setwander (0.0f);
    // Wander 0 leaves a one-sample comb.
    EXPECT_EQ (r.spincombL.getsize(), 1);
    r.setwander (-3.0f);
    // Negative wander is stored as 0.
    EXPECT_EQ (r.getwander(), 0.0f);
    EXPECT_EQ (r.spincombR.getsize(), 1);
    r.setwander (40.0f);
    // 40 x 48 samples per ms at 48 kHz.
    EXPECT_EQ (r.spincombL.getsize(), 1931); // 1920 -> next prime
    r.setsizefactor (2.0f);
    // Size leaves the comb length alone.
    EXPECT_EQ (r.spincombL.getsize(), 1931);
}

TEST (RvbFdnrev2, WithoutSpinDepthTheCombsPassTheirInput)
{
    // With depth 0 the comb gain is 0, so the comb length cannot matter.
    const auto inL = noise (24000, 1);
    // Different seeds make the two channels uncorrelated.
    const auto inR = noise (24000, 2);
    rvb::fdnrev2_f a, b;
    a.setspindepth (0.0f);
    b.setspindepth (0.0f);
    a.setwander (3.0f);
    b.setwander (37.0f);
    const Stereo oa = render (a, inL, inR);
    const Stereo ob = render (b, inL, inR);
    // Combs of 3 and 37 must give identical output.
    rvbtest::expectsame (oa, ob);
    // With the default depth, the comb length changes the output.
    rvb::fdnrev2_f c; // with depth it does
    c.setwander (3.0f);
    EXPECT_NE (render (c, inL, inR).l, oa.l);
}

TEST (RvbFdnrev2, ReverbType40RunsThePlainLoop)
{
    const auto inL = noise (30000, 4);
    const auto inR = noise (30000, 5);
    rvb::fdnrev2_f second;
    rvb::fdnrev_f plain;
    // The shared settings go through the base pointer, so both models get the same fdnrev_f
    // parameters.
    for (rvb::fdnrev_f* r : { static_cast<rvb::fdnrev_f*> (&second), &plain })
    {
        r->setrt60 (1.1f);
        r->setloopdamp (4200.0f);
        r->setloopdiffusion (0.5f);
        r->setoutputlpf (9000.0f);
        r->setoutputhpf (30.0f);
        r->setlfodepth (0.4f);
        r->setwidth (0.7f);
        r->setdry (0.25f);
    }
    // In the plain-loop type the output must equal fdnrev_f's exactly.
    second.setreverbtype (rvb::fdnrev2_f::kPlainLoopType);
    const Stereo a = render (second, inL, inR);
    const Stereo b = render (plain, inL, inR);
    rvbtest::expectsame (a, b);
    // Mute clears the plain run's state so only the type change shows.
    second.setreverbtype (0);
    second.mute();
    EXPECT_NE (render (second, inL, inR).l, b.l);
}

TEST (RvbFdnrev2, MuteRestoresTheFreshState)
{
    const auto in = noise (12000, 8);
    rvb::fdnrev2_f a, b;
    render (a, in, in);
    a.mute();
    const Stereo oa = render (a, in, in);
    const Stereo ob = render (b, in, in);
    // A model muted after use must sound like a fresh one.
    rvbtest::expectsame (oa, ob);
}

TEST (RvbFdnrev2, WetWidthAndDryMixTheOutputs)
{
    // One impulse on the left: with width 1 the right output is the right wet
    // path alone; with dry 1 the input adds at frame 0.
    std::vector<float> inL (4000, 0.0f), inR (4000, 0.0f);
    inL[0] = 1.0f;
    rvb::fdnrev2_f a, b;
    a.setdry (0.0f);
    b.setdry (1.0f);
    const Stereo oa = render (a, inL, inR);
    const Stereo ob = render (b, inL, inR);
    // Dry 1 adds exactly the unit impulse at frame 0.
    EXPECT_NEAR (ob.l[0] - oa.l[0], 1.0f, 1e-6f);
    // After frame 0 the input is zero, so both outputs must agree exactly.
    for (size_t i = 1; i < inL.size(); ++i)
        ASSERT_EQ (ob.l[i], oa.l[i]);
}

} // namespace
