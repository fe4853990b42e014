#pragma once

#include <QString>

namespace keldrin::guard {

class GuardDatabase;
class GuardDiagnostics;

// The guard's event log: each event goes to the table guard_events of the
// guard's database and to the diagnostic output. A database that fails is
// reported once; the events still reach the diagnostic output.
class GuardEvents {
public:
    // Event names (the column "event").
    static inline const QString kGuardStarted = QStringLiteral("GUARD STARTED");
    static inline const QString kGuardStopped = QStringLiteral("GUARD STOPPED");
    static inline const QString kRestrictedAccounts = QStringLiteral("RESTRICTED ACCOUNTS");
    static inline const QString kEnforcerMissing = QStringLiteral("ENFORCER MISSING");
    static inline const QString kEnforcerStarted = QStringLiteral("ENFORCER STARTED");
    static inline const QString kEnforcerNotStarted = QStringLiteral("ENFORCER NOT STARTED");
    static inline const QString kEnforcerBack = QStringLiteral("ENFORCER BACK");
    static inline const QString kSessionEnded = QStringLiteral("SESSION ENDED");
    static inline const QString kTimeStop = QStringLiteral("TIME STOP");
    static inline const QString kTimeStopEnded = QStringLiteral("TIME STOP ENDED");
    static inline const QString kEndAction = QStringLiteral("END ACTION");
    static inline const QString kRequestRefused = QStringLiteral("REQUEST REFUSED");
    static inline const QString kWebFilterNotStarted = QStringLiteral("WEB FILTER NOT STARTED");
    static inline const QString kWebFilterStarted = QStringLiteral("WEB FILTER STARTED");

    // Both outlive this object; `database` may be null (no event table).
    GuardEvents(GuardDiagnostics& diagnostics, GuardDatabase* database);

    void record(const QString& account, const QString& session, const QString& event, const QString& detail);

private:
    GuardDiagnostics& diagnostics_;
    GuardDatabase* database_;
};

}  // namespace keldrin::guard
