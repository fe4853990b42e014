#pragma once

#include <QString>
#include <QStringList>

namespace keldrin {

// The host as the allowed-sites rule compares it: leading characters below
// code 33 and trailing ones up to code 32 removed, the letters A-Z lower-cased,
// then a leading "http://" or "https://", a leading "www.", one trailing "/"
// (an item typed as an address) and one trailing "." removed, and
// the rest in its ASCII form (an internationalised name as "xn--" labels, as a
// browser sends it; QUrl::toAce). Nothing is removed from the middle of a name:
// "WWW.Shop.test." gives "shop.test", "getshop.test" and "shop.www.test" stay
// as they are, "Müller.test" gives "xn--mller-kva.test". A text that is not a
// valid name keeps its lower-cased form.
QString NormalizeHost(const QString& text);

// The allowed sites of a policy, normalised once when the policy is loaded.
class AllowedSites {
public:
    AllowedSites() = default;
    // `items`: the policy's EnabledSites items as stored.
    explicit AllowedSites(const QStringList& items);

    // Whether the list holds at least one non-empty item (the allowed-sites check
    // runs only then).
    bool any() const { return any_; }
    // Whether `host` is one of the sites: NormalizeHost of the host equals the
    // normalised form of an item, exactly. An item whose normalised form has 2
    // characters or fewer never matches (so the empty item, and items such as
    // "www." that normalise to nothing, never let an empty host through).
    bool contains(const QString& host) const;

private:
    QStringList sites_;  // the normalised items longer than 2 characters
    bool any_ = false;
};

}  // namespace keldrin
