/*
 * Fills and runs the three prepared APPLICATIONS statements on the log connection. Each call first
 * checks the connection and returns without effect while it is down. Each statement is closed
 * before its parameters are set, so a result left open by an earlier run is released first.
 */
#include "enforcer/core/ApplicationLog.h"

#include "enforcer/core/LogConnection.h"
#include "shared/LogDatabaseFormat.h"

namespace keldrin::enforcer {

ApplicationLog::ApplicationLog(LogConnection& log)
    : log_(log),
      insApp_(log.connection(), logdb::InsApp),
      selApp_(log.connection(), logdb::SelApp),
      upApp_(log.connection(), logdb::UpApp)
{}

void ApplicationLog::insertStart(const QString& program, const DateTime& at)
{
    if (!log_.isConnected())
        return;
    insApp_.close();
    insApp_.setParam(QStringLiteral("USERNAME"), log_.account());
    insApp_.setParam(QStringLiteral("APPNAME"), program);
    insApp_.setParam(QStringLiteral("STARTTIME"), at);
    insApp_.setParam(QStringLiteral("ENDTIME"), at);
    // A new row starts with zero work time, which updateEnd later replaces.
    insApp_.setParam(QStringLiteral("WORKTIME"), DateTime(0.0));
    insApp_.execute();
}

std::optional<DateTime> ApplicationLog::latestStart(const QString& program)
{
    if (!log_.isConnected())
        return std::nullopt;
    selApp_.close();
    selApp_.setParam(QStringLiteral("username"), log_.account());
    selApp_.setParam(QStringLiteral("appname"), program);
    selApp_.open();
    std::optional<DateTime> start;
    // An empty result gives nullopt; otherwise only the first field of the current row is read.
    if (!selApp_.isEmpty())
        start = selApp_.field(0).asDateTime();
    // Closed again so no open result is held between calls.
    selApp_.close();
    return start;
}

void ApplicationLog::updateEnd(const QString& program, const DateTime& start, const DateTime& end)
{
    if (!log_.isConnected())
        return;
    upApp_.close();
    upApp_.setParam(QStringLiteral("username"), log_.account());
    upApp_.setParam(QStringLiteral("appname"), program);
    upApp_.setParam(QStringLiteral("starttime"), start);
    upApp_.setParam(QStringLiteral("ENDTIME"), end);
    // WORKTIME is the difference in days: a start at 10.25 and an end at 10.5 give 0.25, six
    // hours.
    upApp_.setParam(QStringLiteral("worktime"), DateTime(end.days() - start.days()));
    upApp_.execute();
}

}  // namespace keldrin::enforcer
