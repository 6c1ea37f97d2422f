// Runs the message loop of a test until a condition holds: what the program's
// own loop does between events, for tests of code that posts messages.
#pragma once

#include <functional>
#include <juce_events/juce_events.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testsupport
{
/** Dispatches messages until done() is true or timeoutMs passes; returns done(). */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return done();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Dispatches every message posted so far, and those they post, for about ms. */
inline void pumpMessagesFor (int ms)
{
    pumpMessagesUntil ([]
                       { return false; },
                       ms);
}
} // namespace testsupport
