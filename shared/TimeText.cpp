/*
 * Converts between clock-style duration texts and whole seconds, using TextHelpers for the
 * splitting and the strict digit parsing.
 */
#include "shared/TimeText.h"

#include "shared/TextHelpers.h"

#include <algorithm>
#include <limits>

namespace keldrin {

int TimeTextToSeconds(const QString& text)
{
    const QString colon = QStringLiteral(":");
    const QString afterHours = TextAfter(colon, text);
    const auto hours = parseDecimalDigits(TextBefore(colon, text));
    const auto minutes = parseDecimalDigits(TextBefore(colon, afterHours));
    // The "00" prefix lets a missing seconds part parse as 0 while a sign still fails. "1:30"
    // gives "00", and "1:30:15" gives "0015".
    const auto seconds = parseDecimalDigits(QStringLiteral("00") + TextBefore(colon, TextAfter(colon, afterHours)));
    if (!hours || !minutes || !seconds)
        return 0;
    // The sum is taken in qint64, so large hours cannot overflow before the range check.
    const qint64 total = qint64(*hours) * 3600 + qint64(*minutes) * 60 + *seconds;
    return total > std::numeric_limits<int>::max() ? 0 : static_cast<int>(total);
}

QString SecondsToClockText(int seconds)
{
    seconds = std::max(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace keldrin
