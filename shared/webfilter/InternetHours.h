#pragma once

#include <QtGlobal>

namespace keldrin {

// Whether the filter runs at the time of day `time` for internet hours from
// `begin` to `end`, all in milliseconds of the day as stored (a stored value with
// a date part keeps it, so it compares as the database holds it):
// - begin later than end, a window across midnight: time > begin or time < end;
// - begin equal to end: the same rule, so only that exact instant is outside;
// - begin earlier than end, a same-day window: begin < time < end.
// The bounds themselves are outside in every case (strict comparisons).
bool InsideInternetHours(qint64 time, qint64 begin, qint64 end);

}  // namespace keldrin
