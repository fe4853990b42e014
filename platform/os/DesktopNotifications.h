#pragma once

#include <QString>

namespace keldrin {

// Notifications on the user's desktop (the bubbles of its notification service).
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // Shows `summary` and `body`. Returns at once and never waits for the
    // service; without one nothing is shown and nothing else happens.
    virtual void notify(const QString& summary, const QString& body) = 0;
};

}  // namespace keldrin
