// GoogleTest entry point for tests that use JUCE: the message manager must
// exist before any component, timer or device manager is made, and must be
// torn down after the last test.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
