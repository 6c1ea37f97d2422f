/*
 * Tests the peaking EQ band against several references. Its coefficients are compared with a
 * double-precision cookbook design, and its gain at the centre is both computed and measured. The
 * tests also cover null records and too-low rates, redesign on a running filter, exact
 * pass-through at zero gain, and agreement between the sample, block and interleaved multi-band
 * forms. Other tests cover stability for bands at or past Nyquist, recovery from non-finite input,
 * the display frequency axis and band curve, and a three-band chain checked against sox's
 * equalizer. The helpers design through init and design, run a filter one sample at a time, and
 * make repeatable noise.
 */
#include "effects/EqFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Zero-fills the record, then initialises and designs it, and returns it by value. A nonzero
// design result fails the calling test without stopping it.
eq_filter designed (float fs, float f, float g, float bw)
{
    eq_filter filter {};
    eq_filter_init (&filter);
    EXPECT_EQ (eq_filter_design (&filter, fs, f, g, bw), 0);
    return filter;
}

/** The cookbook peaking design in double precision: the slow, obvious rule. */
struct Reference
{
    double b0, b1, b2, a1, a2;
};

// Alpha comes from the bandwidth in octaves: for bw = 1, alpha = sin(w0)·1/(2·√2) ≈ 0.354·sin(w0).
// A = 10^(g/40) is the square root of the linear gain, so g = 12 gives A ≈ 1.995. Every
// coefficient is divided by a0, and b1 equals a1, as in any peaking design.
Reference cookbook (double fs, double f, double g, double bw)
{
    const double w0 = 2.0 * pi * f / fs;
    const double alpha = std::sin (w0) * (std::pow (2.0, bw) - 1.0) / (2.0 * std::pow (2.0, bw / 2.0));
    const double A = std::pow (10.0, g / 40.0);
    const double a0 = 1.0 + alpha / A;
    return { (1.0 + alpha * A) / a0, -2.0 * std::cos (w0) / a0, (1.0 - alpha * A) / a0, -2.0 * std::cos (w0) / a0,
             (1.0 - alpha / A) / a0 };
}

/** Deterministic white noise in [-amp, amp). */
std::vector<float> noise (std::size_t n, float amp, std::uint32_t seed = 1)
{
    std::vector<float> v (n);
    for (auto& x : v)
    {
        // A linear congruential step that wraps at 2^32. The top 24 bits are divided by 2^23,
        // which gives [0, 2); subtracting 1 gives [-1, 1), and that is scaled by amp.
        seed = seed * 1664525u + 1013904223u;
        x = amp * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// Feeds one sample at a time through the same record, so the state carries from sample to sample.
std::vector<float> run (eq_filter& f, const std::vector<float>& in)
{
    std::vector<float> out (in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = eq_filter_process_sample (&f, in[i]);
    return out;
}

// Sum of squares from index from on, used to skip a filter's start-up transient.
double energy (const std::vector<float>& v, std::size_t from = 0)
{
    double e = 0.0;
    for (std::size_t i = from; i < v.size(); ++i)
        e += (double) v[i] * (double) v[i];
    return e;
}

/** The Q that gives the same alpha as a bandwidth in octaves. */
double qFromOctaves (double bw) { return std::sqrt (std::pow (2.0, bw)) / (std::pow (2.0, bw) - 1.0); }
} // namespace

//==============================================================================
struct DesignCase
{
    float fs, freq, gain, bw;
};

class EqDesign : public ::testing::TestWithParam<DesignCase>
{
};

TEST_P (EqDesign, CoefficientsMatchTheCookbookInDouble)
{
    const auto& c = GetParam();
    const auto f = designed (c.fs, c.freq, c.gain, c.bw);
    const auto r = cookbook (c.fs, c.freq, c.gain, c.bw);
    // Relative tolerance of 1e-6 for coefficients larger than 1, and absolute tolerance for the
    // others, so near-zero values such as b1 at a quarter of the rate are not judged by a
    // vanishing bound.
    auto near = [] (double got, double want)
    { return std::fabs (got - want) <= 1e-6 * std::max (1.0, std::fabs (want)); };
    EXPECT_PRED2 (near, f.b0, r.b0);
    EXPECT_PRED2 (near, f.b1, r.b1);
    EXPECT_PRED2 (near, f.b2, r.b2);
    EXPECT_PRED2 (near, f.a1, r.a1);
    EXPECT_PRED2 (near, f.a2, r.a2);
    EXPECT_EQ (f.fs, c.fs);
}

TEST_P (EqDesign, ResponseAtTheCentreIsTheGain)
{
    const auto& c = GetParam();
    const auto f = designed (c.fs, c.freq, c.gain, c.bw);
    // The computed response in dB at the centre must equal the gain to within 0.01 dB.
    EXPECT_NEAR (eq_filter_response_db (&f, c.freq), c.gain, 0.01);
}

TEST_P (EqDesign, MeasuredGainAtTheCentreIsTheGain)
{
    const auto& c = GetParam();
    auto f = designed (c.fs, c.freq, c.gain, c.bw);
    // Two seconds of a sine at amplitude 0.1. Only the second half counts, after the filter has
    // settled. For a steady sine, the energy ratio in dB equals the gain at that frequency.
    const std::size_t n = (std::size_t) c.fs * 2;
    std::vector<float> sine (n);
    for (std::size_t i = 0; i < n; ++i)
        sine[i] = 0.1f * (float) std::sin (2.0 * pi * c.freq * (double) i / c.fs);
    const auto out = run (f, sine);
    const double db = 10.0 * std::log10 (energy (out, n / 2) / energy (sine, n / 2));
    EXPECT_NEAR (db, c.gain, 0.05);
}

// The cases cover boosts and cuts from -30 to +15 dB, widths from 0.1 to 3 octaves, centres from
// 20 Hz to 16 kHz, and rates from 8 to 48 kHz.
INSTANTIATE_TEST_SUITE_P (Bands, EqDesign,
                          ::testing::Values (DesignCase { 44100, 125, 12, 0.8f }, DesignCase { 44100, 630, -6, 0.8f },
                                             DesignCase { 44100, 4165, 15, 0.1f }, DesignCase { 48000, 1000, -30, 2.0f },
                                             DesignCase { 48000, 20, 6, 0.5f }, DesignCase { 48000, 16000, 9, 1.0f },
                                             DesignCase { 8000, 1000, 12, 0.8f }, DesignCase { 22050, 3000, -12, 3.0f }));

//==============================================================================
TEST (EqFilter, NullRecordsAndLowRates)
{
    // A null record gives -1 from design and 0 from the sample and response calls. The block form
    // writes zeros over an output that was filled with 1.
    EXPECT_EQ (eq_filter_design (nullptr, 44100, 1000, 6, 1), -1);
    EXPECT_EQ (eq_filter_process_sample (nullptr, 0.5f), 0.0f);
    EXPECT_EQ (eq_filter_response_db (nullptr, 1000.0), 0.0f);
    std::vector<float> in (eqBlockFrames, 0.5f), out (eqBlockFrames, 1.0f);
    eq_filter_process (nullptr, in.data(), out.data());
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v)
                              { return v == 0.0f; }));

    auto f = designed (44100, 1000, 6, 1);
    const eq_filter before = f;
    // At 7999 Hz the design returns -2 and leaves every byte of the record as it was. At exactly
    // 8000 Hz the design is accepted and fs follows.
    EXPECT_EQ (eq_filter_design (&f, 7999, 500, 3, 1), -2);
    EXPECT_EQ (std::memcmp (&f, &before, sizeof f), 0);
    EXPECT_EQ (eq_filter_design (&f, 8000, 500, 3, 1), 0);
    EXPECT_EQ (f.fs, 8000.0f);
}

TEST (EqFilter, RedesignKeepsTheHistory)
{
    // After two samples the history is not zero. A redesign to another band must replace only the
    // coefficients, so x1 and y1 are unchanged.
    auto f = designed (44100, 1000, 6, 1);
    eq_filter_process_sample (&f, 0.5f);
    eq_filter_process_sample (&f, -0.25f);
    const float x1 = f.x1, y1 = f.y1;
    ASSERT_EQ (eq_filter_design (&f, 44100, 2000, -3, 0.5f), 0);
    EXPECT_EQ (f.x1, x1);
    EXPECT_EQ (f.y1, y1);
}

TEST (EqFilter, ZeroGainIsFlatAndTransparent)
{
    const auto axis = eq_frequency_axis();
    for (float fs : { 8000.0f, 44100.0f, 48000.0f })
        for (float freq : { 125.0f, 630.0f, 4165.0f })
        {
            // At 0 dB, A = 1, so the numerator equals the denominator. The test asserts this
            // exactly: b0 is 1, the response is 0.0 at every axis point, and the output equals the
            // input bit for bit.
            auto f = designed (fs, freq, 0.0f, 0.8f);
            EXPECT_EQ (f.b0, 1.0f);
            EXPECT_EQ (f.b1, f.a1);
            EXPECT_EQ (f.b2, f.a2);
            std::array<double, eqAxisPoints> response;
            eq_band_response (&f, axis, response);
            for (double v : response)
                ASSERT_EQ (v, 0.0) << fs << " " << freq;

            const auto in = noise (eqBlockFrames, 0.5f);
            std::vector<float> out (eqBlockFrames);
            eq_filter_process (&f, in.data(), out.data());
            for (int i = 0; i < eqBlockFrames; ++i)
                ASSERT_EQ (out[(size_t) i], in[(size_t) i]) << i;
        }
}

TEST (EqFilter, BlockSampleAndInterleavedStepsAgree)
{
    auto a = designed (48000, 1000, 9, 0.7f);
    auto b = a;
    const auto in = noise (eqBlockFrames, 0.5f);
    std::vector<float> blockOut (eqBlockFrames);
    // The block form must match the per-sample form bit for bit in its output and must leave an
    // identical record, state included.
    eq_filter_process (&a, in.data(), blockOut.data());
    const auto sampleOut = run (b, in);
    EXPECT_EQ (blockOut, sampleOut);
    EXPECT_EQ (std::memcmp (&a, &b, sizeof a), 0);

    // Three bands, each over the whole block in turn, against the interleaved form.
    eq_filter seq[2][3], fused[2][3];
    // seq runs each band over the whole block in place, one band after another. fused hands
    // per-channel pointer arrays of identical copies to the interleaved form. Gains are 3, 6 and 9
    // dB.
    const float freqs[3] = { 125, 630, 4165 };
    eq_filter* left[3];
    eq_filter* right[3];
    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 2; ++ch)
        {
            seq[ch][k] = designed (44100, freqs[k], 3.0f * (float) (k + 1), 0.8f);
            fused[ch][k] = seq[ch][k];
            (ch == 0 ? left : right)[k] = &fused[ch][k];
        }
    auto l = noise (eqBlockFrames, 0.5f, 3), r = noise (eqBlockFrames, 0.5f, 4);
    auto sl = l, sr = r;
    // Three blocks in a row, so the state carried between blocks is compared as well.
    for (int block = 0; block < 3; ++block)
    {
        for (int k = 0; k < 3; ++k)
        {
            eq_filter_process (&seq[0][k], sl.data(), sl.data());
            eq_filter_process (&seq[1][k], sr.data(), sr.data());
        }
        eq_filter_process_bands (left, right, 3, l.data(), r.data(), eqBlockFrames);
        ASSERT_EQ (l, sl);
        ASSERT_EQ (r, sr);
    }
}

//==============================================================================
// Fault: a band past Nyquist was designed as asked, and its poles left the unit
// circle. At 8000 Hz the default third band (4165 Hz) ran into NaN.
TEST (EqFilter, BandsPastNyquistAreDesignedBelowIt)
{
    // 3 rates × 3 centres × 2 gains × 3 widths gives 54 designs. Most centres are at or above half
    // the rate, for example 4165 Hz against 4000 Hz at 8 kHz.
    for (float fs : { 8000.0f, 16000.0f, 22050.0f })
        for (float freq : { 4165.0f, 8000.0f, 20000.0f })
            for (float gain : { -30.0f, 15.0f })
                for (float bw : { 0.1f, 0.8f, 4.0f })
                {
                    auto f = designed (fs, freq, gain, bw);
                    // Both poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
                    EXPECT_LT (std::fabs (f.a2), 1.0f) << fs << " " << freq << " " << gain << " " << bw;
                    // These two inequalities are the stability triangle for a second-order
                    // denominator.
                    EXPECT_LT (std::fabs (f.a1), 1.0f + f.a2) << fs << " " << freq << " " << gain << " " << bw;

                    // Two seconds of noise at amplitude 0.5. A peak below 20, forty times the
                    // input, keeps room for a 15 dB resonance while catching growth without bound.
                    const auto out = run (f, noise ((std::size_t) fs * 2, 0.5f));
                    float peak = 0.0f;
                    for (float v : out)
                        peak = std::max (peak, std::fabs (v));
                    EXPECT_TRUE (std::isfinite (peak));
                    EXPECT_LT (peak, 20.0f) << fs << " " << freq << " " << gain << " " << bw;
                }
    // At 44.1 kHz the highest centre the design allows still lies above 20 kHz.
    EXPECT_EQ (eq_max_design_frequency (44100.0f) > 20000.0f, true) << "the panel's range is unchanged at 44.1 kHz";
}

TEST (EqFilter, ANonFiniteInputLeavesNoTrace)
{
    // A NaN and then an infinity go into the sample form. The next 100 outputs and all four state
    // values must be finite, so the bad samples leave nothing in the history.
    auto f = designed (48000, 1000, 12, 1.0f);
    eq_filter_process_sample (&f, 0.1f);
    eq_filter_process_sample (&f, std::nanf (""));
    eq_filter_process_sample (&f, INFINITY);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (std::isfinite (eq_filter_process_sample (&f, 0.1f))) << i;
    EXPECT_TRUE (std::isfinite (f.y1) && std::isfinite (f.y2) && std::isfinite (f.x1) && std::isfinite (f.x2));

    // The block forms clear the state at the block's end.
    auto in = noise (eqBlockFrames, 0.1f);
    // The first block may carry the NaN at sample 500 into its output. After the state is cleared
    // at that block's end, the next, clean block must be wholly finite.
    in[500] = std::nanf ("");
    std::vector<float> out (eqBlockFrames);
    eq_filter_process (&f, in.data(), out.data());
    in[500] = 0.0f;
    eq_filter_process (&f, in.data(), out.data());
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v)
                              { return std::isfinite (v); }));

    // g copies f, so the right channel starts from the same state. Only the left record, which
    // received the infinity at frame 3, is checked afterwards.
    auto g = f;
    eq_filter* left[1] { &f };
    eq_filter* right[1] { &g };
    auto l = noise (eqBlockFrames, 0.1f), r = l;
    l[3] = INFINITY;
    eq_filter_process_bands (left, right, 1, l.data(), r.data(), eqBlockFrames);
    EXPECT_TRUE (std::isfinite (f.y1) && std::isfinite (f.x1));
}

//==============================================================================
TEST (EqAxis, AnchorsAndPointsBetween)
{
    const auto axis = eq_frequency_axis();
    // Each anchor sits at every tenth point. Points between anchors are geometric steps: from
    // 20000 to 24000 each step is 1.2^(1/10) ≈ 1.0184, which gives about 20368 and then 20743.
    for (int i = 0; i < eqNumAnchors; ++i)
        EXPECT_EQ (axis[(size_t) (10 * i)], eqAxisAnchors[(size_t) i]);
    EXPECT_EQ (axis[0], 16.0);
    EXPECT_EQ (axis[10], 20.0);
    EXPECT_EQ (axis[160], 630.0);
    EXPECT_EQ (axis[310], 20000.0);
    EXPECT_NEAR (axis[311], 20368.0, 1.0);
    EXPECT_NEAR (axis[312], 20743.0, 1.0);
    EXPECT_EQ (axis[320], 24000.0);
    for (int i = 1; i < eqAxisPoints; ++i)
        EXPECT_GT (axis[(size_t) i], axis[(size_t) i - 1]);
    // 125 Hz falls on point 90. Frequencies below or above the axis clamp to its first point (0)
    // and to point 320.
    EXPECT_EQ (eq_nearest_axis_point (axis, 125.0), 90);
    EXPECT_EQ (eq_nearest_axis_point (axis, 1.0), 0);
    EXPECT_EQ (eq_nearest_axis_point (axis, 30000.0), 320);
}

TEST (EqAxis, BandCurvePeaksAtItsCentre)
{
    const auto axis = eq_frequency_axis();
    // A 125 Hz band of +12 dB must peak exactly at point 90 of the axis, at its gain.
    const auto f = designed (44100, 125, 12, 0.8f);
    std::array<double, eqAxisPoints> response;
    eq_band_response (&f, axis, response);
    const auto peak = std::max_element (response.begin(), response.end());
    EXPECT_EQ (peak - response.begin(), 90);
    EXPECT_NEAR (*peak, 12.0, 0.01);
}

TEST (EqAxis, TailPastTwentyKilohertzKeepsItsDirection)
{
    const auto axis = eq_frequency_axis();
    struct Case
    {
        float fs, freq, gain, bw;
    };
    // Cases whose raw curve turns back above 20 kHz (the response is mirrored
    // about Nyquist at 44.1 kHz) as well as plain rising and falling tails.
    for (const Case& c : { Case { 44100, 20000, 12, 0.5f }, Case { 44100, 20000, -12, 0.5f }, Case { 44100, 16000, 12, 1.0f },
                           Case { 48000, 20000, 12, 0.3f }, Case { 32000, 12000, -9, 1.0f } })
    {
        const auto f = designed (c.fs, c.freq, c.gain, c.bw);
        std::array<double, eqAxisPoints> response;
        eq_band_response (&f, axis, response);
        // The step from point 310 to 311 sets the direction of the tail. Every later point must
        // keep moving that way, or stay level, even where the raw curve would fold back.
        const double step = response[311] - response[310];
        for (int i = 312; i < eqAxisPoints; ++i)
        {
            if (step > 0)
            {
                EXPECT_GE (response[(size_t) i], response[(size_t) i - 1]) << c.fs << " " << c.freq << " point " << i;
            }
            if (step < 0)
            {
                EXPECT_LE (response[(size_t) i], response[(size_t) i - 1]) << c.fs << " " << c.freq << " point " << i;
            }
        }
        // Before the tail the curve is the filter's own response.
        for (int i = 0; i <= 311; ++i)
            ASSERT_EQ (response[(size_t) i], (double) eq_filter_response_db (&f, axis[(size_t) i]));
    }
    // Without a record the curve is flat at exactly 0 dB.
    std::array<double, eqAxisPoints> flat;
    eq_band_response (nullptr, axis, flat);
    EXPECT_TRUE (std::all_of (flat.begin(), flat.end(), [] (double v)
                              { return v == 0.0; }));
}

//==============================================================================
// An independent reference: sox's "equalizer" effect with the same centre,
// the Q that matches the bandwidth in octaves and the same gain, three in a
// chain for the full EQ. sox's octave width form pre-warps differently, so the
// Q form is used.
TEST (EqFilter, ThreeBandsMatchSoxEqualizer)
{
    // The test is skipped, not failed, when the sox command cannot run.
    if (std::system ("sox --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";

    struct Band
    {
        float freq, gain, bw;
    };
    struct Case
    {
        float fs;
        Band bands[3];
    };
    const Case cases[] = {
        { 48000, { { 125, 6, 0.8f }, { 1000, 12, 1.0f }, { 4165, -9, 0.5f } } },
        { 44100, { { 63, -12, 2.0f }, { 630, 3, 0.8f }, { 12500, 15, 0.3f } } },
        { 8000, { { 200, 9, 1.5f }, { 1000, -30, 0.8f }, { 3000, 6, 0.4f } } },
    };

    // mkdtemp fills in the X's and creates a private directory for the raw float files.
    char dir[] = "/tmp/zun-eq-sox-XXXXXX";
    ASSERT_NE (mkdtemp (dir), nullptr);
    const std::string in = std::string (dir) + "/in.f32", out = std::string (dir) + "/out.f32";

    for (const auto& c : cases)
    {
        // Two seconds of low-level noise (amplitude 0.05), so the 15 dB boosts stay well inside
        // float range for both filters.
        const auto signal = noise ((std::size_t) c.fs * 2, 0.05f, 7);
        {
            std::ofstream f (in, std::ios::binary);
            f.write (reinterpret_cast<const char*> (signal.data()), (std::streamsize) (signal.size() * sizeof (float)));
        }

        char cmd[1024];
        // Raw 32-bit float mono in and out at the case's rate, with dither off (-D). Each band is
        // appended as an equalizer with its centre, a Q suffixed with q, and its gain. Three bands
        // fit in the 1024-character buffer.
        int len = std::snprintf (cmd, sizeof cmd, "sox -D -t f32 -r %d -c 1 %s -t f32 %s", (int) c.fs, in.c_str(), out.c_str());
        for (const auto& b : c.bands)
            len += std::snprintf (cmd + len, sizeof cmd - (size_t) len, " equalizer %.6f %.9fq %.6f", b.freq, qFromOctaves (b.bw), b.gain);
        ASSERT_EQ (std::system (cmd), 0) << cmd;

        std::vector<float> reference (signal.size());
        {
            std::ifstream f (out, std::ios::binary);
            f.read (reinterpret_cast<char*> (reference.data()), (std::streamsize) (reference.size() * sizeof (float)));
            // The read must return every sample, or the comparison would use zeros.
            ASSERT_EQ ((std::size_t) f.gcount(), reference.size() * sizeof (float));
        }

        // The three bands are applied in series, each designed fresh, in the same order as the sox
        // chain.
        auto ours = signal;
        for (const auto& b : c.bands)
        {
            auto f = designed (c.fs, b.freq, b.gain, b.bw);
            ours = run (f, ours);
        }

        std::vector<float> difference (signal.size());
        for (std::size_t i = 0; i < signal.size(); ++i)
            difference[i] = ours[i] - reference[i];
        // The energy of the difference relative to the signal, in dB, must be -50 dB or lower.
        const double db = 10.0 * std::log10 (energy (difference) / energy (signal));
        std::printf ("difference to sox at %d Hz: %.1f dB\n", (int) c.fs, db);
        EXPECT_LE (db, -50.0) << c.fs;
    }
    // The two files and the directory are removed after all cases. An assertion that fails earlier
    // returns before this point.
    std::remove (in.c_str());
    std::remove (out.c_str());
    rmdir (dir);
}
