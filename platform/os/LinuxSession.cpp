#include "platform/os/LinuxSession.h"

#include <QProcess>

namespace keldrin {

namespace {

const QString kLoginctl = QStringLiteral("loginctl");
const QString kSystemctl = QStringLiteral("systemctl");
constexpr int kQueryTimeoutMs = 1000;

bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

}  // namespace

QString LinuxSession::sessionName()
{
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    return id.isEmpty() ? QStringLiteral("auto") : id;
}

bool LinuxSession::logOff()
{
    return startDetached(kLoginctl, {QStringLiteral("terminate-session"), sessionName()});
}

bool LinuxSession::reboot()
{
    return startDetached(kSystemctl, {QStringLiteral("reboot")});
}

bool LinuxSession::powerOff()
{
    return startDetached(kSystemctl, {QStringLiteral("poweroff")});
}

bool LinuxSession::suspend()
{
    return startDetached(kSystemctl, {QStringLiteral("suspend")});
}

bool LinuxSession::lock()
{
    return startDetached(kLoginctl, {QStringLiteral("lock-session"), sessionName()});
}

bool LinuxSession::canTakeInput() const
{
    QProcess query;
    query.start(kLoginctl,
                {QStringLiteral("show-session"), sessionName(), QStringLiteral("-p"), QStringLiteral("Active"),
                 QStringLiteral("-p"), QStringLiteral("LockedHint")});
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished(kQueryTimeoutMs);
        return true;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return true;
    return inputAllowedBy(QString::fromLocal8Bit(query.readAllStandardOutput()));
}

bool LinuxSession::inputAllowedBy(const QString& showSessionOutput)
{
    const QStringList lines = showSessionOutput.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line == QLatin1String("Active=no") || line == QLatin1String("LockedHint=yes"))
            return false;
    }
    return true;
}

}  // namespace keldrin
