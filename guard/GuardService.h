#pragma once

#include "guard/EnforcerLauncher.h"
#include "guard/EnforcerPresence.h"
#include "guard/EnforcerWatch.h"
#include "guard/GuardDatabase.h"
#include "guard/GuardEvents.h"
#include "guard/ProfilePolicies.h"
#include "guard/SessionRequests.h"
#include "guard/StateFolder.h"
#include "guard/TimeEnforcement.h"
#include "guard/TimeKeeper.h"
#include "guard/WebTrafficControl.h"
#include "platform/ProgramFolder.h"
#include "platform/os/AccountDirectory.h"

#include <QMap>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace keldrin {
class AccountProgramStarter;
class Clock;
class LoginManager;
class ProcessTable;
}

namespace keldrin::guard {

class GuardDiagnostics;

// The operating-system services the guard uses; all outlive the service.
struct GuardServices {
    const Clock& clock;
    LoginManager& login;
    const ProcessTable& processes;
    const AccountDirectory& accounts;
    AccountProgramStarter& starter;
    WebTrafficControl* web = nullptr;  // none: the web traffic is not the guard's
};

// The guard: every kTickMs it reads what changed (the active profile, the
// sessions logind reports, the processes) and holds each restricted account
// (one with a row in the active profile) to its policy:
//   - its time, counted while one of its graphical sessions is in front on its
//     seat and no rule stops it (TimeKeeper), against the schedule and the
//     limits (TimeEnforcement);
//   - an enforcer in each of its graphical sessions (EnforcerWatch);
//   - its web traffic, by telling the web-traffic part the restricted
//     accounts and their rows whenever they change (within a check of a
//     change of the profile).
// Accounts without a row are never looked at. The counters are stored and
// published every kFlushMs and at stop.
class GuardService : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    static constexpr std::int64_t kFlushMs = 10000;
    static constexpr std::int64_t kAccountLookupMs = 60000;
    static constexpr std::int64_t kWebRetryMs = 30000;

    // `state`: the opened state folder (see StateFolder::open), owned from now on.
    GuardService(const ProgramFolder& folder, std::unique_ptr<StateFolder> state, const GuardServices& services,
                 GuardDiagnostics& diagnostics, QObject* parent = nullptr);
    ~GuardService() override;

    // Opens the state folder's database, starts the web-traffic part and the
    // checks (the first one at once). False with `error` set when the database
    // cannot be opened; a web-traffic part that cannot start is tried again
    // (see startWebTraffic).
    bool start(QString* error);
    // One check (the timer's handler; tests call it under a fake clock).
    void tick();
    // Stores and publishes the counters, stops the web-traffic part. Runs once.
    void stop();

    QString enforcerPath() const { return presence_.enforcerPath(); }

private:
    struct Restricted {
        AccountEntry account;
        AccountPolicy policy;
        QList<LoginSession> sessions;
    };

    QMap<QString, Restricted> restrictedAccounts();
    StopReason stopReasonOf(const QString& account, const AccountPolicy& policy);
    void flushCounters(const QMap<QString, Restricted>& restricted);
    // Starts the web-traffic part; a failure is written to the event log (once
    // per reason) and tried again every kWebRetryMs, the rest of the guard
    // running meanwhile.
    void startWebTraffic();
    void updateWebRestrictions(const QMap<QString, Restricted>& restricted);

    ProgramFolder folder_;
    GuardServices services_;
    GuardDiagnostics& diagnostics_;
    std::unique_ptr<StateFolder> state_;
    GuardDatabase database_;
    GuardEvents events_;
    ProfilePolicies policies_;
    TimeKeeper timeKeeper_;
    SessionRequests requests_;
    TimeEnforcement timeEnforcement_;
    EnforcerPresence presence_;
    EnforcerLauncher launcher_;
    EnforcerWatch enforcerWatch_;
    QTimer timer_;
    std::int64_t lastFlushMs_ = 0;
    QSet<QString> counting_;  // the accounts whose time counts until the next check
    QMap<QString, std::optional<AccountEntry>> accountCache_;  // user database entries of the policies' accounts
    std::int64_t accountCacheMs_ = 0;
    std::optional<QList<WebRestriction>> webRestrictions_;  // what the web-traffic part last heard
    bool webStarted_ = false;
    QString webStartError_;  // why the last start of the web-traffic part failed
    std::int64_t lastWebStartMs_ = 0;
    bool stopped_ = false;
};

}  // namespace keldrin::guard
