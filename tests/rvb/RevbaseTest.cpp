/*
 * Exercises revbase_f, the base the reverb models derive from, through CountingModel. This model
 * counts calls to the virtual applyrateandsize and mute hooks and forwards each to the base. The
 * tests check constructor defaults, rejected and accepted rates and sizes, wet and dry gains in
 * linear and dB form, the width split into wet1 and wet2, and the initial-delay lines. They also
 * check length scaling with and without prime rounding, clamping of frequencies and the stderr
 * config dump.
 */
#include "rvb/revbase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The smallest concrete model: counts the virtual hooks the base drives.
class CountingModel : public rvb::revbase_f
{
public:
    // Each call counts one re-derivation of lengths, then forwards to the base so its own work
    // still runs.
    void applyrateandsize() override
    {
        ++applied;
        revbase_f::applyrateandsize();
    }
    void mute() override
    {
        ++muted;
        revbase_f::mute();
    }
    // Does nothing; the tests drive the base's delay lines directly instead.
    void process (const float*, const float*, float*, float*, std::int32_t) override {}

    int applied = 0;
    int muted = 0;
};

TEST (RvbRevbase, ConstructorDefaults)
{
    CountingModel m;
    EXPECT_EQ (m.getsamplerate(), 48000.0f);
    EXPECT_EQ (m.getsizefactor(), 1.0f);
    EXPECT_EQ (m.getscaledsamplerate(), 48000.0f);
    EXPECT_EQ (m.getwet(), 1.0f);
    EXPECT_EQ (m.getdry(), 1.0f);
    EXPECT_EQ (m.getwetdb(), 0.0f);
    EXPECT_EQ (m.wet1, 1.0f);
    EXPECT_EQ (m.wet2, 0.0f);
    EXPECT_TRUE (m.getprimemode());
    EXPECT_FALSE (m.getmuteonchange());
    EXPECT_EQ (m.getinitialdelay(), 0);
    EXPECT_EQ (m.getreverbtype(), 0);
    EXPECT_EQ (m.getzero(), 0);
    EXPECT_EQ (m.applied, 0); // the constructor never re-derives lengths
}

TEST (RvbRevbase, RejectedRatesChangeNothing)
{
    CountingModel m;
    // 0, negative, NaN and infinite values must each be ignored by both setters, with no hook
    // called.
    for (float fs : { 0.0f, -1.0f, NAN, INFINITY })
    {
        m.setsamplerate (fs);
        m.setsizefactor (fs);
    }
    EXPECT_EQ (m.getsamplerate(), 48000.0f);
    EXPECT_EQ (m.getsizefactor(), 1.0f);
    EXPECT_EQ (m.applied, 0);
    EXPECT_EQ (m.muted, 0);
}

TEST (RvbRevbase, AcceptedRateReappliesAndMutesOnlyWhenAsked)
{
    CountingModel m;
    m.setsamplerate (44100.0f);
    EXPECT_EQ (m.getsamplerate(), 44100.0f);
    EXPECT_EQ (m.applied, 1);
    EXPECT_EQ (m.muted, 0);
    m.setmuteonchange (true);
    m.setsizefactor (2.0f);
    // The scaled rate is the rate times the size factor: 44100 × 2 = 88200.
    EXPECT_EQ (m.getscaledsamplerate(), 88200.0f);
    EXPECT_EQ (m.applied, 2);
    // With muteonchange on, the size change also calls mute once, on top of re-deriving lengths.
    EXPECT_EQ (m.muted, 1);
}

TEST (RvbRevbase, WetDryGains)
{
    CountingModel m;
    m.setwet (0.0f);
    EXPECT_EQ (m.getwet(), 0.0f);
    // A wet gain of 0 reports 2 dB rather than minus infinity.
    EXPECT_EQ (m.getwetdb(), 2.0f);
    m.setwetdb (-6.0f);
    // -6 dB gives 10^(-6/20) ≈ 0.501187. In the other direction, 0.5 gives 20·log10 0.5 ≈ -6.0206
    // dB.
    EXPECT_NEAR (m.getwet(), 0.501187f, 1e-6f);
    m.setdry (0.0f);
    EXPECT_EQ (m.getdrydb(), 2.0f);
    m.setdrydb (-6.0f);
    EXPECT_NEAR (m.getdry(), 0.501187f, 1e-6f);
    m.setdry (0.5f);
    EXPECT_NEAR (m.getdrydb(), -6.0206f, 1e-4f);
}

TEST (RvbRevbase, WidthSplitsWetGain)
{
    struct Case
    {
        float wet, width, wet1, wet2;
    };
    // Each case fits wet1 = wet·(width/2 + 0.5) and wet2 = wet·(1 − width)/2. For example, wet 2
    // and width 0.2 give 2·0.6 = 1.2 and 2·0.4 = 0.8.
    for (const Case& c : { Case { 1.0f, 0.8f, 0.9f, 0.1f }, Case { 1.0f, 1.0f, 1.0f, 0.0f },
                           Case { 0.5f, 0.0f, 0.25f, 0.25f }, Case { 2.0f, 0.2f, 1.2f, 0.8f } })
    {
        CountingModel m;
        m.setwet (c.wet);
        m.setwidth (c.width);
        EXPECT_NEAR (m.wet1, c.wet1, 1e-6f) << "width=" << c.width;
        EXPECT_NEAR (m.wet2, c.wet2, 1e-6f) << "width=" << c.width;
    }
}

TEST (RvbRevbase, InitialDelayInMilliseconds)
{
    CountingModel m;
    m.setinitialdelayms (0.1f);
    // 0.1 ms at 48000 Hz is 4.8 samples, which becomes 4. Reading it back in milliseconds gives
    // 4/48 ≈ 0.083333 ms.
    EXPECT_EQ (m.getinitialdelay(), 4);
    EXPECT_NEAR (m.getinitialdelayms(), 0.083333f, 1e-6f);
    EXPECT_EQ (m.wetdelayL.getsize(), 4);
    EXPECT_EQ (m.drydelayL.getsize(), 0);

    // The same milliseconds at 8000 Hz are no whole sample: all lines empty.
    m.setsamplerate (8000.0f);
    m.setinitialdelayms (0.1f);
    // At 8000 Hz the same 0.1 ms is 0.8 samples, which becomes 0.
    EXPECT_EQ (m.getinitialdelay(), 0);
    EXPECT_EQ (m.wetdelayL.getsize(), 0);
    EXPECT_EQ (m.wetdelayR.getsize(), 0);
    EXPECT_EQ (m.drydelayL.getsize(), 0);
    EXPECT_EQ (m.drydelayR.getsize(), 0);
}

TEST (RvbRevbase, NoInitialDelayKeepsTheLinesStorage)
{
    // A delay of 0 empties the lines but keeps their storage, and a later
    // delay starts from silence exactly as a freshly made line would.
    CountingModel m;
    m.setinitialdelay (50);
    for (int k = 0; k < 50; ++k)
        m.wetdelayL.process (1.0f);
    const float* storage = m.wetdelayL.buffer;

    m.setinitialdelay (0);
    EXPECT_EQ (m.wetdelayL.getsize(), 0);
    EXPECT_EQ (m.wetdelayL.buffer, storage) << "released, to be allocated again";
    EXPECT_EQ (m.wetdelayL.process (0.5f), 0.5f) << "an empty line passes its input";

    m.setinitialdelay (30);
    EXPECT_EQ (m.wetdelayL.buffer, storage);
    for (int k = 0; k < 30; ++k)
        ASSERT_EQ (m.wetdelayL.process (0.25f), 0.0f) << k;
    EXPECT_EQ (m.wetdelayL.process (0.0f), 0.25f);
}

TEST (RvbRevbase, InitialDelayFollowsRateInMilliseconds)
{
    CountingModel m;
    m.setinitialdelayms (10.0f);
    // The millisecond value is kept and re-applied on a rate change: 10 ms is 480 samples at 48000
    // Hz and 441 at 44100 Hz.
    EXPECT_EQ (m.getinitialdelay(), 480);
    m.setsamplerate (44100.0f);
    EXPECT_EQ (m.getinitialdelay(), 441);
}

TEST (RvbRevbase, NegativeInitialDelayDelaysDryPath)
{
    CountingModel m;
    // A negative delay of 100 samples delays the dry path instead of the wet one. A positive delay
    // of 50 then empties the dry lines and sizes the wet ones.
    m.setinitialdelay (-100);
    EXPECT_EQ (m.drydelayL.getsize(), 100);
    EXPECT_EQ (m.drydelayR.getsize(), 100);
    EXPECT_EQ (m.wetdelayL.getsize(), 0);
    EXPECT_EQ (m.wetdelayR.getsize(), 0);
    m.setinitialdelay (50);
    EXPECT_EQ (m.drydelayL.getsize(), 0);
    EXPECT_EQ (m.drydelayR.getsize(), 0);
    EXPECT_EQ (m.wetdelayL.getsize(), 50);
    EXPECT_EQ (m.wetdelayR.getsize(), 50);
}

TEST (RvbRevbase, MuteClearsInitialDelayLines)
{
    CountingModel m;
    // One sample is written into a 3-sample wet line, and mute must clear it before it would come
    // out.
    m.setinitialdelay (3);
    m.wetdelayL.process (1.0f);
    m.mute();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (m.wetdelayL.process (0.0f), 0.0f);
}

TEST (RvbRevbase, ScaledLengths)
{
    CountingModel m;
    struct Case
    {
        float length, factor;
        bool prime;
        std::int32_t expected;
    };
    // Prime mode moves 25 up to the prime 29 and 1433 × 1.5 up to 2153. Without it, 2149.5 becomes
    // 2149 and 10 × 0.25 = 2.5 becomes 2. Zero, negative, NaN and sub-1 inputs all give the
    // minimum length of 1.
    const Case cases[] = {
        { 25, 1, true, 29 },
        { 2, 1, true, 2 },
        { 1, 1, true, 1 },
        { 0.4f, 1, true, 1 },
        { 1433, 1.5f, true, 2153 },
        { 1433, 1.5f, false, 2149 },
        { 0, 1, false, 1 },
        { -5, 1, false, 1 },
        { 10, 0.25f, false, 2 },
        { NAN, 1, false, 1 },
    };
    for (const Case& c : cases)
    {
        m.setprimemode (c.prime);
        EXPECT_EQ (m.scaledprimelength (c.length, c.factor), c.expected)
            << c.length << " x " << c.factor << " prime=" << c.prime;
    }
    m.setprimemode (true);
    // The integer-length overloads must agree with the float cases above.
    EXPECT_EQ (m.scaledprimelength (std::int32_t { 25 }, 1.0f), 29);
    EXPECT_EQ (m.scaledlength (std::int32_t { 1433 }, 1.5f), 2149);
}

TEST (RvbRevbase, PrintConfigWritesRatiosToStderr)
{
    CountingModel m;
    m.setwetdb (-6.0f);
    m.setwidth (0.5f);
    ::testing::internal::CaptureStderr();
    // The dump must be exactly these three lines: the rate, the linear wet and dry gains, and the
    // width.
    m.printconfig();
    EXPECT_EQ (::testing::internal::GetCapturedStderr(),
               "*** revbase config ***\nFs = 48000.000000[Hz]\nWet 0.501187 Dry 1.000000 Width 0.500000\n");
}

TEST (RvbRevbase, ClampFrequency)
{
    CountingModel m;
    // Frequencies are clamped to the range 0 to half the rate. NaN gives 0, and at 8000 Hz the
    // ceiling drops to 4000 Hz.
    EXPECT_EQ (m.clampfrequency (-5.0f), 0.0f);
    EXPECT_EQ (m.clampfrequency (30000.0f), 24000.0f);
    EXPECT_EQ (m.clampfrequency (1000.0f), 1000.0f);
    EXPECT_EQ (m.clampfrequency (NAN), 0.0f);
    m.setsamplerate (8000.0f);
    EXPECT_EQ (m.clampfrequency (30000.0f), 4000.0f);
}

} // namespace
