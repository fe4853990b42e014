/*
 * Checks the conversion between the nine content-filter buttons and their settings text.
 * contentButtons() fixes the editor order and captions. ContentToText writes every button as
 * name$flag; in that order. TextToContent changes only the buttons it finds by exact name with a
 * flag of exactly 0 or 1, and it never sets the Add button down.
 */
#include "shared/ContentCategories.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace keldrin {
namespace {

// Each button in editor order is written as name$flag;, where 1 means down. Only the fourth and
// fifth buttons, B8 and B7, are up, which matches the false entries of the state below.
const QString kPoliticsAndGamesOff = QStringLiteral("B1$1;B2$1;B3$1;B8$0;B7$0;B4$1;B5$1;B6$1;Add$0;");
const ContentState kPoliticsAndGamesOffState = {true, true, true, false, false, true, true, true, false};

TEST(ContentCategories, ButtonsAreInEditorOrder)
{
    QStringList names;
    for (const ContentButton& button : contentButtons())
        names << button.name;
    EXPECT_EQ(names.join(QLatin1Char(',')), "B1,B2,B3,B8,B7,B4,B5,B6,Add");
    // Index 3 is B8, the fourth button in editor order. The doubled ampersand shows a literal & in
    // a Qt caption rather than a shortcut marker.
    EXPECT_EQ(contentButtons()[3].caption, "Politics && News Off");
    EXPECT_EQ(contentButtons()[kAddContentButton].caption, "Add own filter");
}

TEST(ContentCategories, WriterListsEveryButtonAndAddAlwaysUp)
{
    EXPECT_EQ(ContentToText(kPoliticsAndGamesOffState), kPoliticsAndGamesOff);
    ContentState allDown;
    allDown.fill(true);
    // Even when every element of the state is true, Add is still written as 0.
    EXPECT_EQ(ContentToText(allDown), "B1$1;B2$1;B3$1;B8$1;B7$1;B4$1;B5$1;B6$1;Add$0;");
    EXPECT_EQ(ContentToText(ContentState{}), "B1$0;B2$0;B3$0;B8$0;B7$0;B4$0;B5$0;B6$0;Add$0;");
}

TEST(ContentCategories, ReaderSetsNamedButtonsAndLeavesTheRest)
{
    ContentState state{};
    TextToContent(kPoliticsAndGamesOff, state);
    EXPECT_EQ(state, kPoliticsAndGamesOffState);

    const struct {
        const char* name;
        QString text;
        ContentState expected;  // starting from B1 and B2 down, the rest up
    } cases[] = {
        {"unnamed buttons keep their state", "B3$1;", {true, true, true, false, false, false, false, false, false}},
        {"up", "B1$0;", {false, true, false, false, false, false, false, false, false}},
        {"unknown name", "B9$1;b3$1;", {true, true, false, false, false, false, false, false, false}},
        {"flag neither 0 nor 1",
         "B1$true;B2$;B3$ 1;B4;",
         {true, true, false, false, false, false, false, false, false}},
        {"Add never goes down", "Add$1;", {true, true, false, false, false, false, false, false, false}},
        {"text after a second $ is part of the flag",
         "B8$1$0;",
         {true, true, false, false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from this same state. The "unknown name" row shows that names match
        // case-sensitively, because b3 leaves B3 up.
        ContentState current = {true, true, false, false, false, false, false, false, false};
        TextToContent(c.text, current);
        EXPECT_EQ(current, c.expected);
    }
}

}  // namespace
}  // namespace keldrin
