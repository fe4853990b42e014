/*
 * Tests choosing the interface language and what is stored for it: pickLanguage writes the code to
 * the registry when the file loads and also when the file is unreadable, but writes an empty value
 * when the file is gone. It then checks that a later InterfaceLanguage given that empty value ends
 * on English. It also checks the warning text built for an unreadable file. The about box's OS and
 * memory strings are computed from SystemFacts, and help pages are turned into file URLs under the
 * program folder's help directory.
 */
#include "config/settings/LanguageSetting.h"
#include "config/settings/AboutValues.h"
#include "config/settings/HelpPages.h"

#include "platform/registry/Registry.h"
#include "shared/SettingsKey.h"
#include "tests/support/TempProgramFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace keldrin::config {
namespace {

class LanguageSettingTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so language_ exists before the body creates the
    // Language folder and writes the German file into it.
    LanguageSettingTest()
        : registry_(folder_.file(QStringLiteral("Registry")), QStringLiteral("parent")),
          language_(LanguageFolder(folder_.file(QStringLiteral("Language")), folder_.path()))
    {
        QDir().mkpath(folder_.file(QStringLiteral("Language")));
        // A minimal readable file: the header line and a languagename key.
        write(QStringLiteral("Keldrin.de.lng"), "[precision language file]\nlanguagename=Deutsch\n");
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder_.file(QStringLiteral("Language/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Gives nullopt when no Language value exists, and an empty QString when an empty value was
    // stored.
    std::optional<QString> storedLanguage() const { return SettingsKey(registry_).optionalText(SettingsKey::Language); }

    test::TempProgramFolder folder_;
    Registry registry_;
    InterfaceLanguage language_;
};

TEST_F(LanguageSettingTest, TheLanguagePickedIsStoredAndARemovedOneStoresNothing)
{
    EXPECT_EQ(pickLanguage(language_, registry_, QStringLiteral("de")), InterfaceLanguage::Outcome::Loaded);
    EXPECT_EQ(storedLanguage(), QStringLiteral("de"));

    ASSERT_TRUE(QFile::remove(folder_.file(QStringLiteral("Language/Keldrin.de.lng"))));
    EXPECT_EQ(pickLanguage(language_, registry_, QStringLiteral("de")), InterfaceLanguage::Outcome::NotFound);
    // An optional compares equal to QString() only when it holds a value, so this shows that an
    // empty code is written rather than the value being removed.
    EXPECT_EQ(storedLanguage(), QString());
    // The next start reads the empty value and falls back to English.
    write(QStringLiteral("Keldrin.en.lng"), "[precision language file]\nlanguagename=English\n");
    InterfaceLanguage nextStart(LanguageFolder(folder_.file(QStringLiteral("Language")), folder_.path()));
    // A "de_DE" locale would point to German, but the de file is gone, so the only file left is
    // the English one.
    nextStart.choose(storedLanguage(), QStringLiteral("de_DE"));
    EXPECT_EQ(nextStart.code(), QStringLiteral("en"));
}

TEST_F(LanguageSettingTest, AFileThatCannotBeReadGivesTheWarningText)
{
    // The fourth line, "broken", has no "=", which is the line number the warning reports.
    write(QStringLiteral("Keldrin.de.lng"),
          "[precision language file]\nlanguagename=Deutsch\n[MainFrm_ZRNKD]\nbroken\n");
    EXPECT_EQ(pickLanguage(language_, registry_, QStringLiteral("de")), InterfaceLanguage::Outcome::Unreadable);
    // Even though the file cannot be read, the code is stored.
    EXPECT_EQ(storedLanguage(), QStringLiteral("de"));
    const QString text =
        translationFailureText(language_, QStringLiteral("MainFrm_ZRNKD"), QStringLiteral("TMainFrm_ZRNKD"));
    // The text starts with the language name and code, then the section and the class name in
    // brackets.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Deutsch (de): [MainFrm_ZRNKD (TMainFrm_ZRNKD)]")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("line 4 is neither a section nor a key with a value")))
        << text.toStdString();
}

// The first case gives 1610612735 / 1048576 = 1535.999…, shown as 1535, so memory is cut down to
// whole mebibytes, not rounded. A memory of -1 gives "?", and an empty OS name leaves only the
// kernel text.
TEST(AboutValuesTest, ShowsTheSystemAndTheFreeMemoryInWholeMebibytes)
{
    const struct {
        const char* name;
        SystemFacts facts;
        const char* os;
        const char* memory;
    } cases[] = {
        {"all known",
         {QStringLiteral("Debian GNU/Linux 12 (bookworm)"), QStringLiteral("6.1.0-18-amd64"), 1610612735},
         "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64",
         "1535 Mb"},
        {"no os-release, no memory", {QString(), QStringLiteral("6.1.0"), -1}, "6.1.0", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AboutValues::osText(c.facts), QString::fromUtf8(c.os));
        EXPECT_EQ(AboutValues::memoryText(c.facts), QString::fromUtf8(c.memory));
    }
}

TEST(HelpPagesTest, PagesAreFileAddressesInTheProgramFoldersHelp)
{
    const ProgramFolder folder(QStringLiteral("/opt/Keldrin 1"));
    // The space in the folder name is written as %20 in the file URL.
    EXPECT_EQ(HelpPages::address(folder, HelpPages::kProfileEditor, HelpPages::kPasswordAnchor),
              QStringLiteral("file:///opt/Keldrin%201/help/DH_Profile_Editor.htm#PasswordSetup"));
    EXPECT_EQ(HelpPages::address(folder, HelpPages::kContents),
              QStringLiteral("file:///opt/Keldrin%201/help/index.html"));
    EXPECT_EQ(HelpPages::pageOfTab(1), QStringLiteral("DH_Work_Time.htm"));
    // A tab without a page of its own gets the contents page.
    EXPECT_EQ(HelpPages::pageOfTab(7), HelpPages::kContents);
}

}  // namespace
}  // namespace keldrin::config
