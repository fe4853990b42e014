/*
 * Builds the "Programs && Games" page inside the SwitchedPage panel: two lists side by side, each
 * with a caption and a pair of buttons. The allow list's buttons add a chosen program to the list
 * or remove the selected items. The deny list's Add hands the chosen file to FolderProtection for
 * the current account instead of adding an item. Both lists are bound to policy members, so load
 * and save go through the bindings.
 */
#include "config/window/pages/ProgramsPage.h"

#include "config/window/FolderProtection.h"
#include "config/window/ProgramChooser.h"
#include "config/window/Prompter.h"
#include "config/window/pages/Controls.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace keldrin::config {

ProgramsPage::ProgramsPage(const PageServices& services, FolderProtection& protection, QWidget* parent)
    : SwitchedPage("EnableProgs", &EditedPolicy::EnableProgs, parent), services_(services), protection_(protection)
{
    setObjectName(QStringLiteral("sTabSheet2"));
    auto* bodyLayout = new QGridLayout(panel_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    ProgsList_ = listView("ProgsList", panel_);
    ProgsDenyList_ = listView("ProgsDenyList", panel_);
    const struct {
        const char* caption;
        const char* label;
        QListWidget* list;
        const char* add;
        const char* remove;
    } lists[] = {{"Allow launch only this programs", "AllowProgramsL", ProgsList_, "sButton11", "sButton12"},
                 {"Deny launch only this programs", "DenyProgramsL", ProgsDenyList_, "sButton13", "sButton14"}};
    int column = 0;
    for (const auto& list : lists) {
        bodyLayout->addWidget(named(list.label, new QLabel(QString::fromLatin1(list.caption), panel_)), 0, column, 1, 2);
        bodyLayout->addWidget(list.list, 1, column, 1, 2);
        auto* add = pushButton(QStringLiteral("Add"), list.add, panel_);
        auto* remove = pushButton(QStringLiteral("Delete"), list.remove, panel_);
        bodyLayout->addWidget(add, 2, column);
        bodyLayout->addWidget(remove, 2, column + 1);
        // Each list takes two grid columns: the allow list uses columns 0–1 and the deny list uses
        // columns 2–3, with its buttons one per column.
        column += 2;
        if (list.list == ProgsList_) {
            connect(add, &QPushButton::clicked, this, [this] {
                // A cancelled dialog yields nullopt and adds nothing.
                if (const std::optional<QString> program = chooseProgramFile())
                    ProgsList_->addItem(*program);
            });
            connect(remove, &QPushButton::clicked, this, [this] { removeSelected(ProgsList_); });
        } else {
            connect(add, &QPushButton::clicked, this, [this] {
                // The check runs before the dialog opens, so with no account shown or while
                // protection is busy the click does nothing at all.
                if (account_.isEmpty() || protection_.busy())
                    return;
                if (const std::optional<QString> program = chooseProgramFile())
                    protection_.protect(account_, *program);
            });
        }
    }
    bindings_.bind(ProgsList_, &EditedPolicy::ProgsList);
    bindings_.bind(ProgsDenyList_, &EditedPolicy::ProgsDenyList);
}

std::optional<QString> ProgramsPage::chooseProgramFile()
{
    return chooseProgram(services_.prompter, this, QStringLiteral("ExeAOD"),
                         QStringLiteral("Select file that you want to allow"));
}

void ProgramsPage::setAccount(const QString& account)
{
    // The account is kept for the deny list's Add, which protects files for it; the base class
    // then opens or closes the panel.
    account_ = account;
    SwitchedPage::setAccount(account);
}

}  // namespace keldrin::config
