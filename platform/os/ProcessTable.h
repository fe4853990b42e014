#pragma once

#include "platform/os/Processes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace keldrin {

// One process as the kernel shows it to a privileged reader.
struct ProcessRecord {
    ProcessId pid = 0;
    quint32 realUid = 0;
    quint32 effectiveUid = 0;
    // The kernel's state letter: R running, S/D/I sleeping, T stopped by a
    // signal, t stopped by a tracer, Z zombie, X dead.
    char state = '?';
    // The program file (the link "exe", without the kernel's " (deleted)" mark);
    // empty when it cannot be read.
    QString image;
    bool traced = false;  // a debugger or tracer is attached (it can hold the process at will)
};

// The inode numbers of a process's mount and user namespaces; 0 when unknown.
struct ProcessNamespaces {
    quint64 mount = 0;
    quint64 user = 0;
};

// The processes of the machine, read-only, for a service running as root.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // The processes owned by `uid` (the owner of their /proc entry, which is
    // their effective user id).
    virtual QList<ProcessRecord> processesOf(quint32 uid) const = 0;
    // The process `pid` whoever owns it; a record with pid 0 when there is none.
    virtual ProcessRecord process(ProcessId pid) const = 0;
    virtual ProcessNamespaces namespacesOf(ProcessId pid) const = 0;
    // The last line of its control-group membership ("0::/user.slice/...");
    // empty when it cannot be read.
    virtual QString controlGroupOf(ProcessId pid) const = 0;
    // The arguments it was started with, its program's name not among them.
    virtual QStringList argumentsOf(ProcessId pid) const = 0;
    // The environment the process was started with (name -> value); empty when
    // it cannot be read. What a process of an account holds is that account's
    // choice: callers check what they take from it.
    virtual QMap<QString, QString> environmentOf(ProcessId pid) const = 0;
};

}  // namespace keldrin
