#pragma once

#include "platform/DateTime.h"

#include <QString>

#include <array>

namespace keldrin {

// The weekly schedule: 24 hour columns (0..23) by 7 day rows (0 = Monday ..
// 6 = Sunday). A cell is 0 (work allowed in that hour) or 1 (forbidden).
constexpr int kScheduleHours = 24;
constexpr int kScheduleDays = 7;
using ScheduleGrid = std::array<std::array<int, kScheduleDays>, kScheduleHours>;  // [hour][day]

// The key of a cell: the hour in decimal without leading zeros followed by the
// day digit. (14, 0) -> "140", (23, 6) -> "236", (0, 0) -> "00".
// Precondition: 0 <= hour < 24, 0 <= day < 7.
QString scheduleCellKey(int hour, int day);

// The key of the hour of the week that `moment` falls in (its hour of the day and
// its weekday, Monday 0 .. Sunday 6).
QString scheduleKeyAt(const DateTime& moment);

// The schedule text: column by column (hour 0..23), within a column row by row
// (day 0..6), each cell as ";" + key + "=" + value. Always 168 entries; 938
// characters when every cell is 0 or 1. A cell other than 0 is written as 1.
QString scheduleToText(const ScheduleGrid& grid);

// The grid of a schedule text: the text is split at ";", and every entry whose
// text before its first "=" is the key of a cell sets that cell (a later entry
// for the same cell wins). The cell becomes 0 when the text after the "=" is a
// decimal integer equal to 0 and 1 otherwise, as the enforcer forbids an hour
// whose value is anything but 0. Cells without an entry are 0; entries with a
// key of no cell (the empty piece in front of the first ";" included) and
// entries without "=" are ignored.
ScheduleGrid scheduleFromText(const QString& text);

}  // namespace keldrin
