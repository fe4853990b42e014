/*
 * Applies the program-wide skin from two values in the main window's form storage: applyStored()
 * restores the storage and applies, apply() sets the name, applies and stores, and applyCurrent()
 * builds the style sheet from the skin folder and name and sets it on the application.
 */
#include "config/window/settings/ProgramSkin.h"

#include "config/settings/SettingsValues.h"
#include "shared/SettingsKey.h"
#include "shared/skin/Skins.h"

#include <QApplication>

namespace keldrin::config {

void ProgramSkin::applyStored()
{
    storage_.restore();
    applyCurrent();
}

void ProgramSkin::apply(const QString& name)
{
    storage_.setText(SettingsKey::SkinM_SkinName, name);
    applyCurrent();
    // Stored only after the sheet is applied.
    storage_.store();
}

QString ProgramSkin::name() const
{
    return storage_.text(SettingsKey::SkinM_SkinName);
}

void ProgramSkin::applyCurrent()
{
    sheet_ = skinSheet(storage_.text(SettingsKey::SkinM_SkinDirectory), name());
    qApp->setStyleSheet(sheet_);
}

}  // namespace keldrin::config
