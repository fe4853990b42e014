/*
 * Answers process queries from plain containers that a test edits directly. The records list
 * serves processesOf, process and find by pid. Per-pid hashes serve environment, namespaces,
 * control group and arguments, and each gives an empty or default value for a pid never set. add
 * and remove keep the records and the environments in step, and remove also clears the other
 * hashes. A test sets namespaces, control groups and arguments by writing those hashes itself.
 */
#pragma once

#include "platform/os/ProcessTable.h"

#include <QHash>

#include <algorithm>

namespace keldrin::test {

// A process table a test fills: records, their environments, namespaces
// (kInitNamespace for both unless set) and control groups. Process 1 (the
// machine's first process) is there from the start.
class FakeProcessTable final : public ProcessTable {
public:
    static constexpr quint64 kInitNamespace = 1;

    // A record for pid 1 at /sbin/init is present from construction, so lookups of the first
    // process succeed without setup.
    FakeProcessTable() { add(ProcessRecord{1, 0, 0, 'S', QStringLiteral("/sbin/init")}); }

    QList<ProcessRecord> processesOf(quint32 uid) const override
    {
        QList<ProcessRecord> owned;
        // Filters by effectiveUid in insertion order; a uid with no records gives an empty list.
        for (const ProcessRecord& record : records)
            if (record.effectiveUid == uid)
                owned.append(record);
        return owned;
    }
    ProcessRecord process(ProcessId pid) const override
    {
        const auto found = std::find_if(records.begin(), records.end(), [pid](const ProcessRecord& r) { return r.pid == pid; });
        // An unknown pid gives a default-constructed record; with duplicate pids the first one
        // added wins.
        return found == records.end() ? ProcessRecord{} : *found;
    }
    QMap<QString, QString> environmentOf(ProcessId pid) const override { return environments.value(pid); }
    ProcessNamespaces namespacesOf(ProcessId pid) const override
    {
        // Every unset pid gets kInitNamespace for both entries, so it compares equal to process
        // 1's namespaces.
        return namespaces.value(pid, ProcessNamespaces{kInitNamespace, kInitNamespace});
    }
    QString controlGroupOf(ProcessId pid) const override { return controlGroups.value(pid); }
    QStringList argumentsOf(ProcessId pid) const override { return arguments.value(pid); }

    // Does not check for an existing pid: a second add with the same pid appends another record
    // and replaces the stored environment.
    void add(const ProcessRecord& record, const QMap<QString, QString>& environment = {})
    {
        records.append(record);
        environments.insert(record.pid, environment);
    }
    void remove(ProcessId pid)
    {
        // Erases every record with that pid, duplicates included, then drops the pid from all four
        // hashes.
        records.erase(std::remove_if(records.begin(), records.end(), [pid](const ProcessRecord& r) { return r.pid == pid; }),
                      records.end());
        environments.remove(pid);
        namespaces.remove(pid);
        controlGroups.remove(pid);
        arguments.remove(pid);
    }
    ProcessRecord* find(ProcessId pid)
    {
        const auto found = std::find_if(records.begin(), records.end(), [pid](const ProcessRecord& r) { return r.pid == pid; });
        // Points into records so a test can edit a record in place; the pointer is invalid once
        // records is appended to or erased from.
        return found == records.end() ? nullptr : &*found;
    }

    QList<ProcessRecord> records;
    QHash<ProcessId, QMap<QString, QString>> environments;
    QHash<ProcessId, ProcessNamespaces> namespaces;  // the first process's by default
    QHash<ProcessId, QString> controlGroups;
    QHash<ProcessId, QStringList> arguments;
};

}  // namespace keldrin::test
