/*
 * Builds the log-in window in code: a password field, a profile list and a hidden hint label above
 * OK, Cancel and Help. OK and Cancel close the dialog through accept and reject. Help and a picked
 * profile leave as signals for the main window to act on.
 */
#include "config/window/LoginDialog.h"

#include "shared/language/InterfaceLanguage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace keldrin::config {

// Without a close-button hint the title bar offers no close button, so the window is left through
// OK, Cancel or Escape.
LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      PassIn_(new QLineEdit(this)),
      ProfileList_(new QComboBox(this)),
      HintL_(new QLabel(this))
{
    setObjectName(QStringLiteral("RegForm"));
    setWindowTitle(QStringLiteral("Login form"));
    PassIn_->setObjectName(QStringLiteral("PassIn"));
    PassIn_->setEchoMode(QLineEdit::Password);
    ProfileList_->setObjectName(QStringLiteral("ProfileList"));
    HintL_->setObjectName(QStringLiteral("HintL"));
    HintL_->setWordWrap(true);
    HintL_->hide();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    help->setObjectName(QStringLiteral("HelpBtn"));
    // As the default button, OK is pressed by Enter in the password field.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &LoginDialog::helpRequested);
    // activated fires only on a user's choice, and also when the same entry is picked again. The
    // index set by setProfiles emits nothing.
    connect(ProfileList_, &QComboBox::activated, this,
            [this](int index) { emit profilePicked(ProfileList_->itemText(index)); });

    auto* layout = new QGridLayout(this);
    auto* passwordLabel = new QLabel(QStringLiteral("Input your password here"), this);
    passwordLabel->setObjectName(QStringLiteral("PassL"));
    layout->addWidget(passwordLabel, 0, 0);
    layout->addWidget(PassIn_, 0, 1);
    auto* profileLabel = new QLabel(QStringLiteral("Select profile"), this);
    profileLabel->setObjectName(QStringLiteral("ProfileL"));
    layout->addWidget(profileLabel, 1, 0);
    layout->addWidget(ProfileList_, 1, 1);
    layout->addWidget(HintL_, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons, 3, 0, 1, 2);
    setMinimumWidth(340);
}

void LoginDialog::setProfiles(const QStringList& entries, const QString& selected)
{
    QStringList sorted = entries;
    sorted.sort(Qt::CaseInsensitive);
    ProfileList_->clear();
    ProfileList_->addItems(sorted);
    // A `selected` that is not in the list gives index -1, which leaves the list without a current
    // entry.
    ProfileList_->setCurrentIndex(static_cast<int>(sorted.indexOf(selected)));
    clearPassword();
}

QString LoginDialog::password() const
{
    return PassIn_->text();
}

void LoginDialog::clearPassword()
{
    PassIn_->clear();
    PassIn_->setFocus();
}

void LoginDialog::showHint(const QString& hint)
{
    // The prefix goes through uiMessage, while the hint itself is appended as given.
    HintL_->setText(uiMessage(QStringLiteral("Your hint to restore: ")) + hint);
    HintL_->show();
}

void LoginDialog::hideHint()
{
    HintL_->hide();
}

}  // namespace keldrin::config
