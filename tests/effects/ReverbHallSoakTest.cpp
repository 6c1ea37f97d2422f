// Every parameter of the hall engine at its minimum and at its maximum, one at a
// time, at the lowest and the common rates: noise, then silence. The output must
// stay finite and bounded, and the tail must die away.
//
// The noise is uniform in [-0.5, 0.5] (about -15 dBFS RMS): at full scale the
// level corners alone (Early or Late Level 100 at 8000 Hz, where no output
// low-pass is left) reach peaks of about 4.5 by plain linear gain.
#include "effects/ReverbHallDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Corner
{
    std::uint32_t index;
    bool maximum;
    double rate;
};

std::string cornerName (const ::testing::TestParamInfo<Corner>& info)
{
    std::string name = hallParameters[info.param.index].symbol;
    name += info.param.maximum ? "_max_" : "_min_";
    name += std::to_string (static_cast<int> (info.param.rate));
    return name;
}

std::vector<Corner> allCorners()
{
    std::vector<Corner> corners;
    for (double rate : { 8000.0, 44100.0, 48000.0 })
        for (std::uint32_t i = 0; i < numHallParameters; ++i)
            for (bool maximum : { false, true })
                corners.push_back ({ i, maximum, rate });
    return corners;
}

class ReverbHallCorner : public ::testing::TestWithParam<Corner>
{
};

TEST_P (ReverbHallCorner, NoiseThenSilenceStaysBoundedAndDecays)
{
    constexpr std::uint32_t kBlock = 1024;
    constexpr double kNoiseSeconds = 2.0;
    constexpr double kSilenceSeconds = 30.0;
    const Corner c = GetParam();
    const ReverbParameter& p = hallParameters[c.index];

    ReverbHallDSP e (48000.0);
    e.setSampleRate (c.rate);
    e.setParameter (c.index, c.maximum ? p.maximum : p.minimum);

    const auto noiseBlocks = static_cast<std::size_t> (kNoiseSeconds * c.rate / kBlock);
    const auto totalBlocks = noiseBlocks + static_cast<std::size_t> (kSilenceSeconds * c.rate / kBlock);
    const std::size_t lastSecondFrom = totalBlocks - static_cast<std::size_t> (c.rate / kBlock);

    std::mt19937 gen (12345u + c.index);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
    const float* ins[2] { inL.data(), inR.data() };
    float* outs[2] { outL.data(), outR.data() };

    float peak = 0.0f;
    float tailPeak = 0.0f;
    for (std::size_t b = 0; b < totalBlocks; ++b)
    {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            inL[i] = b < noiseBlocks ? d (gen) : 0.0f;
            inR[i] = b < noiseBlocks ? d (gen) : 0.0f;
        }
        e.process (ins, outs, kBlock);
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            ASSERT_TRUE (std::isfinite (outL[i]) && std::isfinite (outR[i])) << "block " << b << " frame " << i;
            const float m = std::max (std::fabs (outL[i]), std::fabs (outR[i]));
            peak = std::max (peak, m);
            if (b >= lastSecondFrom)
                tailPeak = std::max (tailPeak, m);
        }
    }
    EXPECT_LT (peak, 4.0f);
    // The last second must lie 60 dB below the input's peak.
    EXPECT_LT (tailPeak, 0.0005f) << "tail peak " << 20.0 * std::log10 (tailPeak) << " dB";
}

INSTANTIATE_TEST_SUITE_P (AllParameters, ReverbHallCorner, ::testing::ValuesIn (allCorners()), cornerName);
} // namespace
