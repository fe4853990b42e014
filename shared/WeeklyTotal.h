#pragma once

#include <QString>

namespace keldrin {

// The weekly total of the profile: hours (which may exceed 23) and minutes.
struct WeeklyTotal {
    int hours = 0;
    int minutes = 0;

    friend bool operator==(const WeeklyTotal&, const WeeklyTotal&) = default;
};

// Hours and minutes in decimal joined by ":", each given a leading "0" when its
// decimal text has exactly one character: {20, 0} -> "20:00", {1, 20} -> "01:20",
// {120, 0} -> "120:00", {0, 0} -> "00:00".
QString weeklyTotalToText(const WeeklyTotal& total);

// Hours = the integer before the first ":", minutes = the integer after it
// ("01:20" -> {1, 20}). A part that is not a decimal number of digits alone
// (empty, signed, with blanks, or a missing ":" for the minutes) reads as 0.
WeeklyTotal weeklyTotalFromText(const QString& text);

}  // namespace keldrin
