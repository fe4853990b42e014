/*
 * Turns socket addresses into TcpEndpoint values in which both spellings of an IPv4 end compare
 * equal, and reads both ends of a connected socket. ofSocket asks the kernel for the socket's own
 * and peer names and converts each through of(), which picks ipv4() or ipv6() by family.
 */
#include "platform/os/PeerSocketOwner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace keldrin {

TcpEndpoint TcpEndpoint::ipv4(quint32 address, quint16 port)
{
    TcpEndpoint endpoint;
    endpoint.family = Family::IPv4;
    const quint32 network = htonl(address);
    std::memcpy(endpoint.address.data(), &network, sizeof network);
    endpoint.port = port;
    return endpoint;
}

TcpEndpoint TcpEndpoint::ipv6(const std::array<quint8, 16>& address, quint16 port)
{
    static constexpr quint8 kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    TcpEndpoint endpoint;
    endpoint.port = port;
    if (std::memcmp(address.data(), kMappedPrefix, sizeof kMappedPrefix) == 0) {
        endpoint.family = Family::IPv4;
        std::memcpy(endpoint.address.data(), address.data() + 12, 4);
    } else {
        endpoint.family = Family::IPv6;
        endpoint.address = address;
    }
    return endpoint;
}

std::optional<TcpEndpoint> TcpEndpoint::of(const struct sockaddr& address)
{
    if (address.sa_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        // Back to host order, as ipv4() expects.
        return ipv4(ntohl(in.sin_addr.s_addr), ntohs(in.sin_port));
    }
    if (address.sa_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        std::array<quint8, 16> bytes;
        std::memcpy(bytes.data(), &in6.sin6_addr, bytes.size());
        return ipv6(bytes, ntohs(in6.sin6_port));
    }
    return std::nullopt;
}

std::optional<TcpConnectionEnds> TcpConnectionEnds::ofSocket(int descriptor)
{
    // sockaddr_storage holds either family; zeroed so any part the kernel leaves unfilled reads as
    // zero.
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    // Either call fails for an unconnected socket or a descriptor that is not a socket.
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0
        || ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return std::nullopt;
    const std::optional<TcpEndpoint> localEnd = TcpEndpoint::of(reinterpret_cast<const sockaddr&>(local));
    const std::optional<TcpEndpoint> peerEnd = TcpEndpoint::of(reinterpret_cast<const sockaddr&>(peer));
    if (!localEnd || !peerEnd)
        return std::nullopt;
    return TcpConnectionEnds{*localEnd, *peerEnd};
}

}  // namespace keldrin
