#pragma once

#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "shared/timerules/GuardCounters.h"

#include <QString>

#include <optional>

namespace keldrin {
class Clock;
}

namespace keldrin::guard {

// The guard's own database (an SQLite file only this service can open, WAL so
// a reader never holds the service up):
//   guard_time   (account TEXT PRIMARY KEY, day TEXT, day_seconds INTEGER,
//                 week TEXT, week_seconds INTEGER)  the work-time counters;
//   guard_events (id INTEGER PRIMARY KEY, time TEXT, account TEXT,
//                 session TEXT, event TEXT, detail TEXT)  the event log.
// Dates are yyyy-mm-dd, times yyyy-mm-dd hh:mm:ss, local.
// Every method throws DatabaseError when a statement fails.
class GuardDatabase {
public:
    // `clock` outlives this object.
    explicit GuardDatabase(const Clock& clock);

    // Opens the file at `path` (which must exist) and makes the tables when missing.
    void open(const QString& path);

    // The stored counters of `account`; nullopt when none are stored.
    std::optional<timerules::GuardCounters> loadCounters(const QString& account);
    void saveCounters(const QString& account, const timerules::GuardCounters& counters);

    // Appends an event stamped with the time now.
    void appendEvent(const QString& account, const QString& session, const QString& event, const QString& detail);

private:
    const Clock& clock_;
    Connection connection_;
    Query loadCounters_;
    Query saveCounters_;
    Query appendEvent_;
};

}  // namespace keldrin::guard
