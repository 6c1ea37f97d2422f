#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/FloatRingBuffer.h"

namespace
{
void writeCount (FloatRingBuffer& ring, int n, float first = 0.0f)
{
    for (int i = 0; i < n; ++i)
    {
        const float v = first + (float) i;
        ring.write (&v);
    }
}
} // namespace

TEST (FloatRingBuffer, EmptyRingLeavesDestinationAlone)
{
    FloatRingBuffer ring;
    float dest = 42.0f;
    EXPECT_EQ (ring.read (&dest), 0);
    EXPECT_EQ (dest, 42.0f);

    float l = 1.0f, r = 2.0f;
    EXPECT_FALSE (ring.readFrame (l, r));
    EXPECT_EQ (l, 1.0f);
    EXPECT_EQ (r, 2.0f);
}

TEST (FloatRingBuffer, SamplesComeOutInOrderThenEmpty)
{
    FloatRingBuffer ring;
    const float in[] = { 0.1f, -0.1f, 0.2f, -0.2f }; // L1 R1 L2 R2
    for (auto& v : in)
        EXPECT_TRUE (ring.write (&v));

    for (auto expected : in)
    {
        float v = 0.0f;
        ASSERT_EQ (ring.read (&v), 1);
        EXPECT_EQ (v, expected);
    }

    float v = 7.0f;
    EXPECT_EQ (ring.read (&v), 0);
    EXPECT_EQ (v, 7.0f);
}

struct FillCase
{
    int writes;
    int available;
    float firstValue;
};
void PrintTo (const FillCase& c, std::ostream* os) { *os << c.writes << " writes"; }

class FloatRingBufferFill : public testing::TestWithParam<FillCase>
{
};

TEST_P (FloatRingBufferFill, AvailableAfterWritesWithoutReads)
{
    const auto c = GetParam();
    FloatRingBuffer ring;
    writeCount (ring, c.writes);

    EXPECT_EQ (ring.available(), c.available);

    if (c.available > 0)
    {
        float v = -1.0f;
        ASSERT_EQ (ring.read (&v), 1);
        EXPECT_EQ (v, c.firstValue);
    }
}

INSTANTIATE_TEST_SUITE_P (Capacity, FloatRingBufferFill,
                          testing::Values (FillCase { 1, 1, 0.0f },
                                           FillCase { 63999, 63999, 0.0f },
                                           FillCase { 64000, 0, 0.0f }, // indices meet: reads as empty
                                           FillCase { 64001, 1, 64000.0f }), // only the newest sample is offered
                          [] (const testing::TestParamInfo<FillCase>& p)
                          { return "writes" + std::to_string (p.param.writes); });

TEST (FloatRingBuffer, IndicesWrapWithoutLosingOrRepeating)
{
    FloatRingBuffer ring;
    float next = 0.0f, expected = 0.0f;

    // Several laps, with the reader trailing by a varying amount.
    for (int round = 0; round < 400; ++round)
    {
        const int chunk = 997 + (round % 7) * 13;
        for (int i = 0; i < chunk; ++i, next += 1.0f)
            ring.write (&next);

        for (int i = 0; i < chunk; ++i, expected += 1.0f)
        {
            float v = -1.0f;
            ASSERT_EQ (ring.read (&v), 1);
            ASSERT_EQ (v, expected);
        }
        ASSERT_EQ (ring.available(), 0);
    }
}

TEST (FloatRingBuffer, HalfFrameIsNotTaken)
{
    // A per-sample consumer that finds only the left half of a frame takes it
    // and reads the right half as the next frame's left: the channels swap for
    // good. Whole-frame reads wait for the frame to complete.
    FloatRingBuffer ring;
    const float left = 0.25f, right = -0.75f;
    ring.write (&left);

    float l = 0.0f, r = 0.0f;
    EXPECT_FALSE (ring.readFrame (l, r));
    EXPECT_EQ (ring.available(), 1);

    ring.write (&right);
    ASSERT_TRUE (ring.readFrame (l, r));
    EXPECT_EQ (l, left);
    EXPECT_EQ (r, right);
}

TEST (FloatRingBuffer, FlushIsCarriedOutByTheConsumer)
{
    FloatRingBuffer ring;
    writeCount (ring, 100);
    ring.requestFlush();
    EXPECT_EQ (ring.getNumQueued(), 100) << "the producer's view changes only when the consumer acts";
    EXPECT_EQ (ring.available(), 0);

    writeCount (ring, 2, 500.0f);
    float l, r;
    ASSERT_TRUE (ring.readFrame (l, r));
    EXPECT_EQ (l, 500.0f);
    EXPECT_EQ (r, 501.0f);

    // Samples written between the request and the consumer's next look stay.
    writeCount (ring, 10);
    ring.requestFlush();
    writeCount (ring, 2, 700.0f);
    EXPECT_EQ (ring.available(), 2);
}

TEST (FloatRingBuffer, ProducerAgainstConsumerKeepsOrderAndChannels)
{
    // Left samples are positive and right samples negative, both counting up
    // by frame: any lost, repeated or swapped sample shows at once.
    FloatRingBuffer ring;
    constexpr int frames = 200000;
    std::atomic<bool> failed { false };

    std::thread producer ([&]
                          {
        for (int i = 1; i <= frames; ++i)
        {
            // Stay clear of overwriting unread samples, as the callers' pacing does.
            while (ring.getNumQueued() > 60000)
                std::this_thread::yield();

            const float l = (float) i, r = -(float) i;
            ring.write (&l);
            if (i % 3 == 0)
                std::this_thread::yield();   // leave half frames visible now and then
            ring.write (&r);
        } });

    int expected = 1;
    while (expected <= frames && ! failed)
    {
        float l, r;
        if (! ring.readFrame (l, r))
        {
            std::this_thread::yield();
            continue;
        }

        if (l != (float) expected || r != -(float) expected)
        {
            ADD_FAILURE() << "frame " << expected << " came out as (" << l << ", " << r << ")";
            failed = true;
        }
        ++expected;
    }

    producer.join();
    EXPECT_EQ (expected, frames + 1);
}

TEST (FloatRingBuffer, FlushRequestsFromAThirdThreadKeepFramesWhole)
{
    // The message thread empties the capture ring on every source change while
    // the device writes and the processing thread reads: frames may be lost,
    // but what comes out stays in order and every frame stays whole.
    FloatRingBuffer ring;
    constexpr int frames = 200000;
    std::atomic<bool> done { false };

    std::thread producer ([&]
                          {
        for (int i = 1; i <= frames; ++i)
        {
            while (ring.getNumQueued() > 60000)
                std::this_thread::yield();
            ring.writeFrame ((float) i, -(float) i);
        }
        done = true; });

    std::thread flusher ([&]
                         {
        while (! done)
        {
            ring.requestFlush();
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        } });

    int last = 0, taken = 0;
    while (! done || ring.available() >= 2)
    {
        float l, r;
        if (! ring.readFrame (l, r))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ (r, -l) << "a frame came out split";
        ASSERT_GT (l, (float) last) << "frames came out of order";
        last = (int) l;
        ++taken;
    }

    producer.join();
    flusher.join();
    EXPECT_GT (taken, 0);
}
