#pragma once

#include <QString>

namespace keldrin::config {

class FormStorage;

// The skin of the whole program: "SkinM_SkinName" in the folder
// "SkinM_SkinDirectory", the values of the main window's form storage. A
// skin is applied to every window at once (the application's style sheet);
// the empty name, a missing skin or an unreadable file give the plain look.
class ProgramSkin {
public:
    // `storage` (scope MainWindow) outlives this object.
    explicit ProgramSkin(FormStorage& storage) : storage_(storage) {}

    // At the main window's making: restores the stored skin and applies it.
    void applyStored();
    // The settings window's "Apply": applies the skin at once and stores the
    // name, so the enforcer's lock window takes it at its next showing.
    void apply(const QString& name);

    QString name() const;
    // The style sheet in use; empty for the plain look.
    const QString& sheet() const { return sheet_; }

private:
    void applyCurrent();

    FormStorage& storage_;
    QString sheet_;
};

}  // namespace keldrin::config
