#include "config/window/MainWindow.h"

#include "config/profile/ProfileSelection.h"
#include "config/profile/StartupRegistration.h"
#include "config/window/AccountButton.h"
#include "config/window/AgePresets.h"
#include "config/window/GuardedTabWidget.h"
#include "config/window/LoginDialog.h"
#include "config/window/ProfileEditor.h"
#include "config/window/ProfileNameDialog.h"
#include "config/window/Prompter.h"
#include "config/window/ScheduleGridView.h"
#include "config/window/StatisticsView.h"
#include "config/stats/AccountReportReader.h"
#include "platform/database/DatabaseError.h"
#include "platform/registry/Registry.h"
#include "shared/ProfilePassword.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cstdio>

namespace keldrin::config {

namespace {

using P = EditedPolicy;

// The controls of the policy, by component name, and the member of the edited
// policy each one shows.
const std::pair<const char*, bool P::*> kCheckBoxes[] = {
    {"EnableTime", &P::EnableTime},
    {"EnableBreak", &P::EnableBreak},
    {"InAday", &P::InAday},
    {"AtWeek", &P::AtWeek},
    {"EnableWeekend", &P::EnableWeekend},
    {"EnableFolders", &P::EnableFolders},
    {"EnableDenyAll", &P::EnableDenyAll},
    {"EnableProgs", &P::EnableProgs},
    {"EnableInet", &P::EnableInet},
    {"UseContent", &P::UseContent},
    {"UseSites", &P::UseSites},
    {"EnableTraf", &P::EnableTraf},
    {"EnableTimeInet", &P::EnableTimeInet},
    {"DisTaskman", &P::DisTaskman},
    {"DisableMS", &P::DisableMS},
    {"DisCP", &P::DisCP},
    {"DisTime", &P::DisTime},
    {"DisReg", &P::DisReg},
    {"DisRun", &P::DisRun},
    {"LockUSB", &P::LockUSB},
    {"LockCD", &P::LockCD},
    {"LockDesktop", &P::LockDesktop},
    {"LockScreen", &P::LockScreen},
};
const std::pair<const char*, QTime P::*> kTimes[] = {
    {"TimeBreak", &P::TimeBreak}, {"LongBreak", &P::LongBreak}, {"InADayH", &P::InADayH},
    {"TimeBonus", &P::TimeBonus}, {"TimeInetB", &P::TimeInetB}, {"TimeInetE", &P::TimeInetE},
};
const std::pair<const char*, int P::*> kSpinBoxes[] = {
    {"WeekH", &P::WeekH},
    {"WeekMin", &P::WeekMin},
    {"trafVal", &P::trafVal},
};
const std::pair<const char*, QStringList P::*> kLists[] = {
    {"FolderList", &P::FolderList},       {"FileList", &P::FileList},           {"ProgsList", &P::ProgsList},
    {"ProgsDenyList", &P::ProgsDenyList}, {"ProgsInetList", &P::ProgsInetList}, {"InetWhiteList", &P::InetWhiteList},
};
// Each "Enable" check box and the panel that holds the rest of its tab.
const std::pair<const char*, const char*> kPanels[] = {
    {"EnableTime", "EnableTimeP"},
    {"EnableFolders", "EnableFoldersP"},
    {"EnableProgs", "EnableProgsP"},
    {"EnableInet", "EnableInetP"},
};

template <typename Widget>
Widget* named(const char* name, Widget* widget)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent)
{
    return named(name, new QCheckBox(caption, parent));
}

QTimeEdit* timeEdit(const char* name, QWidget* parent)
{
    auto* edit = named(name, new QTimeEdit(parent));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

QSpinBox* spinBox(const char* name, int minimum, int maximum, QWidget* parent)
{
    auto* spin = named(name, new QSpinBox(parent));
    spin->setRange(minimum, maximum);
    return spin;
}

QListWidget* listView(const char* name, QWidget* parent)
{
    auto* list = named(name, new QListWidget(parent));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QPushButton* pushButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    if (name)
        button->setObjectName(QString::fromLatin1(name));
    return button;
}

QWidget* panel(const char* name, QWidget* parent)
{
    return named(name, new QWidget(parent));
}

QStringList itemsOf(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

}  // namespace

MainWindow::MainWindow(const ConfigEnvironment& environment, QWidget* parent)
    : QMainWindow(parent),
      env_(environment),
      profiles_(environment.folder),
      store_(environment.clock),
      accountFiles_(environment.folder)
{
    setObjectName(QStringLiteral("MainFrm_ZRNKD"));
    setWindowTitle(kApplicationTitle);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // Top bar: the account buttons side by side, scrolling horizontally.
    auto* topBar = named("sPanel2", new QFrame(central));
    topBar->setFrameShape(QFrame::StyledPanel);
    auto* topLayout = new QVBoxLayout(topBar);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = named("ButtonsPan", new QScrollArea(topBar));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->horizontalScrollBar()->setSingleStep(55);
    scroll->setFrameShape(QFrame::NoFrame);
    accountBar_ = new QWidget(scroll);
    scroll->setWidget(accountBar_);
    scroll->setFixedHeight(4 + 100 + 4 + scroll->horizontalScrollBar()->sizeHint().height());
    topLayout->addWidget(scroll);
    layout->addWidget(topBar);

    MainPage_ = named("MainPage", new GuardedTabWidget(central));
    MainPage_->setGuard([this] { return mayChangeTab(); });
    MainPage_->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 35px; }"));
    const QStyle* style = QApplication::style();
    MainPage_->addTab(buildMainTab(), style->standardIcon(QStyle::SP_FileDialogDetailedView),
                      QStringLiteral("Main settings"));
    MainPage_->addTab(buildWorkTimeTab(), style->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Work Time"));
    MainPage_->addTab(buildFoldersTab(), style->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Folders && Files"));
    MainPage_->addTab(buildProgramsTab(), style->standardIcon(QStyle::SP_ComputerIcon),
                      QStringLiteral("Programs && Games"));
    MainPage_->addTab(buildInternetTab(), style->standardIcon(QStyle::SP_DriveNetIcon), QStringLiteral("Internet"));
    MainPage_->addTab(buildOtherTab(), style->standardIcon(QStyle::SP_MessageBoxWarning), QStringLiteral("Other"));
    MainPage_->addTab(buildStatisticTab(), style->standardIcon(QStyle::SP_FileDialogInfoView),
                      QStringLiteral("Statistic"));
    layout->addWidget(MainPage_, 1);

    // Bottom bar: Help, Apply, OK.
    auto* bottomBar = named("sPanel1", new QFrame(central));
    auto* bottomLayout = new QHBoxLayout(bottomBar);
    bottomLayout->setContentsMargins(6, 4, 6, 4);
    auto* help = pushButton(QStringLiteral("Help"), "HelpButton", bottomBar);
    auto* apply = pushButton(QStringLiteral("Apply"), "sButton7", bottomBar);
    auto* ok = pushButton(QStringLiteral("OK"), "sButton6", bottomBar);
    bottomLayout->addWidget(help);
    bottomLayout->addStretch();
    bottomLayout->addWidget(apply);
    bottomLayout->addWidget(ok);
    connect(help, &QPushButton::clicked, this, [this] { saveChanges(); });
    connect(apply, &QPushButton::clicked, this, [this] { saveChanges(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // A failed save keeps the window open, so no change is lost.
        if (currentUser_.isEmpty() || saveChanges())
            close();
    });
    layout->addWidget(bottomBar);

    central->setFixedSize(627, 564);
    setCentralWidget(central);
    buildMenus();
    layout->activate();
    setFixedSize(sizeHint());

    // The windows the main window opens.
    editor_ = new ProfileEditor(profiles_, this);
    login_ = new LoginDialog(this);
    nameDialog_ = new ProfileNameDialog(env_.prompter, this);
    connect(editor_, &ProfileEditor::setActiveRequested, this, [this] {
        store_.setPath(profiles_.profilePath(editor_->selectedEntry()));
        OpenProfile();
    });
    connect(editor_, &ProfileEditor::createNewRequested, this, &MainWindow::createNewProfile);
    connect(editor_, &ProfileEditor::applyRequested, this, &MainWindow::applyProfileEditor);
    connect(editor_, &ProfileEditor::deleteFailed, this, [this](const QString& message) {
        env_.prompter.message(editor_, QMessageBox::Critical, kApplicationTitle, message);
    });
    connect(editor_, &ProfileEditor::helpRequested, this, [this] { notAvailableYet(QStringLiteral("Help")); });
    connect(login_, &LoginDialog::profilePicked, this, [this](const QString& entry) {
        editor_->selectEntry(entry);
        store_.setPath(profiles_.profilePath(entry));
        OpenProfile();
    });
    connect(login_, &LoginDialog::helpRequested, this, [this] { notAvailableYet(QStringLiteral("Help")); });

    // No account yet: the basic settings and the panels other than the work
    // time's are closed.
    basicSettings_->setEnabled(false);
    for (const auto& [box, panelName] : kPanels) {
        if (QString::fromLatin1(box) != QLatin1String("EnableTime"))
            findChild<QWidget*>(QString::fromLatin1(panelName))->setEnabled(false);
    }
    onTrackBarChanged(sTrackBar1_->value());
    // Each panel follows its "Enable" check box whenever the box changes.
    for (const auto& [box, panelName] : kPanels) {
        QWidget* body = findChild<QWidget*>(QString::fromLatin1(panelName));
        connect(findChild<QCheckBox*>(QString::fromLatin1(box)), &QCheckBox::toggled, body, &QWidget::setEnabled);
    }

    // The folders of the settings (application data) and of the skins.
    if (!env_.applicationDataFolder.isEmpty())
        QDir().mkpath(QDir(env_.applicationDataFolder).filePath(QStringLiteral("ZRNUtils")));
    QDir().mkpath(env_.folder.file(QStringLiteral("Skins")));
    registerStartup();
    buildAccountBar();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Save Changes"), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                    [this] { saveChanges(); });
    file->addAction(QStringLiteral("Settings"), QKeySequence(Qt::CTRL | Qt::Key_P), this,
                    [this] { notAvailableYet(QStringLiteral("The settings window")); });
    file->addSeparator();
    file->addAction(QStringLiteral("Exit"), this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    const char* const pages[] = {"Main Params", "Work time", "Folder && Files", "Program && Games",
                                 "Internet",    "Other",     "Statistic"};
    for (int index = 0; index < 7; ++index)
        view->addAction(QString::fromLatin1(pages[index]), this, [this, index] { MainPage_->setCurrentIndex(index); });
    view->addSeparator();
    QMenu* language = view->addMenu(QStringLiteral("Language"));
    QAction* english = language->addAction(QStringLiteral("English"));
    english->setCheckable(true);
    english->setChecked(true);
    connect(english, &QAction::triggered, this, [this, english] {
        english->setChecked(true);
        notAvailableYet(QStringLiteral("The choice of language"));
    });

    QMenu* profile = menuBar()->addMenu(QStringLiteral("Profile"));
    profile->addAction(QStringLiteral("Parametrs"), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                       &MainWindow::showProfileParameters);
    profile->addAction(QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N), this, &MainWindow::newProfile);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Help contents"), QKeySequence(Qt::Key_F1), this,
                    [this] { notAvailableYet(QStringLiteral("Help")); });
    help->addAction(QStringLiteral("Find Bug?"), this, [this] { notAvailableYet(QStringLiteral("Bug reports")); });
    help->addAction(QStringLiteral("Check for updates"), QKeySequence(Qt::Key_F5), this,
                    [this] { notAvailableYet(QStringLiteral("The update check")); });
    help->addSeparator();
    help->addAction(QStringLiteral("ZRN Software Home Page"), this,
                    [this] { notAvailableYet(QStringLiteral("The home page")); });
    help->addAction(QStringLiteral("Program Home Page"), this,
                    [this] { notAvailableYet(QStringLiteral("The program's home page")); });
    help->addSeparator();
    help->addAction(QStringLiteral("About Keldrin"), this,
                    [this] { notAvailableYet(QStringLiteral("The about box")); });
}

QWidget* MainWindow::buildMainTab()
{
    auto* page = named("Main", new QWidget);

    basicSettings_ = named("basicSettings", new QGroupBox(QStringLiteral("Basic settings"), page));
    auto* basic = new QGridLayout(basicSettings_);
    auto* caption =
        new QLabel(QStringLiteral("Select age of your child to configure program automaticly"), basicSettings_);
    caption->setWordWrap(true);
    basic->addWidget(caption, 0, 0, 1, 3);
    sTrackBar1_ = named("sTrackBar1", new QSlider(Qt::Vertical, basicSettings_));
    sTrackBar1_->setRange(0, kAgePositionCount - 1);
    sTrackBar1_->setInvertedAppearance(true);
    sTrackBar1_->setInvertedControls(true);
    sTrackBar1_->setTickPosition(QSlider::TicksBothSides);
    sTrackBar1_->setTickInterval(1);
    sTrackBar1_->setPageStep(1);
    sTrackBar1_->setValue(static_cast<int>(AgePosition::Custom));
    constexpr int kTrackHeight = 190;
    sTrackBar1_->setFixedHeight(kTrackHeight);
    basic->addWidget(sTrackBar1_, 1, 0, Qt::AlignTop);
    // The labels stand beside the ticks: as high as the track bar, spread evenly.
    auto* labelColumn = new QWidget(basicSettings_);
    labelColumn->setFixedHeight(kTrackHeight);
    auto* labels = new QVBoxLayout(labelColumn);
    labels->setContentsMargins(0, 0, 0, 0);
    for (int position = 0; position < kAgePositionCount; ++position) {
        labels->addWidget(new QLabel(agePositionLabel(static_cast<AgePosition>(position)), labelColumn));
        if (position + 1 < kAgePositionCount)
            labels->addStretch();
    }
    basic->addWidget(labelColumn, 1, 1, Qt::AlignTop);
    KidsLabel_ = named("KidsLabel", new QLabel(basicSettings_));
    KidsLabel_->setWordWrap(true);
    KidsLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    basic->addWidget(KidsLabel_, 1, 2);
    basic->setColumnStretch(2, 1);
    basic->setRowStretch(2, 1);
    connect(sTrackBar1_, &QSlider::valueChanged, this, &MainWindow::onTrackBarChanged);

    auto* other = new QGroupBox(QStringLiteral("Other"), page);
    auto* otherLayout = new QGridLayout(other);
    otherLayout->addWidget(checkBox("EnableStat", QStringLiteral("Enable statistic"), other), 0, 0, 1, 2);
    otherLayout->addWidget(checkBox("MakeScreens", QStringLiteral("Make screenshots"), other), 1, 0, 1, 2);
    otherLayout->addWidget(new QLabel(QStringLiteral("Every"), other), 2, 0);
    otherLayout->addWidget(timeEdit("ScreenPer", other), 2, 1);
    otherLayout->addWidget(new QLabel(QStringLiteral("Save to"), other), 3, 0);
    otherLayout->addWidget(named("ScreenDir", new QLineEdit(other)), 3, 1);
    otherLayout->setRowStretch(4, 1);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(basicSettings_, 3);
    layout->addWidget(other, 2);
    return page;
}

QWidget* MainWindow::buildWorkTimeTab()
{
    auto* page = named("sTabSheet1", new QWidget);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* enable = checkBox("EnableTime", QStringLiteral("Enable"), page);
    enable->setChecked(true);
    layout->addWidget(enable);
    QWidget* body = panel("EnableTimeP", page);
    layout->addWidget(body, 1);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(new ScheduleGridView(grid_, body), 0, Qt::AlignHCenter);

    auto* total = new QGroupBox(QStringLiteral("Total time for work"), body);
    auto* totalLayout = new QGridLayout(total);
    totalLayout->addWidget(checkBox("InAday", QStringLiteral("In a day"), total), 0, 0);
    totalLayout->addWidget(timeEdit("InADayH", total), 0, 1, 1, 2);
    totalLayout->addWidget(checkBox("AtWeek", QStringLiteral("At week"), total), 1, 0);
    auto* hours = spinBox("WeekH", 0, 168, total);
    hours->setSuffix(QStringLiteral(" h"));
    auto* minutes = spinBox("WeekMin", 0, 59, total);
    minutes->setSuffix(QStringLiteral(" min"));
    totalLayout->addWidget(hours, 1, 1);
    totalLayout->addWidget(minutes, 1, 2);
    auto* bonus = new QGroupBox(QStringLiteral("Weekend bonus"), total);
    auto* bonusLayout = new QHBoxLayout(bonus);
    bonusLayout->addWidget(checkBox("EnableWeekend", QStringLiteral("Enable"), bonus));
    bonusLayout->addWidget(new QLabel(QStringLiteral("Hours"), bonus));
    bonusLayout->addWidget(timeEdit("TimeBonus", bonus));
    totalLayout->addWidget(bonus, 2, 0, 1, 3);

    auto* breaks = new QGroupBox(QStringLiteral("Break time"), body);
    auto* breakLayout = new QGridLayout(breaks);
    breakLayout->addWidget(checkBox("EnableBreak", QStringLiteral("Make break every"), breaks), 0, 0, 1, 2);
    breakLayout->addWidget(new QLabel(QStringLiteral("Break every"), breaks), 1, 0);
    breakLayout->addWidget(timeEdit("TimeBreak", breaks), 1, 1);
    breakLayout->addWidget(new QLabel(QStringLiteral("Pause long"), breaks), 2, 0);
    breakLayout->addWidget(timeEdit("LongBreak", breaks), 2, 1);
    auto* showMes = named("ShowMes", new QRadioButton(QStringLiteral("Show message and lock screen"), breaks));
    showMes->setChecked(true);
    breakLayout->addWidget(showMes, 3, 0, 1, 2);
    breakLayout->addWidget(named("MesEdit", new QLineEdit(breaks)), 4, 0, 1, 2);
    breakLayout->addWidget(named("OtherAct", new QRadioButton(QStringLiteral("Other actions"), breaks)), 5, 0);
    auto* actions = named("OtherActList", new QComboBox(breaks));
    actions->addItems({QStringLiteral("Log off"), QStringLiteral("Restart"), QStringLiteral("Shutdown"),
                       QStringLiteral("Hibernate"), QStringLiteral("Lock PC")});
    breakLayout->addWidget(actions, 5, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(total);
    groups->addWidget(breaks);
    bodyLayout->addLayout(groups);
    bodyLayout->addStretch();

    connect(enable, &QCheckBox::toggled, this, [this](bool on) { grid_.setColoursShown(on); });
    return page;
}

QWidget* MainWindow::buildFoldersTab()
{
    auto* page = named("sTabSheet5", new QWidget);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checkBox("EnableFolders", QStringLiteral("Enable"), page));
    QWidget* body = panel("EnableFoldersP", page);
    layout->addWidget(body, 1);
    auto* bodyLayout = new QGridLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(new QLabel(QStringLiteral("Deny access for this folders or files"), body), 0, 0);
    bodyLayout->addWidget(listView("FolderList", body), 1, 0);
    auto* hidden = listView("FileList", body);
    hidden->hide();
    auto* buttons = new QVBoxLayout;
    for (const char* caption : {"Add Folder", "Add File", "Remove", "Remove All"}) {
        auto* button = pushButton(QString::fromLatin1(caption), nullptr, body);
        connect(button, &QPushButton::clicked, this,
                [this] { notAvailableYet(QStringLiteral("Protecting folders and files")); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    bodyLayout->addLayout(buttons, 1, 1);
    auto* otherOperations = new QGroupBox(QStringLiteral("Other file operations"), body);
    auto* otherLayout = new QVBoxLayout(otherOperations);
    otherLayout->addWidget(
        checkBox("EnableDenyAll", QStringLiteral("Deny all file operations (copy, move, delete)"), otherOperations));
    otherOperations->hide();
    bodyLayout->addWidget(otherOperations, 2, 0, 1, 2);
    return page;
}

QWidget* MainWindow::buildProgramsTab()
{
    auto* page = named("sTabSheet2", new QWidget);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checkBox("EnableProgs", QStringLiteral("Enable"), page));
    QWidget* body = panel("EnableProgsP", page);
    layout->addWidget(body, 1);
    auto* bodyLayout = new QGridLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* caption;
        const char* list;
        const char* add;
        const char* remove;
    } lists[] = {{"Allow launch only this programs", "ProgsList", "sButton11", "sButton12"},
                 {"Deny launch only this programs", "ProgsDenyList", "sButton13", "sButton14"}};
    int column = 0;
    for (const auto& list : lists) {
        bodyLayout->addWidget(new QLabel(QString::fromLatin1(list.caption), body), 0, column, 1, 2);
        bodyLayout->addWidget(listView(list.list, body), 1, column, 1, 2);
        auto* add = pushButton(QStringLiteral("Add"), list.add, body);
        auto* remove = pushButton(QStringLiteral("Delete"), list.remove, body);
        for (QPushButton* button : {add, remove})
            connect(button, &QPushButton::clicked, this,
                    [this] { notAvailableYet(QStringLiteral("Editing the program lists")); });
        bodyLayout->addWidget(add, 2, column);
        bodyLayout->addWidget(remove, 2, column + 1);
        column += 2;
    }
    return page;
}

QWidget* MainWindow::buildInternetTab()
{
    auto* page = named("sTabSheet3", new QWidget);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checkBox("EnableInet", QStringLiteral("Enable"), page));
    QWidget* body = panel("EnableInetP", page);
    layout->addWidget(body, 1);
    auto* bodyLayout = new QGridLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);

    auto* chooser = named("sListBox1", new QListWidget(body));
    chooser->addItems({QStringLiteral("Content filter"), QStringLiteral("Application white list"),
                       QStringLiteral("Web site white list")});
    chooser->setFixedWidth(150);
    chooser->setCurrentRow(0);
    auto* groups = new QStackedWidget(body);

    auto* content = named("ContentGroup", new QGroupBox(QStringLiteral("Content filter"), groups));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(checkBox("UseContent", QStringLiteral("Use content filter"), content));
    auto* edit = pushButton(QStringLiteral("Edit"), "sButton9", content);
    connect(edit, &QPushButton::clicked, this,
            [this] { notAvailableYet(QStringLiteral("The content filter editor")); });
    contentLayout->addWidget(edit, 0, Qt::AlignLeft);
    contentLayout->addStretch();

    auto* programs = named("ProgramsGroup", new QGroupBox(QStringLiteral("Application white list"), groups));
    auto* programsLayout = new QGridLayout(programs);
    programsLayout->addWidget(listView("ProgsInetList", programs), 0, 0, 1, 2);
    for (const auto& [caption, name, column] :
         {std::tuple{"Add", "sButton4", 0}, std::tuple{"Remove", "sButton3", 1}}) {
        auto* button = pushButton(QString::fromLatin1(caption), name, programs);
        connect(button, &QPushButton::clicked, this,
                [this] { notAvailableYet(QStringLiteral("Editing the application white list")); });
        programsLayout->addWidget(button, 1, column);
    }

    auto* sites = named("SiteGroup", new QGroupBox(QStringLiteral("Web site white list"), groups));
    auto* sitesLayout = new QGridLayout(sites);
    sitesLayout->addWidget(named("webedit", new QLineEdit(sites)), 0, 0);
    for (const auto& [caption, name, column] :
         {std::tuple{"Add", "sButton15", 1}, std::tuple{"Remove", "sButton5", 2}}) {
        auto* button = pushButton(QString::fromLatin1(caption), name, sites);
        connect(button, &QPushButton::clicked, this,
                [this] { notAvailableYet(QStringLiteral("Editing the web site white list")); });
        sitesLayout->addWidget(button, 0, column);
    }
    sitesLayout->addWidget(listView("InetWhiteList", sites), 1, 0, 1, 3);
    sitesLayout->addWidget(checkBox("UseSites", QStringLiteral("Allow open only this sites"), sites), 2, 0, 1, 3);

    groups->addWidget(content);
    groups->addWidget(programs);
    groups->addWidget(sites);
    connect(chooser, &QListWidget::currentRowChanged, groups, &QStackedWidget::setCurrentIndex);

    auto* traffic = new QGroupBox(QStringLiteral("Traffic"), body);
    auto* trafficLayout = new QHBoxLayout(traffic);
    trafficLayout->addWidget(checkBox("EnableTraf", QStringLiteral("Set month traffic limits"), traffic));
    auto* limit = spinBox("trafVal", 0, 1000000, traffic);
    limit->setSuffix(QStringLiteral(" MB"));
    trafficLayout->addWidget(limit);
    auto* hours = new QGroupBox(QStringLiteral("Internet time"), body);
    auto* hoursLayout = new QHBoxLayout(hours);
    hoursLayout->addWidget(checkBox("EnableTimeInet", QStringLiteral("Allow work with internet"), hours));
    hoursLayout->addWidget(new QLabel(QStringLiteral("Time start"), hours));
    hoursLayout->addWidget(timeEdit("TimeInetB", hours));
    hoursLayout->addWidget(new QLabel(QStringLiteral("Time end"), hours));
    hoursLayout->addWidget(timeEdit("TimeInetE", hours));

    bodyLayout->addWidget(chooser, 0, 0);
    bodyLayout->addWidget(groups, 0, 1);
    bodyLayout->addWidget(traffic, 1, 0, 1, 2);
    bodyLayout->addWidget(hours, 2, 0, 1, 2);
    return page;
}

QWidget* MainWindow::buildOtherTab()
{
    auto* page = named("Other", new QWidget);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Note: Some settings start work only after restart PC"), page));
    const std::pair<const char*, const char*> boxes[] = {
        {"DisTaskman", "Disable taskmanager"},  {"DisableMS", "Disable MSCONFIG"},
        {"DisCP", "Don't open Control panel"},  {"DisTime", "Disable config TaskBar"},
        {"DisReg", "Disable registry editor"},  {"DisRun", "Disable 'Run'"},
        {"LockUSB", "Lock USB Flash drives"},   {"LockDesktop", "Lock desktop"},
        {"LockScreen", "Lock screen settings"}, {"LockCD", "Lock CD(DVD)  Drive "},
    };
    for (const auto& [name, caption] : boxes)
        layout->addWidget(checkBox(name, QString::fromLatin1(caption), page));
    layout->addStretch();
    return page;
}

QWidget* MainWindow::buildStatisticTab()
{
    reports_ = std::make_unique<AccountReportReader>(env_.folder.file(QStringLiteral("zrnkd")), env_.folder);
    statistics_ = new StatisticsView({*reports_, env_.prompter, env_.clock, kApplicationTitle});
    return statistics_;
}

void MainWindow::registerStartup()
{
    if (env_.autostartFolder.isEmpty())
        return;
    try {
        StartupRegistration(env_.folder, env_.autostartFolder).registerEnforcer(env_.registry);
    } catch (const std::exception& error) {
        // The parent can still edit the policy; the next start tries again.
        std::fprintf(stderr, "zrnkd: cannot register kdnwatch to start at log-on: %s\n", error.what());
    }
}

void MainWindow::buildAccountBar()
{
    const QIcon picture(env_.folder.file(QStringLiteral("u.png")));
    int left = 2;
    const int top = 4;
    for (const QString& account : EnumerateLocalUsers(env_.accounts)) {
        if (isSkippedAccount(account))
            continue;
        auto* button = new AccountButton(account, picture, accountBar_);
        button->move(left, top);
        connect(button, &QToolButton::clicked, this, [this, button] { onAccountClicked(button); });
        buttons_ << button;
        left = button->x() + 102;
    }
    accountBar_->setFixedSize(left, top + 100 + 4);
}

AccountButton* MainWindow::accountButton(const QString& account) const
{
    for (AccountButton* button : buttons_) {
        if (button->account() == account)
            return button;
    }
    return nullptr;
}

EditedPolicy MainWindow::editedPolicy() const
{
    EditedPolicy p;
    for (const auto& [name, member] : kCheckBoxes)
        p.*member = findChild<QCheckBox*>(QString::fromLatin1(name))->isChecked();
    for (const auto& [name, member] : kTimes)
        p.*member = findChild<QTimeEdit*>(QString::fromLatin1(name))->time();
    for (const auto& [name, member] : kSpinBoxes)
        p.*member = findChild<QSpinBox*>(QString::fromLatin1(name))->value();
    for (const auto& [name, member] : kLists)
        p.*member = itemsOf(findChild<QListWidget*>(QString::fromLatin1(name)));
    p.ShowMes = findChild<QRadioButton*>(QStringLiteral("ShowMes"))->isChecked();
    p.OtherAct = findChild<QRadioButton*>(QStringLiteral("OtherAct"))->isChecked();
    p.MesEdit = findChild<QLineEdit*>(QStringLiteral("MesEdit"))->text();
    p.OtherActList = qMax(0, findChild<QComboBox*>(QStringLiteral("OtherActList"))->currentIndex());
    p.TimeGrid = grid_.grid();
    p.Content = content_;
    return p;
}

void MainWindow::showPolicy(const EditedPolicy& p)
{
    for (const auto& [name, member] : kCheckBoxes)
        findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(p.*member);
    for (const auto& [name, member] : kTimes)
        findChild<QTimeEdit*>(QString::fromLatin1(name))->setTime(p.*member);
    for (const auto& [name, member] : kSpinBoxes)
        findChild<QSpinBox*>(QString::fromLatin1(name))->setValue(p.*member);
    for (const auto& [name, member] : kLists) {
        auto* list = findChild<QListWidget*>(QString::fromLatin1(name));
        list->clear();
        list->addItems(p.*member);
    }
    // The two radio buttons may both be cleared (a row with neither chosen).
    auto* showMes = findChild<QRadioButton*>(QStringLiteral("ShowMes"));
    auto* otherAct = findChild<QRadioButton*>(QStringLiteral("OtherAct"));
    showMes->setAutoExclusive(false);
    otherAct->setAutoExclusive(false);
    showMes->setChecked(p.ShowMes);
    otherAct->setChecked(p.OtherAct);
    showMes->setAutoExclusive(true);
    otherAct->setAutoExclusive(true);
    findChild<QLineEdit*>(QStringLiteral("MesEdit"))->setText(p.MesEdit);
    findChild<QComboBox*>(QStringLiteral("OtherActList"))->setCurrentIndex(p.OtherActList);
    grid_.setGrid(p.TimeGrid);
    content_ = p.Content;
    followPanels();
}

void MainWindow::followPanels()
{
    for (const auto& [box, panelName] : kPanels)
        findChild<QWidget*>(QString::fromLatin1(panelName))
            ->setEnabled(findChild<QCheckBox*>(QString::fromLatin1(box))->isChecked());
    grid_.setColoursShown(findChild<QCheckBox*>(QStringLiteral("EnableTime"))->isChecked());
}

void MainWindow::setAccountControlsEnabled(bool enabled)
{
    basicSettings_->setEnabled(enabled);
    for (const auto& [box, panelName] : kPanels)
        findChild<QWidget*>(QString::fromLatin1(panelName))->setEnabled(enabled);
}

void MainWindow::onTrackBarChanged(int position)
{
    const auto age = static_cast<AgePosition>(position);
    KidsLabel_->setText(ageDescription(age));
    if (age == AgePosition::Custom)
        return;
    EditedPolicy policy = editedPolicy();
    applyAgePreset(policy, age);
    showPolicy(policy);
}

bool MainWindow::mayChangeTab()
{
    if (!currentUser_.isEmpty())
        return true;
    env_.prompter.message(this, QMessageBox::Information, QStringLiteral("User select"),
                          QStringLiteral("Please select user in top bar to start work"));
    return false;
}

void MainWindow::onAccountClicked(AccountButton* button)
{
    sTrackBar1_->setValue(static_cast<int>(AgePosition::Custom));
    if (!button->isChecked()) {
        setAccountControlsEnabled(false);
        MainPage_->setCurrentIndex(0);
        currentUser_.clear();
        statistics_->setAccount(currentUser_);
        return;
    }
    for (AccountButton* other : buttons_) {
        if (other != button)
            other->setChecked(false);
    }
    MainPage_->setCurrentIndex(0);
    setAccountControlsEnabled(true);
    currentUser_ = button->account();
    if (!LoadUserPolicy(button->account())) {
        // The policy could not be read: no account is selected, so no save can
        // write the controls' values into this account's row.
        button->setChecked(false);
        setAccountControlsEnabled(false);
        currentUser_.clear();
        statistics_->setAccount(currentUser_);
        return;
    }
    openLogDatabase(button->account());
    statistics_->setAccount(currentUser_);
}

bool MainWindow::LoadUserPolicy(const QString& account)
{
    EditedPolicy policy = editedPolicy();
    if (store_.fileExists()) {
        std::optional<UserPolicy> row;
        try {
            row = store_.readUser(account);
        } catch (const DatabaseError& error) {
            showError(error);
            return false;
        }
        if (row) {
            currentUser_ = row->names;
            loadRow(policy, *row);
        } else {
            loadNewAccountValues(policy);
        }
    } else {
        policy.TimeGrid = ScheduleGrid{};  // a missing profile: only the grid is rebuilt
    }
    showPolicy(policy);
    return true;
}

void MainWindow::openLogDatabase(const QString& account)
{
    accountFiles_.ensureHive(account);
    if (!accountFiles_.ensureLogDatabase(account))
        env_.prompter.message(this, QMessageBox::Warning, QStringLiteral("Cannot log file"),
                              QStringLiteral("Log file not found. Program is corrupt. Please check it."));
}

MainSettingsInput MainWindow::mainSettings(bool passwordEditorOpen) const
{
    MainSettingsInput input;
    input.passwordEditorOpen = passwordEditorOpen;
    input.password = editor_->password();
    input.hint = editor_->hint();
    input.enableStat = findChild<QCheckBox*>(QStringLiteral("EnableStat"))->isChecked();
    input.makeScreens = findChild<QCheckBox*>(QStringLiteral("MakeScreens"))->isChecked();
    input.screenPeriod = findChild<QTimeEdit*>(QStringLiteral("ScreenPer"))->time();
    input.screenFolder = findChild<QLineEdit*>(QStringLiteral("ScreenDir"))->text();
    return input;
}

void MainWindow::showMainSettings(const ProfileSettings& settings)
{
    findChild<QCheckBox*>(QStringLiteral("EnableStat"))->setChecked(settings.enablestat);
    findChild<QCheckBox*>(QStringLiteral("MakeScreens"))->setChecked(settings.makescreen);
    findChild<QTimeEdit*>(QStringLiteral("ScreenPer"))->setTime(screenPeriodFromText(settings.screentime));
    findChild<QLineEdit*>(QStringLiteral("ScreenDir"))->setText(settings.screenpath);
}

bool MainWindow::saveChanges()
{
    if (currentUser_.isEmpty())
        return false;
    try {
        store_.save(mainSettings(false), toRow(editedPolicy(), currentUser_));
    } catch (const DatabaseError& error) {
        showError(error);
        return false;
    }
    return true;
}

bool MainWindow::applyProfileEditor()
{
    if (editor_->password() != editor_->confirmation()) {
        env_.prompter.message(editor_, QMessageBox::Warning, QStringLiteral("Passwords not confirmed"),
                              QStringLiteral("Passwords are not confirmed. Please check CAPS-LOCK or  keyboard layout "
                                             "and try again"));
        return false;
    }
    if (editor_->password().isEmpty()) {
        env_.prompter.message(editor_, QMessageBox::Warning, QStringLiteral("Password input"),
                              QStringLiteral("Please input the password for the profile to prohibit access to not "
                                             "authorised userse."));
        return false;
    }
    try {
        store_.save(mainSettings(true), std::nullopt);
    } catch (const DatabaseError& error) {
        showError(error);
        return false;
    }
    return true;
}

void MainWindow::showProfileEditorModal()
{
    env_.prompter.run(*editor_);
    storeProfileSelection();
}

void MainWindow::showProfileParameters()
{
    const int result = env_.prompter.run(*editor_);
    storeProfileSelection();
    if (result != QDialog::Accepted || currentUser_.isEmpty())
        return;
    try {
        store_.save(mainSettings(false), std::nullopt);
    } catch (const DatabaseError& error) {
        showError(error);
    }
}

void MainWindow::newProfile()
{
    showProfileEditorModal();
    createNewProfile();
}

void MainWindow::createNewProfile()
{
    for (;;) {
        nameDialog_->setName(QStringLiteral("My profile"));
        if (env_.prompter.run(*nameDialog_) != QDialog::Accepted)
            return;
        if (!QFileInfo(profiles_.templatePath()).isFile())
            return;
        const QString name = nameDialog_->name();
        if (profiles_.exists(name)) {
            const auto answer = env_.prompter.message(
                this, QMessageBox::Warning, QStringLiteral("Profile already exist"),
                QStringLiteral("Profile with this name already exist. Do you want to owerwrite it click [Yes] or "
                               "input new name click [No]"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer == QMessageBox::No)
                continue;
            if (answer != QMessageBox::Yes)
                return;
        }
        try {
            profiles_.createFromTemplate(name);
        } catch (const ProfileFileError& error) {
            showError(error);
            return;
        }
        editor_->refresh();
        editor_->selectEntry(name);
        store_.setPath(profiles_.profilePath(editor_->selectedEntry()));
        OpenProfile();
        return;
    }
}

void MainWindow::OpenProfile()
{
    for (;;) {
        if (!store_.fileExists()) {
            const auto answer = env_.prompter.message(
                this, QMessageBox::Information, QStringLiteral("Create profile now"),
                QStringLiteral("Profile does not exists, create it now."), QMessageBox::Yes | QMessageBox::No);
            if (answer == QMessageBox::Yes)
                showProfileEditorModal();
            return;
        }
        try {
            openedSettings_ = store_.readSettings();
        } catch (const DatabaseError& error) {
            showError(error);
            return;
        }
        if (!loginOpen_) {
            login_->setProfiles(editor_->entries(), editor_->selectedEntry());
            loginOpen_ = true;
            const int result = env_.prompter.run(*login_);
            loginOpen_ = false;
            if (result == QDialog::Accepted) {
                if (!profilePasswordMatches(openedSettings_.password, login_->password())) {
                    login_->showHint(openedSettings_.hintpass);
                    env_.prompter.message(this, QMessageBox::Warning, kApplicationTitle,
                                          QStringLiteral("Login failed incorrect password, please try again"));
                    continue;
                }
                store_.rememberLogin(openedSettings_.password, login_->password());
            } else {
                requestEnd();
            }
        }
        login_->hideHint();
        showMainSettings(openedSettings_);
        return;
    }
}

void MainWindow::startUp()
{
    const ProfileSelection stored = readProfileSelection(env_.registry);
    editor_->selectEntry(stored.text);
    store_.setPath(profiles_.profilePath(editor_->selectedEntry()));
    OpenProfile();
}

void MainWindow::storeProfileSelection()
{
    try {
        writeProfileSelection(env_.registry, {editor_->selectedEntry(), editor_->selectedIndex()});
    } catch (const RegistryError& error) {
        showError(error);
    }
}

void MainWindow::showError(const std::exception& error)
{
    env_.prompter.message(this, QMessageBox::Critical, kApplicationTitle, QString::fromStdString(error.what()));
}

void MainWindow::notAvailableYet(const QString& what)
{
    env_.prompter.message(this, QMessageBox::Information, kApplicationTitle,
                          what + QStringLiteral(" is not available in this version yet."));
}

void MainWindow::requestEnd()
{
    endRequested_ = true;
    emit programEndRequested();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    storeProfileSelection();
    event->accept();
}

}  // namespace keldrin::config
