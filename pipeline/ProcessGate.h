#pragma once

#include "core/Block.h"

#include <cstdint>

/** The decisions at the top of each processing step: is a block due? Plain
    functions of their inputs so the thresholds can be tested without threads
    or devices. */
namespace processgate
{
constexpr int processBlockSize = ::processBlockSize; // frames per step
constexpr int captureStartSamples = 8192; // capture ring level that starts a step
constexpr int captureReadSamples = 2048; // level still needed when the block is read
constexpr int fileMinimumFrames = 10240; // a file buffer shorter than this is not stepped

/** Talk mode: false while sending runs ahead of real time. nowMs and
        startMs are a wrapping 32-bit millisecond counter. */
inline bool talkStepDue (uint32_t nowMs, uint32_t startMs, int sentBlocks, double processSampleRate) noexcept
{
    const uint32_t elapsed = nowMs - startMs;
    return ! ((double) sentBlocks > processSampleRate / 1000.0 * (double) elapsed / (double) processBlockSize + 1.0);
}

/** File source: false while the output ring already holds enough for the
        device, or while no usable file is loaded. */
inline bool fileStepDue (int deviceBlockSize, int outputQueuedSamples, int fileFrames) noexcept
{
    if (deviceBlockSize > 0 && outputQueuedSamples > 10 * deviceBlockSize)
        return false;

    return fileFrames >= fileMinimumFrames;
}

/** Capture source: a step runs once the ring holds 4096 frames. */
inline bool captureStepDue (bool hasRing, int captureQueuedSamples) noexcept
{
    return hasRing && captureQueuedSamples >= captureStartSamples;
}
} // namespace processgate
