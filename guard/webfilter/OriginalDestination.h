#pragma once

#include "platform/os/PeerSocketOwner.h"

#include <QString>

#include <optional>

#include <sys/socket.h>

namespace keldrin::guard {

// Where an accepted connection was going before the packet filter redirected
// it to us: the conntrack entry's original destination (SO_ORIGINAL_DST for an
// IPv4 socket, IP6T_SO_ORIGINAL_DST for an IPv6 one). Never a name the client
// supplies. nullopt when the socket has no conntrack entry or is neither IPv4
// nor IPv6. A connection made straight to our own address, not redirected,
// gives our own address back.
std::optional<TcpEndpoint> originalDestination(int descriptor);

// The socket address of an end, for connect(); returns its length.
socklen_t socketAddressOf(const TcpEndpoint& end, sockaddr_storage& address);

// The address of an end as text, without the port: "10.0.0.1", "fd00::1".
QString addressText(const TcpEndpoint& end);

}  // namespace keldrin::guard
