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

/** Outcome of one attempt to send a buffer. */
enum class SendResult
{
    complete, // every byte is out
    nothingSent, // the socket took no byte at once: the buffer may be dropped, the stream is intact
    partial, // the socket took the first `sent` bytes and no more at once: the rest must follow
    broken, // the socket failed
};

/** Sends what the socket takes at once, never waiting and never raising
    SIGPIPE; sent is set to the bytes that went out. */
SendResult sendSome (int fd, const void* src, std::size_t numBytes, std::size_t& sent) noexcept;

/** Ends both directions so that the receive side sees the end of the stream. */
void shutDown (int fd) noexcept;
} // namespace talksocket
