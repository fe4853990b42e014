#pragma once

#include "shared/ScheduleFormat.h"

#include <QAbstractTableModel>

#include <optional>

namespace keldrin::config {

// How a schedule cell is painted.
enum class CellPaint {
    Allowed,  // blue (0, 0, 255): the cell's value is not 1
    Forbidden,  // red (255, 0, 0): the cell's value is 1
    Disabled,  // grey (128, 128, 128): the "Work Time" check box is not ticked
};

// The weekly schedule as a table: 7 rows (days, "Mon" .. "San", Monday to
// Sunday) by 24 columns (hours, "00" .. "23"). A cell holds 0 (work allowed)
// or 1 (forbidden). The view paints each cell from CellPaintRole and changes
// cells through toggle() and the painting calls; nothing here knows about
// widgets.
class ScheduleGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        CellValueRole = Qt::UserRole + 1,  // int: the cell's value
        CellPaintRole,  // int: a CellPaint
    };

    explicit ScheduleGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const ScheduleGrid& grid() const { return grid_; }
    void setGrid(const ScheduleGrid& grid);

    // Flips a cell: 1 becomes 0, anything else becomes 1. Works whether or not
    // the colours are shown.
    void toggle(const QModelIndex& index);

    // Painting, as a paint tool does: a press flips its cell, and every cell
    // the drag then passes over gets the pressed cell's new value, until the
    // press ends. A cell passed over without a press is left alone.
    void beginPainting(const QModelIndex& index);
    void paintOver(const QModelIndex& index);
    void endPainting() { paint_.reset(); }

    // Whether the cells show their value's colour (the "Work Time" check box is
    // ticked) or all grey.
    bool coloursShown() const { return coloursShown_; }
    void setColoursShown(bool shown);

    CellPaint paintOf(int day, int hour) const;

private:
    int& cell(const QModelIndex& index);

    ScheduleGrid grid_{};
    bool coloursShown_ = true;
    std::optional<int> paint_;  // the value a drag paints, while a press lasts
};

}  // namespace keldrin::config
