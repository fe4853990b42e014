#pragma once

#include "platform/database/Connection.h"

#include <QString>

namespace keldrin::enforcer {

// The connection to the log database of the account the enforcer runs for.
// The tables (EventLog, TimeLog, the internet log, ApplicationLog) run their own
// statements on it.
class LogConnection {
public:
    LogConnection(const Clock& clock, QString account);

    // ConnectLogDatabase: copies the template to `userLogPath` when no file is
    // there (a failed copy is silent: the connection attempt then fails with the
    // engine's message), then (re)connects read-write with WAL. Throws
    // DatabaseError; the connection is then closed.
    void connect(const QString& userLogPath, const QString& templatePath);
    bool isConnected() const { return connection_.isOpen(); }

    // The USERNAME of every row written.
    const QString& account() const { return account_; }
    Connection& connection() { return connection_; }
    const Clock& clock() const { return clock_; }

private:
    const Clock& clock_;
    QString account_;
    Connection connection_;
};

}  // namespace keldrin::enforcer
