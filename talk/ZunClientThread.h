#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <juce_core/juce_core.h>

class AudioNetTalk;

/** The receive side of one talk connection: owns the connected socket, reads
    packets from it and hands each payload, with its rate, to the controller on
    the message thread. When its loop ends, for whatever reason, it tells the
    controller that the connection is lost.

    The constructor, configureSocket and the destructor run on the message
    thread; run and readExactly on this thread. */
class ZunClientThread : public juce::Thread
{
public:
    static constexpr int readyWaitMs = 100;
    static constexpr int emptyReadSleepMs = 5;
    static constexpr std::uint64_t maxEmptyReads = 1000; // about 5 s without a byte
    // The same silence measured by the clock: on a busy machine the 5 ms sleeps
    // overrun, and a thousand of them can take far longer than 5 s.
    static constexpr juce::uint32 maxSilenceMs = (juce::uint32) (maxEmptyReads * emptyReadSleepMs);
    static constexpr int stopTimeoutMs = 1000;
    static constexpr int sendTimeoutMs = 5;

    // Received blocks waiting for the message thread; a peer that sends faster
    // than they are played has the excess dropped instead of queued without end.
    static constexpr int maxPendingDeliveries = 64;

    explicit ZunClientThread (const juce::String& name);
    ~ZunClientThread() override;

    /** Keep-alive on and a 5 ms send time-out; false without a usable socket. */
    bool configureSocket();

    void run() override;

    /** Exactly numBytes into dest, or false when the connection ends first or
        no byte arrives for about 5 s. */
    bool readExactly (char* dest, int numBytes);

    /** Whether run's loop has ended (and the lost-connection message is posted). */
    bool hasEnded() const noexcept { return ended.load(); }

    /** Packets read whole but not delivered: bad rate, or too many waiting. */
    int getDroppedPackets() const noexcept { return dropped.load(); }

    std::uint64_t emptyReads = 0;
    juce::uint32 lastDataMs = 0; // when a byte last arrived (or the loop started)
    std::unique_ptr<juce::StreamingSocket> socket;
    AudioNetTalk* talk = nullptr;

private:
    friend class AudioNetTalk;

    bool deliver (juce::MemoryBlock payload, int sampleRate);
    void finishQueuedSend() noexcept;

    juce::CriticalSection readLock; // tried, never waited for
    std::atomic<bool> ended { false };
    std::atomic<int> dropped { 0 };
    std::shared_ptr<std::atomic<int>> pendingDeliveries = std::make_shared<std::atomic<int>> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZunClientThread)
};
