#include <gtest/gtest.h>

#include "support/RefusedPort.h"
#include "talk/AudioNetTalk.h"

// Every socket here is on 127.0.0.1 and owned by the test; hosts are numeric,
// so the system resolver is never asked.

TEST (AudioNetTalk, TalksToItsPeerPort)
{
    EXPECT_EQ (AudioNetTalk().getPeerPort(), 18726);

    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    const auto port = listener.getBoundPort();
    ASSERT_GT (port, 0);

    AudioNetTalk talk (port);
    EXPECT_EQ (talk.connect (" 127.0.0.1 "), 0) << "the host text is trimmed";
    EXPECT_TRUE (talk.isConnected());

    std::unique_ptr<juce::StreamingSocket> accepted (listener.waitForNextConnection());
    ASSERT_NE (accepted, nullptr) << "the listener saw the connection";

    EXPECT_EQ (talk.connect ("127.0.0.1"), -1) << "one connection at a time";

    talk.disconnect();
    EXPECT_FALSE (talk.isConnected());
    // The peer sees the connection end.
    ASSERT_EQ (accepted->waitUntilReady (true, 10000), 1);
    char byte;
    EXPECT_EQ (accepted->read (&byte, 1, true), -1);
}

TEST (AudioNetTalk, RefusedConnectionFails)
{
    RefusedPort refused;
    const auto port = refused.get();
    ASSERT_GT (port, 0);

    AudioNetTalk talk;
    talk.setPeerPort (port);
    EXPECT_EQ (talk.connect ("127.0.0.1"), -2);
    EXPECT_FALSE (talk.isConnected());

    // A failed attempt leaves the controller free for the next one.
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    talk.setPeerPort (listener.getBoundPort());
    EXPECT_EQ (talk.connect ("127.0.0.1"), 0);
}
