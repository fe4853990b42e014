#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

namespace keldrin {

// The password dialog of the tray command Pause: how long to pause and the
// profile password. It also owns the pause timer, Timer1 (one shot).
//
// The controls are made on first use: a line edit loads the font database
// (several MiB), which an enforcer that is never paused does not need.
class TPasswordDlg : public QDialog {
    Q_OBJECT

public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    // The pause length of the chosen item in milliseconds (5 to 60 minutes).
    int chosenPauseMs();
    QString typedPassword() { return Password()->text(); }
    // Clears the typed password so it does not linger between uses.
    void clearPassword();

    QComboBox* AutoStart();
    QLineEdit* Password();
    QTimer Timer1;

    // Showing the dialog (show, open, exec) makes its controls first.
    void setVisible(bool visible) override;

private:
    void buildControls();

    QComboBox* autoStart_ = nullptr;
    QLineEdit* password_ = nullptr;
};

}  // namespace keldrin
