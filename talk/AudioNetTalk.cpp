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
        const juce::ScopedLock sl (lock);
        old = std::move (clientThread);
        // Deleted under the lock, so no packet is ever written to a socket
        // that is being closed.
        old.reset();
    }
}

int AudioNetTalk::sendAudio (const float* left, const float* right, int sampleRate)
{
    talkpacket::buildPacket (packet.data(), left, right, sampleRate);

    const juce::ScopedLock sl (lock);

    if (! connected || clientThread == nullptr || clientThread->socket == nullptr || ! clientThread->socket->isConnected())
        return 0;

    const int fd = clientThread->socket->getRawSocketHandle();
    const auto result = talksocket::sendAll (fd, packet.data(), packet.size(), finishPacketWithinMs);

    if (result == talksocket::SendResult::complete)
        return talkpacket::framesPerPacket;

    if (result == talksocket::SendResult::broken)
    {
        // The peer would read the rest of this packet as the next header: the
        // stream cannot be resumed, so it ends here, and the receive side
        // reports the loss as for any other.
        connected = false;
        talksocket::shutDown (fd);
    }

    return 0;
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
