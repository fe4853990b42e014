#pragma once

#include <QString>
#include <QStringList>

namespace keldrin::guard {

// The guard's command line.
struct GuardOptions {
    bool help = false;
    bool foreground = false;
    QString programFolder;  // empty: the folder of the running executable
    QString stateFolder;  // the state folder (kDefaultGuardStateFolder unless given)
    QString error;  // what was wrong with the command line; empty when it reads

    // Reads `arguments` (without the program name): --help (-h), --foreground,
    // --program-folder DIR, --state-dir DIR (also as --name=DIR). An unknown
    // argument or a missing or relative folder sets `error`.
    static GuardOptions parse(const QStringList& arguments);
};

inline constexpr const char* kGuardUsage =
    "Usage: keldrin-guard [--foreground] [--program-folder DIR] [--state-dir DIR]\n"
    "       keldrin-guard --help\n"
    "\n"
    "The Keldrin guard: a system service, run as root, that keeps what a restricted\n"
    "account must not be able to switch off. For every account with a row in the\n"
    "active profile it counts the work time of the account's graphical sessions in\n"
    "its own state, locks the sessions through systemd-logind when the schedule\n"
    "forbids the hour or a total is used up (and carries out the account's end\n"
    "action two minutes later), and sees that the enforcer kdnwatch runs in each\n"
    "of them: a session without one for 10 seconds is locked and the enforcer is\n"
    "started in it; with none back 60 seconds later the session is ended.\n"
    "\n"
    "  --foreground          stay in the foreground (for systemd and tests);\n"
    "                        otherwise the guard detaches, writes its process id to\n"
    "                        keldrin-guard.pid and its diagnostics to guard.log in\n"
    "                        the state folder\n"
    "  --program-folder DIR  the Keldrin program folder (default: the folder of\n"
    "                        this program)\n"
    "  --state-dir DIR       the state folder (default: /var/lib/keldrin): the\n"
    "                        database guard.db (counters, event log guard_events)\n"
    "                        and time/<uid>, the counters each enforcer reads\n"
    "  --help                this text\n"
    "\n"
    "Diagnostics go to standard error. SIGTERM, SIGINT and SIGHUP stop the guard in\n"
    "order: the counters are stored.\n";

}  // namespace keldrin::guard
