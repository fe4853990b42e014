/*
 * Builds the header a proxied request is sent on with, from the framed request and its parsed
 * address. It writes a new request line and Host line, then copies the browser's fields without
 * the hop-by-hop ones or any a Connection or Proxy-Connection line names. Last come the next hop's
 * authorization and a Connection line for the request's keep-alive choice. namedByConnection runs
 * first, so the copy loop drops each named field with one set lookup.
 */
#include "enforcer/proxy/RequestRewrite.h"

#include "shared/http/HttpRequestFramer.h"
#include "shared/http/RequestTarget.h"

#include <QSet>

#include <vector>

namespace keldrin::enforcer {

namespace {

bool equalsNoCase(QByteArrayView a, const char* b)
{
    // Ignores case, since field names arrive in any case: "Connection" and "CONNECTION" both match
    // "connection".
    return qstrnicmp(a.data(), a.size(), b) == 0;
}

// Header lines that concern only one hop and are not passed on.
bool isHopByHop(QByteArrayView name)
{
    // Host is here because the rewrite writes its own Host line, and the browser's
    // Proxy-Authorization is replaced by the next hop's line appended later.
    static const char* const names[] = {"host", "connection", "proxy-connection", "keep-alive", "proxy-authorization",
                                        "te",   "upgrade"};
    for (const char* n : names) {
        if (equalsNoCase(name, n))
            return true;
    }
    return false;
}

// The field names that Connection and Proxy-Connection lines name, lower-cased.
QSet<QByteArray> namedByConnection(const std::vector<HttpRequestFramer::Field>& fields)
{
    QSet<QByteArray> names;
    for (const auto& field : fields) {
        if (!equalsNoCase(field.name, "connection") && !equalsNoCase(field.name, "proxy-connection"))
            continue;
        QByteArrayView rest = field.value;
        while (!rest.isEmpty()) {
            const qsizetype comma = rest.indexOf(',');
            // Tokens are trimmed and lower-cased: "close, X-Foo" yields "close" and "x-foo"; the
            // empty tokens of ",," or a trailing comma are skipped.
            const QByteArrayView token = (comma < 0 ? rest : rest.first(comma)).trimmed();
            rest = comma < 0 ? QByteArrayView() : rest.sliced(comma + 1);
            if (!token.isEmpty())
                names.insert(token.toByteArray().toLower());
        }
    }
    return names;
}

}  // namespace

QByteArray rewriteRequestHeader(const HttpRequestFramer& request, const RequestTarget& target, bool viaNextHop,
                                QByteArrayView nextHopAuthorization)
{
    QByteArray out;
    out.reserve(request.header().size() + nextHopAuthorization.size() + 64);
    out.append(request.method()).append(' ');
    // A next hop gets the absolute address as received; a direct server gets the origin form.
    if (viaNextHop)
        out.append(request.url());
    else
        out.append(target.originForm());
    // Only the minor version is kept, so the line always reads HTTP/1.0 or HTTP/1.1, and Host
    // always follows as the first field.
    out.append(request.versionMinor() == 0 ? " HTTP/1.0\r\nHost: " : " HTTP/1.1\r\nHost: ");
    // A colon marks an IPv6 literal, bracketed so its port stays apart: ::1 on 8080 gives "Host:
    // [::1]:8080".
    if (target.host.contains(':'))
        out.append('[').append(target.host).append(']');
    else
        out.append(target.host);
    if (target.port != 80)
        out.append(':').append(QByteArray::number(target.port));
    out.append("\r\n");
    const auto& fields = request.fields();
    // One pass to collect the named fields, one to copy: linear in the fields.
    const QSet<QByteArray> named = namedByConnection(fields);
    QByteArray lowerName;
    for (const auto& field : fields) {
        if (isHopByHop(field.name))
            continue;
        // The lower-cased copy is made only when some name was listed.
        if (!named.isEmpty()) {
            lowerName = field.name.toByteArray().toLower();
            if (named.contains(lowerName))
                continue;
        }
        if (equalsNoCase(field.name, "transfer-encoding")) {
            out.append("Transfer-Encoding: chunked\r\n");
            continue;
        }
        out.append(field.name).append(": ").append(field.value).append("\r\n");
    }
    // The line already ends in CR LF and is never sent to a direct server.
    if (viaNextHop)
        out.append(nextHopAuthorization);
    // An HTTP/1.1 request that keeps its connection needs no line, as 1.1 keeps it by default.
    if (!request.keepAlive())
        out.append("Connection: close\r\n");
    else if (request.versionMinor() == 0)
        out.append("Connection: keep-alive\r\n");
    out.append("\r\n");
    return out;
}

}  // namespace keldrin::enforcer
