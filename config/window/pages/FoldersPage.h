#pragma once

#include "config/window/pages/PolicyPage.h"

namespace keldrin::config {

// "Folders && Files" (sTabSheet5): the protected folders and files (with the
// hidden list FileList and the hidden group "Other file operations"). Adding
// and removing them is a later version's; the buttons say so.
class FoldersPage final : public SwitchedPage {
    Q_OBJECT
public:
    explicit FoldersPage(const PageServices& services, QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Folders && Files"); }
};

}  // namespace keldrin::config
