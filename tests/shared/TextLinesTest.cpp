// The text files the configuration program writes one item a line: their
// exact bytes, and what the enforcer's reader (the same decodeTextLines) makes
// of them.

#include "shared/TextLines.h"

#include <gtest/gtest.h>

namespace keldrin {
namespace {

TEST(TextLinesTest, LinesAreWrittenInTheNarrowestFormThatKeepsThemAndReadBackUnchanged)
{
    const struct {
        const char* name;
        QStringList lines;
        QByteArray bytes;
    } cases[] = {
        {"nothing", {}, QByteArray()},
        {"ascii", {"casino", "poker site"}, "casino\r\npoker site\r\n"},
        {"emptyLinesStay", {"", "a", ""}, "\r\na\r\n\r\n"},
        {"latin1WithoutMark", {QStringLiteral("Grüße"), QStringLiteral("café")}, "Gr\xFC\xDF" "e\r\ncaf\xE9\r\n"},
        {"otherScriptsAsUtf8WithMark",
         {QStringLiteral("казино"), QStringLiteral("café")},
         "\xEF\xBB\xBF" + QStringLiteral("казино\r\ncafé\r\n").toUtf8()},
        {"cjkAndEmoji", {QStringLiteral("赌场 🎰")}, "\xEF\xBB\xBF" + QStringLiteral("赌场 🎰\r\n").toUtf8()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeTextLines(c.lines), c.bytes) << c.name;
        EXPECT_EQ(decodeTextLines(c.bytes), c.lines) << c.name;
    }
}

}  // namespace
}  // namespace keldrin
