#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <compare>
#include <cstdint>
#include <optional>

namespace keldrin {

// A local date and time stored as days since 30 December 1899 00:00, the time of
// day being the fraction of the day. This is the value kept in every date-time
// column of the profile and log databases. Durations are kept the same way: a
// value on day zero whose time of day is the duration.
//
// Conversions round to the nearest millisecond, so 09:01 read back from a stored
// fraction is exactly 09:01:00.000.
class DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : days_(days) {}

    // Civil date and time; the fields are not range-checked beyond what QDate does
    // (an invalid date yields day zero).
    static DateTime fromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
    // A time of day on day zero (a duration below 24 hours).
    static DateTime fromTime(int hour, int minute, int second = 0);
    // A duration in whole seconds, as a value on day zero (may exceed one day).
    static DateTime fromSeconds(std::int64_t seconds);
    static DateTime fromQDateTime(const QDateTime& local);

    // Parses the text forms the system stores and exchanges:
    //   "dd.mm.yyyy", "dd.mm.yyyy hh:nn:ss" (also without seconds),
    //   "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.zzz]]" (also with a "T"),
    //   "h:mm", "hh:mm", "hh:mm:ss" (a time of day on day zero).
    // Returns nullopt for anything else (an empty text included).
    static std::optional<DateTime> parse(const QString& text);

    constexpr double days() const { return days_; }
    QDateTime toQDateTime() const;
    QDate date() const;
    QTime time() const;

    DateTime datePart() const;  // midnight of the same day
    DateTime timePart() const;  // the time of day on day zero
    std::int64_t totalMilliseconds() const;  // days * 86400000, rounded
    int secondsOfDay() const;  // whole seconds since midnight, 0..86399
    int hour() const;
    int dayOfWeek() const;  // 1 = Monday .. 7 = Sunday
    DateTime addSeconds(std::int64_t seconds) const;
    DateTime addMilliseconds(std::int64_t msec) const;

    // Formats with the database's pattern letters (in either letter case): d dd
    // m mm yy yyyy h hh n nn s ss; a backslash makes the next character literal;
    // any other character stands for itself. "dd\.mm\.yyyy hh:nn:ss" gives "05.03.2026 09:01:00".
    QString format(const QString& pattern) const;
    // The platform's default short-date plus long-time text (diagnostic stamps).
    QString toDefaultText() const;

    friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;

private:
    double days_ = 0.0;
};

}  // namespace keldrin
