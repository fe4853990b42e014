#include "config/profile/AccountFiles.h"

#include "shared/LogDatabaseFormat.h"

#include <QFileInfo>

namespace keldrin::config {

namespace {

FileOwner ownerOf(const QString& account)
{
    return accountFileOwner(account).value_or(processFileOwner());
}

}  // namespace

AccountFiles::AccountFiles(const ProgramFolder& programFolder) : folder_(programFolder) {}

QString AccountFiles::logDatabasePath(const QString& account) const
{
    return logdb::userLogPath(folder_.path(), account);
}

QString AccountFiles::hivePath(const QString& account) const
{
    return folder_.file(QStringLiteral("Registry/HKCU/") + account + QStringLiteral(".reg"));
}

SharedFolder::Outcome AccountFiles::ensureLogDatabase(const QString& account) const
{
    return logdb::ensureUserLog(logDatabasePath(account), logdb::templatePath(folder_.path()), ownerOf(account));
}

SharedFolder::Outcome AccountFiles::ensureHive(const QString& account) const
{
    const QFileInfo hive(hivePath(account));
    return SharedFolder(hive.absolutePath()).ensureFile(hive.fileName(), ownerOf(account), 0600, [] {
        return QByteArrayLiteral("Windows Registry Editor Version 5.00\n\n");
    });
}

}  // namespace keldrin::config
