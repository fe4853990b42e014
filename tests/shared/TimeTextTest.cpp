/*
 * Checks TimeTextToSeconds, which reads hours:minutes or hours:minutes:seconds written in plain
 * digits and gives 0 for any text it cannot read. Also checks SecondsToClockText, which writes a
 * count of seconds as two-digit hh:mm:ss parts.
 */
#include "shared/TimeText.h"

#include <gtest/gtest.h>

#include <limits>

namespace keldrin {
namespace {

TEST(TimeText, TimeTextToSecondsConvertsWellFormedTexts)
{
    const struct {
        QString text;
        int seconds;
    } cases[] = {
        {"01:30", 5400},
        {"1:30:15", 5415},
        {"20:00", 72000},
        {"120:00", 432000},
        {"01:00:00", 3600},
        {"0:0:5", 5},
        {"1:90", 9000},  // minutes are not limited to 59
        {"1:30:", 5400},  // empty seconds part reads "00"
        {"1:30:15:99", 5415},  // after a third ":" is ignored
        {"596523:14:07", std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Worked example: "1:30:15" is 3600 + 1800 + 15 = 5415. "596523:14:07" is 2147482800 + 840
        // + 7, which is exactly the largest int.
        EXPECT_EQ(TimeTextToSeconds(c.text), c.seconds);
    }
}

TEST(TimeText, TimeTextToSecondsGivesZeroForMalformedTexts)
{
    const QString cases[] = {
        "12",  // no minutes part
        "",
        "1:x",
        "1:",
        ":30",
        "1:30:x",
        "-1:30",  // signs are not accepted
        "1:-30",
        "1:30:-5",
        " 1:30",  // nor blanks
        "1: 30",
        "01.30",
        "596523:14:08",  // beyond the range of int
        "99999999999:00",
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        // "596523:14:08" is one second past the largest int, so it gives 0 rather than a wrapped
        // value.
        EXPECT_EQ(TimeTextToSeconds(text), 0);
    }
}

TEST(TimeText, SecondsToClockTextWritesTwoDigitsForEachPart)
{
    const struct {
        int seconds;
        QString text;
    } cases[] = {
        {900, "00:15:00"},   {3725, "01:02:05"},  {65, "00:01:05"},  {0, "00:00:00"},  {2389, "00:39:49"},
        {36000, "10:00:00"}, {90061, "25:01:01"}, {366, "00:06:06"}, {-5, "00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Hours do not wrap at 24: 90061 is 25 × 3600 + 60 + 1, giving 25:01:01. A negative count
        // is written as all zeros.
        EXPECT_EQ(SecondsToClockText(c.seconds), c.text);
    }
}

}  // namespace
}  // namespace keldrin
