#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

namespace keldrin::enforcer {

// The password dialog of the tray command Pause: how long to pause and the
// profile password. The chosen length is kept between uses.
//
// The controls are made on first use: a line edit loads the font database
// (several MiB), which an enforcer that is never paused does not need.
class PauseDialog : public QDialog {
    Q_OBJECT

public:
    explicit PauseDialog(QWidget* parent = nullptr);

    // The pause length of the chosen item in milliseconds (5 to 60 minutes).
    int chosenPauseMs();
    QString typedPassword() { return passwordEdit()->text(); }
    // Clears the typed password so it does not linger between uses.
    void clearPassword();

    // The controls (made on first use): the pause lengths and the password field.
    QComboBox* pauseLengthBox();
    QLineEdit* passwordEdit();

    // Showing the dialog (show, open, exec) makes its controls first.
    void setVisible(bool visible) override;

private:
    void buildControls();

    QComboBox* autoStart_ = nullptr;
    QLineEdit* password_ = nullptr;
};

}  // namespace keldrin::enforcer
