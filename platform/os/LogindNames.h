#pragma once

#include <QDBusMessage>
#include <QString>

// The names systemd-logind answers to on the system bus, and how its answers read.
namespace keldrin::logind {

inline const QString kService = QStringLiteral("org.freedesktop.login1");
inline const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
inline const QString kUserInterface = QStringLiteral("org.freedesktop.login1.User");
inline const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

inline bool isReply(const QDBusMessage& message)
{
    return message.type() == QDBusMessage::ReplyMessage;
}

// "<error name>: <error message>" of a refused call.
inline QString errorOf(const QDBusMessage& message)
{
    return message.errorName() + QStringLiteral(": ") + message.errorMessage();
}

}  // namespace keldrin::logind
