#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace keldrin::enforcer {

// The password dialog of the tray command Pause: how long to pause and the
// profile password. The chosen length is kept between uses. While the wait
// after a wrong password lasts, "OK" is disabled and a line says how long the
// wait still is (asked of the wait source every second while shown).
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

    // Seconds until a password may be tried again; none set: no wait.
    void setWaitSource(std::function<int()> waitSeconds) { waitSeconds_ = std::move(waitSeconds); }
    // Shows the wait as the source tells it now (every second while shown).
    void refreshWait();
    QPushButton* okButton();
    QLabel* waitLabel();

    // Showing the dialog (show, open, exec) makes its controls first.
    void setVisible(bool visible) override;

private:
    void buildControls();

    QComboBox* autoStart_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* wait_ = nullptr;
    std::function<int()> waitSeconds_;
    QTimer waitTimer_;
};

}  // namespace keldrin::enforcer
