#pragma once

#include <QtGlobal>

#include <sys/types.h>

#include <array>
#include <optional>

struct sockaddr;

namespace keldrin {

// One end of a TCP connection: an IPv4 or IPv6 address and a port. An
// IPv4-mapped IPv6 address (::ffff:a.b.c.d) is kept as the IPv4 address, so both
// spellings of one end compare equal.
struct TcpEndpoint {
    enum class Family {
        IPv4,
        IPv6
    };

    Family family = Family::IPv4;
    std::array<quint8, 16> address{};  // network byte order; IPv4 uses the first 4 bytes
    quint16 port = 0;  // host byte order

    // `address` in host byte order, as QHostAddress::toIPv4Address() gives it.
    static TcpEndpoint ipv4(quint32 address, quint16 port);
    static TcpEndpoint ipv6(const std::array<quint8, 16>& address, quint16 port);
    // An AF_INET or AF_INET6 socket address; nullopt for another family.
    static std::optional<TcpEndpoint> of(const struct sockaddr& address);

    bool operator==(const TcpEndpoint&) const = default;
};

// The two ends of a TCP connection as this side sees them.
struct TcpConnectionEnds {
    TcpEndpoint local;
    TcpEndpoint peer;

    // The ends of a connected socket (its name and its peer's name); nullopt
    // when the socket is not a connected IPv4 or IPv6 socket.
    static std::optional<TcpConnectionEnds> ofSocket(int descriptor);

    bool operator==(const TcpConnectionEnds&) const = default;
};

// Who owns the other end of a TCP connection between two processes of this
// machine (the proxy accepts only its own account's programs).
class PeerSocketOwner {
public:
    virtual ~PeerSocketOwner() = default;
    // The user id owning the socket whose own address is `ends.peer` and whose
    // peer is `ends.local`, as the kernel records it. nullopt when there is no
    // such socket, or it is no longer held by any process (closed, waiting out
    // its last packets): the caller cannot tell who made the connection.
    // Never blocks; called from the thread that owns the object.
    virtual std::optional<uid_t> ownerOfPeer(const TcpConnectionEnds& ends) = 0;
};

}  // namespace keldrin
