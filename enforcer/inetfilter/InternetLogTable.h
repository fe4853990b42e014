#pragma once

#include "platform/DateTime.h"
#include "platform/database/Query.h"

#include <QString>

namespace keldrin::enforcer {

class LogConnection;

// The internet log, table INETLOG: its two statements. Both throw DatabaseError
// when they fail.
class InternetLogTable {
public:
    explicit InternetLogTable(LogConnection& log);

    // InsInternet: one row for the account, EXE and TOTALTIME empty.
    void insert(const DateTime& at, const QString& site, const QString& access, qint64 traffic);
    // GetTraffLimit: the sum of TRAFFIC of the account's rows from `begin` to
    // `end`, divided by 1024 twice; 0 without rows.
    double trafficMB(const DateTime& begin, const DateTime& end);

    LogConnection& log() { return log_; }

private:
    LogConnection& log_;
    Query insInternet_;
    Query getTraffLimit_;
};

}  // namespace keldrin::enforcer
