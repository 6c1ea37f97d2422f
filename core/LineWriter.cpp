#include "core/LineWriter.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

LineWriter::LineWriter (Formatter f, Sink s)
    : formatter (f != nullptr ? f : &LineWriter::textOnly), sink (std::move (s))
{
    // Without its semaphore the writer could neither sleep nor be woken, and
    // post(), flush() and the destructor would use one never made: the writer
    // fails to construct instead, as it does when its thread cannot start, so
    // no object exists whose destructor or flush() could touch it.
    if (sem_init (&ready, 0, 0) != 0)
        throw std::system_error (errno, std::generic_category(), "LineWriter: sem_init");
    try
    {
        writer = std::thread ([this]
                              { run(); });
    }
    catch (...)
    {
        sem_destroy (&ready);
        throw;
    }
}

LineWriter::~LineWriter()
{
    stopping.store (true, std::memory_order_release);
    sem_post (&ready);
    writer.join();
    sem_destroy (&ready);
}

bool LineWriter::post (const Entry& entry) noexcept
{
    const std::uint32_t w = writeCount.load (std::memory_order_relaxed);
    const std::uint32_t r = readCount.load (std::memory_order_acquire);

    if (w - r >= capacity)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    ring[w % capacity] = entry;
    writeCount.store (w + 1, std::memory_order_seq_cst);
    if (sleeping.load (std::memory_order_seq_cst) && sleeping.exchange (false, std::memory_order_seq_cst))
        sem_post (&ready);
    return true;
}

bool LineWriter::drain()
{
    bool any = false;
    std::uint32_t r = readCount.load (std::memory_order_relaxed);

    while (r != writeCount.load (std::memory_order_acquire))
    {
        const Entry entry = ring[r % capacity];
        if (sink)
            sink (formatter (entry).c_str());
        written.fetch_add (1, std::memory_order_relaxed);
        readCount.store (++r, std::memory_order_release);
        any = true;
    }

    return any;
}

void LineWriter::run()
{
    for (;;)
    {
        const bool stop = stopping.load (std::memory_order_acquire);
        const bool any = drain();

        if (any)
            std::fflush (stdout);

        // Taking the mutex once orders the read count's update before a
        // waiting flush() checks it again, so its wake-up cannot be lost.
        {
            const std::lock_guard<std::mutex> lock (mutex);
        }
        drained.notify_all();

        if (stop)
            return;

        if (any)
        {
            // Entries are flowing: gather a period's worth (a flush or the
            // stop request cuts the wait short).
            timespec until {};
            clock_gettime (CLOCK_MONOTONIC, &until);
            until.tv_nsec += (long) writePeriodMs * 1000000L;
            until.tv_sec += until.tv_nsec / 1000000000L;
            until.tv_nsec %= 1000000000L;
            while (sem_clockwait (&ready, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR)
            {
            }
            continue;
        }

        sleeping.store (true, std::memory_order_seq_cst);
        if (readCount.load (std::memory_order_relaxed) == writeCount.load (std::memory_order_seq_cst)
            && ! stopping.load (std::memory_order_acquire))
        {
            while (sem_wait (&ready) != 0 && errno == EINTR)
            {
            }
        }
        sleeping.store (false, std::memory_order_relaxed);
    }
}

void LineWriter::flush()
{
    const std::uint32_t target = writeCount.load (std::memory_order_acquire);
    sem_post (&ready);
    std::unique_lock<std::mutex> lock (mutex);
    drained.wait (lock, [this, target]
                  { return (std::int32_t) (readCount.load (std::memory_order_acquire) - target) >= 0; });
}
