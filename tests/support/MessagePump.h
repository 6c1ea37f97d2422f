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

/** Dispatches the messages waiting, and those they post, until none is left
    (or, should messages keep posting others, ten thousand have run): what the
    loop does with the sliders' asynchronous notifications, for instance. */
inline void dispatchPendingMessages()
{
    for (int n = 0; n < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++n)
    {
    }
}

/** Dispatches every message posted so far, and those they post, for about ms. */
inline void pumpMessagesFor (int ms)
{
    pumpMessagesUntil ([]
                       { return false; },
                       ms);
}
} // namespace testsupport
