#pragma once

#include <QByteArray>
#include <QString>

namespace keldrin::enforcer {

// The reply sent instead of a blocked request: a "403 Forbidden" header with
// "Connection: close" and a short HTML page naming `host`, every line ended by
// CR LF. The host is written one byte per character (Latin-1), as the proxy
// decoded it.
QByteArray BlockedPage(const QString& host);

}  // namespace keldrin::enforcer
