// Reports read by a process with the account's rights (zrnkd itself as the
// report reader): the same report as one read in this process, nothing left
// beside the log that the account cannot write, nothing read that the
// account could not read, and every failure of the reader an error.

#include "config/stats/AccountReportReader.h"
#include "config/stats/LogReports.h"
#include "config/stats/RecentDocuments.h"
#include "tests/config/stats/StatsTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::config {
namespace {

constexpr uid_t kAccountUid = 4242;
constexpr gid_t kAccountGid = 4242;

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

class AccountReportReaderTest : public ::testing::Test {
protected:
    AccountReportReaderTest()
    {
        log.site(QStringLiteral("kid"), test::at(3, 3, 10, 0), QStringLiteral("a.test"));
        log.site(QStringLiteral("kid"), test::at(3, 3, 10, 1), QStringLiteral("a.test"));
        // An old log: the reader adds the indexes, as the account.
        log.connection().executeScript(QStringLiteral("DROP INDEX INETLOG_USERNAME_DATETIME"));
        log.connection().close();
        // The program folder as installed: readable by all, "Log" writable by all.
        ::chmod(QFile::encodeName(log.folder().path()).constData(), 0755);
        ::chmod(QFile::encodeName(log.folder().file(QStringLiteral("Log"))).constData(), 01777);
        ::chmod(QFile::encodeName(home.path()).constData(), 0755);
        giveToAccount(log.path());
    }

    void giveToAccount(const QString& path) const
    {
        if (runsAsRoot()) {
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), kAccountUid, kAccountGid), 0);
        }
    }

    AccountReportReader reader(const QString& program = QStringLiteral(ZRNKD_PATH))
    {
        return AccountReportReader(program, log.folder().folder(), [this](const QString& account) {
            return account == QLatin1String("kid")
                ? std::optional<AccountIdentity>({kAccountUid, kAccountGid, home.path()})
                : account == QLatin1String("root") ? std::optional<AccountIdentity>({0, 0, QStringLiteral("/root")})
                                                   : std::nullopt;
        });
    }

    static ReportRequest request(ReportKind kind, const QString& account = QStringLiteral("kid"))
    {
        return {kind, account, QDate(2026, 3, 1), QDate(2026, 3, 31)};
    }

    static QString failureOf(AccountReportReader reader, const ReportRequest& request)
    {
        try {
            reader.read(request);
        } catch (const ReportError& error) {
            return error.message();
        }
        return QStringLiteral("(read)");
    }

    test::StatsLog log;
    QTemporaryDir home;
};

TEST_F(AccountReportReaderTest, TheReportIsTheOneReadInThisProcessAndTheFilesBesideTheLogAreTheAccounts)
{
    const ReportTable table = reader().read(request(ReportKind::SiteRate));

    EXPECT_EQ(table.columns.at(0).caption, QStringLiteral("Visits"));
    EXPECT_EQ(table.rows, (QList<QList<ReportValue>>{{qint64(2), QStringLiteral("a.test")}}));
    Connection connection(log.clock());
    connection.open(logdb::connectionText(log.path()), OpenMode::ReadOnly);
    EXPECT_EQ(addReportIndexes(connection), QStringList()) << "the reader added no index";
    if (!runsAsRoot())
        return;
    for (const QString& name : QDir(log.folder().file(QStringLiteral("Log"))).entryList(QDir::Files | QDir::Hidden)) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(log.folder().file(QStringLiteral("Log/") + name)).constData(), &status), 0);
        EXPECT_EQ(status.st_uid, kAccountUid) << name.toStdString();
    }
}

TEST_F(AccountReportReaderTest, TheRecentDocumentsAreThoseOfTheSelectedAccount)
{
    QDir().mkpath(home.path() + QStringLiteral("/.local/share"));
    QFile list(recentlyUsedListPath(home.path()));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(R"(<xbel version="1.0"><bookmark href="file:///home/kid/homework.odt"/></xbel>)");
    list.close();
    list.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    for (const QString& path :
         {home.path() + QStringLiteral("/.local"), home.path() + QStringLiteral("/.local/share"), list.fileName()})
        giveToAccount(path);

    EXPECT_EQ(reader().read(request(ReportKind::RecentDocs)).rows,
              (QList<QList<ReportValue>>{{QStringLiteral("/home/kid/homework.odt"), QString()}}));
}

TEST_F(AccountReportReaderTest, WhatTheReaderCannotDeliverIsAnError)
{
    EXPECT_EQ(failureOf(reader(), request(ReportKind::SiteRate, QStringLiteral("nobody-here"))),
              QStringLiteral("there is no account named \"nobody-here\""));
    EXPECT_TRUE(failureOf(reader(QStringLiteral("/nonexistent/zrnkd")), request(ReportKind::SiteRate))
                    .startsWith(QStringLiteral("cannot start the report reader")));
    EXPECT_EQ(failureOf(reader(QStringLiteral("/bin/echo")), request(ReportKind::SiteRate)),
              QStringLiteral("the report reader's answer is malformed"));
    EXPECT_TRUE(failureOf(reader(QStringLiteral("/bin/false")), request(ReportKind::SiteRate))
                    .startsWith(QStringLiteral("the report reader ended without a report")));
    log.folder().runSql(log.path(), QStringLiteral("DROP TABLE INETLOG"));
    EXPECT_TRUE(failureOf(reader(), request(ReportKind::SiteRate)).contains(QStringLiteral("no such table")));
}

TEST_F(AccountReportReaderTest, AsRootNothingIsReadWithMoreThanTheAccountsRights)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "taking an account's rights needs root";
    EXPECT_EQ(::chown(QFile::encodeName(log.path()).constData(), 0, 0), 0);
    EXPECT_EQ(::chmod(QFile::encodeName(log.path()).constData(), 0600), 0);

    EXPECT_TRUE(failureOf(reader(), request(ReportKind::SiteRate)).contains(QStringLiteral("unable to open")));
    EXPECT_EQ(failureOf(reader(), request(ReportKind::SiteRate, QStringLiteral("root"))),
              QStringLiteral("the reports of \"root\" are not read with administrator rights"));
}

}  // namespace
}  // namespace keldrin::config
