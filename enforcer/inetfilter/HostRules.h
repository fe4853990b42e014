#pragma once

#include <QString>
#include <QStringList>

namespace keldrin {

// The host as the allowed-sites rule compares it: the letters A-Z lower-cased,
// then every "http://", every "www.", every "/" and every "get" removed (each
// removal working on the result of the one before, scanning left to right), then
// leading characters below code 33 and trailing ones up to code 32 removed.
// "WWW.Shop.test/" gives "shop.test"; "gadget.test" gives "gad.test" (every
// occurrence of "get" goes, wherever it stands).
QString NormalizeHost(const QString& text);

// Whether `host` is one of the allowed sites: NormalizeHost of the host equals
// NormalizeHost of an item, exactly. An item whose normalised form has 2
// characters or fewer never matches (so the empty item, and items such as "www."
// or "get" that normalise to nothing, never let an empty host through).
bool IsAllowedSite(const QString& host, const QStringList& allowedSites);

// Whether the list holds at least one non-empty item (the allowed-sites check
// runs only then).
bool HasAllowedSite(const QStringList& allowedSites);

}  // namespace keldrin
