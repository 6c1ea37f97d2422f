#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "pipeline/ZunmerkThread.h"

namespace
{
struct CountingOwner : ZunmerkThread::Owner
{
    bool processBlock() override
    {
        ++steps;
        if (holdFirstStep && steps == 1)
            release.wait (5000);
        std::this_thread::sleep_for (std::chrono::milliseconds (stepMs));
        return false;
    }
    std::atomic<int> steps { 0 };
    int stepMs = 0;
    bool holdFirstStep = false;
    juce::WaitableEvent release;
};

bool waitFor (const std::function<bool()>& condition, int ms = 2000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace

TEST (ZunmerkThread, NamedAndIdleWithoutSignals)
{
    CountingOwner owner;
    ZunmerkThread thread (&owner);
    EXPECT_EQ (thread.getThreadName(), "AudioProcTh..");
    thread.startThread();
    std::this_thread::sleep_for (std::chrono::milliseconds (160)); // a few 50 ms time-outs
    EXPECT_EQ (owner.steps, 0);
}

TEST (ZunmerkThread, SignalsDuringAStepCountOnce)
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
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (owner.steps, 2);
}

TEST (ZunmerkThread, StopsWithinOneSecond)
{
    CountingOwner owner;
    owner.stepMs = 30;
    auto thread = std::make_unique<ZunmerkThread> (&owner);
    thread->startThread();
    thread->signal();

    const auto start = std::chrono::steady_clock::now();
    thread.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (1000));
}
