#pragma once

#include "platform/DateTime.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace keldrin::timerules {

// The guard's work-time counters of one account: what the account worked on a
// day and in a week, counted by the guard while a session of the account was
// in front on its seat. The guard publishes them in a file per account that
// the account may read and not write; the enforcer counts from the larger of
// its own counters and these.
struct GuardCounters {
    DateTime day;  // midnight of the day `daySeconds` counts
    std::int64_t daySeconds = 0;
    DateTime weekStart;  // midnight of the Monday of the week `weekSeconds` counts
    std::int64_t weekSeconds = 0;

    // The seconds counted on the day of `now`; 0 when the counter is another day's.
    std::int64_t workedOn(const DateTime& now) const;
    // The seconds counted in the week of `now`; 0 when the counter is another week's.
    std::int64_t usedInWeekOf(const DateTime& now) const;

    friend bool operator==(const GuardCounters&, const GuardCounters&) = default;
};

// The guard's state folder where nothing else is said.
inline const QString kDefaultGuardStateFolder = QStringLiteral("/var/lib/keldrin");

// <state folder>/time/<uid>: the published counters of the account `uid`.
QString guardCountersPath(const QString& stateFolder, quint32 uid);

// The text form, one "name=value" a line:
//   day=2026-03-02
//   day_seconds=3600
//   week=2026-03-02
//   week_seconds=7200
QByteArray guardCountersToText(const GuardCounters& counters);
// The counters of a text in that form; nullopt when a line is missing or a
// value does not read (dates as yyyy-mm-dd, seconds as non-negative integers).
std::optional<GuardCounters> guardCountersFromText(const QByteArray& text);
// Reads the file at `path` (at most 4 KiB); nullopt when it is missing,
// unreadable or malformed.
std::optional<GuardCounters> readGuardCounters(const QString& path);

}  // namespace keldrin::timerules
