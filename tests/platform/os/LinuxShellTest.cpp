#include "platform/os/LinuxShell.h"

#include <gtest/gtest.h>

namespace keldrin {
namespace {

QProcessEnvironment sessionOfRoot()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    environment.insert(QStringLiteral("XAUTHORITY"), QStringLiteral("/home/parent/.Xauthority"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/root"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("/tmp/evil.so"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/tmp/bin:/usr/bin"));
    return environment;
}

TEST(LinuxShellTest, OpensWithTheDesktopsOpenerByItsPath)
{
    const LinuxShell::Command command = LinuxShell().command(QStringLiteral("https://example.org/"), sessionOfRoot());
    EXPECT_EQ(command.program, QStringLiteral("/usr/bin/xdg-open"));
    EXPECT_EQ(command.arguments, QStringList{QStringLiteral("https://example.org/")});
    EXPECT_FALSE(command.environment) << "the process's own environment";
}

TEST(LinuxShellTest, AsTheDesktopsAccountTheOpenerRunsWithItsIdentityAndOnlyTheSessionsDisplay)
{
    const LinuxShell shell(DesktopAccount{1000, 1001, QStringLiteral("parent"), QStringLiteral("/home/parent")});
    const LinuxShell::Command command = shell.command(QStringLiteral("file:///opt/k/help/index.html"), sessionOfRoot());
    EXPECT_EQ(command.program, QStringLiteral("/usr/bin/setpriv"));
    EXPECT_EQ(command.arguments,
              QStringList({QStringLiteral("--reuid=1000"), QStringLiteral("--regid=1001"),
                           QStringLiteral("--init-groups"), QStringLiteral("--"), QStringLiteral("/usr/bin/xdg-open"),
                           QStringLiteral("file:///opt/k/help/index.html")}));
    ASSERT_TRUE(command.environment);
    const QProcessEnvironment& environment = *command.environment;
    const struct {
        const char* name;
        const char* value;  // null: not set
    } cases[] = {
        {"DISPLAY", ":0"},
        {"XAUTHORITY", "/home/parent/.Xauthority"},
        {"LANG", "de_DE.UTF-8"},
        {"HOME", "/home/parent"},
        {"USER", "parent"},
        {"XDG_RUNTIME_DIR", "/run/user/1000"},
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"LD_PRELOAD", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(environment.contains(name), c.value != nullptr);
        if (c.value) {
            EXPECT_EQ(environment.value(name), QString::fromLatin1(c.value));
        }
    }
}

}  // namespace
}  // namespace keldrin
