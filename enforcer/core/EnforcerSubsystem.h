#pragma once

namespace keldrin::enforcer {

// A subsystem of the enforcer (time control, internet filter, ...) that follows
// the life of the policy. The enforcer calls every registered subsystem, in
// registration order, at the points below; a subsystem connects its own timer
// handlers when it is made. A method may throw (DatabaseError, ...): the error is
// reported and the other subsystems are still called.
class EnforcerSubsystem {
public:
    virtual ~EnforcerSubsystem() = default;

    // Reload of the policy, before the timers stop (StopListeners, RemoveHook).
    virtual void beforeReload() {}
    // A load started the enforcement timers (LastTickTime is set here).
    virtual void timersStarted() {}
    // A load found the account's row; the new policy is in force.
    virtual void policyLoaded() {}
    // The tray command Pause stopped the timers.
    virtual void paused() {}
    // The orderly exit, before "PROGRAM TERMINATED" is written.
    virtual void exiting() {}
};

}  // namespace keldrin::enforcer
