/*
 * Reads a redirected socket's pre-redirect destination from netfilter, picking the IPv4 or IPv6
 * option by the family of the socket's own address. It also turns a TcpEndpoint into a sockaddr
 * for connect() and into address text.
 */
#include "guard/webfilter/OriginalDestination.h"

#include <arpa/inet.h>
#include <linux/netfilter_ipv4.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace keldrin::guard {

namespace {

// IP6T_SO_ORIGINAL_DST of <linux/netfilter_ipv6/ip6_tables.h>, whose other
// declarations clash with the C library's <netinet/in.h>.
constexpr int kIp6OriginalDestination = 80;

}  // namespace

std::optional<TcpEndpoint> originalDestination(int descriptor)
{
    sockaddr_storage own{};
    socklen_t length = sizeof own;
    // The socket's own family decides which option is asked, since each works only on a socket of
    // its family.
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&own), &length) != 0)
        return std::nullopt;
    sockaddr_storage original{};
    length = sizeof original;
    if (own.ss_family == AF_INET) {
        if (::getsockopt(descriptor, SOL_IP, SO_ORIGINAL_DST, &original, &length) != 0)
            return std::nullopt;
    } else if (own.ss_family == AF_INET6) {
        if (::getsockopt(descriptor, SOL_IPV6, kIp6OriginalDestination, &original, &length) != 0)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The kernel has written a sockaddr_in or sockaddr_in6 into original.
    return TcpEndpoint::of(*reinterpret_cast<const sockaddr*>(&original));
}

socklen_t socketAddressOf(const TcpEndpoint& end, sockaddr_storage& address)
{
    // Zeroed first, so IPv6 flow info and scope id stay 0.
    address = {};
    // Any family but IPv4 is written as IPv6, copying 16 address bytes.
    if (end.family == TcpEndpoint::Family::IPv4) {
        auto& in = reinterpret_cast<sockaddr_in&>(address);
        in.sin_family = AF_INET;
        in.sin_port = htons(end.port);
        std::memcpy(&in.sin_addr, end.address.data(), 4);
        return sizeof in;
    }
    auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(end.port);
    std::memcpy(&in6.sin6_addr, end.address.data(), 16);
    return sizeof in6;
}

QString addressText(const TcpEndpoint& end)
{
    // Sized for the longest IPv6 text plus its terminator.
    char text[INET6_ADDRSTRLEN] = {};
    const int family = end.family == TcpEndpoint::Family::IPv4 ? AF_INET : AF_INET6;
    ::inet_ntop(family, end.address.data(), text, sizeof text);
    return QString::fromLatin1(text);
}

}  // namespace keldrin::guard
