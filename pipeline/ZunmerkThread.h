#pragma once

#include "pipeline/StepStats.h"

#include <atomic>
#include <juce_core/juce_core.h>

/** The processing thread: each timer tick signals it, and a signal runs
    processing steps for as long as blocks are due, up to maxStepsPerWake, so
    the chain keeps up with sources faster than one block per tick and makes up
    for a tick that came late. Signals that arrive during a wake-up count once;
    a wait that times out runs nothing. */
class ZunmerkThread : public juce::Thread
{
public:
    /** Whoever owns the step. [processing thread] */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        /** One step; true when a block went through, so another may be due. */
        virtual bool processBlock() = 0;
    };

    /** The most steps one wake-up runs: a stalled consumer (a stopped device,
        a source that never runs dry) must not keep the thread busy for good.
        16 blocks per 20 ms tick is over 800000 frames a second. */
    static constexpr int maxStepsPerWake = 16;

    explicit ZunmerkThread (Owner* ownerToUse);

    /** Asks the thread to stop, waits up to a second for it, then logs the
        step count and the longest step (statsLine). */
    ~ZunmerkThread() override;

    /** [message thread] One tick: lets the thread run the steps that are due. */
    void signal() { wakeEvent.signal(); }

    void run() override;

    /** Every call of the owner's step, timed on a monotonic clock. */
    const StepStats& getStepStats() const noexcept { return stepStats; }

    /** "Processing thread: <n> steps, worst step <x> ms" */
    static juce::String statsLine (const StepStats& stats);

private:
    juce::WaitableEvent wakeEvent { false }; // resets itself: ticks during a step count once
    std::atomic<Owner*> owner;
    StepStats stepStats;

    JUCE_DECLARE_NON_COPYABLE (ZunmerkThread)
};
