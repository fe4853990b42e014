#include "config/settings/UpdateCheck.h"

#include "tests/support/LocalHttpsServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace keldrin::config {
namespace {

using Failure = UpdateCheck::Failure;

QByteArray package(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray page(const QByteArray& version, const QByteArray& download, const QByteArray& digest)
{
    return "[Keldrin]\r\nProduct=Keldrin\r\nVersion=" + version + "\r\nDownload=" + download
        + "\r\nClientSideName=keldrin_" + version + "_amd64.deb\r\nSha256=" + digest + "\r\n";
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.isListening()) << server_.error().toStdString(); }

    std::unique_ptr<UpdateCheck> check(const QUrl& pageUrl)
    {
        auto update =
            std::make_unique<UpdateCheck>(UpdateCheck::Settings{pageUrl, folder(), server_.clientConfiguration()});
        failed_ = std::make_unique<QSignalSpy>(update.get(), &UpdateCheck::failed);
        return update;
    }
    std::unique_ptr<UpdateCheck> check() { return check(server_.url(QStringLiteral("/update.txt"))); }

    QString folder() const { return downloads_.filePath(QStringLiteral("Updates")); }
    QStringList downloadedFiles() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    // The failure reported, waiting for it when none came yet.
    std::optional<Failure> failure()
    {
        if (failed_->isEmpty() && !failed_->wait(10000))
            return std::nullopt;
        return failed_->first().at(0).value<Failure>();
    }

    test::LocalHttpsServer server_;
    QTemporaryDir downloads_;
    std::unique_ptr<QSignalSpy> failed_;
};

TEST_F(UpdateCheckTest, NoNewerVersionIsReportedAsNoUpdate)
{
    for (const QByteArray& version : {QByteArray("1.2"), QByteArray("1.1.9"), QByteArray("1.2.0")}) {
        SCOPED_TRACE(version.constData());
        server_.serve(QStringLiteral("/update.txt"), {page(version, "/x.deb", sha256("x"))});
        auto update = check();
        QSignalSpy none(update.get(), &UpdateCheck::noUpdateFound);
        ASSERT_TRUE(update->start());
        ASSERT_TRUE(none.wait(10000));
        EXPECT_FALSE(update->running());
        EXPECT_TRUE(failed_->isEmpty());
    }
}

TEST_F(UpdateCheckTest, DeclinedNothingIsDownloaded)
{
    server_.serve(QStringLiteral("/update.txt"), {page("1.3", "/keldrin.deb", sha256("x"))});
    auto update = check();
    QSignalSpy available(update.get(), &UpdateCheck::updateAvailable);
    ASSERT_TRUE(update->start());
    ASSERT_TRUE(available.wait(10000));
    EXPECT_EQ(available.first().at(0).toString(), QStringLiteral("1.3"));
    update->decline();
    EXPECT_FALSE(update->running());
    EXPECT_EQ(server_.requests(), QList<QString>{QStringLiteral("/update.txt")});
    EXPECT_TRUE(downloadedFiles().isEmpty());
}

TEST_F(UpdateCheckTest, AcceptedTheFileIsDownloadedWithProgressAndCheckedAgainstItsDigest)
{
    const QByteArray file = package(600 * 1024);
    // The page sends the check on to a newer page, which names the file relative to itself.
    server_.serve(QStringLiteral("/update.txt"), {"Redirection=/v2/update.txt\n"});
    server_.serve(QStringLiteral("/v2/update.txt"), {page("1.10", "files/keldrin.deb", sha256(file).toUpper())});
    server_.serve(QStringLiteral("/v2/files/keldrin.deb"), {file});
    auto update = check();
    QSignalSpy available(update.get(), &UpdateCheck::updateAvailable);
    QSignalSpy progress(update.get(), &UpdateCheck::downloadProgress);
    QSignalSpy downloaded(update.get(), &UpdateCheck::downloaded);
    ASSERT_TRUE(update->start());
    ASSERT_TRUE(available.wait(10000));
    update->accept();
    ASSERT_TRUE(downloaded.wait(10000)) << (failed_->isEmpty() ? "" : failed_->first().at(1).toString().toStdString());

    const QString path = downloaded.first().at(0).toString();
    EXPECT_EQ(path, QDir(folder()).filePath(QStringLiteral("keldrin_1.10_amd64.deb")));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), file);
    EXPECT_EQ(saved.permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::ReadOther);
    EXPECT_EQ(downloadedFiles(), QStringList{QStringLiteral("keldrin_1.10_amd64.deb")});
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toLongLong(), file.size());
    EXPECT_EQ(progress.last().at(1).toLongLong(), file.size());
    EXPECT_FALSE(update->running());
}

TEST_F(UpdateCheckTest, AFileThatDiffersFromItsDigestIsDeletedAndReported)
{
    const QByteArray file = package(100 * 1024);
    QByteArray tampered = file;
    tampered[500] = static_cast<char>(tampered[500] ^ 1);
    server_.serve(QStringLiteral("/update.txt"), {page("1.3", "/keldrin.deb", sha256(file))});
    server_.serve(QStringLiteral("/keldrin.deb"), {tampered});
    auto update = check();
    QSignalSpy downloaded(update.get(), &UpdateCheck::downloaded);
    QObject::connect(update.get(), &UpdateCheck::updateAvailable, update.get(), &UpdateCheck::accept);
    ASSERT_TRUE(update->start());
    EXPECT_EQ(failure(), Failure::DigestMismatch);
    EXPECT_TRUE(downloaded.isEmpty());
    EXPECT_TRUE(downloadedFiles().isEmpty());
}

TEST_F(UpdateCheckTest, ASecondCheckWhileOneRunsIsIgnored)
{
    server_.serve(QStringLiteral("/update.txt"), {page("1.3", "/keldrin.deb", sha256("x"))});
    auto update = check();
    QSignalSpy available(update.get(), &UpdateCheck::updateAvailable);
    ASSERT_TRUE(update->start());
    EXPECT_FALSE(update->start()) << "while the page is read";
    ASSERT_TRUE(available.wait(10000));
    EXPECT_FALSE(update->start()) << "while the parent is asked";
    update->decline();
    EXPECT_EQ(server_.requests().size(), 1);
    EXPECT_EQ(available.size(), 1);
    EXPECT_TRUE(update->start()) << "once it has ended";
}

TEST_F(UpdateCheckTest, AddressesThatAnyoneOnTheWayCouldAnswerAreRefused)
{
    server_.serve(QStringLiteral("/plain-download.txt"), {page("1.3", "http://example.org/keldrin.deb", sha256("x"))});
    server_.serve(QStringLiteral("/no-digest.txt"), {"Version=1.3\nDownload=/keldrin.deb\n"});
    server_.serve(QStringLiteral("/short-digest.txt"), {page("1.3", "/keldrin.deb", "abcd")});
    server_.serve(QStringLiteral("/redirected.txt"), {"", 302, -1, "http://example.org/update.txt"});
    server_.serve(QStringLiteral("/not-a-page.txt"), {"<html>\n<body>\n"});
    const struct {
        const char* name;
        QUrl page;
        Failure failure;
    } cases[] = {
        {"a plain HTTP page on another computer", QUrl(QStringLiteral("http://example.org/update.txt")),
         Failure::Insecure},
        {"a page of another scheme", QUrl(QStringLiteral("ftp://127.0.0.1/update.txt")), Failure::Insecure},
        {"a plain HTTP download", server_.url(QStringLiteral("/plain-download.txt")), Failure::Insecure},
        {"a redirect to plain HTTP", server_.url(QStringLiteral("/redirected.txt")), Failure::Insecure},
        {"no digest", server_.url(QStringLiteral("/no-digest.txt")), Failure::BadPage},
        {"a digest of the wrong length", server_.url(QStringLiteral("/short-digest.txt")), Failure::BadPage},
        {"not an update page", server_.url(QStringLiteral("/not-a-page.txt")), Failure::BadPage},
        {"a missing page", server_.url(QStringLiteral("/missing.txt")), Failure::Download},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto update = check(c.page);
        QSignalSpy available(update.get(), &UpdateCheck::updateAvailable);
        ASSERT_TRUE(update->start());
        EXPECT_EQ(failure(), c.failure);
        EXPECT_TRUE(available.isEmpty());
        EXPECT_FALSE(update->running());
    }
    EXPECT_TRUE(UpdateCheck::isAllowedAddress(QUrl(QStringLiteral("http://localhost:8000/u.txt"))));
    EXPECT_TRUE(UpdateCheck::isAllowedAddress(QUrl(QStringLiteral("http://[::1]:8000/u.txt"))));
    EXPECT_FALSE(UpdateCheck::isAllowedAddress(QUrl(QStringLiteral("http://127.0.0.1.example.org/u.txt"))));
}

TEST_F(UpdateCheckTest, AbortingADownloadRemovesThePartialFile)
{
    const QByteArray file = package(400 * 1024);
    server_.serve(QStringLiteral("/update.txt"), {page("1.3", "/keldrin.deb", sha256(file))});
    server_.serve(QStringLiteral("/keldrin.deb"), {file, 200, 100 * 1024});
    auto update = check();
    QSignalSpy progress(update.get(), &UpdateCheck::downloadProgress);
    QSignalSpy downloaded(update.get(), &UpdateCheck::downloaded);
    QObject::connect(update.get(), &UpdateCheck::updateAvailable, update.get(), &UpdateCheck::accept);
    ASSERT_TRUE(update->start());
    while (progress.isEmpty() || progress.last().at(0).toLongLong() < 100 * 1024)
        ASSERT_TRUE(progress.wait(10000));
    update->abort();
    EXPECT_FALSE(update->running());
    EXPECT_TRUE(downloadedFiles().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(downloaded.isEmpty());
    EXPECT_TRUE(failed_->isEmpty());
}

}  // namespace
}  // namespace keldrin::config
