/*
 * Tests for rvb::earlyref_f, a stereo early-reflection model that plays a pattern of delayed,
 * weighted taps from one delay line per side, with cross delays, all-passes, output filters and a
 * dry/wet/width mix. They check construction at 48 kHz and how sample rate and size factor scale
 * tap delays and line lengths. With exposetaps the filters and mix are set neutral, so an impulse
 * response must equal the stored tap pattern frame for frame. Other tests cover width and dry
 * mixing, in-place processing, decay, mute, bad or empty input, filter stability at low rates, and
 * lines reserved through setmaxsizefactor. All audio goes through render, so state carries across
 * chunk boundaries as it does in the engines.
 */
#include "rvb/earlyref.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace
{

using signals::Stereo;
using signals::pulse;

// Models are run in 256-frame chunks, as the engines run them.
Stereo render (rvb::earlyref_f& er, const std::vector<float>& inL, const std::vector<float>& inR, int chunk = 256)
{
    // The chunk size matters for block-wise state; tests that check bit-exact output render both
    // sides with the same default of 256.
    return signals::renderModel (er, inL, inR, chunk);
}

// Filters out of the way, so the output shows the raw taps: diffusion all-pass
// at 0 Hz is the identity, a high-pass at 0 Hz and a low-pass at Nyquist pass.
void exposetaps (rvb::earlyref_f& er)
{
    // Call this after the rate, size and pattern are set: later setters may retune the filters,
    // and the final mute clears whatever those calls or earlier renders left in the lines.
    er.setdiffusionap (0.0f, 4.0f);
    er.setoutputhpf (0.0f);
    // The corner is read from the current rate, e.g. 24000 Hz at 48 kHz.
    er.setoutputlpf (er.getsamplerate() * 0.5f);
    // Dry 0, wet 1 and width 1 leave each output as only its own side's taps, which the impulse
    // test compares exactly.
    er.setdry (0.0f);
    er.setwet (1.0f);
    er.setwidth (1.0f);
    er.mute();
}

//==============================================================================
TEST (RvbEarlyref, ConstructionAt48000)
{
    rvb::earlyref_f er;
    EXPECT_EQ (er.getpresetnumber(), 0);
    EXPECT_EQ (er.tapcountL, 18);
    EXPECT_EQ (er.tapcountR, 18);
    EXPECT_EQ (static_cast<int> (er.tapdelayL[0]), 206); // 0.0043 s x 48000 = 206.4
    EXPECT_EQ (er.taplineL.length, 3835); // (int)(0.0797 x 48000 + 10)
    EXPECT_EQ (er.taplineR.length, static_cast<int> (0.0817f * 48000.0f + 10.0f));
    EXPECT_EQ (er.lrdelaysamples, 14); // 0.3 ms until the first rate or size change
    EXPECT_EQ (er.crossdelayLR.getsize(), 14);
    EXPECT_NEAR (er.getdry(), 0.8f, 1e-7f);
    EXPECT_NEAR (er.getwet(), 0.5f, 1e-7f);
    // The two wet gains, 0.3 and 0.2, add up to the wet level of 0.5.
    EXPECT_NEAR (er.wet1, 0.3f, 1e-6f);
    EXPECT_NEAR (er.wet2, 0.2f, 1e-6f);
    // Default output band: low-pass at 20 kHz, high-pass at 4 Hz.
    EXPECT_EQ (er.outputlpffreq, 20000.0f);
    EXPECT_EQ (er.outputhpffreq, 4.0f);
}

TEST (RvbEarlyref, SizeFactorStretchesTapsAndClearsLines)
{
    // The lines are filled with non-zero input first, so the zero check below shows that
    // setsizefactor clears them.
    rvb::earlyref_f er;
    const std::vector<float> noise (512, 0.5f);
    render (er, noise, noise);
    er.setsizefactor (2.0f);
    // 0.0043 s x 96000 = 412.8, truncated to 412.
    EXPECT_EQ (static_cast<int> (er.tapdelayL[0]), 412);
    // 0.0797 x 96000 + 10 = 7661.2, so the line holds 7661 samples.
    EXPECT_EQ (er.taplineL.length, static_cast<int> (0.0797f * 96000.0f + 10.0f));
    for (int k = 0; k < er.taplineL.length; ++k)
        ASSERT_EQ (er.taplineL.buffer[k], 0.0f);
}

TEST (RvbEarlyref, CrossDelayFollowsRate)
{
    struct Case
    {
        float fs;
        int samples;
    };
    // Each rate gives a fixed count; even 8000 Hz keeps one sample rather than zero.
    for (const Case& c : { Case { 44100.0f, 8 }, Case { 48000.0f, 9 }, Case { 96000.0f, 19 }, Case { 8000.0f, 1 } })
    {
        rvb::earlyref_f er;
        er.setsamplerate (c.fs);
        // Both cross lines must agree with lrdelaysamples.
        EXPECT_EQ (er.lrdelaysamples, c.samples) << c.fs;
        EXPECT_EQ (er.crossdelayLR.getsize(), c.samples) << c.fs;
        EXPECT_EQ (er.crossdelayRL.getsize(), c.samples) << c.fs;
    }
}

TEST (RvbEarlyref, PatternNumbersAndTapCounts)
{
    const std::map<int, std::pair<int, int>> counts = {
        { 0, { 18, 18 } },
        { 1, { 6, 6 } },
        { 2, { 4, 4 } },
        { 11, { 11, 11 } },
        { 12, { 12, 12 } },
        { 13, { 10, 12 } },
        { 14, { 11, 13 } },
        { 15, { 11, 10 } },
        { 16, { 12, 11 } },
        { 17, { 11, 11 } },
        { 18, { 11, 13 } },
        { 19, { 10, 11 } },
        { 20, { 12, 11 } },
        { 21, { 11, 11 } },
        { 22, { 10, 10 } },
    };
    rvb::earlyref_f er;
    // -3 to 29 covers negative numbers, the gap from 3 to 10, and numbers past 22.
    for (int p = -3; p < 30; ++p)
    {
        er.loadpresetreflection (p);
        const auto it = counts.find (p);
        // Any number missing from the table falls back to pattern 0, with 18 taps on each side.
        const int expected = it == counts.end() ? 0 : p;
        const auto c = counts.at (expected);
        EXPECT_EQ (er.getpresetnumber(), expected) << "p=" << p;
        EXPECT_EQ (er.tapcountL, c.first) << "p=" << p;
        EXPECT_EQ (er.tapcountR, c.second) << "p=" << p;
    }
}

TEST (RvbEarlyref, EveryStoredPatternFitsItsLines)
{
    // Every stored tap must be strictly positive and below 0.1 s.
    for (int k = 0; k < rvb::earlyrefpresetcount; ++k)
    {
        const rvb::earlyrefpattern& p = rvb::earlyrefpresettaps[k];
        for (int t = 0; t < p.countL; ++t)
        {
            EXPECT_GT (p.delayL[t], 0.0f);
            EXPECT_LT (p.delayL[t], 0.1f);
        }
        for (int t = 0; t < p.countR; ++t)
        {
            EXPECT_GT (p.delayR[t], 0.0f);
            EXPECT_LT (p.delayR[t], 0.1f);
        }
    }
}

//==============================================================================
// The impulse response with the filters out of the way is the tap pattern: a
// tap of d seconds and gain g gives g at frame (int)(d x size x rate).
struct TapCase
{
    float fs;
    float size;
    int pattern;
};

class RvbEarlyrefTaps : public ::testing::TestWithParam<TapCase>
{
};

TEST_P (RvbEarlyrefTaps, ImpulseShowsEveryTap)
{
    const TapCase& c = GetParam();
    rvb::earlyref_f er;
    er.setsamplerate (c.fs);
    er.setsizefactor (c.size);
    er.loadpresetreflection (c.pattern);
    exposetaps (er);
    const rvb::earlyrefpattern& p = rvb::findearlyrefpattern (c.pattern);

    // Samples per second of pattern time; e.g. size 2 at 48000 gives 96000, so a 0.0043 s tap
    // lands at frame 412.
    const float scaled = c.size * c.fs;
    auto expect = [&] (const float* delays, const float* gains, int count, size_t n)
    {
        std::vector<float> e (n, 0.0f);
        for (int k = 0; k < count; ++k)
            e[static_cast<size_t> (static_cast<int> (scaled * delays[k]))] += gains[k];
        return e;
    };
    // The 16 extra frames past the longer line keep every tap frame inside the vector.
    const size_t n = static_cast<size_t> (std::max (er.taplineL.length, er.taplineR.length)) + 16;
    const std::vector<float> zero (n, 0.0f);

    // Left impulse, right silent: the left output is the left taps exactly.
    const Stereo left = render (er, pulse (n), zero);
    const std::vector<float> eL = expect (p.delayL, p.gainL, p.countL, n);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR (left.l[i], eL[i], 1e-6f) << "fs=" << c.fs << " size=" << c.size << " frame " << i;

    // Clears the left-impulse run so none of it leaks into the right-side check.
    er.mute();
    const Stereo right = render (er, zero, pulse (n));
    const std::vector<float> eR = expect (p.delayR, p.gainR, p.countR, n);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR (right.r[i], eR[i], 1e-6f) << "fs=" << c.fs << " size=" << c.size << " frame " << i;
}

// The cases mix rates from 8000 to 192000 Hz, an odd rate of 25641, sizes 1 to 6, and patterns
// with unequal left and right tap counts.
INSTANTIATE_TEST_SUITE_P (Cases, RvbEarlyrefTaps,
                          ::testing::Values (TapCase { 48000.0f, 1.0f, 0 }, TapCase { 48000.0f, 2.0f, 0 },
                                             TapCase { 44100.0f, 2.0f, 2 }, TapCase { 8000.0f, 6.0f, 18 },
                                             TapCase { 96000.0f, 1.0f, 13 }, TapCase { 192000.0f, 3.0f, 21 },
                                             TapCase { 25641.0f, 1.5f, 14 }, TapCase { 32000.0f, 4.0f, 1 },
                                             TapCase { 48000.0f, 1.0f, 19 }, TapCase { 11025.0f, 5.0f, 22 }));

TEST (RvbEarlyref, FirstTapOfPatternZeroAt48000SizeTwo)
{
    rvb::earlyref_f er;
    er.setsizefactor (2.0f);
    exposetaps (er);
    const Stereo out = render (er, pulse (1024), std::vector<float> (1024, 0.0f));
    // Before frame 412 the delay line has given nothing, so the output must be exactly zero.
    for (int i = 0; i < 412; ++i)
        ASSERT_EQ (out.l[static_cast<size_t> (i)], 0.0f) << i;
    // 0.841 is the gain of pattern 0's first tap, reached with no filtering.
    EXPECT_NEAR (out.l[412], 0.841f, 1e-6f);
}

//==============================================================================
TEST (RvbEarlyref, WidthOneKeepsSidesApartWidthZeroCrossFeeds)
{
    const size_t n = 8192;
    const std::vector<float> zero (n, 0.0f);
    rvb::earlyref_f er;
    er.setsamplerate (48000.0f);
    er.setdry (0.0f);
    er.setwidth (1.0f);
    // Right-only input with width 1 must leave the left output exactly zero.
    const Stereo apart = render (er, zero, pulse (n));
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ (apart.l[i], 0.0f) << i;

    er.setwidth (0.0f);
    // Mute clears the previous impulse so only the width-0 run is measured.
    er.mute();
    const Stereo crossed = render (er, zero, pulse (n));
    double energyL = 0.0, energyR = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        energyL += double (crossed.l[i]) * crossed.l[i];
        energyR += double (crossed.r[i]) * crossed.r[i];
    }
    EXPECT_GT (energyL, 0.1 * energyR); // the cross-fed right side is heard on the left
}

TEST (RvbEarlyref, DryPathAndInPlaceProcessing)
{
    const size_t n = 3000;
    std::vector<float> inL (n), inR (n);
    for (size_t i = 0; i < n; ++i)
    {
        inL[i] = std::sin (0.01f * static_cast<float> (i));
        inR[i] = std::cos (0.023f * static_cast<float> (i));
    }
    // a renders into separate buffers; b processes the same input in place, in the same 256-frame
    // chunks.
    rvb::earlyref_f a, b;
    const Stereo out = render (a, inL, inR);
    std::vector<float> ioL = inL, ioR = inR;
    for (size_t off = 0; off < n; off += 256)
    {
        // The last chunk is short: 3000 - 11 x 256 = 184 frames.
        const int k = static_cast<int> (std::min<size_t> (256, n - off));
        b.process (ioL.data() + off, ioR.data() + off, ioL.data() + off, ioR.data() + off, k);
    }
    // Output must be bit-identical, so processing may not read an input sample after writing it.
    EXPECT_EQ (ioL, out.l);
    EXPECT_EQ (ioR, out.r);

    // Before the first tap only the dry signal (0.8) and the cross path arrive.
    EXPECT_NEAR (out.l[0], 0.8f * inL[0], 1e-6f);
}

TEST (RvbEarlyref, SilenceAfterSoundDecaysAndMuteClearsLines)
{
    rvb::earlyref_f er;
    er.setsamplerate (48000.0f);
    const size_t n = 48000;
    std::vector<float> loud (n), quiet (n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        loud[i] = ((i * 7919u) % 2001u) / 1000.0f - 1.0f;
    render (er, loud, loud);
    const Stereo tail = render (er, quiet, quiet);
    float late = 0.0f;
    // Only the second half-second of the silent render is checked, giving the reflections time to
    // die out.
    for (size_t i = 24000; i < n; ++i)
        late = std::max ({ late, std::fabs (tail.l[i]), std::fabs (tail.r[i]) });
    EXPECT_LT (late, 1e-3f);

    // Fill the lines again so the zero check after mute means something.
    render (er, loud, loud);
    er.mute();
    for (const rvb::delayline_f* line : { &er.taplineL, &er.taplineR })
        for (int k = 0; k < line->length; ++k)
            ASSERT_EQ (line->buffer[k], 0.0f);
    // Mute also clears filter state, not only the tap lines.
    EXPECT_EQ (er.crossapL.y1, 0.0f);
    EXPECT_EQ (er.diffusionapR.x1, 0.0f);
}

TEST (RvbEarlyref, NothingWrittenForNonPositiveCount)
{
    rvb::earlyref_f er;
    float in[4] = { 1, 1, 1, 1 };
    float out[4] = { 9, 9, 9, 9 };
    er.process (in, in, out, out, 0);
    // A negative count must behave like zero: the output keeps its 9s.
    er.process (in, in, out, out, -5);
    EXPECT_EQ (out[0], 9.0f);
}

TEST (RvbEarlyref, WithoutTapsTheOtherPathsStillRender)
{
    rvb::earlyref_f er;
    // With no taps left, the dry, cross and filter paths must still write finite values over the
    // 9s.
    er.freereflection();
    std::vector<float> in (64, 0.5f), outL (64, 9.0f), outR (64, 9.0f);
    er.process (in.data(), in.data(), outL.data(), outR.data(), 64);
    for (float v : outL)
    {
        EXPECT_TRUE (std::isfinite (v));
        EXPECT_LT (std::fabs (v), 2.0f); // written, not left as it was
    }
}

TEST (RvbEarlyref, NegativeOrNaNTapDelaysReadTheCurrentInput)
{
    rvb::earlyref_f er;
    const float d[] = { -0.01f, std::numeric_limits<float>::quiet_NaN(), 0.001f };
    const float g[] = { 0.5f, 0.25f, 1.0f };
    // The same delays and gains go to both sides: a negative delay, a NaN delay and 0.001 s.
    er.loadReflection (d, g, d, g, 3, 3);
    EXPECT_EQ (er.taplineL.length, 58); // (int)(48 + 10)
    exposetaps (er);
    const Stereo out = render (er, pulse (100), std::vector<float> (100, 0.0f));
    // Both bad delays read the current input, so frame 0 holds 0.5 + 0.25.
    EXPECT_NEAR (out.l[0], 0.75f, 1e-6f);
    // 0.001 s x 48000 = 48, so the valid tap appears at frame 48 with gain 1.
    EXPECT_NEAR (out.l[48], 1.0f, 1e-6f);
}

// Low rates clamp the default 20 kHz output low-pass to exactly Nyquist; the
// model must stay bounded there for as long as it runs.
TEST (RvbEarlyref, StaysBoundedAtEveryRateWithDefaultFilters)
{
    for (float fs : { 8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 40000.0f })
    {
        rvb::earlyref_f er;
        er.setsamplerate (fs);
        er.setoutputlpf (20000.0f);
        er.setoutputhpf (fs); // clamped to Nyquist too
        // Each clamped output filter must keep |a2| below 1 at every rate.
        for (const rvb::iir_1st_f* f : { &er.outlpfL, &er.outlpfR, &er.outhpfL, &er.outhpfR })
            EXPECT_LT (std::fabs (f->a2), 1.0f) << "fs=" << fs;
        // Three seconds of input per rate.
        const size_t n = static_cast<size_t> (fs) * 3;
        std::vector<float> in (n);
        for (size_t i = 0; i < n; ++i)
            in[i] = (i & 1) ? -0.9f : 0.9f;
        // 1024-frame chunks here.
        const Stereo out = render (er, in, in, 1024);
        float peak = 0.0f;
        for (size_t i = 0; i < n; ++i)
            peak = std::max ({ peak, std::fabs (out.l[i]), std::fabs (out.r[i]) });
        EXPECT_LT (peak, 4.0f) << "fs=" << fs;
    }
}

TEST (RvbEarlyref, NonFiniteInputPassesAndTheModelRecovers)
{
    rvb::earlyref_f er;
    er.setsamplerate (48000.0f);
    const size_t n = 16384;
    std::vector<float> in (n);
    for (size_t i = 0; i < n; ++i)
        in[i] = std::sin (0.02f * static_cast<float> (i));
    // A NaN and an infinity in the input, back to back.
    in[100] = std::numeric_limits<float>::quiet_NaN();
    in[101] = std::numeric_limits<float>::infinity();
    const Stereo out = render (er, in, in);
    // From frame 8000 on, every output sample must be finite again.
    for (size_t i = 8000; i < n; ++i)
    {
        ASSERT_TRUE (std::isfinite (out.l[i])) << i;
        ASSERT_TRUE (std::isfinite (out.r[i])) << i;
    }
    float peak = 0.0f;
    // The last 2000 frames must still carry the sine, not silence.
    for (size_t i = n - 2000; i < n; ++i)
        peak = std::max (peak, std::fabs (out.l[i]));
    EXPECT_GT (peak, 0.3f);
}

} // namespace

// Lines reserved for the largest size keep their buffers through pattern and
// size changes, and sound exactly like lines sized for each pattern.
TEST (Earlyref, ReservedLinesKeepTheirBuffersAndTheSound)
{
    rvb::earlyref_f reserved, plain;
    // Asked before the rate is set, so the reservation is sized at 44100 Hz for size 6.
    reserved.setmaxsizefactor (6.0f);
    reserved.setsamplerate (44100.0f);
    plain.setsamplerate (44100.0f);
    // The buffer addresses are kept to check below that no line is reallocated.
    const float* bufferL = reserved.taplineL.buffer;
    const float* bufferR = reserved.taplineR.buffer;
    const std::int32_t length = reserved.taplineL.length;
    EXPECT_GE (length, plain.taplineL.length);

    const auto in = pulse (20000);
    // The sizes include 6.0, the reserved maximum.
    for (auto [pattern, size] : { std::pair { 14, 6.0f }, { 2, 1.0f }, { 21, 3.5f }, { 0, 2.0f } })
    {
        for (auto* er : { &reserved, &plain })
        {
            er->loadpresetreflection (pattern);
            er->setsizefactor (size);
        }
        // After each pattern and size change the reserved lines keep their address and length.
        EXPECT_EQ (reserved.taplineL.buffer, bufferL) << pattern;
        EXPECT_EQ (reserved.taplineR.buffer, bufferR) << pattern;
        EXPECT_EQ (reserved.taplineL.length, length) << pattern;

        // The longer reserved lines must not change the sound: both models give the same output.
        const auto a = render (reserved, in, in);
        const auto b = render (plain, in, in);
        ASSERT_EQ (a.l, b.l) << pattern;
        ASSERT_EQ (a.r, b.r) << pattern;
    }

    // A rate change re-sizes the reservation for the new rate.
    reserved.setsamplerate (88200.0f);
    // If the length is about t x rate + 10, doubling the rate gives about 2 x length - 10, the
    // bound checked here.
    EXPECT_GE (reserved.taplineL.length, 2 * length - 10);
    // A fresh model has a maximum size factor of 0.
    EXPECT_EQ (rvb::earlyref_f().getmaxsizefactor(), 0.0f) << "no reservation unless asked";
}
