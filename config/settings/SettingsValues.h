#pragma once

#include "platform/ProgramFolder.h"

#include <QHash>
#include <QList>
#include <QString>

namespace keldrin {
class Registry;
}

namespace keldrin::config {

// Who keeps a value of the settings key.
enum class SettingsScope {
    SettingsWindow,  // the settings window's form storage
    ProfileEditor,  // the profile editor's form storage (ProfileSelection)
    MainWindow,  // the main window's form storage: the skin
    LanguageMenu,  // View > Language
    ReadOnly,  // read, never written by the program (kept by hand)
};

enum class SettingsKind {
    Flag,  // a check box: the text TRUE or FALSE
    Text,
    Integer,  // a DWORD
};

// One value of the settings key HKEY_LOCAL_MACHINE\Software\ZRNUtils\ZRNKD\MainSettings.
struct SettingsValue {
    QString name;  // component, "_", property
    SettingsScope scope;
    SettingsKind kind;
    // What a missing value gives.
    QString defaultText;
};

// Every value of the settings key, with who keeps it and its default.
const QList<SettingsValue>& settingsValues();

// The value "UpdatePage": where the update check reads the update-information page.
inline const QString kUpdatePageValue = QStringLiteral("UpdatePage");

// The values one window keeps in the settings key (its rows of the table):
// restored when the window is made, written when it closes, and at program
// end when they were not written since they were restored, so a first run
// leaves every value in the key even when the window was never opened.
//
// Flags are read with the configuration program's rule (TRUE, YES, Y and
// FALSE, NO, N in any case; anything else gives the default) and written as
// TRUE or FALSE. A failed read or write shows nothing: the values keep their
// defaults, or stay unwritten until the next store.
class FormStorage {
public:
    FormStorage(Registry& registry, SettingsScope scope, ProgramFolder folder);

    // Reads every value of the scope; a missing one takes its default.
    void restore();
    // Writes every value of the scope. False when the registry could not be written.
    bool store();
    // store(), unless the values were written since they were restored.
    bool storeIfNotWritten();
    bool written() const { return written_; }

    QString text(const QString& name) const;
    bool flag(const QString& name) const;
    void setText(const QString& name, const QString& value);
    void setFlag(const QString& name, bool value);

    // The names of the scope's values, in table order.
    QStringList names() const;

private:
    QString defaultOf(const SettingsValue& value) const;

    Registry& registry_;
    SettingsScope scope_;
    ProgramFolder folder_;
    QHash<QString, QString> values_;
    bool written_ = false;
};

// The text of a flag as it is stored.
QString flagText(bool value);

}  // namespace keldrin::config
