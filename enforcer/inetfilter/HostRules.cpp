#include "enforcer/inetfilter/HostRules.h"

#include "enforcer/inetfilter/ContainsWord.h"
#include "shared/TextHelpers.h"

#include <algorithm>

namespace keldrin::enforcer {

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
    // The patterns are lower case and a removal brings no letter in, so one
    // lower-casing up front serves every step.
    QString host = lowerAsciiLetters(text);
    for (const QString& pattern :
         {QStringLiteral("http://"), QStringLiteral("www."), QStringLiteral("/"), QStringLiteral("get")})
        host = ReplaceAllText(host, pattern, QString());
    // Leading characters below 33 and trailing ones up to 32: the same set.
    return trimRule(host).toString();
}

AllowedSites::AllowedSites(const QStringList& items)
{
    for (const QString& item : items) {
        any_ = any_ || !item.isEmpty();
        QString site = NormalizeHost(item);
        if (site.size() > 2)
            sites_.append(std::move(site));
    }
}

bool AllowedSites::contains(const QString& host) const
{
    return !sites_.isEmpty() && sites_.contains(NormalizeHost(host));
}

}  // namespace keldrin::enforcer
