#include "config/window/settings/FittedDialog.h"

#include <QEvent>
#include <QLayout>

namespace keldrin::config {

FittedDialog::FittedDialog(QSize designed, QWidget* parent) : QDialog(parent), designed_(designed)
{
    setFixedSize(designed_);
}

void FittedDialog::fit()
{
    // Texts set on controls not shown yet (a translation at the first
    // showing) leave the layouts' size hints as they were: compute them anew.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
    if (layout())
        layout()->activate();
    setFixedSize(sizeHint().expandedTo(designed_));
}

void FittedDialog::showEvent(QShowEvent* event)
{
    fit();
    QDialog::showEvent(event);
}

void FittedDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange)
        fit();
    QDialog::changeEvent(event);
}

}  // namespace keldrin::config
