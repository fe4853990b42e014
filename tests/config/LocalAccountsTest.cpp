// The local human accounts of passwd and the account bar's skip list.

#include "config/profile/LocalAccounts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace keldrin::config {
namespace {

class LocalAccountsTest : public ::testing::Test {
protected:
    // Writes the content into the temporary folder under the given name and returns its path.
    QString write(const char* name, const QByteArray& content)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
};

// Covers system ids, nologin and false shells, an empty shell, two malformed lines, ids on either
// side of 60000, and nobody.
const QByteArray kPasswd = "root:x:0:0:root:/root:/bin/bash\n"
                           "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
                           "zoe:x:1001:1001:Zoe:/home/zoe:/bin/bash\n"
                           "anna:x:1000:1000:Anna:/home/anna:/usr/bin/zsh\n"
                           "svc:x:1002:1002::/srv:/usr/sbin/nologin\n"
                           "locked:x:1003:1003::/home/locked:/bin/false\n"
                           "plain:x:1004:1004::/home/plain:\n"
                           "broken line without fields\n"
                           "bad:x:abc:1:::/bin/sh\n"
                           "edge:x:60000:60000::/home/edge:/bin/sh\n"
                           "above:x:60001:60001::/home/above:/bin/sh\n"
                           "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n";

TEST_F(LocalAccountsTest, HumanAccountsInFileOrderWithinTheRangeOfLoginDefs)
{
    const struct {
        const char* name;
        std::optional<QByteArray> passwd;  // nothing: no such file
        std::optional<QByteArray> loginDefs;
        QStringList accounts;
    } rows[] = {
        {"DefaultRangeWithoutLoginDefs", kPasswd, std::nullopt, {"zoe", "anna", "plain", "edge"}},
        {"RangeOfLoginDefs",
         kPasswd,
         QByteArray("# comment\nUID_MIN\t\t 1001\nUID_MAX 1004 # two words\nGID_MIN 5\n"),
         {"zoe", "plain"}},
        {"UnreadablePasswd", std::nullopt, std::nullopt, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both files are removed before each row so that one row's file cannot reach the next. The
        // path of a missing file is still passed in.
        QFile::remove(dir.filePath(QStringLiteral("passwd")));
        QFile::remove(dir.filePath(QStringLiteral("login.defs")));
        const AccountSources sources{row.passwd ? write("passwd", *row.passwd) : dir.filePath(QStringLiteral("passwd")),
                                     row.loginDefs ? write("login.defs", *row.loginDefs)
                                                   : dir.filePath(QStringLiteral("login.defs"))};
        EXPECT_EQ(EnumerateLocalUsers(sources), row.accounts);
    }
}

TEST(LocalAccounts, OnlyTheExactNamesOfTheSkipListGetNoButton)
{
    // Matching is exact and case-sensitive, for the Cyrillic names as for the Latin ones.
    for (const char* name : {"Guest", "Administrator", "Гость", "Администратор"})
        EXPECT_TRUE(isSkippedAccount(QString::fromUtf8(name))) << name;
    for (const char* name : {"guest", "GUEST", "administrator", "гость", "anna"})
        EXPECT_FALSE(isSkippedAccount(QString::fromUtf8(name))) << name;
}

}  // namespace
}  // namespace keldrin::config
