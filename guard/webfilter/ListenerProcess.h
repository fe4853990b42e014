#pragma once

#include "guard/webfilter/AccountWebPolicy.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <sys/types.h>

#include <functional>

namespace keldrin::guard {

// The transparent listener's process, run by the guard as the listener's own
// system account. Each start binds the listening sockets (127.0.0.1 and ::1 on
// the listener's port; binding a port below 1024 needs the guard's rights, so
// nothing else can take it), execs the program with them as descriptors 3 and
// 4, the policies on its standard input and a clean environment, and closes
// the guard's copies: while no listener runs, nothing listens on the port and
// redirected connections are refused.
//
// Between fork and exec the child gives up root for good: no supplementary
// groups, the account's group and user id (real, effective, saved), no new
// privileges; every descriptor but 0..4 is closed at exec. A failure there
// ends the child before the program runs.
//
// The process is restarted when it ends unasked, after 1 s, doubling up to 30 s
// while it keeps ending within a minute. Its standard error lines, and every
// end and start, go to `report`. Main thread only.
class ListenerProcess : public QObject {
public:
    struct Settings {
        QString program;  // the listener executable, an absolute path
        QString stateFolder;  // its own folder for the traffic counts
        uid_t uid = 0;
        gid_t gid = 0;
        quint16 port = 0;
    };
    using Report = std::function<void(const QString& line)>;

    static constexpr int kFirstRestartMs = 1000;
    static constexpr int kLastRestartMs = 30'000;

    ListenerProcess(Settings settings, Report report);
    ~ListenerProcess() override;

    // Starts the process; false with the reason when the sockets cannot be
    // bound or the program not started (restarts are tried all the same).
    bool start(QString* error);
    // Ends the process (SIGTERM, which writes its counts; SIGKILL after 3 s)
    // and stops restarting it.
    void stop();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }

    // The policies the listener judges by; sent now and again at every restart.
    void setPolicies(const QList<AccountWebPolicy>& policies);

private:
    bool launch(QString* error);
    void ended(int exitCode, QProcess::ExitStatus status);
    void readDiagnostics();

    Settings settings_;
    Report report_;
    QProcess process_;
    QTimer restartTimer_;
    QByteArray policyFrame_;
    QByteArray diagnostics_;  // a line in progress
    bool wanted_ = false;
    int restartDelayMs_ = kFirstRestartMs;
    QElapsedTimer running_;  // since the last start
};

}  // namespace keldrin::guard
