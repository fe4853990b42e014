// The rule file format and the selection of the nine rule lists.

#include "shared/webfilter/RuleFile.h"
#include "shared/webfilter/RuleLists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace keldrin {
namespace {

// Raw rule-file bytes and the lines decodeRuleFile is expected to return.
struct FormatCase {
    const char* name;
    QByteArray bytes;
    QStringList expected;
};

// Builds a byte string from a byte-order mark followed by each UTF-16 code unit of the text, with
// the low byte first when little-endian. For ä (0x00E4), little-endian gives E4 00.
QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char low = static_cast<char>(c.unicode() & 0xFF);
        const char high = static_cast<char>(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

TEST(RuleFileTest, DecodesMarksLineEndsAndNul)
{
    // The \r\n and \n line ends let the UTF-16 cases test line splitting as well as decoding.
    const QString umlautLines = QString::fromUtf16(u"bier\r\nschnäpse\n");
    // CR LF, a lone CR and a lone LF each end a line. CR CR gives an empty line between its
    // neighbours, and a final break adds no empty line. The explicit length of 22 keeps the NUL in
    // the bytes, and decoding stops there. Blanks are not trimmed at this stage. Bytes with no
    // mark are read as Latin-1. A UTF-8 or UTF-16 mark selects that encoding, and the mark itself
    // is not part of the text.
    const FormatCase cases[] = {
        {"crLf", "casino\r\npoker\r\n", {"casino", "poker"}},
        {"loneCr", "casino\rpoker\r", {"casino", "poker"}},
        {"loneLf", "casino\npoker", {"casino", "poker"}},
        {"lastLineWithoutBreak", "casino\npoker", {"casino", "poker"}},
        {"emptyLineKept", "casino\n\npoker\n", {"casino", "", "poker"}},
        {"crCrIsTwoLines", "casino\r\rpoker", {"casino", "", "poker"}},
        {"stopsAtNul", QByteArray("casino\npo\0ker\nroulette", 22), {"casino", "po"}},
        {"blanksKeptAsStored", "  casino\t\n", {"  casino\t"}},
        {"eightBitIsLatin1", "schn\xE4pse\n", {QString::fromUtf16(u"schnäpse")}},
        {"utf8Mark", "\xEF\xBB\xBFschn\xC3\xA4pse\n", {QString::fromUtf16(u"schnäpse")}},
        {"utf16LittleEndianMark", utf16(umlautLines, true), {"bier", QString::fromUtf16(u"schnäpse")}},
        {"utf16BigEndianMark", utf16(umlautLines, false), {"bier", QString::fromUtf16(u"schnäpse")}},
        {"emptyFile", "", {}},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(decodeRuleFile(c.bytes), c.expected) << c.name;
}

// dir is declared before lists, so the folder exists before lists is built from its path.
class RuleListsTest : public ::testing::Test {
protected:
    // A failed ASSERT here leaves only this helper, not the calling test.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Each category file b1 to bN holds one line, category<n>word, and the own-rules file holds
    // ownword.
    void writeAll()
    {
        for (int n = 1; n <= RuleLists::kCategoryCount; ++n)
            write(QStringLiteral("b%1").arg(n), QStringLiteral("category%1word\n").arg(n).toLatin1());
        write(RuleLists::kOwnRulesFile, "ownword\n");
    }
    // Asks the matcher built from all loaded lists whether the text contains any rule.
    bool blocks(const char* word) { return lists.matcher().matches(QString::fromLatin1(word)); }

    QTemporaryDir dir;
    RuleLists lists{dir.path()};
};

// Each entry has the form Name$flag. Only the exact flag 1 selects a list, names are
// case-sensitive, the order of entries does not matter, and Add selects nothing. Own rules load
// whenever filtering is on. With filtering off, nothing at all loads.
TEST_F(RuleListsTest, PolicySelectsTheLists)
{
    writeAll();
    struct Case {
        const char* name;
        bool filter;
        QString content;
        std::vector<int> categoriesLoaded;  // n of the lists bn that hold their file
        bool ownLoaded;
    };
    const Case cases[] = {
        {"allFlagsOffLoadsOnlyOwnRules", true, "B1$0;B2$0;B3$0;B8$0;B7$0;B4$0;B5$0;B6$0;Add$0;", {}, true},
        {"onlyB7OnLoadsOnlyB7", true, "B1$0;B2$0;B3$0;B8$0;B7$1;B4$0;B5$0;B6$0;Add$0;", {7}, true},
        {"eachEntryLoadsItsOwnList", true, "B2$1;B8$1;B5$0;", {2, 8}, true},
        {"otherNamesLoadNothing", true, "whatever$1;b3$1;Add$1;", {}, true},
        {"flagMustBeExactlyOne", true, "B1$11;B2$true;B3;", {}, true},
        {"filterOffLoadsNothing", false, "B1$1;B2$1;", {}, false},
    };
    for (const Case& c : cases) {
        // The same lists object is reused across the cases, so each rebuild must drop the lists of
        // the previous selection.
        lists.RebuildRuleLists(c.filter, c.content);
        for (int n = 1; n <= RuleLists::kCategoryCount; ++n) {
            const bool loaded =
                std::find(c.categoriesLoaded.begin(), c.categoriesLoaded.end(), n) != c.categoriesLoaded.end();
            EXPECT_EQ(lists.CategoryList(n).size(), loaded ? 1 : 0) << c.name << " b" << n;
            // The word is embedded in longer text, so a rule matches anywhere inside it.
            EXPECT_EQ(blocks(QStringLiteral("x category%1word").arg(n).toLatin1().constData()), loaded)
                << c.name << " b" << n;
        }
        EXPECT_EQ(lists.OwnRules().size(), c.ownLoaded ? 1 : 0) << c.name;
        EXPECT_EQ(blocks("x ownword"), c.ownLoaded) << c.name;
    }
}

TEST_F(RuleListsTest, MissingFilesLeaveTheirListsEmpty)
{
    write(QStringLiteral("b2"), "violent\n");
    // Only b2 exists. The missing selected and own-rules files leave their lists empty and raise
    // no error.
    lists.RebuildRuleLists(true, QStringLiteral("B2$1;"));
    EXPECT_EQ(lists.CategoryList(2), QStringList{QStringLiteral("violent")});
    EXPECT_TRUE(lists.CategoryList(1).isEmpty());
    EXPECT_TRUE(lists.OwnRules().isEmpty());
}

TEST_F(RuleListsTest, TrimmedRuleMatchesAndLastLineWithoutBreakCounts)
{
    // Leading and trailing blanks are trimmed. The empty line adds no rule that matches
    // everything, since other.test is not blocked. poker counts even without a final break.
    write(RuleLists::kOwnRulesFile, "  \tcasino\t\r\n\r\npoker");
    lists.RebuildRuleLists(true, QString());
    EXPECT_TRUE(blocks("GET http://casino.test/"));
    EXPECT_TRUE(blocks("GET http://poker.test/"));
    EXPECT_FALSE(blocks("GET http://other.test/"));
}

TEST_F(RuleListsTest, UnchangedFilesAreNotReadAgainButChangesAreSeen)
{
    writeAll();
    const QString allOn = QStringLiteral("B1$1;B2$1;B3$1;B4$1;B5$1;B6$1;B7$1;B8$1;");
    lists.RebuildRuleLists(true, allOn);
    const int firstReads = lists.filesRead();
    // Nine reads: the eight category files plus the own-rules file.
    EXPECT_EQ(firstReads, 9);
    lists.RebuildRuleLists(true, allOn);
    // A rebuild with no file changed reads none of them again.
    EXPECT_EQ(lists.filesRead(), firstReads);

    write(RuleLists::kOwnRulesFile, "roulette\nblackjack\n");  // a new size: a new identity
    lists.RebuildRuleLists(true, allOn);
    // Only the changed own-rules file is read again, and its old word is gone.
    EXPECT_EQ(lists.filesRead(), firstReads + 1);
    EXPECT_TRUE(blocks("x blackjack"));
    EXPECT_FALSE(blocks("x ownword"));

    // A file removed since the last rebuild leaves its list empty.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("b5"))));
    lists.RebuildRuleLists(true, allOn);
    EXPECT_TRUE(lists.CategoryList(5).isEmpty());
    EXPECT_FALSE(blocks("x category5word"));

    // Deselecting B1 drops its words, and selecting it again brings them back.
    lists.RebuildRuleLists(true, QStringLiteral("B1$0;B2$1;B3$1;B4$1;B5$1;B6$1;B7$1;B8$1;"));  // selection changed
    EXPECT_FALSE(blocks("x category1word"));
    lists.RebuildRuleLists(true, allOn);
    EXPECT_TRUE(blocks("x category1word"));
}

// The rewrite keeps the size and the inode, and the access and modification times are put back
// afterwards. Only the change time differs, so the file's identity must include it for the new
// word to be seen.
TEST_F(RuleListsTest, FileRewrittenInPlaceWithItsOldSizeAndTimeIsReadAgain)
{
    write(RuleLists::kOwnRulesFile, "ownword\n");
    lists.RebuildRuleLists(true, QString());
    ASSERT_TRUE(blocks("x ownword"));
    const QByteArray path = QFile::encodeName(dir.filePath(RuleLists::kOwnRulesFile));
    struct ::stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);

    // File times come from a coarse clock: wait (bounded) until it has moved on,
    // so the rewrite gets a change time of its own.
    const QByteArray probe = QFile::encodeName(dir.filePath(QStringLiteral("probe")));
    struct ::stat probed {};
    // Rewrites a scratch file until its change time differs from the rule file's, bounded to
    // 100000 tries.
    for (int i = 0; i < 100000; ++i) {
        write(QStringLiteral("probe"), "x");
        ASSERT_EQ(::stat(probe.constData(), &probed), 0);
        if (probed.st_ctim.tv_sec != before.st_ctim.tv_sec || probed.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            break;
    }
    write(RuleLists::kOwnRulesFile, "newword\n");  // same size, same inode
    // Element 0 is the access time and element 1 the modification time. Setting them still moves
    // the change time on.
    const struct ::timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    struct ::stat after {};
    ASSERT_EQ(::stat(path.constData(), &after), 0);
    // These checks make sure the change time is the only thing that can reveal the rewrite.
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_ino, before.st_ino);

    lists.RebuildRuleLists(true, QString());
    EXPECT_TRUE(blocks("x newword"));
    EXPECT_FALSE(blocks("x ownword"));
}

TEST_F(RuleListsTest, UnreadableFileThrowsAndKeepsTheListsBeforeIt)
{
    writeAll();
    // A regular file whose reading fails for every user, root included.
    const QString b3 = dir.filePath(QStringLiteral("b3"));
    ASSERT_TRUE(QFile::remove(b3));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), b3));
    // The unreadable b3 throws RuleFileError. b1 and b2, read before it, keep their rules. b3 and
    // the own rules, read after it, stay empty.
    EXPECT_THROW(lists.RebuildRuleLists(true, QStringLiteral("B1$1;B2$1;B3$1;")), RuleFileError);
    EXPECT_EQ(lists.CategoryList(2).size(), 1);
    EXPECT_TRUE(lists.CategoryList(3).isEmpty());
    EXPECT_TRUE(lists.OwnRules().isEmpty());

    ASSERT_TRUE(QFile::remove(b3));
    write(QStringLiteral("b3"), "category3word\n");
    // Once b3 is readable again, the same selection loads b3 and the own rules.
    lists.RebuildRuleLists(true, QStringLiteral("B1$1;B2$1;B3$1;"));
    EXPECT_EQ(lists.CategoryList(3).size(), 1);
    EXPECT_EQ(lists.OwnRules().size(), 1);
}

}  // namespace
}  // namespace keldrin
