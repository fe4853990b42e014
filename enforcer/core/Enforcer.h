#pragma once

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/ApplicationLog.h"
#include "enforcer/core/CoreServices.h"
#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/EnforcementTimers.h"
#include "enforcer/core/EnforcerEnvironment.h"
#include "enforcer/core/EnforcerSubsystem.h"
#include "enforcer/core/ErrorReporter.h"
#include "enforcer/core/EventLog.h"
#include "enforcer/core/LogConnection.h"
#include "enforcer/core/PasswordAttempts.h"
#include "enforcer/core/PolicyStore.h"
#include "enforcer/core/StartupSettings.h"
#include "enforcer/core/TimeLog.h"
#include "platform/DateTime.h"
#include "platform/FileIdentity.h"
#include "shared/WebAddresses.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace keldrin::enforcer {

// The enforcer's core: the start-up sequence, the policy load, the profile
// watch, the pause, the orderly exit. It owns the policy, the log database and
// its tables, the timers and the diagnostic log, and calls the subsystems
// (time control, internet filter, ...) at each step of the policy's life. It
// has no window: the program's windows call it (tray commands, closing), tests
// call it directly. Every handler runs on the main thread.
class Enforcer : public QObject {
    Q_OBJECT

public:
    enum class LoadVariant {
        StartUp,
        Reload
    };
    enum class State {
        Idle,
        Enforcing,
        Paused
    };

    // Opened by the tray's "Check for updates": the program's page.
    static inline const QString kUpdatesAddress = WebAddresses::kProgramPage;
    // The shortest screenshot period, whatever the profile says.
    static constexpr int kShortestScreenshotSeconds = 60;

    explicit Enforcer(EnforcerEnvironment environment, QObject* parent = nullptr);
    ~Enforcer() override;

    // Registers a subsystem; the enforcer owns it. Call before startUp.
    void addSubsystem(std::unique_ptr<EnforcerSubsystem> subsystem);

    // The start-up sequence: reads the start-up flags, builds the profile path
    // and loads the policy when the profile file exists (otherwise the enforcer
    // stays idle).
    void startUp();

    // LoadPolicy, start-up or reload variant. The profile is read first: when it
    // cannot be read the error is reported and nothing changes (the policy in
    // force stays, and so do the timers). The log database is made usable when
    // it is not (see LogConnection); without one the load goes on and the
    // counters are kept in memory.
    void LoadPolicy(LoadVariant variant);
    // The profile watch (every 5 s, also while idle): reloads when another
    // profile is chosen, or when the active user's profile file has a new time
    // stamp; while idle, loads the profile as soon as it appears (or changes,
    // after one that could not be read). Also makes the log database usable again
    // when it is missing, was found damaged or replaced, or failed in a way a new
    // connection may cure.
    void watchProfile();

    // Whether a pause may be asked for: a profile is loaded (its password is known).
    bool canPause() const { return policy_.loaded(); }
    // Starts a pause of `pauseMs` when `typedPassword` matches the profile
    // password: the enforcement timers stop and the subsystems are told. Asked
    // again during a pause, it restarts the pause with the new length. Returns
    // whether it paused. No pause starts while no profile is loaded, nor while
    // the wait after a wrong password lasts (the password is not even checked
    // then; see PasswordAttempts).
    bool StartPause(int pauseMs, const QString& typedPassword);
    // Seconds until a pause password may be tried again (0: now).
    int pauseWaitSeconds() const { return pauseAttempts_.waitSeconds(); }
    // The end of the pause: reload the policy.
    void endPause();
    // Tray command Reload.
    void Reload() { LoadPolicy(LoadVariant::Reload); }
    // Tray command Check for updates.
    void CheckForUpdates();
    // The orderly exit: the subsystems end their work (the filter stops, the last
    // stretch of work is counted) and "PROGRAM TERMINATED" is written. Runs once;
    // later calls do nothing. Emits exitFinished.
    void runExitSequence();

    State state() const;
    const QString& CurrentProfilePath() const { return currentProfilePath_; }
    DateTime CurrentProfileStamp() const { return currentProfileStamp_; }
    const QString& UserLogPath() const { return userLogPath_; }

    // What the subsystems are made with.
    CoreServices services();
    const EnforcerEnvironment& environment() const { return env_; }
    const StartupSettings& startupSettings() const { return startupSettings_; }
    const ActiveUser& user() const { return user_; }
    const Policy& policy() const { return policy_.current(); }
    EnforcementTimers& timers() { return timers_; }
    DiagnosticLog& diagnostics() { return diagnostics_; }
    ErrorReporter& errors() { return errors_; }
    LogConnection& logConnection() { return log_; }
    EventLog& eventLog() { return eventLog_; }
    TimeLog& timeLog() { return timeLog_; }
    ApplicationLog& applicationLog() { return applicationLog_; }
    const QTimer& pauseTimer() const { return pauseTimer_; }

signals:
    // The exit sequence has run; the program may end.
    void exitFinished();

private:
    void runLoadPolicy(LoadVariant variant);
    // Runs `step` for every subsystem, each under the error reporter: one that
    // fails does not keep the others from their step.
    template <typename Step>
    void forEachSubsystem(const QString& source, Step step);
    void applyScreenshotPeriod();
    // Connects the log database, moving a damaged one aside; when none can be
    // made, reports it once and leaves the counters in memory.
    void repairLogDatabase();
    QString buildProfilePath() const;

    EnforcerEnvironment env_;
    ActiveUser user_;
    DiagnosticLog diagnostics_;
    ErrorReporter errors_;
    EnforcementTimers timers_;
    PolicyStore policy_;
    LogConnection log_;
    EventLog eventLog_;
    TimeLog timeLog_;
    ApplicationLog applicationLog_;
    StartupSettings startupSettings_;
    QTimer pauseTimer_;
    PasswordAttempts pauseAttempts_;

    bool exited_ = false;
    QString currentProfilePath_;
    DateTime currentProfileStamp_{-1.0};
    FileIdentity currentProfileIdentity_;
    QString userLogPath_;

    std::vector<std::unique_ptr<EnforcerSubsystem>> subsystems_;
};

}  // namespace keldrin::enforcer
