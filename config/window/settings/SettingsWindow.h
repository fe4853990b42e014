#pragma once

#include "config/window/settings/FittedDialog.h"

#include <QList>
#include <QPair>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace keldrin::config {

class FormStorage;
class Prompter;
class SkinLibrary;

// The settings window "Settings " (object name "SetFrm"): the list
// "Main", "Proxy", "Skins" brings its panel to the front.
// - Main and Proxy: the tray, alert and upstream-proxy options the enforcer
//   reads. There is no OK or Cancel: every value is stored in the settings
//   key when the window closes, changed or not (its form storage).
// - Skins: the skin files of the program folder's skins folder; "Add"
//   installs a skin file into it, "Remove" deletes the selected skin's file
//   (without asking), "Apply" makes the selected skin the program's
//   (skinApplied). With no row selected they do nothing.
// The window is made once and hidden between showings; its controls keep
// their state. Their values are restored from the storage when it is made.
class SettingsWindow final : public FittedDialog {
    Q_OBJECT
public:
    // `storage` (scope SettingsWindow), `skins` and `prompter` outlive the window.
    SettingsWindow(FormStorage& storage, const SkinLibrary& skins, Prompter& prompter, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // File > Settings: selects "Main", shows the window modally, and stores
    // every value when it closes.
    void showSettings();

    // The panel of a list entry to the front (0 Main, 1 Proxy, 2 Skins).
    void showPanel(int row);
    int currentPanel() const;

    // The Skins panel's buttons.
    void addSkin();
    void removeSkin();
    void applySkin();
    // The skin rows as shown: "name|path".
    QStringList skinRows() const;
    void selectSkinRow(int row);

    QCheckBox* checkBox(const QString& valueName) const;
    QLineEdit* edit(const QString& valueName) const;

signals:
    // "Apply": the skin of the selected row is to be the program's.
    void skinApplied(const QString& name);

private:
    QWidget* makeMainPanel();
    QWidget* makeProxyPanel();
    QWidget* makeSkinsPanel();
    void loadValues();
    void storeValues();
    void fillSkins();

    FormStorage& storage_;
    const SkinLibrary& skins_;
    Prompter& prompter_;
    QListWidget* sListBox1_ = nullptr;
    QStackedWidget* panels_ = nullptr;
    QTreeWidget* SkinBox_ = nullptr;
    // The controls of the stored values, by value name ("TrayIcon_Checked").
    QList<QPair<QString, QCheckBox*>> checkBoxes_;
    QList<QPair<QString, QLineEdit*>> edits_;
};

}  // namespace keldrin::config
