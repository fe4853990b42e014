// Registering the enforcer to start at every log-on.

#include "config/profile/StartupRegistration.h"
#include "platform/registry/Registry.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace keldrin::config {
namespace {

TEST(StartupRegistration, WritesTheRunValueAndAnAutostartEntryForThisFolder)
{
    test::TempProgramFolder program;
    QTemporaryDir autostart;
    // The registry is kept in a file inside the temporary program folder.
    Registry registry(program.file("Registry"), QStringLiteral("root"));
    // An earlier version named a companion program that is not delivered.
    registry.writeString(RegistryRoot::LocalMachine, StartupRegistration::kRunKey, QStringLiteral("WKDNOE"),
                         program.file("wkdnwatch"));
    // The xdg/autostart folder does not exist yet in the temporary directory, so registerEnforcer
    // has to create it before writing the entry.
    const StartupRegistration registration(program.folder(), autostart.filePath(QStringLiteral("xdg/autostart")));

    registration.registerEnforcer(registry);
    // The second call finds the entry and Run value already there and must still succeed.
    registration.registerEnforcer(registry);  // every start writes them again

    EXPECT_EQ(registry.readString(RegistryRoot::LocalMachine, StartupRegistration::kRunKey, QStringLiteral("KDNOE")),
              program.file("kdnwatch"));
    EXPECT_EQ(registry.readString(RegistryRoot::LocalMachine, StartupRegistration::kRunKey, QStringLiteral("WKDNOE")),
              std::nullopt);
    QFile entry(registration.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(entry.readAll()), autostartEntryText(program.file("kdnwatch")));
    // The entry must end up with mode 0644.
    EXPECT_EQ(test::modeOf(registration.entryPath()), 0644u);
}

// An installed package links the entry to the program folder's copy: the
// entry is written through the link, which stays (the package removes it).
TEST(StartupRegistration, WritesThroughALinkedEntryAndKeepsTheLink)
{
    test::TempProgramFolder program;
    QTemporaryDir autostart;
    Registry registry(program.file("Registry"), QStringLiteral("root"));
    const StartupRegistration registration(program.folder(), autostart.path());
    // The shipped entry names another path, so the test can tell that it was rewritten.
    const QString shipped = program.file("kdnwatch.desktop");
    {
        QFile file(shipped);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(autostartEntryText(QStringLiteral("/elsewhere/kdnwatch")).toUtf8());
    }
    ASSERT_TRUE(QFile::link(shipped, registration.entryPath()));

    // Writing follows the link, so the shipped file gets this folder's kdnwatch path while the
    // link itself stays in place.
    registration.registerEnforcer(registry);

    EXPECT_EQ(QFileInfo(registration.entryPath()).symLinkTarget(), shipped);
    QFile entry(shipped);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(entry.readAll()), autostartEntryText(program.file("kdnwatch")));
    EXPECT_EQ(test::modeOf(shipped), 0644u);
}

TEST(StartupRegistration, TheExecLineQuotesThePathAsDesktopEntriesRequire)
{
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/keldrin/kdnwatch", R"(Exec="/opt/keldrin/kdnwatch")"},
        {"/opt/Kel drin/kdnwatch", R"(Exec="/opt/Kel drin/kdnwatch")"},
        {R"(/opt/a"b/kdnwatch)", R"(Exec="/opt/a\\"b/kdnwatch")"},
        {"/opt/$HOME/kdnwatch", R"(Exec="/opt/\\$HOME/kdnwatch")"},
        {R"(/opt/a\b/kdnwatch)", R"(Exec="/opt/a\\\\b/kdnwatch")"},
        {"/opt/100%/kdnwatch", R"(Exec="/opt/100%%/kdnwatch")"},
    };
    for (const auto& c : cases) {
        const QString text = autostartEntryText(QString::fromLatin1(c.path));
        // The expected line is framed by newlines, so it must match a whole line, not just part of
        // one.
        EXPECT_TRUE(text.contains(QLatin1Char('\n') + QString::fromLatin1(c.exec) + QLatin1Char('\n')))
            << c.path << "\n"
            << text.toStdString();
    }
}

TEST(StartupRegistration, AnAutostartFolderThatCannotBeWrittenIsReported)
{
    test::TempProgramFolder program;
    QTemporaryDir dir;
    // A plain file stands where the autostart folder should be, so the folder cannot be created or
    // written into.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Registry registry(program.file("Registry"), QStringLiteral("root"));
    const StartupRegistration registration(program.folder(), blocker.fileName());  // a file, not a folder

    EXPECT_THROW(registration.registerEnforcer(registry), AutostartError);
}

}  // namespace
}  // namespace keldrin::config
