/*
 * Builds and starts the desktop opener for a document or address: command() decides program,
 * arguments and environment, and open() only applies that result to a QProcess. With no desktop
 * account the opener runs directly in this process's environment; with one, setpriv switches to
 * that account's ids and groups first, and a fresh environment carries only display, language and
 * the account's own home, names, search path and runtime directory. pkexecCaller() supplies such
 * an account from PKEXEC_UID.
 */
#include "platform/os/LinuxShell.h"

#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

namespace keldrin {

LinuxShell::Command LinuxShell::command(const QString& target, const QProcessEnvironment& current) const
{
    const QString opener = QString::fromLatin1(kOpener);
    // A nullopt environment leaves the child with this process's environment unchanged.
    if (!account_)
        return {opener, {target}, std::nullopt};

    // Starts empty, so only the names kept below pass; the LC_ prefix keeps every locale category,
    // such as LC_ALL or LC_TIME.
    QProcessEnvironment environment;
    for (const QString& name : current.keys()) {
        const bool kept = name == QLatin1String("DISPLAY") || name == QLatin1String("XAUTHORITY")
            || name == QLatin1String("WAYLAND_DISPLAY") || name == QLatin1String("LANG")
            || name == QLatin1String("LANGUAGE") || name.startsWith(QLatin1String("LC_"));
        if (kept)
            environment.insert(name, current.value(name));
    }
    // By uid, e.g. 1000 gives /run/user/1000; the session bus address is set only when its socket
    // exists there.
    const QString runtime = QStringLiteral("/run/user/%1").arg(account_->uid);
    environment.insert(QStringLiteral("HOME"), account_->home);
    environment.insert(QStringLiteral("USER"), account_->name);
    environment.insert(QStringLiteral("LOGNAME"), account_->name);
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (QFileInfo::exists(runtime + QStringLiteral("/bus")))
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=%1/bus").arg(runtime));
    // Everything after "--" is the command setpriv runs once it has switched uid and gid and set
    // the account's own supplementary groups.
    return {QString::fromLatin1(kSetPrivilege),
            {QStringLiteral("--reuid=%1").arg(account_->uid), QStringLiteral("--regid=%1").arg(account_->gid),
             QStringLiteral("--init-groups"), QStringLiteral("--"), opener, target},
            environment};
}

bool LinuxShell::open(const QString& target)
{
    // By fixed paths: a program of that name first on someone's PATH must
    // never be what runs.
    const Command started = command(target, QProcessEnvironment::systemEnvironment());
    QProcess process;
    process.setProgram(started.program);
    process.setArguments(started.arguments);
    if (started.environment)
        process.setProcessEnvironment(*started.environment);
    // The opener starts in "/" instead of this root process's working directory.
    if (account_)
        process.setWorkingDirectory(QStringLiteral("/"));
    process.setStandardInputFile(QProcess::nullDevice());
    // Returns false when the program cannot start; the detached child is not waited for and
    // outlives the QProcess.
    return process.startDetached();
}

std::optional<DesktopAccount> LinuxShell::pkexecCaller()
{
    // PKEXEC_UID counts only in a root process.
    if (::geteuid() != 0)
        return std::nullopt;
    bool ok = false;
    const uint uid = qEnvironmentVariable("PKEXEC_UID").toUInt(&ok);
    // A value that is not a number gives no account, and so does uid 0.
    if (!ok || uid == 0)
        return std::nullopt;
    const passwd* entry = ::getpwuid(static_cast<uid_t>(uid));
    if (!entry)
        return std::nullopt;
    return DesktopAccount{entry->pw_uid, entry->pw_gid, QString::fromLocal8Bit(entry->pw_name),
                          QString::fromLocal8Bit(entry->pw_dir)};
}

}  // namespace keldrin
