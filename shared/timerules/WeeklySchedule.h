#pragma once

#include "platform/DateTime.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace keldrin::timerules {

// The weekly schedule as the enforcer and the guard read it: each item is key=value, the
// key being the hour of the day followed by the weekday digit (140 = Monday
// 14:00-14:59, 236 = Sunday 23:00-23:59, 00 = Monday 0:00-0:59). An hour is
// forbidden when any item with its key has a value other than "0" (an item
// without "=" has the empty value and forbids); hours without an item are allowed.
class WeeklySchedule {
public:
    explicit WeeklySchedule(const QStringList& items);

    bool isForbiddenAt(const DateTime& moment) const;
    // Seconds from `now` to the end of the forbidden stretch it falls in (the
    // start of the first allowed hour); 0 when `now` is allowed, nothing when
    // no hour of the week is allowed.
    std::optional<std::int64_t> secondsUntilAllowed(const DateTime& now) const;
    // Seconds from `now` to the start of the next forbidden hour; 0 when `now`
    // is forbidden, nothing when no hour of the week is.
    std::optional<std::int64_t> secondsUntilForbidden(const DateTime& now) const;

private:
    std::optional<std::int64_t> secondsUntil(const DateTime& now, bool forbidden) const;

    QSet<QString> forbidden_;  // keys of the forbidden hours
};

}  // namespace keldrin::timerules
