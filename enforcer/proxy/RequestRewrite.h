#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace keldrin {
class HttpRequestFramer;
struct RequestTarget;
}  // namespace keldrin

namespace keldrin::enforcer {

// The header of a request as the proxy sends it on; depends on its arguments only.
//
// request: framed up to HeaderComplete; target: its request line's address
// (RequestTarget::fromAbsoluteUrl). The request line keeps the method and the
// HTTP/1.x version; its target is the origin form for the server of the address
// (viaNextHop false) or the address as received for the next hop proxy (true).
// The Host line comes first and names the target's host ("[...]" around an IPv6
// address, ":port" unless the port is 80), whatever the browser sent. Left out:
// Host, Connection, Proxy-Connection, Keep-Alive, Proxy-Authorization, TE and
// Upgrade, and every line a Connection or Proxy-Connection line names.
// Transfer-Encoding reads "chunked" (the framer lets no other through); the other
// lines follow in their order as framed. Via the next hop, nextHopAuthorization (a
// whole line with its CR LF, or empty) comes next. Then "Connection: close" when
// the request does not keep its connection, "Connection: keep-alive" when an
// HTTP/1.0 request does, and the empty line.
QByteArray rewriteRequestHeader(const HttpRequestFramer& request, const RequestTarget& target, bool viaNextHop,
                                QByteArrayView nextHopAuthorization);

}  // namespace keldrin::enforcer
