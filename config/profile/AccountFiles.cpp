#include "config/profile/AccountFiles.h"

#include "shared/LogDatabaseFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::config {

bool giveFileToAccount(const QString& path, const QString& account)
{
    const QByteArray file = QFile::encodeName(path);
    const bool moded = ::chmod(file.constData(), S_IRUSR | S_IWUSR) == 0;
    const passwd* entry = ::getpwnam(account.toLocal8Bit().constData());
    if (!entry)
        return false;
    return ::chown(file.constData(), entry->pw_uid, entry->pw_gid) == 0 && moded;
}

AccountFiles::AccountFiles(const ProgramFolder& programFolder) : folder_(programFolder) {}

QString AccountFiles::logDatabasePath(const QString& account) const
{
    return logdb::userLogPath(folder_.path(), account);
}

QString AccountFiles::hivePath(const QString& account) const
{
    return folder_.file(QStringLiteral("Registry/HKCU/") + account + QStringLiteral(".reg"));
}

namespace {

// Writes `content` to `path` atomically with mode 0600 (never readable by
// others, not even for a moment), then gives it to the account.
bool createForAccount(const QString& path, const QByteArray& content, const QString& account)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !file.commit())
        return false;
    giveFileToAccount(path, account);
    return true;
}

}  // namespace

bool AccountFiles::ensureLogDatabase(const QString& account) const
{
    const QString target = logDatabasePath(account);
    if (QFileInfo(target).isFile())
        return true;
    QFile source(logdb::templatePath(folder_.path()));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = source.readAll();
    if (source.error() != QFile::NoError)
        return false;
    return createForAccount(target, content, account);
}

bool AccountFiles::ensureHive(const QString& account) const
{
    const QString target = hivePath(account);
    if (QFileInfo(target).isFile())
        return true;
    return createForAccount(target, QByteArrayLiteral("Windows Registry Editor Version 5.00\n\n"), account);
}

}  // namespace keldrin::config
