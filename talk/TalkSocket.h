// The few socket calls the talk link makes beneath juce::StreamingSocket, on a
// POSIX descriptor: what Winsock's ioctlsocket, setsockopt and send did on the
// platform this link was first written for.
#pragma once

#include <cstddef>

namespace talksocket
{
/** FIONBIO's job: a receive with nothing waiting returns at once. */
bool setNonBlocking (int fd) noexcept;

/** SO_KEEPALIVE on, and SO_SNDTIMEO of the given milliseconds as a timeval. */
bool configure (int fd, int sendTimeoutMs) noexcept;

/** Outcome of one receive attempt. */
enum class ReadResult
{
    data, // count > 0 bytes arrived
    empty, // nothing waiting (EAGAIN / EWOULDBLOCK / EINTR)
    closed, // the peer ended the stream, or the socket failed
};

ReadResult receiveSome (int fd, void* dest, std::size_t maxBytes, std::size_t& count) noexcept;

/** Outcome of sending one whole buffer. */
enum class SendResult
{
    complete, // every byte is out
    nothingSent, // the socket took no byte at once: the buffer is dropped, the stream is intact
    broken, // the stream stopped inside the buffer, or the socket failed
};

/** Sends without ever raising SIGPIPE. A first send that would block gives up at
    once; once part of the buffer is out, the rest is waited for up to
    finishWithinMs, so the stream never ends mid-buffer while the peer reads. */
SendResult sendAll (int fd, const void* src, std::size_t numBytes, int finishWithinMs) noexcept;

/** Ends both directions so that the receive side sees the end of the stream. */
void shutDown (int fd) noexcept;
} // namespace talksocket
