/*
 * Prepares and hands off the start of the enforcer in a login session. start first checks that the
 * user database has the session's name with the same user id. It then calls environmentFor, which
 * takes the display and X authority from the session's processes, and adds the runtime folder and
 * bus only when their owner and file type check out. Refusals reach `done` through a zero-delay
 * timer on context_, so `done` is never called from inside start.
 */
#include "guard/EnforcerLauncher.h"

#include "guard/EnforcerPresence.h"
#include "platform/os/AccountDirectory.h"
#include "platform/os/ProcessTable.h"

#include <QFile>
#include <QTimer>

#include <sys/stat.h>

namespace keldrin::guard {

namespace {

// Whether `path` is a regular file (not a link) owned by `uid` or root.
bool isOwnedFile(const QString& path, quint32 uid)
{
    // lstat does not follow links, so a link fails S_ISREG even if its target is a regular file. A
    // relative or empty path is refused before any stat.
    struct stat status {};
    return path.startsWith(QLatin1Char('/')) && ::lstat(QFile::encodeName(path).constData(), &status) == 0
        && S_ISREG(status.st_mode) && (status.st_uid == uid || status.st_uid == 0);
}

// Unlike isOwnedFile, root's ownership is not accepted here: the folder must belong to the account
// itself.
bool isOwnedFolder(const QString& path, quint32 uid)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == uid;
}

bool isSocket(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

EnforcerLauncher::EnforcerLauncher(const ProcessTable& processes, const AccountDirectory& accounts,
                                   AccountProgramStarter& starter, QString enforcerPath, QString runtimeRoot)
    : processes_(processes),
      accounts_(accounts),
      starter_(starter),
      enforcerPath_(std::move(enforcerPath)),
      runtimeRoot_(std::move(runtimeRoot))
{}

QList<ProcessId> EnforcerLauncher::sessionProcesses(const LoginSession& session) const
{
    QList<ProcessId> pids;
    // A leader of 0 means none is known, and it is left out.
    if (session.leader != 0)
        pids.append(session.leader);
    // A process belongs to the session when its control group ends with the scope. For session "3"
    // that is "/session-3.scope"; the leading slash keeps "/session-13.scope" from matching. The
    // leader is skipped here because it was added already.
    const QString scope = QStringLiteral("/session-%1.scope").arg(session.id);
    for (const ProcessRecord& process : processes_.processesOf(session.uid))
        if (process.pid != session.leader && processes_.controlGroupOf(process.pid).endsWith(scope))
            pids.append(process.pid);
    return pids;
}

QStringList EnforcerLauncher::environmentFor(const LoginSession& session, const QString& home, QString* whyNot) const
{
    const QList<ProcessId> pids = sessionProcesses(session);
    // This may be empty when logind names no local display. The first scanned process that has one
    // then fixes it, and later processes must match it.
    QString display = EnforcerPresence::localDisplayName(session.display);
    QString authority;
    for (const ProcessId pid : pids) {
        const QMap<QString, QString> environment = processes_.environmentOf(pid);
        const QString processDisplay = EnforcerPresence::localDisplayName(environment.value(QStringLiteral("DISPLAY")));
        if (processDisplay.isEmpty() || (!display.isEmpty() && processDisplay != display))
            continue;
        const QString candidate = environment.value(QStringLiteral("XAUTHORITY"));
        if (display.isEmpty())
            display = processDisplay;
        if (authority.isEmpty() && isOwnedFile(candidate, session.uid))
            authority = candidate;
        // The scan stops at the first authority file that passes. Until then, later processes on
        // the same display may still supply one.
        if (!authority.isEmpty())
            break;
    }
    // An empty list is how start learns of the refusal; whyNot carries the reason.
    if (display.isEmpty()) {
        *whyNot = QStringLiteral("the session has no local X display");
        return {};
    }

    // Only these values are set; the rest of the account's environment is dropped.
    QStringList environment{
        QStringLiteral("DISPLAY=") + display,
        QStringLiteral("HOME=") + home,
        QStringLiteral("USER=") + session.userName,
        QStringLiteral("LOGNAME=") + session.userName,
        QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
        QStringLiteral("LANG=C.UTF-8"),
    };
    if (!authority.isEmpty())
        environment.append(QStringLiteral("XAUTHORITY=") + authority);
    // For example, uid 1000 under the default root gives "/run/user/1000".
    const QString runtime = runtimeRoot_ + QLatin1Char('/') + QString::number(session.uid);
    if (isOwnedFolder(runtime, session.uid)) {
        environment.append(QStringLiteral("XDG_RUNTIME_DIR=") + runtime);
        // The bus address is added only when the runtime folder passed and its "bus" entry is a
        // socket, not a link or a file.
        if (isSocket(runtime + QStringLiteral("/bus")))
            environment.append(QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + runtime + QStringLiteral("/bus"));
    }
    return environment;
}

void EnforcerLauncher::start(const LoginSession& session, AccountProgramStarter::Done done)
{
    // Each refusal path returns right after calling this, so `done` is moved out at most once.
    // Because the timer's context is context_, a queued refusal is dropped if the launcher is
    // destroyed first.
    const auto refuse = [this, &done](const QString& why) {
        QTimer::singleShot(0, &context_, [done = std::move(done), why] { done(false, why); });
    };
    const std::optional<AccountEntry> account = accounts_.lookUp(session.userName);
    // A matching name with another user id is refused too, so the start never runs as a different
    // account that reuses the name.
    if (!account || account->uid != session.uid) {
        refuse(QStringLiteral("no account %1 with user id %2").arg(session.userName).arg(session.uid));
        return;
    }
    QString whyNot;
    const QStringList environment = environmentFor(session, account->home, &whyNot);
    if (environment.isEmpty()) {
        refuse(whyNot);
        return;
    }
    // Only on this path does the starter take over `done` and report the outcome itself.
    starter_.startAs(AccountLaunch{*account, enforcerPath_, environment}, std::move(done));
}

}  // namespace keldrin::guard
