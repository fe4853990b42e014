#pragma once

#include "enforcer/core/CoreServices.h"

class QTimer;

namespace keldrin {
class DesktopNotifications;
class Session;
}  // namespace keldrin

namespace keldrin::enforcer {

class Desktop;
class EventLog;
class TimeLog;
struct StartupSettings;

// What the time control uses: the core's services, its two log tables, its
// four timers, the start-up flags of the break warning, the session service for
// the end actions, the desktop for the lock window, the caption, the beep, the
// warning and the time left, and the desktop's notifications. All references
// outlive the time control.
struct TimeControlContext {
    CoreServices core;
    EventLog& events;
    TimeLog& timeLog;
    QTimer& breakTimer;
    QTimer& scheduleTimer;
    QTimer& limitTimer;
    QTimer& accountingTimer;
    const StartupSettings& settings;
    Session& session;
    Desktop& desktop;
    DesktopNotifications& notifications;
};

}  // namespace keldrin::enforcer
