/*
 * Checks WeeklyTotal, an hours-and-minutes pair. The writer gives it as "h:mm" with each part
 * padded to at least two digits. The reader splits at the first ':' and takes 0 for any part that
 * does not read as a number.
 */
#include "shared/WeeklyTotal.h"

#include <gtest/gtest.h>

namespace keldrin {
namespace {

TEST(WeeklyTotal, WriterPadsOneDigitPartsAndReaderReadsThemBack)
{
    const struct {
        WeeklyTotal total;
        QString text;
    } cases[] = {
        {{20, 0}, "20:00"}, {{1, 20}, "01:20"},   {{120, 0}, "120:00"}, {{0, 0}, "00:00"},
        {{0, 5}, "00:05"},  {{168, 0}, "168:00"}, {{40, 59}, "40:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(weeklyTotalToText(c.total), c.text);
        EXPECT_EQ(weeklyTotalFromText(c.text), c.total);
    }
}

TEST(WeeklyTotal, ReaderTakesZeroForAPartThatIsNotANumber)
{
    const struct {
        QString text;
        WeeklyTotal total;
    } cases[] = {
        {"", {0, 0}},       {"40", {40, 0}},   {"x:30", {0, 30}},
        {"5:", {5, 0}},     {"1:2:3", {1, 0}},  // minutes are everything after the first ":"
        {"-1:30", {0, 30}}, {"1: 30", {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // "1:2:3" gives 0 minutes because the whole text "2:3" is the minutes part. "-1" and " 30"
        // read as 0, so signs and blanks are not numbers here.
        EXPECT_EQ(weeklyTotalFromText(c.text), c.total);
    }
}

}  // namespace
}  // namespace keldrin
