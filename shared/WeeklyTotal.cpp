/*
 * Converts the profile's weekly total between its hours:minutes text and a WeeklyTotal, using
 * TextHelpers for the split and the strict digit parsing.
 */
#include "shared/WeeklyTotal.h"

#include "shared/TextHelpers.h"

namespace keldrin {

namespace {

QString twoDigitsAtLeast(int value)
{
    const QString digits = QString::number(value);
    // Only a one-character text is padded, so 120 stays "120" and 7 becomes "07".
    return digits.size() == 1 ? QLatin1Char('0') + digits : digits;
}

}  // namespace

QString weeklyTotalToText(const WeeklyTotal& total)
{
    return twoDigitsAtLeast(total.hours) + QLatin1Char(':') + twoDigitsAtLeast(total.minutes);
}

WeeklyTotal weeklyTotalFromText(const QString& text)
{
    const QString colon = QStringLiteral(":");
    return WeeklyTotal{parseDecimalDigits(TextBefore(colon, text)).value_or(0),
                       parseDecimalDigits(TextAfter(colon, text)).value_or(0)};
}

}  // namespace keldrin
