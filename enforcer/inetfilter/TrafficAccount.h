#pragma once

#include "platform/DateTime.h"

#include <QtGlobal>

namespace keldrin {
class Clock;
}

namespace keldrin::enforcer {

class InternetLogTable;

// The user's web traffic of the current calendar month, kept in memory so a
// request never scans the month's INETLOG rows.
//
// MonthlyTrafficMB gives what GetTraffLimit would give now: the sum of TRAFFIC
// over the user's rows from the first day of the month, 00:00:00, up to now,
// divided by 1024 and again by 1024. The sum is seeded from GetTraffLimit at the
// first call, after reset(), and whenever the month of "now" differs from the
// seeded month or the clock went back behind the last row counted; in between it
// is advanced by rowWritten for each row the filter writes. Figures are whole
// numbers, so the sum stays exact in a double.
class TrafficAccount {
public:
    TrafficAccount(InternetLogTable& table, const Clock& clock);

    // Throws DatabaseError when the seeding statement fails (the account then
    // stays unseeded and the next call tries again).
    double MonthlyTrafficMB();
    // A row with `figure` and DATETIME `at` was written (committed or pending on
    // the log connection, which GetTraffLimit sees).
    void rowWritten(qint64 figure, DateTime at);
    // Forget the sum (rows were rolled back, the filter starts again): the next
    // MonthlyTrafficMB seeds from the database.
    void reset() { seeded_ = false; }

private:
    static int monthOf(DateTime at);
    void seed(DateTime now);

    InternetLogTable& table_;
    const Clock& clock_;
    bool seeded_ = false;
    int month_ = 0;
    DateTime last_;
    double sum_ = 0.0;
};

}  // namespace keldrin::enforcer
