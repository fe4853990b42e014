// The policy being edited: loading a row, the values of an account without a
// row, and the row the controls stand for.

#include "config/policy/EditedPolicy.h"
#include "shared/ScheduleFormat.h"
#include "tests/config/ConfigTestSupport.h"

#include <gtest/gtest.h>

namespace keldrin::config {
namespace {

TEST(EditedPolicy, EveryControlSurvivesTheRowAndBack)
{
    // toRow followed by loadRow must give back every field, as judged by operator==.
    const EditedPolicy written = test::busyPolicy();
    EditedPolicy read;
    loadRow(read, toRow(written, QStringLiteral("anna")));
    EXPECT_TRUE(read == written);
}

TEST(EditedPolicy, ARowReplacesEveryListSoAccountBShowsItsOwnEmptyLists)
{
    EditedPolicy shown;
    loadRow(shown, toRow(test::busyPolicy(), QStringLiteral("A")));
    // Account A's lists are checked to be non-empty first, so an empty result below can only mean
    // that B's row replaced them.
    ASSERT_FALSE(shown.InetWhiteList.isEmpty());

    // loadRow must replace each list with the row's list, which is empty here, and not merge it
    // with what is shown.
    loadRow(shown, toRow(EditedPolicy{}, QStringLiteral("B")));

    for (const QStringList* list : {&shown.InetWhiteList, &shown.ProgsList, &shown.ProgsDenyList, &shown.ProgsInetList,
                                    &shown.FolderList, &shown.FileList})
        EXPECT_TRUE(list->isEmpty());
}

// loadNewAccountValues resets the controls to the values for a new account. LongBreak and the
// content categories keep what was shown before the reset.
TEST(EditedPolicy, AccountWithoutRowGetsTheNewAccountValuesButKeepsPauseAndCategories)
{
    EditedPolicy shown = test::busyPolicy();
    const QTime pause = shown.LongBreak;
    const ContentState categories = shown.Content;

    loadNewAccountValues(shown);

    EditedPolicy expected;  // every check box cleared, times 00:00, numbers 0, lists empty
    expected.EnableTime = true;
    expected.EnableBreak = true;
    expected.TimeBreak = QTime(1, 0);
    expected.setShowMes(true);
    expected.MesEdit = QStringLiteral("Computer is locked by Keldrin");
    expected.OtherActList = 0;
    expected.LongBreak = pause;
    expected.Content = categories;
    EXPECT_TRUE(shown == expected);
    // The schedule column of such an account is the text form of an empty grid.
    EXPECT_EQ(toRow(shown, QStringLiteral("new")).sheldueTime, scheduleToText(ScheduleGrid{}));
}

// totalWeek "120:00" splits into 120 hours and 0 minutes, and actions "4" becomes OtherActList.
// inetContent holds name$flag entries separated by ';'. The unknown XX is ignored, B1$0 clears B1
// and unnamed buttons keep their state. enabledSites splits on ';', keeps the inner space of "b b"
// and drops the empty piece after the last ';'.
TEST(EditedPolicy, RowValuesThatNeedReadingAreSplitAsStored)
{
    UserPolicy row;
    row.totalWeek = QStringLiteral("120:00");
    row.actions = QStringLiteral("4");
    row.inetContent = QStringLiteral("B7$1;XX$1;B1$0;");
    row.enabledSites = QStringLiteral("a;b b;");
    EditedPolicy shown;
    shown.Content[0] = true;  // B1, switched off by the row
    shown.Content[1] = true;  // B2, not named by the row

    loadRow(shown, row);

    EXPECT_EQ(shown.WeekH, 120);
    EXPECT_EQ(shown.WeekMin, 0);
    EXPECT_EQ(shown.OtherActList, 4);
    EXPECT_EQ(shown.InetWhiteList, (QStringList{"a", "b b"}));
    EXPECT_FALSE(shown.Content[0]);
    EXPECT_TRUE(shown.Content[1]);
    EXPECT_TRUE(shown.Content[4]);  // B7 is the fifth button
}

TEST(EditedPolicy, TheActionRadioButtonsFollowShowMessThenOtherActions)
{
    const struct {
        const char* what;
        bool showMess;
        bool otherActions;
        bool showMesChosen;
        bool otherActChosen;
    } cases[] = {
        {"lock screen", true, false, true, false},
        {"other action", false, true, false, true},
        {"both stored: the later column wins", true, true, false, true},
        {"neither stored: neither chosen", false, false, false, false},
    };
    for (const auto& c : cases) {
        UserPolicy row;
        row.showMess = c.showMess;
        row.otherActions = c.otherActions;
        EditedPolicy shown;
        loadRow(shown, row);
        EXPECT_EQ(shown.ShowMes, c.showMesChosen) << c.what;
        EXPECT_EQ(shown.OtherAct, c.otherActChosen) << c.what;
        const UserPolicy saved = toRow(shown, QStringLiteral("x"));
        EXPECT_EQ(saved.showMess, c.showMesChosen) << c.what;
        EXPECT_EQ(saved.otherActions, c.otherActChosen) << c.what;
    }
}

// Columns without a control are written empty. actions is OtherActList as text, and totalWeek
// joins WeekH 120 and WeekMin 5 as "120:05", with minutes in two digits.
TEST(EditedPolicy, ColumnsWithoutControlsAreWrittenEmpty)
{
    EditedPolicy shown = test::busyPolicy();
    const UserPolicy row = toRow(shown, QStringLiteral("anna"));
    EXPECT_EQ(row.names, QStringLiteral("anna"));
    EXPECT_TRUE(row.picMess.isEmpty());
    EXPECT_TRUE(row.disabledFiles.isEmpty());
    EXPECT_TRUE(row.disabledFileTypes.isEmpty());
    EXPECT_TRUE(row.disabledSites.isEmpty());
    EXPECT_EQ(row.actions, QStringLiteral("3"));
    EXPECT_EQ(row.totalWeek, QStringLiteral("120:05"));
}

}  // namespace
}  // namespace keldrin::config
