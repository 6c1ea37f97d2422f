#pragma once

#include <atomic>
#include <juce_core/juce_core.h>

/** The processing thread: each timer tick signals it, and it runs at most one
    processing step per signal. A wait that times out runs nothing. */
class ZunmerkThread : public juce::Thread
{
public:
    /** Whoever owns the step. [processing thread] */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void processBlock() = 0;
    };

    explicit ZunmerkThread (Owner* ownerToUse);

    /** Asks the thread to stop and waits up to a second for it. */
    ~ZunmerkThread() override;

    /** [message thread] One tick: lets the thread run one step. */
    void signal() { wakeEvent.signal(); }

    void run() override;

private:
    juce::WaitableEvent wakeEvent { false }; // resets itself: ticks during a step count once
    std::atomic<Owner*> owner;

    JUCE_DECLARE_NON_COPYABLE (ZunmerkThread)
};
