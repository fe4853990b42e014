/*
 * Turns report cell values into text for the list and for exported files. textOf picks the text by
 * the value's type and the column kind and leaves date formatting to a callback: displayText
 * passes one built on a locale, isoText one with fixed forms. durationText serves both for
 * Duration columns.
 */
#include "config/stats/ReportTable.h"

#include "platform/DateTime.h"

#include <cmath>

namespace keldrin::config {

namespace {

// The text of a number in its column's kind; `dateText` formats a day number.
template <typename DateFormatter>
QString textOf(const ReportValue& value, ColumnKind kind, DateFormatter dateText)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* integer = std::get_if<qint64>(&value))
        return kind == ColumnKind::Duration ? durationText(*integer) : QString::number(*integer);
    // A double in a DateTime or Date column is read as a day number; in other columns it prints
    // with up to 15 significant digits, so 2.5 gives "2.5".
    if (const auto* days = std::get_if<double>(&value)) {
        if (kind == ColumnKind::DateTime || kind == ColumnKind::Date)
            return dateText(DateTime(*days).toQDateTime(), kind == ColumnKind::Date);
        return QString::number(*days, 'g', 15);
    }
    return {};
}

}  // namespace

QString durationText(qint64 seconds)
{
    const QLatin1Char zero('0');
    const QString sign = seconds < 0 ? QStringLiteral("-") : QString();
    // For -3725: magnitude 3725, so 1 hour, 2 minutes and 5 seconds give "-01:02:05". Width 2 is
    // only a minimum: 360000 seconds give "100:00:00".
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    return sign
        + QStringLiteral("%1:%2:%3")
              .arg(magnitude / 3600, 2, 10, zero)
              .arg(magnitude / 60 % 60, 2, 10, zero)
              .arg(magnitude % 60, 2, 10, zero);
}

QString displayText(const ReportValue& value, ColumnKind kind, const QLocale& locale)
{
    return textOf(value, kind, [&locale](const QDateTime& at, bool dateOnly) {
        // The date follows the locale; the time is always 24-hour "HH:mm:ss", whatever the
        // locale's own time format.
        const QString date = locale.toString(at.date(), QLocale::ShortFormat);
        return dateOnly ? date : date + QLatin1Char(' ') + at.time().toString(QStringLiteral("HH:mm:ss"));
    });
}

QString isoText(const ReportValue& value, ColumnKind kind)
{
    return textOf(value, kind, [](const QDateTime& at, bool dateOnly) {
        return at.toString(dateOnly ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    });
}

}  // namespace keldrin::config
