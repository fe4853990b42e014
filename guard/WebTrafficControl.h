#pragma once

#include "shared/UserPolicy.h"

#include <QList>
#include <QString>

namespace keldrin::guard {

// A restricted account (one with a row in the active profile) and its row;
// the web-traffic part filters those whose row switches the filter on.
struct WebRestriction {
    quint32 uid = 0;
    QString name;
    UserPolicy policy;

    friend bool operator==(const WebRestriction&, const WebRestriction&) = default;
};

// The web-traffic part of the guard as the service drives it. Main thread only.
class WebTrafficControl {
public:
    virtual ~WebTrafficControl() = default;
    // Installs the rules and starts the filter; false with `error` set when it
    // cannot.
    virtual bool start(QString* error) = 0;
    // The restricted accounts now, each with its row; an empty list frees
    // every account. Called again whenever the list or a row changes.
    virtual void setRestrictedAccounts(const QList<WebRestriction>& accounts) = 0;
    // Removes the rules (a clean stop).
    virtual void stop() = 0;
};

}  // namespace keldrin::guard
