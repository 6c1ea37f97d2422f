/*
 * Wraps the raw POSIX calls the talk link needs on a connected descriptor: socket options,
 * non-blocking mode, one receive attempt and a send loop that stops as soon as the socket would
 * block. Every receive and send passes MSG_DONTWAIT, so neither waits even while the descriptor
 * itself is still blocking.
 */
#include "talk/TalkSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace talksocket
{
bool setNonBlocking (int fd) noexcept
{
    const int flags = ::fcntl (fd, F_GETFL, 0);
    // F_SETFL is called only when O_NONBLOCK is not already set; a failing F_GETFL gives false.
    return flags >= 0 && ((flags & O_NONBLOCK) != 0 || ::fcntl (fd, F_SETFL, flags | O_NONBLOCK) == 0);
}

bool configure (int fd, int sendTimeoutMs) noexcept
{
    const int one = 1;
    timeval timeout {};
    timeout.tv_sec = sendTimeoutMs / 1000;
    // For 5 ms this gives tv_sec 0 and tv_usec 5000.
    timeout.tv_usec = (sendTimeoutMs % 1000) * 1000;

    return ::setsockopt (fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof (one)) == 0
           && ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout)) == 0;
}

ReadResult receiveSome (int fd, void* dest, std::size_t maxBytes, std::size_t& count) noexcept
{
    count = 0;
    const auto n = ::recv (fd, dest, maxBytes, MSG_DONTWAIT);

    if (n > 0)
    {
        count = (std::size_t) n;
        return ReadResult::data;
    }

    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return ReadResult::empty;

    // recv returning 0, the peer's orderly end, lands here too.
    return ReadResult::closed;
}

SendResult sendSome (int fd, const void* src, std::size_t numBytes, std::size_t& sent) noexcept
{
    const auto* p = static_cast<const char*> (src);
    sent = 0;

    while (sent < numBytes)
    {
        const auto n = ::send (fd, p + sent, numBytes - sent, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (n > 0)
        {
            sent += (std::size_t) n;
            continue;
        }

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return sent == 0 ? SendResult::nothingSent : SendResult::partial;

        return SendResult::broken;
    }

    return SendResult::complete;
}

void shutDown (int fd) noexcept
{
    ::shutdown (fd, SHUT_RDWR);
}
} // namespace talksocket
