#pragma once

namespace keldrin {
class Clock;
}

namespace keldrin::enforcer {

class ActiveUser;
class DiagnosticLog;
class ErrorReporter;
struct Policy;

// What every subsystem of the enforcer uses of the core: the clock, the policy
// in force, the account and whether it is the active user, the error reporter and
// the diagnostic log. All references outlive the subsystems.
struct CoreServices {
    const Clock& clock;
    const Policy& policy;
    const ActiveUser& user;
    ErrorReporter& errors;
    DiagnosticLog& diagnostics;
};

}  // namespace keldrin::enforcer
