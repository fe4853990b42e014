#include "config/window/Prompter.h"

#include "config/profile/ProfileFlow.h"

#include <QDialog>

namespace keldrin::config {

void showNotAvailable(Prompter& prompter, QWidget* parent, const QString& what)
{
    prompter.message(parent, QMessageBox::Information, ProfileFlow::kApplicationTitle,
                     what + QStringLiteral(" is not available in this version yet."));
}

QMessageBox::StandardButton WidgetPrompter::message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                    const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int WidgetPrompter::run(QDialog& dialog)
{
    return dialog.exec();
}

}  // namespace keldrin::config
