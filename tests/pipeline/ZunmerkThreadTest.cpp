#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

TEST (StepStats, KeepsTheCountAndTheLongestStep)
{
    struct Case
    {
        std::vector<std::int64_t> steps;
        std::int64_t worst;
    };
    const Case cases[] = {
        { {}, 0 },
        { { 0 }, 0 },
        { { 5, 3, 1 }, 5 }, // the first is the longest
        { { 1, 3, 5 }, 5 }, // the last is
        { { 2, 9, 9, 4 }, 9 }, // a tie keeps it
        { { 250000000, 1 }, 250000000 }, // a quarter of a second, in nanoseconds
    };
    for (const auto& c : cases)
    {
        StepStats stats;
        for (auto ns : c.steps)
            stats.add (ns);
        EXPECT_EQ (stats.getSteps(), (std::int64_t) c.steps.size());
        EXPECT_EQ (stats.getWorstNanoseconds(), c.worst) << "after " << c.steps.size() << " steps";
    }
}

TEST (StepStats, LineForTheLog)
{
    StepStats stats;
    EXPECT_EQ (ZunmerkThread::statsLine (stats), "Processing thread: 0 steps, worst step 0.000 ms");
    stats.add (1234567);
    stats.add (800);
    EXPECT_EQ (ZunmerkThread::statsLine (stats), "Processing thread: 2 steps, worst step 1.235 ms");
}

TEST (ZunmerkThreadAcrossThreads, TimesEveryStep)
{
    // The third step is the long one: 40 ms on the step's own clock.
    struct SlowThirdOwner : ZunmerkThread::Owner
    {
        bool processBlock() override
        {
            if (++steps == 3)
                std::this_thread::sleep_for (std::chrono::milliseconds (40));
            return steps < 4;
        }
        std::atomic<int> steps { 0 };
    } owner;

    ZunmerkThread thread (&owner);
    thread.startThread();
    thread.signal();
    ASSERT_TRUE (waitFor ([&]
                          { return thread.getStepStats().getSteps() == 4; }));
    EXPECT_EQ (owner.steps, 4);
    EXPECT_GE (thread.getStepStats().getWorstNanoseconds(), 40000000);
    // Generous: a loaded CI machine may hold the thread well past the sleep.
    EXPECT_LT (thread.getStepStats().getWorstNanoseconds(), 10000000000);
}
