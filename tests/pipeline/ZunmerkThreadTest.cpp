#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "pipeline/ZunmerkThread.h"
#include "support/WaitFor.h"

namespace
{
struct CountingOwner : ZunmerkThread::Owner
{
    bool processBlock() override
    {
        ++steps;
        if (holdFirstStep && steps == 1)
            release.wait (10000);
        // A block went through while any were due.
        return due.fetch_sub (1) > 0;
    }
    std::atomic<int> steps { 0 };
    std::atomic<int> due { 0 };
    bool holdFirstStep = false;
    juce::WaitableEvent release;
};
} // namespace

TEST (ZunmerkThreadAcrossThreads, NamedAndIdleWithoutSignals)
{
    CountingOwner owner;
    ZunmerkThread thread (&owner);
    EXPECT_EQ (thread.getThreadName(), "AudioProcTh..");
    thread.startThread();
    // Nothing to wait for: time passes over a few 50 ms time-outs and no step may run.
    std::this_thread::sleep_for (std::chrono::milliseconds (160));
    EXPECT_EQ (owner.steps, 0);
}

TEST (ZunmerkThreadAcrossThreads, SignalsDuringAWakeUpCountOnce)
{
    CountingOwner owner;
    owner.holdFirstStep = true;
    ZunmerkThread thread (&owner);
    thread.startThread();

    thread.signal();
    ASSERT_TRUE (waitFor ([&]
                          { return owner.steps == 1; }));
    for (int i = 0; i < 5; ++i)
        thread.signal(); // all while the first step is held
    owner.release.signal();

    ASSERT_TRUE (waitFor ([&]
                          { return owner.steps == 2; }));
    // No event marks a step that does not happen: give a stray one time to show.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (owner.steps, 2);
}

TEST (ZunmerkThreadAcrossThreads, AWakeUpRunsEveryDueStepUpToTheBound)
{
    CountingOwner owner;
    ZunmerkThread thread (&owner);
    thread.startThread();

    // Five blocks due: one tick makes up all of them, then asks once more and stops.
    owner.due = 5;
    thread.signal();
    ASSERT_TRUE (waitFor ([&]
                          { return owner.steps == 6; }))
        << "steps: " << owner.steps;

    // A consumer that never has enough: one wake-up stops at the bound, the
    // next tick goes on.
    owner.steps = 0;
    owner.due = 1000;
    thread.signal();
    ASSERT_TRUE (waitFor ([&]
                          { return owner.steps == ZunmerkThread::maxStepsPerWake; }));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (owner.steps, ZunmerkThread::maxStepsPerWake);

    thread.signal();
    ASSERT_TRUE (waitFor ([&]
                          { return owner.steps == 2 * ZunmerkThread::maxStepsPerWake; }));
}

TEST (ZunmerkThreadAcrossThreads, StopsWithinOneSecond)
{
    CountingOwner owner;
    owner.due = 1000000; // busy on every wake-up
    auto thread = std::make_unique<ZunmerkThread> (&owner);
    thread->startThread();
    thread->signal();
    ASSERT_TRUE (waitFor ([&]
                          { return owner.steps > 0; }));

    const auto start = std::chrono::steady_clock::now();
    thread.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (1000));
}
