#pragma once

#include <QList>
#include <QString>

namespace keldrin::guard {

// An account whose web traffic the guard's filter must judge.
struct WebRestriction {
    quint32 uid = 0;
    QString name;
    bool allowedSitesOnly = false;  // AllowOnlySites: every port, not only the web's

    friend bool operator==(const WebRestriction&, const WebRestriction&) = default;
};

// The web-traffic part of the guard as the service drives it. Main thread only.
class WebTrafficControl {
public:
    virtual ~WebTrafficControl() = default;
    // Installs the rules and starts the filter; false with `error` set when it
    // cannot.
    virtual bool start(QString* error) = 0;
    // The accounts to restrict now; an empty list frees every account.
    virtual void setRestrictedAccounts(const QList<WebRestriction>& accounts) = 0;
    // Removes the rules (a clean stop).
    virtual void stop() = 0;
};

}  // namespace keldrin::guard
