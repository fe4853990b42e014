#include "enforcer/core/LogConnection.h"

#include "platform/FileIdentity.h"
#include "platform/database/Query.h"
#include "shared/LogDatabaseFormat.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>


namespace keldrin::enforcer {

namespace {

// The files SQLite keeps beside a database in WAL mode.
const char* const kCompanionSuffixes[] = {"-wal", "-shm"};

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

LogConnection::LogConnection(const Clock& clock, QString account)
    : clock_(clock), account_(std::move(account)), connection_(clock)
{}

void LogConnection::openLog(const QString& path)
{
    connection_.open(logdb::connectionText(path), OpenMode::ReadWrite, JournalMode::Wal);
    Query tables(connection_,
                 QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                                "lower(name) in ('mainlogbase', 'timeloging', 'inetlog', 'applications')"));
    tables.open();
    if (tables.field(0).asInt() != 4) {
        connection_.close();
        throw DatabaseError("the file does not hold the log's tables");
    }
    // The enforcer appends rows and reads a few back: 256 KiB of page cache is
    // plenty, where SQLite's default of 2 MiB would be most of its heap.
    connection_.executeScript(QStringLiteral("PRAGMA cache_size = -256"));
    path_ = path;
    logNode_ = nodeOf(path);
    walNode_ = nodeOf(path + QLatin1String(kCompanionSuffixes[0]));
    replaced_ = false;
}

std::optional<LogConnection::FileNode> LogConnection::nodeOf(const QString& path)
{
    const FileIdentity identity = FileIdentity::ofPath(path);
    if (identity == FileIdentity{})
        return std::nullopt;
    return FileNode{static_cast<dev_t>(identity.device), static_cast<ino_t>(identity.inode)};
}

bool LogConnection::checkFile()
{
    if (!isConnected())
        return false;
    const auto isDatabase = [this] {
        QFile file(path_);
        static const QByteArray kHeader("SQLite format 3\0", 16);
        return file.open(QIODevice::ReadOnly) && file.read(kHeader.size()) == kHeader;
    };
    const std::optional<FileNode> wal = nodeOf(path_ + QLatin1String(kCompanionSuffixes[0]));
    if (!walNode_)
        walNode_ = wal;  // SQLite made it after the connection was opened
    if (!logNode_ || nodeOf(path_) != logNode_ || wal != walNode_ || !isDatabase())
        replaced_ = true;
    return isConnected();
}

bool LogConnection::moveAside(const QString& path)
{
    const QString aside = path + QStringLiteral(".damaged-") + clock_.now().format(QStringLiteral("yyyymmdd-hhnnss"));
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        errorText_ = QStringLiteral("cannot move the damaged log %1 aside: %2").arg(path, systemError());
        return false;
    }
    // A WAL left behind would be applied to the new file.
    for (const char* suffix : kCompanionSuffixes) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            std::rename(QFile::encodeName(companion).constData(),
                        QFile::encodeName(aside + QLatin1String(suffix)).constData());
    }
    movedAside_ = aside;
    return true;
}

bool LogConnection::makeLog(const QString& templatePath, const QString& path, bool& made)
{
    try {
        const SharedFolder::Outcome outcome = logdb::ensureUserLog(path, templatePath, processFileOwner());
        made = outcome.made;
        if (!outcome.movedAside.isEmpty())
            movedAside_ = outcome.movedAside;
        return true;
    } catch (const SharedFolderError& error) {
        errorText_ = QStringLiteral("cannot make the log: %1").arg(QString::fromStdString(error.what()));
        return false;
    }
}

LogConnection::Outcome LogConnection::connect(const QString& userLogPath, const QString& templatePath)
{
    const bool foundDamaged = connection_.isOpen() && (connection_.damaged() || replaced_);
    connection_.close();
    errorText_.clear();
    movedAside_.clear();

    // The log folder is shared: a link or another account's file at the path is
    // moved aside unopened, so nothing is opened through a name someone else chose.
    bool made = false;
    if (!makeLog(templatePath, userLogPath, made))
        return Outcome::Unavailable;
    // A damage found in a file that is gone now leaves nothing to keep.
    if (!foundDamaged || made) {
        try {
            openLog(userLogPath);
            return movedAside_.isEmpty() ? Outcome::Connected : Outcome::Replaced;
        } catch (const DatabaseError& error) {
            errorText_ = QString::fromStdString(error.what());
        }
    }
    // Not a log (or a first copy that does not open): keep it for the parent and start again.
    if (!moveAside(userLogPath) || !makeLog(templatePath, userLogPath, made))
        return Outcome::Unavailable;
    try {
        openLog(userLogPath);
        return Outcome::Replaced;
    } catch (const DatabaseError& error) {
        errorText_ = QString::fromStdString(error.what());
        return Outcome::Unavailable;
    }
}

}  // namespace keldrin::enforcer
