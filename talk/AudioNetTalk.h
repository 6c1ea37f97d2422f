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

    AudioNetTalk() = default;
    ~AudioNetTalk() override;

    /** [message thread] 0 connected, -1 a connection exists already, -2 failed. */
    int connect (const juce::String& host);

    /** [message thread] Closes the connection, if any. */
    void disconnect();

    /** [processing thread] Frames sent: 0 while audio exchange is not built. */
    int sendAudio (const float* left, const float* right, int sampleRate);

    bool isConnected() const noexcept { return connected; }

private:
    juce::CriticalSection lock;
    std::unique_ptr<juce::StreamingSocket> socket;
    std::atomic<bool> connected { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNetTalk)
};
