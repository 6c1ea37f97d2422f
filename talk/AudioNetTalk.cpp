#include "talk/AudioNetTalk.h"

#include "talk/TalkSocket.h"
#include "talk/ZunClientThread.h"

#include <vector>

AudioNetTalk::AudioNetTalk (int peerPort)
    : port (peerPort)
{
    selfReference = this;
}

AudioNetTalk::~AudioNetTalk()
{
    disconnect();
    masterReference.clear();
}

int AudioNetTalk::connect (const juce::String& host)
{
    if (clientThread != nullptr)
        return -1;

    auto thread = std::make_unique<ZunClientThread> ("AudioClientTh..");
    thread->talk = this;
    thread->socket = std::make_unique<juce::StreamingSocket>();

    // The connect blocks the message thread for up to connectTimeoutMs, but
    // holds no lock: a processing step sending meanwhile finds no connection.
    if (! thread->socket->connect (host.trim(), port, connectTimeoutMs))
        return -2;

    thread->configureSocket();

    {
        const juce::ScopedLock sl (lock);
        clientThread = std::move (thread);
        connected = true;
    }

    clientThread->startThread();
    return 0;
}

void AudioNetTalk::disconnect()
{
    connected = false;

    std::unique_ptr<ZunClientThread> old;
    {
        // Once the thread is out of clientThread no packet is written to its
        // socket, so the socket can be closed without the lock. Stopping the
        // thread can take its whole stop time-out: under the lock that would
        // hold up every processing step trying to send.
        const juce::ScopedLock sl (lock);
        old = std::move (clientThread);
        queuedFrom = packet.size();
        sendQueued = false;
    }

    old.reset();
}

bool AudioNetTalk::sendQueuedRest (int fd) noexcept
{
    if (queuedFrom >= packet.size())
        return true;

    std::size_t sent = 0;
    const auto result = talksocket::sendSome (fd, packet.data() + queuedFrom, packet.size() - queuedFrom, sent);
    queuedFrom += sent;

    if (result == talksocket::SendResult::broken)
    {
        // The rest can never follow, and the peer would read whatever came
        // next as the rest of this packet: the stream ends here, and the
        // receive side reports the loss as for any other.
        connected = false;
        talksocket::shutDown (fd);
        queuedFrom = packet.size();
    }

    const bool done = queuedFrom >= packet.size();
    sendQueued = ! done;
    return done && result != talksocket::SendResult::broken;
}

int AudioNetTalk::sendAudio (const float* left, const float* right, int sampleRate)
{
    if (! connected)
        return 0;

    // Only tried: the lock is held by the message thread just long enough to
    // take the connection away, and by the receive thread to finish a packet,
    // and the step must not wait for either.
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
    {
        ++droppedSends;
        return 0;
    }

    if (! connected || clientThread == nullptr || clientThread->socket == nullptr || ! clientThread->socket->isConnected())
        return 0;

    const int fd = clientThread->socket->getRawSocketHandle();

    if (! sendQueuedRest (fd))
    {
        ++droppedSends;
        return 0;
    }

    talkpacket::buildPacket (packet.data(), left, right, sampleRate);
    queuedFrom = 0;

    if (sendQueuedRest (fd))
        return talkpacket::framesPerPacket;

    if (queuedFrom == 0)
    {
        // Not a byte went out: the block is dropped and the stream is intact.
        queuedFrom = packet.size();
        sendQueued = false;
        ++droppedSends;
    }

    return 0;
}

void AudioNetTalk::finishQueuedSend (const ZunClientThread* caller) noexcept
{
    if (! sendQueued.load())
        return;

    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked() || clientThread.get() != caller || caller->socket == nullptr)
        return;

    sendQueuedRest (caller->socket->getRawSocketHandle());
}

void AudioNetTalk::handleReceivedAudio (const juce::MemoryBlock& payload, int sampleRate)
{
    const int frames = talkpacket::framesIn (payload.getSize());
    std::vector<float> left ((size_t) frames + 32), right ((size_t) frames + 32);
    talkpacket::decodePayload (static_cast<const std::uint8_t*> (payload.getData()), payload.getSize(), left.data(), right.data());

    if (owner == nullptr || ! owner->isTalkModeOn())
        return;

    const float* channels[] = { left.data(), right.data() };
    owner->playReceivedBlock (channels, frames, sampleRate);
}

void AudioNetTalk::handleCommandMessage (int commandId)
{
    if (commandId != talkConnectionLostCommandId)
        return;

    // A connection still reading did not send this: it comes from one that the
    // user already ended and replaced, and must not end the new one.
    if (clientThread != nullptr && ! clientThread->hasEnded())
        return;

    disconnect();

    if (owner != nullptr)
        owner->talkConnectionLost();
}

int AudioNetTalk::getDroppedPackets() const noexcept
{
    return clientThread != nullptr ? clientThread->getDroppedPackets() : 0;
}
