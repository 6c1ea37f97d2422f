#pragma once

#include "core/FarEndSink.h"
#include "core/FloatRingBuffer.h"

/** The output side of the pipeline: rate bridging of processed blocks into the
    device's rate, and draining the output ring into a device buffer. Plain
    functions so that the queue arithmetic can be checked without a device. */
namespace outputpath
{
/** Frames a block of numFrames at sourceRate becomes at deviceRate:
        truncated, 0 while the device is stopped or the source rate is unknown. */
int bridgedFrameCount (int numFrames, double deviceRate, int sourceRate) noexcept;

/** Converts one block on its own (no state carried between blocks) by
        linear interpolation, or copies it when the rates are equal.
        out must hold bridgedFrameCount() frames per channel. Returns that count. */
int bridgeBlock (const float* const* in, int numFrames, int sourceRate,
                 double deviceRate, float* const* out) noexcept;

/** [producer] Converts one block like bridgeBlock and appends it to the
        ring frame by frame, so no scratch block is needed (nothing is
        allocated). Only what fits the ring's free space is queued, from the
        block's start; the rest is dropped, never written over audio not yet
        played. Returns the frames queued. */
int bridgeIntoRing (FloatRingBuffer& fifo, const float* const* in, int numFrames, int sourceRate,
                    double deviceRate) noexcept;

/** [producer] Appends frames to the ring, left then right, as many as fit
        its free space. Returns the frames queued. */
int queueFrames (FloatRingBuffer& fifo, const float* left, const float* right, int numFrames) noexcept;

/** [consumer, audio thread] Fills numFrames of left/right from the ring, a
        whole frame at a time; what the ring lacks stays as it was (silence after
        a clear). Returns the frames taken. */
int drainFrames (FloatRingBuffer& fifo, float* left, float* right, int numFrames) noexcept;
} // namespace outputpath
