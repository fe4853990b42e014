#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace keldrin::enforcer {

class TimeAccounting;
struct TimeControlContext;

// What the account has left, told to the account itself: the time left today
// (the least of what the daily total, the weekly total and the schedule's next
// forbidden hour today leave) and the time until the next break. Both go into
// the tray icon's tooltip; a desktop notification announces 5 minutes and 1
// minute ahead that a total runs out, a forbidden hour starts or a break is
// due, once each (a notice comes again only after its stop moved more than 5
// minutes away: a new day, more time given, the next break).
class TimeLeftWatch {
public:
    static constexpr std::int64_t kFirstNoticeSeconds = 300;
    static constexpr std::int64_t kLastNoticeSeconds = 60;
    static inline const QString kNotificationSummary = QStringLiteral("Keldrin");

    // All references outlive this object.
    TimeLeftWatch(const TimeControlContext& context, const TimeAccounting& accounting);

    // Every 2 s: for the active user with a policy, the tooltip and the due
    // notices; otherwise the tooltip says nothing. Throws DatabaseError when the
    // counters cannot be read.
    void check();
    // The tooltip says nothing (a pause).
    void clear();

    // The tooltip's text for these figures (seconds; nothing where no limit or
    // no break applies).
    static QString timeLeftText(std::optional<std::int64_t> leftToday, std::optional<std::int64_t> untilBreak);

private:
    enum Stop {
        DailyTotal,
        WeeklyTotal,
        ForbiddenHour,
        Break,
        kStops
    };

    void announce(Stop stop, std::optional<std::int64_t> secondsLeft);

    const TimeControlContext& context_;
    const TimeAccounting& accounting_;
    std::array<std::int64_t, kStops> announced_{};  // the last notice's seconds ahead; 0 none yet
};

}  // namespace keldrin::enforcer
