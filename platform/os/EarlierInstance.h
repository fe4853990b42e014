#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include <sys/types.h>

// Whether an enforcer already runs for this account and display. The account
// can hold any file it can write (a lock file in its runtime folder) and run
// any program it likes, so "already running" is judged by the processes
// themselves: their executable, account, state and start, as /proc shows them.
namespace keldrin {

// What /proc tells of one process, as far as that judgement looks.
struct InstanceFacts {
    pid_t pid = 0;
    bool known = false;  // its entries could be read (a process of another account's cannot)
    uid_t realUid = 0;
    uid_t effectiveUid = 0;
    bool traced = false;  // a debugger or tracer is attached (it can hold the process at will)
    char state = '?';  // R, S, D, T (stopped), t (traced), Z (zombie), ...
    std::uint64_t startTicks = 0;  // start after boot, in clock ticks
    QString executable;  // the program's path (/proc/PID/exe)
    dev_t executableDevice = 0;
    ino_t executableInode = 0;
    QString display;  // DISPLAY of the environment it was started with, without a screen number
    bool informationOnly = false;  // started with --help, -h or --version: it only answers
};

// Whether a program started with `arguments` (the program's name not among
// them) only answers: --help, -h or --version.
bool onlyAnswers(const QStringList& arguments);

// The facts of process `pid` under `procRoot` ("/proc").
InstanceFacts readInstanceFacts(const QString& procRoot, pid_t pid);

// Whether `other` is an enforcer that already runs for the one described by
// `self`: a process of the same account (real and effective user), running
// the same program file (same path, device and inode: the program folder
// decides what is enforced), on the same display, alive and neither stopped
// nor traced, not one that only answers --help or --version, and started
// before `self` (the smaller process id first when both started in the same
// tick, so two starts at once agree which of them runs).
bool isEarlierInstance(const InstanceFacts& self, const InstanceFacts& other);

// The process id of an earlier instance of this very process (see above)
// among the processes of `procRoot`; 0 when there is none.
pid_t findEarlierInstance(const QString& procRoot = QStringLiteral("/proc"));

}  // namespace keldrin
