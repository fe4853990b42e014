#pragma once

#include "config/profile/AccountFiles.h"
#include "config/profile/LocalAccounts.h"
#include "config/profile/ProfileFolder.h"
#include "config/profile/ProfileStore.h"
#include "config/window/EditedPolicy.h"
#include "config/window/ScheduleGridModel.h"
#include "shared/UserPolicy.h"

#include <QMainWindow>

#include <exception>
#include <memory>

class QSlider;
class QLabel;

namespace keldrin {
class Registry;
}

namespace keldrin::config {

class AccountButton;
class GuardedTabWidget;
class LoginDialog;
class ProfileEditor;
class ProfileNameDialog;
class Prompter;
class ReportReader;
class StatisticsView;

// What the configuration program's main window works with.
struct ConfigEnvironment {
    ProgramFolder folder;
    const Clock& clock;
    Registry& registry;  // the machine hive: start values and the settings key
    Prompter& prompter;  // every message box and modal dialog
    AccountSources accounts;
    // The running account's application-data folder (its XDG config folder);
    // the folder "ZRNUtils" is made in it.
    QString applicationDataFolder;
    // Where the enforcer's autostart entry is written; empty: the start at
    // log-on is not registered (a picture of the window on a temporary folder).
    QString autostartFolder;
};

// The main window: the account bar, the seven tabs with the policy of the
// selected account, the menus and the bottom bar. It holds the controls and
// wires their events; the policy being edited is read from and shown in the
// controls as an EditedPolicy, the profile is read and written by a
// ProfileStore, the profiles are listed by a ProfileFolder.
//
// Life: the constructor builds the window, registers the enforcer's start at
// log-on and makes one button per local account; startUp() (right after the
// first showing) restores the active profile and asks for its password. An
// account button going down loads that account's policy; Apply, Help and File
// "Save Changes" save it, OK saves it and closes the window.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString kApplicationTitle = QStringLiteral("Keldrin - Orvel Edition");

    explicit MainWindow(const ConfigEnvironment& environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Restores the profile editor's stored selection and opens that profile.
    void startUp();

    // The account whose button is down; empty when none.
    const QString& currentUser() const { return currentUser_; }
    const QString& currentProfilePath() const { return store_.path(); }
    // Whether the parent chose to end the program (Cancel at the log-in).
    bool endRequested() const { return endRequested_; }

    AccountButton* accountButton(const QString& account) const;
    QList<AccountButton*> accountButtons() const { return buttons_; }
    ProfileEditor& profileEditor() { return *editor_; }
    LoginDialog& loginDialog() { return *login_; }
    ProfileNameDialog& profileNameDialog() { return *nameDialog_; }
    ScheduleGridModel& scheduleGrid() { return grid_; }
    StatisticsView& statistics() { return *statistics_; }

    // The policy as the controls show it, and showing one in the controls.
    EditedPolicy editedPolicy() const;
    void showPolicy(const EditedPolicy& policy);
    // The states of the content filter editor's buttons (the editor that shows
    // them is not part of this window).
    void setContentCategories(const ContentState& state) { content_ = state; }

    // The saves: Apply / Help / File "Save Changes" (table main without the
    // password, then the current user's row; nothing without a current user).
    // Returns whether it wrote (false on no user or an error, which is shown).
    bool saveChanges();
    // Profile editor's Apply: table main with the password, after its checks.
    bool applyProfileEditor();

    // Menu actions.
    void showProfileParameters();
    void newProfile();
    // Profile editor "Create New".
    void createNewProfile();
    // Opens the profile at the current path (asks to create a missing one, asks
    // for the password unless the log-in window is open, loads table main).
    void OpenProfile();

signals:
    void programEndRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QWidget* buildMainTab();
    QWidget* buildWorkTimeTab();
    QWidget* buildFoldersTab();
    QWidget* buildProgramsTab();
    QWidget* buildInternetTab();
    QWidget* buildOtherTab();
    QWidget* buildStatisticTab();
    void buildAccountBar();
    void registerStartup();

    void onAccountClicked(AccountButton* button);
    bool LoadUserPolicy(const QString& account);
    void setAccountControlsEnabled(bool enabled);
    void followPanels();
    void onTrackBarChanged(int position);
    bool mayChangeTab();
    void openLogDatabase(const QString& account);

    MainSettingsInput mainSettings(bool passwordEditorOpen) const;
    void showMainSettings(const ProfileSettings& settings);
    void showProfileEditorModal();
    void storeProfileSelection();
    void showError(const std::exception& error);
    void notAvailableYet(const QString& what);
    void requestEnd();

    ConfigEnvironment env_;
    // The statistics read the selected account's files with its rights.
    std::unique_ptr<ReportReader> reports_;
    StatisticsView* statistics_ = nullptr;
    ProfileFolder profiles_;
    ProfileStore store_;
    AccountFiles accountFiles_;
    ScheduleGridModel grid_;
    ContentState content_{};
    ProfileSettings openedSettings_;

    GuardedTabWidget* MainPage_ = nullptr;
    QSlider* sTrackBar1_ = nullptr;
    QLabel* KidsLabel_ = nullptr;
    QWidget* basicSettings_ = nullptr;
    QWidget* accountBar_ = nullptr;
    QList<AccountButton*> buttons_;
    ProfileEditor* editor_ = nullptr;
    LoginDialog* login_ = nullptr;
    ProfileNameDialog* nameDialog_ = nullptr;

    QString currentUser_;
    bool loginOpen_ = false;
    bool endRequested_ = false;
};

}  // namespace keldrin::config
