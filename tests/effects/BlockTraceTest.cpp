// The trace line writer that the room reverb posts to once per block: the
// processing thread never waits for the output stream.
#include "effects/BlockTrace.h"
#include "TraceLines.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
void postLevels (BlockTrace& trace, float dryLevel) { trace.post (dryLevel, 0.1f, 0.2f, 0.2f); }
} // namespace

TEST (BlockTrace, LinesCarryTheFourLevelsInTheFixedFormat)
{
    EXPECT_EQ (BlockTrace::format (0.8f, 0.1f, 0.2f, 0.0f),
               "kolvet DSP run : para - dryLevel=0.800000, earlyLevel=0.100000, early_send=0.200000, lateLevel=0.000000\n");
}

// The writer gathers lines over a period and sleeps once none come: every line
// still reaches the stream without a flush, in order, whether it arrives
// while lines flow or just as the writer goes back to sleep.
TEST (BlockTraceAcrossThreads, LinesReachTheStreamWithoutAFlush)
{
    TraceLines lines;
    BlockTrace trace (lines.sink());
    const auto arrived = [&lines] (std::size_t count)
    {
        return waitFor ([&lines, count]
                        {
                            const std::lock_guard<std::mutex> lock (lines.mutex);
                            return lines.lines.size() >= count; },
                        20000);
    };

    for (int i = 0; i < 3; ++i)
        postLevels (trace, 0.1f * (float) (i + 1));
    ASSERT_TRUE (arrived (3));

    // Lines that come around the end of the writer's period, when it decides
    // whether to sleep.
    std::mt19937 random (7);
    std::uniform_int_distribution<int> gap (BlockTrace::writePeriodMs - 20, BlockTrace::writePeriodMs + 60);
    for (std::size_t n = 4; n <= 12; ++n)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (gap (random)));
        postLevels (trace, 0.5f);
        ASSERT_TRUE (arrived (n)) << "line " << n << " never reached the stream";
    }

    const std::lock_guard<std::mutex> lock (lines.mutex);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE (lines.lines[(std::size_t) i].find ("dryLevel=0." + std::to_string (i + 1) + "00000"), std::string::npos)
            << lines.lines[(std::size_t) i];
}

// A stalled output stream must not hold up the blocks: lines beyond the ring
// are dropped, and the posting thread never waits for the writer.
TEST (BlockTraceAcrossThreads, StalledStreamNeverBlocksThePoster)
{
    std::mutex gate;
    std::unique_lock<std::mutex> stall (gate);
    std::atomic<int> written { 0 };
    {
        BlockTrace trace ([&] (const char*)
                          {
                              const std::lock_guard<std::mutex> wait (gate);
                              ++written; });
        const int blocks = (int) BlockTrace::capacity + 100;
        for (int i = 0; i < blocks; ++i)
            postLevels (trace, 0.8f);
        EXPECT_GE (trace.getDropped(), 99u);
        stall.unlock(); // the destructor prints what is queued
    }
    EXPECT_GE (written.load(), (int) BlockTrace::capacity);
}
