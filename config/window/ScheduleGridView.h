#pragma once

#include <QTableView>

namespace keldrin::config {

class ScheduleGridModel;

// The schedule grid (TimeGrid): 24 hour columns by 7 day rows of 22 by 15
// pixels, lines between all cells, hour labels above and day labels beside.
// Selecting a cell toggles it: a click on a cell (the current one too) or a
// move onto a cell with the keyboard; a press and drag paints every cell
// passed over with the pressed cell's new value. Cells are painted red (forbidden), blue
// (allowed) or grey (the "Work Time" check box is cleared).
class ScheduleGridView final : public QTableView {
    Q_OBJECT
public:
    explicit ScheduleGridView(ScheduleGridModel& model, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ScheduleGridModel& model_;
};

}  // namespace keldrin::config
