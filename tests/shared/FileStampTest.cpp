/*
 * Checks GetFileStamp. It turns a file's last-write time into a local-time DateTime cut down to an
 * even second, and it gives kMissingFileStamp for anything other than an existing regular file.
 * The fixture writes a one-byte file in a temporary folder and then sets its modification time
 * directly, so each case controls the exact time under test.
 */
#include "shared/FileStamp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace keldrin {
namespace {

class FileStampTest : public ::testing::Test {
protected:
    // Reusing a name reopens the file WriteOnly and replaces it, which the loops below rely on.
    // Failures use EXPECT rather than ASSERT so that the path is still returned to the caller.
    QString writeFile(const QString& name, const QDateTime& modified) const
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();  // a later flush would set the time again
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(FileStampTest, StampIsTheLocalWriteTimeRoundedDownToAnEvenSecond)
{
    const QDate date(2024, 5, 6);
    const struct {
        QTime written;
        QTime stamp;
    } cases[] = {
        {QTime(10, 20, 30, 0), QTime(10, 20, 30)},   {QTime(10, 20, 30, 999), QTime(10, 20, 30)},
        {QTime(10, 20, 31, 700), QTime(10, 20, 30)}, {QTime(10, 20, 59, 500), QTime(10, 20, 58)},
        {QTime(23, 59, 59, 999), QTime(23, 59, 58)},
    };
    // Worked example: 10:20:31.700 loses its milliseconds and its odd second, giving 10:20:30.
    // 23:59:59.999 gives 23:59:58 and stays on the same day. QDateTime(date, time) is local time,
    // which matches the local stamp.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toString(QStringLiteral("hh:mm:ss.zzz")).toStdString());
        const QString path = writeFile(QStringLiteral("profile.kdn"), QDateTime(date, c.written));
        EXPECT_EQ(GetFileStamp(path),
                  DateTime::fromCivil(2024, 5, 6, c.stamp.hour(), c.stamp.minute(), c.stamp.second()));
    }
}

TEST_F(FileStampTest, WritesWithinOneTwoSecondStepShareTheStamp)
{
    // 08:00:00.100 and 08:00:01.900 both fall in the two-second step that starts at 08:00:00, so
    // they share a stamp. 08:00:02.000 begins the next step and changes it.
    const QString path = writeFile(QStringLiteral("a.kdn"), QDateTime(QDate(2024, 5, 6), QTime(8, 0, 0, 100)));
    const DateTime first = GetFileStamp(path);
    writeFile(QStringLiteral("a.kdn"), QDateTime(QDate(2024, 5, 6), QTime(8, 0, 1, 900)));
    EXPECT_EQ(GetFileStamp(path), first);
    writeFile(QStringLiteral("a.kdn"), QDateTime(QDate(2024, 5, 6), QTime(8, 0, 2, 0)));
    EXPECT_NE(GetFileStamp(path), first);
}

TEST_F(FileStampTest, OnlyARegularFileHasAStamp)
{
    EXPECT_EQ(GetFileStamp(dir_.filePath(QStringLiteral("missing.kdn"))), kMissingFileStamp);
    EXPECT_EQ(GetFileStamp(QString()), kMissingFileStamp);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.kdn")));
    EXPECT_EQ(GetFileStamp(dir_.filePath(QStringLiteral("folder.kdn"))), kMissingFileStamp);
    // The link's target is never created, so the link dangles. A path that resolves to nothing
    // must not get a stamp.
    ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("nowhere")), dir_.filePath(QStringLiteral("dangling.kdn"))));
    EXPECT_EQ(GetFileStamp(dir_.filePath(QStringLiteral("dangling.kdn"))), kMissingFileStamp);
}

}  // namespace
}  // namespace keldrin
