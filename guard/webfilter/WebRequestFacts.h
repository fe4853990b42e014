#pragma once

#include "platform/os/PeerSocketOwner.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace keldrin::guard {

// What a connection's first bytes name, in the terms of the request filter.
struct WebRequestFacts {
    QString host;  // the named host, without port (an IPv6 address without brackets)
    // What the request filter reads as the request's header, as the enforcer's
    // proxy would hand it over: "GET http://host/path?query HTTP/1.1" for a
    // plain request (the rules search it up to the version), the server name
    // for TLS (as for a CONNECT).
    QByteArray header;
};

// The facts of a plain HTTP request that came straight to its server: the
// host is the address's host when the request line has an absolute address,
// else the Host line's, else the destination's address (a request without
// Host, as to "http://10.0.0.1/"). nullopt when they cannot be told apart
// safely: an absolute address whose host differs from the Host line's, a Host
// line with more than a name or address and a port, a target that is neither
// "/..." nor "*" nor an http address, or a host that does not parse.
std::optional<WebRequestFacts> httpRequestFacts(QByteArrayView method, QByteArrayView target, QByteArrayView hostField,
                                                const TcpEndpoint& destination);

// The facts of a TLS connection: its ClientHello's server name.
WebRequestFacts tlsRequestFacts(const QByteArray& serverName);

}  // namespace keldrin::guard
