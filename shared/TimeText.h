#pragma once

#include <QString>

namespace keldrin {

// Whole seconds of an hours:minutes[:seconds] text. The hours are the text before
// the first ":", the minutes the text between the first and the second ":", the
// seconds "00" followed by the text after the second ":" (up to a third ":"; what
// follows a third ":" is ignored). Each part must be a non-negative decimal number
// of the digits 0-9 alone: a sign, a blank or any other character makes the text
// malformed, and so does an empty hours or minutes part. Minutes and seconds are
// not limited to 59, hours not to 23.
//
// Returns hours * 3600 + minutes * 60 + seconds; 0 for a malformed text and for a
// total beyond the range of int. "01:30" -> 5400, "1:30:15" -> 5415, "12" -> 0.
int TimeTextToSeconds(const QString& text);

// The countdown text of a number of seconds: hours:minutes:seconds, each part
// at least two digits (hours may have more). 900 -> "00:15:00", 3725 ->
// "01:02:05", 65 -> "00:01:05", 90061 -> "25:01:01"; a negative count gives
// "00:00:00".
QString SecondsToClockText(int seconds);

}  // namespace keldrin
