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

// What the enforcer needs of its surroundings; the program passes the real
// services, tests pass fakes. All references outlive the enforcer.
struct EnforcerEnvironment {
    ProgramFolder folder;
    const Clock& clock;
    const Accounts& accounts;
    const Registry& registry;
    Shell& shell;
    Session& session;
    // Receives every diagnostic line (standard error in the program).
    std::function<void(const QString&)> echo;
    // Shows an error to the person at the screen (nothing when there is none).
    std::function<void(const QString&)> showError;
};

}  // namespace keldrin
