#pragma once

#include "enforcer/progcontrol/ProgramControlContext.h"
#include "tests/support/FakeDiskSpace.h"
#include "tests/support/FakeDriveLocks.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/FakeProgramStarter.h"
#include "tests/support/FakeScreenCapture.h"
#include "tests/support/FakeWindowNotifications.h"
#include "tests/support/FakeWindowSystem.h"

namespace keldrin::test {

// The platform services of the program control, all fakes, and the set of
// them the program control takes.
struct FakeProgramControlServices {
    FakeWindowNotifications notifications;
    FakeWindowSystem windows;
    FakeProcesses processes;
    FakeDriveLocks drives;
    FakeScreenCapture screen;
    FakeDiskSpace disk;
    FakeProgramStarter starter;
    enforcer::ProgramControlPlatform platform{notifications, windows, processes, drives, screen, disk, starter};
};

}  // namespace keldrin::test
