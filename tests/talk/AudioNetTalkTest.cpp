#include <gtest/gtest.h>

#include "talk/AudioNetTalk.h"

TEST (AudioNetTalk, ConnectOutcomes)
{
    // Only loopback is ever used here.
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    AudioNetTalk talk;

    // Nothing listens on the talk port of loopback in the test environment.
    EXPECT_EQ (talk.connect ("127.0.0.1"), -2);
    EXPECT_FALSE (talk.isConnected());
    EXPECT_EQ (talk.connect ("no-such-host.invalid"), -2);
}
