#pragma once

#include <QTimer>

#include <array>

namespace keldrin {

// The periodic checks of the enforcer. Only AppLoger runs from creation; the
// other eight are switched together, in a fixed order, by start() and stop().
// Each timer's handler is connected by the subsystem that owns the check.
class EnforcementTimers {
public:
    EnforcementTimers();

    QTimer BreakTimer;
    QTimer TimeWatch;
    QTimer ProfileTimer;
    QTimer CheckDaysAndWeek;
    QTimer UpdateTableTimer;
    QTimer ScreenShotTimer;
    QTimer INetTimer;
    QTimer OtherTimer;
    QTimer AppLoger;

    // StartEnforcementTimers: enables the eight enforcement timers in order.
    void start();
    // StopEnforcementTimers: disables them in the same order; AppLoger is not touched.
    void stop();
    // True when every enforcement timer runs.
    bool running() const;

private:
    // The eight enforcement timers in their start and stop order.
    const std::array<QTimer*, 8> enforcement_;
};

}  // namespace keldrin
