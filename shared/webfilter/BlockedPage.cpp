#include "shared/webfilter/BlockedPage.h"

namespace keldrin {

QByteArray BlockedPage(const QString& host)
{
    QByteArray page;
    page += "HTTP/1.1 403 Forbidden\r\n";
    page += "Connection: close\r\n";
    page += "Content-Type: text/html\r\n";
    page += "\r\n";
    page += "<HTML><HEAD><TITLE>Blocked</TITLE></HEAD><BODY><H1>Blocked</H1>\r\n";
    page += "Access to the requested URL <B>" + host.toLatin1() + "</B> was not allowed.\r\n";
    page += "</BODY></HTML>\r\n";
    return page;
}

QByteArray BlockedTunnel()
{
    return QByteArrayLiteral("HTTP/1.0 403 Forbidden\r\nConnection: close\r\n\r\n");
}

}  // namespace keldrin
