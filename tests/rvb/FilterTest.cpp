/*
 * Unit tests for the filter building blocks: first-order sections, biquads, the DC blocker, the
 * LFO phasor and fractal noise. They pin design coefficients to known numbers, check steady-state
 * and limit responses, and check that subnormal and non-finite values are flushed instead of
 * staying in the state. Redesigning a section keeps its state. The noise tests call
 * rvb::rand15reset first where they compare sequences, because the sequence depends on the state
 * that call resets.
 */
#include "rvb/filter.h"
#include "RvbTestUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

//==============================================================================
TEST (RvbIir1st, LowpassCoefficientsAndStepResponse)
{
    rvb::iir_1st_f f;
    f.setlowpass (20000.0f, 48000.0f);
    // The expected values fit K = tan(π · 20000 / 48000) = tan 75° ≈ 3.732: K / (1 + K) ≈ 0.7887
    // and (K − 1) / (1 + K) ≈ 0.5774, and b1 + b2 = 1 − a2, matching the step settling at 1.
    EXPECT_NEAR (f.b1, 0.7886751f, 1e-6f);
    EXPECT_NEAR (f.b2, 0.7886751f, 1e-6f);
    EXPECT_NEAR (f.a2, -0.5773503f, 1e-6f);
    float y = 0.0f;
    for (int n = 0; n < 200; ++n)
        y = f.process (1.0f);
    EXPECT_NEAR (y, 1.0f, 1e-6f);
}

TEST (RvbIir1st, HighpassPassesStepEdgeThenDecays)
{
    rvb::iir_1st_f f;
    f.sethighpass (4.0f, 48000.0f);
    // With K = tan(π · 4 / 48000) ≈ 2.6e-4, 1 / (1 + K) ≈ 0.99974; from zero state, the first
    // output of a unit step is b1.
    EXPECT_NEAR (f.b1, 0.99974f, 1e-5f);
    EXPECT_NEAR (f.process (1.0f), 0.99974f, 1e-5f);
    float y = 1.0f;
    for (int n = 0; n < 48000; ++n)
        y = f.process (1.0f);
    EXPECT_LT (std::fabs (y), 0.01f);
}

TEST (RvbIir1st, SubnormalResultIsFlushed)
{
    rvb::iir_1st_f f;
    f.setlowpass (1000.0f, 48000.0f);
    // FLT_MIN / 4 is subnormal; the output must be exactly 0, and the stored state may not be left
    // subnormal either.
    const float y = f.process (FLT_MIN / 4.0f);
    EXPECT_EQ (y, 0.0f);
    EXPECT_TRUE (f.state == 0.0f || std::fpclassify (f.state) == FP_NORMAL);
}

TEST (RvbIir1st, RedesignKeepsState)
{
    rvb::iir_1st_f f;
    f.setlowpass (1000.0f, 48000.0f);
    f.process (1.0f);
    const float state = f.state;
    // Changing the cutoff must not clear the state, so coefficients can change mid-stream without
    // restarting the section.
    f.setlowpass (2000.0f, 48000.0f);
    EXPECT_EQ (f.state, state);
}

// A high-pass moved to 0 Hz must not keep its last state as a DC offset.
TEST (RvbIir1st, HighpassAtZeroHzLeavesNoOffset)
{
    rvb::iir_1st_f f;
    f.sethighpass (100.0f, 48000.0f);
    for (int n = 0; n < 100; ++n)
        f.process (1.0f);
    ASSERT_NE (f.state, 0.0f);
    f.sethighpass (0.0f, 48000.0f);
    // At 0 Hz the stored state must not reach the output, even right after the redesign.
    EXPECT_EQ (f.process (0.0f), 0.0f);
    EXPECT_EQ (f.process (0.0f), 0.0f);
    EXPECT_EQ (f.process (0.3f), 0.3f); // nothing to remove at 0 Hz: passes
}

TEST (RvbIir1st, UndesignedSectionPassesThrough)
{
    rvb::iir_1st_f f;
    EXPECT_EQ (f.process (0.7f), 0.7f);
}

//==============================================================================
TEST (RvbBiquad, AllpassDesignAndUnitEnergy)
{
    rvb::biquad_f ap;
    ap.setallpass (750.0f, 4.0f, 48000.0f);
    // An all-pass's numerator is its denominator reversed (b0 = a2, b1 = a1, b2 = 1), which gives
    // unit magnitude at every frequency and so unit impulse-response energy.
    EXPECT_EQ (ap.b0, ap.a2);
    EXPECT_EQ (ap.b1, ap.a1);
    EXPECT_NEAR (ap.b2, 1.0f, 1e-6f);
    EXPECT_NEAR (rvbtest::impulseenergy (48000, [&] (float x)
                                         { return ap.process (x); }),
                 1.0, 1e-4);
}

TEST (RvbBiquad, LowpassHasUnitDcGain)
{
    rvb::biquad_f lp;
    lp.setlowpass (1000.0f, 1.0f, 48000.0f);
    // b0 == b2 is the symmetric low-pass numerator; 4800 samples is 0.1 s at 48 kHz.
    EXPECT_EQ (lp.b0, lp.b2);
    float y = 0.0f;
    for (int n = 0; n < 4800; ++n)
        y = lp.process (1.0f);
    EXPECT_NEAR (y, 1.0f, 1e-4f);
}

TEST (RvbBiquad, ZeroDbShelvesAreFlat)
{
    rvb::biquad_f lo, hi;
    lo.setlowshelf (200.0f, 0.0f, 1.0f, 48000.0f);
    hi.sethighshelf (5000.0f, 0.0f, 0.5f, 48000.0f);
    for (const rvb::biquad_f* s : { &lo, &hi })
    {
        // At 0 dB the numerator must equal the denominator (b0 = 1, b1 = a1, b2 = a2), so the
        // section is exactly flat.
        EXPECT_NEAR (s->b0, 1.0f, 1e-6f);
        EXPECT_NEAR (s->b1, s->a1, 1e-6f);
        EXPECT_NEAR (s->b2, s->a2, 1e-6f);
    }
}

TEST (RvbBiquad, ShelfGainsAtBandEdges)
{
    // +12 dB low shelf: DC gain 12 dB, Nyquist gain 0 dB; the high shelf mirrored.
    rvb::biquad_f lo, hi;
    lo.setlowshelf (300.0f, 12.0f, 1.0f, 48000.0f);
    hi.sethighshelf (3000.0f, 12.0f, 1.0f, 48000.0f);
    // H(z) at z = 1: the ratio of coefficient sums, with the denominator taken as 1 + a1 z⁻¹ + a2
    // z⁻².
    auto dcgain = [] (const rvb::biquad_f& s)
    { return (s.b0 + s.b1 + s.b2) / (1.0f + s.a1 + s.a2); };
    // H(z) at z = −1, where the odd coefficients change sign; 12 dB is a linear gain of about
    // 3.98.
    auto nygain = [] (const rvb::biquad_f& s)
    { return (s.b0 - s.b1 + s.b2) / (1.0f - s.a1 + s.a2); };
    EXPECT_NEAR (20.0f * std::log10 (dcgain (lo)), 12.0f, 0.05f);
    EXPECT_NEAR (20.0f * std::log10 (nygain (lo)), 0.0f, 0.05f);
    EXPECT_NEAR (20.0f * std::log10 (dcgain (hi)), 0.0f, 0.05f);
    EXPECT_NEAR (20.0f * std::log10 (nygain (hi)), 12.0f, 0.05f);
}

TEST (RvbBiquad, NaNInputIsFlushedAndForgotten)
{
    rvb::biquad_f lp;
    lp.setlowpass (1000.0f, 1.0f, 48000.0f);
    // A NaN input gives 0 and must not stay in the state: after two zero samples, 100 unit samples
    // stay finite and the output climbs above 0.5.
    EXPECT_EQ (lp.process (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    lp.process (0.0f);
    lp.process (0.0f);
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE (std::isfinite (lp.process (1.0f)));
    EXPECT_GT (lp.process (1.0f), 0.5f);
}

//==============================================================================
TEST (RvbDccut, CoefficientAndDecayOfConstantInput)
{
    rvb::dccut_f dc;
    dc.setcutfreq (10.0f, 48000.0f);
    EXPECT_NEAR (dc.gain, 0.997735f, 1e-6f);
    // One second of constant input at this gain must decay the output below 1e-6.
    float y = 1.0f;
    for (int n = 0; n < 48000; ++n)
        y = dc.process (1.0f);
    EXPECT_LT (std::fabs (y), 1e-6f);
}

// The step as the models write it out: y = (x - x1) + gain * y1, state unflushed.
struct RawBlocker
{
    // gain comes from the tested blocker; x1 and y1 start at 0.
    float gain, x1 = 0.0f, y1 = 0.0f;
    float process (float x)
    {
        const float y = (x - x1) + gain * y1;
        x1 = x;
        // The unflushed y is stored; flush is applied only to the returned sample.
        y1 = y;
        return rvb::flush (y);
    }
};

TEST (RvbDccut, FiniteSignalsAreUnchangedByTheStateGuard)
{
    rvb::dccut_f dc;
    dc.setcutfreq (8.0f, 44100.0f);
    RawBlocker raw { dc.gain };
    for (int n = 0; n < 20000; ++n)
    {
        const float x = std::sin (0.01f * static_cast<float> (n)) * 0.8f + 0.3f + ((n % 1000 == 0) ? FLT_MIN / 8 : 0.0f);
        // ASSERT_EQ demands bit-identical output: the blocker's guard may not alter any finite
        // result over 20000 samples of a 0.8 sine on a 0.3 DC.
        ASSERT_EQ (dc.process (x), raw.process (x)) << "n=" << n;
    }
}

TEST (RvbDccut, OneNonFiniteInputDoesNotSilenceTheRest)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        rvb::dccut_f dc;
        dc.setcutfreq (10.0f, 48000.0f);
        for (int n = 0; n < 100; ++n)
            dc.process (std::sin (0.05f * static_cast<float> (n)));
        // NaN, +inf and −inf each give 0 after 100 warm-up samples; the unit sine that follows
        // must come back finite with a peak above 0.9, so the state was cleared, not left stuck.
        EXPECT_EQ (dc.process (bad), 0.0f);
        float peak = 0.0f;
        for (int n = 0; n < 1000; ++n)
        {
            const float y = dc.process (std::sin (0.05f * static_cast<float> (n)));
            ASSERT_TRUE (std::isfinite (y));
            peak = std::max (peak, std::fabs (y));
        }
        EXPECT_GT (peak, 0.9f) << "bad=" << bad;
    }
}

//==============================================================================
TEST (RvbLfo, QuarterRateGivesZeroOneZeroMinusOne)
{
    rvb::lfophasor_f lfo;
    // At fs / 4 the phasor turns 90° per step, and the first value is 0, so the outputs run 0, 1,
    // 0, −1.
    lfo.setfrequency (12000.0f, 48000.0f);
    const float expected[] = { 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f };
    for (float e : expected)
        EXPECT_NEAR (lfo.process(), e, 1e-6f);
}

TEST (RvbLfo, ZeroFrequencyStandsStill)
{
    rvb::lfophasor_f lfo;
    lfo.setfrequency (0.0f, 48000.0f);
    // At 0 Hz the per-step rotation is the identity (cosine 1, sine 0), so the phase never leaves
    // 0.
    EXPECT_EQ (lfo.cosine, 1.0f);
    EXPECT_EQ (lfo.sine, 0.0f);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ (lfo.process(), 0.0f);
}

TEST (RvbLfo, StaysOnTheUnitCircleAndMatchesSine)
{
    rvb::lfophasor_f lfo;
    const float f = 0.9f, fs = 48000.0f;
    lfo.setfrequency (f, fs);
    double maxerr = 0.0;
    // 500000 samples at 0.9 Hz is about 9.4 periods; after them the phasor's radius must still be
    // 1 within 1e-4.
    for (int n = 0; n < 500000; ++n)
    {
        const double expected = std::sin (2.0 * 3.14159265358979323846 * f / fs * n);
        maxerr = std::max (maxerr, std::fabs (lfo.process() - expected));
    }
    EXPECT_LT (maxerr, 2e-3);
    EXPECT_NEAR (std::hypot (lfo.re, lfo.im), 1.0, 1e-4);
}

TEST (RvbLfo, RenormalisesOnceEveryPeriodPlusTwoSteps)
{
    rvb::lfophasor_f lfo;
    lfo.setfrequency (1.0f, 48000.0f);
    int resets = 0;
    // Counts the steps where counter is back at 0: exactly three in 3 × 10002 steps.
    for (int n = 0; n < 3 * 10002; ++n)
    {
        lfo.process();
        if (lfo.counter == 0)
            ++resets;
    }
    EXPECT_EQ (resets, 3);
}

TEST (RvbLfo, CollapsedPhasorRestarts)
{
    rvb::lfophasor_f lfo;
    lfo.setfrequency (1.0f, 48000.0f);
    lfo.re = std::numeric_limits<float>::quiet_NaN();
    lfo.im = 0.0f;
    // A counter past period forces renormalisation on the next process; a NaN radius must restart
    // the phasor at phase 0 (re 1, im 0).
    lfo.counter = lfo.period + 1;
    lfo.process();
    EXPECT_EQ (lfo.re, 1.0f);
    EXPECT_EQ (lfo.im, 0.0f);
}

//==============================================================================
TEST (RvbFractalNoise, FirstSampleIsZeroAndAllSamplesInRange)
{
    rvb::rand15reset();
    rvb::fractalnoise_f noise;
    EXPECT_EQ (noise.process(), 0.0f);
    float lo = 0.0f, hi = 0.0f;
    double sumsq = 0.0;
    // Three 32768-sample tables; a sum of squares above 100 over 98303 samples is a mean square of
    // about 0.001, enough to rule out a pinned or silent output.
    for (int n = 1; n < 3 * 32768; ++n)
    {
        const float v = noise.process();
        ASSERT_GE (v, -1.0f);
        ASSERT_LE (v, 1.0f);
        lo = std::min (lo, v);
        hi = std::max (hi, v);
        sumsq += static_cast<double> (v) * v;
    }
    EXPECT_LT (lo, -0.1f);
    EXPECT_GT (hi, 0.1f);
    EXPECT_GT (sumsq, 100.0); // not pinned or silent
}

TEST (RvbFractalNoise, RegeneratesEveryTableLengthAndRepeatsFromRun)
{
    rvb::rand15reset();
    rvb::fractalnoise_f a;
    std::vector<float> first;
    for (int n = 0; n < 32768 + 5; ++n)
        first.push_back (a.process());
    // Index 32768 is the first sample of a regenerated table; its next sample must differ from the
    // first table's, since the sequence moved on.
    EXPECT_EQ (first[32768], 0.0f); // a regenerated table starts at 0 again
    EXPECT_NE (first[32769], first[1]);

    // After a reset, a new instance must reproduce every sample, so the output depends only on the
    // reset state.
    rvb::rand15reset();
    rvb::fractalnoise_f b;
    for (int n = 0; n < 32768 + 5; ++n)
        ASSERT_EQ (b.process(), first[static_cast<size_t> (n)]);
}

TEST (RvbFractalNoise, MuteForcesRegeneration)
{
    rvb::fractalnoise_f noise;
    for (int n = 0; n < 100; ++n)
        noise.process();
    noise.mute();
    // mute sets remaining to 0; the next process regenerates, returns the table's 0 and leaves
    // 32767 samples to go.
    EXPECT_EQ (noise.remaining, 0);
    EXPECT_EQ (noise.process(), 0.0f);
    EXPECT_EQ (noise.remaining, 32767);
}

} // namespace
