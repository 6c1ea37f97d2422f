#include "rvb/strev.h"
#include "RvbTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using rvbtest::noise;
using rvbtest::render;
using rvbtest::Stereo;
using rvbtest::V;

//==============================================================================
TEST (RvbStrev, LengthsAt48000)
{
    rvb::strev_f m;
    m.setsamplerate (48000.0f);
    EXPECT_EQ ((V { m.inputap[0].getsize(), m.inputap[1].getsize(), m.inputap[2].getsize(), m.inputap[3].getsize() }),
               (V { 229, 172, 611, 446 }));
    EXPECT_EQ (m.tankmodap1.modsize, 51);
    EXPECT_EQ (m.tankmodap2.modsize, 51);
    EXPECT_EQ (m.tankmodap1.getsize(), 1083 + 51);
    EXPECT_EQ (m.tankmodap2.getsize(), 1464 + 51);
    EXPECT_EQ (m.tankap1.getsize(), 2903);
    EXPECT_EQ (m.tankap2.getsize(), 4283);
    EXPECT_EQ ((V { m.tankdelay1.getsize(), m.tankdelay2.getsize(), m.tankdelay3.getsize(), m.tankdelay4.getsize() }),
               (V { 7182, 5999, 6801, 5101 }));
    EXPECT_EQ (m.averagedelay, 6270);
    EXPECT_EQ (V (std::begin (m.tapL), std::end (m.tapL)), (V { 429, 4796, 3085, 3219, 3209, 301, 1719 }));
    EXPECT_EQ (V (std::begin (m.tapR), std::end (m.tapR)), (V { 569, 5849, 1980, 4311, 3404, 540, 195 }));
}

TEST (RvbStrev, SizeFactorScalesTheTankButNotTheModulationRoom)
{
    rvb::strev_f m;
    m.setsamplerate (48000.0f);
    m.setsizefactor (2.0f);
    EXPECT_EQ (m.tankdelay1.getsize(), static_cast<std::int32_t> (4453.0f * (96000.0f / 29761.0f)));
    EXPECT_EQ (m.tankmodap1.modsize, 51);
    // Every tap still lies inside its line.
    EXPECT_LE (m.tapL[1], m.tankdelay3.getsize());
    EXPECT_LE (m.tapR[1], m.tankdelay1.getsize());
}

TEST (RvbStrev, DecayFromRt60)
{
    rvb::strev_f m;
    // Before any rate, averagedelay is 0: decay 1 and decaydiffusion2 at its upper limit.
    EXPECT_EQ (m.decay, 1.0f);
    EXPECT_EQ (m.getdecaydiffusion2(), 0.5f);
    m.setsamplerate (48000.0f);
    EXPECT_NEAR (m.decay, 0.40563f, 1e-5f);
    EXPECT_EQ (m.getdecaydiffusion2(), 0.5f);
    EXPECT_EQ (m.tankmodap1.feedback, 0.5f);

    m.setrt60 (0.0f);
    EXPECT_EQ (m.decay, 0.0f);
    EXPECT_EQ (m.getdecaydiffusion2(), 0.25f);
    EXPECT_EQ (m.tankmodap2.currentfeedback, 0.25f);

    m.setrt60 (0.56f); // decay ~0.2: decaydiffusion2 = decay + 0.15 inside the limits
    EXPECT_NEAR (m.getdecaydiffusion2(), m.decay + 0.15f, 1e-6f);
    for (float bad : { -1.0f, NAN, INFINITY })
    {
        m.setrt60 (bad);
        EXPECT_EQ (m.decay, 0.0f) << bad;
    }
}

TEST (RvbStrev, SettersClampFrequenciesToTheFilterRate)
{
    rvb::strev_f m;
    m.setsamplerate (44100.0f);
    m.setoutputlpf (26000.0f);
    EXPECT_EQ (m.getoutputlpf(), 22050.0f);
    // A low-pass at Nyquist is designed stable.
    EXPECT_TRUE (m.outlpfL.isstable());
    EXPECT_TRUE (m.outlpfR.isstable());
    m.setdamp (-5.0f);
    EXPECT_EQ (m.getdamp(), 0.0f);
    m.setwander (3.0f);
    EXPECT_EQ (m.getwander(), 1.0f);
    m.setinputdiffusion1 (0.6f);
    EXPECT_EQ (m.inputap[1].getfeedback(), -0.6f);
    m.setdecaydiffusion1 (0.4f);
    EXPECT_EQ (m.tankap2.getfeedback(), -0.4f);
}

TEST (RvbStrev, SpinZeroFreezesBothLfos)
{
    rvb::strev_f m;
    m.setsamplerate (48000.0f);
    const size_t n = 2000;
    render (m, noise (n, 1), noise (n, 2));
    m.setspin (0.0f);
    EXPECT_EQ (m.getspin(), 0.0f);
    const float im1 = m.lfo1.im, im2 = m.lfo2.im;
    render (m, noise (n, 3), noise (n, 4));
    EXPECT_EQ (m.lfo1.im, im1);
    EXPECT_EQ (m.lfo2.im, im2);
    m.setspin (2.0f); // turning again from where they stopped
    render (m, noise (64, 5), noise (64, 6));
    EXPECT_NE (m.lfo1.im, im1);
}

// The taps read inside the tank: an impulse first reaches the left output
// through D3 at tapL[0] and the right output through D1 at tapR[0]; a tap of t
// reads the sample written t - 1 frames earlier.
TEST (RvbStrev, FirstArrivalsShowTheTaps)
{
    rvb::strev_f m;
    m.setsamplerate (48000.0f);
    m.setdry (0.0f);
    m.setwidth (1.0f);
    const size_t n = 1000;
    std::vector<float> x (n, 0.0f);
    x[0] = 1.0f;
    const Stereo out = render (m, x, x);
    EXPECT_EQ (signals::firstNonZero (out.l), 428);
    EXPECT_EQ (signals::firstNonZero (out.r), 568);
}

// Mono in: one channel carrying x gives exactly half the output of both
// channels carrying x, and either channel alone gives the same output. The
// modulation noise comes from a process-wide sequence, so each run restarts it.
TEST (RvbStrev, MonoInput)
{
    const size_t n = 9000;
    const std::vector<float> x = noise (n, 9);
    const std::vector<float> zero (n, 0.0f);
    auto run = [&] (const std::vector<float>& l, const std::vector<float>& r)
    {
        rvb::strev_f m;
        m.setsamplerate (48000.0f);
        m.setdry (0.0f);
        m.setwidth (0.6f);
        rvb::rand15reset();
        return render (m, l, r);
    };
    const Stereo both = run (x, x);
    const Stereo left = run (x, zero);
    const Stereo right = run (zero, x);
    rvbtest::expectsame (left, right);
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ASSERT_NEAR (left.l[i], 0.5f * both.l[i], 1e-6f) << i;
        ASSERT_NEAR (left.r[i], 0.5f * both.r[i], 1e-6f) << i;
        energy += static_cast<double> (both.l[i]) * both.l[i];
    }
    EXPECT_GT (energy, 1.0);
}

TEST (RvbStrev, MuteThenSilenceIsExactlyZero)
{
    rvb::strev_f m;
    m.setsamplerate (44100.0f);
    const size_t n = 20000;
    render (m, noise (n, 1), noise (n, 2));
    m.mute();
    EXPECT_EQ (m.lfo1.re, 1.0f);
    EXPECT_EQ (m.lfo1.im, 0.0f);
    EXPECT_EQ (m.tankmodap1.currentfeedback, m.tankmodap1.feedback);
    rvbtest::expectsilent (render (m, std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f)));
}

TEST (RvbStrev, InPlaceMatchesSeparateBuffers)
{
    const size_t n = 7000;
    const std::vector<float> xl = noise (n, 31), xr = noise (n, 32);
    rvb::strev_f a, b;
    a.setsamplerate (48000.0f);
    b.setsamplerate (48000.0f);
    rvbtest::expectinplacematches (a, b, xl, xr, []
                                   { rvb::rand15reset(); });
}

TEST (RvbStrev, BeforeARateOnlyTheDryPathPlays)
{
    rvb::strev_f m;
    m.setdry (0.5f);
    const std::vector<float> x = noise (300, 4);
    const Stereo out = render (m, x, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (out.l[i], 0.5f * x[i]);
}

} // namespace
