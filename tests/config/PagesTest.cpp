// The pages of the main window without the window: every control, found by
// the name other programs observe, shows and edits its member of the policy,
// and the 47 columns written from what the pages hold read back unchanged by
// the enforcer's policy load.

#include "config/profile/ProfileStore.h"
#include "config/window/ContentFilterEditor.h"
#include "config/window/FolderProtection.h"
#include "config/window/Prompter.h"
#include "config/window/pages/FoldersPage.h"
#include "config/window/pages/InternetPage.h"
#include "config/window/pages/MainSettingsPage.h"
#include "config/window/pages/OtherPage.h"
#include "config/window/pages/ProgramsPage.h"
#include "config/window/pages/StatisticPage.h"
#include "config/window/pages/WorkTimePage.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/config/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <memory>
#include <variant>

namespace keldrin::config {
namespace {

using Member = std::variant<bool EditedPolicy::*, QTime EditedPolicy::*, int EditedPolicy::*,
                            QString EditedPolicy::*, QStringList EditedPolicy::*>;

// Every control of a policy value by its name, and the member it stands for.
const std::pair<const char*, Member> kControls[] = {
    {"EnableStat", &EditedPolicy::EnableStat},
    {"MakeScreens", &EditedPolicy::MakeScreens},
    {"ScreenPer", &EditedPolicy::ScreenPer},
    {"ScreenDir", &EditedPolicy::ScreenDir},
    {"EnableTime", &EditedPolicy::EnableTime},
    {"EnableBreak", &EditedPolicy::EnableBreak},
    {"TimeBreak", &EditedPolicy::TimeBreak},
    {"LongBreak", &EditedPolicy::LongBreak},
    {"ShowMes", &EditedPolicy::ShowMes},
    {"MesEdit", &EditedPolicy::MesEdit},
    {"OtherAct", &EditedPolicy::OtherAct},
    {"OtherActList", &EditedPolicy::OtherActList},
    {"InAday", &EditedPolicy::InAday},
    {"InADayH", &EditedPolicy::InADayH},
    {"AtWeek", &EditedPolicy::AtWeek},
    {"WeekH", &EditedPolicy::WeekH},
    {"WeekMin", &EditedPolicy::WeekMin},
    {"EnableWeekend", &EditedPolicy::EnableWeekend},
    {"TimeBonus", &EditedPolicy::TimeBonus},
    {"EnableFolders", &EditedPolicy::EnableFolders},
    {"FolderList", &EditedPolicy::FolderList},
    {"FileList", &EditedPolicy::FileList},
    {"EnableDenyAll", &EditedPolicy::EnableDenyAll},
    {"EnableProgs", &EditedPolicy::EnableProgs},
    {"ProgsList", &EditedPolicy::ProgsList},
    {"ProgsDenyList", &EditedPolicy::ProgsDenyList},
    {"EnableInet", &EditedPolicy::EnableInet},
    {"UseContent", &EditedPolicy::UseContent},
    {"ProgsInetList", &EditedPolicy::ProgsInetList},
    {"InetWhiteList", &EditedPolicy::InetWhiteList},
    {"UseSites", &EditedPolicy::UseSites},
    {"EnableTraf", &EditedPolicy::EnableTraf},
    {"trafVal", &EditedPolicy::trafVal},
    {"EnableTimeInet", &EditedPolicy::EnableTimeInet},
    {"TimeInetB", &EditedPolicy::TimeInetB},
    {"TimeInetE", &EditedPolicy::TimeInetE},
    {"DisTaskman", &EditedPolicy::DisTaskman},
    {"DisableMS", &EditedPolicy::DisableMS},
    {"DisCP", &EditedPolicy::DisCP},
    {"DisTime", &EditedPolicy::DisTime},
    {"DisReg", &EditedPolicy::DisReg},
    {"DisRun", &EditedPolicy::DisRun},
    {"LockUSB", &EditedPolicy::LockUSB},
    {"LockCD", &EditedPolicy::LockCD},
    {"LockDesktop", &EditedPolicy::LockDesktop},
    {"LockScreen", &EditedPolicy::LockScreen},
};

// The seven pages of the main window, in tab order.
class PageSet {
public:
    // protection is built in the initializer list from accessObjects and owner. Both are declared
    // before it, so they are constructed first; reordering the fields would hand it unconstructed
    // objects.
    PageSet(const ProgramFolder& folder, Prompter& prompter)
        : protection({accessObjects, folder, prompter}, &owner)
    {
        // Shared by the programs and internet pages.
        const PageServices services{folder, prompter};
        // The order matters: the test casts pages[1] to WorkTimePage and pages[4] to InternetPage.
        pages.emplace_back(std::make_unique<MainSettingsPage>());
        pages.emplace_back(std::make_unique<WorkTimePage>());
        pages.emplace_back(std::make_unique<FoldersPage>(protection));
        pages.emplace_back(std::make_unique<ProgramsPage>(services, protection));
        pages.emplace_back(std::make_unique<InternetPage>(services));
        pages.emplace_back(std::make_unique<OtherPage>());
        pages.emplace_back(
            std::make_unique<StatisticPage>(StatisticsContext{reports, prompter, clock, QStringLiteral("Keldrin")}));
    }

    // Searches the pages in tab order and returns the first match. It records no failure, so
    // callers can probe for a check box before trying a radio button.
    template <typename Widget>
    Widget* find(const char* name) const
    {
        for (const auto& page : pages) {
            if (auto* widget = page->findChild<Widget*>(QString::fromLatin1(name)))
                return widget;
        }
        return nullptr;
    }
    // Like find, but a missing control records a failure naming it. Callers still receive null in
    // that case.
    template <typename Widget>
    Widget* control(const char* name) const
    {
        Widget* widget = find<Widget>(name);
        EXPECT_TRUE(widget) << "no control " << name;
        return widget;
    }

    // Sets the control `name` to the value `policy` holds for `member`.
    void type(const char* name, const Member& member, const EditedPolicy& policy)
    {
        // Chooses the widget kind from the member's type. bool goes to a check box or radio
        // button, QTime to a time edit, int to the action combo or a spin box, QString to a line
        // edit, and a string list to a list widget.
        std::visit(
            [&](auto pointer) {
                const auto& value = policy.*pointer;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, bool>) {
                    if (auto* box = find<QCheckBox>(name))
                        box->setChecked(value);
                    else
                        control<QRadioButton>(name)->setChecked(value);
                } else if constexpr (std::is_same_v<Value, QTime>) {
                    control<QTimeEdit>(name)->setTime(value);
                } else if constexpr (std::is_same_v<Value, int>) {
                    // Compared through string_view so the text is compared, not the pointer.
                    // OtherActList is the only int stored as a combo index.
                    if (std::string_view(name) == "OtherActList")
                        control<QComboBox>(name)->setCurrentIndex(value);
                    else
                        control<QSpinBox>(name)->setValue(value);
                } else if constexpr (std::is_same_v<Value, QString>) {
                    control<QLineEdit>(name)->setText(value);
                } else {
                    // addItems appends, so this is only correct on lists that start empty, as on a
                    // new PageSet.
                    control<QListWidget>(name)->addItems(value);
                }
            },
            member);
    }

    // Whether the control `name` shows what `policy` holds for `member`.
    bool shows(const char* name, const Member& member, const EditedPolicy& policy) const
    {
        // Uses the same type dispatch as type, but reads the control back and compares it with the
        // policy member.
        return std::visit(
            [&](auto pointer) {
                const auto& value = policy.*pointer;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, bool>) {
                    if (auto* radio = find<QRadioButton>(name))
                        return radio->isChecked() == value;
                    return control<QCheckBox>(name)->isChecked() == value;
                } else if constexpr (std::is_same_v<Value, QTime>) {
                    return control<QTimeEdit>(name)->time() == value;
                } else if constexpr (std::is_same_v<Value, int>) {
                    if (std::string_view(name) == "OtherActList")
                        return control<QComboBox>(name)->currentIndex() == value;
                    return control<QSpinBox>(name)->value() == value;
                } else if constexpr (std::is_same_v<Value, QString>) {
                    return control<QLineEdit>(name)->text() == value;
                } else {
                    // The list must hold the same texts in the same order; extra or reordered
                    // items fail.
                    QStringList items;
                    auto* list = control<QListWidget>(name);
                    for (int i = 0; i < list->count(); ++i)
                        items << list->item(i)->text();
                    return items == value;
                }
            },
            member);
    }

    // Starts from a default EditedPolicy and lets each page write its members in tab order.
    // Members that no page writes keep their default values.
    EditedPolicy saved() const
    {
        EditedPolicy policy;
        for (const auto& page : pages)
            page->save(policy);
        return policy;
    }

    test::FakeReportReader reports;
    test::FakeClock clock;
    // The protection the folder and program pages share: nothing here closes a path.
    test::FakeAccessObjects accessObjects;
    // Parent widget given to the shared protection object.
    QWidget owner;
    FolderProtection protection;
    // Owns the pages, and with them their controls, for the PageSet's lifetime.
    std::vector<std::unique_ptr<PolicyPage>> pages;
};

// Checks the control bindings three ways: typing into controls and saving, loading into new pages
// and reading the controls back, and storing the row and reading it back through the enforcer.
TEST(PagesTest, EveryControlShowsAndEditsItsColumnAndTheEnforcerReadsItBack)
{
    test::TempProgramFolder program;
    test::ScriptedPrompter prompter;
    PageSet typed(program.folder(), prompter);
    // Neighbouring switches differ, so a control bound to another's member shows.
    EditedPolicy wanted = test::busyPolicy();
    wanted.MakeScreens = true;
    wanted.ScreenPer = QTime(0, 30);
    wanted.ScreenDir = QStringLiteral("/var/shots");
    for (bool EditedPolicy::*off : {&EditedPolicy::AtWeek, &EditedPolicy::EnableBreak, &EditedPolicy::UseSites,
                                    &EditedPolicy::EnableTimeInet, &EditedPolicy::EnableDenyAll, &EditedPolicy::DisableMS,
                                    &EditedPolicy::DisTime, &EditedPolicy::DisRun, &EditedPolicy::LockCD,
                                    &EditedPolicy::LockScreen})
        wanted.*off = false;

    // Typed into the controls by name: saved as the members they stand for.
    for (const auto& [name, member] : kControls)
        typed.type(name, member, wanted);
    // The schedule grid and content states have no named control in kControls, so they are set
    // through the pages directly.
    auto& work = static_cast<WorkTimePage&>(*typed.pages[1]);
    // TimeGrid is indexed [hour][day] while the grid model's index takes (day, hour). Each cell
    // holding 1 is toggled once from its default.
    for (int hour = 0; hour < kScheduleHours; ++hour) {
        for (int day = 0; day < kScheduleDays; ++day) {
            if (wanted.TimeGrid[hour][day] == 1)
                work.scheduleGrid().toggle(work.scheduleGrid().index(day, hour));
        }
    }
    // Content filter states are set on the editor directly rather than clicked one by one.
    static_cast<InternetPage&>(*typed.pages[4]).contentEditor().setStates(wanted.Content);
    EXPECT_TRUE(typed.saved() == wanted);

    // Loaded into new pages: every control shows its member.
    PageSet fresh(program.folder(), prompter);
    for (const auto& page : fresh.pages)
        page->load(wanted);
    for (const auto& [name, member] : kControls)
        EXPECT_TRUE(fresh.shows(name, member, wanted)) << name;
    // Saving the loaded pages must give back exactly what was loaded, with nothing lost or
    // changed.
    EXPECT_TRUE(fresh.saved() == wanted);

    // Written as the account's row: the enforcer reads the same 47 columns.
    const QString profile = program.createProfile(QStringLiteral("KIDS"));
    test::FakeClock clock;
    // A fresh clock gives the store its own time source, separate from the pages' clock.
    ProfileStore store(clock);
    store.setPath(profile);
    // Default main settings are saved with the row, because the store writes both together.
    store.save(MainSettingsInput{}, toRow(typed.saved(), QStringLiteral("anna")));
    // The enforcer's load of anna's row must equal the row built straight from wanted.
    EXPECT_EQ(test::enforcerReadsUser(profile, QStringLiteral("anna")), toRow(wanted, QStringLiteral("anna")));
}

// A time typed and saved before the field is left (Ctrl+S, a button that
// takes no focus) is saved as shown: an hour typed after the minutes, a
// single digit, is not lost.
TEST(PagesTest, ATimeTypedIsSavedAsItShowsBeforeTheFieldIsLeft)
{
    // Each case lists the section to select and the keys typed into it, and the time the save must
    // record.
    const struct {
        const char* name;
        std::vector<std::pair<QDateTimeEdit::Section, const char*>> typed;
        QTime saved;
    } cases[] = {
        {"hourAfterMinutes", {{QDateTimeEdit::MinuteSection, "30"}, {QDateTimeEdit::HourSection, "1"}}, QTime(1, 30)},
        {"oneDigitMinutes", {{QDateTimeEdit::HourSection, "9:5"}}, QTime(9, 5)},
        {"whole", {{QDateTimeEdit::HourSection, "01:30"}}, QTime(1, 30)},
    };
    // A new page for each case, so no text typed in one case remains in the next.
    for (const auto& c : cases) {
        WorkTimePage page;
        // Shown and exposed so that the field can take focus and receive key events.
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        auto* field = page.findChild<QTimeEdit*>(QStringLiteral("TimeBreak"));
        // Checking the box enables the field; a disabled widget ignores the typed keys.
        page.enableBox()->setChecked(true);
        field->setFocus();
        for (const auto& [section, keys] : c.typed) {
            // Typing "30" into the minutes and then "1" into the hours must give 1:30. The
            // one-digit hour must be kept even though the field is never left.
            field->setSelectedSection(section);
            QTest::keyClicks(field, QString::fromLatin1(keys));
        }
        EditedPolicy saved;
        // Saved while the field still has focus, the way Ctrl+S or a button that takes no focus
        // would save it.
        page.save(saved);
        EXPECT_EQ(saved.TimeBreak, c.saved) << c.name;
    }
}

}  // namespace
}  // namespace keldrin::config
