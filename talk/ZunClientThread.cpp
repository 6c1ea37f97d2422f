#include "talk/ZunClientThread.h"

#include "talk/AudioNetTalk.h"
#include "talk/TalkPacket.h"
#include "talk/TalkSocket.h"

#include <vector>

ZunClientThread::ZunClientThread (const juce::String& name)
    : juce::Thread (name)
{
}

ZunClientThread::~ZunClientThread()
{
    stopThread (stopTimeoutMs);

    if (socket != nullptr)
    {
        socket->close();
        socket.reset();
    }

    talk = nullptr;
}

bool ZunClientThread::configureSocket()
{
    if (socket == nullptr || socket->getRawSocketHandle() <= 0)
        return false;

    return talksocket::configure (socket->getRawSocketHandle(), sendTimeoutMs);
}

void ZunClientThread::run()
{
    if (socket == nullptr || ! socket->isConnected())
        return;

    std::vector<std::uint8_t> payload ((size_t) talkpacket::maxPayloadBytes);
    lastDataMs = juce::Time::getMillisecondCounter();

    while (! threadShouldExit())
    {
        if (! socket->isConnected())
            break;

        finishQueuedSend();

        // While a packet's rest waits to go out, look again soon.
        const bool restWaiting = talk != nullptr && talk->sendQueued.load();
        if (socket->waitUntilReady (true, restWaiting ? emptyReadSleepMs : readyWaitMs) == 0)
            continue;

        std::uint8_t headerBytes[talkpacket::headerBytes];
        if (! readExactly (reinterpret_cast<char*> (headerBytes), talkpacket::headerBytes))
            break;

        const auto header = talkpacket::readHeader (headerBytes);

        // A negative length would be read as nothing and leave the stream at an
        // unknown place; like an oversized one, it ends the connection.
        if (! talkpacket::payloadLengthAcceptable (header.payloadBytes))
            break;

        const int n = header.payloadBytes;
        if (n > 0 && ! readExactly (reinterpret_cast<char*> (payload.data()), n))
            break;

        // The packet was read whole, so the stream stays in step even when the
        // block itself cannot be played.
        if (! talkpacket::rateAcceptable (header.sampleRate))
        {
            ++dropped;
            continue;
        }

        if (talk != nullptr)
            deliver (juce::MemoryBlock (payload.data(), (size_t) n), (int) header.sampleRate);
    }

    ended = true;

    if (talk != nullptr)
        talk->postCommandMessage (AudioNetTalk::talkConnectionLostCommandId);
}

void ZunClientThread::finishQueuedSend() noexcept
{
    // The processing step never waits for the socket: the rest of a packet it
    // could only start is sent from here while the step is asleep.
    if (talk != nullptr)
        talk->finishQueuedSend (this);
}

bool ZunClientThread::deliver (juce::MemoryBlock payload, int sampleRate)
{
    if (pendingDeliveries->load() >= maxPendingDeliveries)
    {
        ++dropped;
        return false;
    }

    ++*pendingDeliveries;

    // The message may arrive after this thread is gone, or after the controller
    // is: it holds its own payload, the controller only weakly, and the counter
    // shared.
    auto target = talk->selfReference;
    auto pending = pendingDeliveries;

    juce::MessageManager::callAsync ([target, pending, data = std::move (payload), sampleRate]
                                     {
                                         --*pending;
                                         if (auto* t = target.get())
                                             t->handleReceivedAudio (data, sampleRate); });
    return true;
}

bool ZunClientThread::readExactly (char* dest, int numBytes)
{
    int got = 0;

    // A quiet spell between packets is no silence: it starts counting only
    // once a read has found nothing.
    if (emptyReads == 0)
        lastDataMs = juce::Time::getMillisecondCounter();

    while (got < numBytes)
    {
        if (socket == nullptr || ! socket->isConnected() || threadShouldExit())
            return false;

        const int fd = socket->getRawSocketHandle();
        talksocket::setNonBlocking (fd);

        std::size_t count = 0;
        auto result = talksocket::ReadResult::empty;

        if (readLock.tryEnter())
        {
            result = talksocket::receiveSome (fd, dest + got, (std::size_t) (numBytes - got), count);
            readLock.exit();
        }

        if (result == talksocket::ReadResult::data && socket->isConnected())
        {
            got += (int) count;
            emptyReads = 0;
            lastDataMs = juce::Time::getMillisecondCounter();
            continue;
        }

        // The peer's end of the stream reads like silence: it is noticed when
        // the empty reads run out, as for a peer that stopped sending.
        if (++emptyReads > maxEmptyReads || juce::Time::getMillisecondCounter() - lastDataMs > maxSilenceMs)
            return false;

        finishQueuedSend();

        juce::Thread::sleep (emptyReadSleepMs);
    }

    return true;
}
