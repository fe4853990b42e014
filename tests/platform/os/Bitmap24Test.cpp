#include "platform/os/Bitmap24.h"

#include <gtest/gtest.h>

#include <QFile>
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

}  // namespace
}  // namespace keldrin::test
