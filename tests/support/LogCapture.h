/*
 * Makes itself JUCE's current logger for as long as it lives and puts the previous logger back
 * when destroyed. Each message is kept whole, one entry per call, under a lock shared with the
 * query methods, so messages logged from other threads can be read while logging goes on.
 */
#pragma once

// Collects what the code under test writes through juce::Logger while alive.

#include <juce_core/juce_core.h>

class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    bool contains (const juce::String& line) const
    {
        const juce::ScopedLock sl (lock);
        return lines.contains (line);
    }

    int count (const juce::String& line) const
    {
        const juce::ScopedLock sl (lock);
        int n = 0;
        for (auto& l : lines)
            n += l == line ? 1 : 0;
        return n;
    }

    juce::StringArray snapshot() const
    {
        const juce::ScopedLock sl (lock);
        return lines;
    }

private:
    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray lines;
};
