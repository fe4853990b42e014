// The applications of the desktop's menu, read from entry folders of our own:
// which entries count, how the program is found, which folder wins.

#include "platform/os/DesktopApplications.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace keldrin {

inline void PrintTo(const DesktopApplication& application, std::ostream* os)
{
    *os << application.name.toStdString() << " -> " << application.program.toStdString();
}

namespace {

class DesktopApplicationsTest : public ::testing::Test {
protected:
    DesktopApplicationsTest()
    {
        for (const char* folder : {"local", "system", "bin", "opt/Game Studio"})
            QDir(dir.path()).mkpath(QString::fromLatin1(folder));
        for (const char* program : {"bin/chess", "bin/xterm", "opt/Game Studio/run game", "bin/notes"}) {
            QFile file(dir.filePath(QString::fromLatin1(program)));
            file.open(QIODevice::WriteOnly);
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    void entry(const char* folder, const char* name, const QString& body)
    {
        QFile file(dir.filePath(QStringLiteral("%1/%2.desktop").arg(QLatin1String(folder), QLatin1String(name))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Desktop Entry]\nType=Application\n" + body).toUtf8());
    }

    QString path(const char* relative) const { return dir.filePath(QString::fromLatin1(relative)); }

    QTemporaryDir dir;
};

TEST_F(DesktopApplicationsTest, ListsTheEntriesWhoseProgramIsFoundSortedByName)
{
    entry("system", "chess", QStringLiteral("Name=Chess\nName[de]=Schach\nExec=chess %U\n"));
    entry("system", "studio", QStringLiteral("Name=game studio\nExec=\"%1\" --full\n").arg(path("opt/Game Studio/run game")));
    entry("system", "term", QStringLiteral("Name=Terminal\nExec=env LANG=C xterm -e top\n"));
    entry("system", "hidden", QStringLiteral("Name=Hidden\nExec=chess\nNoDisplay=true\n"));
    entry("system", "gone", QStringLiteral("Name=Gone\nExec=no-such-program\n"));
    entry("system", "relative", QStringLiteral("Name=Relative\nExec=bin/chess\n"));
    entry("system", "notes", QStringLiteral("Name=System notes\nExec=notes\n"));
    entry("local", "notes", QStringLiteral("Name=Local notes\nExec=notes\n"));
    {
        QFile link(path("system/link.desktop"));
        link.open(QIODevice::WriteOnly);
        link.write("[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.test/\n");
    }

    const QList<DesktopApplication> found =
        desktopApplications({path("local"), path("system"), path("missing")}, {path("missing"), path("bin")});

    EXPECT_EQ(found, (QList<DesktopApplication>{{QStringLiteral("Chess"), path("bin/chess")},
                                               {QStringLiteral("game studio"), path("opt/Game Studio/run game")},
                                               {QStringLiteral("Local notes"), path("bin/notes")},
                                               {QStringLiteral("Terminal"), path("bin/xterm")}}));
}

}  // namespace
}  // namespace keldrin
