/*
 * DateTime holds a double count of days since 30 December 1899, with the fraction as the time of
 * day. Values built from parts go through fromCivil, fromTotalMs and fromDayAndMs, so equal civil
 * times store the same double. Readers round back to whole milliseconds with totalMilliseconds and
 * split them with floorDiv, so values before day zero still give the right date and a positive
 * time of day. parse accepts three text shapes, and format expands its own letter tokens rather
 * than Qt's.
 */
#include "platform/DateTime.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>

namespace keldrin {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// QDate's Julian day number of 30 December 1899, day zero.
constexpr qint64 kDayZeroJulianDay = 2'415'019;

// Rounds toward negative infinity: floorDiv(-1, 86400000) is -1 where C++ division gives 0. So one
// millisecond before day zero lands on 29 December at 23:59:59.999.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Every value made from parts has the same canonical form, day + ms / ms-per-day,
// so equal civil times always compare equal as day numbers.
DateTime fromDayAndMs(std::int64_t day, std::int64_t msOfDay)
{
    // For example, day 2 with msOfDay 43200000 gives 2.5.
    return DateTime(static_cast<double>(day) + static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay));
}

DateTime fromTotalMs(std::int64_t ms)
{
    // With ms = -1, day is -1 and msOfDay is 86399999.
    const std::int64_t day = floorDiv(ms, kMsPerDay);
    return fromDayAndMs(day, ms - day * kMsPerDay);
}

// Optional groups that did not match capture empty strings, which count as 0, so a missing time or
// seconds field means zero.
int toInt(const QString& digits)
{
    return digits.isEmpty() ? 0 : digits.toInt();
}

std::optional<DateTime> validated(int year, int month, int day, int hour, int minute, int second, int msec)
{
    // fromCivil checks only the date, so hours, minutes and seconds are checked here first.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, msec))
        return std::nullopt;
    return DateTime::fromCivil(year, month, day, hour, minute, second, msec);
}

// The locale's long time format without the time zone that Qt appends to it.
QString longTimeFormat()
{
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // Qt's unquoted 't' is the time zone. Quote characters themselves are kept, so the result
        // stays a valid Qt format.
        if (quoted || c != QLatin1Char('t'))
            result += c;
    }
    return result.trimmed();
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

DateTime DateTime::fromCivil(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return DateTime();
    // Time parts are not range-checked here: 25:00 carries into 01:00 of the next day through
    // fromTotalMs.
    const std::int64_t ms = ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    // 1 January 1900 has Julian day 2415021, which gives day 2.
    return fromTotalMs((date.toJulianDay() - kDayZeroJulianDay) * kMsPerDay + ms);
}

DateTime DateTime::fromTime(int hour, int minute, int second)
{
    // Day zero as the date keeps the date part of a time-only value at 0.
    return fromCivil(1899, 12, 30, hour, minute, second);
}

DateTime DateTime::fromSeconds(std::int64_t seconds)
{
    return fromTotalMs(seconds * 1000);
}

DateTime DateTime::fromQDateTime(const QDateTime& local)
{
    if (!local.isValid())
        return DateTime();
    // Converting to local time first makes a UTC QDateTime yield its local wall-clock parts.
    const QDateTime value = local.toLocalTime();
    const QDate date = value.date();
    const QTime time = value.time();
    return fromCivil(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec());
}

std::optional<DateTime> DateTime::parse(const QString& text)
{
    static const QRegularExpression dotted(
        QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?$)"));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?$)"));

    const QString trimmed = text.trimmed();
    // The dotted form is day.month.year, so its captures are passed in reverse order.
    if (const auto m = dotted.match(trimmed); m.hasMatch())
        return validated(toInt(m.captured(3)), toInt(m.captured(2)), toInt(m.captured(1)), toInt(m.captured(4)),
                         toInt(m.captured(5)), toInt(m.captured(6)), 0);
    if (const auto m = iso.match(trimmed); m.hasMatch()) {
        // The fraction is padded on the right, so ".5" is 500 ms and ".05" is 50 ms.
        const QString fraction = m.captured(7).leftJustified(3, QLatin1Char('0'));
        return validated(toInt(m.captured(1)), toInt(m.captured(2)), toInt(m.captured(3)), toInt(m.captured(4)),
                         toInt(m.captured(5)), toInt(m.captured(6)), toInt(fraction));
    }
    if (const auto m = timeOnly.match(trimmed); m.hasMatch())
        return validated(1899, 12, 30, toInt(m.captured(1)), toInt(m.captured(2)), toInt(m.captured(3)), 0);
    return std::nullopt;
}

std::int64_t DateTime::totalMilliseconds() const
{
    // Rounding to the nearest millisecond absorbs the floating-point error of the fraction.
    return std::llround(days_ * static_cast<double>(kMsPerDay));
}

QDate DateTime::date() const
{
    return QDate::fromJulianDay(kDayZeroJulianDay + floorDiv(totalMilliseconds(), kMsPerDay));
}

QTime DateTime::time() const
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(timePart().totalMilliseconds()));
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime(date(), time());
}

DateTime DateTime::datePart() const
{
    // Flooring makes -0.25 (18:00 on 29 December) give -1, not 0.
    return DateTime(static_cast<double>(floorDiv(totalMilliseconds(), kMsPerDay)));
}

DateTime DateTime::timePart() const
{
    const std::int64_t ms = totalMilliseconds();
    // The result always lies in 0..86399999 ms.
    return fromDayAndMs(0, ms - floorDiv(ms, kMsPerDay) * kMsPerDay);
}

int DateTime::secondsOfDay() const
{
    return static_cast<int>(timePart().totalMilliseconds() / 1000);
}

int DateTime::hour() const
{
    return secondsOfDay() / 3600;
}

int DateTime::dayOfWeek() const
{
    return date().dayOfWeek();
}

DateTime DateTime::addSeconds(std::int64_t seconds) const
{
    return addMilliseconds(seconds * 1000);
}

DateTime DateTime::addMilliseconds(std::int64_t msec) const
{
    return fromTotalMs(totalMilliseconds() + msec);
}

// Tokens match case-insensitively; "m" is the month and "n" the minute. A backslash copies the
// next character literally, and a trailing lone backslash is dropped. "dd.mm.yyyy hh:nn" at day
// zero plus 9 h 7 min gives "30.12.1899 09:07".
QString DateTime::format(const QString& pattern) const
{
    const QDate d = date();
    const int seconds = secondsOfDay();
    const int h = seconds / 3600;
    const int n = seconds / 60 % 60;
    const int s = seconds % 60;

    struct Token {
        QLatin1StringView letters;
        QString text;
    };
    // Longest forms first, so "yyyy" wins over "yy" and "dd" over "d".
    const std::array<Token, 12> tokens = {{
        {QLatin1StringView("yyyy"), QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))},
        {QLatin1StringView("yy"), twoDigits(d.year() % 100)},
        {QLatin1StringView("dd"), twoDigits(d.day())},
        {QLatin1StringView("d"), QString::number(d.day())},
        {QLatin1StringView("mm"), twoDigits(d.month())},
        {QLatin1StringView("m"), QString::number(d.month())},
        {QLatin1StringView("hh"), twoDigits(h)},
        {QLatin1StringView("h"), QString::number(h)},
        {QLatin1StringView("nn"), twoDigits(n)},
        {QLatin1StringView("n"), QString::number(n)},
        {QLatin1StringView("ss"), twoDigits(s)},
        {QLatin1StringView("s"), QString::number(s)},
    }};

    QString result;
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == QLatin1Char('\\')) {
            if (i + 1 < pattern.size())
                result += pattern[i + 1];
            i += 2;
            continue;
        }
        bool matched = false;
        for (const Token& token : tokens) {
            // The first token in array order that matches wins, which is why the longer forms are
            // listed first.
            if (QStringView(pattern).mid(i).startsWith(token.letters, Qt::CaseInsensitive)) {
                result += token.text;
                i += token.letters.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            result += pattern[i++];
    }
    return result;
}

QString DateTime::toDefaultText() const
{
    const QLocale locale = QLocale::system();
    // Uses the short date plus the long time format without its time zone.
    return locale.toString(date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(time(), longTimeFormat());
}

}  // namespace keldrin
