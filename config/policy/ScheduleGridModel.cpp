/*
 * Presents the weekly ScheduleGrid as a 7-by-24 Qt table model and edits it through single toggles
 * or press-and-drag painting. The grid is stored hour-first, so cell(), data() and paintOf() all
 * index it as [hour][day], with the column as the hour and the row as the day. Painting needs its
 * calls in order: beginPainting records the value, each paintOver copies it, and endPainting drops
 * it. Every change emits dataChanged so the view repaints.
 */
#include "config/policy/ScheduleGridModel.h"

namespace keldrin::config {

ScheduleGridModel::ScheduleGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int ScheduleGridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat. A valid parent has no children, as Qt requires for table models.
    return parent.isValid() ? 0 : kScheduleDays;
}

int ScheduleGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kScheduleHours;
}

CellPaint ScheduleGridModel::paintOf(int day, int hour) const
{
    // While the colours are hidden, every cell reports Disabled, whatever its value.
    if (!coloursShown_)
        return CellPaint::Disabled;
    return grid_[static_cast<std::size_t>(hour)][static_cast<std::size_t>(day)] == 1 ? CellPaint::Forbidden
                                                                                     : CellPaint::Allowed;
}

QVariant ScheduleGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case CellValueRole:
        return grid_[static_cast<std::size_t>(index.column())][static_cast<std::size_t>(index.row())];
    case CellPaintRole:
        return static_cast<int>(paintOf(index.row(), index.column()));
    default:
        return {};
    }
}

QVariant ScheduleGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kScheduleHours ? QStringLiteral("%1").arg(section, 2, 10, QLatin1Char('0'))
                                                        : QVariant();
    static const char* const days[kScheduleDays] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "San"};
    return section >= 0 && section < kScheduleDays ? QString::fromLatin1(days[section]) : QVariant();
}

void ScheduleGridModel::setGrid(const ScheduleGrid& grid)
{
    grid_ = grid;
    // Replacing the grid signals the whole 7-by-24 range, because any cell may have changed.
    emit dataChanged(index(0, 0), index(kScheduleDays - 1, kScheduleHours - 1));
}

int& ScheduleGridModel::cell(const QModelIndex& index)
{
    return grid_[static_cast<std::size_t>(index.column())][static_cast<std::size_t>(index.row())];
}

void ScheduleGridModel::toggle(const QModelIndex& index)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return;
    int& value = cell(index);
    // Only the value 1 becomes 0. Any other value, including one loaded from text, becomes 1.
    value = value == 1 ? 0 : 1;
    emit dataChanged(index, index);
}

void ScheduleGridModel::beginPainting(const QModelIndex& index)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return;
    toggle(index);
    // The value is recorded after the toggle, so a drag paints the pressed cell's new state. For
    // example, pressing a forbidden cell makes it 0, and the drag then allows every cell it passes
    // over.
    paint_ = cell(index);
}

void ScheduleGridModel::paintOver(const QModelIndex& index)
{
    // Without an active press, nothing is painted. A cell that already holds the value is skipped
    // so no needless dataChanged is emitted.
    if (!paint_ || !checkIndex(index, CheckIndexOption::IndexIsValid) || cell(index) == *paint_)
        return;
    cell(index) = *paint_;
    emit dataChanged(index, index);
}

void ScheduleGridModel::setColoursShown(bool shown)
{
    // An unchanged setting returns early and avoids repainting all 168 cells.
    if (coloursShown_ == shown)
        return;
    coloursShown_ = shown;
    emit dataChanged(index(0, 0), index(kScheduleDays - 1, kScheduleHours - 1));
}

}  // namespace keldrin::config
