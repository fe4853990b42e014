#include "enforcer/inetfilter/HostRules.h"

#include "enforcer/inetfilter/ContainsWord.h"
#include "shared/TextHelpers.h"

#include <algorithm>

namespace keldrin {

namespace {

QString lowerAsciiLetters(QString text)
{
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

}  // namespace

QString NormalizeHost(const QString& text)
{
    QString host = lowerAsciiLetters(text);
    host = ReplaceAllText(host, QStringLiteral("http://"), QString());
    host = ReplaceAllText(lowerAsciiLetters(host), QStringLiteral("www."), QString());
    host = ReplaceAllText(lowerAsciiLetters(host), QStringLiteral("/"), QString());
    host = ReplaceAllText(lowerAsciiLetters(host), QStringLiteral("get"), QString());
    host = lowerAsciiLetters(host);
    // Leading characters below 33 and trailing ones up to 32: the same set.
    return trimRule(host).toString();
}

bool IsAllowedSite(const QString& host, const QStringList& allowedSites)
{
    const QString normalized = NormalizeHost(host);
    return std::any_of(allowedSites.cbegin(), allowedSites.cend(), [&normalized](const QString& item) {
        const QString site = NormalizeHost(item);
        return site.size() > 2 && site == normalized;
    });
}

bool HasAllowedSite(const QStringList& allowedSites)
{
    return std::any_of(allowedSites.cbegin(), allowedSites.cend(),
                       [](const QString& item) { return !item.isEmpty(); });
}

}  // namespace keldrin
