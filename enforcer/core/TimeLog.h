#pragma once

#include "platform/DateTime.h"
#include "platform/database/Query.h"

#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace keldrin::enforcer {

class LogConnection;

// A break time of the TIMELOGING row that is not a date-time (or no row at all).
class TimeRowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The account's row of TIMELOGING: the state of the time accounting (the day and
// week counters, the running totals) and the times of the next compulsory break.
// Each method runs the system's statements on the row and closes them again, so
// every read sees the current file and nothing stays open between calls. Every
// method throws DatabaseError when a statement fails; what was written before the
// failing statement stays written.
class TimeLog {
public:
    explicit TimeLog(LogConnection& log);

    // Whether the log database is connected (every statement fails without it).
    bool connected() const;

    // EnsureTimeRow: creates the row when there is none (DATETIME, START,
    // BREAKSTART, BREAKEND now; LASTBREAK day zero; WORKINDAY 00:00; WORKINWEEK 0;
    // BONUS "TEST").
    void ensureRow();

    // Sets the next break (BREAKSTART, BREAKEND) and DATETIME/START to now,
    // LASTBREAK to day zero and BONUS to "TEST"; creates the row first when missing.
    void writeBreakTimes(const DateTime& breakStart, const DateTime& breakEnd);
    // BREAKSTART and BREAKEND as the row's date-time texts read back. Throws
    // TimeRowError naming the column when a time is not a date-time (or there is
    // no row).
    struct BreakTimes {
        DateTime start;
        DateTime end;
    };
    BreakTimes breakTimes();

    // WORKINDAY when the row was counted today (LASTWORKINDAY today or later), else nothing.
    std::optional<DateTime> workInDayToday();
    // WORKINWEEK when the row's week counter was updated today, else nothing.
    std::optional<qint64> workInWeekToday();

    // WORKINDAY = `workInDay`, LASTWORKINDAY = today, DATETIME/START = now.
    void writeWorkInDay(const DateTime& workInDay);
    // WORKINWEEK = `seconds`, LASTWORKINWEEK = today, DATETIME/START = now.
    void writeWorkInWeek(qint64 seconds);
    // TOTALTIME += WORKINWEEK.
    void addWeekToTotal();
    // TOTALMONTHTIME += WORKINWEEK, or TOTALMONTHTIME = WORKINWEEK when
    // `restartMonth` (the first day of a month).
    void addWeekToMonthTotal(bool restartMonth);

private:
    // Reopens a select of this account's row on the current data.
    void openForAccount(Query& query);
    void runForAccount(Query& query);

    LogConnection& log_;
    Query insTimeLog_;
    Query timeLoging_;
    Query upTimeLog_;
    Query upDateTime_;
    Query upWrokInWeek_;
    Query getDays_;
    Query getWeek_;
    Query insTotalTime_;
    Query insTotalTimeMon_;
    Query insTotalTimeMon2_;
};

}  // namespace keldrin::enforcer
