#include "pipeline/ZunmerkThread.h"

#include <juce_audio_basics/juce_audio_basics.h>

ZunmerkThread::ZunmerkThread (Owner* ownerToUse)
    : juce::Thread ("AudioProcTh.."), owner (ownerToUse)
{
}

ZunmerkThread::~ZunmerkThread()
{
    stopThread (1000);
    owner = nullptr;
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
            if (o == nullptr || ! o->processBlock())
                break;
        }
    }
}
