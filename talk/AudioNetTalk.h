#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "talk/TalkPacket.h"

class ZunClientThread;

/** The talk link's controller: a TCP client of a peer on port 18726. It sends
    each processed block as one packet (processing thread) and plays the blocks
    the peer sends (message thread). It is a component only to receive
    command messages; it is never shown. */
class AudioNetTalk : public juce::Component
{
public:
    static constexpr int talkPort = 18726;
    static constexpr int connectTimeoutMs = 6000;
    static constexpr int talkConnectionLostCommandId = 0x2F3F5F60;

    /** What the controller needs of the main component. [message thread] */
    struct Owner
    {
        virtual ~Owner() = default;
        virtual bool isTalkModeOn() const = 0;
        /** Plays one received block and counts it. */
        virtual void playReceivedBlock (const float* const* channels, int numFrames, int sampleRate) = 0;
        /** The connection is gone: received count to 0, the button back to "Connect". */
        virtual void talkConnectionLost() = 0;
    };

    /** port: the peer's TCP port; the program always uses talkPort, tests a
        listener of their own on 127.0.0.1. */
    explicit AudioNetTalk (int port = talkPort);
    ~AudioNetTalk() override;

    /** [message thread] 0 connected, -1 a connection exists already, -2 failed.
        Blocks for up to connectTimeoutMs without holding the send lock. */
    int connect (const juce::String& host);

    /** [message thread] Ends the connection, if any. Holds the send lock only
        to take the connection away; its thread is stopped after letting go. */
    void disconnect();

    /** [processing thread] 1024 when the whole packet went out, else 0. Never
        allocates and never waits: it only tries the send lock, and sends what
        the socket takes at once. A packet the socket took only part of is
        finished later (by the next call or the receive thread), and every
        packet meanwhile is dropped, so the peer always reads whole packets. */
    int sendAudio (const float* left, const float* right, int sampleRate);

    /** [receive thread] Sends the rest of a partly sent packet, if any, as far
        as the socket takes it at once. */
    void finishQueuedSend (const ZunClientThread* caller) noexcept;

    /** [message thread] Plays one received payload through the owner. */
    void handleReceivedAudio (const juce::MemoryBlock& payload, int sampleRate);

    void handleCommandMessage (int commandId) override;

    /** [message thread, while not connected] The peer's port for the next connect. */
    void setPeerPort (int newPort) noexcept { port = newPort; }
    int getPeerPort() const noexcept { return port; }

    bool isConnected() const noexcept { return connected.load(); }
    bool hasClientThread() const noexcept { return clientThread != nullptr; }
    int getDroppedPackets() const noexcept;

    /** Blocks not sent: the send lock was busy, the socket took nothing, or
        the rest of an earlier packet was still waiting. [any thread] */
    int getDroppedSends() const noexcept { return droppedSends.load(); }

    Owner* owner = nullptr;

private:
    int port;
    juce::CriticalSection lock;
    std::unique_ptr<ZunClientThread> clientThread;
    std::atomic<bool> connected { false };
    std::array<std::uint8_t, talkpacket::packetBytes> packet {};

    // Under lock: the bytes of packet from queuedFrom on have not gone out
    // yet. Nothing else may be written before them.
    std::size_t queuedFrom = talkpacket::packetBytes;
    // Set while a rest waits, so the receive thread tries the lock only then.
    std::atomic<bool> sendQueued { false };
    std::atomic<int> droppedSends { 0 };

    /** Under lock: sends what the socket takes of the queued rest; true
        when nothing is left waiting. */
    bool sendQueuedRest (int fd) noexcept;

    friend class ZunClientThread;
    // Made on the message thread, so the receive thread only ever copies it.
    juce::WeakReference<AudioNetTalk> selfReference;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioNetTalk)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNetTalk)
};
