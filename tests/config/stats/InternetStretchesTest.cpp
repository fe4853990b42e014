// The stretches of "Internet time by days": a gap of 600 seconds or more
// between neighbouring requests, whole days counted, ends a stretch.

#include "config/stats/InternetStretches.h"

#include <gtest/gtest.h>

namespace keldrin::config {
namespace {

DateTime on(int day, int hour, int minute, int second = 0)
{
    return DateTime::fromCivil(2026, 3, day, hour, minute, second);
}

TEST(InternetStretches, GapsOfTenMinutesOrMoreSplitTheRequests)
{
    const QDate third(2026, 3, 3);
    const QDate fourth(2026, 3, 4);
    const struct {
        const char* name;
        QList<DateTime> newestFirst;
        QList<InternetStretch> expected;
    } cases[] = {
        {"10:00, 10:05 and 10:20 are two stretches",
         {on(3, 10, 20), on(3, 10, 5), on(3, 10, 0)},
         {{third, 0}, {third, 300}}},
        {"five minutes apart in time of day on two days", {on(4, 10, 5), on(3, 10, 0)}, {{fourth, 0}, {third, 0}}},
        {"exactly 600 seconds closes", {on(3, 10, 10), on(3, 10, 0)}, {{third, 0}, {third, 0}}},
        {"599 seconds continues", {on(3, 10, 9, 59), on(3, 10, 0)}, {{third, 599}}},
        {"a stretch over midnight is dated by its first request", {on(4, 0, 3), on(3, 23, 58)}, {{third, 300}}},
        {"one request is a stretch of no length", {on(3, 10, 0)}, {{third, 0}}},
        {"no requests, no stretches", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(internetStretches(c.newestFirst), c.expected);
    }
}

}  // namespace
}  // namespace keldrin::config
