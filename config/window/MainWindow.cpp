/*
 * The configuration window: a bar of account buttons on top, seven policy pages in a guarded tab
 * widget, a bottom bar and the menus. The pages share no fields directly. editedPolicy() gathers
 * one EditedPolicy by letting every page save its part, and showPolicy() lets every page load it
 * back. ProfileFlow decides about unapplied changes, account selection and which profile is open.
 * ProfileWindows supplies the profile editor and login window, and ProgramSettings handles
 * language, help and ending the program. startUp() has to be called once the window is built.
 */
#include "config/window/MainWindow.h"

#include "config/profile/StartupRegistration.h"
#include "config/window/AccountBar.h"
#include "config/window/AccountButton.h"
#include "config/window/FolderProtection.h"
#include "config/window/GuardedTabWidget.h"
#include "config/window/LoginDialog.h"
#include "config/window/ProfileEditor.h"
#include "config/window/ProfileWindows.h"
#include "config/window/Prompter.h"
#include "config/window/pages/FoldersPage.h"
#include "config/window/pages/InternetPage.h"
#include "config/window/pages/MainSettingsPage.h"
#include "config/window/pages/OtherPage.h"
#include "config/window/pages/ProgramsPage.h"
#include "config/window/pages/StatisticPage.h"
#include "config/window/pages/WorkTimePage.h"
#include "config/window/settings/ProgramSettings.h"
#include "platform/registry/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdio>

namespace keldrin::config {

namespace {

QStringList accountsWithButtons(const AccountSources& sources)
{
    // Accounts for which isSkippedAccount is true get no button.
    QStringList accounts;
    for (const QString& account : EnumerateLocalUsers(sources)) {
        if (!isSkippedAccount(account))
            accounts << account;
    }
    return accounts;
}

}  // namespace

MainWindow::MainWindow(const ConfigEnvironment& environment, QWidget* parent)
    : QMainWindow(parent),
      env_(environment),
      // First: the interface language is chosen before any window shows.
      settings_(new ProgramSettings({env_.folder, env_.registry, env_.prompter, env_.shell, env_.localeName}, *this)),
      windows_(new ProfileWindows(environment.folder, env_.prompter, this))
{
    // flow_ is made here, after windows_, because it is given *windows_.
    flow_ = std::make_unique<ProfileFlow>(env_.folder, env_.clock, env_.registry, *windows_);
    setObjectName(QStringLiteral("MainFrm_ZRNKD"));
    setWindowTitle(kApplicationTitle);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    accountBar_ = new AccountBar(accountsWithButtons(env_.accounts), QIcon(env_.folder.accountPicture()), central);
    connect(accountBar_, &AccountBar::clicked, this, &MainWindow::onAccountClicked);
    layout->addWidget(accountBar_);

    // The pages, in the order of their tabs.
    const PageServices services{env_.folder, env_.prompter};
    // protection_ is a child of this window and must exist before the folders and programs pages,
    // which share it.
    protection_ = new FolderProtection({env_.accessObjects, env_.folder, env_.prompter, env_.accountId}, this);
    mainPage_ = new MainSettingsPage;
    workTimePage_ = new WorkTimePage;
    // The order here is the tab order. Both the pictures below and the View menu's showPage(index)
    // rely on it, so index 4 is the internet page.
    pages_ = {mainPage_,
              workTimePage_,
              new FoldersPage(*protection_),
              new ProgramsPage(services, *protection_),
              new InternetPage(services),
              new OtherPage,
              new StatisticPage({env_.reports, env_.prompter, env_.clock, kApplicationTitle})};
    const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_FileDialogDetailedView, QStyle::SP_BrowserReload,      QStyle::SP_DirIcon,
        QStyle::SP_ComputerIcon,           QStyle::SP_DriveNetIcon,       QStyle::SP_MessageBoxWarning,
        QStyle::SP_FileDialogInfoView};
    MainPage_ = new GuardedTabWidget(central);
    MainPage_->setObjectName(QStringLiteral("MainPage"));
    MainPage_->setGuard([this] { return mayChangeTab(); });
    MainPage_->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 35px; }"));
    // The pages are made without a parent, and addTab reparents each one to the tab widget, which
    // then deletes them.
    for (int index = 0; index < pages_.size(); ++index)
        MainPage_->addTab(pages_[index], QApplication::style()->standardIcon(pictures[index]),
                          pages_[index]->caption());
    layout->addWidget(MainPage_, 1);
    connect(mainPage_, &MainSettingsPage::presetChosen, this, [this](AgePosition age) {
        // The preset starts from what all pages currently show, so fields it does not set keep
        // their edits, and then every page reloads.
        EditedPolicy policy = editedPolicy();
        applyAgePreset(policy, age);
        showPolicy(policy);
    });

    // Bottom bar: Help, Apply, OK.
    auto* bottomBar = new QFrame(central);
    bottomBar->setObjectName(QStringLiteral("sPanel1"));
    auto* bottomLayout = new QHBoxLayout(bottomBar);
    bottomLayout->setContentsMargins(6, 4, 6, 4);
    auto* help = new QPushButton(QStringLiteral("Help"), bottomBar);
    help->setObjectName(QStringLiteral("HelpButton"));
    auto* apply = new QPushButton(QStringLiteral("Apply"), bottomBar);
    apply->setObjectName(QStringLiteral("sButton7"));
    auto* ok = new QPushButton(QStringLiteral("OK"), bottomBar);
    ok->setObjectName(QStringLiteral("sButton6"));
    bottomLayout->addWidget(help);
    bottomLayout->addStretch();
    bottomLayout->addWidget(apply);
    bottomLayout->addWidget(ok);
    connect(help, &QPushButton::clicked, this, [this] { saveChanges(); });
    connect(apply, &QPushButton::clicked, this, [this] { saveChanges(); });
    // With no account shown there is nothing to save, so OK just closes.
    connect(ok, &QPushButton::clicked, this, [this] {
        // A failed save keeps the window open, so no change is lost.
        if (currentUser().isEmpty() || saveChanges())
            close();
    });
    layout->addWidget(bottomBar);

    central->setFixedSize(627, 564);
    setCentralWidget(central);
    buildMenus();
    // The layout is activated before sizeHint so the hint counts the menu bar built just before,
    // and the window size is then fixed to it.
    layout->activate();
    setFixedSize(sizeHint());

    ProfileEditor& editor = windows_->editor();
    // Set Active opens the entry selected in the editor, and Apply hands the flow the policy the
    // pages show now.
    connect(&editor, &ProfileEditor::setActiveRequested, this, [this] { flow_->openEntry(profileEditor().selectedEntry()); });
    connect(&editor, &ProfileEditor::createNewRequested, this, [this] { flow_->createNewProfile(); });
    connect(&editor, &ProfileEditor::applyRequested, this, [this] { flow_->applyProfileEditor(editedPolicy()); });
    connect(&editor, &ProfileEditor::deleteFailed, this, [this](const QString& message) {
        env_.prompter.message(&profileEditor(), QMessageBox::Critical, kApplicationTitle, message);
    });
    connect(&editor, &ProfileEditor::helpRequested, settings_, &ProgramSettings::openHelpTopic);
    connect(&windows_->login(), &LoginDialog::profilePicked, this, [this](const QString& entry) {
        // The editor's selection follows the login list first, so the editor and the flow agree on
        // the entry opened.
        profileEditor().selectEntry(entry);
        flow_->openEntry(entry);
    });
    connect(&windows_->login(), &LoginDialog::helpRequested, settings_, [this] { settings_->openHelp(); });
    connect(windows_, &ProfileWindows::profileSettingsShown, this, [this](const ProfileSettings& settings) {
        // Profile settings are merged into the policy the pages hold, not into a fresh default
        // one.
        EditedPolicy policy = editedPolicy();
        loadProfileSettings(policy, settings);
        showPolicy(policy);
    });
    connect(windows_, &ProfileWindows::endRequested, this, &MainWindow::programEndRequested);
    connect(settings_, &ProgramSettings::programEndRequested, this, &MainWindow::programEndRequested);

    // The folder of the settings (application data).
    if (!env_.applicationDataFolder.isEmpty())
        QDir().mkpath(QDir(env_.applicationDataFolder).filePath(QStringLiteral("ZRNUtils")));
    registerStartup();
}

MainWindow::~MainWindow() = default;

void MainWindow::startUp()
{
    // The program settings start only when the profile flow has not asked the program to end
    // during its own start.
    flow_->startUp();
    if (!flow_->endRequested())
        settings_->startUp();
}

void MainWindow::buildMenus()
{
    // Every item has the component name its texts are translated by.
    const auto item = [](QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        return action;
    };
    // A null parent puts the menu on the menu bar. The menu's own action gets the name plus
    // "Item", as in "File1Item".
    const auto submenu = [this](QMenu* parent, const char* name, const char* caption) {
        QMenu* menu = parent ? parent->addMenu(QString::fromLatin1(caption))
                             : menuBar()->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
        return menu;
    };
    QMenu* file = submenu(nullptr, "File1", "File");
    connect(item(file, "SaveChanges1", "Save Changes", Qt::CTRL | Qt::Key_S), &QAction::triggered, this,
            [this] { saveChanges(); });
    connect(item(file, "Settings1", "Settings", Qt::CTRL | Qt::Key_P), &QAction::triggered, settings_,
            &ProgramSettings::showSettings);
    file->addSeparator();
    connect(item(file, "Exit1", "Exit"), &QAction::triggered, this, &QWidget::close);

    QMenu* view = submenu(nullptr, "View1", "View");
    const std::pair<const char*, const char*> pages[] = {
        {"MainParams1", "Main Params"},     {"Worktime1", "Work time"}, {"FolderFiles1", "Folder && Files"},
        {"ProgramGames1", "Program && Games"}, {"Internet1", "Internet"}, {"Other1", "Other"},
        {"Statistic1", "Statistic"}};
    // The seven View entries follow the tab order, so each entry opens the page at its own index.
    for (int index = 0; index < 7; ++index)
        connect(item(view, pages[index].first, pages[index].second), &QAction::triggered, this,
                [this, index] { showPage(index); });
    view->addSeparator();
    // The language submenu is handed to the program settings to fill.
    settings_->fillLanguageMenu(*submenu(view, "Language1", "Language"));

    QMenu* profile = submenu(nullptr, "Profile1", "Profile");
    connect(item(profile, "Parametrs1", "Parametrs", Qt::CTRL | Qt::Key_E), &QAction::triggered, this,
            &MainWindow::showProfileParameters);
    connect(item(profile, "New1", "New", Qt::CTRL | Qt::Key_N), &QAction::triggered, this, &MainWindow::newProfile);

    QMenu* help = submenu(nullptr, "Help1", "Help");
    connect(item(help, "Helpcontext1", "Help contents", Qt::Key_F1), &QAction::triggered, settings_,
            [this] { settings_->openHelp(); });
    connect(item(help, "FindBug1", "Find Bug?"), &QAction::triggered, settings_, &ProgramSettings::mailSupport);
    connect(item(help, "Checkforupdates1", "Check for updates", Qt::Key_F5), &QAction::triggered, settings_,
            &ProgramSettings::checkForUpdates);
    help->addSeparator();
    connect(item(help, "ZRNSoftwarehomepage1", "ZRN Software Home Page"), &QAction::triggered, settings_,
            &ProgramSettings::openHomePage);
    connect(item(help, "ProgramHomePage1", "Program Home Page"), &QAction::triggered, settings_,
            &ProgramSettings::openProgramPage);
    help->addSeparator();
    connect(item(help, "About1", "About Keldrin"), &QAction::triggered, settings_, &ProgramSettings::showAbout);
}

void MainWindow::registerStartup()
{
    // Without an autostart folder nothing is registered. A failure to register is printed to
    // stderr and construction goes on.
    if (env_.autostartFolder.isEmpty())
        return;
    try {
        StartupRegistration(env_.folder, env_.autostartFolder).registerEnforcer(env_.registry);
    } catch (const std::exception& error) {
        // The parent can still edit the policy; the next start tries again.
        std::fprintf(stderr, "zrnkd: cannot register kdnwatch to start at log-on: %s\n", error.what());
    }
}

AccountButton* MainWindow::accountButton(const QString& account) const
{
    return accountBar_->button(account);
}

QList<AccountButton*> MainWindow::accountButtons() const
{
    return accountBar_->buttons();
}

ProfileEditor& MainWindow::profileEditor()
{
    return windows_->editor();
}

ScheduleGridModel& MainWindow::scheduleGrid()
{
    return workTimePage_->scheduleGrid();
}

void MainWindow::showPage(int index)
{
    MainPage_->setCurrentIndex(index);
}

EditedPolicy MainWindow::editedPolicy() const
{
    // Starts from a default EditedPolicy, so a field that no page writes keeps its default value.
    EditedPolicy policy;
    for (const PolicyPage* page : pages_)
        page->save(policy);
    return policy;
}

void MainWindow::showPolicy(const EditedPolicy& policy)
{
    for (PolicyPage* page : pages_)
        page->load(policy);
}

void MainWindow::setAccountShown(const QString& account)
{
    for (PolicyPage* page : pages_)
        page->setAccount(account);
}

bool MainWindow::mayChangeTab()
{
    // Called by the tab widget's guard: tabs change only while an account is shown. Otherwise the
    // user is told to pick one and false is returned.
    if (!currentUser().isEmpty())
        return true;
    env_.prompter.message(this, QMessageBox::Information, QStringLiteral("User select"),
                          QStringLiteral("Please select user in top bar to start work"));
    return false;
}

void MainWindow::onAccountClicked(AccountButton* button)
{
    // The account shown is left: its unapplied changes are applied, discarded,
    // or the click is taken back.
    if (!flow_->settleUnappliedChanges(editedPolicy())) {
        // The button has already toggled when this runs, so when the flow keeps the shown account
        // its state is flipped back.
        button->setChecked(!button->isChecked());
        return;
    }
    // Any change of account resets the age choice to Custom and returns to the first page before
    // the new policy shows.
    mainPage_->setAgePosition(AgePosition::Custom);
    showPage(0);
    // A released button means the account was deselected: the pages show no account and the flow
    // drops its selection.
    if (!button->isChecked()) {
        setAccountShown(QString());
        flow_->deselectAccount();
        return;
    }
    accountBar_->raiseAllBut(button);
    // The flow gets what the pages show now. When no policy comes back the selection failed, and
    // the button is released again.
    const std::optional<EditedPolicy> policy = flow_->selectAccount(button->account(), editedPolicy());
    if (!policy) {
        button->setChecked(false);
        setAccountShown(QString());
        return;
    }
    setAccountShown(button->account());
    showPolicy(*policy);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A refusal from the flow keeps the window open. Otherwise the profile selection is stored and
    // the settings are told before the close goes on.
    if (!flow_->settleUnappliedChanges(editedPolicy())) {
        event->ignore();
        return;
    }
    flow_->storeProfileSelection();
    settings_->mainWindowClosed();
    event->accept();
}

}  // namespace keldrin::config
