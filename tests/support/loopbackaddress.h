#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>

/// The IPv4 address 127.0.0.1:port; port 0 lets bind() pick a free port.
inline sockaddr_in loopbackAddress(quint16 port = 0)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
