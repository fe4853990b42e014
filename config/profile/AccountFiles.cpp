/*
 * Maps an account name to the paths of its log database and user hive through the program folder,
 * and creates either file when it is missing, owned by the account or by the running process.
 */
#include "config/profile/AccountFiles.h"

#include "platform/registry/Registry.h"
#include "shared/LogDatabaseFormat.h"

namespace keldrin::config {

namespace {

FileOwner ownerOf(const QString& account)
{
    // Falls back to the running process's owner when accountFileOwner gives no owner for the name.
    return accountFileOwner(account).value_or(processFileOwner());
}

}  // namespace

AccountFiles::AccountFiles(const ProgramFolder& programFolder) : folder_(programFolder) {}

QString AccountFiles::logDatabasePath(const QString& account) const
{
    return folder_.userLogPath(account);
}

QString AccountFiles::hivePath(const QString& account) const
{
    return Registry(folder_.registryFolder(), account).hivePath(RegistryRoot::CurrentUser);
}

SharedFolder::Outcome AccountFiles::ensureLogDatabase(const QString& account) const
{
    return logdb::ensureUserLog(logDatabasePath(account), folder_.logTemplate(), ownerOf(account));
}

SharedFolder::Outcome AccountFiles::ensureHive(const QString& account) const
{
    return Registry(folder_.registryFolder(), account).ensureUserHive(ownerOf(account));
}

}  // namespace keldrin::config
