#pragma once

#include <atomic>
#include <memory>

/** A lock-free ring of float samples between exactly one producer thread and
    one consumer thread, carrying interleaved stereo (left, then right).

    The ring never blocks and never refuses a write: a producer that runs a
    whole capacity ahead overwrites unread samples, and the pacing of the
    callers is what keeps it from filling.

    Stereo consumers must take whole frames (readFrame): a consumer that took a
    lone left sample while the producer was between the two halves of a frame
    would swap the channels for good.

    Emptying is requested by any thread (requestFlush) and carried out by the
    consumer at its next availability check, so the indices are only ever
    written by their own side.
*/
class FloatRingBuffer
{
public:
    static constexpr int fifoCapacity = 64000; // samples
    static constexpr int storageSamples = 64064; // allocated; the tail is spare

    FloatRingBuffer();

    //==============================================================================
    /** [producer] Stores one sample. Always succeeds. */
    bool write (const float* source) noexcept;

    /** [producer] Stores one frame, left then right. */
    void writeFrame (float left, float right) noexcept;

    //==============================================================================
    /** [consumer] Moves one sample into destination: 1, or 0 when the ring is
        empty (destination untouched). */
    int read (float* destination) noexcept;

    /** [consumer] Moves one whole frame; false (and nothing taken) unless both
        halves are there. */
    bool readFrame (float& left, float& right) noexcept;

    /** [consumer] Samples waiting to be read, 0 .. capacity - 1. Carries out a
        pending flush first. */
    int available() noexcept;

    //==============================================================================
    /** [producer] Samples written and not yet read, as far as the producer
        can tell; leaves a pending flush to the consumer. */
    int getNumQueued() const noexcept { return availableFrom (readPos.load (std::memory_order_acquire)); }

    /** [producer] Samples that can be written without overwriting any that
        were not read yet; the consumer only ever makes it larger. */
    int getFreeSpace() const noexcept { return capacity - 1 - getNumQueued(); }

    /** [any thread] Asks the consumer to drop everything written so far;
        what is written after the request is kept. */
    void requestFlush() noexcept
    {
        flushTo.store (writePos.load (std::memory_order_acquire), std::memory_order_relaxed);
        flushRequested.store (true, std::memory_order_release);
    }

    int getCapacity() const noexcept { return capacity; }

private:
    void serviceFlush() noexcept;
    int availableFrom (int readIndex) const noexcept;

    std::unique_ptr<float[]> data;
    std::atomic<int> readPos { 0 };
    std::atomic<int> writePos { 0 };
    const int capacity = fifoCapacity;
    std::atomic<int> flushTo { 0 };
    std::atomic<bool> flushRequested { false };
};
