#include "platform/os/LinuxSession.h"

#include <QProcess>

namespace keldrin {

namespace {

QString sessionId()
{
    return qEnvironmentVariable("XDG_SESSION_ID");
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

}  // namespace

bool LinuxSession::logOff()
{
    const QString id = sessionId();
    if (id.isEmpty())
        return startDetached(QStringLiteral("loginctl"), {QStringLiteral("terminate-user"), qEnvironmentVariable("USER")});
    return startDetached(QStringLiteral("loginctl"), {QStringLiteral("terminate-session"), id});
}

bool LinuxSession::reboot()
{
    return startDetached(QStringLiteral("systemctl"), {QStringLiteral("reboot")});
}

bool LinuxSession::powerOff()
{
    return startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

bool LinuxSession::suspend()
{
    return startDetached(QStringLiteral("systemctl"), {QStringLiteral("suspend")});
}

bool LinuxSession::lock()
{
    const QString id = sessionId();
    return startDetached(QStringLiteral("loginctl"), id.isEmpty() ? QStringList{QStringLiteral("lock-session")}
                                                                  : QStringList{QStringLiteral("lock-session"), id});
}

bool LinuxSession::canTakeInput() const
{
    const QString id = sessionId();
    if (id.isEmpty())
        return true;
    QProcess query;
    query.start(QStringLiteral("loginctl"), {QStringLiteral("show-session"), id, QStringLiteral("-p"),
                                             QStringLiteral("Active"), QStringLiteral("-p"), QStringLiteral("LockedHint")});
    if (!query.waitForFinished(2000) || query.exitCode() != 0)
        return true;
    const QString output = QString::fromLocal8Bit(query.readAllStandardOutput());
    return !output.contains(QLatin1String("Active=no")) && !output.contains(QLatin1String("LockedHint=yes"));
}

}  // namespace keldrin
