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

// The largest legal talk packet, 7500 frames at 8000 Hz, bridged to 48 kHz is
// 45000 frames, more than the whole ring: the ring is filled with the block's
// start, the rest is dropped, and what the device drains is exactly that start.
TEST (OutputPathFullRing, BlockLargerThanTheRingQueuesOnlyWhatFits)
{
    FloatRingBuffer ring;
    Block in (7500);
    const int bridged = outputpath::bridgedFrameCount (7500, 48000.0, 8000);
    ASSERT_EQ (bridged, 45000);

    std::vector<float> refL ((size_t) bridged), refR ((size_t) bridged);
    float* ref[2] = { refL.data(), refR.data() };
    outputpath::bridgeBlock (in.get(), 7500, 8000, 48000.0, ref);

    const int fits = (ring.getCapacity() - 1) / 2;
    EXPECT_EQ (outputpath::bridgeIntoRing (ring, in.get(), 7500, 8000, 48000.0), fits);
    EXPECT_EQ (ring.available(), 2 * fits) << "the fill level reads what was queued";

    std::vector<float> outL ((size_t) bridged, 99.0f), outR ((size_t) bridged, 99.0f);
    ASSERT_EQ (outputpath::drainFrames (ring, outL.data(), outR.data(), bridged), fits);
    for (int j = 0; j < fits; ++j)
    {
        ASSERT_EQ (outL[(size_t) j], refL[(size_t) j]) << "frame " << j;
        ASSERT_EQ (outR[(size_t) j], refR[(size_t) j]) << "frame " << j;
    }

    // A full ring takes nothing more, at either path's rate.
    EXPECT_EQ (outputpath::bridgeIntoRing (ring, in.get(), 7500, 8000, 48000.0), fits);
    EXPECT_EQ (outputpath::bridgeIntoRing (ring, in.get(), 1024, 48000, 48000.0), 0);
    EXPECT_EQ (outputpath::queueFrames (ring, in.left.data(), in.right.data(), 10), 0);
    EXPECT_EQ (ring.available(), 2 * fits);
}

// A peer sending faster than the device plays: blocks keep arriving while the
// device takes half a block at a time. Every frame it plays was queued once,
// in order, and none was written over before it was played.
TEST (OutputPathFullRing, FloodNeverOverwritesUnplayedFrames)
{
    struct Rate
    {
        int source;
        double device;
    };
    for (const auto rate : { Rate { 48000, 48000.0 }, Rate { 8000, 48000.0 } })
    {
        FloatRingBuffer ring;
        std::vector<float> left (1024), right (1024), outL (512), outR (512);
        const float* in[2] = { left.data(), right.data() };
        float last = -1.0f;
        long long queued = 0, played = 0;

        for (int block = 0; block < 400; ++block)
        {
            // Each block a rising ramp above the last one, so any frame played
            // out of turn, or twice, breaks the rise.
            for (int i = 0; i < 1024; ++i)
            {
                left[(size_t) i] = (float) (block * 1024 + i);
                right[(size_t) i] = -left[(size_t) i];
            }
            queued += outputpath::bridgeIntoRing (ring, in, 1024, rate.source, rate.device);
            ASSERT_LE (ring.available(), ring.getCapacity() - 1);

            const int n = outputpath::drainFrames (ring, outL.data(), outR.data(), 512);
            played += n;
            for (int i = 0; i < n; ++i)
            {
                ASSERT_GE (outL[(size_t) i], last) << rate.source << " Hz, block " << block << ", frame " << i;
                ASSERT_EQ (outR[(size_t) i], -outL[(size_t) i]);
                last = outL[(size_t) i];
            }
        }

        EXPECT_EQ (queued, played + ring.available() / 2) << rate.source << " Hz";
        EXPECT_LT (queued, 400LL * outputpath::bridgedFrameCount (1024, rate.device, rate.source)) << "the flood was dropped in part";
    }
}
