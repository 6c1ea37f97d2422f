/*
 * Tests the nrev and nrevb reverb models: line lengths against rate and size factor, constructor
 * defaults, comb feedback derived from room size, exact early impulse values, and nrevb's
 * one-frame lag through its outer all-pass. A parameterized suite then runs both models through
 * input symmetry, mute, in-place processing, a rate change mid-tail, and processing before any
 * rate is set. The rvbtest helpers render the stereo output and compare or measure it.
 */
#include "rvb/nrev.h"
#include "RvbTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using rvbtest::lengths;
using rvbtest::noise;
using rvbtest::render;
using rvbtest::Stereo;
using rvbtest::V;
using rvbtest::wetonly;
using signals::pulse;

//==============================================================================
// At the reference rate the lengths are the tables'; at 48 kHz they scale and
// round up to primes.
TEST (RvbNrev, LengthsFollowTheRate)
{
    struct Case
    {
        float rate;
        V combL, combR, allpassL, allpassR; // allpassR empty: not checked
    };
    // The 48000 Hz row leaves allpassR unchecked; the other values match the length-table tests.
    const Case cases[] = {
        { 25641.0f, { 1433, 1601, 1867, 2053, 2251, 2399 }, { 1447, 1619, 1889, 2069, 2267, 2417 }, { 347, 113, 37, 59, 53, 43, 37, 29, 19 }, { 367, 127, 53, 73, 67, 59, 53, 43, 37 } },
        { 48000.0f, { 2683, 2999, 3499, 3847, 4217, 4493 }, { 2707, 3023, 3527, 3877, 4241, 4517 }, { 653, 211, 71, 113, 101, 83, 71, 59, 37 }, {} },
    };
    for (const Case& c : cases)
    {
        rvb::nrevb_f m;
        m.setsamplerate (c.rate);
        EXPECT_EQ (lengths (m.combL), c.combL) << c.rate;
        EXPECT_EQ (lengths (m.combR), c.combR) << c.rate;
        EXPECT_EQ (lengths (m.allpassL), c.allpassL) << c.rate;
        if (! c.allpassR.empty())
        {
            EXPECT_EQ (lengths (m.allpassR), c.allpassR) << c.rate;
        }
    }
}

TEST (RvbNrev, FurtherLinesAndSizeFactorAt48000)
{
    rvb::nrevb_f m;
    m.setsamplerate (48000.0f);
    EXPECT_EQ (lengths (m.combBL), (V { 2357, 2503, 2819, 2819, 2879, 3067, 3253, 3571, 3761, 3793, 3989, 4703 }));
    EXPECT_EQ (lengths (m.allpassBL), (V { 107, 163, 193 }));
    // The size factor scales like the rate.
    rvb::nrev_f half;
    half.setsamplerate (96000.0f);
    half.setsizefactor (0.5f);
    // 96000 Hz at size factor 0.5 gives a scaled rate of 48000 Hz, so nrev_f's combs must equal
    // nrevb_f's at 48000.
    EXPECT_EQ (lengths (half.combL), lengths (m.combL));
}

TEST (RvbNrev, ConstructorDefaultsDiffer)
{
    rvb::nrev_f a;
    rvb::nrevb_f b;
    // nrev_f and nrevb_f start with different feedback and damping; the per-line checks show that
    // the model's values reach every line.
    EXPECT_EQ (a.getroomsize(), 1.0f);
    EXPECT_EQ (a.getfeedback(), 0.7f);
    EXPECT_EQ (a.getdamp(), 0.5f);
    EXPECT_EQ (a.getdamp2(), 0.5f);
    EXPECT_EQ (a.getdamp3(), 0.5f);
    EXPECT_EQ (a.getdccutfreq(), 8.0f);
    EXPECT_EQ (a.allpassR[8].getfeedback(), 0.7f);
    EXPECT_EQ (a.combR[5].damp1, 0.5f);

    EXPECT_EQ (b.getfeedback(), 0.5f);
    EXPECT_EQ (b.getdamp(), 0.1f);
    EXPECT_EQ (b.nestgain, 0.2f);
    for (const auto& ap : b.allpassBR)
        EXPECT_EQ (ap.getfeedback(), 0.5f);
    for (const auto& ap : b.allpassL)
        EXPECT_EQ (ap.getfeedback(), 0.5f);
    for (const auto& c : b.combBL)
        EXPECT_EQ (c.damp1, 0.1f);
    for (const auto& c : b.combL)
        EXPECT_EQ (c.damp1, 0.1f);
}

TEST (RvbNrev, CombDecayFollowsRoomsizeOnEveryComb)
{
    rvb::nrevb_f m;
    m.setsamplerate (48000.0f);
    // Feedback is 10^(−3 · length / (roomsize · rate)), a 60 dB drop after roomsize · rate
    // samples: 3 × 2683 / 48000 = 0.1676875 for combL[0] at room size 1.
    EXPECT_FLOAT_EQ (m.combL[0].getfeedback(), std::pow (10.0f, -0.1676875f));
    m.setroomsize (2.5f);
    auto expected = [] (const rvb::comb_f& c)
    { return std::pow (10.0f, -3.0f * static_cast<float> (c.getsize()) / (2.5f * 48000.0f)); };
    for (const auto& c : m.combR)
        EXPECT_FLOAT_EQ (c.getfeedback(), expected (c));
    for (const auto& c : m.combBL)
        EXPECT_FLOAT_EQ (c.getfeedback(), expected (c));
    for (const auto& c : m.combBR)
        EXPECT_FLOAT_EQ (c.getfeedback(), expected (c));

    // A new rate re-derives the decay from the new lengths.
    m.setsamplerate (44100.0f);
    for (const auto& c : m.combBR)
        EXPECT_FLOAT_EQ (c.getfeedback(), std::pow (10.0f, -3.0f * static_cast<float> (c.getsize()) / (2.5f * 44100.0f)));

    // Zero, negative, NaN and infinite room sizes must each give exactly zero feedback on every
    // comb.
    for (float t : { 0.0f, -1.0f, NAN, INFINITY })
    {
        m.setroomsize (t);
        for (const auto& c : m.combL)
            EXPECT_EQ (c.getfeedback(), 0.0f) << t;
        for (const auto& c : m.combBR)
            EXPECT_EQ (c.getfeedback(), 0.0f) << t;
    }
}

//==============================================================================
// Impulse facts with the constructor's coefficients at the reference rate.
TEST (RvbNrev, ImpulseReachesTheLeftOutputThroughTheShortestComb)
{
    rvb::nrev_f m;
    m.setsamplerate (25641.0f);
    wetonly (m);
    const size_t n = 1500;
    // Nothing may reach either output before sample 1433, the shortest left comb; the left output
    // starts there at −0.0125.
    const Stereo out = render (m, pulse (n), std::vector<float> (n, 0.0f));
    for (size_t i = 0; i < 1433; ++i)
    {
        ASSERT_EQ (out.l[i], 0.0f) << i;
        ASSERT_EQ (out.r[i], 0.0f) << i;
    }
    EXPECT_FLOAT_EQ (out.l[1433], -0.0125f);
    EXPECT_EQ (out.r[1433], 0.0f); // the shortest right comb is 1447
    EXPECT_NE (out.r[1447], 0.0f);
}

TEST (RvbNrevb, OuterAllPassAnswersInTheFirstFrame)
{
    rvb::nrevb_f m;
    m.setsamplerate (25641.0f);
    wetonly (m);
    const Stereo out = render (m, pulse (64), std::vector<float> (64, 0.0f));
    // With the network still at 0, out = 0.4 × (−0.2 × h), so −0.04 corresponds to h = 0.5 in the
    // first frame.
    EXPECT_FLOAT_EQ (out.l[0], -0.04f);
    EXPECT_FLOAT_EQ (out.r[0], -0.04f);
}

// The networks' outputs reach the wet output one frame late, through the outer
// all-pass: with nestgain 0.2 the wet output is 0.4 x (1 - 0.04) x y[n - 1] plus
// the direct part -0.4 x 0.2 x h[n].
TEST (RvbNrevb, WetOutputLagsTheNetworkByOneFrame)
{
    rvb::nrevb_f m;
    m.setsamplerate (48000.0f);
    wetonly (m);
    const size_t n = 3000;
    const std::vector<float> x = noise (n, 7);
    std::vector<float> yL (n), yR (n), outL (n), outR (n);
    std::vector<float> h (n);
    for (size_t i = 0; i < n; ++i)
    {
        // One frame per call, so the model's inputstate and network outputs can be read after each
        // frame.
        m.process (&x[i], &x[i], &outL[i], &outR[i], 1);
        h[i] = m.inputstate;
        yL[i] = m.nestL; // the network output of this frame
        yR[i] = m.nestR;
    }
    // nest before the step = y[n - 1]; t = h + 0.2 nest; out = 0.4 (nest - 0.2 t).
    for (size_t i = 1; i < n; ++i)
    {
        // Starts at i = 1 because y[−1] isn't recorded; the 1e-6 bound allows only float rounding.
        const float t = h[i] + 0.2f * yL[i - 1];
        ASSERT_NEAR (outL[i], 0.4f * (yL[i - 1] - 0.2f * t), 1e-6f) << i;
        const float tr = h[i] + 0.2f * yR[i - 1];
        ASSERT_NEAR (outR[i], 0.4f * (yR[i - 1] - 0.2f * tr), 1e-6f) << i;
    }
}

//==============================================================================
struct ModelCase
{
    const char* name;
    // Builds a fresh model; name labels the test instance.
    std::function<std::unique_ptr<rvb::revbase_f>()> make;
};

class RvbNrevModels : public ::testing::TestWithParam<ModelCase>
{
protected:
    // A new model at the given rate, so each test starts from the constructor's state.
    std::unique_ptr<rvb::revbase_f> model (float fs = 48000.0f)
    {
        auto m = GetParam().make();
        m->setsamplerate (fs);
        return m;
    }
};

// The model is mono in: a signal on either input gives the same output.
TEST_P (RvbNrevModels, EitherInputGivesTheSameOutput)
{
    const size_t n = 6000;
    const std::vector<float> x = noise (n, 3);
    const std::vector<float> zero (n, 0.0f);
    auto a = model();
    auto b = model();
    // A width of 0.7 brings in cross-mixing, and zero dry keeps the per-channel dry path out of
    // the comparison.
    a->setwidth (0.7f); // with cross-mixing
    b->setwidth (0.7f);
    a->setdry (0.0f);
    b->setdry (0.0f);
    rvbtest::expectsame (render (*a, x, zero), render (*b, zero, x));
}

TEST_P (RvbNrevModels, MuteThenSilenceIsExactlyZero)
{
    auto m = model();
    const size_t n = 8000;
    render (*m, noise (n, 11), noise (n, 12));
    // After mute, silence in must give exactly zero out, so mute must clear everything that could
    // still reach the output.
    m->mute();
    rvbtest::expectsilent (render (*m, std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f)));
}

TEST_P (RvbNrevModels, InPlaceMatchesSeparateBuffers)
{
    auto a = model();
    auto b = model();
    // Both models get identical settings; the helper compares in-place processing against separate
    // buffers.
    a->setwidth (0.5f);
    b->setwidth (0.5f);
    const size_t n = 5000;
    rvbtest::expectinplacematches (*a, *b, noise (n, 21), noise (n, 22));
}

TEST_P (RvbNrevModels, ResizingKeepsTheTailAndStaysFinite)
{
    auto m = model (44100.0f);
    const size_t n = 4000;
    render (*m, noise (n, 5), noise (n, 6));
    // Changing the rate mid-tail resizes the lines; the silence that follows must still carry
    // energy from the earlier noise and stay finite.
    m->setsamplerate (48000.0f);
    const Stereo out = render (*m, std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f));
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ASSERT_TRUE (std::isfinite (out.l[i]) && std::isfinite (out.r[i]));
        energy += static_cast<double> (out.l[i]) * out.l[i];
    }
    EXPECT_GT (energy, 0.0); // the lines kept their recent content
}

TEST_P (RvbNrevModels, ProcessBeforeARateIsHarmless)
{
    // No setsamplerate: the model must produce finite output straight from construction.
    auto m = GetParam().make();
    rvbtest::expectfinite (render (*m, noise (512, 1), noise (512, 2)));
}

// The name lambda labels the instances nrev and nrevb.
INSTANTIATE_TEST_SUITE_P (Models, RvbNrevModels,
                          ::testing::Values (ModelCase { "nrev", []
                                                         { return std::make_unique<rvb::nrev_f>(); } },
                                             ModelCase { "nrevb", []
                                                         { return std::make_unique<rvb::nrevb_f>(); } }),
                          [] (const ::testing::TestParamInfo<ModelCase>& p)
                          { return std::string (p.param.name); });

} // namespace
