#pragma once

#include "config/window/pages/PolicyPage.h"

class QListWidget;

namespace keldrin::config {

// "Programs && Games" (sTabSheet2): the programs allowed to run and the
// programs denied, each a list with "Add" and "Delete".
class ProgramsPage final : public SwitchedPage {
    Q_OBJECT
public:
    explicit ProgramsPage(const PageServices& services, QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Programs && Games"); }

private:
    PageServices services_;
    QListWidget* ProgsList_;
    QListWidget* ProgsDenyList_;
};

}  // namespace keldrin::config
