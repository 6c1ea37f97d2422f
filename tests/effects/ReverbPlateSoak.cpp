// Long renders of the plate engine, labelled "soak": the parameter extremes of
// every algorithm at the rate corners, and ten minutes of noise at 48000 Hz with
// the defaults.
#include "effects/ReverbPlateDSP.h"
#include "support/ReverbSoak.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace
{
/** One corner of the parameter ranges; the dry-wet mix stays at its default. */
struct Extremes
{
    const char* name;
    float decay, dampen, lowCut, highCut, width, predelay;
};

const Extremes extremes[] = {
    { "BrightLong", 10.0f, 16000.0f, 0.0f, 16000.0f, 150.0f, 100.0f },
    { "DarkLong", 10.0f, 1000.0f, 200.0f, 1000.0f, 50.0f, 100.0f },
    { "BrightShort", 0.1f, 16000.0f, 0.0f, 16000.0f, 150.0f, 0.0f },
    { "DarkShort", 0.1f, 1000.0f, 200.0f, 1000.0f, 50.0f, 0.0f },
};

using Corner = std::tuple<double, int, int>; // rate, algorithm, row of extremes

class ReverbPlateExtremes : public ::testing::TestWithParam<Corner>
{
};

TEST_P (ReverbPlateExtremes, FiniteBoundedAndDecaying)
{
    const auto [rate, algorithm, row] = GetParam();
    const Extremes& x = extremes[row];
    ReverbPlateDSP e (48000.0);
    e.setSampleRate (rate);
    e.setParameter (plateAlgorithm, (float) algorithm);
    e.setParameter (plateDecay, x.decay);
    e.setParameter (plateDampen, x.dampen);
    e.setParameter (plateLowCut, x.lowCut);
    e.setParameter (plateHighCut, x.highCut);
    e.setParameter (plateWidth, x.width);
    e.setParameter (platePredelay, x.predelay);

    const reverbsoak::BurstResult r = reverbsoak::noiseThenSilence (e, rate, 2.0, 30.0);
    EXPECT_TRUE (r.whole.finite);
    EXPECT_LT (r.whole.peak, 4.0f);
    EXPECT_LT (r.last.rmsDb(), r.burst.rmsDb() - 60.0);
}

std::string cornerName (const ::testing::TestParamInfo<Corner>& corner)
{
    static const char* const algorithms[] = { "Simple", "Nested", "Tank" };
    return std::to_string ((int) std::get<0> (corner.param)) + "Hz_" + algorithms[std::get<1> (corner.param)] + "_"
           + extremes[std::get<2> (corner.param)].name;
}

INSTANTIATE_TEST_SUITE_P (Corners, ReverbPlateExtremes,
                          ::testing::Combine (::testing::Values (8000.0, 44100.0, 48000.0),
                                              ::testing::Values ((int) plateSimple, (int) plateNested, (int) plateTank),
                                              ::testing::Range (0, (int) std::size (extremes))),
                          cornerName);

//==============================================================================
// Ten minutes of full-scale noise through the defaults, the model heard alone:
// the level of every minute stays within 1 dB of the first full minute, and
// 30 s of silence afterwards bring it down by more than 60 dB.
TEST (ReverbPlateSoak, TenMinutesAtTheDefaultsDoNotGrow)
{
    constexpr double rate = 48000.0;
    ReverbPlateDSP e (rate);
    e.setParameter (plateDryLevel, 0.0f);
    e.setParameter (plateWetLevel, 100.0f);

    reverbsoak::Noise noise (777u);
    std::vector<double> minuteDb;
    reverbsoak::Stretch minute, whole;
    const auto minuteFrames = (std::uint64_t) (60.0 * rate);
    reverbsoak::render (e, 10 * minuteFrames, &noise, [&] (const reverbsoak::Stretch& s)
                        {
        reverbsoak::add (minute, s);
        reverbsoak::add (whole, s);
        if (minute.frames >= minuteFrames)
        {
            minuteDb.push_back (minute.rmsDb());
            minute = {};
        } });
    if (minute.frames > minuteFrames / 2) // the blocks do not end on minute boundaries
        minuteDb.push_back (minute.rmsDb());
    ASSERT_EQ (minuteDb.size(), 10u);
    EXPECT_TRUE (whole.finite);
    EXPECT_LT (whole.peak, 4.0f);
    for (std::size_t m = 1; m < minuteDb.size(); ++m)
        EXPECT_NEAR (minuteDb[m], minuteDb[0], 1.0) << "minute " << m + 1;

    reverbsoak::Stretch last;
    std::uint64_t position = 0;
    reverbsoak::render (e, (std::uint64_t) (30.0 * rate), nullptr, [&] (const reverbsoak::Stretch& s)
                        {
        if (position >= (std::uint64_t) (29.0 * rate))
            reverbsoak::add (last, s);
        position += s.frames; });
    EXPECT_LT (last.rmsDb(), minuteDb.back() - 60.0);
}
} // namespace
