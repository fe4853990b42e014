/*
 * Checks DateTime, a point in time kept as fractional days counted from 30 December 1899, which
 * the cases call day zero. Parameterized suites cover known conversions, parsing and formatting,
 * and each suite names its cases through a PrintTo overload and a name generator. Single tests
 * cover millisecond rounding, the split into date and time parts, arithmetic, durations and locale
 * text. A time of day with no date is a value on day zero, so the parse and duration cases compare
 * against fromTime or DateTime().
 */
#include "platform/DateTime.h"
#include "tests/support/DateTimePrinter.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <optional>
#include <ostream>

namespace keldrin {

namespace {

// One conversion case: civil fields and the day count that must match them in both directions.
struct KnownDay {
    const char* name;
    int year, month, day, hour, minute, second;
    // Whole days since day zero plus the fraction of the day, for example 0.5 for noon.
    double days;
};

// Google Test uses this overload when it prints a parameter in a failure message, so a failing
// case shows its name instead of raw bytes.
void PrintTo(const KnownDay& c, std::ostream* os)
{
    *os << c.name;
}

class DateTimeKnownValue : public ::testing::TestWithParam<KnownDay> {};

TEST_P(DateTimeKnownValue, ConvertsBothWays)
{
    const KnownDay& c = GetParam();
    const DateTime fromFields = DateTime::fromCivil(c.year, c.month, c.day, c.hour, c.minute, c.second);
    // A double comparison within a few ulps, because day fractions such as 541/1440 are not exact
    // in binary.
    EXPECT_DOUBLE_EQ(fromFields.days(), c.days);

    const DateTime fromDays(c.days);
    EXPECT_EQ(fromDays.date(), QDate(c.year, c.month, c.day));
    EXPECT_EQ(fromDays.time(), QTime(c.hour, c.minute, c.second));
    EXPECT_EQ(fromDays.toQDateTime(), QDateTime(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second)));
    // Going through QDateTime and back must give the same value that fromCivil built.
    EXPECT_EQ(DateTime::fromQDateTime(fromDays.toQDateTime()), fromFields);
}

// The generator turns each case name into the test name. In MondayMorning, 541/1440 of a day is 9
// × 60 + 1 minutes, which is 09:01. In LastSecondOfYear, 86399/86400 is one second short of
// midnight.
INSTANTIATE_TEST_SUITE_P(Days, DateTimeKnownValue,
                         ::testing::Values(KnownDay{"DayZero", 1899, 12, 30, 0, 0, 0, 0.0},
                                           KnownDay{"DayBeforeDayZero", 1899, 12, 29, 0, 0, 0, -1.0},
                                           KnownDay{"FirstOf1900", 1900, 1, 1, 0, 0, 0, 2.0},
                                           KnownDay{"FirstOf2000", 2000, 1, 1, 0, 0, 0, 36526.0},
                                           KnownDay{"NoonOfLeapDay", 2024, 2, 29, 12, 0, 0, 45351.5},
                                           KnownDay{"MondayMorning", 2026, 3, 2, 9, 1, 0, 46083.0 + 541.0 / 1440.0},
                                           KnownDay{"LastSecondOfYear", 2025, 12, 31, 23, 59, 59,
                                                    46022.0 + 86399.0 / 86400.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DateTime, RoundsToTheNearestMillisecond)
{
    // 2 March 2026 at 09:01, as in MondayMorning.
    const double nineOhOne = 46083.0 + 541.0 / 1440.0;
    for (const double error : {-4e-9, 4e-9}) {  // about 0.35 ms either side
        // Each error stays under half a millisecond, so the value must round back to exactly
        // 09:01:00 and not show as 09:00:59.
        const DateTime value(nineOhOne + error);
        EXPECT_EQ(value.time(), QTime(9, 1)) << error;
        EXPECT_EQ(value.format(QStringLiteral("hh:nn:ss")), QStringLiteral("09:01:00")) << error;
        EXPECT_EQ(value.secondsOfDay(), 9 * 3600 + 60) << error;
    }
}

TEST(DateTime, JustBeforeMidnightRoundsIntoTheNextDay)
{
    // 1e-10 of a day is about 8.6 microseconds before midnight. That is under half a millisecond,
    // so it rounds to 00:00 on 2 March and not to 23:59:59 on 1 March.
    const DateTime almostMidnight(46083.0 - 1e-10);
    EXPECT_EQ(almostMidnight.date(), QDate(2026, 3, 2));
    EXPECT_EQ(almostMidnight.secondsOfDay(), 0);
    EXPECT_EQ(almostMidnight.datePart(), DateTime(46083.0));
    EXPECT_EQ(almostMidnight.timePart(), DateTime(0.0));

    // Day 46083 is 2 March 2026, so 23:59:59.999 on 1 March is one millisecond before it.
    const DateTime lastMillisecond = DateTime::fromCivil(2026, 3, 1, 23, 59, 59, 999);
    EXPECT_EQ(lastMillisecond.date(), QDate(2026, 3, 1));
    EXPECT_EQ(lastMillisecond.addMilliseconds(1), DateTime(46083.0));
}

TEST(DateTime, PartsAndArithmetic)
{
    const DateTime monday = DateTime::fromCivil(2026, 3, 2, 9, 1, 30);
    EXPECT_EQ(monday.datePart(), DateTime::fromCivil(2026, 3, 2));
    EXPECT_EQ(monday.timePart(), DateTime::fromTime(9, 1, 30));
    EXPECT_EQ(monday.hour(), 9);
    // Monday counts as 1.
    EXPECT_EQ(monday.dayOfWeek(), 1);
    EXPECT_EQ(DateTime().dayOfWeek(), 6);  // 30 December 1899 was a Saturday
    // 09:01:30 is 32490 seconds into the day, which is added as milliseconds to 46083 whole days
    // of 86,400,000 milliseconds each.
    EXPECT_EQ(monday.totalMilliseconds(), 46083LL * 86'400'000 + (9 * 3600 + 90) * 1000LL);

    // Adding 15 hours to 09:01:30 crosses midnight to 00:01:30 on 3 March. Subtracting 10 hours
    // gives 23:01:30 on 1 March.
    EXPECT_EQ(monday.addSeconds(15 * 3600), DateTime::fromCivil(2026, 3, 3, 0, 1, 30));
    EXPECT_EQ(monday.addSeconds(-10 * 3600).date(), QDate(2026, 3, 1));
    // A day added to 28 February reaches 29 February only in a leap year. 2023 goes on to 1 March.
    EXPECT_EQ(DateTime::fromCivil(2024, 2, 28, 12).addSeconds(86400).date(), QDate(2024, 2, 29));
    EXPECT_EQ(DateTime::fromCivil(2023, 2, 28, 12).addSeconds(86400).date(), QDate(2023, 3, 1));

    // Durations: a value on day zero, which may run past one day.
    EXPECT_EQ(DateTime::fromSeconds(5400), DateTime::fromTime(1, 30));
    // 90000 seconds is one day and one hour, so the day count passes 1.0 while secondsOfDay wraps
    // to 3600.
    EXPECT_DOUBLE_EQ(DateTime::fromSeconds(90000).days(), 90000.0 / 86400.0);
    EXPECT_EQ(DateTime::fromSeconds(90000).secondsOfDay(), 3600);
    // An impossible date does not throw. It gives the day-zero value.
    EXPECT_EQ(DateTime::fromCivil(2023, 2, 29), DateTime());  // no such day
}

// A parse case: an empty expected value means the text must be rejected.
struct ParseCase {
    const char* name;
    const char* text;
    std::optional<DateTime> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class DateTimeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DateTimeParse, ReadsTheStoredForms)
{
    const ParseCase& c = GetParam();
    // Compares std::optional values, so an accepted text and a rejected one can never be mistaken
    // for each other.
    EXPECT_EQ(DateTime::parse(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// The accepted forms are day.month.year and ISO year-month-day, each with an optional time after a
// space or T, and fractional seconds as in .25, which means 250 ms. A bare time gives a value on
// day zero, and surrounding blanks are ignored. Hour 24, minute 60, impossible dates and text
// after the time are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateTimeParse,
    ::testing::Values(ParseCase{"DottedDate", "02.03.2026", DateTime::fromCivil(2026, 3, 2)},
                      ParseCase{"DottedDateTime", "02.03.2026 09:01:30", DateTime::fromCivil(2026, 3, 2, 9, 1, 30)},
                      ParseCase{"DottedWithoutSeconds", "02.03.2026 09:01", DateTime::fromCivil(2026, 3, 2, 9, 1)},
                      ParseCase{"DottedLeapDay", "29.02.2024", DateTime::fromCivil(2024, 2, 29)},
                      ParseCase{"DottedNoLeapDay", "29.02.2023", std::nullopt},
                      ParseCase{"DottedDayZero", "30.12.1899 00:00:00", DateTime()},
                      ParseCase{"IsoDate", "2026-03-02", DateTime::fromCivil(2026, 3, 2)},
                      ParseCase{"IsoDateTime", "2026-03-02 09:01:30", DateTime::fromCivil(2026, 3, 2, 9, 1, 30)},
                      ParseCase{"IsoWithT", "2026-03-02T09:01", DateTime::fromCivil(2026, 3, 2, 9, 1)},
                      ParseCase{"IsoMilliseconds", "2026-03-02 09:01:30.25",
                                DateTime::fromCivil(2026, 3, 2, 9, 1, 30, 250)},
                      ParseCase{"IsoBadMonth", "2026-13-02", std::nullopt},
                      ParseCase{"TimeShortHour", "9:05", DateTime::fromTime(9, 5)},
                      ParseCase{"TimeOfDay", "01:30", DateTime::fromTime(1, 30)},
                      ParseCase{"TimeWithSeconds", "23:59:59", DateTime::fromTime(23, 59, 59)},
                      ParseCase{"Midnight", "00:00", DateTime()},
                      ParseCase{"BlanksAround", " 01:30:00 ", DateTime::fromTime(1, 30)},
                      ParseCase{"HourTooLarge", "24:00", std::nullopt},
                      ParseCase{"MinuteTooLarge", "12:60", std::nullopt}, ParseCase{"Empty", "", std::nullopt},
                      ParseCase{"Word", "noon", std::nullopt}, ParseCase{"TrailingText", "01:30 pm", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A format case: the pattern and the text it must produce for 5 March 2026, 09:01:07.
struct FormatCase {
    const char* name;
    const char* pattern;
    const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class DateTimeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DateTimeFormat, UsesTheDatabasePatternLetters)
{
    const FormatCase& c = GetParam();
    // Single-digit day, month, hour, minute and second make zero padding visible: d gives 5 and dd
    // gives 05.
    EXPECT_EQ(DateTime::fromCivil(2026, 3, 5, 9, 1, 7).format(QString::fromUtf8(c.pattern)),
              QString::fromUtf8(c.expected));
}

// mm is the month and nn the minute. Letters match in either case. A backslash makes the next
// character literal, and a trailing backslash with nothing after it is dropped. Characters that
// are not pattern letters, such as a, t and !, are copied as they are.
INSTANTIATE_TEST_SUITE_P(Patterns, DateTimeFormat,
                         ::testing::Values(FormatCase{"LogStamp", R"(dd\.mm\.yyyy hh:nn:ss)", "05.03.2026 09:01:07"},
                                           FormatCase{"LogDay", R"(dd\.mm\.yyyy)", "05.03.2026"},
                                           FormatCase{"SingleLetters", "d.m.yy h:n:s", "5.3.26 9:1:7"},
                                           FormatCase{"Iso", "yyyy-mm-dd hh:nn", "2026-03-05 09:01"},
                                           FormatCase{"UpperCase", "DD/MM/YYYY", "05/03/2026"},
                                           FormatCase{"EscapedLetters", R"(\d\a\y d)", "day 5"},
                                           FormatCase{"TrailingBackslash", "hh\\", "09"},
                                           FormatCase{"OtherCharactersStay", "at hh!", "at 09!"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DateTime, DefaultTextIsShortDateAndLongTimeWithoutZone)
{
    const DateTime value = DateTime::fromCivil(2026, 3, 5, 9, 1, 2);
    const QString text = value.toDefaultText();
    // The date part depends on the machine's locale, so the test compares against QLocale's short
    // format rather than a fixed string.
    EXPECT_TRUE(text.startsWith(QLocale::system().toString(QDate(2026, 3, 5), QLocale::ShortFormat) + QLatin1Char(' ')))
        << text.toStdString();
    // 01:02 is the minute and second, and it appears only if the time includes seconds.
    EXPECT_TRUE(text.contains(QStringLiteral("01:02"))) << text.toStdString();
    EXPECT_FALSE(text.endsWith(value.toQDateTime().timeZoneAbbreviation())) << text.toStdString();
}

}  // namespace
}  // namespace keldrin
