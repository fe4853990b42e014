/*
 * Implements the real prompter: each message box is built on the stack and run modally, and each
 * dialog is run with exec(), so both calls block until answered.
 */
#include "config/window/Prompter.h"

#include <QDialog>

namespace keldrin::config {

QMessageBox::StandardButton WidgetPrompter::message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                    const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // exec() returns the pressed StandardButton as an int, so the cast gives the value back its
    // enum type.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int WidgetPrompter::run(QDialog& dialog)
{
    return dialog.exec();
}

}  // namespace keldrin::config
