#pragma once

#include "platform/database/Connection.h"
#include "platform/database/Query.h"

#include <QHash>
#include <QString>

#include <utility>

namespace keldrin {
class Clock;
}

namespace keldrin::guard {

// Each restricted account's web traffic of the current calendar month, kept by
// the listener in a file of its own folder in the guard's state folder
// ("traffic.db", an SQLite file: table WEBTRAFFIC with USERNAME, MONTH
// "yyyy-MM" and TRAFFIC, the sum of the traffic figures). The account's log
// plays no part, so a log the account deletes or damages changes no limit.
//
// Figures are counted in memory at once and written by flush() (the listener
// flushes every second while there is something to write, and when it ends),
// so a crash loses at most the last second. Counts of the month before are
// left in the file. Not thread-safe.
class TrafficCounts {
public:
    static inline const QString kFileName = QStringLiteral("traffic.db");

    // `folder` must exist and be writable; the file is made when missing.
    // Throws DatabaseError when it cannot be opened or made.
    TrafficCounts(const QString& folder, const Clock& clock);

    // The account's figure this month: what the file held when the month was
    // first asked for, plus everything added since. Throws DatabaseError when
    // the file cannot be read (the caller fails closed).
    qint64 monthFigure(const QString& account);
    // Adds a figure to the account's month (in memory until flush()).
    void add(const QString& account, qint64 figure);
    // Writes what was added since the last flush, in one transaction. Throws
    // DatabaseError; what could not be written stays to be written.
    void flush();
    bool hasUnwritten() const { return !unwritten_.isEmpty(); }

private:
    QString currentMonth() const;
    qint64 readFigure(const QString& account, const QString& month);

    const Clock& clock_;
    Connection connection_;
    Query read_;
    Query add_;
    QString month_;  // the month the in-memory figures belong to
    QHash<QString, qint64> figures_;  // account -> figure of month_
    QHash<std::pair<QString, QString>, qint64> unwritten_;  // (account, month) -> figure not yet in the file
};

}  // namespace keldrin::guard
