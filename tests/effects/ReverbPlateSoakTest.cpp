// Every algorithm at the rate corners, with the engine's defaults: at 8000 Hz
// High Cut, Dampen and the tank's output low-pass all sit at the Nyquist
// frequency, at 44100 and 48000 Hz the tank's output low-pass does. The model is
// heard alone (Wet 100, Dry 0) on 2 s of full-scale noise and 30 s of silence.
#include "effects/ReverbPlateDSP.h"
#include "support/ReverbSoak.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace
{
using Corner = std::tuple<double, int>; // rate, algorithm

class ReverbPlateRateCorners : public ::testing::TestWithParam<Corner>
{
};

TEST_P (ReverbPlateRateCorners, FiniteBoundedAndDecaying)
{
    const auto [rate, algorithm] = GetParam();
    ReverbPlateDSP e (48000.0);
    e.setSampleRate (rate); // as the rate push does
    e.setParameter (plateDryLevel, 0.0f);
    e.setParameter (plateWetLevel, 100.0f);
    e.setParameter (plateAlgorithm, (float) algorithm);

    const reverbsoak::BurstResult r = reverbsoak::noiseThenSilence (e, rate, 2.0, 30.0);
    EXPECT_TRUE (r.whole.finite);
    EXPECT_LT (r.whole.peak, 4.0f);
    EXPECT_GT (r.burst.rmsDb(), -40.0); // it does reverberate
    EXPECT_LT (r.last.rmsDb(), r.burst.rmsDb() - 60.0);
}

std::string cornerName (const ::testing::TestParamInfo<Corner>& corner)
{
    static const char* const algorithms[] = { "Simple", "Nested", "Tank" };
    return std::to_string ((int) std::get<0> (corner.param)) + "Hz_" + algorithms[std::get<1> (corner.param)];
}

INSTANTIATE_TEST_SUITE_P (Rates, ReverbPlateRateCorners,
                          ::testing::Combine (::testing::Values (8000.0, 44100.0, 48000.0),
                                              ::testing::Values ((int) plateSimple, (int) plateNested, (int) plateTank)),
                          cornerName);
} // namespace
