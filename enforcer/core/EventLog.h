#pragma once

#include "platform/database/Query.h"

#include <QString>

namespace keldrin::enforcer {

class LogConnection;

// The event log, table mainlogbase: program start and end, breaks.
class EventLog {
public:
    explicit EventLog(LogConnection& log);

    // WriteEvent: one row for the account at the current time. Throws
    // DatabaseError when the insert fails; writes nothing while no usable log is
    // connected.
    void WriteEvent(const QString& message, const QString& action);

private:
    LogConnection& log_;
    Query loging_;
};

}  // namespace keldrin::enforcer
