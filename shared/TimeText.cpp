#include "shared/TimeText.h"

#include "shared/TextHelpers.h"

#include <limits>

namespace keldrin {

int TimeTextToSeconds(const QString& text)
{
    const QString colon = QStringLiteral(":");
    const QString afterHours = TextAfter(colon, text);
    const auto hours = parseDecimalDigits(TextBefore(colon, text));
    const auto minutes = parseDecimalDigits(TextBefore(colon, afterHours));
    const auto seconds = parseDecimalDigits(QStringLiteral("00") + TextBefore(colon, TextAfter(colon, afterHours)));
    if (!hours || !minutes || !seconds)
        return 0;
    const qint64 total = qint64(*hours) * 3600 + qint64(*minutes) * 60 + *seconds;
    return total > std::numeric_limits<int>::max() ? 0 : static_cast<int>(total);
}

QString SecondsToClockText(int seconds)
{
    const int hours = seconds / 3600;
    const int minutes = seconds / 60 - hours * 60;
    const auto part = [](int value) { return value == 0 ? QStringLiteral("00") : QString::number(value); };
    return part(hours) + QLatin1Char(':') + part(minutes) + QLatin1Char(':') + part(seconds % 60);
}

}  // namespace keldrin
