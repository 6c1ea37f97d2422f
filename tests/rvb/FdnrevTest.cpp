/*
 * Tests for rvb::fdnrev_f, an eight-line feedback delay network in which each line is an all-pass
 * followed by a delay. A Hadamard step mixes the lines, and each line's feedback is set from rt60
 * and its trip length. They check prime line lengths and modulation room at 48 kHz, how size and
 * rate scale them, per-line gains, sign-alternating loop diffusion and the exact mixing matrix.
 * Behaviour tests cover non-positive counts, zero decay, clearing on rate or size change, LFO
 * phase with and without depth, mute matching a fresh model, and decay after corrupted state.
 */
#include "rvb/fdnrev.h"
#include "RvbTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using rvbtest::V;

// Exposes the mixing step to check it against the matrix rule.
struct Probe : rvb::fdnrev_f
{
    using fdnrev_f::hadamard8;
};

using rvbtest::noise;
using rvbtest::render;
using rvbtest::Stereo;

// Nominal lengths, excluding modulation room, of the eight delays and the eight all-passes.
V delaylengths (const rvb::fdnrev_f& r) { return rvbtest::nominallengths (r.linedelay); }
V allpasslengths (const rvb::fdnrev_f& r) { return rvbtest::nominallengths (r.lineallpass); }

//==============================================================================
TEST (RvbFdnrev, LineLengthsAt48000)
{
    rvb::fdnrev_f r;
    EXPECT_EQ (delaylengths (r), (V { 6373, 8929, 4621, 11027, 7297, 7829, 5381, 9643 }));
    EXPECT_EQ (allpasslengths (r), (V { 977, 1181, 1523, 1319, 1103, 1409, 647, 919 }));
    for (int k = 0; k < 8; ++k)
    {
        // 48 samples of modulation room at 48 kHz.
        EXPECT_EQ (r.linedelay[k].modsize, 48);
        EXPECT_EQ (r.lineallpass[k].modsize, 48);
    }
}

TEST (RvbFdnrev, DoubleSizeDoublesLinesButNotTheModulationRoom)
{
    rvb::fdnrev_f r;
    const V before = delaylengths (r);
    r.setsizefactor (2.0f);
    const V after = delaylengths (r);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_TRUE (rvb::isprime (after[static_cast<size_t> (k)]));
        // Doubled lengths are rounded to primes, so they may differ from exactly twice the old
        // length by up to 60.
        EXPECT_NEAR (after[static_cast<size_t> (k)], 2 * before[static_cast<size_t> (k)], 60) << "line " << k;
        EXPECT_EQ (r.linedelay[k].modsize, 48);
        EXPECT_EQ (r.lineallpass[k].modsize, 48);
    }
    r.setsamplerate (96000.0f);
    // 96 samples at 96 kHz.
    EXPECT_EQ (r.linedelay[0].modsize, 96); // the room follows the rate
}

TEST (RvbFdnrev, LineGainsFollowDecayTime)
{
    rvb::fdnrev_f r; // rt60 2 s
    // Line 0: (977 + 48) + (6373 + 48) = 7446 samples per trip.
    EXPECT_EQ (r.lineallpass[0].length + r.linedelay[0].length, 7446);
    // 96000 is 48000 Hz x 2 s; the per-trip gain 10^(-3 x 7446 / 96000) is scaled by the mixing
    // factor sqrt(1/8).
    EXPECT_NEAR (r.linedelay[0].getfeedback(), std::pow (10.0, -3.0 * 7446 / 96000.0) * std::sqrt (0.125), 1e-6);
    EXPECT_NEAR (r.linedelay[0].getfeedback(), 0.2069, 1e-4);
    for (int k = 1; k < 8; ++k) // longer lines lose more per trip
    {
        const float L = static_cast<float> (r.lineallpass[k].length + r.linedelay[k].length);
        EXPECT_NEAR (r.linedelay[k].getfeedback(), std::pow (10.0f, -3.0f * L / 96000.0f) * 0.35355339f, 1e-6f);
    }
    // A decay time of zero or below gives every line zero feedback.
    for (float x : { 0.0f, -1.0f })
    {
        r.setrt60 (x);
        for (const auto& d : r.linedelay)
            EXPECT_EQ (d.getfeedback(), 0.0f);
    }
}

TEST (RvbFdnrev, LoopDiffusionAlternatesSign)
{
    rvb::fdnrev_f r;
    r.setloopdiffusion (0.45f);
    for (int k = 0; k < 8; ++k)
    {
        // Even lines get +0.45, odd lines -0.45.
        const float expected = (k % 2 == 0) ? 0.45f : -0.45f;
        EXPECT_EQ (r.lineallpass[k].feedback, expected);
        // Target and current feedback change together, with no ramp.
        EXPECT_EQ (r.lineallpass[k].currentfeedback, expected);
    }
}

TEST (RvbFdnrev, MixingIsTheSylvesterHadamardMatrix)
{
    const float a[8] = { 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f, 64.0f, 128.0f }; // every sum is exact
    float r[8];
    Probe::hadamard8 (a, r);
    for (int k = 0; k < 8; ++k)
    {
        float expected = 0.0f;
        for (int j = 0; j < 8; ++j)
            expected += (__builtin_popcount (static_cast<unsigned> (k & j)) % 2 == 0 ? 1.0f : -1.0f) * a[j];
        EXPECT_EQ (r[k], expected) << "row " << k;
    }
    EXPECT_EQ (r[3], 1.0f - 2.0f - 4.0f + 8.0f + 16.0f - 32.0f - 64.0f + 128.0f); // + - - + + - - +
}

TEST (RvbFdnrev, NonPositiveCountWritesNothingAndKeepsState)
{
    const auto in = noise (2048, 7);
    rvb::fdnrev_f a, b;
    std::vector<float> oa (4, 9.0f), ob (4, 9.0f);
    // Counts 0 and -5 must leave the 9s untouched.
    a.process (in.data(), in.data(), oa.data(), ob.data(), 0);
    a.process (in.data(), in.data(), oa.data(), ob.data(), -5);
    EXPECT_EQ (oa, (std::vector<float> (4, 9.0f)));
    // ...and leave the state untouched, so a later render matches a fresh model.
    rvbtest::expectsame (render (a, in, in), render (b, in, in));
}

TEST (RvbFdnrev, ZeroDecayLeavesOnlyTheLineTails)
{
    rvb::fdnrev_f r;
    r.setdry (0.0f);
    r.setrt60 (0.0f);
    // The high-pass is off so it adds no tail of its own.
    r.setoutputhpf (0.0f);
    std::vector<float> in (72000, 0.0f);
    in[0] = 1.0f;
    const Stereo out = render (r, in, in);
    double early = 0.0;
    // The first 4800 frames, 0.1 s.
    for (size_t i = 0; i < 4800; ++i)
        early += static_cast<double> (out.l[i]) * out.l[i];
    EXPECT_GT (early, 1e-6); // the all-passes still ring once
    // Nothing re-enters the lines: once the all-passes' own loops (gain 0.6 per
    // trip) have died out the output is silent.
    for (size_t i = 60000; i < out.frames(); ++i)
        ASSERT_LT (std::fabs (out.l[i]) + std::fabs (out.r[i]), 1e-6f) << i;
}

TEST (RvbFdnrev, RateOrSizeChangeEmptiesTheNetwork)
{
    const auto in = noise (9600, 3);
    for (int change = 0; change < 2; ++change)
    {
        rvb::fdnrev_f r;
        render (r, in, in);
        // One run changes the rate, the other the size; either must clear every line and its
        // state.
        if (change == 0)
            r.setsamplerate (44100.0f);
        else
            r.setsizefactor (0.7f);
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (r.linedelay[k].z1, 0.0f);
            for (int j = 0; j < r.linedelay[k].length; ++j)
                ASSERT_EQ (r.linedelay[k].buffer[j], 0.0f);
            for (int j = 0; j < r.lineallpass[k].length; ++j)
                ASSERT_EQ (r.lineallpass[k].buffer[j], 0.0f);
        }
    }
}

TEST (RvbFdnrev, WithoutDepthTheLfosContributeNothing)
{
    // With depth 0 the phase of the LFOs must not matter: every modulated part
    // reads at its centre.
    const auto in = noise (20000, 11);
    rvb::fdnrev_f a, b;
    a.setlfodepth (0.0f);
    b.setlfodepth (0.0f);
    render (b, in, in);
    // Phases are set after mute, so only the LFO phase differs from a.
    b.mute();
    b.lfo1.re = 0.0f; // a quarter turn on
    b.lfo1.im = 1.0f;
    b.lfo2.re = -1.0f;
    b.lfo2.im = 0.0f;
    rvbtest::expectsame (render (a, in, in), render (b, in, in));
    // With depth the phase matters.
    rvb::fdnrev_f c;
    // Default depth: a quarter-turn phase offset alone must change the output.
    c.lfo1.re = 0.0f;
    c.lfo1.im = 1.0f;
    rvb::fdnrev_f d;
    EXPECT_NE (render (c, in, in).l, render (d, in, in).l);
}

TEST (RvbFdnrev, MuteRestoresTheFreshState)
{
    const auto in = noise (12000, 5);
    rvb::fdnrev_f a, b;
    render (a, in, in);
    a.mute();
    rvbtest::expectsame (render (a, in, in), render (b, in, in));
}

TEST (RvbFdnrev, DisturbedStateDecaysInsteadOfSpreading)
{
    rvb::fdnrev_f r;
    const auto in = noise (4800, 9);
    render (r, in, in);
    // A NaN in a delay, an infinity in an all-pass and an infinite DC-cut state.
    r.linedelay[3].buffer[10] = std::nanf ("");
    r.lineallpass[5].buffer[3] = INFINITY;
    r.dccutL.y1 = INFINITY;
    std::vector<float> silence (96000, 0.0f);
    const Stereo out = render (r, silence, silence);
    rvbtest::expectfinite (out);
    // After 2 s of silence the output must be finite and near zero.
    EXPECT_LT (std::fabs (out.l.back()) + std::fabs (out.r.back()), 1e-3f);
}

} // namespace
