#include "enforcer/core/TimeLog.h"

#include "enforcer/core/LogConnection.h"
#include "platform/Clock.h"
#include "shared/LogDatabaseFormat.h"

namespace keldrin::enforcer {

namespace {

DateTime breakTime(const Query& row, const QString& column)
{
    const QString text = row.field(column).asText();
    const std::optional<DateTime> moment = DateTime::parse(text);
    if (!moment)
        throw TimeRowError(QStringLiteral("%1 is not a date-time: '%2'").arg(column, text).toStdString());
    return *moment;
}

}  // namespace

TimeLog::TimeLog(LogConnection& log)
    : log_(log),
      insTimeLog_(log.connection(), logdb::InsTimeLog),
      timeLoging_(log.connection(), logdb::TimeLOging),
      upTimeLog_(log.connection(), logdb::UpTimeLog),
      upDateTime_(log.connection(), logdb::UpDateTime),
      upWrokInWeek_(log.connection(), logdb::UpWrokInWeek),
      getDays_(log.connection(), logdb::GetDays),
      getWeek_(log.connection(), logdb::GetWeek),
      insTotalTime_(log.connection(), logdb::InsTotalTime),
      insTotalTimeMon_(log.connection(), logdb::InsTotalTimeMon),
      insTotalTimeMon2_(log.connection(), logdb::InsTotalTimeMon2)
{}

bool TimeLog::connected() const
{
    return log_.isConnected();
}

void TimeLog::openForAccount(Query& query)
{
    query.close();
    query.setParam(QStringLiteral("UserName"), log_.account());
    query.open();
}

void TimeLog::runForAccount(Query& query)
{
    query.setParam(QStringLiteral("username"), log_.account());
    query.execute();
    query.close();
}

void TimeLog::ensureRow()
{
    openForAccount(timeLoging_);
    const bool exists = !timeLoging_.isEmpty();
    timeLoging_.close();
    if (exists)
        return;
    const DateTime now = log_.clock().now();
    insTimeLog_.setParam(QStringLiteral("USERNAME"), log_.account());
    insTimeLog_.setParam(QStringLiteral("DATETIME"), now);
    insTimeLog_.setParam(QStringLiteral("START"), now);
    insTimeLog_.setParam(QStringLiteral("BREAKSTART"), now);
    insTimeLog_.setParam(QStringLiteral("BREAKEND"), now);
    insTimeLog_.setParam(QStringLiteral("LASTBREAK"), DateTime(0.0));
    insTimeLog_.setParam(QStringLiteral("WORKINDAY"), QStringLiteral("00:00"));
    insTimeLog_.setParam(QStringLiteral("WORKINWEEK"), qint64{0});
    insTimeLog_.setParam(QStringLiteral("BONUS"), QStringLiteral("TEST"));
    insTimeLog_.execute();
    insTimeLog_.close();
}

void TimeLog::writeBreakTimes(const DateTime& breakStart, const DateTime& breakEnd)
{
    ensureRow();
    const DateTime now = log_.clock().now();
    upTimeLog_.setParam(QStringLiteral("DATETIME"), now);
    upTimeLog_.setParam(QStringLiteral("START"), now);
    upTimeLog_.setParam(QStringLiteral("BREAKSTART"), breakStart);
    upTimeLog_.setParam(QStringLiteral("BREAKEND"), breakEnd);
    upTimeLog_.setParam(QStringLiteral("LASTBREAK"), DateTime(0.0));
    upTimeLog_.setParam(QStringLiteral("BONUS"), QStringLiteral("TEST"));
    runForAccount(upTimeLog_);
}

TimeLog::BreakTimes TimeLog::breakTimes()
{
    openForAccount(timeLoging_);
    const BreakTimes times{breakTime(timeLoging_, QStringLiteral("BREAKSTART")),
                           breakTime(timeLoging_, QStringLiteral("BREAKEND"))};
    timeLoging_.close();
    return times;
}

std::optional<DateTime> TimeLog::workInDayToday()
{
    openForAccount(getDays_);
    std::optional<DateTime> value;
    if (!getDays_.isEmpty())
        value = getDays_.field(QStringLiteral("WORKINDAY")).asDateTime();
    getDays_.close();
    return value;
}

std::optional<qint64> TimeLog::workInWeekToday()
{
    openForAccount(getWeek_);
    std::optional<qint64> value;
    if (!getWeek_.isEmpty())
        value = getWeek_.field(QStringLiteral("WORKINWEEK")).asInt();
    getWeek_.close();
    return value;
}

void TimeLog::writeWorkInDay(const DateTime& workInDay)
{
    const DateTime now = log_.clock().now();
    upDateTime_.setParam(QStringLiteral("DATETIME"), now);
    upDateTime_.setParam(QStringLiteral("START"), now);
    upDateTime_.setParam(QStringLiteral("WORKINDAY"), workInDay);
    runForAccount(upDateTime_);
}

void TimeLog::writeWorkInWeek(qint64 seconds)
{
    const DateTime now = log_.clock().now();
    upWrokInWeek_.setParam(QStringLiteral("DATETIME"), now);
    upWrokInWeek_.setParam(QStringLiteral("START"), now);
    upWrokInWeek_.setParam(QStringLiteral("WORKINWEEK"), seconds);
    runForAccount(upWrokInWeek_);
}

void TimeLog::addWeekToTotal()
{
    runForAccount(insTotalTime_);
}

void TimeLog::addWeekToMonthTotal(bool restartMonth)
{
    runForAccount(restartMonth ? insTotalTimeMon2_ : insTotalTimeMon_);
}

}  // namespace keldrin::enforcer
