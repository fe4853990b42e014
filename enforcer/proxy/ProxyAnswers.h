#pragma once

#include <QByteArray>

// The fixed answers the proxy listeners send themselves, byte for byte; every
// line ends with CR LF. Each answer closes the connection.
namespace keldrin::enforcer::ProxyAnswers {

// Plain request to a listener that accepts only tunnels: "HTTP/1.1 403 Closed".
const QByteArray& httpClosed();
// Plain request that cannot be parsed or is refused as unsafe: "HTTP/1.1 400 Bad request".
const QByteArray& httpBadRequest();
// Plain request with more header fields than the proxy takes:
// "HTTP/1.1 431 Request Header Fields Too Large".
const QByteArray& httpTooManyFields();
// Tunnel connected to its destination: "HTTP/1.0 200 Connection established".
const QByteArray& tunnelEstablished();
// CONNECT to a listener that accepts only plain requests: "HTTP/1.0 403 Closed".
const QByteArray& tunnelClosed();
// CONNECT that cannot be parsed: "HTTP/1.0 400 Bad request".
const QByteArray& tunnelBadRequest();
// Plain request whose server cannot be reached or fails before answering:
// "HTTP/1.1 502 Bad gateway" with a short page.
const QByteArray& httpBadGateway();
// CONNECT whose destination cannot be reached: "HTTP/1.0 502 Bad gateway".
const QByteArray& tunnelBadGateway();
// Plain request addressed to a listening port of this proxy (a request loop):
// "HTTP/1.1 403 Forbidden" with a short page. CONNECT gets tunnelClosed().
const QByteArray& httpLoop();

}  // namespace keldrin::enforcer::ProxyAnswers
