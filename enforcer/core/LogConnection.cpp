#include "enforcer/core/LogConnection.h"

#include "platform/FileIdentity.h"
#include "platform/database/Query.h"
#include "shared/LogDatabaseFormat.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace keldrin::enforcer {

namespace {

// The files SQLite keeps beside a database in WAL mode.
const char* const kCompanionSuffixes[] = {"-wal", "-shm"};

// SQLite's "file is not a database": also the answer for a database without
// the log's tables.
constexpr int kNotALog = 26;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A regular file of this account that it made unreadable or read-only gets
// its mode back (0600). Anything else (another account's file, which the kernel
// refuses to change, a link, a folder) is left alone.
void restoreOwnerAccess(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    if ((status.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
        ::chmod(name.constData(), S_IRUSR | S_IWUSR);
}

bool isRegularFile(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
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
        throw DatabaseError("the file does not hold the log's tables", kNotALog);
    }
    // The enforcer appends rows and reads a few back: 256 KiB of page cache is
    // plenty, where SQLite's default of 2 MiB would be most of its heap.
    connection_.executeScript(QStringLiteral("PRAGMA cache_size = -256"));
    path_ = path;
    logNode_ = nodeOf(path);
    replaced_ = false;
}

std::optional<LogConnection::FileNode> LogConnection::nodeOf(const QString& path)
{
    const FileIdentity identity = FileIdentity::ofPath(path);
    if (identity == FileIdentity{})
        return std::nullopt;
    return FileNode{static_cast<dev_t>(identity.device), static_cast<ino_t>(identity.inode),
                    timespec{static_cast<time_t>(identity.ctimeSeconds), static_cast<long>(identity.ctimeNanoseconds)}};
}

bool LogConnection::checkFile()
{
    if (!isConnected())
        return false;
    const std::optional<FileNode> node = nodeOf(path_);
    if (!node || !logNode_ || node->device != logNode_->device || node->inode != logNode_->inode) {
        replaced_ = true;
        return false;
    }
    const bool changed =
        node->changed.tv_sec != logNode_->changed.tv_sec || node->changed.tv_nsec != logNode_->changed.tv_nsec;
    if (changed) {
        // The account may have taken its own rights away (a write through the
        // open connection still works; the next start's open would not).
        restoreOwnerAccess(path_);
        // Checkpoints change the file too; only a header that is no database's
        // says it was overwritten. It is read through SQLite's own handle (see
        // Connection::readFileStart); an unreadable one is looked at again next time.
        static const QByteArray kHeader("SQLite format 3\0", 16);
        if (const std::optional<QByteArray> header = connection_.readFileStart(kHeader.size())) {
            if (*header != kHeader) {
                replaced_ = true;
                return false;
            }
            logNode_->changed = node->changed;
        }
    }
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
    // moved aside unopened (where this account may), so nothing is opened
    // through a name someone else chose.
    bool made = false;
    if (!makeLog(templatePath, userLogPath, made))
        return Outcome::Unavailable;
    // A damage found in a file that is gone now leaves nothing to keep.
    if (!foundDamaged || made) {
        restoreOwnerAccess(userLogPath);
        for (const char* suffix : kCompanionSuffixes)
            restoreOwnerAccess(userLogPath + QLatin1String(suffix));
        try {
            openLog(userLogPath);
            return movedAside_.isEmpty() ? Outcome::Connected : Outcome::Replaced;
        } catch (const DatabaseError& error) {
            errorText_ = QString::fromStdString(error.what());
            // Only what is no log is replaced; a log that cannot be opened or
            // written now (another account's file, a companion this account may
            // not write) keeps its counters for when it can.
            if (!error.fileDamaged() && isRegularFile(userLogPath))
                return Outcome::Unavailable;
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
