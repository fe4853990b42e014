#pragma once

#include "config/window/pages/PolicyPage.h"

#include <optional>

class QListWidget;

namespace keldrin::config {

class FolderProtection;

// "Programs && Games" (sTabSheet2): the programs allowed to run and the
// programs denied, each a list with "Add" and "Delete". The "Add" of the deny
// list closes the program file chosen to the account shown through
// `protection` (it can neither start nor read it); the file is then listed on
// "Folders && Files", where it is opened again, so that list's "Delete" does
// nothing.
class ProgramsPage final : public SwitchedPage {
    Q_OBJECT
public:
    // `protection` outlives the page.
    ProgramsPage(const PageServices& services, FolderProtection& protection, QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Programs && Games"); }
    void setAccount(const QString& account) override;

private:
    // The dialog ExeAOD both lists choose their programs with; nullopt when cancelled.
    std::optional<QString> chooseProgramFile();

    PageServices services_;
    FolderProtection& protection_;
    QString account_;
    QListWidget* ProgsList_;
    QListWidget* ProgsDenyList_;
};

}  // namespace keldrin::config
