#pragma once

#include <QTimer>

#include <array>

namespace keldrin::enforcer {

// The periodic checks of the enforcer. Only the application logger runs from
// creation; the other eight are switched together, in a fixed order, by start()
// and stop(). Each timer's handler is connected by the subsystem that owns the check.
class EnforcementTimers {
public:
    EnforcementTimers();

    QTimer breakTimer;  // 1 s: compulsory breaks
    QTimer scheduleTimer;  // 2 s: the weekly schedule
    QTimer profileTimer;  // 5 s: the profile watch
    QTimer limitTimer;  // 2 s: daily and weekly limits
    QTimer accountingTimer;  // 60 s: work-time accounting (switched off while the user is held off)
    QTimer screenshotTimer;  // the policy's screenshot period (1 s until a load sets it)
    QTimer internetTimer;  // 1 s: internet hours and the proxy settings
    QTimer restrictionsTimer;  // 1 s: system restrictions
    QTimer appLoggerTimer;  // 1 s, from creation, also while idle or paused

    // Enables the eight enforcement timers in order.
    void start();
    // Disables them in the same order; the application logger is not touched.
    void stop();
    // True when every enforcement timer runs.
    bool running() const;

private:
    // The eight enforcement timers in their start and stop order.
    const std::array<QTimer*, 8> enforcement_;
};

}  // namespace keldrin::enforcer
