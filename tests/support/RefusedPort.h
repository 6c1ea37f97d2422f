#pragma once

// A TCP port on 127.0.0.1 that belongs to the test and refuses every
// connection: a socket is bound to it but never listens.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class RefusedPort
{
public:
    RefusedPort()
    {
        handle = ::socket (AF_INET, SOCK_STREAM, 0);
        if (handle < 0)
            return;

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        if (::bind (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
            && ::getsockname (handle, reinterpret_cast<sockaddr*> (&address), &length) == 0)
            port = ntohs (address.sin_port);
    }

    ~RefusedPort()
    {
        if (handle >= 0)
            ::close (handle);
    }

    RefusedPort (const RefusedPort&) = delete;
    RefusedPort& operator= (const RefusedPort&) = delete;

    /** 0 when no port could be had. */
    int get() const noexcept { return port; }

private:
    int handle = -1;
    int port = 0;
};
