#pragma once

#include "platform/DateTime.h"
#include "shared/webfilter/TrafficFigure.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

namespace keldrin::enforcer {

class InternetLogTable;
class TrafficAccount;

// Writes the INETLOG rows of the filter (LogInternetRow) in small batches. A row
// is kept in memory and counted in the TrafficAccount at once; the rows kept are
// written in one transaction on the next pass of the event loop (a zero-interval
// timer), at once when the oldest has waited kMaxBatchMs or kMaxBatchRows are
// kept, and by commit(). So the disk is not synced per row, and a crash loses at
// most the last batch.
//
// Rows the log does not take (database missing, locked, full, damaged) stay in
// memory, at most kMaxUnwrittenRows of them, and are tried again every
// kRetryMs and at every commit(); rows logged while that many wait are dropped,
// counted and reported. The traffic account keeps counting them all, so a log
// that cannot be written never lowers the month's traffic.
//
// When the connection is already inside a transaction that this object did not
// open, rows join it and are committed by its owner. Main thread only.
class InternetLog : public QObject {
public:
    static constexpr int kMaxBatchRows = 256;
    static constexpr qint64 kMaxBatchMs = 5;
    // About 1 MB of memory; a busy browser logs some thousands of rows an hour.
    static constexpr int kMaxUnwrittenRows = 10000;
    static constexpr int kRetryMs = 1000;
    static inline const QString kAllowed = QStringLiteral("ALLOWED");
    static inline const QString kDenied = QStringLiteral("DENIED");

    // How the log's trouble is told; any may be empty.
    struct Reports {
        std::function<void(const QString& error)> writeFailed;  // rows could not be written (each failure)
        std::function<void()> written;  // rows were written (after a failure too)
        // Rows began to be dropped (count 0), or, once the log takes rows again,
        // how many were dropped meanwhile.
        std::function<void(qint64 count)> rowsDropped;
    };

    // `table` and `traffic` outlive this object.
    InternetLog(InternetLogTable& table, TrafficAccount& traffic, Reports reports);
    // Tries once more to write the rows kept; errors are dropped here.
    ~InternetLog() override;

    // One row: USERNAME the log's account, DATETIME now, EXE and TOTALTIME empty,
    // SITE, ACCESS and TRAFFIC (the figure) as given. Never throws.
    void LogInternetRow(const QString& site, qint64 trafficFigure, const QString& access);

    // Writes the rows kept (nothing when none). Throws DatabaseError when the log
    // does not take them: they are rolled back and stay kept.
    void commit();
    // Rows logged and not yet written.
    int pendingRows() const { return static_cast<int>(rows_.size()); }
    // Rows dropped because kMaxUnwrittenRows were kept, since creation.
    qint64 droppedRows() const { return dropped_; }
    // The sum of the figures of the rows kept whose time lies in [begin, end].
    qint64 unwrittenTraffic(DateTime begin, DateTime end) const;

private:
    struct Row {
        DateTime at;
        QString site;
        QString access;
        qint64 traffic = 0;
    };

    void commitFromTimer();

    InternetLogTable& table_;
    TrafficAccount& traffic_;
    Reports reports_;
    QTimer commitTimer_;
    std::deque<Row> rows_;
    qint64 oldestMs_ = 0;  // when the oldest kept row was logged (monotonic)
    bool failing_ = false;  // the last write failed: wait for the retry
    qint64 dropped_ = 0;
    qint64 droppedUnreported_ = 0;
};

}  // namespace keldrin::enforcer
