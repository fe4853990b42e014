#include "config/settings/SettingsValues.h"

#include "platform/registry/Registry.h"
#include "shared/SettingsKey.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace keldrin::config {
namespace {

class FormStorageTest : public ::testing::Test {
protected:
    FormStorageTest() : registry_(folder_.file(QStringLiteral("Registry")), QStringLiteral("parent")) {}

    QString stored(const QString& name) const
    {
        return registry_.readString(SettingsKey::kRoot, SettingsKey::kKeyPath, name)
            .value_or(QStringLiteral("<missing>"));
    }

    test::TempProgramFolder folder_;
    Registry registry_;
};

TEST_F(FormStorageTest, AFirstRunWritesEveryValueAtTheEndThatTheEnforcerThenReads)
{
    FormStorage settings(registry_, SettingsScope::SettingsWindow, folder_.folder());
    settings.restore();
    ASSERT_TRUE(settings.storeIfNotWritten());

    const struct {
        QString name;
        const char* value;
    } expected[] = {
        {SettingsKey::TrayIcon_Checked, "FALSE"}, {SettingsKey::CheckUpdates_Checked, "FALSE"},
        {SettingsKey::ShowAlert_Checked, "TRUE"}, {SettingsKey::BeepOnAlert_Checked, "FALSE"},
        {SettingsKey::UseProxy_Checked, "FALSE"}, {SettingsKey::http_name_Text, ""},
        {SettingsKey::http_pport_Text, ""},       {SettingsKey::sEdit3_Text, ""},
        {SettingsKey::sEdit4_Text, ""},           {SettingsKey::username_Text, ""},
        {SettingsKey::password_Text, ""},
    };
    for (const auto& value : expected)
        EXPECT_EQ(stored(value.name), QString::fromLatin1(value.value)) << value.name.toStdString();
    EXPECT_EQ(settings.names().size(), 11);
    EXPECT_TRUE(SettingsKey(registry_).enforcerFlag(SettingsKey::ShowAlert_Checked));
    EXPECT_EQ(stored(SettingsKey::SkinM_SkinName), QStringLiteral("<missing>")) << "another window's value";

    FormStorage skin(registry_, SettingsScope::MainWindow, folder_.folder());
    skin.restore();
    ASSERT_TRUE(skin.storeIfNotWritten());
    EXPECT_EQ(stored(SettingsKey::SkinM_SkinName), QString());
    EXPECT_EQ(stored(SettingsKey::SkinM_SkinDirectory), folder_.path() + QStringLiteral("/Skins/"));
}

TEST_F(FormStorageTest, ClosingWithoutChangesRewritesTheSameTexts)
{
    folder_.writeMachineHive(QStringLiteral(R"([HKEY_LOCAL_MACHINE\Software\ZRNUtils\ZRNKD\MainSettings]
"TrayIcon_Checked"="TRUE"
"ShowAlert_Checked"="FALSE"
"UseProxy_Checked"="TRUE"
"http_name_Text"="proxy.local"
"http_pport_Text"="3128"
"password_Text"="se\"cret"
)"));
    FormStorage settings(registry_, SettingsScope::SettingsWindow, folder_.folder());
    settings.restore();
    ASSERT_TRUE(settings.store());
    for (const char* name : {"TrayIcon_Checked", "ShowAlert_Checked", "UseProxy_Checked"})
        EXPECT_EQ(settings.text(QString::fromLatin1(name)), stored(QString::fromLatin1(name))) << name;
    EXPECT_EQ(stored(SettingsKey::http_pport_Text), QStringLiteral("3128"));
    EXPECT_EQ(stored(SettingsKey::password_Text), QStringLiteral("se\"cret"));
    EXPECT_EQ(stored(SettingsKey::BeepOnAlert_Checked), QStringLiteral("FALSE")) << "a missing value is written too";

    // Written on close: the end of the program does not write again (a
    // value changed by hand since is kept).
    registry_.writeString(SettingsKey::kRoot, SettingsKey::kKeyPath, SettingsKey::TrayIcon_Checked,
                          QStringLiteral("FALSE"));
    ASSERT_TRUE(settings.storeIfNotWritten());
    EXPECT_EQ(stored(SettingsKey::TrayIcon_Checked), QStringLiteral("FALSE"));
}

TEST_F(FormStorageTest, FlagsAreReadByTheEditorsRuleAndWrittenInCapitals)
{
    folder_.writeMachineHive(QStringLiteral(R"([HKEY_LOCAL_MACHINE\Software\ZRNUtils\ZRNKD\MainSettings]
"TrayIcon_Checked"="true"
"ShowAlert_Checked"="maybe"
"CheckUpdates_Checked"="y"
)"));
    FormStorage settings(registry_, SettingsScope::SettingsWindow, folder_.folder());
    settings.restore();
    EXPECT_TRUE(settings.flag(SettingsKey::TrayIcon_Checked));
    EXPECT_TRUE(settings.flag(SettingsKey::ShowAlert_Checked)) << "an unknown text keeps the designed state";
    EXPECT_TRUE(settings.flag(SettingsKey::CheckUpdates_Checked));
    ASSERT_TRUE(settings.store());
    EXPECT_EQ(stored(SettingsKey::TrayIcon_Checked), QStringLiteral("TRUE"));
    EXPECT_TRUE(SettingsKey(registry_).enforcerFlag(SettingsKey::TrayIcon_Checked));
}

}  // namespace
}  // namespace keldrin::config
