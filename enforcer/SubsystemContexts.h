#pragma once

#include "enforcer/inetfilter/InternetFilterContext.h"
#include "enforcer/progcontrol/ProgramControlContext.h"
#include "enforcer/timecontrol/TimeControlContext.h"

namespace keldrin {
class DesktopNotifications;
class DesktopProxy;
class PeerSocketOwner;
}  // namespace keldrin

namespace keldrin::enforcer {

class Desktop;
class Enforcer;

// The one place where the subsystems' contexts are cut from the enforcer core:
// each gets what it uses and nothing more. `enforcer`, `desktop` and
// `notifications` outlive what is made with the contexts; so do `desktopProxy`
// and `peerSockets`.
TimeControlContext timeControlContext(Enforcer& enforcer, Desktop& desktop, DesktopNotifications& notifications);
InternetFilterContext internetFilterContext(Enforcer& enforcer, DesktopProxy& desktopProxy,
                                            PeerSocketOwner& peerSockets);
// `stopListeners`: the internet filter's StopListeners (may be empty).
ProgramControlContext programControlContext(Enforcer& enforcer, const ProgramControlPlatform& platform,
                                            std::function<void()> stopListeners);

}  // namespace keldrin::enforcer
