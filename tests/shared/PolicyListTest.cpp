/*
 * Checks ListToText, which ends every item with ';', and TextToList, which splits the text back.
 * splitPolicyItems must split exactly the same way. Only the single empty piece after a final
 * separator is dropped, so empty items and items with blanks survive a round trip.
 */
#include "shared/PolicyList.h"

#include <gtest/gtest.h>

namespace keldrin {
namespace {

TEST(PolicyList, ListToTextEndsEveryItemWithASeparator)
{
    EXPECT_EQ(ListToText({"a", "b", "c"}), "a;b;c;");
    EXPECT_EQ(ListToText({}), "");
    EXPECT_EQ(ListToText({"/opt/Program Files/app one"}), "/opt/Program Files/app one;");
}

TEST(PolicyList, TextToListDropsOnlyTheEmptyPieceAfterTheFinalSeparator)
{
    const struct {
        const char* name;
        QString text;
        QStringList items;
    } cases[] = {
        {"two items", "a;b;", {"a", "b"}},
        {"empty text", "", {}},
        {"path with blanks", "/opt/Program Files/App/app;", {"/opt/Program Files/App/app"}},
        {"blanks kept", " a ; b;", {" a ", " b"}},
        {"no final separator", "a;b", {"a", "b"}},
        {"leading empty piece", ";a;", {"", "a"}},
        {"empty piece inside", "a;;b;", {"a", "", "b"}},
        {"a single empty item", ";", {""}},
        {"schedule text", ";00=0;01=1", {"", "00=0", "01=1"}},
    };
    // The schedule-text row shows that the splitter also gets text that starts with a separator
    // and has none at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextToList(c.text), c.items);
        EXPECT_EQ(splitPolicyItems(c.text), c.items);
    }
}

TEST(PolicyList, ListsSurviveARoundTrip)
{
    const QStringList lists[] = {
        {}, {"example.org"}, {"", "b"}, {"a", ""}, {"/usr/bin/some game", "C:\\Program Files\\x.exe", "  "},
    };
    for (const QStringList& items : lists) {
        SCOPED_TRACE(items.join(QLatin1Char('|')).toStdString());
        // For example, {"a", ""} is written as "a;;". Its last empty piece is dropped once, which
        // leaves the empty item in place.
        EXPECT_EQ(TextToList(ListToText(items)), items);
    }
}

}  // namespace
}  // namespace keldrin
