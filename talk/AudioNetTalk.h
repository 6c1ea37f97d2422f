#pragma once

#include <atomic>
#include <memory>
#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The talk link's controller: a TCP client of a peer on port 18726.

    This holds the connection and reports its outcome; exchanging audio
    packets with the peer is not built yet, so sendAudio sends nothing. */
class AudioNetTalk : public juce::Component
{
public:
    static constexpr int talkPort = 18726;
    static constexpr int connectTimeoutMs = 6000;

    /** port: the peer's TCP port; the program always uses talkPort, tests a
        listener of their own. */
    explicit AudioNetTalk (int port = talkPort) : peerPort (port) {}
    ~AudioNetTalk() override;

    /** [message thread] 0 connected, -1 a connection exists already, -2 failed. */
    int connect (const juce::String& host);

    /** [message thread, while not connected] The peer's port for the next connect. */
    void setPeerPort (int port) noexcept { peerPort = port; }
    int getPeerPort() const noexcept { return peerPort; }

    /** [message thread] Closes the connection, if any. */
    void disconnect();

    /** [processing thread] Frames sent: 0 while audio exchange is not built. */
    int sendAudio (const float* left, const float* right, int sampleRate);

    bool isConnected() const noexcept { return connected; }

private:
    juce::CriticalSection lock;
    int peerPort;
    std::unique_ptr<juce::StreamingSocket> socket;
    std::atomic<bool> connected { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNetTalk)
};
