#include "core/FloatRingBuffer.h"

FloatRingBuffer::FloatRingBuffer()
    : data (new float[storageSamples]())
{
}

bool FloatRingBuffer::write (const float* source) noexcept
{
    auto w = writePos.load (std::memory_order_relaxed);
    data[w] = *source;
    if (++w == capacity)
        w = 0;
    // The sample must be visible no later than the index that covers it.
    writePos.store (w, std::memory_order_release);
    return true;
}

void FloatRingBuffer::writeFrame (float left, float right) noexcept
{
    auto w = writePos.load (std::memory_order_relaxed);
    data[w] = left;
    if (++w == capacity)
        w = 0;
    data[w] = right;
    if (++w == capacity)
        w = 0;
    writePos.store (w, std::memory_order_release);
}

int FloatRingBuffer::availableFrom (int readIndex) const noexcept
{
    auto n = writePos.load (std::memory_order_acquire) - readIndex;
    return n < 0 ? n + capacity : n;
}

void FloatRingBuffer::serviceFlush() noexcept
{
    // Read first: this runs for every frame, and an exchange is a locked
    // instruction even when nothing was requested.
    if (! flushRequested.load (std::memory_order_relaxed)
        || ! flushRequested.exchange (false, std::memory_order_acq_rel))
        return;

    // Skip to where the producer stood at the request, unless this side has
    // already read past that point.
    const auto r = readPos.load (std::memory_order_relaxed);
    auto distance = flushTo.load (std::memory_order_relaxed) - r;
    if (distance < 0)
        distance += capacity;

    if (distance <= availableFrom (r))
        readPos.store (flushTo.load (std::memory_order_relaxed), std::memory_order_release);
}

int FloatRingBuffer::available() noexcept
{
    serviceFlush();
    return availableFrom (readPos.load (std::memory_order_relaxed));
}

int FloatRingBuffer::read (float* destination) noexcept
{
    serviceFlush();
    auto r = readPos.load (std::memory_order_relaxed);

    if (availableFrom (r) < 1)
        return 0;

    *destination = data[r];
    if (++r == capacity)
        r = 0;
    // The slot is free no earlier than the index that releases it.
    readPos.store (r, std::memory_order_release);
    return 1;
}

bool FloatRingBuffer::readFrame (float& left, float& right) noexcept
{
    serviceFlush();
    auto r = readPos.load (std::memory_order_relaxed);

    if (availableFrom (r) < 2)
        return false;

    left = data[r];
    if (++r == capacity)
        r = 0;
    right = data[r];
    if (++r == capacity)
        r = 0;
    readPos.store (r, std::memory_order_release);
    return true;
}
