// The processing thread's line writer: its ring carries every entry whole and
// in order to the writer thread, drops and counts what does not fit, and a
// line posted as the writer falls asleep still wakes it.
#include "core/LineWriter.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const texts[] = { "step", "a longer line of the step log", "" };

// Every field of the entry goes into its line, so a torn or stale slot shows.
std::string numbered (const LineWriter::Entry& e)
{
    std::string line = e.text;
    for (float v : e.values)
        line += " " + std::to_string (v);
    return line + "\n";
}

LineWriter::Entry entry (std::uint32_t n)
{
    const float x = (float) n;
    return { texts[n % std::size (texts)], { x, x + 0.5f, -x, x * 0.25f } };
}

/** Collects the lines a writer hands to its sink, and when the last came. */
struct Lines
{
    std::mutex mutex;
    std::vector<std::string> lines;
    std::chrono::steady_clock::time_point last {};

    LineWriter::Sink sink()
    {
        return [this] (const char* line)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            lines.emplace_back (line);
            last = std::chrono::steady_clock::now();
        };
    }

    std::size_t count()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return lines.size();
    }

    std::chrono::steady_clock::time_point lastArrival()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return last;
    }

    /** The lines are exactly those of the entries numbered, in that order. */
    void expectEntries (const std::vector<std::uint32_t>& numbers)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ASSERT_EQ (lines.size(), numbers.size());
        for (std::size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ (lines[i], numbered (entry (numbers[i]))) << "line " << i;
    }
};

std::vector<std::uint32_t> upTo (std::uint32_t end, std::uint32_t from = 0)
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = from; n < end; ++n)
        numbers.push_back (n);
    return numbers;
}
} // namespace

// Rounds of different lengths, each flushed: after the first every slot is
// reused, and the rounds start and end at different places in the ring.
TEST (LineWriterAcrossThreads, FlushAfterTheRingWrapsDeliversEveryLineInOrder)
{
    Lines lines;
    LineWriter writer (&numbered, lines.sink());
    std::uint32_t n = 0;
    for (std::uint32_t round : { LineWriter::capacity, LineWriter::capacity - 1, 100u, LineWriter::capacity, 3u, 200u })
    {
        // The ring is empty after a flush, so a whole ring's worth fits
        // however far the writer has got.
        for (std::uint32_t k = 0; k < round; ++k)
            ASSERT_TRUE (writer.post (entry (n++))) << n;
        writer.flush();
        ASSERT_EQ (lines.count(), n);
        EXPECT_EQ (writer.getWritten(), n);
    }
    EXPECT_EQ (writer.getDropped(), 0u);
    lines.expectEntries (upTo (n));
}

// The sink stalls on the first line while the ring fills: the writer holds
// that line's slot, so exactly capacity entries fit and every one after is
// dropped and counted. Once the sink moves again, lines flow as before.
TEST (LineWriterAcrossThreads, AFullRingDropsExactlyWhatDoesNotFit)
{
    Lines lines;
    std::mutex gate;
    std::atomic<bool> entered { false };
    const auto collect = lines.sink();
    LineWriter writer (&numbered,
                       [&] (const char* line)
                       {
                           entered = true;
                           const std::lock_guard<std::mutex> wait (gate);
                           collect (line);
                       });
    // Declared after the writer, so a failed assertion lets the sink go on
    // before the writer's destructor waits for it.
    std::unique_lock<std::mutex> stall (gate);

    ASSERT_TRUE (writer.post (entry (0)));
    ASSERT_TRUE (waitFor ([&entered]
                          { return entered.load(); }));
    for (std::uint32_t n = 1; n < LineWriter::capacity; ++n)
        ASSERT_TRUE (writer.post (entry (n))) << n;
    const std::uint32_t beyond = 57;
    for (std::uint32_t k = 0; k < beyond; ++k)
        EXPECT_FALSE (writer.post (entry (LineWriter::capacity + k))) << k;
    EXPECT_EQ (writer.getDropped(), beyond);

    stall.unlock();
    writer.flush();
    EXPECT_EQ (writer.getWritten(), LineWriter::capacity);

    // Lines after the drops arrive on their own, without a flush.
    const std::uint32_t after = LineWriter::capacity + beyond;
    for (std::uint32_t n = after; n < after + 20; ++n)
        ASSERT_TRUE (writer.post (entry (n)));
    ASSERT_TRUE (waitFor ([&lines]
                          { return lines.count() == LineWriter::capacity + 20; }));
    EXPECT_EQ (writer.getDropped(), beyond);

    auto expected = upTo (LineWriter::capacity);
    for (std::uint32_t n : upTo (after + 20, after))
        expected.push_back (n);
    lines.expectEntries (expected);
}

// The writer waits a period after its last line and then, with nothing new,
// goes to sleep until a post wakes it. Bursts land just before, at and just
// after that moment; a post that found the writer not yet asleep while the
// writer had already found the ring empty would stay in the ring for good.
// No flush: each burst must arrive by itself.
TEST (LineWriterAcrossThreads, APostAsTheWriterFallsAsleepStillArrives)
{
    Lines lines;
    LineWriter writer (&numbered, lines.sink());
    std::mt19937 random (11);
    std::uniform_int_distribution<int> offsetUs (-3000, 3000);
    const auto period = std::chrono::milliseconds (LineWriter::writePeriodMs);
    std::uint32_t n = 0;
    for (int burst = 0; burst < 30; ++burst)
    {
        std::this_thread::sleep_until (lines.lastArrival() + period + std::chrono::microseconds (offsetUs (random)));
        for (int k = 0; k <= burst % 3; ++k)
            ASSERT_TRUE (writer.post (entry (n++)));
        ASSERT_TRUE (waitFor ([&lines, n]
                              { return lines.count() == n; }))
            << "burst " << burst << ": a line stayed in the ring";
    }
    EXPECT_EQ (writer.getDropped(), 0u);
    lines.expectEntries (upTo (n));
}
