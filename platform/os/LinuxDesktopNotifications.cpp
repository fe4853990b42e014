/*
 * Shows a desktop notification by an asynchronous D-Bus Notify call on the given connection,
 * without waiting for the reply. Both failure paths, a bus that is not connected and an error
 * reply, are reported only through failed().
 */
#include "platform/os/LinuxDesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace keldrin {

namespace {

// How long the reply is awaited; past it the watcher finishes with an error, so failed() is
// emitted.
constexpr int kAnswerTimeoutMs = 5000;

}  // namespace

LinuxDesktopNotifications::LinuxDesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus)
{}

void LinuxDesktopNotifications::notify(const QString& summary, const QString& body)
{
    if (!bus_.isConnected()) {
        emit failed(QStringLiteral("desktop notification not shown: no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app name, replaces id, icon, summary, body, actions, hints, expire timeout (the server's)
    call << QStringLiteral("Keldrin") << quint32(0) << QString() << summary << body << QStringList() << QVariantMap()
         << qint32(-1);
    // Parented to this object, so a pending watcher is deleted along with it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // Deferred deletion keeps the watcher valid for the error check below.
        watcher->deleteLater();
        if (watcher->isError())
            emit failed(QStringLiteral("desktop notification not shown: ") + watcher->error().message());
    });
}

}  // namespace keldrin
