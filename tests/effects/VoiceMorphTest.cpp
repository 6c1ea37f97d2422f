#include "effects/VoiceMorph.h"
#include "support/PitchEstimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Samples = std::vector<std::int16_t>;

constexpr double kRate = 48000.0; // the morph has no rate; tests read its output at this one
constexpr double kPi = 3.14159265358979323846;

Samples randomSamples (std::size_t n, unsigned seed, int amplitude = 32767)
{
    std::mt19937 gen (seed);
    std::uniform_int_distribution<int> d (-amplitude, amplitude);
    Samples s (n);
    for (auto& v : s)
        v = (std::int16_t) d (gen);
    return s;
}

/** Five harmonics of f0 with amplitudes 1/k, peaking near `peak`. */
Samples harmonicTone (std::size_t n, double f0, double peak = 12000.0)
{
    Samples s (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (int k = 1; k <= 5; ++k)
            v += std::sin (2.0 * kPi * f0 * k * (double) i / kRate) / k;
        s[i] = (std::int16_t) (peak / 1.6 * v);
    }
    return s;
}

Samples sine (std::size_t n, double f, double amplitude)
{
    Samples s (n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = (std::int16_t) (amplitude * std::sin (2.0 * kPi * f * (double) i / kRate));
    return s;
}

std::unique_ptr<morph_state> makeState (float pitchShift = 0.0f)
{
    auto st = std::make_unique<morph_state>();
    morph_init (st.get());
    st->pitchShift = pitchShift;
    return st;
}

/** Runs the whole signal through the vocoder hop by hop. */
Samples vocode (morph_state& st, const Samples& in)
{
    Samples out (in.size());
    for (std::size_t off = 0; off + morphHopSize <= in.size(); off += morphHopSize)
        EXPECT_EQ (morph_vocoder_hop (in.data() + off, out.data() + off, &st), morphHopSize);
    return out;
}

int largestJump (const Samples& s, std::size_t from = 0)
{
    int jump = 0;
    for (std::size_t i = from + 1; i < s.size(); ++i)
        jump = std::max (jump, std::abs ((int) s[i] - (int) s[i - 1]));
    return jump;
}
} // namespace

//==============================================================================
TEST (VoiceMorph, InitSetsTheDefaultsAndTheSymmetricWindow)
{
    morph_state st;
    std::memset (&st, 0x5a, sizeof (st));
    morph_init (&st);
    morph_init (nullptr);

    EXPECT_EQ (st.pitchShift, 0.0f);
    EXPECT_EQ (st.formant, 1.0f);
    EXPECT_EQ (st.robotLevel, 0.0f);
    EXPECT_EQ (st.echoLevel, 0.0f);
    EXPECT_EQ (st.inputFill, 0);
    EXPECT_EQ (st.echoIndex, 0);
    for (int i = 0; i < morphBlockSize; ++i)
    {
        ASSERT_EQ (st.inputBuffer[i], 0.0f);
        ASSERT_EQ (st.outputAccumulator[i], 0.0f);
        ASSERT_EQ (st.lastPhase[i], 0.0);
        ASSERT_EQ (st.sumPhase[i], 0.0);
        ASSERT_NEAR (st.window[i], 0.5 * (1.0 - std::cos (2.0 * kPi * i / 1023.0)), 1e-6) << i;
        ASSERT_NEAR (st.window[i], st.window[morphBlockSize - 1 - i], 1e-6) << i;
    }
    for (float v : st.echoRing)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (st.window[0], 0.0);
    EXPECT_LT (st.window[1023], 1e-12);
}

//==============================================================================
TEST (VoiceMorphSimple, SmallShiftsCopyTheBlock)
{
    const auto in = randomSamples (morphBlockSize, 1);
    for (float p : { 0.0f, 0.05f, -0.05f, 0.0999f, -0.0999f })
    {
        Samples out (morphBlockSize, 7);
        morph_shift_simple (in.data(), out.data(), p);
        EXPECT_EQ (out, in) << "p=" << p;
    }

    Samples out (morphBlockSize);
    morph_shift_simple (in.data(), out.data(), 0.1f);
    EXPECT_NE (out, in) << "a shift of exactly 0.1 is processed";
}

TEST (VoiceMorphSimple, OctaveUpReadsEverySecondSampleAndReplays)
{
    const auto in = randomSamples (morphBlockSize, 2);
    Samples out (morphBlockSize);
    morph_shift_simple (in.data(), out.data(), 12.0f);

    for (int i = 0; i < morphBlockSize; ++i)
        ASSERT_EQ (out[i], in[i < 512 ? 2 * i : 2 * i - 1024]) << i;
}

TEST (VoiceMorphSimple, OctaveDownInterpolatesHalfway)
{
    const auto in = randomSamples (morphBlockSize, 3);
    Samples out (morphBlockSize);
    morph_shift_simple (in.data(), out.data(), -12.0f);

    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (out[2 * i], in[i]) << i;
        const float a = in[i], b = in[i + 1];
        ASSERT_EQ (out[2 * i + 1], (std::int16_t) (int) (0.5f * (b - a) + a)) << i;
    }
}

// A harmonic tone keeps its shape and moves by the shift: its fundamental,
// measured within each output block, is 200 x 2^(p / 12) within 1 %. A shift
// up reads the block faster and starts it over at its end, so the measure
// takes the stretch before that seam (all of the block for a shift down),
// and looks within half an octave of the target.
class SimpleShiftPitch : public testing::TestWithParam<float>
{
};

TEST_P (SimpleShiftPitch, FundamentalMovesByTheShift)
{
    const float p = GetParam();
    const double ratio = std::pow (2.0, p / 12.0);
    const double expected = 200.0 * ratio;
    const auto stretch = (std::size_t) std::min (1024.0, std::floor (morphBlockSize / ratio));
    const auto in = harmonicTone (8 * morphBlockSize, 200.0);
    Samples out (morphBlockSize);

    for (int block = 0; block < 8; ++block)
    {
        morph_shift_simple (in.data() + block * morphBlockSize, out.data(), p);
        const double f0 = fundamentalByAutocorrelation (out.data(), stretch, kRate, expected / 1.41, expected * 1.41);
        EXPECT_NEAR (f0, expected, 0.01 * expected) << "p=" << p << " block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (VoiceMorph, SimpleShiftPitch, testing::Values (-12.0f, -5.0f, 3.0f, 12.0f));

//==============================================================================
TEST (VoiceMorphVocoder, HopCountFollowsTheShift)
{
    const std::pair<float, int> cases[] = {
        { -12.0f, 128 },
        { 12.0f, 512 },
        { 0.1f, 257 },
        { -0.1f, 254 },
        { 7.0f, 383 }, // 2^(7/12) x 256 = 383.6
        { -5.0f, 191 }, // 0.7492 x 256 = 191.8
    };
    for (auto [p, count] : cases)
        EXPECT_EQ (morph_hop_count (p), count) << "p=" << p;
}

// The vocoder shifts the pitch too: each bin's phase advances by its true
// frequency (expected advance plus the measured deviation) scaled by the
// synthesis stretch count / 256, so reading count samples back as 256 moves
// the fundamental by the shift. Measured within each output block once the
// overlap-add has settled, within 3 %. Without the scaling, +12 gave about
// 193 Hz and -12 about 209 Hz.
class ExportShiftPitch : public testing::TestWithParam<float>
{
};

TEST_P (ExportShiftPitch, FundamentalMovesByTheShift)
{
    const float p = GetParam();
    const double expected = 200.0 * std::pow (2.0, p / 12.0);
    constexpr int blocks = 16, settlingBlocks = 3;
    auto st = makeState (p);
    const auto out = vocode (*st, harmonicTone (blocks * morphBlockSize, 200.0));

    for (int block = settlingBlocks; block < blocks; ++block)
    {
        const double f0 = fundamentalByAutocorrelation (out.data() + block * morphBlockSize, morphBlockSize, kRate,
                                                        expected / 1.41, expected * 1.41);
        EXPECT_NEAR (f0, expected, 0.03 * expected) << "p=" << p << " block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (VoiceMorph, ExportShiftPitch, testing::Values (-12.0f, -5.0f, 5.0f, 12.0f));

// However long the vocoder runs, its synthesis phases stay in [-pi, pi].
TEST (VoiceMorphVocoder, AccumulatedPhaseStaysWrapped)
{
    auto st = makeState (7.0f);
    vocode (*st, harmonicTone (64 * morphHopSize, 200.0));
    for (int j = 0; j <= morphHalfSpectrum; ++j)
        ASSERT_LE (std::fabs (st->sumPhase[j]), kPi + 1e-9) << "bin " << j;
}

TEST (VoiceMorphVocoder, SmallShiftCopiesAndLeavesTheStateAlone)
{
    auto st = makeState (0.05f);
    st->formant = 1.7f;
    // Some history, so that an untouched state is not just a clean one.
    st->pitchShift = 5.0f;
    vocode (*st, randomSamples (6 * morphHopSize, 4));
    st->pitchShift = 0.05f;

    const auto before = std::make_unique<morph_state> (*st);
    const auto in = randomSamples (morphHopSize, 5);
    Samples out (morphHopSize);
    EXPECT_EQ (morph_vocoder_hop (in.data(), out.data(), st.get()), morphHopSize);
    EXPECT_EQ (out, in);
    EXPECT_EQ (std::memcmp (before.get(), st.get(), sizeof (morph_state)), 0);
}

TEST (VoiceMorphVocoder, NullStateReturnsZero)
{
    Samples in (morphHopSize, 1), out (morphHopSize, 2);
    EXPECT_EQ (morph_vocoder_hop (in.data(), out.data(), nullptr), 0);
    EXPECT_EQ (out, Samples (morphHopSize, 2));
}

// The analysis window needs four hops of input: the first three after init
// are silent, whatever the shift.
TEST (VoiceMorphVocoder, FirstThreeHopsAreSilent)
{
    for (float p : { -12.0f, 0.1f, 12.0f })
    {
        auto st = makeState (p);
        const auto out = vocode (*st, harmonicTone (8 * morphHopSize, 200.0));

        for (int i = 0; i < 3 * morphHopSize; ++i)
            ASSERT_EQ (out[i], 0) << "p=" << p << " sample " << i;
        EXPECT_NE (*std::max_element (out.begin() + 3 * morphHopSize, out.begin() + 4 * morphHopSize), 0) << "p=" << p;
    }
}

// The overlap-add can take a loud signal past the 16-bit range; it has to
// saturate there. Wrapped round, a peak flips sign: a jump of nearly the whole
// 16-bit range from one sample to the next, or a DC level read back as 9375.
TEST (VoiceMorphVocoder, LoudOutputSaturatesInsteadOfWrapping)
{
    struct Case
    {
        float pitchShift;
        bool dc;
        int largestMagnitude; // of the settled output
    };
    const Case cases[] = {
        { -12.0f, true, 32767 },
        { -5.0f, false, 32768 },
        { 0.1f, false, 32768 },
    };

    for (const auto& c : cases)
    {
        auto st = makeState (c.pitchShift);
        const auto in = c.dc ? Samples (64 * morphHopSize, 30000) : sine (64 * morphHopSize, 150.0, 30000.0);
        const auto out = vocode (*st, in);

        const auto [lo, hi] = std::minmax_element (out.begin() + 8 * morphHopSize, out.end());
        EXPECT_EQ (std::max (-(int) *lo, (int) *hi), c.largestMagnitude) << "p=" << c.pitchShift;
        EXPECT_LT (largestJump (out, 8 * morphHopSize), 40000) << "p=" << c.pitchShift;
    }
}

TEST (VoiceMorphVocoder, ResampleHopInterpolatesAndSaturates)
{
    float src[morphBlockSize];
    for (int i = 0; i < morphBlockSize; ++i)
        src[i] = (float) (i - 300) / 256.0f; // -1.17 .. 2.8: both ends leave 16 bits
    std::int16_t out[morphHopSize];

    morph_resample_hop (src, 512, out);
    for (int i = 0; i < morphHopSize; ++i)
    {
        const double v = (double) (2 * i - 300) / 256.0 * 32768.0;
        ASSERT_EQ (out[i], (std::int16_t) std::clamp (std::trunc (v), -32768.0, 32767.0)) << i;
    }

    // 128 samples stretched to 256: every odd output lies halfway, and the
    // last one holds the last source sample rather than reading past it.
    morph_resample_hop (src + 300, 128, out);
    for (int i = 0; i < morphHopSize - 1; ++i)
        ASSERT_EQ (out[i], (std::int16_t) (i / 2.0 / 256.0 * 32768.0)) << i;
    EXPECT_EQ (out[255], 127 * 128);

    // The last source sample is held, not read past.
    float two[2] = { 0.25f, 0.5f };
    morph_resample_hop (two, 1, out);
    EXPECT_EQ (out[255], 8192);
}

//==============================================================================
namespace
{
/** The transform as plainly as it can be written: bit reversal, then passes
    of length 2 .. 1024 whose twiddle factor starts at 1 and is advanced by
    complex multiplication with e^(-i 2 pi / length) (angle rounded to single
    precision, cosine and sine in double). */
void slowTransform (morph_complex* x)
{
    for (int i = 1, j = 0; i < morphBlockSize; ++i)
    {
        int bit = morphBlockSize >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }

    for (int len = 2; len <= morphBlockSize; len <<= 1)
    {
        const float angle = (float) (-6.2831854820251465 / len);
        const double stepRe = std::cos ((double) angle), stepIm = std::sin ((double) angle);
        for (int start = 0; start < morphBlockSize; start += len)
        {
            double wr = 1.0, wi = 0.0;
            for (int k = 0; k < len / 2; ++k)
            {
                morph_complex& a = x[start + k];
                morph_complex& b = x[start + k + len / 2];
                const double vr = b.re * wr - b.im * wi;
                const double vi = b.re * wi + b.im * wr;
                const morph_complex u = a;
                a = { u.re + vr, u.im + vi };
                b = { u.re - vr, u.im - vi };
                const double nextRe = wr * stepRe - wi * stepIm;
                wi = wr * stepIm + wi * stepRe;
                wr = nextRe;
            }
        }
    }
}
} // namespace

// The fast transform (tables, two butterflies at a time) gives the very bits
// of the plain one, forward and inverse.
TEST (VoiceMorphTransform, BitIdenticalToThePlainRecurrence)
{
    std::mt19937 gen (17);
    std::uniform_real_distribution<double> d (-30000.0, 30000.0);
    for (int trial = 0; trial < 3; ++trial)
    {
        std::vector<morph_complex> x (morphBlockSize);
        for (auto& c : x)
            c = { d (gen), trial == 0 ? 0.0 : d (gen) };

        auto fast = x, slow = x;
        morph_fft (fast.data());
        slowTransform (slow.data());
        ASSERT_EQ (std::memcmp (fast.data(), slow.data(), sizeof (morph_complex) * morphBlockSize), 0) << "trial " << trial;

        morph_ifft (fast.data());
        for (auto& c : slow)
            c.im = -c.im;
        slowTransform (slow.data());
        for (auto& c : slow)
            c = { c.re / 1024.0, c.im / 1024.0 };
        ASSERT_EQ (std::memcmp (fast.data(), slow.data(), sizeof (morph_complex) * morphBlockSize), 0) << "trial " << trial;
    }
}

//==============================================================================
TEST (VoiceMorphTransform, MatchesADirectTransformAndInverts)
{
    std::mt19937 gen (11);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<morph_complex> x (morphBlockSize);
    for (auto& c : x)
        c = { d (gen), d (gen) };

    auto spectrum = x;
    morph_fft (spectrum.data());

    for (int k : { 0, 1, 7, 255, 512, 777, 1023 })
    {
        double re = 0.0, im = 0.0;
        for (int n = 0; n < morphBlockSize; ++n)
        {
            const double a = -2.0 * kPi * (double) k * n / morphBlockSize;
            re += x[n].re * std::cos (a) - x[n].im * std::sin (a);
            im += x[n].re * std::sin (a) + x[n].im * std::cos (a);
        }
        // The twiddle steps start from single-precision angles.
        EXPECT_NEAR (spectrum[k].re, re, 1e-4) << k;
        EXPECT_NEAR (spectrum[k].im, im, 1e-4) << k;
    }

    morph_ifft (spectrum.data());
    for (int n = 0; n < morphBlockSize; ++n)
    {
        ASSERT_NEAR (spectrum[n].re, x[n].re, 1e-5) << n;
        ASSERT_NEAR (spectrum[n].im, -x[n].im, 1e-5) << "imaginary parts stay conjugated, " << n;
    }
}

//==============================================================================
TEST (VoiceMorphRobot, ShapesByTheClosedForm)
{
    struct Case
    {
        float level;
        std::int16_t in, out;
    };
    const Case cases[] = {
        { 0.009f, 32767, 32767 }, // below 0.01: untouched
        { 0.009f, -20000, -20000 },
        { 1.0f, 32767, 15794 }, // tanh(2) x 16383.5
        { 1.0f, -32768, -15794 },
        { 0.5f, 20000, 16507 },
        { 0.5f, -20000, -16507 },
        { 0.5f, 0, 0 },
    };

    for (const auto& c : cases)
    {
        Samples s (morphBlockSize, c.in);
        morph_robot (s.data(), c.level);
        EXPECT_EQ (s[0], c.out) << "level " << c.level << " in " << c.in;
        EXPECT_EQ (s[morphBlockSize - 1], c.out) << "the whole block is shaped";
    }
}

TEST (VoiceMorphRobot, NeverExceedsTheKnee)
{
    for (float level : { 0.1f, 0.5f, 1.0f })
    {
        auto s = randomSamples (morphBlockSize, 12);
        morph_robot (s.data(), level);
        const float knee = (1.0f - 0.5f * level) * 32767.0f;
        for (auto v : s)
            ASSERT_LE (std::abs ((int) v), knee) << level;
    }
}

//==============================================================================
TEST (VoiceMorphEcho, ImpulseRepeatsEvery4096SamplesWithFeedback)
{
    auto st = makeState();
    st->echoLevel = 0.5f;
    Samples s (4 * morphEchoLength, 0);
    s[0] = 10000;
    for (std::size_t off = 0; off < s.size(); off += morphHopSize)
        morph_echo (s.data() + off, st.get());

    EXPECT_EQ (s[0], 10000);
    EXPECT_EQ (s[4096], 5000);
    EXPECT_EQ (s[8192], 3000); // 0.6 x 10000 x 0.5
    EXPECT_EQ (s[12288], 1800);
    int others = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i % 4096 != 0 && s[i] != 0)
            ++others;
    EXPECT_EQ (others, 0);
    EXPECT_EQ (st->echoIndex, 0);
}

TEST (VoiceMorphEcho, LowLevelFreezesTheRing)
{
    auto st = makeState();
    st->echoLevel = 0.5f;
    Samples s (morphHopSize, 1000);
    morph_echo (s.data(), st.get());
    EXPECT_EQ (st->echoIndex, 256);

    st->echoLevel = 0.009f;
    const auto before = std::make_unique<morph_state> (*st);
    Samples quiet (morphHopSize, 1234);
    morph_echo (quiet.data(), st.get());
    EXPECT_EQ (quiet, Samples (morphHopSize, 1234));
    EXPECT_EQ (std::memcmp (before.get(), st.get(), sizeof (morph_state)), 0);

    morph_echo (nullptr, st.get()); // ignored
}

// A loud sample meeting a loud echo saturates. Wrapped, 30000 + 5000 gave
// -30536: a full-scale click.
TEST (VoiceMorphEcho, SumsSaturateInsteadOfWrapping)
{
    struct Case
    {
        std::int16_t first, later, expected;
    };
    const Case cases[] = {
        { 10000, 30000, 32767 }, // 30000 + 5000
        { -10000, -30000, -32768 },
        { 32767, 32767, 32767 },
        { 10000, 20000, 25000 }, // fits: a plain sum
    };

    for (const auto& c : cases)
    {
        auto st = makeState();
        st->echoLevel = 0.5f;
        Samples s (2 * morphEchoLength, 0);
        s[0] = c.first;
        s[morphEchoLength] = c.later;
        for (std::size_t off = 0; off < s.size(); off += morphHopSize)
            morph_echo (s.data() + off, st.get());
        EXPECT_EQ (s[morphEchoLength], c.expected) << c.first << " then " << c.later;
    }
}

TEST (VoiceMorph, SaturateTruncatesTowardZeroAndClamps)
{
    const std::pair<double, std::int16_t> cases[] = {
        { 0.0, 0 },
        { 1.9, 1 },
        { -1.9, -1 },
        { 32766.99, 32766 },
        { 32767.5, 32767 },
        { 35000.0, 32767 },
        { -32768.7, -32768 },
        { -1.0e12, -32768 },
        { 1.0 / 0.0, 32767 },
        { std::nan (""), 0 },
    };
    for (auto [v, expected] : cases)
        EXPECT_EQ (morph_saturate16 (v), expected) << v;
}

// Values no slider can give must still keep every function inside its
// buffers (the sanitizer build checks the reads and writes); a NaN shift
// copies.
TEST (VoiceMorph, ParametersOutsideTheirRangesStayInsideTheBuffers)
{
    const float nan = std::nanf (""), inf = HUGE_VALF;
    const auto in = randomSamples (4 * morphBlockSize, 21);

    for (float p : { nan, inf, -inf, 200.0f, -200.0f, 30.0f })
    {
        Samples out (morphBlockSize);
        morph_shift_simple (in.data(), out.data(), p);
        if (std::isnan (p))
        {
            EXPECT_EQ (out, Samples (in.begin(), in.begin() + morphBlockSize));
        }

        auto st = makeState (p);
        const auto voc = vocode (*st, in);
        if (std::isnan (p))
        {
            EXPECT_EQ (voc, in);
        }
        EXPECT_GE (morph_hop_count (p), 1) << p;
        EXPECT_LE (morph_hop_count (p), morphBlockSize) << p;
    }

    for (float formant : { nan, inf, -inf, -1.0f, 0.0f, 5.0f })
    {
        auto st = makeState (7.0f);
        st->formant = formant;
        vocode (*st, in);
    }

    for (float level : { nan, inf, 2.0f, 5.0f, 100.0f })
    {
        auto s = randomSamples (morphBlockSize, 22);
        morph_robot (s.data(), level);

        auto st = makeState();
        st->echoLevel = level;
        for (int hop = 0; hop < 20; ++hop)
            morph_echo (s.data() + (hop % 4) * morphHopSize, st.get());
        EXPECT_GE (st->echoIndex, 0);
        EXPECT_LT (st->echoIndex, morphEchoLength);
    }
}
