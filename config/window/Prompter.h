#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace keldrin::config {

// The one way the configuration program's windows ask the parent something:
// message boxes and modal dialogs. The program shows them for real; tests
// answer them without blocking.
class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows a modal message box and returns the button pressed (Cancel, or the
    // only button, when the box is closed otherwise).
    virtual QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;

    // Runs a dialog modally and returns its result (QDialog::Accepted or
    // QDialog::Rejected).
    virtual int run(QDialog& dialog) = 0;
};

// Real message boxes and QDialog::exec().
class WidgetPrompter final : public Prompter {
public:
    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons) override;
    int run(QDialog& dialog) override;
};

}  // namespace keldrin::config
