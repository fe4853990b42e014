// The profiles folder: listing, paths, names that may become files, creating
// from the template and deleting.

#include "config/profile/ProfileFolder.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace keldrin::config {
namespace {

void touch(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(ProfileFolder, ListsKdnFilesInUpperCaseCutAtTheFirstDot)
{
    test::TempProgramFolder program;
    const ProfileFolder profiles(program.folder());
    touch(program.file("Profile/kids.kdn"));
    touch(program.file("Profile/my.kids.kdn"));
    touch(program.file("Profile/Alpha.kdn"));
    touch(program.file("Profile/notes.txt"));
    QDir(program.path()).mkpath(QStringLiteral("Profile/folder.kdn"));

    EXPECT_EQ(profiles.entries(), (QStringList{"ALPHA", "KIDS", "MY"}));
}

TEST(ProfileFolder, UpperCaseEntryFindsTheLowerCaseFileAndAShortenedEntryFindsNone)
{
    test::TempProgramFolder program;
    const ProfileFolder profiles(program.folder());
    touch(program.file("Profile/kids.kdn"));
    touch(program.file("Profile/my.kids.kdn"));

    EXPECT_EQ(profiles.profilePath(QStringLiteral("KIDS")), program.file("Profile/kids.kdn"));
    EXPECT_TRUE(profiles.exists(QStringLiteral("KIDS")));
    EXPECT_FALSE(profiles.exists(QStringLiteral("MY")));  // "my.kids.kdn" is not "MY.kdn"
    EXPECT_EQ(profiles.profilePath(QString()), program.file("Profile/.kdn"));
}

TEST(ProfileFolder, NamesThatCannotLeaveTheFolderAreAccepted)
{
    for (const char* name : {"My profile", "KIDS", "my.kids", "Семья", "a-b_c (2)"})
        EXPECT_EQ(checkProfileName(QString::fromUtf8(name)), ProfileNameProblem::None) << name;
}

TEST(ProfileFolder, NamesThatWouldLeaveTheFolderOrHideAreRefusedWithAReason)
{
    const struct {
        const char* what;
        QString name;
        ProfileNameProblem problem;
    } cases[] = {
        {"empty", QString(), ProfileNameProblem::Empty},
        {"blanks only", QStringLiteral("   "), ProfileNameProblem::Empty},
        {"slash", QStringLiteral("../etc/passwd"), ProfileNameProblem::Separator},
        {"backslash", QStringLiteral("..\\x"), ProfileNameProblem::Separator},
        {"leading dot", QStringLiteral(".hidden"), ProfileNameProblem::LeadingDot},
        {"dot dot", QStringLiteral(".."), ProfileNameProblem::LeadingDot},
        {"line break", QStringLiteral("a\nb"), ProfileNameProblem::ControlCharacter},
        {"tab", QStringLiteral("a\tb"), ProfileNameProblem::ControlCharacter},
        {"NUL", QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"), ProfileNameProblem::ControlCharacter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkProfileName(c.name), c.problem) << c.what;
        EXPECT_FALSE(profileNameProblemText(c.problem).isEmpty()) << c.what;
    }
}

TEST(ProfileFolder, CreateCopiesTheTemplateOverAnExistingFileOfAnyCaseReadableByAll)
{
    test::TempProgramFolder program;
    const ProfileFolder profiles(program.folder());
    touch(program.file("Profile/kids.kdn"), "old");

    const QString path = profiles.createFromTemplate(QStringLiteral("KIDS"));

    EXPECT_EQ(path, program.file("Profile/kids.kdn"));
    QFile created(path), source(program.file("sr.dll"));
    ASSERT_TRUE(created.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(created.readAll(), source.readAll());
    EXPECT_EQ(test::modeOf(path), 0644u);
    EXPECT_EQ(profiles.entries(), QStringList{"KIDS"});
}

TEST(ProfileFolder, AFailedCreateLeavesTheExistingProfile)
{
    test::TempProgramFolder program;
    const ProfileFolder profiles(program.folder());
    touch(program.file("Profile/KIDS.kdn"), "old");
    QFile::remove(program.file("sr.dll"));

    EXPECT_THROW(profiles.createFromTemplate(QStringLiteral("KIDS")), ProfileFileError);
    QFile file(program.file("Profile/KIDS.kdn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}

TEST(ProfileFolder, RemoveDeletesTheEntrysFile)
{
    test::TempProgramFolder program;
    const ProfileFolder profiles(program.folder());
    touch(program.file("Profile/kids.kdn"));

    profiles.remove(QStringLiteral("KIDS"));
    EXPECT_TRUE(profiles.entries().isEmpty());
    EXPECT_NO_THROW(profiles.remove(QStringLiteral("KIDS")));  // gone already: nothing to do
}

}  // namespace
}  // namespace keldrin::config
