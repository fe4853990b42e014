/*
 * Checks the text form of the schedule grid, which holds kScheduleHours by kScheduleDays cells and
 * is indexed [hour][day] with day 0 for Monday. Each cell's key is the hour without a leading zero
 * followed by one day digit. scheduleToText writes every cell as ";key=0" or ";key=1", with hours
 * in the outer loop and days in the inner one. scheduleFromText starts from an all-zero grid and
 * sets only the cells whose key matches exactly, with later entries overriding earlier ones.
 */
#include "shared/ScheduleFormat.h"

#include <gtest/gtest.h>

namespace keldrin {
namespace {

TEST(ScheduleFormat, CellKeyIsHourWithoutLeadingZeroThenDayDigit)
{
    // Keys are not fixed-width. "140" is hour 14 on day 0 and "00" is hour 0 on day 0, and the day
    // is always the last digit.
    EXPECT_EQ(scheduleCellKey(14, 0), "140");
    EXPECT_EQ(scheduleCellKey(23, 6), "236");
    EXPECT_EQ(scheduleCellKey(0, 0), "00");
    EXPECT_EQ(scheduleCellKey(9, 2), "92");
}

TEST(ScheduleFormat, KeyAtAMomentUsesItsHourAndWeekdayFromMonday)
{
    // 1 January 2024 was a Monday.
    EXPECT_EQ(scheduleKeyAt(DateTime::fromCivil(2024, 1, 7, 23, 10)), "236");  // Sunday
    EXPECT_EQ(scheduleKeyAt(DateTime::fromCivil(2024, 1, 8, 0, 5)), "00");  // Monday
    EXPECT_EQ(scheduleKeyAt(DateTime::fromCivil(2024, 1, 10, 9, 0)), "92");  // Wednesday
    // At 14:59:59 the hour is still 14, because minutes and seconds play no part in the key.
    EXPECT_EQ(scheduleKeyAt(DateTime::fromCivil(2024, 1, 8, 14, 59, 59)), "140");
}

TEST(ScheduleFormat, AllowedGridIsWrittenColumnByColumnIn938Characters)
{
    const QString text = scheduleToText(ScheduleGrid{});
    // Worked count: hours 0 to 9 give 70 entries like ";00=0" of 5 characters, which is 350. Hours
    // 10 to 23 give 98 entries of 6 characters, which is 588. Together that is 938 characters and
    // 168 separators.
    EXPECT_EQ(text.size(), 938);
    EXPECT_TRUE(text.startsWith(";00=0;01=0;02=0;03=0;04=0;05=0;06=0;10=0;11=0;")) << text.left(60).toStdString();
    EXPECT_TRUE(text.endsWith(";226=0;230=0;231=0;232=0;233=0;234=0;235=0;236=0"));
    EXPECT_EQ(text.count(QLatin1Char(';')), 168);
}

TEST(ScheduleFormat, OnlySundayAt23ForbiddenHasTheSingleEntry236)
{
    ScheduleGrid grid{};
    grid[23][6] = 1;
    const QString text = scheduleToText(grid);
    EXPECT_EQ(text.size(), 938);
    EXPECT_TRUE(text.endsWith(";236=1"));
    EXPECT_EQ(text.count(QStringLiteral("=1")), 1);
    EXPECT_EQ(text.count(QStringLiteral("=0")), 167);
    EXPECT_EQ(scheduleFromText(text), grid);
}

TEST(ScheduleFormat, GridSurvivesARoundTrip)
{
    ScheduleGrid grid{};
    for (int hour = 0; hour < kScheduleHours; ++hour)
        for (int day = 0; day < kScheduleDays; ++day)
            grid[hour][day] = (hour * 7 + day) % 3 == 0 ? 1 : 0;
    EXPECT_EQ(scheduleFromText(scheduleToText(grid)), grid);
}

TEST(ScheduleFormat, ReaderSetsOnlyCellsWhoseKeyMatches)
{
    const struct {
        const char* name;
        QString text;
        bool sundayAt23Forbidden;
    } cases[] = {
        {"plain entry", ";236=1", true},
        {"allowed entry", ";236=0", false},
        {"hour 24 is no cell", ";246=1", false},
        {"day 7 is no cell", ";237=1", false},
        {"empty text", "", false},
        {"leading zero is another key", ";0236=1", false},
        {"key text with a blank", "; 236=1", false},
        {"entry without =", ";236", false},
        {"later entry wins", ";236=1;236=0", false},
        {"later entry wins again", ";236=0;236=1", true},
        {"integer zero", ";236=00", false},
        {"any other value forbids", ";236=2", true},
        {"non-integer value forbids", ";236=x", true},
        {"empty value forbids", ";236=", true},
        {"only the first = splits", ";236=1=0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScheduleGrid grid = scheduleFromText(c.text);
        // Only the value text "0" or an integer equal to it, such as "00", leaves a cell allowed.
        // An empty value, text, or any other number forbids the cell, and only the first '='
        // splits key from value.
        EXPECT_EQ(grid[23][6], c.sundayAt23Forbidden ? 1 : 0);
        // Counting every forbidden cell shows that no cell other than [23][6] was touched.
        int forbidden = 0;
        for (const auto& column : grid)
            for (const int cell : column)
                forbidden += cell;
        EXPECT_EQ(forbidden, c.sundayAt23Forbidden ? 1 : 0);
    }
}

TEST(ScheduleFormat, CellsOtherThanZeroAreWrittenAsOne)
{
    ScheduleGrid grid{};
    // Any non-zero cell value, such as 5, is written as 1.
    grid[0][0] = 5;
    EXPECT_TRUE(scheduleToText(grid).startsWith(";00=1;01=0"));
}

}  // namespace
}  // namespace keldrin
