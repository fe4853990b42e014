/*
 * Draws the schedule grid over a ScheduleGridModel and turns mouse and keyboard input into the
 * model's calls. A delegate fills each cell with the colour of the value the model gives under
 * CellPaintRole, and the view fixes every cell's size so the whole grid fits with no scroll bars.
 * A left press on a cell calls beginPainting, each left-button drag calls paintOver, and any
 * release calls endPainting, so the model sees a start, any number of paintOver calls, then an
 * end. A keyboard move onto another cell calls toggle on it.
 */
#include "config/window/ScheduleGridView.h"

#include "config/policy/ScheduleGridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace keldrin::config {

namespace {

QColor colourOf(CellPaint paint)
{
    switch (paint) {
    case CellPaint::Forbidden:
        return QColor(255, 0, 0);
    case CellPaint::Disabled:
        return QColor(128, 128, 128);
    case CellPaint::Allowed:
        break;
    }
    // Allowed, and any value outside the three named ones, falls through to blue.
    return QColor(0, 0, 255);
}

// Fills a cell with the colour of its value; no text, no selection highlight.
class CellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto paint = static_cast<CellPaint>(index.data(ScheduleGridModel::CellPaintRole).toInt());
        // Only the rectangle is filled and the base paint is never called, so no text, focus frame
        // or highlight is drawn.
        painter->fillRect(option.rect, colourOf(paint));
    }
};

constexpr int kCellWidth = 22;
constexpr int kCellHeight = 15;

}  // namespace

ScheduleGridView::ScheduleGridView(ScheduleGridModel& model, QWidget* parent) : QTableView(parent), model_(model)
{
    setObjectName(QStringLiteral("TimeGrid"));
    setModel(&model);
    setItemDelegate(new CellDelegate(this));
    // With no selection and no editing, cells change only through the model calls made by the
    // event handlers below.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The minimum equals the default so a larger style minimum cannot widen the cells past 22 by
    // 15.
    horizontalHeader()->setMinimumSectionSize(kCellWidth);
    verticalHeader()->setMinimumSectionSize(kCellHeight);
    horizontalHeader()->setDefaultSectionSize(kCellWidth);
    verticalHeader()->setDefaultSectionSize(kCellHeight);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    QFont small = font();
    // The labels are drawn at 85 percent of the font size: a 10-point font gives 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    horizontalHeader()->setFont(small);
    verticalHeader()->setFont(small);
    // The whole grid shows, without scrolling.
    const int width = verticalHeader()->sizeHint().width() + kCellWidth * model.columnCount() + 2 * frameWidth();
    const int height = horizontalHeader()->sizeHint().height() + kCellHeight * model.rowCount() + 2 * frameWidth();
    setFixedSize(width, height);
}

void ScheduleGridView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex cell = indexAt(event->position().toPoint());
    // Other buttons, and presses outside the cells, keep the base behaviour.
    if (event->button() != Qt::LeftButton || !cell.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    // The clicked cell becomes current, so a later arrow key moves from it and keyPressEvent
    // compares against it.
    setCurrentIndex(cell);
    model_.beginPainting(cell);
    // The base handler is not called, so the press starts no selection or drag of its own.
    event->accept();
}

void ScheduleGridView::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging paints the cells passed over; it selects no range.
    if (event->buttons().testFlag(Qt::LeftButton))
        model_.paintOver(indexAt(event->position().toPoint()));
    // Accepted even without a button, and the base is never called, so moves start nothing in the
    // view.
    event->accept();
}

void ScheduleGridView::mouseReleaseEvent(QMouseEvent* event)
{
    // Every release ends painting, whichever button it is, before the base handler runs.
    model_.endPainting();
    QTableView::mouseReleaseEvent(event);
}

void ScheduleGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent; without
    // forwarding, that click would not toggle.
    mousePressEvent(event);  // the second click of a double click toggles again
}

void ScheduleGridView::keyPressEvent(QKeyEvent* event)
{
    // The base handler moves the current cell; a cell is toggled only when the move landed on a
    // different valid cell. Pressing Right in the last column leaves the current cell as it was,
    // so nothing toggles.
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after != before)
        model_.toggle(after);
}

}  // namespace keldrin::config
