/*
 * Checks SettingsKey, which reads the main settings values from a Registry stored in a temporary
 * program folder. Tests load a machine hive written in .reg text, then build a SettingsKey over
 * the registry, and every read goes back to the registry, so later writes show up. enforcerFlag
 * and editorFlag read check-box values by different rules. Among these cases, enforcerFlag is true
 * only for upper-case TRUE. editorFlag accepts the spellings TRUE, true and YES as true and FALSE
 * and n as false, and returns its default for anything else.
 */
#include "shared/SettingsKey.h"

#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace keldrin {
namespace {

// The key as an administrator might have edited it: the path in other letter
// cases, check-box values in several spellings, escapes, a DWORD.
const QString kHive = QStringLiteral(R"([HKEY_LOCAL_MACHINE\SOFTWARE\zrnutils\ZRNKD\MainSettings]
"TrayIcon_Checked"="TRUE"
"ShowAlert_Checked"="true"
"BeepOnAlert_Checked"="YES"
"UseProxy_Checked"="FALSE"
"CheckUpdates_Checked"="n"
"sEdit3_Text"="Y "
"http_name_Text"="proxy.local"
"password_Text"="p\"w\\d"
"ProfileList_Text"=""
"ProfileList_ItemIndex"=dword:00000002
)");

class SettingsKeyTest : public ::testing::Test {
protected:
    // The registry file lives in the fixture's own temporary folder, so a test that loads no hive
    // starts with no stored values.
    SettingsKeyTest() : registry_(folder_.file(QStringLiteral("Registry")), QStringLiteral("kid")) {}

    // This member must stay declared before registry_. Members are built in declaration order, and
    // registry_'s initializer uses folder_.
    test::TempProgramFolder folder_;
    Registry registry_;
};

TEST_F(SettingsKeyTest, FlagsAreReadByEachProgramsOwnRule)
{
    folder_.writeMachineHive(kHive);
    const SettingsKey settings(registry_);
    const struct {
        const char* name;
        QString value;
        bool enforcer;
        bool editorWhenDefaultFalse;
        bool editorWhenDefaultTrue;
    } cases[] = {
        {"TRUE", SettingsKey::TrayIcon_Checked, true, true, true},
        {"lower-case true", SettingsKey::ShowAlert_Checked, false, true, true},
        {"YES", SettingsKey::BeepOnAlert_Checked, false, true, true},
        {"FALSE", SettingsKey::UseProxy_Checked, false, false, false},
        {"lower-case n", SettingsKey::CheckUpdates_Checked, false, false, false},
        {"Y with a blank", SettingsKey::sEdit3_Text, false, false, true},
        {"missing", SettingsKey::sEdit4_Text, false, false, true},
        {"not a string", SettingsKey::ProfileList_ItemIndex, false, false, true},
        {"value name in another case", QStringLiteral("trayicon_checked"), true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "value name in another case" row shows that value names match regardless of letter
        // case. The "Y with a blank" row falls to the default, just as a missing value or a DWORD
        // does.
        EXPECT_EQ(settings.enforcerFlag(c.value), c.enforcer);
        EXPECT_EQ(settings.editorFlag(c.value, false), c.editorWhenDefaultFalse);
        EXPECT_EQ(settings.editorFlag(c.value, true), c.editorWhenDefaultTrue);
    }
}

TEST_F(SettingsKeyTest, TextsAndIntegers)
{
    folder_.writeMachineHive(kHive);
    const SettingsKey settings(registry_);
    EXPECT_EQ(settings.text(SettingsKey::http_name_Text), "proxy.local");
    EXPECT_EQ(settings.text(SettingsKey::password_Text), "p\"w\\d");
    EXPECT_EQ(settings.text(SettingsKey::username_Text), "");
    // A DWORD value gives an empty text rather than its number.
    EXPECT_EQ(settings.text(SettingsKey::ProfileList_ItemIndex), "");
    EXPECT_EQ(settings.textOr(SettingsKey::Language, "en"), "en");
    // textOr falls back only when the value is absent. A value stored as an empty string is
    // returned as it is.
    EXPECT_EQ(settings.textOr(SettingsKey::ProfileList_Text, "fallback"), "");  // stored empty
    EXPECT_EQ(settings.dword(SettingsKey::ProfileList_ItemIndex), 2u);
    // A string value is not read as a DWORD, even as a number.
    EXPECT_EQ(settings.dword(SettingsKey::http_name_Text), std::nullopt);
}

TEST_F(SettingsKeyTest, MissingKeyReadsAsEmptyAndFalse)
{
    // This hive stores the value one key above the settings key, which ends in MainSettings, so
    // nothing here is found.
    folder_.writeMachineHive(
        QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD]\n\"TrayIcon_Checked\"=\"TRUE\"\n"));
    const SettingsKey settings(registry_);
    EXPECT_FALSE(settings.enforcerFlag(SettingsKey::TrayIcon_Checked));
    EXPECT_TRUE(settings.editorFlag(SettingsKey::ShowAlert_Checked, true));
    EXPECT_EQ(settings.text(SettingsKey::ProfileList_Text), "");
    EXPECT_EQ(settings.dword(SettingsKey::ProfileList_ItemIndex), std::nullopt);
}

TEST_F(SettingsKeyTest, EveryReadSeesTheCurrentValue)
{
    const SettingsKey settings(registry_);
    EXPECT_FALSE(settings.enforcerFlag(SettingsKey::TrayIcon_Checked));
    // The write goes through registry_ after settings was built. The next read sees it, so
    // SettingsKey keeps no copy of the values.
    registry_.writeString(SettingsKey::kRoot, SettingsKey::kKeyPath, SettingsKey::TrayIcon_Checked,
                          QStringLiteral("TRUE"));
    EXPECT_TRUE(settings.enforcerFlag(SettingsKey::TrayIcon_Checked));
    registry_.writeString(SettingsKey::kRoot, SettingsKey::kKeyPath, SettingsKey::ProfileList_Text,
                          QStringLiteral("KIDS"));
    EXPECT_EQ(settings.text(SettingsKey::ProfileList_Text), "KIDS");
}

}  // namespace
}  // namespace keldrin
