#include "pipeline/ZunmerkThread.h"

#include "core/FixedTexts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>

ZunmerkThread::ZunmerkThread (Owner* ownerToUse)
    : juce::Thread ("AudioProcTh.."), owner (ownerToUse)
{
}

ZunmerkThread::~ZunmerkThread()
{
    stopThread (1000);
    owner = nullptr;
    juce::Logger::writeToLog (statsLine (stepStats));
}

juce::String ZunmerkThread::statsLine (const StepStats& stats)
{
    return fixedtext::stepStatsPrefix + juce::String (stats.getSteps()) + fixedtext::stepStatsStepsInfix
           + juce::String ((double) stats.getWorstNanoseconds() / 1.0e6, 3) + fixedtext::stepStatsEnd;
}

void ZunmerkThread::run()
{
    // Reverb tails decay into subnormals; flushing them keeps every engine's
    // cost flat however long a tail rings.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);

    while (! threadShouldExit())
    {
        if (! wakeEvent.wait (50))
            continue;

        for (int step = 0; step < maxStepsPerWake && ! threadShouldExit(); ++step)
        {
            auto* o = owner.load();
            if (o == nullptr)
                break;

            // steady_clock is a vDSO read here: no system call inside the step loop.
            const auto start = std::chrono::steady_clock::now();
            const bool ranBlock = o->processBlock();
            stepStats.add (std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count());

            if (! ranBlock)
                break;
        }
    }
}
