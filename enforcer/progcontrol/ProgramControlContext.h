#pragma once

#include "enforcer/core/CoreServices.h"

#include <QString>

#include <functional>

class QTimer;

namespace keldrin {
class DiskSpace;
class DriveLocks;
class Processes;
class ProgramStarter;
class Registry;
class ScreenCapture;
class WindowNotifications;
class WindowSystem;
}  // namespace keldrin

namespace keldrin::enforcer {

class ApplicationLog;

// The operating-system services the program control acts through.
struct ProgramControlPlatform {
    WindowNotifications& notifications;  // AppNotify from the hook library
    WindowSystem& windows;  // the programs behind windows, closing them
    Processes& processes;  // the account's processes, program files, ending a process
    DriveLocks& drives;  // removable and CD drives
    ScreenCapture& screen;  // pictures of the primary screen
    const DiskSpace& disk;  // the room left for them
    ProgramStarter& starter;  // the companion program
};

// What the program control uses: the core's services, the application log, its
// three timers, the registry (the account's own hive, RegistryRoot::CurrentUser,
// takes the policy values), the companion program's file, the platform services
// and the internet filter's StopListeners (empty when no filter runs). All
// references outlive the program control.
struct ProgramControlContext {
    CoreServices core;
    ApplicationLog& applications;
    QTimer& appLoggerTimer;
    QTimer& restrictionsTimer;
    QTimer& screenshotTimer;
    Registry& registry;
    QString companionPath;
    ProgramControlPlatform platform;
    std::function<void()> stopListeners;
};

}  // namespace keldrin::enforcer
