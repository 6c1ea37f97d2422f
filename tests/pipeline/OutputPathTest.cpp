#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/FloatRingBuffer.h"
#include "pipeline/OutputPath.h"

namespace
{
struct Block
{
    explicit Block (int n) : left ((size_t) n), right ((size_t) n)
    {
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = std::sin (0.01f * (float) i);
            right[(size_t) i] = -0.5f + (float) i / (float) n;
        }
    }
    const float* channels[2] = { nullptr, nullptr };
    const float* const* get()
    {
        channels[0] = left.data();
        channels[1] = right.data();
        return channels;
    }
    std::vector<float> left, right;
};
} // namespace

struct BridgeCase
{
    int sourceRate;
    double deviceRate;
    int expectedFrames;
};
void PrintTo (const BridgeCase& c, std::ostream* os) { *os << c.sourceRate << " Hz to " << c.deviceRate << " Hz"; }

class OutputPathBridge : public testing::TestWithParam<BridgeCase>
{
};

TEST_P (OutputPathBridge, FrameCountAndEndpoints)
{
    const auto c = GetParam();
    Block in (1024);
    std::vector<float> outL (4096, 99.0f), outR (4096, 99.0f);
    float* out[2] = { outL.data(), outR.data() };

    const auto n = outputpath::bridgeBlock (in.get(), 1024, c.sourceRate, c.deviceRate, out);
    ASSERT_EQ (n, c.expectedFrames);
    EXPECT_EQ (outputpath::bridgedFrameCount (1024, c.deviceRate, c.sourceRate), c.expectedFrames);

    if (n > 0)
    {
        EXPECT_EQ (outL[0], in.left[0]);
        EXPECT_EQ (outR[0], in.right[0]);
        EXPECT_EQ (outL[(size_t) n], 99.0f) << "nothing written past the bridged block";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, OutputPathBridge,
                          testing::Values (BridgeCase { 48000, 48000.0, 1024 },
                                           BridgeCase { 44100, 48000.0, 1114 },
                                           BridgeCase { 48000, 44100.0, 940 },
                                           BridgeCase { 48000, 0.0, 0 }, // device stopped: dropped
                                           BridgeCase { 0, 48000.0, 0 }), // a rate of 0 is never bridged
                          [] (const testing::TestParamInfo<BridgeCase>& p)
                          {
                              return "from" + std::to_string (p.param.sourceRate) + "to" + std::to_string ((int) p.param.deviceRate);
                          });

TEST (OutputPath, EqualRatesCopyUnchanged)
{
    Block in (1024);
    std::vector<float> outL (1024), outR (1024);
    float* out[2] = { outL.data(), outR.data() };
    outputpath::bridgeBlock (in.get(), 1024, 48000, 48000.0, out);
    EXPECT_EQ (outL, in.left);
    EXPECT_EQ (outR, in.right);
}

TEST (OutputPath, UpsamplingInterpolatesAndEndsOnTheLastInputSample)
{
    Block in (1024);
    std::vector<float> outL (1114), outR (1114);
    float* out[2] = { outL.data(), outR.data() };
    ASSERT_EQ (outputpath::bridgeBlock (in.get(), 1024, 44100, 48000.0, out), 1114);

    // j = 1113 lands at x = 1023.08: past the last pair, so the last sample as it is.
    EXPECT_EQ (outL[1113], in.left[1023]);
    EXPECT_EQ (outR[1113], in.right[1023]);

    // Interior points lie between their neighbours.
    const float x = 500.0f * 1024.0f / 1114.0f;
    const int i = (int) x;
    const float f = x - (float) i;
    EXPECT_FLOAT_EQ (outL[500], (1.0f - f) * in.left[(size_t) i] + f * in.left[(size_t) i + 1]);
}

TEST (OutputPath, DrainPlaysWhatIsQueuedThenSilence)
{
    FloatRingBuffer ring;
    std::vector<float> l (300), r (300);
    for (int i = 0; i < 300; ++i)
    {
        l[(size_t) i] = 0.001f * (float) (i + 1);
        r[(size_t) i] = -0.001f * (float) (i + 1);
    }
    outputpath::queueFrames (ring, l.data(), r.data(), 300);

    std::vector<float> outL (480, 0.0f), outR (480, 0.0f); // a cleared device buffer
    EXPECT_EQ (outputpath::drainFrames (ring, outL.data(), outR.data(), 480), 300);

    for (int i = 0; i < 480; ++i)
    {
        EXPECT_EQ (outL[(size_t) i], i < 300 ? l[(size_t) i] : 0.0f) << i;
        EXPECT_EQ (outR[(size_t) i], i < 300 ? r[(size_t) i] : 0.0f) << i;
    }
}
