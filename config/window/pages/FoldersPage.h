#pragma once

#include "config/window/pages/PolicyPage.h"

class QListWidget;

namespace keldrin::config {

class FolderProtection;

// "Folders && Files" (sTabSheet5): the folders and files closed to the account
// shown ("Deny access for this folders or files"), with the hidden list
// FileList and the hidden group "Other file operations". "Add Folder" and
// "Add File" close a path and list it, "Remove" opens the selected items again
// and drops them, "Remove All" does so for every item; the access lists change
// at once, through `protection`, while the list is saved with the policy. A
// path closed from another page (a denied program) is listed here too.
class FoldersPage final : public SwitchedPage {
    Q_OBJECT
public:
    // `protection` outlives the page.
    explicit FoldersPage(FolderProtection& protection, QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Folders && Files"); }
    void setAccount(const QString& account) override;

private:
    void removeItems(bool all);

    FolderProtection& protection_;
    QString account_;
    QListWidget* FolderList_;
};

}  // namespace keldrin::config
