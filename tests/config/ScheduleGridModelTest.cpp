// The schedule grid model: cells, toggling, colours and the stored keys.

#include "config/policy/ScheduleGridModel.h"
#include "shared/ScheduleFormat.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>

namespace keldrin::config {
namespace {

// Row indices of the days, counting from Monday at 0 as the vertical headers show.
constexpr int kSat = 5;
constexpr int kSun = 6;

TEST(ScheduleGridModel, IsAWellBehavedTableOfDaysByHours)
{
    ScheduleGridModel model;
    // In Warning mode the tester reports broken model rules as warnings and keeps checking on each
    // change signal, so the toggle at the end is checked as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.columnCount(), 24);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("00"));
    EXPECT_EQ(model.headerData(23, Qt::Horizontal).toString(), QStringLiteral("23"));
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("Mon"));
    EXPECT_EQ(model.headerData(kSun, Qt::Vertical).toString(), QStringLiteral("San"));
    model.toggle(model.index(2, 3));
}

TEST(ScheduleGridModel, ABlueCellTurnsRedAndIsStoredAsOne)
{
    ScheduleGridModel model;
    // Model indices are (day, hour): row is the day, column is the hour.
    const QModelIndex sunday10 = model.index(kSun, 10);
    ASSERT_EQ(model.paintOf(kSun, 10), CellPaint::Allowed);

    model.toggle(sunday10);

    EXPECT_EQ(model.paintOf(kSun, 10), CellPaint::Forbidden);
    EXPECT_EQ(sunday10.data(ScheduleGridModel::CellValueRole).toInt(), 1);
    const QString text = scheduleToText(model.grid());
    // The keys in this file, 105 and 106, put hour 10 before the day indices 5 and 6. Exactly one
    // "=1" shows that the toggle changed only this cell.
    EXPECT_TRUE(text.contains(QStringLiteral(";106=1;")));
    EXPECT_EQ(text.count(QStringLiteral("=1")), 1);

    model.toggle(sunday10);
    EXPECT_EQ(model.paintOf(kSun, 10), CellPaint::Allowed);
}

TEST(ScheduleGridModel, SaturdayAndSundayAtTenHaveKeys105And106)
{
    ScheduleGridModel model;
    model.toggle(model.index(kSat, 10));
    EXPECT_TRUE(scheduleToText(model.grid()).contains(QStringLiteral(";105=1;")));
    EXPECT_TRUE(scheduleToText(model.grid()).contains(QStringLiteral(";106=0;")));
}

TEST(ScheduleGridModel, AGreyGridStillTogglesAndShowsItsColoursAgain)
{
    ScheduleGridModel model;
    model.setColoursShown(false);
    // Hiding the colours paints every cell Disabled but still changes the stored value.
    model.toggle(model.index(0, 0));
    EXPECT_EQ(model.paintOf(0, 0), CellPaint::Disabled);
    EXPECT_EQ(model.paintOf(1, 1), CellPaint::Disabled);
    // grid() is indexed [hour][day], the reverse of the model's (row, column).
    EXPECT_EQ(model.grid()[0][0], 1);

    model.setColoursShown(true);
    EXPECT_EQ(model.paintOf(0, 0), CellPaint::Forbidden);
    EXPECT_EQ(model.paintOf(1, 1), CellPaint::Allowed);
}

TEST(ScheduleGridModel, AStoredValueOtherThanOneBecomesOneWhenToggled)
{
    ScheduleGrid grid{};
    // Cell day 2 at hour 4 holds 7. It is painted Allowed, and toggling it gives 1, so any value
    // other than 1 counts as allowed.
    grid[4][2] = 7;
    ScheduleGridModel model;
    model.setGrid(grid);
    EXPECT_EQ(model.paintOf(2, 4), CellPaint::Allowed);
    model.toggle(model.index(2, 4));
    EXPECT_EQ(model.grid()[4][2], 1);
}

// A press and drag paints every cell passed over with the pressed cell's new
// value, whatever each held; without a press nothing is painted.
TEST(ScheduleGridModel, DraggingPaintsThePressedCellsNewValue)
{
    const struct {
        const char* name;
        int pressedBefore;  // the pressed cell's value before the press
        int expected;  // every cell passed over afterwards
    } cases[] = {{"forbidding", 0, 1}, {"allowing", 1, 0}};
    for (const auto& c : cases) {
        ScheduleGridModel model;
        ScheduleGrid grid{};
        grid[8][0] = c.pressedBefore;
        // In the "allowing" case this cell already holds the painted value's opposite, so it shows
        // that painting overwrites rather than toggles.
        grid[10][0] = 1;  // passed over, already forbidden
        model.setGrid(grid);

        model.beginPainting(model.index(0, 8));
        for (int hour = 9; hour <= 11; ++hour)
            model.paintOver(model.index(0, hour));
        // Moving to another day's row is still part of the same drag.
        model.paintOver(model.index(1, 11));
        model.endPainting();
        // Ignored, because the press has ended.
        model.paintOver(model.index(2, 11));

        for (const auto& [day, hour] : {std::pair{0, 8}, {0, 9}, {0, 10}, {0, 11}, {1, 11}})
            EXPECT_EQ(model.grid()[hour][day], c.expected) << c.name << " " << day << "/" << hour;
        EXPECT_EQ(model.grid()[11][2], 0) << c.name << ": painted after the press ended";
    }
}

}  // namespace
}  // namespace keldrin::config
