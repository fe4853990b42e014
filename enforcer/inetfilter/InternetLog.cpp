/*
 * Keeps internet log rows in memory and writes them to INETLOG in batched transactions.
 * LogInternetRow counts each row in the TrafficAccount first, then queues it and either writes at
 * once or arms the single-shot timer. commit writes the queue through InternetLogTable, in its own
 * transaction unless one is already open. A failed write sets failing_ and arms the timer with
 * kRetryMs, and LogInternetRow schedules nothing until a commit succeeds.
 */
#include "enforcer/inetfilter/InternetLog.h"

#include "enforcer/core/LogConnection.h"
#include "enforcer/inetfilter/InternetLogTable.h"
#include "enforcer/inetfilter/TrafficAccount.h"
#include "platform/Clock.h"
#include "platform/database/DatabaseError.h"

namespace keldrin::enforcer {

InternetLog::InternetLog(InternetLogTable& table, TrafficAccount& traffic, Reports reports)
    : table_(table), traffic_(traffic), reports_(std::move(reports))
{
    commitTimer_.setSingleShot(true);
    connect(&commitTimer_, &QTimer::timeout, this, &InternetLog::commitFromTimer);
}

InternetLog::~InternetLog()
{
    // A destructor must not let the exception out, so a last failed write is lost here.
    try {
        commit();
    } catch (const DatabaseError&) {
        // Nothing left to report to at destruction.
    }
}

void InternetLog::LogInternetRow(const QString& site, qint64 trafficFigure, const QString& access)
{
    const Clock& clock = table_.log().clock();
    const DateTime now = clock.now();
    // Traffic is counted before the capacity check, so a row that is dropped still counts toward
    // the month.
    traffic_.rowWritten(trafficFigure, now);
    if (rows_.size() >= static_cast<std::size_t>(kMaxUnwrittenRows)) {
        // Only the first drop since the last successful commit reports, with 0; droppedUnreported_
        // is reset only after a write succeeds.
        if (droppedUnreported_ == 0 && reports_.rowsDropped)
            reports_.rowsDropped(0);
        ++dropped_;
        ++droppedUnreported_;
        return;
    }
    // Set only when the queue was empty, so the age check below measures the oldest kept row.
    if (rows_.empty())
        oldestMs_ = clock.monotonicMs();
    rows_.push_back(Row{now, site, access, trafficFigure});
    // Arming the zero timer here would cut the retry interval short.
    if (failing_)
        return;  // the retry timer runs
    // For example, the 256th kept row, or one logged 5 ms after the oldest, writes synchronously;
    // otherwise the write waits for the next pass of the event loop.
    if (rows_.size() >= static_cast<std::size_t>(kMaxBatchRows) || clock.monotonicMs() - oldestMs_ >= kMaxBatchMs)
        commitFromTimer();
    else if (!commitTimer_.isActive())
        commitTimer_.start(0);
}

void InternetLog::commit()
{
    // A pending zero or retry tick is not needed once this runs; a failure re-arms the timer
    // below.
    commitTimer_.stop();
    if (rows_.empty())
        return;
    Connection& connection = table_.log().connection();
    // Rows join a transaction someone else holds open; its owner commits them.
    const bool own = !connection.isOpen() || !connection.inTransaction();
    std::size_t inserted = 0;
    try {
        if (own)
            connection.begin();
        for (const Row& row : rows_) {
            table_.insert(row.at, row.site, row.access, row.traffic);
            ++inserted;
        }
        if (own)
            connection.commit();
    } catch (const DatabaseError&) {
        // Rolls back only a transaction this call opened. A rollback error is swallowed so the
        // insert's error is the one rethrown.
        if (own && connection.isOpen() && connection.inTransaction()) {
            try {
                connection.rollback();
            } catch (const DatabaseError&) {
                // The first error is the one to report.
            }
        }
        // In the caller's transaction the first `inserted` rows are already written, so they leave
        // the queue and are not inserted twice. After an own rollback, every row stays.
        if (!own)  // those went into the other transaction
            rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(inserted));
        failing_ = true;
        commitTimer_.start(kRetryMs);
        // commitFromTimer catches this and reports it through writeFailed.
        throw;
    }
    rows_.clear();
    failing_ = false;
    // After a successful write the drop count is reported and zeroed in one step.
    if (droppedUnreported_ > 0 && reports_.rowsDropped)
        reports_.rowsDropped(std::exchange(droppedUnreported_, 0));
    if (reports_.written)
        reports_.written();
}

void InternetLog::commitFromTimer()
{
    try {
        commit();
    } catch (const DatabaseError& error) {
        if (reports_.writeFailed)
            reports_.writeFailed(QString::fromStdString(error.what()));
    }
}

qint64 InternetLog::unwrittenTraffic(DateTime begin, DateTime end) const
{
    qint64 sum = 0;
    for (const Row& row : rows_) {
        // Both ends are inclusive: a row stamped exactly at `end` is summed.
        if (!(row.at < begin) && !(end < row.at))
            sum += row.traffic;
    }
    return sum;
}

}  // namespace keldrin::enforcer
