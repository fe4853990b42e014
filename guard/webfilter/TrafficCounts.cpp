/*
 * Keeps each account's monthly traffic total in an SQLite table, with an in-memory layer in front
 * of it. add() collects figures in unwritten_ keyed by account and month, and flush() later adds
 * them to the rows in one transaction. monthFigure() answers from figures_, a cache that holds
 * only the current month and is filled from the file plus what is still unwritten. A change of
 * month empties the cache, while older rows stay in the file.
 */
#include "guard/webfilter/TrafficCounts.h"

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace keldrin::guard {

namespace {

// An empty file is an empty SQLite database; the connection layer opens only
// files that exist.
void makeFile(const QString& path)
{
    // O_CREAT without O_TRUNC leaves an existing file as it is, and O_NOFOLLOW makes the open fail
    // when the path is a symbolic link.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0)
        throw DatabaseError("cannot make " + path.toStdString() + ": " + std::strerror(errno));
    ::close(descriptor);
}

}  // namespace

TrafficCounts::TrafficCounts(const QString& folder, const Clock& clock)
    : clock_(clock),
      connection_(clock),
      read_(connection_, QStringLiteral("SELECT TRAFFIC FROM WEBTRAFFIC WHERE USERNAME = :USERNAME AND MONTH = :MONTH")),
      add_(connection_, QStringLiteral("INSERT INTO WEBTRAFFIC (USERNAME, MONTH, TRAFFIC) VALUES (:USERNAME, :MONTH, "
                                       ":TRAFFIC) ON CONFLICT (USERNAME, MONTH) DO UPDATE SET TRAFFIC = TRAFFIC + "
                                       "excluded.TRAFFIC"))
{
    const QString path = joinPath(folder, kFileName);
    makeFile(path);
    // The file must exist before this open, which is why makeFile ran first.
    connection_.open(QStringLiteral("Data Source=%1").arg(path), OpenMode::ReadWrite);
    connection_.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS WEBTRAFFIC (USERNAME TEXT NOT NULL, MONTH TEXT NOT NULL, "
        "TRAFFIC INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (USERNAME, MONTH))"));
}

QString TrafficCounts::currentMonth() const
{
    return clock_.now().date().toString(QStringLiteral("yyyy-MM"));
}

qint64 TrafficCounts::readFigure(const QString& account, const QString& month)
{
    // The query is closed before its parameters are bound, so a statement left open by an earlier
    // call does not stop it being reused.
    read_.close();
    read_.setParam(QStringLiteral("USERNAME"), account);
    read_.setParam(QStringLiteral("MONTH"), month);
    read_.open();
    const qint64 figure = read_.field(0).asInt();
    read_.close();
    return figure;
}

qint64 TrafficCounts::monthFigure(const QString& account)
{
    const QString month = currentMonth();
    // A new month drops every cached figure, so the first call in the new month reads the file
    // again.
    if (month != month_) {
        month_ = month;
        figures_.clear();
    }
    const auto found = figures_.constFind(account);
    if (found != figures_.constEnd())
        return *found;
    // Figures added but not yet flushed are missing from the file and are added here. For example,
    // 100 in the file plus 20 unwritten gives 120, which is cached.
    const qint64 figure = readFigure(account, month) + unwritten_.value({account, month});
    figures_.insert(account, figure);
    return figure;
}

void TrafficCounts::add(const QString& account, qint64 figure)
{
    if (figure <= 0)
        return;
    const QString month = currentMonth();
    unwritten_[{account, month}] += figure;
    // Only an account already cached for this month is updated in place. An uncached one picks up
    // the figure from unwritten_ when it is first read, so nothing is counted twice.
    if (month == month_) {
        const auto found = figures_.find(account);
        if (found != figures_.end())
            *found += figure;
    }
}

void TrafficCounts::flush()
{
    if (unwritten_.isEmpty())
        return;
    connection_.begin();
    try {
        // The insert's ON CONFLICT clause adds each pending figure to any row already there for
        // that account and month.
        for (auto it = unwritten_.constBegin(); it != unwritten_.constEnd(); ++it) {
            add_.close();
            add_.setParam(QStringLiteral("USERNAME"), it.key().first);
            add_.setParam(QStringLiteral("MONTH"), it.key().second);
            add_.setParam(QStringLiteral("TRAFFIC"), it.value());
            add_.execute();
        }
        connection_.commit();
    } catch (const DatabaseError&) {
        if (connection_.inTransaction())
            connection_.rollback();
        // unwritten_ is cleared only after a commit, so after a failure the same figures are
        // written by the next flush.
        throw;
    }
    unwritten_.clear();
}

}  // namespace keldrin::guard
