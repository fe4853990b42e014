#include "config/window/pages/StatisticPage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace keldrin::config {

StatisticPage::StatisticPage(QWidget* parent) : PolicyPage(parent)
{
    setObjectName(QStringLiteral("sTabSheet4"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("The statistics are not available in this version yet."), this);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
}

}  // namespace keldrin::config
