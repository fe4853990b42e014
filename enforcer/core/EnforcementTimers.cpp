#include "enforcer/core/EnforcementTimers.h"

#include <algorithm>

namespace keldrin::enforcer {

EnforcementTimers::EnforcementTimers()
    : enforcement_{&breakTimer,      &scheduleTimer,   &profileTimer,  &limitTimer,
                   &accountingTimer, &screenshotTimer, &internetTimer, &restrictionsTimer}
{
    breakTimer.setInterval(1000);
    scheduleTimer.setInterval(2000);
    profileTimer.setInterval(5000);
    limitTimer.setInterval(2000);
    accountingTimer.setInterval(60000);
    // A coarse timer may fire a few hundred milliseconds early or late; the minute is counted in whole seconds.
    accountingTimer.setTimerType(Qt::PreciseTimer);
    screenshotTimer.setInterval(1000);
    internetTimer.setInterval(1000);
    restrictionsTimer.setInterval(1000);
    appLoggerTimer.setInterval(1000);
    appLoggerTimer.start();
}

void EnforcementTimers::start()
{
    for (QTimer* timer : enforcement_)
        timer->start();
}

void EnforcementTimers::stop()
{
    for (QTimer* timer : enforcement_)
        timer->stop();
}

bool EnforcementTimers::running() const
{
    return std::all_of(enforcement_.begin(), enforcement_.end(), [](const QTimer* t) { return t->isActive(); });
}

}  // namespace keldrin::enforcer
