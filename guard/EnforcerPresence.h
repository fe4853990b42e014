#pragma once

#include "platform/os/LoginManager.h"
#include "platform/os/ProcessTable.h"

#include <QHash>
#include <QString>

namespace keldrin::guard {

// Whether a session has a live enforcer: a process of the account (real and
// effective user id) that runs the installed enforcer (its program file is
// exactly the program folder's kdnwatch), is neither stopped (SIGSTOP, a
// tracer) nor a zombie, has no tracer attached, was not started only to
// answer (--help, --version: see onlyAnswers), shares the namespaces of the machine's first process
// (so it sees the real program folder, displays and files, not a copy the
// account mounted in a namespace of its own) and, when logind names the
// session's X display, was started on that display.
class EnforcerPresence {
public:
    // `table` outlives this object; `enforcerPath` is the installed kdnwatch.
    EnforcerPresence(const ProcessTable& table, QString enforcerPath);

    // Call once per check: reads the first process's namespaces again and
    // forgets the processes read by the previous check.
    void refresh();
    bool hasLiveEnforcer(const LoginSession& session);

    const QString& enforcerPath() const { return enforcerPath_; }

    // ":0", ":0.0" and "unix:0" name the same display; returns ":0" for each.
    // Empty for anything that is no local display.
    static QString localDisplayName(const QString& display);

private:
    bool isLive(const ProcessRecord& process, const LoginSession& session) const;

    const ProcessTable& table_;
    QString enforcerPath_;
    ProcessNamespaces init_;  // the first process's
    QHash<quint32, QList<ProcessRecord>> processesByUid_;  // read in this check
};

}  // namespace keldrin::guard
