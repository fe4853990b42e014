#pragma once

#include <QString>
#include <QStringList>

namespace keldrin::config {

// Where the local accounts are read from; tests point these at files of their own.
struct AccountSources {
    QString passwdPath = QStringLiteral("/etc/passwd");
    QString loginDefsPath = QStringLiteral("/etc/login.defs");
};

// The local human accounts, in the order of the passwd file: entries whose user
// id lies within UID_MIN..UID_MAX of login.defs (1000..60000 when the file or a
// value is missing or unreadable) and whose login shell is not "nologin" or
// "false" (in any folder). Malformed lines are skipped; an unreadable passwd
// file gives no accounts.
QStringList EnumerateLocalUsers(const AccountSources& sources = {});

// Whether an account gets no button in the account bar: exactly "Администратор",
// "Гость", "Guest" or "Administrator" (letter case included).
bool isSkippedAccount(const QString& name);

}  // namespace keldrin::config
