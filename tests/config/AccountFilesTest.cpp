// Files made for an account: the log database from the template and the user
// hive, owned by the account with mode 0600. Runs as root, like zrnkd.

#include "config/profile/AccountFiles.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::config {
namespace {

// An account other than root that exists on every Debian machine.
const QString kAccount = QStringLiteral("nobody");

uid_t ownerOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_uid;
}

TEST(AccountFiles, MissingLogDatabaseIsCopiedFromTheTemplateForTheAccountAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to an account needs root";
    test::TempProgramFolder program;
    const AccountFiles files(program.folder());

    ASSERT_TRUE(files.ensureLogDatabase(kAccount));
    ASSERT_TRUE(files.ensureHive(kAccount));

    const QString log = program.file("Log/Log_nobody.mdb");
    EXPECT_EQ(files.logDatabasePath(kAccount), log);
    QFile copy(log), source(program.file("Log.mdb"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), source.readAll());
    const uid_t nobody = ::getpwnam("nobody")->pw_uid;
    for (const QString& path : {log, program.file("Registry/HKCU/nobody.reg")}) {
        EXPECT_EQ(test::modeOf(path), 0600u) << path.toStdString();
        EXPECT_EQ(ownerOf(path), nobody) << path.toStdString();
    }
}

TEST(AccountFiles, AnExistingLogDatabaseIsLeftAsItIs)
{
    test::TempProgramFolder program;
    const AccountFiles files(program.folder());
    const QString log = program.file("Log/Log_anna.mdb");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();

    EXPECT_TRUE(files.ensureLogDatabase(QStringLiteral("anna")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
}

TEST(AccountFiles, WithoutTemplateTheLogDatabaseCannotBeMade)
{
    test::TempProgramFolder program;
    QFile::remove(program.file("Log.mdb"));
    EXPECT_FALSE(AccountFiles(program.folder()).ensureLogDatabase(QStringLiteral("anna")));
    EXPECT_FALSE(QFile::exists(program.file("Log/Log_anna.mdb")));
}

}  // namespace
}  // namespace keldrin::config
