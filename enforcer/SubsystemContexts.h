#pragma once

#include "enforcer/inetfilter/InternetFilterContext.h"
#include "enforcer/progcontrol/ProgramControlContext.h"
#include "enforcer/timecontrol/TimeControlContext.h"

namespace keldrin {
class Session;
}

namespace keldrin::enforcer {

class Desktop;
class Enforcer;

// The one place where the subsystems' contexts are cut from the enforcer core:
// each gets what it uses and nothing more. `enforcer`, `session` and `desktop`
// outlive what is made with the contexts.
TimeControlContext timeControlContext(Enforcer& enforcer, Session& session, Desktop& desktop);
InternetFilterContext internetFilterContext(Enforcer& enforcer);
// `stopListeners`: the internet filter's StopListeners (may be empty).
ProgramControlContext programControlContext(Enforcer& enforcer, const ProgramControlPlatform& platform,
                                            std::function<void()> stopListeners);

}  // namespace keldrin::enforcer
