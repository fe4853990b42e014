// The profile flow without any window (a QCoreApplication): opening a profile
// behind its password, creating one, the profile editor's Apply, selecting an
// account and saving; the windows' answers come from a script.

#include "config/profile/ProfileFlow.h"
#include "platform/registry/Registry.h"
#include "shared/ProfilePassword.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <deque>

namespace keldrin::config {
namespace {

using Answer = ProfileFlowWindows::Answer;

// The windows as a script: the profile list over the profiles folder, typed
// passwords and names from queues, message boxes recorded and answered.
class ScriptedWindows final : public ProfileFlowWindows {
public:
    explicit ScriptedWindows(const ProfileFolder& profiles) : profiles_(profiles) { refreshProfileList(); }

    void refreshProfileList() override
    {
        entries_ = profiles_.entries();
        selected_ = -1;
    }
    QStringList profileEntries() const override { return entries_; }
    QString selectedProfile() const override { return selected_ < 0 ? QString() : entries_[selected_]; }
    int selectedProfileIndex() const override { return selected_; }
    void selectProfile(const QString& entry) override
    {
        selected_ = -1;
        for (int i = 0; i < entries_.size(); ++i) {
            if (entries_[i].compare(entry, Qt::CaseInsensitive) == 0)
                selected_ = i;
        }
    }
    QString typedPassword() const override { return password; }
    QString typedConfirmation() const override { return confirmation; }
    QString typedHint() const override { return hint; }

    bool runProfileEditor() override
    {
        ++editorRuns;
        return editorAccepts;
    }
    std::optional<QString> askProfileName(const QString& proposed) override
    {
        proposedNames << proposed;
        return next(names);
    }
    std::optional<QString> askPassword(const QStringList&, const QString&) override
    {
        hintsShownAtLogIn << (hintShown ? shownHint : QStringLiteral("<none>"));
        return next(passwords);
    }
    void showPasswordHint(const QString& text) override
    {
        hintShown = true;
        shownHint = text;
    }
    void hidePasswordHint() override { hintShown = false; }
    Answer message(Icon, const QString& title, const QString& text, Buttons) override
    {
        messages << title + QStringLiteral(": ") + text;
        if (answers.empty())
            return Answer::Ok;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showProfileSettings(const ProfileSettings& settings) override { shownSettings.push_back(settings); }
    void endProgram() override { ++endRequests; }

    // Script and record.
    QString password, confirmation, hint;
    bool editorAccepts = true;
    std::deque<std::optional<QString>> names, passwords;
    std::deque<Answer> answers;
    int editorRuns = 0;
    int endRequests = 0;
    QStringList proposedNames, messages, hintsShownAtLogIn;
    std::vector<ProfileSettings> shownSettings;

private:
    static std::optional<QString> next(std::deque<std::optional<QString>>& queue)
    {
        if (queue.empty()) {
            ADD_FAILURE() << "nothing scripted";
            return std::nullopt;
        }
        std::optional<QString> value = queue.front();
        queue.pop_front();
        return value;
    }

    ProfileFolder profiles_;
    QStringList entries_;
    int selected_ = -1;
    bool hintShown = false;
    QString shownHint;
};

class ProfileFlowTest : public ::testing::Test {
protected:
    ProfileFlowTest() { program.writeMachineHive(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n"
                                                                "\"ProfileList_Text\"=\"FAMILY\"\n")); }

    // FAMILY with the password "secret" and the hint "our dog".
    QString makeFamily()
    {
        const QString path = program.createProfile(QStringLiteral("FAMILY"));
        program.runSql(path, QStringLiteral("INSERT INTO main ([password], hintpass, enablestat, screentime) "
                                            "VALUES ('%1', 'our dog', -1, '0:20')")
                                 .arg(hashProfilePassword(QStringLiteral("secret"))));
        windows.refreshProfileList();
        return path;
    }

    test::TempProgramFolder program;
    test::FakeClock clock;
    Registry registry{program.file("Registry"), QStringLiteral("root")};
    ScriptedWindows windows{ProfileFolder(program.folder())};
    ProfileFlow flow{program.folder(), clock, registry, windows};
};

TEST_F(ProfileFlowTest, StartUpOpensTheStoredProfileBehindItsPasswordAndCancelEndsTheProgram)
{
    const QString path = makeFamily();
    windows.passwords = {QStringLiteral("Secret"), QStringLiteral("secret")};
    flow.startUp();

    EXPECT_EQ(flow.currentProfilePath(), path);
    EXPECT_EQ(windows.hintsShownAtLogIn, (QStringList{"<none>", "our dog"}));
    EXPECT_EQ(windows.messages,
              QStringList{"Keldrin - Orvel Edition: Login failed incorrect password, please try again"});
    ASSERT_EQ(windows.shownSettings.size(), 1u);
    EXPECT_TRUE(windows.shownSettings[0].enablestat);
    EXPECT_EQ(windows.shownSettings[0].screentime, QStringLiteral("0:20"));
    EXPECT_FALSE(flow.endRequested());

    windows.passwords = {std::nullopt};
    flow.openProfile();
    EXPECT_TRUE(flow.endRequested());
    EXPECT_EQ(windows.endRequests, 1);
}

TEST_F(ProfileFlowTest, AMissingProfileIsOfferedToBeCreatedThroughTheEditor)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        windows.messages.clear();
        windows.answers = {answer};
        flow.startUp();
        EXPECT_EQ(windows.messages, QStringList{"Create profile now: Profile does not exists, create it now."});
        EXPECT_EQ(windows.editorRuns, answer == Answer::Yes ? 1 : 0);
        EXPECT_TRUE(windows.hintsShownAtLogIn.isEmpty()) << "no log-in";
    }
}

// "No" to overwriting asks for another name; the new profile is a copy of the
// template, selected and opened with the empty password.
TEST_F(ProfileFlowTest, CreatingANewProfileAsksAgainUnderAnExistingNameThenOpensIt)
{
    makeFamily();
    windows.names = {QStringLiteral("family"), QStringLiteral("Teens")};
    windows.answers = {Answer::No};
    windows.passwords = {QString()};
    flow.createNewProfile();

    EXPECT_EQ(windows.proposedNames, (QStringList{"My profile", "My profile"}));
    EXPECT_TRUE(windows.messages.first().startsWith(QStringLiteral("Profile already exist: ")));
    EXPECT_EQ(windows.selectedProfile(), QStringLiteral("TEENS"));
    EXPECT_EQ(flow.currentProfilePath(), program.file("Profile/Teens.kdn"));
    EXPECT_EQ(test::modeOf(flow.currentProfilePath()), 0644u);
    EXPECT_EQ(windows.shownSettings.size(), 1u);
    EXPECT_EQ(test::enforcerReadsSettings(program.file("Profile/FAMILY.kdn")).hintpass, QStringLiteral("our dog"))
        << "the existing profile is untouched";
}

TEST_F(ProfileFlowTest, TheEditorsApplyChecksThePasswordsThenStoresTheHash)
{
    const QString path = makeFamily();
    windows.passwords = {QStringLiteral("secret")};
    flow.startUp();
    const struct {
        const char* password;
        const char* confirmation;
        const char* message;  // empty: stored
    } cases[] = {
        {"n3w", "n3W", "Passwords not confirmed: Passwords are not confirmed. Please check CAPS-LOCK or  keyboard "
                       "layout and try again"},
        {"", "", "Password input: Please input the password for the profile to prohibit access to not authorised "
                 "userse."},
        {"n3w", "n3w", ""},
    };
    for (const auto& c : cases) {
        windows.messages.clear();
        windows.password = QString::fromUtf8(c.password);
        windows.confirmation = QString::fromUtf8(c.confirmation);
        windows.hint = QStringLiteral("new hint");
        EditedPolicy shown;
        shown.ScreenDir = QStringLiteral("/var/shots");
        const bool stored = flow.applyProfileEditor(shown);

        EXPECT_EQ(stored, QByteArray(c.message).isEmpty()) << c.password;
        EXPECT_EQ(windows.messages.join(QString()), QString::fromUtf8(c.message)) << c.password;
        const ProfileSettings settings = test::enforcerReadsSettings(path);
        EXPECT_EQ(profilePasswordMatches(settings.password, QStringLiteral("n3w")), stored) << c.password;
        EXPECT_EQ(settings.screenpath, stored ? QStringLiteral("/var/shots") : QString()) << c.password;
    }
}

// The row, the new-account values or (without a profile) only a new grid;
// an unreadable row selects no account. The account's files are made.
TEST_F(ProfileFlowTest, SelectingAnAccountLoadsItsPolicyAndSavingWritesIt)
{
    const QString path = makeFamily();
    windows.passwords = {QStringLiteral("secret")};
    flow.startUp();
    EditedPolicy shown = test::busyPolicy();
    EXPECT_FALSE(flow.save(shown)) << "no account, nothing written";

    const std::optional<EditedPolicy> fresh = flow.selectAccount(QStringLiteral("anna"), shown);
    ASSERT_TRUE(fresh);
    EditedPolicy expected = shown;
    loadNewAccountValues(expected);
    EXPECT_TRUE(*fresh == expected);
    EXPECT_EQ(flow.currentUser(), QStringLiteral("anna"));
    EXPECT_TRUE(QFile::exists(program.file("Log/Log_anna.mdb")));
    EXPECT_TRUE(QFile::exists(program.file("Registry/HKCU/anna.reg")));

    ASSERT_TRUE(flow.save(shown));
    EXPECT_EQ(test::enforcerReadsUser(path, QStringLiteral("anna")), toRow(shown, QStringLiteral("anna")));
    const std::optional<EditedPolicy> stored = flow.selectAccount(QStringLiteral("anna"), EditedPolicy{});
    ASSERT_TRUE(stored);
    EXPECT_EQ(toRow(*stored, QStringLiteral("anna")), toRow(shown, QStringLiteral("anna")));

    QFile::remove(path);
    const std::optional<EditedPolicy> withoutProfile = flow.selectAccount(QStringLiteral("bob"), shown);
    ASSERT_TRUE(withoutProfile);
    expected = shown;
    expected.TimeGrid = ScheduleGrid{};
    EXPECT_TRUE(*withoutProfile == expected);

    QFile garbage(path);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    windows.messages.clear();
    EXPECT_FALSE(flow.selectAccount(QStringLiteral("anna"), shown));
    EXPECT_TRUE(flow.currentUser().isEmpty());
    EXPECT_EQ(windows.messages.size(), 1);
    EXPECT_FALSE(flow.save(shown));
}

// The filter allows every site when "Allow open only this sites" has no site:
// the parent is warned at every save and may go on.
TEST_F(ProfileFlowTest, AllowingOnlyListedSitesWithNoSiteListedWarnsBeforeTheSave)
{
    const QString path = makeFamily();
    windows.passwords = {QStringLiteral("secret")};
    flow.startUp();
    ASSERT_TRUE(flow.selectAccount(QStringLiteral("anna"), EditedPolicy{}));
    const struct {
        const char* name;
        QStringList sites;
        bool inet;
        std::optional<Answer> answer;  // nullopt: no question
        bool saved;
    } cases[] = {
        {"stopped", {}, true, Answer::No, false},
        {"goneOn", {}, true, Answer::Yes, true},
        {"aSiteListed", {"school.test"}, true, std::nullopt, true},
        {"filterOff", {}, false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        windows.messages.clear();
        if (c.answer)
            windows.answers = {*c.answer};
        EditedPolicy shown;
        shown.EnableInet = c.inet;
        shown.UseSites = true;
        shown.InetWhiteList = c.sites;
        shown.MesEdit = QString::fromLatin1(c.name);

        EXPECT_EQ(flow.save(shown), c.saved) << c.name;
        EXPECT_EQ(windows.messages.size(), c.answer ? 1 : 0) << c.name;
        const auto row = test::enforcerReadsUser(path, QStringLiteral("anna"));
        EXPECT_EQ(row && row->custMess == QString::fromLatin1(c.name), c.saved) << c.name;
    }
}

}  // namespace
}  // namespace keldrin::config
