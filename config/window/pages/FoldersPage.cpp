/*
 * Builds the folders-and-files tab as a SwitchedPage switched by EnableFolders and ties its list
 * to FolderProtection. The add buttons ask the protection object to act for the account this page
 * last received, and each path it reports through listed() is appended to FolderList. Removal asks
 * the protection object to unprotect the paths first and drops them from the list only when that
 * succeeds. FolderList, the hidden FileList and the hidden deny-all check box are bound to their
 * policy fields, so they load and save with the policy.
 */
#include "config/window/pages/FoldersPage.h"

#include "config/window/FolderProtection.h"
#include "config/window/pages/Controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace keldrin::config {

FoldersPage::FoldersPage(FolderProtection& protection, QWidget* parent)
    : SwitchedPage("EnableFolders", &EditedPolicy::EnableFolders, parent), protection_(protection)
{
    setObjectName(QStringLiteral("sTabSheet5"));
    auto* bodyLayout = new QGridLayout(panel_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(named("DenyFoldersL", new QLabel(QStringLiteral("Deny access for this folders or files"), panel_)), 0, 0);
    FolderList_ = listView("FolderList", panel_);
    bodyLayout->addWidget(FolderList_, 1, 0);
    // Never shown, but still bound to FileList, so that field passes through loading and saving
    // unchanged.
    auto* hidden = listView("FileList", panel_);
    hidden->hide();

    auto* buttons = new QVBoxLayout;
    // One button is made per entry, in this order, each running its action when clicked.
    const struct {
        const char* caption;
        const char* name;
        std::function<void()> action;
    } actions[] = {
        {"Add Folder", "sButton18", [this] { protection_.addFolder(account_); }},
        {"Add File", "sButton10", [this] { protection_.addFile(account_); }},
        {"Remove", "sButton8", [this] { removeItems(false); }},
        {"Remove All", "sButton19", [this] { removeItems(true); }},
    };
    for (const auto& action : actions) {
        auto* button = pushButton(QString::fromLatin1(action.caption), action.name, panel_);
        connect(button, &QPushButton::clicked, this, action.action);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    bodyLayout->addLayout(buttons, 1, 1);
    // Every path closed to the account shown is listed, whichever page closed it.
    connect(&protection_, &FolderProtection::listed, this, [this](const QString& path) { FolderList_->addItem(path); });

    auto* otherOperations = named("FileOperationsGroup", new QGroupBox(QStringLiteral("Other file operations"), panel_));
    auto* otherLayout = new QVBoxLayout(otherOperations);
    auto* denyAll =
        checkBox("EnableDenyAll", QStringLiteral("Deny all file operations (copy, move, delete)"), otherOperations);
    otherLayout->addWidget(denyAll);
    // The group is hidden, yet its check box stays bound to EnableDenyAll.
    otherOperations->hide();
    bodyLayout->addWidget(otherOperations, 2, 0, 1, 2);

    bindings_.bind(FolderList_, &EditedPolicy::FolderList);
    bindings_.bind(hidden, &EditedPolicy::FileList);
    bindings_.bind(denyAll, &EditedPolicy::EnableDenyAll);
}

void FoldersPage::setAccount(const QString& account)
{
    // The page keeps its own copy for the protection calls; the base page is told as well.
    account_ = account;
    SwitchedPage::setAccount(account);
}

void FoldersPage::removeItems(bool all)
{
    QStringList paths;
    // Texts are gathered in row order; with all, every row. No selection gives an empty list, and
    // unprotect is still called with it.
    for (int row = 0; row < FolderList_->count(); ++row) {
        if (all || FolderList_->item(row)->isSelected())
            paths << FolderList_->item(row)->text();
    }
    // When unprotecting fails, the list keeps showing every path.
    if (!protection_.unprotect(account_, paths))
        return;
    // Rows 0 and 2 selected send those two paths above; here only those two items are removed.
    if (all)
        FolderList_->clear();
    else
        removeSelected(FolderList_);
}

}  // namespace keldrin::config
