#pragma once

#include "platform/database/Connection.h"
#include "platform/database/Query.h"

#include <QString>

namespace keldrin {

class Clock;

// The log database of the account the enforcer runs for: its connection and the
// named statements every subsystem of the enforcer runs on it. Each statement is
// closed, given its parameters and opened or executed again for every use, so each
// read sees the current file. All failures throw DatabaseError.
class LogDatabase {
    // Declared first: the statements below refer to the connection.
    const Clock& clock_;
    QString userName_;
    Connection connection_;

public:
    LogDatabase(const Clock& clock, QString userName);

    // ConnectLogDatabase: copies the template to `userLogPath` when no file is there
    // (a failed copy is silent: the connection attempt then fails with the engine's
    // message), then (re)connects read-write with WAL.
    void ConnectLogDatabase(const QString& userLogPath, const QString& templatePath);
    bool isConnected() const { return connection_.isOpen(); }

    // WriteEvent: one mainlogbase row for the user, at the current time.
    void WriteEvent(const QString& message, const QString& action);
    // EnsureTimeRow: the user's TIMELOGING row exists afterwards. Leaves TimeLOging
    // open on the row; the caller closes it.
    void EnsureTimeRow();
    // Reopens a query of this account's rows (TimeLOging, GetDays, GetWeek: the
    // parameter UserName) on the current data.
    void openForUser(Query& query);

    const QString& userName() const { return userName_; }
    Connection& connection() { return connection_; }

    // The statements, by their names.
    Query Loging;
    Query InsTimeLog;
    Query TimeLOging;
    Query UpTimeLog;
    Query UpDateTime;
    Query UpWrokInWeek;
    Query GetDays;
    Query GetWeek;
    Query InsTotalTime;
    Query InsTotalTimeMon;
    Query InsTotalTimeMon2;
    Query InsInternet;
    Query GetTraffLimit;
    Query InsApp;
    Query UpApp;
    Query SelApp;
};

}  // namespace keldrin
