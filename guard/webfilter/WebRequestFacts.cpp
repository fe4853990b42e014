#include "guard/webfilter/WebRequestFacts.h"

#include "shared/http/RequestTarget.h"
#include "guard/webfilter/OriginalDestination.h"

namespace keldrin::guard {

namespace {

bool isAbsoluteHttp(QByteArrayView target)
{
    return target.size() > 7 && qstrnicmp(target.data(), 7, "http://", 7) == 0;
}

// A Host line holds a name or address and a port, nothing a server could read
// as something else ("a@b", "a/b", blanks).
bool isAuthority(QByteArrayView field)
{
    for (const char c : field) {
        const bool nameByte = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.';
        if (!nameByte && c != ':' && c != '[' && c != ']')
            return false;
    }
    return true;
}

}  // namespace

std::optional<WebRequestFacts> httpRequestFacts(QByteArrayView method, QByteArrayView target, QByteArrayView hostField,
                                                const TcpEndpoint& destination)
{
    if (!isAuthority(hostField))
        return std::nullopt;
    QByteArray address;
    if (isAbsoluteHttp(target)) {
        address = target.toByteArray();
    } else if (target.startsWith('/') || target == "*") {
        QByteArray authority = hostField.toByteArray();
        if (authority.isEmpty()) {
            const QByteArray text = addressText(destination).toLatin1();
            authority = destination.family == TcpEndpoint::Family::IPv6 ? '[' + text + ']' : text;
        }
        address = "http://" + authority + (target == "*" ? QByteArray("/") : target.toByteArray());
    } else {
        return std::nullopt;
    }
    const std::optional<RequestTarget> parsed = RequestTarget::fromAbsoluteUrl(address);
    if (!parsed)
        return std::nullopt;
    if (isAbsoluteHttp(target) && !hostField.isEmpty()) {
        // A server takes the address's host and ignores the Host line; a
        // filter that judged the other one would be misled.
        const std::optional<RequestTarget> named =
            RequestTarget::fromAbsoluteUrl("http://" + hostField.toByteArray() + "/");
        if (!named || qstrnicmp(named->host.data(), named->host.size(), parsed->host.data(), parsed->host.size()) != 0)
            return std::nullopt;
    }
    WebRequestFacts facts;
    facts.host = QString::fromLatin1(parsed->host);
    facts.header = method.toByteArray() + ' ' + address + " HTTP/1.1";
    return facts;
}

WebRequestFacts tlsRequestFacts(const QByteArray& serverName)
{
    return WebRequestFacts{QString::fromLatin1(serverName), serverName};
}

}  // namespace keldrin::guard
