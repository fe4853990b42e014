#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace keldrin {

struct FilterVerdict;

// The reply sent instead of a blocked request: a "403 Forbidden" header with
// "Connection: close" and a short HTML page naming `host`, then one paragraph
// per reason, every line ended by CR LF. Host and reasons are HTML-escaped and
// every character beyond ASCII is written as a character reference, so the
// page reads the same whatever character set the browser assumes. Where the
// interface language installed in the application translates the page
// ("BlockPage.Heading" and "BlockPage.Text", "%s" for the host, in the section
// "kdnwatch.BlockPage"), its heading and text are the translation (markup kept).
QByteArray BlockedPage(const QString& host, const QStringList& reasons = {});

// Why a request was refused, one sentence per check that blocked it, in the
// order of the checks: outside the internet hours, the traffic limit, not an
// allowed site, and the rule word (a category's topic for the category lists,
// the word itself for the own rules).
QStringList BlockReasons(const FilterVerdict& verdict);

// The reply to a refused CONNECT: "HTTP/1.0 403 Forbidden" and "Connection:
// close", no page (a browser shows none for a failed tunnel).
QByteArray BlockedTunnel();

}  // namespace keldrin
