/*
 * Tests three enforcer-core pieces that need no database. They cover DiagnosticLog's line cap and
 * how it echoes repeated lines, and ErrorReporter showing each error only once per source and
 * text. They also check the intervals and the start and stop behaviour of EnforcementTimers. Each
 * test builds its piece on a FakeClock and gathers what would be printed or shown in a string
 * list.
 */
#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/EnforcementTimers.h"
#include "enforcer/core/ErrorReporter.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

namespace keldrin::test {
namespace {

using namespace keldrin::enforcer;

TEST(DiagnosticLogTest, HundredAndFirstLineEmptiesTheLog)
{
    FakeClock clock;
    QStringList echoed;
    DiagnosticLog log(clock, [&echoed](const QString& line) { echoed.append(line); });
    // Fills the log to kMaxLines, which the next check shows is 100.
    for (int i = 0; i < DiagnosticLog::kMaxLines; ++i)
        log.add(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(log.lines().size(), 100);
    // The 101st line clears the in-memory log instead of dropping the oldest line, yet the echo
    // callback still receives all 101 lines.
    log.add(QStringLiteral("one more"));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(echoed.size(), 101) << "every distinct line still reaches standard error";
    // An echoed line begins with the fake clock's time stamp and the program name.
    EXPECT_TRUE(echoed.last().startsWith(QStringLiteral("2026-03-02 09:00:00 kdnwatch: one more")));
}

TEST(DiagnosticLogTest, RepeatedLinesAreEchoedOnceWithTheirCount)
{
    FakeClock clock;
    QStringList echoed;
    DiagnosticLog log(clock, [&echoed](const QString& line) { echoed.append(line); });
    // The clock moves between the three equal lines, so repeats are recognised by their text and
    // not by the time stamp.
    for (int i = 0; i < 3; ++i) {
        log.addStamped(QStringLiteral(" - "), QStringLiteral("prxoy started"));
        clock.advanceSeconds(1);
    }
    log.add(QStringLiteral("proxy stoped"));
    EXPECT_EQ(log.lines().size(), 4) << "the in-memory log keeps every line";
    ASSERT_EQ(echoed.size(), 3);
    EXPECT_TRUE(echoed[0].endsWith(QStringLiteral(" - prxoy started")));
    // Suppressed repeats are counted and reported only when a different line arrives. Three equal
    // lines followed by one new line give three echoes: the first line, the summary and the new
    // line.
    EXPECT_TRUE(echoed[1].endsWith(QStringLiteral("(the previous line came 2 more times)")));
    EXPECT_TRUE(echoed[2].endsWith(QStringLiteral("proxy stoped")));
}

TEST(ErrorReporterTest, RepeatedErrorIsReportedOnceUntilTheSourceRecovers)
{
    FakeClock clock;
    DiagnosticLog log(clock, {});
    QStringList shown;
    ErrorReporter errors(log, [&shown](const QString& text) { shown.append(text); });

    // Identical reports from one source are shown once. A new source or a new text is shown again,
    // and succeeded() clears that source's last error, so the same text can appear anew.
    errors.report(QStringLiteral("watch"), QStringLiteral("disk I/O error"));
    errors.report(QStringLiteral("watch"), QStringLiteral("disk I/O error"));
    EXPECT_EQ(shown.size(), 1);
    errors.report(QStringLiteral("load"), QStringLiteral("disk I/O error"));
    EXPECT_EQ(shown.size(), 2) << "sources are counted apart";
    errors.report(QStringLiteral("watch"), QStringLiteral("database is locked"));
    EXPECT_EQ(shown.size(), 3) << "a different error is new";
    errors.succeeded(QStringLiteral("watch"));
    errors.report(QStringLiteral("watch"), QStringLiteral("database is locked"));
    EXPECT_EQ(shown.size(), 4);
}

TEST(EnforcementTimersTest, IntervalsAndSwitching)
{
    EnforcementTimers timers;
    // Intervals are in milliseconds: accounting ticks once a minute, schedule and limit every 2 s,
    // the profile watch every 5 s and the rest every second.
    const std::pair<QTimer*, int> expected[] = {
        {&timers.breakTimer, 1000},    {&timers.scheduleTimer, 2000},     {&timers.profileTimer, 5000},
        {&timers.limitTimer, 2000},    {&timers.accountingTimer, 60000},  {&timers.screenshotTimer, 1000},
        {&timers.internetTimer, 1000}, {&timers.restrictionsTimer, 1000}, {&timers.appLoggerTimer, 1000},
    };
    for (const auto& [timer, interval] : expected)
        EXPECT_EQ(timer->interval(), interval);
    // The app logger runs from construction on, and it is the only timer that stop() leaves
    // running.
    EXPECT_TRUE(timers.appLoggerTimer.isActive());
    EXPECT_FALSE(timers.breakTimer.isActive());

    timers.start();
    EXPECT_TRUE(timers.running());
    timers.stop();
    for (const auto& [timer, interval] : expected)
        EXPECT_EQ(timer->isActive(), timer == &timers.appLoggerTimer);
}

}  // namespace
}  // namespace keldrin::test
