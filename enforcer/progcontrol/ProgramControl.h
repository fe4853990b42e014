#pragma once

#include "enforcer/core/EnforcerSubsystem.h"
#include "enforcer/progcontrol/ApplicationMonitor.h"
#include "enforcer/progcontrol/ProgramControlContext.h"
#include "enforcer/progcontrol/Screenshots.h"
#include "enforcer/progcontrol/SystemRestrictions.h"

#include <QObject>

namespace keldrin::enforcer {

// The program and system control of the enforcer: the application monitor on
// the window notifications and the application logger's timer, the system
// restrictions on OtherTimer, the screenshots on ScreenShotTimer. It follows
// the policy's life:
// - policy loaded: a missing window source is noted once on the diagnostic log
//   (the hook library was installed by the time control just before), and
//   the rules judge the programs of the windows shown already;
// - exit: the removable drives held are let go.
// The notifications are those of the hook library, which the time control's
// hook link starts at every load; this class only listens. Main thread only.
class ProgramControl : public QObject, public EnforcerSubsystem {
public:
    explicit ProgramControl(const ProgramControlContext& context);
    ~ProgramControl() override;

    void policyLoaded() override;
    void exiting() override;

    ApplicationMonitor& monitor() { return monitor_; }
    SystemRestrictions& restrictions() { return restrictions_; }
    Screenshots& screenshots() { return screenshots_; }

private:
    ProgramControlContext context_;
    ApplicationMonitor monitor_;
    SystemRestrictions restrictions_;
    Screenshots screenshots_;
};

}  // namespace keldrin::enforcer
