#include "config/settings/SkinLibrary.h"
#include "tests/support/WriteFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace keldrin::config {
namespace {

class SkinLibraryTest : public ::testing::Test {
protected:
    QString skins() const { return dir_.filePath(QStringLiteral("Skins")); }
    QString elsewhere(const QString& relative) const { return dir_.filePath(QStringLiteral("Downloads/") + relative); }

    QTemporaryDir dir_;
};

TEST_F(SkinLibraryTest, RemoveDeletesTheSkinFile)
{
    test::writeFile(QDir(skins()).filePath(QStringLiteral("Ocean.blue.acz")), "QWidget {}");
    SkinLibrary library(skins());
    ASSERT_EQ(library.rows().size(), 1);
    EXPECT_EQ(library.rows()[0].name, QStringLiteral("Ocean"));
    EXPECT_TRUE(SkinLibrary::remove(library.rows()[0].path));
    EXPECT_FALSE(QFile::exists(QDir(skins()).filePath(QStringLiteral("Ocean.blue.acz"))));
    EXPECT_TRUE(library.rows().isEmpty());
    EXPECT_FALSE(SkinLibrary::remove(QDir(skins()).filePath(QStringLiteral("Ocean.blue.acz"))));
}

TEST_F(SkinLibraryTest, AddInstallsTheSkinWithThePicturesInsideItsFolder)
{
    test::writeFile(elsewhere(QStringLiteral("Desert.v1.acz")),
          "QWidget { background-image: url(Desert/sand.png); }\n"
          "QPushButton { image: url(\"../outside.png\"); }\n"
          "QLabel { image: url(Desert/missing.png); }\n");
    test::writeFile(elsewhere(QStringLiteral("Desert/sand.png")), "picture");
    test::writeFile(dir_.filePath(QStringLiteral("outside.png")), "not copied");
    SkinLibrary library(skins());
    QString error;
    const std::optional<SkinEntry> added = library.add(elsewhere(QStringLiteral("Desert.v1.acz")), &error);
    ASSERT_TRUE(added) << error.toStdString();
    EXPECT_EQ(added->name, QStringLiteral("Desert"));
    EXPECT_EQ(added->path, QDir(skins()).filePath(QStringLiteral("Desert.v1.acz")));
    EXPECT_TRUE(QFile::exists(QDir(skins()).filePath(QStringLiteral("Desert/sand.png"))));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("Skins/../outside.png.copy"))));
    EXPECT_EQ(QDir(skins()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("Desert"), QStringLiteral("Desert.v1.acz")}));
    EXPECT_TRUE(QFile::exists(elsewhere(QStringLiteral("Desert.v1.acz")))) << "the chosen file stays where it was";

    // A file already installed is taken as it is; a file that is not text is refused.
    EXPECT_EQ(library.add(added->path)->path, added->path);
    test::writeFile(elsewhere(QStringLiteral("Broken.acz")), "\xFF\xFE");
    EXPECT_FALSE(library.add(elsewhere(QStringLiteral("Broken.acz")), &error));
    EXPECT_FALSE(QFile::exists(QDir(skins()).filePath(QStringLiteral("Broken.acz"))));
}

}  // namespace
}  // namespace keldrin::config
