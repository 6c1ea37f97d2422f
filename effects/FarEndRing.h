#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

/** The far-end reference of one channel: 16-bit samples at the processing
    rate, written by the output device's thread and read by the processing
    thread, without a lock.

    Samples are addressed by their absolute index since the ring was made, so
    the reader can ask for the stretch that matches the capture it is about to
    cancel, however far ahead the writer has run. A stretch that is not written
    yet, or already overwritten, reads as silence and is reported as such: the
    reference is never taken from the wrong place. */
class FarEndRing
{
public:
    static constexpr int capacity = 1 << 16; // about 1.4 s at 48 kHz

    FarEndRing();

    /** [writer] Appends n samples; any n, larger than the ring included (only
        the newest capacity samples are kept). Never allocates. */
    void write (const std::int16_t* samples, int n) noexcept;

    /** [any thread] Samples written since construction or clear(). */
    std::uint64_t written() const noexcept { return writeCount.load (std::memory_order_acquire); }

    /** [reader] n samples from absolute index start into dest; samples not in
        the ring read as 0. Returns how many were real. */
    int readAt (std::uint64_t start, std::int16_t* dest, int n) const noexcept;

private:
    std::unique_ptr<std::int16_t[]> data;
    std::atomic<std::uint64_t> writeCount { 0 };
};
