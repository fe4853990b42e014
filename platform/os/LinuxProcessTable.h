#pragma once

#include "platform/os/ProcessTable.h"

namespace keldrin {

// The process table through /proc: the owner of /proc/<pid> (the effective
// user id), the Uid, State and TracerPid lines of "status", "cmdline", the links "exe", "ns/mnt" and
// "ns/user", the last line of "cgroup" and the NUL-separated "environ" (at most
// kEnvironmentLimit bytes). Each call reads only the entries it answers from. Reading the links and the environment of another
// account's process needs root with CAP_SYS_PTRACE; without it they read as
// empty. Nothing is cached: every call reads the files again.
class LinuxProcessTable final : public ProcessTable {
public:
    static constexpr qint64 kEnvironmentLimit = 256 * 1024;

    // `procRoot`: the proc file system to read (tests give a fake tree).
    explicit LinuxProcessTable(QString procRoot = QStringLiteral("/proc"));

    QList<ProcessRecord> processesOf(quint32 uid) const override;
    ProcessRecord process(ProcessId pid) const override;
    ProcessNamespaces namespacesOf(ProcessId pid) const override;
    QString controlGroupOf(ProcessId pid) const override;
    QStringList argumentsOf(ProcessId pid) const override;
    QMap<QString, QString> environmentOf(ProcessId pid) const override;

private:
    ProcessRecord read(ProcessId pid) const;
    QString entry(ProcessId pid, const char* name) const;

    QString procRoot_;
};

}  // namespace keldrin
