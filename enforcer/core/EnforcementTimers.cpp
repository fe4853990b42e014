#include "enforcer/core/EnforcementTimers.h"

#include <algorithm>

namespace keldrin {

EnforcementTimers::EnforcementTimers()
    : enforcement_{&BreakTimer, &TimeWatch, &ProfileTimer, &CheckDaysAndWeek,
                   &UpdateTableTimer, &ScreenShotTimer, &INetTimer, &OtherTimer}
{
    BreakTimer.setInterval(1000);
    TimeWatch.setInterval(2000);
    ProfileTimer.setInterval(5000);
    CheckDaysAndWeek.setInterval(2000);
    UpdateTableTimer.setInterval(60000);
    ScreenShotTimer.setInterval(1000);
    INetTimer.setInterval(1000);
    OtherTimer.setInterval(1000);
    AppLoger.setInterval(1000);
    AppLoger.start();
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

}  // namespace keldrin
