// The files the list editors write: the firewall batch file's exact lines for
// the application white list, and the own-rules file as the enforcer reads it.

#include "config/policy/LineFiles.h"
#include "tests/config/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace keldrin::config {
namespace {

// Removing every program puts opmode disable first, while removing some gives delete lines only.
// Names are the text after the last '/' or '\', so the Windows path gives "mines.exe". Selections
// {2, 0} come out in list order, firefox before mines.exe.
TEST(FirewallBatch, HasTheLinesOfEachChangeOfTheWhiteList)
{
    const QString chess = QStringLiteral("/usr/games/chess");
    const QStringList three = {QStringLiteral("/usr/bin/firefox"), chess, QStringLiteral("C:\\Games\\mines.exe")};
    const struct {
        const char* name;
        QStringList lines;
        QStringList expected;
    } cases[] = {
        {"addingSwitchesTheFirewallOnAndAllowsTheProgram",
         firewallAddLines(chess),
         {"netsh firewall set opmode enable", "netsh firewall set allowedprogram \"/usr/games/chess\" chess"}},
        {"removingTheOnlyProgramSwitchesTheFirewallOff",
         firewallRemoveLines({chess}, {0}),
         {"netsh firewall set opmode disable", "netsh firewall delete allowedprogram chess"}},
        {"removingOneOfSeveralNamesItByItsFileName",
         firewallRemoveLines(three, {2}),
         {"netsh firewall delete allowedprogram mines.exe"}},
        {"removingSeveralGivesALineEachInListOrder",
         firewallRemoveLines(three, {2, 0}),
         {"netsh firewall delete allowedprogram firefox", "netsh firewall delete allowedprogram mines.exe"}},
        {"nothingSelectedNothingToDo", firewallRemoveLines(three, {}), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lines, c.expected) << c.name;

    QTemporaryDir dir;
    const QString batch = dir.filePath(QStringLiteral("a.bat"));
    // Every line is written with CR LF, the last one included.
    writeFirewallBatch(batch, firewallAddLines(chess));
    QFile file(batch);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              "netsh firewall set opmode enable\r\nnetsh firewall set allowedprogram \"/usr/games/chess\" chess\r\n");
}

TEST(OwnRules, AreReadWhenThereAndWrittenForEveryEnforcerToRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OwnContent.rules"));
    // A missing file gives nullopt, not an empty list.
    EXPECT_EQ(readOwnRules(path), std::nullopt);

    const QStringList rules = {QStringLiteral("casino"), QString(), QStringLiteral("казино")};
    // The empty middle line survives the round trip, and the file gets mode 0644 so that every
    // account can read it.
    writeOwnRules(path, rules);
    EXPECT_EQ(readOwnRules(path), rules);
    EXPECT_EQ(test::modeOf(path), 0644u);
}

}  // namespace
}  // namespace keldrin::config
