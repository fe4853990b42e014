/*
 * Writes and reads an account's guard counters as a small text of "name=value" lines, and decides
 * whether stored counters still belong to the current day or week. guardCountersToText writes
 * dates as ISO dates and seconds as decimal numbers. guardCountersFromText reads dates back as
 * midnights through DateTime::fromCivil, so counters with midnight dates and non-negative seconds
 * survive the round trip. readGuardCounters opens the file and passes at most kMaximumFileSize
 * bytes to the parser; a missing, unreadable or malformed file gives nullopt.
 */
#include "shared/timerules/GuardCounters.h"

#include "shared/timerules/TimeRules.h"

#include <QDate>
#include <QFile>
#include <QMap>

#include <algorithm>

namespace keldrin::timerules {

namespace {

// Only this many bytes are parsed; lines beyond the limit are never seen.
constexpr qint64 kMaximumFileSize = 4096;

QByteArray dateText(const DateTime& day)
{
    return day.date().toString(Qt::ISODate).toLatin1();
}

std::optional<DateTime> dateOf(const QByteArray& text)
{
    // Any text that is not a valid ISO date fails here, including the empty value of a missing
    // key.
    const QDate date = QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return DateTime::fromCivil(date.year(), date.month(), date.day());
}

std::optional<std::int64_t> secondsOf(const QByteArray& text)
{
    // Only plain digits are accepted, so a sign, spaces or an empty value give nullopt; toLongLong
    // then rejects a number too large for qlonglong.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

}  // namespace

std::int64_t GuardCounters::workedOn(const DateTime& now) const
{
    // Compares midnights, so a counter written on the same calendar day counts in full and any
    // other day's counter counts as 0.
    return day == now.datePart() ? daySeconds : 0;
}

std::int64_t GuardCounters::usedInWeekOf(const DateTime& now) const
{
    // The stored week start must equal the Monday midnight of the week of `now`, so last week's
    // total reads as 0.
    return weekStart == weekStartOf(now) ? weekSeconds : 0;
}

QString guardCountersPath(const QString& stateFolder, quint32 uid)
{
    return stateFolder + QStringLiteral("/time/") + QString::number(uid);
}

QByteArray guardCountersToText(const GuardCounters& counters)
{
    return "day=" + dateText(counters.day) + "\nday_seconds=" + QByteArray::number(counters.daySeconds)
        + "\nweek=" + dateText(counters.weekStart) + "\nweek_seconds=" + QByteArray::number(counters.weekSeconds)
        + "\n";
}

std::optional<GuardCounters> guardCountersFromText(const QByteArray& text)
{
    QMap<QByteArray, QByteArray> values;
    // Lines without "=", or with "=" first (an empty name), are skipped; names and values are
    // trimmed, so CR LF endings also read. A repeated name keeps its last value, because
    // QMap::insert replaces it.
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    const std::optional<DateTime> day = dateOf(values.value("day"));
    const std::optional<std::int64_t> daySeconds = secondsOf(values.value("day_seconds"));
    const std::optional<DateTime> week = dateOf(values.value("week"));
    const std::optional<std::int64_t> weekSeconds = secondsOf(values.value("week_seconds"));
    // All four values must read; unknown names are ignored.
    if (!day || !daySeconds || !week || !weekSeconds)
        return std::nullopt;
    return GuardCounters{*day, *daySeconds, *week, *weekSeconds};
}

std::optional<GuardCounters> readGuardCounters(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return guardCountersFromText(file.read(kMaximumFileSize));
}

}  // namespace keldrin::timerules
