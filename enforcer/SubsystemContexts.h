#pragma once

#include "enforcer/inetfilter/InternetFilterContext.h"
#include "enforcer/timecontrol/TimeControlContext.h"

namespace keldrin {
class DesktopProxy;
class PeerSocketOwner;
class Session;
}  // namespace keldrin

namespace keldrin::enforcer {

class Desktop;
class Enforcer;

// The one place where the subsystems' contexts are cut from the enforcer core:
// each gets what it uses and nothing more. `enforcer`, `session` and `desktop`
// outlive what is made with the contexts; so do `desktopProxy` and `peerSockets`.
TimeControlContext timeControlContext(Enforcer& enforcer, Session& session, Desktop& desktop);
InternetFilterContext internetFilterContext(Enforcer& enforcer, DesktopProxy& desktopProxy,
                                            PeerSocketOwner& peerSockets);

}  // namespace keldrin::enforcer
