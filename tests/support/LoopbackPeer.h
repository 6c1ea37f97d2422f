// A TCP peer on 127.0.0.1 owned by a test: it accepts one connection and
// writes, reads, closes or resets it exactly as the test says. Nothing here
// ever reaches an address other than loopback.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

/** A TCP peer on 127.0.0.1 at a port the system picks. */
class LoopbackPeer
{
public:
    LoopbackPeer()
    {
        listenFd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        a.sin_port = 0;
        const int one = 1;
        ::setsockopt (listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof (one));
        if (::bind (listenFd, (sockaddr*) &a, sizeof (a)) != 0 || ::listen (listenFd, 4) != 0)
            return;
        socklen_t len = sizeof (a);
        ::getsockname (listenFd, (sockaddr*) &a, &len);
        port = ntohs (a.sin_port);
    }

    ~LoopbackPeer()
    {
        closeConnection();
        if (listenFd >= 0)
            ::close (listenFd);
    }

    bool accept (int timeoutMs = 5000)
    {
        pollfd p { listenFd, POLLIN, 0 };
        if (::poll (&p, 1, timeoutMs) != 1)
            return false;
        fd = ::accept (listenFd, nullptr, nullptr);
        return fd >= 0;
    }

    void send (const std::vector<std::uint8_t>& bytes, size_t segment = 0)
    {
        if (segment == 0)
            segment = bytes.size();
        for (size_t i = 0; i < bytes.size(); i += segment)
        {
            const auto n = std::min (segment, bytes.size() - i);
            ASSERT_EQ (::send (fd, bytes.data() + i, n, MSG_NOSIGNAL), (ssize_t) n);
            if (segment < bytes.size())
                ::usleep (200);
        }
    }

    /** Everything that arrives until the stream ends or nothing comes for quietMs. */
    std::vector<std::uint8_t> receiveAll (int quietMs, bool* ended = nullptr)
    {
        std::vector<std::uint8_t> all;
        std::uint8_t buf[65536];
        for (;;)
        {
            pollfd p { fd, POLLIN, 0 };
            if (::poll (&p, 1, quietMs) != 1)
                break;
            const auto n = ::recv (fd, buf, sizeof (buf), 0);
            if (n <= 0)
            {
                if (ended != nullptr)
                    *ended = true;
                break;
            }
            all.insert (all.end(), buf, buf + n);
        }
        return all;
    }

    void closeConnection()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    /** Closes with a reset instead of an orderly end. */
    void resetConnection()
    {
        const linger l { 1, 0 };
        ::setsockopt (fd, SOL_SOCKET, SO_LINGER, &l, sizeof (l));
        closeConnection();
    }

    int listenFd = -1, fd = -1, port = 0;
};
