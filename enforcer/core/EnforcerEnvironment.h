#pragma once

#include "platform/ProgramFolder.h"

#include <QString>

#include <functional>

namespace keldrin {
class Accounts;
class Clock;
class Registry;
class Session;
class Shell;
}  // namespace keldrin

namespace keldrin::enforcer {

// What the enforcer core needs of its surroundings; the program passes the real
// services, tests pass fakes. All references outlive the enforcer.
struct EnforcerEnvironment {
    ProgramFolder folder;
    const Clock& clock;
    const Accounts& accounts;
    // The machine hive and this account's hive (the settings key, the proxy value).
    Registry& registry;
    Shell& shell;
    // The user's session: who is in front, and the end actions.
    Session& session;
    // Receives every diagnostic line (standard error in the program).
    std::function<void(const QString&)> echo;
    // Shows an error to the person at the screen (nothing when there is none).
    std::function<void(const QString&)> showError;
    // The guard's published counters of this account (see GuardCounters.h);
    // empty: the enforcer counts alone.
    QString guardCounters = {};
};

}  // namespace keldrin::enforcer
