#include "effects/ReverbEarefDSP.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using signals::firstNonZero;
using signals::impulse;
using signals::noise;
using signals::render; // in 1024-frame blocks, as the dispatcher runs it
using signals::silence;
using signals::Stereo;

void wetOnly (ReverbEarefDSP& e)
{
    e.setParameter (earefDryLevel, 0.0f);
    e.setParameter (earefWetLevel, 100.0f);
}
} // namespace

//==============================================================================
TEST (ReverbEarefDSP, ParameterTableMatchesTheProgramsAndDefaults)
{
    for (std::uint32_t i = 0; i < numEarefParameters; ++i)
    {
        EXPECT_GE (earefDefaults[i], earefParameters[i].minimum) << earefParameters[i].name;
        EXPECT_LE (earefDefaults[i], earefParameters[i].maximum) << earefParameters[i].name;
    }
    EXPECT_EQ (earefParameters[earefProgram].maximum, (float) earefPrograms.size() - 1.0f);
    EXPECT_STREQ (earefPrograms[(std::size_t) earefDefaults[earefProgram]].name, "Concert Venue");
}

TEST (ReverbEarefDSP, FirstBlockAppliesTheDefaults)
{
    ReverbEarefDSP e (48000.0);
    EXPECT_EQ (e.getDryLevel(), 0.0f) << "levels stay 0 until the first block";
    EXPECT_EQ (e.getAppliedParameter (earefDryLevel), -1.0f);

    render (e, silence (1024));
    EXPECT_EQ (e.getDryLevel(), 0.8f);
    EXPECT_EQ (e.getEarlyLevel(), 0.2f);
    const auto& m = e.getModel();
    EXPECT_EQ (m.getpresetnumber(), 0);
    EXPECT_EQ (m.sizefactor, 2.0f);
    EXPECT_EQ (m.width, 1.0f);
    EXPECT_EQ (m.wet1, 1.0f);
    EXPECT_EQ (m.wet2, 0.0f);
    EXPECT_EQ (m.dry, 0.0f) << "the model adds no dry signal of its own";
    EXPECT_EQ (m.outputhpffreq, 50.0f);
    EXPECT_EQ (m.outputlpffreq, 10000.0f);
    EXPECT_EQ (m.lrdelaysamples, 9) << "0.2 ms at 48000 Hz";
}

// Every program row loads its pattern; the whole part of the value picks the row.
TEST (ReverbEarefDSP, ProgramRowsLoadTheirPatterns)
{
    const std::pair<float, std::int32_t> cases[] = {
        { 0.0f, 2 },
        { 1.0f, 18 },
        { 2.0f, 0 },
        { 3.0f, 19 },
        { 4.0f, 1 },
        { 5.0f, 13 },
        { 6.0f, 14 },
        { 7.0f, 21 },
        { 7.9f, 21 },
        { 4.5f, 1 },
    };

    for (auto [program, pattern] : cases)
    {
        ReverbEarefDSP e (48000.0);
        e.setParameter (earefProgram, program);
        render (e, silence (1024));
        EXPECT_EQ (e.getModel().getpresetnumber(), pattern) << "program " << program;
        EXPECT_EQ ((int) e.getModel().tapgainL.size(), rvb::findearlyrefpattern (pattern).countL);
    }
}

// A list without a selection reports -1; neither it nor any value outside the
// table may index it: the pattern in use stays.
TEST (ReverbEarefDSP, ProgramOutsideTheTableKeepsTheCurrentPattern)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (float bad : { -1.0f, -100.0f, 8.0f, 8.5f, 1.0e9f, nan, inf, -inf })
    {
        ReverbEarefDSP e (48000.0);
        e.setParameter (earefProgram, 4.0f); // pattern 1
        render (e, silence (1024));

        e.setParameter (earefProgram, bad);
        const auto out = render (e, noise (2048, 3));
        EXPECT_EQ (e.getModel().getpresetnumber(), 1) << "program " << bad;
        EXPECT_EQ (e.getModel().tapgainL.size(), 6u) << "program " << bad;
        for (float v : out.l)
            ASSERT_TRUE (std::isfinite (v)) << "program " << bad;
    }
}

//==============================================================================
// An impulse through the wet path shows the first taps at pattern delay x
// Size / 10 x rate, truncated to whole samples.
struct TapCase
{
    float program, size;
    double rate;
    long firstLeft, firstRight;
};

class EarefFirstTaps : public testing::TestWithParam<TapCase>
{
};

TEST_P (EarefFirstTaps, ImpulseArrivesAtTheScaledPatternDelay)
{
    const auto c = GetParam();
    ReverbEarefDSP e (c.rate);
    wetOnly (e);
    e.setParameter (earefProgram, c.program);
    e.setParameter (earefSize, c.size);
    e.setParameter (earefLowCut, 0.0f); // neither output filter may hide the onset
    e.setParameter (earefHighCut, 16000.0f);

    const auto out = render (e, impulse (8192));
    EXPECT_EQ (firstNonZero (out.l), c.firstLeft);
    EXPECT_EQ (firstNonZero (out.r), c.firstRight);
}

INSTANTIATE_TEST_SUITE_P (ReverbEarefDSP, EarefFirstTaps, testing::Values (
                                                              // Concert Venue (pattern 0) at Size 20: 0.0043 s x 2 x 48000 = 412.8, 0.0053 s -> 508.8
                                                              TapCase { 2.0f, 20.0f, 48000.0, 412, 508 },
                                                              // Concert Venue at Size 10: 206.4 and 254.4
                                                              TapCase { 2.0f, 10.0f, 48000.0, 206, 254 },
                                                              // Elevator Pitch (pattern 1) at Size 10: 0.0199 s -> 955.2, 0.0209 s -> 1003.2
                                                              TapCase { 4.0f, 10.0f, 48000.0, 955, 1003 },
                                                              // Abrupt Echo (pattern 2) at Size 60, 44100 Hz: 0.009 x 264600 = 2381.4, 0.0098 -> 2593.08
                                                              TapCase { 0.0f, 60.0f, 44100.0, 2381, 2593 },
                                                              // Home Studio (pattern 21) at Size 35: 0.004474 x 168000 = 751.6, 0.007729 -> 1298.5
                                                              TapCase { 7.0f, 35.0f, 48000.0, 751, 1298 }));

//==============================================================================
TEST (ReverbEarefDSP, WetZeroPassesTheDryInputExactlyScaled)
{
    const auto in = noise (3000, 7);

    for (float dry : { 0.0f, 30.0f, 80.0f, 100.0f })
    {
        ReverbEarefDSP e (48000.0);
        e.setParameter (earefDryLevel, dry);
        e.setParameter (earefWetLevel, 0.0f);
        const auto out = render (e, in, 1000);
        const auto gain = (float) (dry / 100.0);

        for (std::size_t i = 0; i < in.l.size(); ++i)
        {
            ASSERT_EQ (out.l[i], in.l[i] * gain) << "dry " << dry << " frame " << i;
            ASSERT_EQ (out.r[i], in.r[i] * gain) << "dry " << dry << " frame " << i;
        }
    }
}

TEST (ReverbEarefDSP, DryAndWetZeroGiveSilence)
{
    ReverbEarefDSP e (48000.0);
    e.setParameter (earefDryLevel, 0.0f);
    e.setParameter (earefWetLevel, 0.0f);
    const auto out = render (e, noise (4096, 1));
    EXPECT_EQ (firstNonZero (out.l), -1);
    EXPECT_EQ (firstNonZero (out.r), -1);
}

// Block by block with 256-frame chunks gives exactly what the model gives for
// the whole signal at once, set up by hand the way the parameter rules say.
TEST (ReverbEarefDSP, OutputIsTheDryMixPlusTheModelsReflections)
{
    const auto in = noise (4096, 11);
    ReverbEarefDSP e (44100.0);
    e.setParameter (earefDryLevel, 65.0f);
    e.setParameter (earefWetLevel, 35.0f);
    e.setParameter (earefProgram, 5.0f);
    e.setParameter (earefSize, 33.0f);
    e.setParameter (earefWidth, 70.0f);
    e.setParameter (earefLowCut, 120.0f);
    e.setParameter (earefHighCut, 6000.0f);
    const auto out = render (e, in, 1000);

    rvb::earlyref_f m;
    m.setdry (0.0f);
    m.setwetdb (0.0f);
    m.setsamplerate (44100.0f);
    m.loadpresetreflection (13);
    m.setsizefactor (3.3f);
    m.setwidth (0.7f);
    m.setoutputhpf (120.0f);
    m.setoutputlpf (6000.0f);
    auto ref = silence (in.l.size());
    m.process (in.l.data(), in.r.data(), ref.l.data(), ref.r.data(), (std::int32_t) in.l.size());

    for (std::size_t i = 0; i < in.l.size(); ++i)
    {
        ASSERT_FLOAT_EQ (out.l[i], in.l[i] * 0.65f + ref.l[i] * 0.35f) << i;
        ASSERT_FLOAT_EQ (out.r[i], in.r[i] * 0.65f + ref.r[i] * 0.35f) << i;
    }
}

//==============================================================================
// Width 100 keeps the sides apart; below 100 part of each side is cross-fed
// (after the 0.2 ms cross delay), above 100 it is fed in inverted.
TEST (ReverbEarefDSP, WidthControlsTheCrossFeed)
{
    struct Case
    {
        float width;
        float wet1, wet2;
    };
    const Case cases[] = { { 100.0f, 1.0f, 0.0f }, { 50.0f, 0.75f, 0.25f }, { 150.0f, 1.25f, -0.25f } };

    for (auto c : cases)
    {
        ReverbEarefDSP e (48000.0);
        wetOnly (e);
        e.setParameter (earefWidth, c.width);
        e.setParameter (earefLowCut, 0.0f);
        const auto out = render (e, impulse (4096, 1.0f, 0.0f)); // left input only

        EXPECT_FLOAT_EQ (e.getModel().wet1, c.wet1) << c.width;
        EXPECT_FLOAT_EQ (e.getModel().wet2, c.wet2) << c.width;

        if (c.wet2 == 0.0f)
        {
            EXPECT_EQ (firstNonZero (out.r), -1) << "no cross-feed at width " << c.width;
        }
        else
        {
            // The left input reaches the right output through the cross delay
            // alone, long before the first left tap (412 samples).
            EXPECT_EQ (firstNonZero (out.r), 9) << c.width;
            EXPECT_EQ (out.r[9] > 0.0f, c.wet2 > 0.0f) << "sign of the cross-feed at width " << c.width;
        }
        EXPECT_EQ (firstNonZero (out.l), 412) << c.width;
    }
}

//==============================================================================
// A Low Cut of 0 turns the high-pass into a plain pass: whatever it held must
// not stay behind as a constant offset once the input falls silent.
TEST (ReverbEarefDSP, LowCutZeroLeavesNoFrozenOffset)
{
    ReverbEarefDSP e (48000.0);
    wetOnly (e);
    Stereo dc { std::vector<float> (8192, 0.5f), std::vector<float> (8192, 0.5f) };
    render (e, dc); // the 50 Hz high-pass now holds state

    e.setParameter (earefLowCut, 0.0f);
    render (e, dc);
    const auto tail = render (e, silence (48000));

    for (std::size_t i = 40000; i < tail.l.size(); ++i)
    {
        ASSERT_LT (std::fabs (tail.l[i]), 1.0e-6f) << i;
        ASSERT_LT (std::fabs (tail.r[i]), 1.0e-6f) << i;
    }
}

// After a rate change the output filters keep their cut-offs in Hz: the
// engine responds as one built at the new rate.
TEST (ReverbEarefDSP, RateChangeKeepsTheFilterCutOffs)
{
    for (double rate : { 96000.0, 44100.0, 8000.0 })
    {
        ReverbEarefDSP moved (48000.0);
        ReverbEarefDSP fresh (rate);
        for (auto* e : { &moved, &fresh })
        {
            wetOnly (*e);
            e->setParameter (earefLowCut, 150.0f);
            e->setParameter (earefHighCut, 3000.0f);
        }
        render (moved, silence (1024));
        moved.setSampleRate (rate);
        EXPECT_EQ (moved.getSampleRate(), rate);
        render (fresh, silence (1024));

        const auto a = render (moved, impulse (8192));
        const auto b = render (fresh, impulse (8192));
        for (std::size_t i = 0; i < a.l.size(); ++i)
        {
            ASSERT_EQ (a.l[i], b.l[i]) << rate << " Hz, frame " << i;
            ASSERT_EQ (a.r[i], b.r[i]) << rate << " Hz, frame " << i;
        }
    }
}

TEST (ReverbEarefDSP, NonPositiveRatesAreIgnored)
{
    ReverbEarefDSP e (44100.0);
    for (double bad : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        e.setSampleRate (bad);
        EXPECT_EQ (e.getSampleRate(), 44100.0);
        EXPECT_EQ (e.getModel().samplerate, 44100.0f);
    }
}

TEST (ReverbEarefDSP, ResetClearsTheReflectionsButKeepsParameters)
{
    ReverbEarefDSP e (48000.0);
    wetOnly (e);
    e.setParameter (earefLowCut, 0.0f);
    render (e, noise (1024, 5));
    e.reset();
    const auto out = render (e, silence (4096));
    // Only the output filters' one-sample states remain, and they die out at once.
    for (std::size_t i = 16; i < out.l.size(); ++i)
        ASSERT_LT (std::fabs (out.l[i]), 1.0e-6f) << i;
    EXPECT_EQ (e.getDryLevel(), 0.0f);
    EXPECT_EQ (e.getEarlyLevel(), 1.0f);
}
