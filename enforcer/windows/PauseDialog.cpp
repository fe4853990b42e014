/*
 * Builds the Pause password dialog lazily: every accessor, and every showing through setVisible,
 * calls buildControls, which makes the pause box, password field, wait line and buttons only once.
 * While the dialog is visible, a one-second timer calls refreshWait. refreshWait asks the wait
 * source for the seconds left, shows the wait line only when that is above zero, and enables OK
 * only at exactly zero. chosenPauseMs turns the chosen item into milliseconds through the fixed
 * minute table.
 */
#include "enforcer/windows/PauseDialog.h"

#include "shared/language/InterfaceLanguage.h"
#include "shared/widgets/WindowTranslator.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace keldrin::enforcer {

namespace {
// The box gets one item per entry, in this order, so an item's index is its index here;
// chosenPauseMs relies on that.
constexpr std::array<int, 7> kPauseMinutes = {5, 10, 20, 30, 40, 50, 60};
}

PauseDialog::PauseDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);
    // The timer only runs between a showing and the next hiding; setVisible starts and stops it.
    waitTimer_.setInterval(1000);
    connect(&waitTimer_, &QTimer::timeout, this, &PauseDialog::refreshWait);
}

QPushButton* PauseDialog::okButton()
{
    buildControls();
    return ok_;
}

QLabel* PauseDialog::waitLabel()
{
    buildControls();
    return wait_;
}

void PauseDialog::refreshWait()
{
    buildControls();
    // With no source set this counts as no wait: the line is hidden and OK is enabled. A negative
    // count also hides the line, but OK stays disabled, since only zero enables it.
    const int seconds = waitSeconds_ ? waitSeconds_() : 0;
    wait_->setText(uiMessage(QStringLiteral("Wrong password. Try again in %1 s.")).arg(seconds));
    wait_->setVisible(seconds > 0);
    ok_->setEnabled(seconds == 0);
}

QComboBox* PauseDialog::pauseLengthBox()
{
    buildControls();
    return autoStart_;
}

QLineEdit* PauseDialog::passwordEdit()
{
    buildControls();
    return password_;
}

void PauseDialog::setVisible(bool visible)
{
    if (visible) {
        buildControls();
        // Refreshing before the timer starts makes the first showing reflect the wait at once,
        // rather than one tick later.
        refreshWait();
        waitTimer_.start();
    } else {
        // Stopping the timer while hidden keeps the wait source from being asked when nobody sees
        // the answer.
        waitTimer_.stop();
    }
    QDialog::setVisible(visible);
}

void PauseDialog::clearPassword()
{
    // Before the controls are made there is nothing to clear, so this does not build them.
    if (password_)
        password_->clear();
}

void PauseDialog::buildControls()
{
    // autoStart_ is made first, so once it is set all controls exist. Returning early makes
    // repeated calls from every accessor cheap.
    if (autoStart_)
        return;
    autoStart_ = new QComboBox(this);
    autoStart_->setObjectName(QStringLiteral("AutoStart"));
    for (int minutes : kPauseMinutes)
        autoStart_->addItem(QStringLiteral("%1 min").arg(minutes));
    // The first item (5 min) is chosen only at the first build. The box is never rebuilt, so a
    // later choice is kept between uses.
    autoStart_->setCurrentIndex(0);
    autoStart_->setEditable(false);
    WindowTranslator::setTranslatable(autoStart_, true);

    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'

    wait_ = new QLabel(this);
    wait_->setObjectName(QStringLiteral("WaitL"));
    WindowTranslator::setTranslatable(wait_, false);  // written every second
    wait_->hide();

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    // Being the default button, OK accepts the dialog on Enter, while it is enabled.
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* autoStartLabel = new QLabel(QStringLiteral("Auto start"), this);
    autoStartLabel->setObjectName(QStringLiteral("AutoStartL"));
    auto* passwordLabel = new QLabel(QStringLiteral("Enter password:"), this);
    passwordLabel->setObjectName(QStringLiteral("PasswordL"));
    layout->addWidget(autoStartLabel);
    layout->addWidget(autoStart_);
    layout->addWidget(passwordLabel);
    layout->addWidget(password_);
    layout->addWidget(wait_);
    layout->addWidget(buttons);
}

int PauseDialog::chosenPauseMs()
{
    // The clamp maps an index of -1 (nothing chosen) to the first item. For example, index 2 gives
    // 20 min, which is 20 * 60 * 1000 = 1,200,000 ms; the largest, 60 min, is 3,600,000 ms, well
    // inside int.
    const int index = std::clamp(pauseLengthBox()->currentIndex(), 0, static_cast<int>(kPauseMinutes.size()) - 1);
    return kPauseMinutes[static_cast<size_t>(index)] * 60 * 1000;
}

}  // namespace keldrin::enforcer
