/*
 * Converts the weekly schedule grid to and from its text, with every cell key built by
 * scheduleCellKey. Parsing looks keys up in a table of all 168 keys built once, so only exact keys
 * of real cells are applied.
 */
#include "shared/ScheduleFormat.h"

#include "shared/TextHelpers.h"

#include <QHash>

namespace keldrin {

namespace {

struct Cell {
    int hour;
    int day;
};

const QHash<QString, Cell>& cellsByKey()
{
    // Filled once, on first use, by the immediately called lambda.
    static const QHash<QString, Cell> cells = [] {
        QHash<QString, Cell> map;
        for (int hour = 0; hour < kScheduleHours; ++hour)
            for (int day = 0; day < kScheduleDays; ++day)
                map.insert(scheduleCellKey(hour, day), Cell{hour, day});
        return map;
    }();
    return cells;
}

}  // namespace

QString scheduleCellKey(int hour, int day)
{
    // Keys cannot collide: hours 0..9 give two-digit keys and 10..23 three-digit ones, for example
    // (1, 4) gives "14" but (14, 0) gives "140".
    return QString::number(hour) + QString::number(day);
}

QString scheduleKeyAt(const DateTime& moment)
{
    // Subtracting 1 maps a dayOfWeek of 1 (Monday) .. 7 (Sunday) onto the grid's rows 0..6.
    return scheduleCellKey(moment.hour(), moment.dayOfWeek() - 1);
}

QString scheduleToText(const ScheduleGrid& grid)
{
    QString text;
    // 938 = 70 entries of 5 characters for hours 0..9 (";00=0") plus 98 entries of 6 characters
    // for hours 10..23 (";140=0"): 350 + 588.
    text.reserve(938);
    for (int hour = 0; hour < kScheduleHours; ++hour)
        for (int day = 0; day < kScheduleDays; ++day)
            text += QLatin1Char(';') + scheduleCellKey(hour, day) + QLatin1Char('=')
                + QLatin1Char(grid[hour][day] == 0 ? '0' : '1');
    return text;
}

ScheduleGrid scheduleFromText(const QString& text)
{
    const QString equals = QStringLiteral("=");
    ScheduleGrid grid{};
    for (const QString& entry : text.split(QLatin1Char(';'))) {
        if (!entry.contains(equals))
            continue;
        const auto cell = cellsByKey().constFind(TextBefore(equals, entry));
        if (cell == cellsByKey().constEnd())
            continue;
        const auto value = parseDecimalDigits(TextAfter(equals, entry));
        // A text that is not decimal digits gives an empty optional, which compares unequal to 0
        // and so sets 1, as any nonzero number does.
        grid[cell->hour][cell->day] = value == 0 ? 0 : 1;
    }
    return grid;
}

}  // namespace keldrin
