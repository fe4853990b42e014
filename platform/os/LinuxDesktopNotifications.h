#pragma once

#include "platform/os/DesktopNotifications.h"

#include <QDBusConnection>
#include <QObject>

namespace keldrin {

// org.freedesktop.Notifications on the session bus (Notify, asynchronous,
// the reply not waited for). A session without the service loses the
// notification; failed() says why, for the diagnostic log.
class LinuxDesktopNotifications final : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    // On `bus` (the session bus in the program, a private bus in tests); shared, not owned.
    explicit LinuxDesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    void notify(const QString& summary, const QString& body) override;

signals:
    void failed(const QString& text);

private:
    QDBusConnection bus_;
};

}  // namespace keldrin
