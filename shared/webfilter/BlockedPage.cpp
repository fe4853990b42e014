#include "shared/webfilter/BlockedPage.h"

#include "shared/language/InterfaceLanguage.h"

namespace keldrin {

namespace {

const QString kHeading = QStringLiteral("<HTML><HEAD><TITLE>Blocked</TITLE></HEAD><BODY><H1>Blocked</H1>");
const QString kText = QStringLiteral("Access to the requested URL <B>%s</B> was not allowed.");

}  // namespace

QByteArray BlockedPage(const QString& host)
{
    const QString heading = uiText("kdnwatch.BlockPage", "BlockPage.Heading", kHeading);
    const QString text = uiText("kdnwatch.BlockPage", "BlockPage.Text", kText);
    QByteArray page;
    page += "HTTP/1.1 403 Forbidden\r\n";
    page += "Connection: close\r\n";
    if (heading == kHeading && text == kText) {
        page += "Content-Type: text/html\r\n";
        page += "\r\n";
        page += heading.toLatin1() + "\r\n";
        page += QByteArray(text.toLatin1()).replace("%s", host.toLatin1()) + "\r\n";
    } else {
        // A translated page: its texts in UTF-8, the host as the proxy read it.
        page += "Content-Type: text/html; charset=utf-8\r\n";
        page += "\r\n";
        page += heading.toUtf8() + "\r\n";
        page += QString(text).replace(QLatin1String("%s"), host).toUtf8() + "\r\n";
    }
    page += "</BODY></HTML>\r\n";
    return page;
}

QByteArray BlockedTunnel()
{
    return QByteArrayLiteral("HTTP/1.0 403 Forbidden\r\nConnection: close\r\n\r\n");
}

}  // namespace keldrin
