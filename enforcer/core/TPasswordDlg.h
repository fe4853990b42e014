#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

namespace keldrin {

// The password dialog of the tray command Pause: how long to pause and the
// profile password. It also owns the pause timer, Timer1 (one shot).
class TPasswordDlg : public QDialog {
    Q_OBJECT

public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    // The pause length of the chosen item in milliseconds (5 to 60 minutes).
    int chosenPauseMs() const;
    QString typedPassword() const { return Password->text(); }
    // Clears the typed password so it does not linger between uses.
    void clearPassword() { Password->clear(); }

    QComboBox* AutoStart;
    QLineEdit* Password;
    QTimer Timer1;
};

}  // namespace keldrin
