/*
 * Checks the interface-language classes. LanguageFile parses a UTF-8 file of sections and
 * key=value lines. LanguageFolder lists the language files that carry a name, one per code.
 * InterfaceLanguage picks one, loads it and serves its texts, including as a Qt translator. The
 * folder fixture builds a temporary program folder with a "Language" folder of small files, so
 * each test controls exactly which languages exist. The choice at start falls from the settings
 * value to the locale's language, then to English, then to none. A failed switch keeps the texts
 * that are already loaded.
 */
#include "shared/language/InterfaceLanguage.h"
#include "shared/language/LanguageFile.h"
#include "shared/language/LanguageFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace keldrin {
namespace {

// An absent text becomes "<missing>", so the table can tell a missing key from an empty value.
QString text(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("<missing>"));
}

TEST(LanguageFileTest, ReadsSectionsKeysAndEscapes)
{
    // The input mixes a UTF-8 byte order mark, comment lines starting with ';' and '#', both CRLF
    // and LF line ends, blanks around keys and values, and a key given twice.
    const QByteArray bytes = "\xEF\xBB\xBF; a comment\r\n"
                             "[precision language file]\r\n"
                             "languagename=Deutsch\r\n"
                             "\r\n"
                             "[SetFrm]\n"
                             "SetFrm.Caption=Einstellungen \n"
                             "  TrayIcon.Caption = Symbol\n"
                             "TrayIcon.Caption=second value is ignored\n"
                             "# another comment\n"
                             "[Messages]\n"
                             "a\\=b\\nc=x\\\\y\\nz\n"
                             "Title=\n";
    QString error;
    const std::optional<LanguageFile> file = LanguageFile::parse(bytes, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->languageName(), QStringLiteral("Deutsch"));
    const struct {
        const char* name;
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"a value keeps its blanks", "SetFrm", "SetFrm.Caption", QStringLiteral("Einstellungen ")},
        {"a key is trimmed, the value is not", "SetFrm", "TrayIcon.Caption", QStringLiteral(" Symbol")},
        {"sections and keys in any case", "setfrm", "TRAYICON.caption", QStringLiteral(" Symbol")},
        {"escaped = and line breaks", "Messages", "a=b\nc", QStringLiteral("x\\y\nz")},
        {"an empty value", "Messages", "Title", QString()},
        {"a missing key", "SetFrm", "Nothing.Caption", QStringLiteral("<missing>")},
        {"a missing section", "Form10", "Form10.Caption", QStringLiteral("<missing>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(file->text(QString::fromUtf8(c.section), QString::fromUtf8(c.key))), c.expected);
    }
    // keys() lists each key once, in file order and in its own letter case, even though
    // TrayIcon.Caption appears twice.
    EXPECT_EQ(file->keys(QStringLiteral("SetFrm")),
              QStringList({QStringLiteral("SetFrm.Caption"), QStringLiteral("TrayIcon.Caption")}));
}

TEST(LanguageFileTest, RefusesWhatIsNotALanguageFile)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not UTF-8", QByteArray("[Strings]\nlng_MsgBtnYes=J\xE4\n")},
        {"a line without =", QByteArray("[Strings]\nlng_MsgBtnYes\n")},
        {"a key before any section", QByteArray("languagename=Deutsch\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(LanguageFile::parse(c.bytes, &error));
        // Each refusal also fills in the error text.
        EXPECT_FALSE(error.isEmpty());
    }
}

// A program folder with a folder "Language" of the given files (name, languagename; a null name: no header).
class LanguageFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Language"))); }

    QString languagePath() const { return dir_.filePath(QStringLiteral("Language")); }
    // Opening WriteOnly replaces any file of the same name. With a null language name, only the
    // given rest is written, without the header.
    void write(const QString& fileName, const char* languageName, const QByteArray& rest = {}) const
    {
        QFile file(QDir(languagePath()).filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (languageName)
            file.write(QByteArray("[precision language file]\nlanguagename=") + languageName + "\n");
        file.write(rest);
    }
    // The program folder is passed as well. Per the test below, it is searched only when the
    // Language folder is missing.
    LanguageFolder folder() const { return LanguageFolder(languagePath(), dir_.path()); }

    QTemporaryDir dir_;
};

TEST_F(LanguageFolderTest, ListsOneNamedLanguagePerCodeInFileOrder)
{
    write(QStringLiteral("a.De.lng"), "Deutsch");
    write(QStringLiteral("b.de.lng"), "Deutsch (second file)");
    write(QStringLiteral("c.fr.lng"), nullptr);  // no name: left out
    write(QStringLiteral("Keldrin.v2.ru.lngu"), "Русский");
    write(QStringLiteral("en.lng"), "English");  // no code between two dots
    write(QStringLiteral("d.en.txt"), "English");  // not a language file

    // The code is the part between the last two dots, in lower case, so "a.De.lng" gives de. A
    // second file with the same code, b.de.lng, is dropped, and the ".lngu" file is accepted.
    // Files without a name, without a code, or ending in ".txt" are left out.
    const QList<LanguageEntry> languages = folder().languages();
    ASSERT_EQ(languages.size(), 2);
    EXPECT_EQ(languages[0].code, QStringLiteral("de"));
    EXPECT_EQ(languages[0].name, QStringLiteral("Deutsch"));
    EXPECT_TRUE(languages[0].path.endsWith(QStringLiteral("a.De.lng")));
    EXPECT_EQ(languages[1].code, QStringLiteral("ru"));
    EXPECT_FALSE(folder().find(QStringLiteral("fr")));
    // find() matches the code regardless of letter case. fr has a file, but that file has no name,
    // so it is not found.
    EXPECT_EQ(folder().find(QStringLiteral("RU"))->name, QStringLiteral("Русский"));
}

TEST_F(LanguageFolderTest, WithoutTheFolderTheProgramFolderIsSearched)
{
    QFile file(dir_.filePath(QStringLiteral("x.en.lng")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[precision language file]\nlanguagename=English\n");
    file.close();
    EXPECT_TRUE(folder().languages().isEmpty()) << "an existing but empty folder has no languages";
    // Only after the Language folder is removed does the program folder's x.en.lng become the
    // single language.
    ASSERT_TRUE(QDir(languagePath()).removeRecursively());
    ASSERT_EQ(folder().languages().size(), 1);
    EXPECT_EQ(folder().languages()[0].code, QStringLiteral("en"));
}

TEST_F(LanguageFolderTest, TheStartChoiceFallsBackToEnglishThenToNone)
{
    const struct {
        const char* name;
        std::optional<QString> value;
        const char* locale;
        bool withEnglish;
        const char* chosen;
    } cases[] = {
        {"the settings value", QStringLiteral("ru"), "de_DE.UTF-8", true, "ru"},
        {"no value: the locale's language", std::nullopt, "de_DE.UTF-8", true, "de"},
        {"no value and an unmapped locale", std::nullopt, "C", true, "en"},
        {"an empty value (a removed language)", QString(), "de_DE", true, "en"},
        {"a value without a file", QStringLiteral("fr"), "de_DE", true, "en"},
        {"nothing fits and no English file: untranslated", std::nullopt, "C", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt for every case, so whether English exists depends only on that
        // row.
        ASSERT_TRUE(QDir(languagePath()).removeRecursively());
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Language")));
        write(QStringLiteral("Keldrin.de.lng"), "Deutsch");
        write(QStringLiteral("Keldrin.ru.lng"), "Русский");
        if (c.withEnglish)
            write(QStringLiteral("Keldrin.en.lng"), "English");
        InterfaceLanguage language(folder());
        // Per the rows, "de_DE.UTF-8" maps to de and "C" maps to no language. An empty value does
        // not fall back to the locale; it goes straight to English.
        language.choose(c.value, QString::fromLatin1(c.locale));
        EXPECT_EQ(language.code(), QString::fromLatin1(c.chosen));
        // file() is non-null exactly when some code was chosen.
        EXPECT_EQ(language.file() != nullptr, *c.chosen != '\0');
    }
}

TEST_F(LanguageFolderTest, ChoosingAgainReadsOnlyWhatChanged)
{
    write(QStringLiteral("Keldrin.de.lng"), "Deutsch", "[Messages]\nPause=Pause\n");
    InterfaceLanguage language(folder());
    int changes = 0;
    QObject::connect(&language, &InterfaceLanguage::changed, [&] { ++changes; });
    EXPECT_TRUE(language.choose(QStringLiteral("de"), QString()));
    // choose returns true and emits changed only when it loads something. The same code with an
    // unchanged file returns false and emits nothing.
    EXPECT_FALSE(language.choose(QStringLiteral("de"), QString()));
    // The enforcer sees an edited file at its next look.
    write(QStringLiteral("Keldrin.de.lng"), "Deutsch", "[Messages]\nPause=Anhalten, länger\n");
    EXPECT_TRUE(language.choose(QStringLiteral("de"), QString()));
    EXPECT_EQ(language.text(QStringLiteral("Messages"), QStringLiteral("Pause"), QString()),
              QStringLiteral("Anhalten, länger"));
    // Two changes are counted: the first load and the reload after the file was rewritten.
    EXPECT_EQ(changes, 2);
}

TEST_F(LanguageFolderTest, PickingARemovedLanguageKeepsTheTextsAndClearsTheCode)
{
    write(QStringLiteral("Keldrin.de.lng"), "Deutsch", "[Messages]\nUser select=Benutzerwahl\n");
    write(QStringLiteral("Keldrin.ru.lng"), "Русский");
    InterfaceLanguage language(folder());
    ASSERT_EQ(language.setCode(QStringLiteral("de")), InterfaceLanguage::Outcome::Loaded);
    // Once the translator is installed, QCoreApplication::translate looks texts up with the
    // section as context and the key as source text.
    QCoreApplication::installTranslator(&language);

    ASSERT_TRUE(QFile::remove(QDir(languagePath()).filePath(QStringLiteral("Keldrin.ru.lng"))));
    // NotFound clears the code but keeps the German texts, and an empty code is Ignored.
    EXPECT_EQ(language.setCode(QStringLiteral("ru")), InterfaceLanguage::Outcome::NotFound);
    EXPECT_TRUE(language.code().isEmpty());
    EXPECT_EQ(QCoreApplication::translate("Messages", "User select"), QStringLiteral("Benutzerwahl"));
    EXPECT_EQ(language.setCode(QString()), InterfaceLanguage::Outcome::Ignored);

    write(QStringLiteral("Keldrin.ru.lng"), "Русский", "[Messages]\nnot a key and a value\n");
    // The line without '=' makes the file unreadable, as in the refusals above. The code still
    // becomes ru and lastError is set, while the German texts stay in use.
    EXPECT_EQ(language.setCode(QStringLiteral("ru")), InterfaceLanguage::Outcome::Unreadable);
    EXPECT_EQ(language.code(), QStringLiteral("ru"));
    EXPECT_FALSE(language.lastError().isEmpty());
    EXPECT_EQ(QCoreApplication::translate("Messages", "User select"), QStringLiteral("Benutzerwahl"));
    QCoreApplication::removeTranslator(&language);
}

}  // namespace
}  // namespace keldrin
