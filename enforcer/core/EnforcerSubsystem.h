#pragma once

namespace keldrin {

// A subsystem of the enforcer (time control, internet filter, ...) that follows
// the life of the main window. The main window calls every registered subsystem,
// in registration order, at the points below; a subsystem connects its own timer
// handlers to the main window's timers when it is made. Methods may throw
// DatabaseError: the main window then ends the event as for its own steps.
class EnforcerSubsystem {
public:
    virtual ~EnforcerSubsystem() = default;

    // Reload of the policy, before the timers stop (StopListeners, RemoveHook).
    virtual void beforeReload() {}
    // A load started the enforcement timers (LastTickTime is set here).
    virtual void timersStarted() {}
    // A load found the account's row; the policy and settings rows are open.
    virtual void policyLoaded() {}
    // The tray command Pause stopped the timers.
    virtual void paused() {}
    // The orderly exit, before "PROGRAM TERMINATED" is written.
    virtual void exiting() {}
};

}  // namespace keldrin
