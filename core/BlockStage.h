#pragma once

/** One effect as the stage dispatcher sees it: reads processBlockSize frames
    from the two input arrays and writes as many to the two output arrays (it
    may use the inputs as scratch). */
class BlockStage
{
public:
    virtual ~BlockStage() = default;

    /** [processing thread] */
    virtual void processStage (float* const* inputs, float* const* outputs) = 0;

    /** [message thread, never during a step] The processing rate in whole hertz.
        Called only for effects whose entry in the effect table takes the rate. */
    virtual void setProcessRate (int) {}
};
