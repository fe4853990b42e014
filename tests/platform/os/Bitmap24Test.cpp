#include "platform/os/Bitmap24.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace keldrin::test {
namespace {

void setPixel(Bitmap24& bitmap, int x, int y, QRgb colour)
{
    uint8_t* pixel = bitmap.row(y) + 3 * x;
    pixel[0] = static_cast<uint8_t>(qBlue(colour));
    pixel[1] = static_cast<uint8_t>(qGreen(colour));
    pixel[2] = static_cast<uint8_t>(qRed(colour));
}

// A width whose rows need padding and a colour per pixel, read back by Qt's
// own BMP reader.
TEST(Bitmap24Test, SavedFileIsABmpThatOthersReadPixelForPixel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.bmp"));
    Bitmap24 bitmap(3, 2);
    const QRgb colours[2][3] = {{0xff0000, 0x00ff00, 0x0000ff}, {0x123456, 0xffffff, 0x010203}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            setPixel(bitmap, x, y, colours[y][x]);
    QString error;
    ASSERT_TRUE(bitmap.save(path, error)) << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(bytes.size(), 54 + 2 * 12);
    EXPECT_EQ(bytes.at(28), 24) << "bits per pixel";

    const QImage image(path, "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixel(x, y) & 0xffffff, colours[y][x]) << x << "," << y;
}

TEST(Bitmap24Test, SaveReplacesAFileAndFailsWithTheReasonWhereItCannotWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.bmp"));
    QString error;
    ASSERT_TRUE(Bitmap24(8, 8).save(path, error));
    ASSERT_TRUE(Bitmap24(2, 1).save(path, error));
    EXPECT_EQ(QImage(path).size(), QSize(2, 1));

    const QString missing = dir.filePath(QStringLiteral("no-such-folder/shot.bmp"));
    EXPECT_FALSE(Bitmap24(2, 1).save(missing, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot write ") + missing)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

// The screenshot folder may lie where other accounts can write: a link at the
// picture's name is replaced, and a linked account folder is refused, so the
// picture never lands where a link points.
TEST(Bitmap24Test, LinksAtThePictureOrItsFolderAreNeverFollowed)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    QDir(dir.path()).mkpath(QStringLiteral("shots/kid"));
    QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
    const QString picture = dir.filePath(QStringLiteral("shots/kid/01.02.2025 10-00.bmp"));
    ASSERT_TRUE(QFile::link(victim, picture));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), dir.filePath(QStringLiteral("shots/linked"))));

    const Bitmap24 bitmap(2, 2);
    QString error;
    EXPECT_TRUE(bitmap.save(picture, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(picture).isSymLink());
    EXPECT_TRUE(QFile(picture).size() > 0);
    EXPECT_FALSE(bitmap.save(dir.filePath(QStringLiteral("shots/linked/01.02.2025 10-00.bmp")), error));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("elsewhere"))).isEmpty());

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("precious"));
}

}  // namespace
}  // namespace keldrin::test
