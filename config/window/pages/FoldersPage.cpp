#include "config/window/pages/FoldersPage.h"

#include "config/window/Prompter.h"
#include "config/window/pages/Controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace keldrin::config {

FoldersPage::FoldersPage(const PageServices& services, QWidget* parent)
    : SwitchedPage("EnableFolders", &EditedPolicy::EnableFolders, parent)
{
    setObjectName(QStringLiteral("sTabSheet5"));
    auto* bodyLayout = new QGridLayout(panel_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(new QLabel(QStringLiteral("Deny access for this folders or files"), panel_), 0, 0);
    auto* folders = listView("FolderList", panel_);
    bodyLayout->addWidget(folders, 1, 0);
    auto* hidden = listView("FileList", panel_);
    hidden->hide();
    auto* buttons = new QVBoxLayout;
    for (const char* caption : {"Add Folder", "Add File", "Remove", "Remove All"}) {
        auto* button = pushButton(QString::fromLatin1(caption), nullptr, panel_);
        connect(button, &QPushButton::clicked, this, [this, prompter = &services.prompter] {
            showNotAvailable(*prompter, this, QStringLiteral("Protecting folders and files"));
        });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    bodyLayout->addLayout(buttons, 1, 1);
    auto* otherOperations = new QGroupBox(QStringLiteral("Other file operations"), panel_);
    auto* otherLayout = new QVBoxLayout(otherOperations);
    auto* denyAll =
        checkBox("EnableDenyAll", QStringLiteral("Deny all file operations (copy, move, delete)"), otherOperations);
    otherLayout->addWidget(denyAll);
    otherOperations->hide();
    bodyLayout->addWidget(otherOperations, 2, 0, 1, 2);

    bindings_.bind(folders, &EditedPolicy::FolderList);
    bindings_.bind(hidden, &EditedPolicy::FileList);
    bindings_.bind(denyAll, &EditedPolicy::EnableDenyAll);
}

}  // namespace keldrin::config
