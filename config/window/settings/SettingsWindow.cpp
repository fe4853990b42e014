/*
 * Builds the settings dialog: a list on the left picks one of three stacked panels, Main, Proxy
 * and Skins. Each check box and edit is recorded with its settings value name in checkBoxes_ or
 * edits_, so loadValues(), storeValues(), checkBox() and edit() all walk the same pairs. The
 * constructor builds the panels, restores the storage and loads the controls; showSettings() runs
 * the dialog through the prompter and stores the controls afterwards. The Skins panel lists
 * skins_, adds a file through the library, removes a row and its file, and reports the chosen skin
 * with skinApplied().
 */
#include "config/window/settings/SettingsWindow.h"

#include "config/settings/SettingsValues.h"
#include "config/settings/SkinLibrary.h"
#include "config/window/Prompter.h"
#include "shared/SettingsKey.h"
#include "shared/widgets/WindowTranslator.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace keldrin::config {

namespace {

// Sets the object name and hands back the same pointer with its own type, so it can wrap a new
// widget in place.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    return named(new QLabel(text, parent), name);
}

}  // namespace

SettingsWindow::SettingsWindow(FormStorage& storage, const SkinLibrary& skins, Prompter& prompter, QWidget* parent)
    : FittedDialog(QSize(481, 299), parent), storage_(storage), skins_(skins), prompter_(prompter)
{
    setObjectName(QStringLiteral("SetFrm"));
    setWindowTitle(QStringLiteral("Settings "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    sListBox1_ = named(new QListWidget(this), "sListBox1");
    // The list's rows are in the order the panels are added below, since showPanel() uses the row
    // as the panel's index.
    sListBox1_->addItems({QStringLiteral("Main"), QStringLiteral("Proxy"), QStringLiteral("Skins")});
    sListBox1_->setFixedWidth(121);
    // The panel captions are translated, unlike the values shown elsewhere.
    WindowTranslator::setTranslatable(sListBox1_, true);
    panels_ = new QStackedWidget(this);
    panels_->addWidget(makeMainPanel());
    panels_->addWidget(makeProxyPanel());
    panels_->addWidget(makeSkinsPanel());
    connect(sListBox1_, &QListWidget::currentRowChanged, this, &SettingsWindow::showPanel);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(sListBox1_);
    layout->addWidget(panels_, 1);

    // The panels are built first so checkBoxes_ and edits_ are full when the restored values are
    // loaded into them.
    storage_.restore();
    loadValues();
    fillSkins();
    // Moving from no row to row 0 emits currentRowChanged, which shows the Main panel.
    sListBox1_->setCurrentRow(0);
}

SettingsWindow::~SettingsWindow() = default;

QWidget* SettingsWindow::makeMainPanel()
{
    auto* panel = named(new QWidget, "sPanel1");
    auto* layout = new QVBoxLayout(panel);
    const struct {
        const QString& value;
        const char* name;
        const char* caption;
        // An indent of 20 places "Beep on alert" under "Show alert" in the layout only; no
        // enabling is tied to it here.
        int indent;
    } boxes[] = {
        {SettingsKey::TrayIcon_Checked, "TrayIcon", "Show icon in system tray", 0},
        {SettingsKey::CheckUpdates_Checked, "CheckUpdates", "Check updates automaticly", 0},
        {SettingsKey::ShowAlert_Checked, "ShowAlert", "Show alert before block computer", 0},
        {SettingsKey::BeepOnAlert_Checked, "BeepOnAlert", "Beep on alert", 20},
    };
    for (const auto& box : boxes) {
        auto* control = named(new QCheckBox(QString::fromLatin1(box.caption), panel), box.name);
        auto* row = new QHBoxLayout;
        row->addSpacing(box.indent);
        row->addWidget(control);
        layout->addLayout(row);
        // The order of appending is the order in which the values are loaded and stored.
        checkBoxes_.append({box.value, control});
    }
    layout->addStretch();
    return panel;
}

QWidget* SettingsWindow::makeProxyPanel()
{
    auto* panel = named(new QWidget, "sPanel2");
    auto* layout = new QGridLayout(panel);
    auto* useProxy = named(new QCheckBox(QStringLiteral("Use proxy"), panel), "UseProxy");
    checkBoxes_.append({SettingsKey::UseProxy_Checked, useProxy});
    layout->addWidget(useProxy, 0, 0, 1, 2);
    // Places an edit at the given cell, records it with its value name and returns it, so callers
    // can narrow the port fields.
    const auto addEdit = [&](const QString& value, const char* name, int row, int column) {
        auto* edit = named(new QLineEdit(panel), name);
        layout->addWidget(edit, row, column);
        edits_.append({value, edit});
        return edit;
    };
    layout->addWidget(label("sLabel1", QStringLiteral("HTTP"), panel), 1, 0, 1, 2);
    addEdit(SettingsKey::http_name_Text, "http_name", 2, 0);
    addEdit(SettingsKey::http_pport_Text, "http_pport", 2, 1)->setMaximumWidth(70);
    layout->addWidget(label("sLabel2", QStringLiteral("HTTPS"), panel), 3, 0, 1, 2);
    addEdit(SettingsKey::sEdit3_Text, "sEdit3", 4, 0);
    addEdit(SettingsKey::sEdit4_Text, "sEdit4", 4, 1)->setMaximumWidth(70);
    layout->addWidget(label("sLabel3", QStringLiteral("User name"), panel), 5, 0);
    layout->addWidget(label("sLabel4", QStringLiteral("Password"), panel), 5, 1);
    addEdit(SettingsKey::username_Text, "username", 6, 0);
    // Shown as typed: the enforcer needs it in clear, so it is stored so.
    addEdit(SettingsKey::password_Text, "password", 6, 1);
    // The stretch on row 7 keeps the fields at the top of the panel.
    layout->setRowStretch(7, 1);
    return panel;
}

QWidget* SettingsWindow::makeSkinsPanel()
{
    auto* panel = named(new QWidget, "sPanel3");
    SkinBox_ = named(new QTreeWidget(panel), "SkinBox");
    SkinBox_->setHeaderLabels({QStringLiteral("Skin"), QStringLiteral("File name")});
    SkinBox_->setRootIsDecorated(false);
    // The first column, the skin's name, starts 100 pixels wide.
    SkinBox_->header()->resizeSection(0, 100);
    auto* add = named(new QPushButton(QStringLiteral("Add"), panel), "sButton3");
    auto* remove = named(new QPushButton(QStringLiteral("Remove"), panel), "sButton2");
    auto* apply = named(new QPushButton(QStringLiteral("Apply"), panel), "sButton1");
    connect(add, &QPushButton::clicked, this, &SettingsWindow::addSkin);
    connect(remove, &QPushButton::clicked, this, &SettingsWindow::removeSkin);
    connect(apply, &QPushButton::clicked, this, &SettingsWindow::applySkin);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(apply);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(SkinBox_, 1);
    layout->addLayout(buttons);
    return panel;
}

void SettingsWindow::loadValues()
{
    for (const auto& [value, box] : checkBoxes_)
        box->setChecked(storage_.flag(value));
    for (const auto& [value, edit] : edits_)
        edit->setText(storage_.text(value));
}

void SettingsWindow::storeValues()
{
    for (const auto& [value, box] : checkBoxes_)
        storage_.setFlag(value, box->isChecked());
    for (const auto& [value, edit] : edits_)
        storage_.setText(value, edit->text());
    // The storage is written once, after all values are set.
    storage_.store();
}

void SettingsWindow::showSettings()
{
    // Each opening starts on the Main panel.
    sListBox1_->setCurrentRow(0);
    prompter_.run(*this);
    // The run's result is ignored: the controls are stored however the dialog was closed.
    storeValues();
}

void SettingsWindow::showPanel(int row)
{
    // A row outside the panels, such as -1 when the list has no current row, leaves the panel
    // shown as it was.
    if (row >= 0 && row < panels_->count())
        panels_->setCurrentIndex(row);
    // When called from the list's own signal the row already matches, so no second signal follows;
    // a direct call moves the list to the row.
    if (sListBox1_->currentRow() != row)
        sListBox1_->setCurrentRow(row);
}

int SettingsWindow::currentPanel() const
{
    return panels_->currentIndex();
}

void SettingsWindow::fillSkins()
{
    // Cleared and rebuilt from the library's rows, so the list shows exactly what skins_ holds.
    SkinBox_->clear();
    for (const SkinEntry& skin : skins_.rows())
        SkinBox_->addTopLevelItem(new QTreeWidgetItem({skin.name, skin.path}));
}

void SettingsWindow::addSkin()
{
    QFileDialog dialog(this, QStringLiteral("Add"), skins_.folder(), QStringLiteral("Skin files (*.acz)"));
    dialog.setObjectName(QStringLiteral("OpenSkin"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own file dialog rather than the platform's, so it is a widget carrying the object name
    // above.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling or choosing no file does nothing.
    if (prompter_.run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    // On failure the library returns no entry and fills `error`, which is shown in the warning.
    const std::optional<SkinEntry> added = skins_.add(dialog.selectedFiles().first(), &error);
    if (!added) {
        prompter_.message(this, QMessageBox::Warning, windowTitle(), error);
        return;
    }
    fillSkins();
    // After the refill the new skin's row is found by its path in column 1 and selected; if it is
    // not found, nothing is selected.
    const QList<QTreeWidgetItem*> rows = SkinBox_->findItems(added->path, Qt::MatchExactly, 1);
    if (!rows.isEmpty())
        SkinBox_->setCurrentItem(rows.first());
}

void SettingsWindow::removeSkin()
{
    QTreeWidgetItem* row = SkinBox_->currentItem();
    if (!row)
        return;
    // A file that cannot be deleted stays on disk; its row goes all the same.
    SkinLibrary::remove(row->text(1));
    delete row;
}

void SettingsWindow::applySkin()
{
    // With no current row nothing is emitted; the name in column 0 is what is reported.
    if (const QTreeWidgetItem* row = SkinBox_->currentItem())
        emit skinApplied(row->text(0));
}

QStringList SettingsWindow::skinRows() const
{
    QStringList rows;
    for (int i = 0; i < SkinBox_->topLevelItemCount(); ++i)
        rows << SkinBox_->topLevelItem(i)->text(0) + QLatin1Char('|') + SkinBox_->topLevelItem(i)->text(1);
    return rows;
}

void SettingsWindow::selectSkinRow(int row)
{
    // A negative row clears the selection, and so does a row past the end, for which
    // topLevelItem() returns null.
    SkinBox_->setCurrentItem(row < 0 ? nullptr : SkinBox_->topLevelItem(row));
}

// A linear search of the recorded pairs; a name no check box was recorded with gives null.
QCheckBox* SettingsWindow::checkBox(const QString& valueName) const
{
    for (const auto& [value, box] : checkBoxes_) {
        if (value == valueName)
            return box;
    }
    return nullptr;
}

QLineEdit* SettingsWindow::edit(const QString& valueName) const
{
    for (const auto& [value, edit] : edits_) {
        if (value == valueName)
            return edit;
    }
    return nullptr;
}

}  // namespace keldrin::config
