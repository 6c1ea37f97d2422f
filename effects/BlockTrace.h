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
    (post(), lock-free, no allocation, no formatting) and posts a semaphore; a
    writer thread of its own, asleep until then, formats and prints them. When the stream is so slow that the ring
    fills up, further lines are dropped and counted rather than waited for.

    The line is "kolvet DSP run : para - dryLevel=%f, earlyLevel=%f,
    early_send=%f, lateLevel=%f\n". */
class BlockTrace
{
public:
    /** Receives each formatted line, newline included. [writer thread] */
    using Sink = std::function<void (const char* line)>;

    static constexpr std::uint32_t capacity = 256; // lines, about 5 s of blocks at 48 kHz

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

    // Counts posts, flush requests and the stop request. Posting one takes no
    // lock, so the processing thread may; the writer sleeps on it between
    // blocks instead of polling, and never wakes while no line comes.
    sem_t ready;
    std::atomic<bool> stopping { false };

    std::mutex mutex; // the writer's drained signal and flush() only, never the producer
    std::condition_variable drained;
    std::thread writer;
};
