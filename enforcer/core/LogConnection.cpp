#include "enforcer/core/LogConnection.h"

#include "shared/LogDatabaseFormat.h"

#include <QFile>

namespace keldrin::enforcer {

LogConnection::LogConnection(const Clock& clock, QString account)
    : clock_(clock), account_(std::move(account)), connection_(clock)
{}

void LogConnection::connect(const QString& userLogPath, const QString& templatePath)
{
    if (!QFile::exists(userLogPath))
        QFile::copy(templatePath, userLogPath);
    connection_.close();
    connection_.open(logdb::connectionText(userLogPath), OpenMode::ReadWrite, JournalMode::Wal);
    // The enforcer appends rows and reads a few back: 256 KiB of page cache is
    // plenty, where SQLite's default of 2 MiB would be most of its heap.
    connection_.executeScript(QStringLiteral("PRAGMA cache_size = -256"));
}

}  // namespace keldrin::enforcer
