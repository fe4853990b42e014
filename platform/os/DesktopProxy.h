#pragma once

#include <QString>
#include <QStringList>

namespace keldrin {

// The proxy the desktop and the programs of the account should use: plain HTTP
// through one port, HTTPS (CONNECT tunnels) through another, nothing for the
// hosts of noProxyFor.
struct DesktopProxyTarget {
    QString host = QStringLiteral("127.0.0.1");
    int httpPort = 8080;
    int httpsPort = 8082;
    QStringList noProxyFor = {QStringLiteral("localhost"), QStringLiteral("127.0.0.0/8"), QStringLiteral("::1")};

    bool operator==(const DesktopProxyTarget&) const = default;
};

// What one apply() did. `changed` names each place that held something else and
// was rewritten; `errors` says, for each place that could not be read or
// written, which and why. Places are independent: an error in one does not stop
// the others.
struct DesktopProxyResult {
    QStringList changed;
    QStringList errors;

    bool ok() const { return errors.isEmpty(); }
};

// The account's desktop proxy setting, which browsers and desktop programs follow.
class DesktopProxy {
public:
    virtual ~DesktopProxy() = default;
    // Makes every place of the setting say `target`: reads each, writes only
    // those that differ, and leaves equal ones untouched (meant to be called
    // every second while the filter is on, so an unchanged setting costs little).
    // Never throws and never waits for another process.
    virtual DesktopProxyResult apply(const DesktopProxyTarget& target) = 0;
    // Puts every place back as it was before the first apply that changed it,
    // also when that was in an earlier run; then forgets it. Does nothing when
    // apply changed nothing since the last restore. Never throws.
    virtual DesktopProxyResult restore() = 0;
};

}  // namespace keldrin
