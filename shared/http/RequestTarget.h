#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace keldrin {

// Where a request line sends its request: the parts of its target, as views
// into the bytes it was parsed from (valid as long as they are).
struct RequestTarget {
    QByteArrayView host;  // never empty; an IPv6 address without its brackets
    quint16 port = 0;  // never 0
    QByteArrayView pathAndQuery;  // without the fragment; may be empty or begin with '?'
    QByteArrayView userInfo;  // "user:password" before the host, or empty

    // The absolute address of a plain proxy request, "http://[userinfo@]host[:port][/path][?query][#fragment]"
    // (the scheme in any letter case); the port is 80 when not given. nullopt when the address does not parse,
    // has another scheme, has no host or names the port 0.
    static std::optional<RequestTarget> fromAbsoluteUrl(QByteArrayView url);
    // The "host:port" of a CONNECT request (pathAndQuery and userInfo stay empty). nullopt when it does not
    // parse, lacks the host or the port, or names the port 0.
    static std::optional<RequestTarget> fromAuthority(QByteArrayView authority);

    // The path and query as a server expects them (origin form): "/" stands in for an empty path and goes
    // before a query that has no path.
    QByteArray originForm() const;
};

}  // namespace keldrin
