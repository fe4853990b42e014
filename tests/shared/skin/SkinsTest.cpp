/*
 * Checks how skins are found and read. skinsIn lists only the .acz files in a folder and names
 * each one by its file name up to the first dot. findSkin matches a name without regard to case
 * and returns nothing for an empty name, an unknown name or a path that leaves the folder.
 * readSkinSheet rewrites relative url() pictures into quoted absolute paths under the skins folder
 * and leaves absolute and resource URLs alone. It fails with an error message on text that is not
 * UTF-8, and skinSheet then gives an empty sheet.
 */
#include "shared/skin/Skins.h"
#include "tests/support/WriteFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace keldrin {
namespace {

TEST(SkinsTest, ASkinIsNamedByItsFileNameUpToTheFirstDot)
{
    QTemporaryDir dir;
    // Three skins and a text file: the file ending in .txt is not listed. night.acz and
    // Night.old.acz give names that differ only in letter case.
    test::writeFile(dir.filePath(QStringLiteral("Ocean.blue.v2.acz")), "QWidget { color: navy; }");
    test::writeFile(dir.filePath(QStringLiteral("night.acz")), "QWidget { color: white; }");
    test::writeFile(dir.filePath(QStringLiteral("Night.old.acz")), "QWidget { color: grey; }");
    test::writeFile(dir.filePath(QStringLiteral("notes.txt")), "not a skin");

    const QList<SkinEntry> skins = skinsIn(dir.path());
    // Both lower- and upper-case Night stay listed, so names that differ only in case are not
    // merged into one entry.
    ASSERT_EQ(skins.size(), 3);
    EXPECT_EQ(skins[0].name, QStringLiteral("night"));
    EXPECT_EQ(skins[1].name, QStringLiteral("Night"));
    EXPECT_EQ(skins[2].name, QStringLiteral("Ocean"));

    const struct {
        const char* name;
        const char* skin;
        const char* file;  // null: none
    } cases[] = {
        {"several dots: the part before the first", "Ocean", "Ocean.blue.v2.acz"},
        {"letter case does not matter; the first file wins", "NIGHT", "night.acz"},
        {"the plain look", "", nullptr},
        {"a missing skin", "Desert", nullptr},
        {"a path out of the folder", "../night", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> found = findSkin(dir.path(), QString::fromUtf8(c.skin));
        if (c.file) {
            // value_or turns a missing result into a plain mismatch instead of a thrown
            // bad_optional_access.
            EXPECT_EQ(found.value_or(QString()), dir.filePath(QString::fromUtf8(c.file)));
        } else {
            EXPECT_FALSE(found);
        }
    }
    // A folder that does not exist yields an empty list, not an error.
    EXPECT_TRUE(skinsIn(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(SkinsTest, RelativePicturesAreReadFromTheSkinsFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Night.acz"));
    // Four url() forms: unquoted and relative, quoted with spaces inside and padding around,
    // absolute in single quotes, and a Qt resource path starting with a colon.
    test::writeFile(path,
          "QFrame#sFrameBar1 { background-image: url(Night/panel.png); }\n"
          "QCheckBox::indicator { image: url( \"Night/check box.png\" ); }\n"
          "QPushButton { border-image: url('/usr/share/pixmaps/x.png'); }\n"
          "QLabel { image: url(:/qt-project.org/x.png); }\n");
    const std::optional<QString> sheet = readSkinSheet(path);
    ASSERT_TRUE(sheet);
    // The rewritten paths are expected to start with the absolute form of the temporary folder.
    const QString folder = QDir(dir.path()).absolutePath();
    // An unquoted relative picture becomes a double-quoted absolute path. The sheet is printed if
    // the check fails.
    EXPECT_TRUE(sheet->contains(QStringLiteral("url(\"%1/Night/panel.png\")").arg(folder))) << sheet->toStdString();
    // The padding around the quotes is dropped, and the space inside the file name survives
    // because the result is quoted.
    EXPECT_TRUE(sheet->contains(QStringLiteral("url(\"%1/Night/check box.png\")").arg(folder)));
    EXPECT_TRUE(sheet->contains(QStringLiteral("url('/usr/share/pixmaps/x.png')")));
    EXPECT_TRUE(sheet->contains(QStringLiteral("url(:/qt-project.org/x.png)")));
    // relativePictures runs on the unrewritten text and returns only the two relative paths, in
    // file order.
    EXPECT_EQ(relativePictures(*readSkinText(path)),
              QStringList({QStringLiteral("Night/panel.png"), QStringLiteral("Night/check box.png")}));

    // The byte 0xFF never occurs in valid UTF-8, so the sheet cannot be decoded.
    test::writeFile(path, "QWidget { color: \xFF; }");
    QString error;
    EXPECT_FALSE(readSkinSheet(path, &error));
    EXPECT_FALSE(error.isEmpty());
    // Looking the skin up by name gives an empty sheet when its file cannot be read.
    EXPECT_TRUE(skinSheet(dir.path(), QStringLiteral("Night")).isEmpty());
}

}  // namespace
}  // namespace keldrin
