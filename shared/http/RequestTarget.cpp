/*
 * Splits request targets into host, port, path with query and user info using http_parser's URL
 * parser, slicing the input at the offsets it reports, so every part is a view into the caller's
 * bytes. originForm rebuilds the path that a server expects.
 */
#include "shared/http/RequestTarget.h"

#include <http_parser.h>

namespace keldrin {

namespace {

bool has(const http_parser_url& u, int field)
{
    // field_set has one bit for each UF_ field the parser found.
    return (u.field_set & (1 << field)) != 0;
}

QByteArrayView urlPart(QByteArrayView url, const http_parser_url& u, int field)
{
    if (!has(u, field))
        return {};
    return url.sliced(u.field_data[field].off, u.field_data[field].len);
}

}  // namespace

std::optional<RequestTarget> RequestTarget::fromAbsoluteUrl(QByteArrayView url)
{
    http_parser_url u;
    http_parser_url_init(&u);
    if (http_parser_parse_url(url.data(), static_cast<size_t>(url.size()), 0, &u) != 0)
        return std::nullopt;
    const QByteArrayView scheme = urlPart(url, u, UF_SCHEMA);
    // Only the scheme http passes, in any letter case, so "https" is refused. An explicit port 0
    // is refused as well.
    if (qstrnicmp(scheme.data(), scheme.size(), "http") != 0 || urlPart(url, u, UF_HOST).isEmpty()
        || (has(u, UF_PORT) && u.port == 0))
        return std::nullopt;

    RequestTarget target;
    target.host = urlPart(url, u, UF_HOST);
    target.port = has(u, UF_PORT) ? u.port : 80;
    if (has(u, UF_PATH) || has(u, UF_QUERY)) {
        // A query without a path starts with its '?'.
        const int start = has(u, UF_PATH) ? u.field_data[UF_PATH].off : u.field_data[UF_QUERY].off - 1;
        const int end = has(u, UF_QUERY) ? u.field_data[UF_QUERY].off + u.field_data[UF_QUERY].len
                                         : u.field_data[UF_PATH].off + u.field_data[UF_PATH].len;
        target.pathAndQuery = url.sliced(start, end - start);
    }
    target.userInfo = urlPart(url, u, UF_USERINFO);
    return target;
}

std::optional<RequestTarget> RequestTarget::fromAuthority(QByteArrayView authority)
{
    http_parser_url u;
    http_parser_url_init(&u);
    // The struct starts zeroed, so a port the parse did not set also reads as 0 and is refused.
    if (http_parser_parse_url(authority.data(), static_cast<size_t>(authority.size()), 1, &u) != 0 || u.port == 0)
        return std::nullopt;
    RequestTarget target;
    target.host = urlPart(authority, u, UF_HOST);
    target.port = u.port;
    return target;
}

QByteArray RequestTarget::originForm() const
{
    if (pathAndQuery.isEmpty())
        return QByteArrayLiteral("/");
    if (pathAndQuery.front() == '?')
        return '/' + pathAndQuery.toByteArray();
    return pathAndQuery.toByteArray();
}

}  // namespace keldrin
