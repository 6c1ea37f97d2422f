#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <semaphore.h>
#include <string>
#include <thread>

/** Prints one line per processed block without ever making the processing
    thread wait for the output stream.

    The processing thread only stores the line's values in a fixed ring
    (post(), lock-free, no allocation, no formatting); a writer thread of its
    own formats and prints them. While lines keep coming the writer wakes once
    every writePeriodMs and prints what has gathered, as a wake-up per block
    would cost more than the line; once a period passes without a line it
    sleeps until the next one, which wakes it at once. When the stream is so
    slow that the ring fills up, further lines are dropped and counted rather
    than waited for.

    The line is "kolvet DSP run : para - dryLevel=%f, earlyLevel=%f,
    early_send=%f, lateLevel=%f\n". */
class BlockTrace
{
public:
    /** Receives each formatted line, newline included. [writer thread] */
    using Sink = std::function<void (const char* line)>;

    static constexpr std::uint32_t capacity = 256; // lines, about 5 s of blocks at 48 kHz
    static constexpr int writePeriodMs = 200;

    /** Lines go to sink, or to the standard output stream when it is empty. */
    explicit BlockTrace (Sink sink = {});

    /** Prints what is still queued, then stops the writer thread. */
    ~BlockTrace();

    BlockTrace (const BlockTrace&) = delete;
    BlockTrace& operator= (const BlockTrace&) = delete;

    /** Queues one line. [processing thread; one producer at a time] */
    void post (float dryLevel, float earlyLevel, float earlySend, float lateLevel) noexcept;

    /** Lines dropped because the ring was full. [any thread] */
    std::uint64_t getDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

    /** Waits until every line posted so far has been handed to the sink.
        [any thread but the processing thread; for tests and shutdown] */
    void flush();

    static std::string format (float dryLevel, float earlyLevel, float earlySend, float lateLevel);

private:
    struct Line
    {
        float values[4];
    };

    void run();
    bool drain();

    Sink sink;
    std::array<Line, capacity> ring {};
    std::atomic<std::uint32_t> writeCount { 0 };
    std::atomic<std::uint32_t> readCount { 0 };
    std::atomic<std::uint64_t> dropped { 0 };

    // Wakes the writer for the first line after a quiet period, a flush or
    // the stop request. Posting takes no lock, so the processing thread may.
    sem_t ready;
    std::atomic<bool> stopping { false };
    // Set while the writer sleeps with nothing queued; the line that finds it
    // set posts the semaphore. Both sides use sequentially consistent order,
    // so either the writer sees the line or the line sees the writer asleep.
    std::atomic<bool> sleeping { false };

    std::mutex mutex; // the writer's drained signal and flush() only, never the producer
    std::condition_variable drained;
    std::thread writer;
};
