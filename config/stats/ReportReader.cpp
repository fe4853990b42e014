#include "config/stats/ReportReader.h"

#include "config/stats/LogReports.h"
#include "config/stats/RecentDocuments.h"
#include "platform/database/Connection.h"
#include "platform/database/DatabaseError.h"
#include "shared/LogDatabaseFormat.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace keldrin::config {

namespace {

// The log must be a regular file of its own: a link could name anything.
void checkLogFile(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        throw ReportError(
            QStringLiteral("cannot read the log %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(status.st_mode))
        throw ReportError(QStringLiteral("cannot read the log %1: not a regular file").arg(path));
}

}  // namespace

ReportTable readReport(const ReportRequest& request, const ReportSources& sources, const Clock& clock)
{
    if (request.kind == ReportKind::RecentDocs)
        return recentDocuments(sources.recentListPath);

    checkLogFile(sources.logPath);
    Connection log(clock);
    try {
        log.open(logdb::connectionText(sources.logPath), OpenMode::ReadWrite, JournalMode::Rollback);
        // Checkpoints are the writer's: closing this connection, even as the
        // last one, leaves the log, its WAL and shared-memory file as they are.
        sqlite3_db_config(log.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        log.executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    } catch (const DatabaseError& error) {
        throw ReportError(error.what());
    }
    try {
        addReportIndexes(log);
    } catch (const DatabaseError&) {
        // Busy (the writer at work) or damaged: the report runs without them.
    }
    try {
        return runLogReport(log, request);
    } catch (const DatabaseError& error) {
        throw ReportError(error.what());
    }
}

}  // namespace keldrin::config
