/*
 * Answers questions about the accounts of the process and the machine. The user name of the
 * process comes from the passwd entry of its effective user id. The last logged-on user is taken
 * from a registry value when one exists, and otherwise from the newest user-process record of
 * utmp.
 */
#include "platform/os/LinuxAccounts.h"

#include "platform/registry/Registry.h"

#include <pwd.h>
#include <unistd.h>
#include <utmpx.h>

namespace keldrin {

namespace {

const QString kLogonUiKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI");

QString newestUtmpUser()
{
    QString newest;
    long long newestTime = -1;
    setutxent();
    while (const utmpx* entry = getutxent()) {
        if (entry->ut_type != USER_PROCESS)
            continue;
        // Seconds and microseconds combine into one number, so two logins in the same second are
        // still ordered.
        const long long when = static_cast<long long>(entry->ut_tv.tv_sec) * 1000000 + entry->ut_tv.tv_usec;
        if (when > newestTime) {
            newestTime = when;
            // ut_user need not end with a zero byte, so its length is bounded by the field's size.
            const QByteArray name(entry->ut_user,
                                  static_cast<qsizetype>(strnlen(entry->ut_user, sizeof entry->ut_user)));
            newest = QString::fromLocal8Bit(name);
        }
    }
    endutxent();
    return newest;
}

}  // namespace

LinuxAccounts::LinuxAccounts(const Registry& registry) : registry_(registry) {}

QString systemProcessUserName()
{
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    // An effective user id without a passwd entry is given as its number.
    return QString::number(geteuid());
}

bool processIsAdministrator()
{
    return geteuid() == 0;
}

QString LinuxAccounts::processUserName() const
{
    return systemProcessUserName();
}

QString LinuxAccounts::lastLoggedOnUser() const
{
    if (const auto value =
            registry_.readString(RegistryRoot::LocalMachine, kLogonUiKey, QStringLiteral("LastLoggedOnUser")))
        return value->mid(2);
    return newestUtmpUser();
}

}  // namespace keldrin
