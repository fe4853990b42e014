#include "enforcer/core/TimeLog.h"

#include "enforcer/core/ErrorReporter.h"
#include "enforcer/core/LogConnection.h"
#include "platform/Clock.h"
#include "shared/LogDatabaseFormat.h"
#include "shared/timerules/GuardCounters.h"
#include "shared/timerules/TimeRules.h"

#include <exception>

namespace keldrin::enforcer {

namespace {

const QString kSource = QStringLiteral("time log");

}  // namespace

TimeLog::TimeLog(LogConnection& log, ErrorReporter& errors)
    : log_(log),
      errors_(errors),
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
    if (!log_.isConnected())
        return false;
    try {
        if (countersPending_)
            writeCounters();
        statements();
    } catch (const std::exception& error) {
        // Reported when the log starts failing, not at every statement after.
        if (!failing_)
            errors_.report(kSource, QString::fromStdString(error.what()));
        failing_ = true;
        countersPending_ = row_.exists;
        return false;
    }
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
    query.setParam(QStringLiteral("username"), log_.account());
    query.execute();
    query.close();
}

bool TimeLog::readRow()
{
    timeLoging_.close();
    timeLoging_.setParam(QStringLiteral("UserName"), log_.account());
    timeLoging_.open();
    const bool found = !timeLoging_.isEmpty();
    if (found) {
        const auto dateOf = [this](const char* column) {
            return timeLoging_.field(QLatin1String(column)).asDateTime().datePart();
        };
        row_.exists = true;
        row_.workInDay = timeLoging_.field(QStringLiteral("WORKINDAY")).asDateTime();
        row_.lastWorkInDay = dateOf("LASTWORKINDAY");
        row_.workInWeek = timeLoging_.field(QStringLiteral("WORKINWEEK")).asInt();
        row_.lastWorkInWeek = dateOf("LASTWORKINWEEK");
        row_.totalTime = timeLoging_.field(QStringLiteral("TOTALTIME")).asInt();
        row_.totalMonthTime = timeLoging_.field(QStringLiteral("TOTALMONTHTIME")).asInt();
    }
    timeLoging_.close();
    return found;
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
    const bool onFile = onLog([this] {
        if (!readRow()) {
            const DateTime now = log_.clock().now();
            insertRow(now, now);
        }
    });
    if (!onFile && !row_.exists)
        row_ = Row{};
    row_.exists = true;
}

void TimeLog::restoreInto()
{
    countersPending_ = row_.exists;
    onLog([] {});
}

void TimeLog::writeCounters()
{
    const Row kept = row_;
    const DateTime now = log_.clock().now();
    if (!readRow())
        insertRow(now, now);
    row_ = kept;
    if (kept.lastWorkInDay >= today()) {
        upDateTime_.setParam(QStringLiteral("DATETIME"), now);
        upDateTime_.setParam(QStringLiteral("START"), now);
        upDateTime_.setParam(QStringLiteral("WORKINDAY"), kept.workInDay);
        runForAccount(upDateTime_);
    }
    if (kept.lastWorkInWeek >= mondayOfThisWeek()) {
        upWrokInWeek_.setParam(QStringLiteral("DATETIME"), now);
        upWrokInWeek_.setParam(QStringLiteral("START"), now);
        upWrokInWeek_.setParam(QStringLiteral("WORKINWEEK"), kept.workInWeek);
        runForAccount(upWrokInWeek_);
    }
    countersPending_ = false;
}

void TimeLog::writeBreakTimes(const DateTime& breakStart, const DateTime& breakEnd)
{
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
    std::optional<DateTime> value;
    const bool onFile = onLog([&] {
        getDays_.close();
        getDays_.setParam(QStringLiteral("UserName"), log_.account());
        getDays_.open();
        if (!getDays_.isEmpty()) {
            value = getDays_.field(QStringLiteral("WORKINDAY")).asDateTime();
            row_.workInDay = *value;
            row_.lastWorkInDay = today();
        }
        getDays_.close();
    });
    if (!onFile && row_.exists && row_.lastWorkInDay >= today())
        value = row_.workInDay;
    return withGuardsDay(value);
}

std::optional<qint64> TimeLog::workInWeekThisWeek()
{
    const bool onFile = onLog([this] { readRow(); });
    if (!onFile && !row_.exists)
        return std::nullopt;
    if (row_.lastWorkInWeek < mondayOfThisWeek())
        return withGuardsWeek(std::nullopt);
    return withGuardsWeek(row_.workInWeek);
}

std::optional<DateTime> TimeLog::withGuardsDay(const std::optional<DateTime>& own) const
{
    const std::optional<timerules::GuardCounters> guard = timerules::readGuardCounters(guardCounters_);
    const std::int64_t guardSeconds = guard ? guard->workedOn(log_.clock().now()) : 0;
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
    onLog([this] { runForAccount(insTotalTime_); });
}

void TimeLog::addWeekToMonthTotal(bool restartMonth)
{
    row_.totalMonthTime = restartMonth ? row_.workInWeek : row_.totalMonthTime + row_.workInWeek;
    onLog([&] { runForAccount(restartMonth ? insTotalTimeMon2_ : insTotalTimeMon_); });
}

}  // namespace keldrin::enforcer
