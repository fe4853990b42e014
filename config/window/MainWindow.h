#pragma once

#include "config/policy/EditedPolicy.h"
#include "config/policy/ScheduleGridModel.h"
#include "config/profile/LocalAccounts.h"
#include "config/profile/ProfileFlow.h"
#include "config/protection/PathProtection.h"

#include <QMainWindow>

#include <functional>
#include <optional>

namespace keldrin {
class Registry;
class Shell;
}  // namespace keldrin

namespace keldrin::config {

class AccountBar;
class AccountButton;
class FolderProtection;
class GuardedTabWidget;
class MainSettingsPage;
class PolicyPage;
class ProfileEditor;
class ProfileWindows;
class ProgramSettings;
class Prompter;
class ReportReader;
class WorkTimePage;

// What the configuration program's main window works with.
struct ConfigEnvironment {
    ProgramFolder folder;
    const Clock& clock;
    Registry& registry;  // the machine hive: start values and the settings key
    Prompter& prompter;  // every message box and modal dialog
    Shell& shell;  // opens help pages, web pages, the support mail and an update
    // The user's locale ("de_DE.UTF-8"): the interface language when the
    // settings key names none.
    QString localeName;
    ReportReader& reports;  // the Statistic tab's reports of an account
    AccountSources accounts;
    // The running account's application-data folder (its XDG config folder);
    // the folder "ZRNUtils" is made in it.
    QString applicationDataFolder;
    // Where the enforcer's autostart entry is written; empty: the start at
    // log-on is not registered (a picture of the window on a temporary folder).
    QString autostartFolder;
    // The access lists the protection buttons change, and an account's
    // identifier from its name (tests give a file system and accounts in memory).
    AccessObjects& accessObjects;
    std::function<std::optional<AccountId>(const QString&)> accountId = GetAccountSid;
};

// The main window: the menus, the account bar, the page control with one page
// per tab and the bottom bar (Help, Apply, OK). It only composes: the pages
// show and edit the policy (the Statistic page reads the selected account's
// reports), the profile flow opens profiles, loads and saves, the profile
// windows ask, and the folder protection (shared by the pages whose buttons
// close paths) changes access lists.
//
// Life: the constructor builds the window, registers the enforcer's start at
// log-on and makes one button per local account; startUp() (right after the
// first showing) restores the active profile and asks for its password. An
// account button going down loads that account's policy; Apply, Help and File
// "Save Changes" save it, OK saves it and closes the window.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString kApplicationTitle = ProfileFlow::kApplicationTitle;

    explicit MainWindow(const ConfigEnvironment& environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Restores the profile editor's stored selection and opens that profile;
    // then the update check when it is to run at start.
    void startUp();

    const QString& currentUser() const { return flow_->currentUser(); }
    const QString& currentProfilePath() const { return flow_->currentProfilePath(); }
    bool endRequested() const { return flow_->endRequested(); }

    AccountButton* accountButton(const QString& account) const;
    QList<AccountButton*> accountButtons() const;
    ProfileEditor& profileEditor();
    ScheduleGridModel& scheduleGrid();
    MainSettingsPage& mainSettingsPage() { return *mainPage_; }
    // The settings window, the language, the skin, help, updates and the about box.
    ProgramSettings& programSettings() { return *settings_; }
    // Makes a tab the current one, as the View menu does.
    void showPage(int index);

    // The policy as the pages show it, and showing one in every page.
    EditedPolicy editedPolicy() const;
    void showPolicy(const EditedPolicy& policy);

    // Apply / Help / File "Save Changes". Returns whether it wrote.
    bool saveChanges() { return flow_->save(editedPolicy()); }
    // Menu actions.
    void showProfileParameters() { flow_->editProfileParameters(editedPolicy()); }
    void newProfile() { flow_->newProfile(); }
    void createNewProfile() { flow_->createNewProfile(); }

signals:
    void programEndRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void onAccountClicked(AccountButton* button);
    void setAccountShown(const QString& account);
    bool mayChangeTab();
    void registerStartup();

    ConfigEnvironment env_;
    ProgramSettings* settings_;
    ProfileWindows* windows_;
    std::unique_ptr<ProfileFlow> flow_;
    FolderProtection* protection_ = nullptr;
    AccountBar* accountBar_ = nullptr;
    GuardedTabWidget* MainPage_ = nullptr;
    MainSettingsPage* mainPage_ = nullptr;
    WorkTimePage* workTimePage_ = nullptr;
    QList<PolicyPage*> pages_;
};

}  // namespace keldrin::config
