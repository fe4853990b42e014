#pragma once

#include <QByteArray>
#include <QString>

namespace keldrin {

// The reply sent instead of a blocked request: a "403 Forbidden" header with
// "Connection: close" and a short HTML page naming `host`, every line ended by
// CR LF. The host is written one byte per character (Latin-1), as the proxy
// decoded it.
QByteArray BlockedPage(const QString& host);

// The reply to a refused CONNECT: "HTTP/1.0 403 Forbidden" and "Connection:
// close", no page (a browser shows none for a failed tunnel).
QByteArray BlockedTunnel();

}  // namespace keldrin
