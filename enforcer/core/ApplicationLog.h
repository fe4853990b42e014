#pragma once

#include "platform/DateTime.h"
#include "platform/database/Query.h"

#include <QString>

#include <optional>

namespace keldrin::enforcer {

class LogConnection;

// The application log, table APPLICATIONS: one row per top-level window a
// program opened, with its start, its end and the time between. Every method
// throws DatabaseError when its statement fails; while no usable log is
// connected they do nothing (latestStart gives nothing).
class ApplicationLog {
public:
    explicit ApplicationLog(LogConnection& log);

    // InsApp: a row for `program` with STARTTIME and ENDTIME `at` and a zero WORKTIME.
    void insertStart(const QString& program, const DateTime& at);
    // SelApp: the latest STARTTIME of the account's rows for `program`; nothing
    // when there is none.
    std::optional<DateTime> latestStart(const QString& program);
    // UpApp: the rows of `program` whose STARTTIME is `start` get ENDTIME `end`
    // and WORKTIME end - start (a duration in days).
    void updateEnd(const QString& program, const DateTime& start, const DateTime& end);

private:
    LogConnection& log_;
    Query insApp_;
    Query selApp_;
    Query upApp_;
};

}  // namespace keldrin::enforcer
