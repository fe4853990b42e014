#pragma once

#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/EnforcementTimers.h"
#include "enforcer/core/EnforcerSubsystem.h"
#include "enforcer/core/EnforcerEnvironment.h"
#include "enforcer/core/ErrorReporter.h"
#include "enforcer/core/LogDatabase.h"
#include "enforcer/core/PolicyStore.h"
#include "enforcer/core/TPasswordDlg.h"
#include "platform/DateTime.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace keldrin {

// The enforcer's main window. It is never shown; it owns the profile and log
// databases, the timers, the tray icon and the diagnostic log, and runs the
// start-up sequence, the policy load, the profile watch, the tray commands and
// the orderly exit. Every handler runs on the main thread.
class TKDN_SERV : public QWidget {
    Q_OBJECT

public:
    enum class LoadVariant { StartUp, Reload };
    enum class State { Idle, Enforcing, Paused };

    static inline const QString kApplicationTitle = QStringLiteral("Keldrin Service");
    static inline const QString kTrayHint = QStringLiteral("Keldrin is runing");
    static inline const QString kUpdatesAddress = QStringLiteral("https://keldrin.example.org/updates");

    // Creates the components. The subsystems are added next, then FormCreate runs
    // the start-up sequence.
    explicit TKDN_SERV(EnforcerEnvironment environment, QWidget* parent = nullptr);
    ~TKDN_SERV() override;

    // Registers a subsystem; the main window owns it. Call before FormCreate.
    void addSubsystem(std::unique_ptr<EnforcerSubsystem> subsystem);
    // The start-up sequence: reads the tray and warning flags, builds the profile
    // path and loads the policy when the profile file exists (otherwise the
    // enforcer stays idle).
    void FormCreate();

    // LoadPolicy, start-up or reload variant. A database error ends the load at
    // the failing step and is reported; the steps before it stay done.
    void LoadPolicy(LoadVariant variant);
    // The profile watch: reloads when another profile is chosen, or when the
    // active user's profile file has a new time stamp.
    void ProfileTimerTimer();

    // Tray command Pause: asks for the pause length and the profile password.
    void Pause();
    // The pause itself once the dialog was answered with OK: starts a pause of
    // `pauseMs` when `typedPassword` matches the profile password. Returns whether
    // it did. No pause starts while no profile is loaded.
    bool StartPause(int pauseMs, const QString& typedPassword);
    // End of the pause (Timer1): reload the policy.
    void PauseTimerTimer();
    // Tray command Reload.
    void Reload() { LoadPolicy(LoadVariant::Reload); }
    // Tray command Check for updates.
    void CheckForUpdates();
    // The orderly exit: ends the filter, counts the last stretch of work and
    // writes "PROGRAM TERMINATED". Runs once; later calls do nothing.
    void ExitSequence();

    bool IsActiveUser() const;
    const QString& GetProcessUserName() const { return userName_; }
    State state() const;

    const QString& CurrentProfilePath() const { return currentProfilePath_; }
    DateTime CurrentProfileStamp() const { return currentProfileStamp_; }
    const QString& UserLogPath() const { return userLogPath_; }
    const QStringList& AllowedSites() const { return allowedSites_; }
    const QStringList& ScheduleList() const { return scheduleList_; }
    bool BeepOnAlert() const { return beepOnAlert_; }
    bool ShowAlert() const { return showAlert_; }
    bool hasTrayIcon() const { return trayIcon_ != nullptr; }

    EnforcementTimers& timers() { return timers_; }
    LogDatabase& logDatabase() { return log_; }
    PolicyStore& policy() { return policy_; }
    DiagnosticLog& diagnostics() { return diagnostics_; }
    ErrorReporter& errors() { return errors_; }
    TPasswordDlg& PasswordDlg() { return passwordDlg_; }
    const EnforcerEnvironment& environment() const { return env_; }

signals:
    // The exit sequence has run; the program may end.
    void exitFinished();

protected:
    // A close of the main window is the request to end the program.
    void closeEvent(QCloseEvent* event) override;

private:
    void runLoadPolicy(LoadVariant variant);
    template <typename Step>
    void forEachSubsystem(Step step);
    void applyPolicyLists();
    void createTrayIcon();
    QString buildProfilePath() const;

    EnforcerEnvironment env_;
    QString userName_;
    DiagnosticLog diagnostics_;
    ErrorReporter errors_;
    EnforcementTimers timers_;
    PolicyStore policy_;
    LogDatabase log_;
    TPasswordDlg passwordDlg_;

    bool beepOnAlert_ = false;
    bool showAlert_ = false;
    bool loaded_ = false;
    bool exited_ = false;
    QString currentProfilePath_;
    DateTime currentProfileStamp_{-1.0};
    QString userLogPath_;
    QStringList allowedSites_;
    QStringList scheduleList_;

    std::vector<std::unique_ptr<EnforcerSubsystem>> subsystems_;
    std::unique_ptr<QMenu> trayMenu_;
    QSystemTrayIcon* trayIcon_ = nullptr;
};

}  // namespace keldrin
