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

/** The one way the processing thread logs: it never waits for an output
    stream, allocates or formats.

    The processing thread only stores an entry (a constant text and up to four
    values) in a fixed ring (post(), lock-free); a writer thread of its own
    formats each entry and hands the line to the sink. While entries keep
    coming the writer wakes once every writePeriodMs and writes what has
    gathered, as a wake-up per entry would cost more than the line; once a
    period passes without one it sleeps until the next, which wakes it at
    once. When the sink is so slow that the ring fills up, further entries are
    dropped and counted rather than waited for. */
class LineWriter
{
public:
    struct Entry
    {
        const char* text; // must outlive the writer; never copied by post()
        float values[4];
    };

    /** Makes the line of one entry. [writer thread] */
    using Formatter = std::string (*) (const Entry&);
    /** Receives each formatted line. [writer thread] */
    using Sink = std::function<void (const char* line)>;

    static constexpr std::uint32_t capacity = 256; // entries, about 5 s of blocks at 48 kHz
    static constexpr int writePeriodMs = 200;

    /** The writer thread starts here; std::system_error when it or its
        semaphore cannot be made. */
    LineWriter (Formatter formatter, Sink sink);

    /** Writes what is still queued, then stops the writer thread. */
    ~LineWriter();

    LineWriter (const LineWriter&) = delete;
    LineWriter& operator= (const LineWriter&) = delete;

    /** Queues one entry; false when the ring was full and it was dropped.
        [processing thread; one producer at a time] */
    bool post (const Entry& entry) noexcept;

    /** Entries dropped because the ring was full. [any thread] */
    std::uint64_t getDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

    /** Lines handed to the sink so far. [any thread] */
    std::uint64_t getWritten() const noexcept { return written.load (std::memory_order_relaxed); }

    /** Waits until every entry posted so far has been handed to the sink.
        [any thread but the producer's; for tests and shutdown] */
    void flush();

    /** The text of the entry as it is, for plain lines. */
    static std::string textOnly (const Entry& entry) { return entry.text != nullptr ? entry.text : ""; }

private:
    void run();
    bool drain();

    Formatter formatter;
    Sink sink;
    std::array<Entry, capacity> ring {};
    std::atomic<std::uint32_t> writeCount { 0 };
    std::atomic<std::uint32_t> readCount { 0 };
    std::atomic<std::uint64_t> dropped { 0 };
    std::atomic<std::uint64_t> written { 0 };

    // Wakes the writer for the first entry after a quiet period, a flush or
    // the stop request. Posting takes no lock, so the processing thread may.
    sem_t ready;
    std::atomic<bool> stopping { false };
    // Set while the writer sleeps with nothing queued; the entry that finds it
    // set posts the semaphore. Both sides use sequentially consistent order,
    // so either the writer sees the entry or the entry sees the writer asleep.
    std::atomic<bool> sleeping { false };

    std::mutex mutex; // the writer's drained signal and flush() only, never the producer
    std::condition_variable drained;
    std::thread writer;
};
