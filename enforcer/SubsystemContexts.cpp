/*
 * Builds each subsystem's context from references held by the enforcer core plus the platform
 * objects passed in, so no subsystem needs the Enforcer itself. Each function is one aggregate
 * initialisation. The order in the braces must match the context struct's member order, and
 * swapping two members of the same type, such as two timers, would compile and hand over the wrong
 * one.
 */
#include "enforcer/SubsystemContexts.h"

#include "enforcer/core/Enforcer.h"

namespace keldrin::enforcer {

TimeControlContext timeControlContext(Enforcer& enforcer, Desktop& desktop, DesktopNotifications& notifications)
{
    // All timers come from the one EnforcementTimers object, and each context takes only the
    // timers its subsystem drives.
    EnforcementTimers& timers = enforcer.timers();
    return TimeControlContext{enforcer.services(),
                              enforcer.eventLog(),
                              enforcer.timeLog(),
                              timers.breakTimer,
                              timers.scheduleTimer,
                              timers.limitTimer,
                              timers.accountingTimer,
                              enforcer.startupSettings(),
                              enforcer.environment().session,
                              desktop,
                              notifications};
}

InternetFilterContext internetFilterContext(Enforcer& enforcer, DesktopProxy& desktopProxy,
                                            PeerSocketOwner& peerSockets)
{
    return InternetFilterContext{enforcer.services(),
                                 enforcer.timers().internetTimer,
                                 enforcer.logConnection(),
                                 enforcer.environment().registry,
                                 enforcer.environment().folder.profilesFolder(),
                                 desktopProxy,
                                 peerSockets};
}

ProgramControlContext programControlContext(Enforcer& enforcer, const ProgramControlPlatform& platform,
                                            std::function<void()> stopListeners)
{
    EnforcementTimers& timers = enforcer.timers();
    return ProgramControlContext{enforcer.services(),
                                 enforcer.applicationLog(),
                                 timers.appLoggerTimer,
                                 timers.restrictionsTimer,
                                 timers.screenshotTimer,
                                 enforcer.environment().registry,
                                 enforcer.environment().folder.program(QStringLiteral("wkdnwatch")),
                                 platform,
                                 std::move(stopListeners)};
}

}  // namespace keldrin::enforcer
