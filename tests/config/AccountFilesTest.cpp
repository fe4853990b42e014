// Files made for an account: the log database from the template and the user
// hive, owned by the account with mode 0600, whatever the account (or another)
// left at their names. Runs as root, like zrnkd.

#include "config/profile/AccountFiles.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_uid;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AccountFiles, MissingFilesAreMadeForTheAccountAloneTheLogFromTheTemplate)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to an account needs root";
    test::TempProgramFolder program;
    const AccountFiles files(program.folder());

    EXPECT_TRUE(files.ensureLogDatabase(kAccount).made);
    EXPECT_TRUE(files.ensureHive(kAccount).made);

    const QString log = program.file("Log/Log_nobody.mdb");
    EXPECT_EQ(files.logDatabasePath(kAccount), log);
    EXPECT_EQ(contentOf(log), contentOf(program.file("Log.mdb")));
    const uid_t nobody = ::getpwnam("nobody")->pw_uid;
    for (const QString& path : {log, program.file("Registry/HKCU/nobody.reg")}) {
        EXPECT_EQ(test::modeOf(path), 0600u) << path.toStdString();
        EXPECT_EQ(ownerOf(path), nobody) << path.toStdString();
    }
}

// The child replaced its log and its hive by links to root-only paths before
// the parent selected it: nothing is made at the links' targets, nothing given
// away, and the child gets files of its own.
TEST(AccountFiles, LinksLeftAtTheAccountsFilesAreMovedAsideNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to an account needs root";
    test::TempProgramFolder program;
    const uid_t nobody = ::getpwnam("nobody")->pw_uid;
    const QString preload = program.file("etc/ld.so.preload");
    const QString shadow = program.file("etc/shadow");
    QDir().mkpath(program.file("etc"));
    QFile secret(shadow);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("root:secret");
    secret.close();
    const std::pair<QString, QString> links[] = {{program.file("Log/Log_nobody.mdb"), preload},
                                                 {program.file("Registry/HKCU/nobody.reg"), shadow}};
    for (const auto& [link, target] : links) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), nobody, nobody), 0);
    }

    const AccountFiles files(program.folder());
    EXPECT_EQ(files.ensureLogDatabase(kAccount).movedAside, links[0].first + QStringLiteral(".foreign-1"));
    EXPECT_EQ(files.ensureHive(kAccount).movedAside, links[1].first + QStringLiteral(".foreign-1"));

    EXPECT_FALSE(QFile::exists(preload));
    EXPECT_EQ(ownerOf(shadow), 0u);
    EXPECT_EQ(contentOf(shadow), QByteArray("root:secret"));
    for (const auto& [link, target] : links) {
        EXPECT_EQ(ownerOf(link), nobody);
        EXPECT_EQ(test::modeOf(link), 0600u);
        EXPECT_TRUE(QFileInfo(link + QStringLiteral(".foreign-1")).isSymLink()) << "kept for the parent";
    }
    EXPECT_EQ(contentOf(links[0].first), contentOf(program.file("Log.mdb")));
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

    EXPECT_FALSE(files.ensureLogDatabase(QStringLiteral("anna")).made);
    EXPECT_EQ(contentOf(log), QByteArray("kept"));
}

TEST(AccountFiles, WithoutTemplateTheLogDatabaseCannotBeMade)
{
    test::TempProgramFolder program;
    QFile::remove(program.file("Log.mdb"));
    EXPECT_THROW(AccountFiles(program.folder()).ensureLogDatabase(QStringLiteral("anna")), SharedFolderError);
    EXPECT_FALSE(QFile::exists(program.file("Log/Log_anna.mdb")));
}

}  // namespace
}  // namespace keldrin::config
