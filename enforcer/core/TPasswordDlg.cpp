#include "enforcer/core/TPasswordDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace keldrin {

namespace {
constexpr std::array<int, 7> kPauseMinutes = {5, 10, 20, 30, 40, 50, 60};
}

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);

    AutoStart = new QComboBox(this);
    AutoStart->setObjectName(QStringLiteral("AutoStart"));
    for (int minutes : kPauseMinutes)
        AutoStart->addItem(QStringLiteral("%1 min").arg(minutes));
    AutoStart->setCurrentIndex(0);
    AutoStart->setEditable(false);

    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Auto start"), this));
    layout->addWidget(AutoStart);
    layout->addWidget(new QLabel(QStringLiteral("Enter password:"), this));
    layout->addWidget(Password);
    layout->addWidget(buttons);

    Timer1.setSingleShot(true);
}

int TPasswordDlg::chosenPauseMs() const
{
    const int index = std::clamp(AutoStart->currentIndex(), 0, static_cast<int>(kPauseMinutes.size()) - 1);
    return kPauseMinutes[static_cast<size_t>(index)] * 60 * 1000;
}

}  // namespace keldrin
