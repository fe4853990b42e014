/*
 * Checks the daily and weekly work-time limits against the time log and drives counting and the
 * session lock from the result. checkLimits first releases the stop hold of any part the policy
 * switches off, then, for each enabled part with an active user, asks the time rules whether the
 * counter passed the limit and passes the answer to enforce. Both parts share one counting switch
 * in TimeAccounting and keep separate holds in EndActions, keyed by StopSource.
 */
#include "enforcer/timecontrol/LimitWatch.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/Policy.h"
#include "enforcer/core/TimeLog.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "platform/Clock.h"
#include "shared/timerules/TimeRules.h"

namespace keldrin::enforcer {

LimitWatch::LimitWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions)
    : context_(context), accounting_(accounting), endActions_(endActions)
{}

void LimitWatch::enforce(StopSource source, const QString& reason, bool exceeded)
{
    // Counting is switched before the lock is carried out; the hold is recorded last in both
    // cases, so a check that is not exceeded releases this source's hold.
    accounting_.switchCounting(!exceeded);
    if (exceeded)
        endActions_.PerformEndAction(EndActions::kLockSession, StopReason{reason, std::nullopt});
    endActions_.setStopHolds(source, exceeded);
}

void LimitWatch::checkLimits()
{
    const UserPolicy& policy = context_.core.policy.user;
    // A disabled part releases its hold even when the user is inactive, so a hold set before the
    // part was switched off does not stay.
    if (!policy.enableTotalTime)
        endActions_.setStopHolds(StopSource::DailyTotal, false);
    if (!policy.enableWeek)
        endActions_.setStopHolds(StopSource::WeeklyTotal, false);
    // With neither part enabled, or no active user, both checks are skipped and the holds of
    // enabled parts stay as they were.
    const bool active = (policy.enableTotalTime || policy.enableWeek) && context_.core.user.isActive();

    if (policy.enableTotalTime && active) {
        // A missing row for today counts as 0 seconds worked.
        const std::optional<DateTime> workInDay = context_.timeLog.workInDayToday();
        enforce(StopSource::DailyTotal, EndActions::kDailyTotalReason,
                timerules::dayLimitExceeded(policy, workInDay ? workInDay->secondsOfDay() : 0,
                                            context_.core.clock.now()));
    }

    if (policy.enableWeek && active) {
        enforce(StopSource::WeeklyTotal, EndActions::kWeeklyTotalReason,
                timerules::weekLimitExceeded(policy, context_.timeLog.workInWeekThisWeek().value_or(0)));
    }
}

}  // namespace keldrin::enforcer
