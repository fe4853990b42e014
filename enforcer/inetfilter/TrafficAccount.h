#pragma once

#include "platform/DateTime.h"

#include <QtGlobal>

#include <functional>

namespace keldrin {
class Clock;
}

namespace keldrin::enforcer {

class InternetLogTable;

// The user's web traffic of the current calendar month, kept in memory so a
// request never scans the month's INETLOG rows.
//
// MonthlyTrafficMB gives the sum of TRAFFIC over the user's rows from the first
// day of the month, 00:00:00, up to now, divided by 1024 and again by 1024: the
// rows in the log (GetTraffLimit) and those the filter logged but could not
// write yet (the unwritten-rows source). The sum is seeded so at the first
// call, after reset(), and whenever the month of "now" differs from the seeded
// month or the clock went back behind the last row counted; in between it is
// advanced by rowWritten for each row the filter logs, written or not, and a
// failed write does not lower it. Figures are whole numbers, so the sum stays
// exact in a double.
class TrafficAccount {
public:
    TrafficAccount(InternetLogTable& table, const Clock& clock);

    // The figures of the rows logged but not written, with times in [begin, end].
    using UnwrittenTraffic = std::function<qint64(DateTime begin, DateTime end)>;
    void setUnwrittenTraffic(UnwrittenTraffic unwritten) { unwritten_ = std::move(unwritten); }

    // Throws DatabaseError when the seeding statement fails (the account then
    // stays unseeded and the next call tries again).
    double MonthlyTrafficMB();
    // A row with `figure` and DATETIME `at` was logged (written or kept to be
    // written; the unwritten-rows source must count it from now on).
    void rowWritten(qint64 figure, DateTime at);
    // Forget the sum (the filter starts again): the next MonthlyTrafficMB seeds
    // from the database and the unwritten rows.
    void reset() { seeded_ = false; }

private:
    static int monthOf(DateTime at);
    void seed(DateTime now);

    InternetLogTable& table_;
    const Clock& clock_;
    UnwrittenTraffic unwritten_;
    bool seeded_ = false;
    int month_ = 0;
    DateTime last_;
    double sum_ = 0.0;
};

}  // namespace keldrin::enforcer
