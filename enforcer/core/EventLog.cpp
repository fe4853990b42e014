#include "enforcer/core/EventLog.h"

#include "enforcer/core/LogConnection.h"
#include "shared/LogDatabaseFormat.h"

namespace keldrin::enforcer {

EventLog::EventLog(LogConnection& log) : log_(log), loging_(log.connection(), logdb::Loging) {}

void EventLog::WriteEvent(const QString& message, const QString& action)
{
    if (!log_.isConnected())
        return;  // no usable log: the core has reported it once
    loging_.setParam(QStringLiteral("DATETIME"), log_.clock().now());
    loging_.setParam(QStringLiteral("MESSAGE"), message);
    loging_.setParam(QStringLiteral("ACTION"), action);
    loging_.setParam(QStringLiteral("USERNAME"), log_.account());
    loging_.execute();
    loging_.close();
}

}  // namespace keldrin::enforcer
