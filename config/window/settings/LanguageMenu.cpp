/*
 * Keeps a menu's language items in step with the language folder: fill() deletes the actions it
 * made before, then adds one checkable action per language sorted by name to an exclusive group,
 * checking the one in use. It runs once when made and again each time the menu is about to open,
 * and each action emits picked() with its own code.
 */
#include "config/window/settings/LanguageMenu.h"

#include "shared/language/InterfaceLanguage.h"
#include "shared/widgets/WindowTranslator.h"

#include <QActionGroup>
#include <QMenu>

namespace keldrin::config {

LanguageMenu::LanguageMenu(QMenu& menu, const InterfaceLanguage& language)
    : QObject(&menu), menu_(menu), language_(language), group_(new QActionGroup(this))
{
    group_->setExclusive(true);
    connect(&menu_, &QMenu::aboutToShow, this, &LanguageMenu::fill);
    fill();
}

void LanguageMenu::fill()
{
    for (QAction* action : group_->actions()) {
        menu_.removeAction(action);
        // Only the actions of group_ are removed, so other items in the menu stay; deleting them
        // also drops their connections.
        delete action;
    }
    for (const LanguageEntry& entry : sortedByName(language_.folder().languages())) {
        QAction* action = menu_.addAction(entry.name);
        action->setCheckable(true);
        action->setToolTip(entry.code);
        action->setChecked(entry.code == language_.code());
        // The languages' own names are never translated.
        WindowTranslator::setTranslatable(action, false);
        group_->addAction(action);
        // The code is copied into the lambda so each action emits the code of its own entry.
        const QString code = entry.code;
        connect(action, &QAction::triggered, this, [this, code] { emit picked(code); });
    }
}

}  // namespace keldrin::config
