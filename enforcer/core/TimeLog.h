#pragma once

#include "platform/DateTime.h"
#include "platform/database/Query.h"

#include <QtGlobal>

#include <optional>

namespace keldrin::enforcer {

class ErrorReporter;
class EventLog;
class LogConnection;

// The account's row of TIMELOGING: the state of the time accounting (the day and
// week counters, the running totals) and, for display, the times of the next
// compulsory break.
//
// The row is kept in memory as well as in the log. While the log is usable every
// read goes to the file and every write goes to both. The account can write its
// log, so within a run the day and week counters in memory are authoritative:
// the first read of a run takes the file's values; after that a counter the file
// holds lower than memory (set back, its day moved, the row deleted) is written
// back, and the first such find of the run is reported in the event log
// ("TIME COUNTERS RESTORED", action "ALERT") and on the diagnostic log; a higher
// one is taken. When the log is missing or a statement fails, the failure is
// reported once (until the log works again) and the counters go on in memory:
// the checks never stop because the account's log file was damaged. What was
// counted meanwhile is written into the log as soon as it takes statements
// again (not reported: nothing was set back). No method throws.
class TimeLog {
public:
    // `log`, `errors` and `events` outlive this object.
    TimeLog(LogConnection& log, ErrorReporter& errors, EventLog& events);

    // EnsureTimeRow: creates the row when there is none (DATETIME, START,
    // BREAKSTART, BREAKEND now; LASTBREAK day zero; WORKINDAY 00:00; WORKINWEEK 0;
    // BONUS "TEST").
    void ensureRow();
    // Writes the counters kept in memory into the log (a new one made in place of
    // a damaged one, or the log after a time without one); the day and week
    // counters only when they are today's and this week's.
    void restoreInto();

    // Sets the next break's times (shown by the statistics), DATETIME/START to
    // now, LASTBREAK to day zero and BONUS to "TEST"; creates the row first when missing.
    void writeBreakTimes(const DateTime& breakStart, const DateTime& breakEnd);

    // The counters the guard publishes for this account at `path` count too:
    // whenever they are readable, the two reads below give the larger of the
    // log's counter and the guard's (whose day or week is the current one), so
    // the accounting goes on from it and the limits judge it. The account can
    // reset its own log, not the guard's state.
    void countFromGuard(const QString& path) { guardCounters_ = path; }

    // WORKINDAY when the row was counted today (LASTWORKINDAY today or later), else nothing.
    std::optional<DateTime> workInDayToday();
    // WORKINWEEK when the week counter was last updated in the current week
    // (Monday 00:00 to Sunday 24:00), else nothing.
    std::optional<qint64> workInWeekThisWeek();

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
    // The row as kept in memory.
    struct Row {
        bool exists = false;
        DateTime workInDay;  // a duration
        DateTime lastWorkInDay;  // midnight of the day WORKINDAY counts
        qint64 workInWeek = 0;
        DateTime lastWorkInWeek;  // midnight of the day WORKINWEEK was last updated
        qint64 totalTime = 0;
        qint64 totalMonthTime = 0;
    };

    // Runs `statements` on the log when it is usable. Returns whether they ran;
    // a failure is reported and gives false.
    template <typename Statements>
    bool onLog(Statements statements);
    // The row as the log holds it (TimeLOging); nothing when there is none.
    std::optional<Row> readStoredRow();
    // Reads the row and reconciles memory with it (see the class comment).
    void readRow();
    // Memory takes what the file holds more of; a counter the file holds less of
    // is written back (and reported, the first time in the run).
    void reconcileDay(const std::optional<DateTime>& storedToday);
    void reconcile(const std::optional<Row>& stored);
    // Takes a higher stored day counter; true when the stored one is lower
    // (or missing) while memory counted today.
    bool takeHigherDay(const std::optional<DateTime>& storedToday);
    void restoreLoweredCounters();
    // Writes the memory's day and week counters into the log's row (made when missing).
    void writeCounters();
    void insertRow(const DateTime& breakStart, const DateTime& breakEnd);
    void runForAccount(Query& query);
    DateTime today() const;
    DateTime mondayOfThisWeek() const;

    // The larger of `own` and the guard's counter of today / this week.
    std::optional<DateTime> withGuardsDay(const std::optional<DateTime>& own) const;
    std::optional<qint64> withGuardsWeek(const std::optional<qint64>& own) const;

    LogConnection& log_;
    ErrorReporter& errors_;
    EventLog& events_;
    QString guardCounters_;
    Row row_;  // exists: memory holds this run's counters, which are authoritative
    bool failing_ = false;  // the last statement failed: reported, not again until one works
    bool countersPending_ = false;  // the memory counted what the log has not got
    bool loweringReported_ = false;  // a set-back counter was reported in this run
    Query insTimeLog_;
    Query timeLoging_;
    Query upTimeLog_;
    Query upDateTime_;
    Query upWrokInWeek_;
    Query getDays_;
    Query insTotalTime_;
    Query insTotalTimeMon_;
    Query insTotalTimeMon2_;
};

}  // namespace keldrin::enforcer
