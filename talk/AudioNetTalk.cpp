#include "talk/AudioNetTalk.h"

AudioNetTalk::~AudioNetTalk()
{
    disconnect();
}

int AudioNetTalk::connect (const juce::String& host)
{
    const juce::ScopedLock sl (lock);

    if (socket != nullptr)
        return -1;

    auto s = std::make_unique<juce::StreamingSocket>();

    if (! s->connect (host.trim(), peerPort, connectTimeoutMs))
        return -2;

    socket = std::move (s);
    connected = true;
    return 0;
}

void AudioNetTalk::disconnect()
{
    const juce::ScopedLock sl (lock);
    connected = false;

    if (socket != nullptr)
        socket->close();

    socket.reset();
}

int AudioNetTalk::sendAudio (const float*, const float*, int)
{
    return 0;
}
