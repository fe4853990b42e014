#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace keldrin::enforcer {

class InternetLogTable;
class TrafficAccount;

// Writes the INETLOG rows of the filter (LogInternetRow) in small batches: the
// first row of a batch opens a transaction on the log connection, which is
// committed on the next pass of the event loop (a zero-interval timer), or at once
// when the batch has been open for kMaxBatchMs or holds kMaxBatchRows rows, and
// by commit(). So the disk is not synced per row, and a crash loses at most the
// last batch. Every row written advances the TrafficAccount.
//
// When the connection is already inside a transaction that this object did not
// open, rows join it and are committed by its owner. Main thread only.
class InternetLog : public QObject {
public:
    static constexpr int kMaxBatchRows = 256;
    static constexpr qint64 kMaxBatchMs = 5;
    static inline const QString kAllowed = QStringLiteral("ALLOWED");
    static inline const QString kDenied = QStringLiteral("DENIED");

    // `commitFailed` receives the error text of a commit that the timer ran.
    // `table` and `traffic` outlive this object.
    InternetLog(InternetLogTable& table, TrafficAccount& traffic, std::function<void(const QString&)> commitFailed);
    // Commits a pending batch; errors are dropped here.
    ~InternetLog() override;

    // One row: USERNAME the log's account, DATETIME now, EXE and TOTALTIME empty,
    // SITE, ACCESS and TRAFFIC (the figure) as given. Throws DatabaseError when
    // the insert fails; the row is then not written and not counted.
    void LogInternetRow(const QString& site, qint64 trafficFigure, const QString& access);

    // Commits the pending batch (nothing when none). Throws DatabaseError when the
    // commit fails: the batch is rolled back and the traffic account reseeds.
    void commit();
    int pendingRows() const { return pendingRows_; }

private:
    void commitFromTimer();

    InternetLogTable& table_;
    TrafficAccount& traffic_;
    std::function<void(const QString&)> commitFailed_;
    QTimer commitTimer_;
    bool batchOpen_ = false;
    bool ownsTransaction_ = false;
    int pendingRows_ = 0;
    qint64 batchStartMs_ = 0;
};

// The traffic figure of a text: four times its number of characters (the proxy
// hands data over one character per byte).
inline qint64 TrafficFigure(qsizetype characters)
{
    return static_cast<qint64>(characters) * 4;
}

}  // namespace keldrin::enforcer
