#pragma once

/** Whoever wants what the output device plays, lined up with what the capture
    device hears (the echo canceller's far-end reference). Neither call may
    lock or allocate. */
class FarEndSink
{
public:
    virtual ~FarEndSink() = default;

    /** [output device thread] The samples just handed to the device, at the
        device's rate. */
    virtual void feedFarEnd (const float* left, const float* right, int numSamples, double deviceRate) = 0;

    /** [processing thread, before the stages run] Frames that were queued
        from the capture device when this block was taken, the block included;
        0 when the block does not come from a capture device. */
    virtual void captureBacklog (int frames) {}
};
