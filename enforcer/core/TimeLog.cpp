/*
 * Keeps the account's time-accounting row in memory and mirrors it into the log database through
 * one prepared query per statement. Every log access goes through onLog, which first writes
 * counters left pending by an earlier failure, then runs the statements, and reports a failing log
 * once and its recovery once. Reads pass through reconcile or reconcileDay, which take the higher
 * of memory's and the file's day and week counters and write memory back through
 * restoreLoweredCounters when the file holds less. The counter writes update row_ before touching
 * the log, so counting goes on when the log fails, and the two read methods finally lift their
 * result to the guard's counter when that is larger.
 */
#include "enforcer/core/TimeLog.h"

#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/ErrorReporter.h"
#include "enforcer/core/EventLog.h"
#include "enforcer/core/LogConnection.h"
#include "platform/Clock.h"
#include "shared/LogDatabaseFormat.h"
#include "shared/timerules/GuardCounters.h"
#include "shared/timerules/TimeRules.h"

#include <exception>

namespace keldrin::enforcer {

namespace {

// Keys for ErrorReporter: kSource for failing time-log statements, kEventSource for a failure to
// write the restored-counters event.
const QString kSource = QStringLiteral("time log");
const QString kEventSource = QStringLiteral("event log");

// A counter's duration in whole seconds (the text form of the row keeps no more).
qint64 wholeSeconds(const DateTime& duration)
{
    // Rounds half up for non-negative durations: 1499 ms gives 1, 1500 ms gives 2.
    return (duration.totalMilliseconds() + 500) / 1000;
}

}  // namespace

TimeLog::TimeLog(LogConnection& log, ErrorReporter& errors, EventLog& events)
    : log_(log),
      errors_(errors),
      events_(events),
      insTimeLog_(log.connection(), logdb::InsTimeLog),
      timeLoging_(log.connection(), logdb::TimeLOging),
      upTimeLog_(log.connection(), logdb::UpTimeLog),
      upDateTime_(log.connection(), logdb::UpDateTime),
      upWrokInWeek_(log.connection(), logdb::UpWrokInWeek),
      getDays_(log.connection(), logdb::GetDays),
      insTotalTime_(log.connection(), logdb::InsTotalTime),
      insTotalTimeMon_(log.connection(), logdb::InsTotalTimeMon),
      insTotalTimeMon2_(log.connection(), logdb::InsTotalTimeMon2)
{}

template <typename Statements>
bool TimeLog::onLog(Statements statements)
{
    // With no connection nothing runs, and failing_ and countersPending_ are left as they are, so
    // pending counters wait for a usable log.
    if (!log_.isConnected())
        return false;
    try {
        // Pending counters are written first, so the statements after them work on the row memory
        // counted while the log failed.
        if (countersPending_)
            writeCounters();
        statements();
    } catch (const std::exception& error) {
        // Reported when the log starts failing, not at every statement after.
        if (!failing_)
            errors_.report(kSource, QString::fromStdString(error.what()));
        failing_ = true;
        // After any failure, a run that already holds counters has them written by the next
        // successful onLog.
        countersPending_ = row_.exists;
        return false;
    }
    // Only the first success after a failure reports recovery.
    if (failing_) {
        failing_ = false;
        errors_.succeeded(kSource);
    }
    return true;
}

DateTime TimeLog::today() const
{
    return log_.clock().now().datePart();
}

DateTime TimeLog::mondayOfThisWeek() const
{
    return timerules::weekStartOf(log_.clock().now());
}

void TimeLog::runForAccount(Query& query)
{
    // Callers set every other parameter first; the account is bound last, then the query runs and
    // is closed.
    query.setParam(QStringLiteral("username"), log_.account());
    query.execute();
    query.close();
}

std::optional<TimeLog::Row> TimeLog::readStoredRow()
{
    // Closing first lets the query reopen with fresh parameters even if an exception left it open.
    timeLoging_.close();
    timeLoging_.setParam(QStringLiteral("UserName"), log_.account());
    timeLoging_.open();
    std::optional<Row> stored;
    if (!timeLoging_.isEmpty()) {
        // LASTWORKINDAY and LASTWORKINWEEK are cut to midnight: a stored 14:30 today equals
        // today(), while 23:59 yesterday is below it.
        const auto dateOf = [this](const char* column) {
            return timeLoging_.field(QLatin1String(column)).asDateTime().datePart();
        };
        stored = Row{true,
                     timeLoging_.field(QStringLiteral("WORKINDAY")).asDateTime(),
                     dateOf("LASTWORKINDAY"),
                     timeLoging_.field(QStringLiteral("WORKINWEEK")).asInt(),
                     dateOf("LASTWORKINWEEK"),
                     timeLoging_.field(QStringLiteral("TOTALTIME")).asInt(),
                     timeLoging_.field(QStringLiteral("TOTALMONTHTIME")).asInt()};
    }
    timeLoging_.close();
    return stored;
}

void TimeLog::readRow()
{
    reconcile(readStoredRow());
}

void TimeLog::reconcile(const std::optional<Row>& stored)
{
    if (!row_.exists) {
        // The first read of the run: the file is all there is to go by.
        if (stored)
            row_ = *stored;
        return;
    }
    // The totals are taken from the file as they are; only the day and week counters are compared.
    if (stored) {
        row_.totalTime = stored->totalTime;
        row_.totalMonthTime = stored->totalMonthTime;
    }
    const DateTime monday = mondayOfThisWeek();
    const bool memoryWeek = row_.lastWorkInWeek >= monday;
    const bool storedWeek = stored && stored->lastWorkInWeek >= monday;
    bool lowered = false;
    // With memory at 3600 s this week, a stored 1800 s (or a stored week that is not the current
    // one) counts as lowered; a stored 7200 s this week is taken together with its date. When the
    // two are equal, nothing happens.
    if (memoryWeek && (!storedWeek || stored->workInWeek < row_.workInWeek)) {
        lowered = true;
    } else if (storedWeek && (!memoryWeek || stored->workInWeek > row_.workInWeek)) {
        row_.workInWeek = stored->workInWeek;
        row_.lastWorkInWeek = stored->lastWorkInWeek;
    }
    // A stored day counter that is not today's is passed as missing.
    const bool storedDay = stored && stored->lastWorkInDay >= today();
    // Either counter being lower leads to a single write-back of both.
    lowered |= takeHigherDay(storedDay ? std::optional<DateTime>(stored->workInDay) : std::nullopt);
    if (lowered)
        restoreLoweredCounters();
}

void TimeLog::reconcileDay(const std::optional<DateTime>& storedToday)
{
    if (!row_.exists) {
        if (storedToday)
            row_ = Row{true, *storedToday, today(), 0, {}, 0, 0};
        return;
    }
    if (takeHigherDay(storedToday))
        restoreLoweredCounters();
}

bool TimeLog::takeHigherDay(const std::optional<DateTime>& storedToday)
{
    const bool memoryDay = row_.lastWorkInDay >= today();
    // Whole seconds, so a millisecond lost in the stored text is not a set-back: 3600.4 s in
    // memory against 3600 s stored is equal. When this returns true, memory keeps its own counter.
    if (memoryDay && (!storedToday || wholeSeconds(*storedToday) < wholeSeconds(row_.workInDay)))
        return true;
    if (storedToday && (!memoryDay || wholeSeconds(*storedToday) > wholeSeconds(row_.workInDay))) {
        row_.workInDay = *storedToday;
        row_.lastWorkInDay = today();
    }
    return false;
}

void TimeLog::restoreLoweredCounters()
{
    // Every caller reaches this from inside an onLog lambda, so a failing write is caught and
    // reported there.
    writeCounters();
    // The write-back happens every time; the diagnostic and the event are given only once for the
    // life of this object.
    if (loweringReported_)
        return;
    loweringReported_ = true;
    errors_.diagnostics().add(
        QStringLiteral("the log's time counters were set back below what this run counted: written back"));
    errors_.run(kEventSource, [this] { events_.WriteEvent(logdb::kCountersRestored, logdb::kActionAlert); });
}

void TimeLog::insertRow(const DateTime& breakStart, const DateTime& breakEnd)
{
    const DateTime now = log_.clock().now();
    insTimeLog_.setParam(QStringLiteral("USERNAME"), log_.account());
    insTimeLog_.setParam(QStringLiteral("DATETIME"), now);
    insTimeLog_.setParam(QStringLiteral("START"), now);
    insTimeLog_.setParam(QStringLiteral("BREAKSTART"), breakStart);
    insTimeLog_.setParam(QStringLiteral("BREAKEND"), breakEnd);
    insTimeLog_.setParam(QStringLiteral("LASTBREAK"), DateTime(0.0));
    insTimeLog_.setParam(QStringLiteral("WORKINDAY"), QStringLiteral("00:00"));
    insTimeLog_.setParam(QStringLiteral("WORKINWEEK"), qint64{0});
    insTimeLog_.setParam(QStringLiteral("BONUS"), QStringLiteral("TEST"));
    insTimeLog_.execute();
    insTimeLog_.close();
}

void TimeLog::ensureRow()
{
    // The row is inserted when it is missing, then reconciled against either the stored row or a
    // zero row.
    const bool onFile = onLog([this] {
        const std::optional<Row> stored = readStoredRow();
        if (!stored) {
            const DateTime now = log_.clock().now();
            insertRow(now, now);
        }
        // After an insert, the zero row becomes memory's row on the first read of a run; later in
        // the run, memory's counters are higher, so they are written back and reported.
        reconcile(stored ? stored : std::optional<Row>(Row{true, {}, {}, 0, {}, 0, 0}));
    });
    // When the log could not be used, memory starts from a default row; either way its counters
    // now count.
    if (!onFile && !row_.exists)
        row_ = Row{};
    row_.exists = true;
}

void TimeLog::restoreInto()
{
    // An empty statement set is enough, because onLog's pending write does the work; a failure
    // leaves it pending.
    countersPending_ = row_.exists;
    onLog([] {});
}

void TimeLog::writeCounters()
{
    const DateTime now = log_.clock().now();
    // The updates need a row to change, so one is inserted when missing.
    if (!readStoredRow())
        insertRow(now, now);
    // A day counter from an earlier day, or a week counter from an earlier week, is not written
    // over the file.
    if (row_.lastWorkInDay >= today()) {
        upDateTime_.setParam(QStringLiteral("DATETIME"), now);
        upDateTime_.setParam(QStringLiteral("START"), now);
        upDateTime_.setParam(QStringLiteral("WORKINDAY"), row_.workInDay);
        runForAccount(upDateTime_);
    }
    if (row_.lastWorkInWeek >= mondayOfThisWeek()) {
        upWrokInWeek_.setParam(QStringLiteral("DATETIME"), now);
        upWrokInWeek_.setParam(QStringLiteral("START"), now);
        upWrokInWeek_.setParam(QStringLiteral("WORKINWEEK"), row_.workInWeek);
        runForAccount(upWrokInWeek_);
    }
    // Reached only when both updates ran; if one throws, the flag stays set.
    countersPending_ = false;
}

void TimeLog::writeBreakTimes(const DateTime& breakStart, const DateTime& breakEnd)
{
    // Makes the row first, so the update below has a row to change.
    ensureRow();
    onLog([&] {
        const DateTime now = log_.clock().now();
        upTimeLog_.setParam(QStringLiteral("DATETIME"), now);
        upTimeLog_.setParam(QStringLiteral("START"), now);
        upTimeLog_.setParam(QStringLiteral("BREAKSTART"), breakStart);
        upTimeLog_.setParam(QStringLiteral("BREAKEND"), breakEnd);
        upTimeLog_.setParam(QStringLiteral("LASTBREAK"), DateTime(0.0));
        upTimeLog_.setParam(QStringLiteral("BONUS"), QStringLiteral("TEST"));
        runForAccount(upTimeLog_);
    });
}

std::optional<DateTime> TimeLog::workInDayToday()
{
    onLog([&] {
        getDays_.close();
        getDays_.setParam(QStringLiteral("UserName"), log_.account());
        getDays_.open();
        std::optional<DateTime> stored;
        if (!getDays_.isEmpty())
            stored = getDays_.field(QStringLiteral("WORKINDAY")).asDateTime();
        getDays_.close();
        reconcileDay(stored);
    });
    // Memory answers after the reconcile, so a failed read still gives this run's counter.
    if (row_.exists && row_.lastWorkInDay >= today())
        return withGuardsDay(row_.workInDay);
    return withGuardsDay(std::nullopt);
}

std::optional<qint64> TimeLog::workInWeekThisWeek()
{
    onLog([this] { readRow(); });
    if (!row_.exists || row_.lastWorkInWeek < mondayOfThisWeek())
        return withGuardsWeek(std::nullopt);
    return withGuardsWeek(row_.workInWeek);
}

std::optional<DateTime> TimeLog::withGuardsDay(const std::optional<DateTime>& own) const
{
    const std::optional<timerules::GuardCounters> guard = timerules::readGuardCounters(guardCounters_);
    const std::int64_t guardSeconds = guard ? guard->workedOn(log_.clock().now()) : 0;
    // With own at 01:00 and the guard at 5400 s, the guard's 01:30 is returned; a guard value of 0
    // or an unreadable guard gives own unchanged. row_ is not changed.
    if (guardSeconds == 0 || (own && own->totalMilliseconds() >= guardSeconds * 1000))
        return own;
    return DateTime::fromSeconds(guardSeconds);
}

std::optional<qint64> TimeLog::withGuardsWeek(const std::optional<qint64>& own) const
{
    const std::optional<timerules::GuardCounters> guard = timerules::readGuardCounters(guardCounters_);
    const std::int64_t guardSeconds = guard ? guard->usedInWeekOf(log_.clock().now()) : 0;
    if (guardSeconds == 0 || (own && *own >= guardSeconds))
        return own;
    return guardSeconds;
}

void TimeLog::writeWorkInDay(const DateTime& workInDay)
{
    // Memory is updated first, so the counter survives a failed write.
    row_.exists = true;
    row_.workInDay = workInDay;
    row_.lastWorkInDay = today();
    onLog([&] {
        const DateTime now = log_.clock().now();
        upDateTime_.setParam(QStringLiteral("DATETIME"), now);
        upDateTime_.setParam(QStringLiteral("START"), now);
        upDateTime_.setParam(QStringLiteral("WORKINDAY"), workInDay);
        runForAccount(upDateTime_);
    });
}

void TimeLog::writeWorkInWeek(qint64 seconds)
{
    row_.exists = true;
    row_.workInWeek = seconds;
    // A midnight is stored here, which compares with the week start just as the read check needs.
    row_.lastWorkInWeek = today();
    onLog([&] {
        const DateTime now = log_.clock().now();
        upWrokInWeek_.setParam(QStringLiteral("DATETIME"), now);
        upWrokInWeek_.setParam(QStringLiteral("START"), now);
        upWrokInWeek_.setParam(QStringLiteral("WORKINWEEK"), seconds);
        runForAccount(upWrokInWeek_);
    });
}

void TimeLog::addWeekToTotal()
{
    row_.totalTime += row_.workInWeek;
    // The statement is given only the account.
    onLog([this] { runForAccount(insTotalTime_); });
}

void TimeLog::addWeekToMonthTotal(bool restartMonth)
{
    // With a total of 10000 s and a week of 3600 s, the result is 13600 s, or 3600 s when
    // restartMonth is set; the statement is chosen to match.
    row_.totalMonthTime = restartMonth ? row_.workInWeek : row_.totalMonthTime + row_.workInWeek;
    onLog([&] { runForAccount(restartMonth ? insTotalTimeMon2_ : insTotalTimeMon_); });
}

}  // namespace keldrin::enforcer
