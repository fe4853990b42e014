#include "shared/webfilter/HostRules.h"

#include "shared/TextHelpers.h"
#include "shared/webfilter/ContainsWord.h"

#include <QUrl>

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
    // Leading characters below 33 and trailing ones up to 32: the same set.
    QString host = lowerAsciiLetters(trimRule(text).toString());
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (host.startsWith(scheme))
            host.remove(0, scheme.size());
    }
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    // An item typed as an address ("http://shop.test/") names its host.
    if (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    // An ASCII name is its own ASCII form (QUrl::toAce gives it back or, for an
    // invalid name, nothing): every request's host skips the conversion.
    if (std::all_of(host.cbegin(), host.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return host;
    // The name a browser puts on the wire; an invalid name gives nothing and stays.
    const QByteArray ace = QUrl::toAce(host);
    return ace.isEmpty() ? host : QString::fromLatin1(ace);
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

}  // namespace keldrin
