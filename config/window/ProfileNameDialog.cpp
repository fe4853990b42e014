/*
 * A fixed-size dialog, kept above other windows, that asks for one profile name. accept() checks
 * the name with checkProfileName before closing. On a problem it shows profileNameProblemText
 * through the prompter, puts focus back in the edit and stays open, while Cancel rejects without
 * any check.
 */
#include "config/window/ProfileNameDialog.h"

#include "config/profile/ProfileFolder.h"
#include "config/window/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace keldrin::config {

ProfileNameDialog::ProfileNameDialog(Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), prompter_(prompter), sEdit1_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Input profile name"));
    sEdit1_->setObjectName(QStringLiteral("sEdit1"));

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Input profile name"), this);
    nameLabel->setObjectName(QStringLiteral("NameL"));
    layout->addWidget(nameLabel);
    layout->addWidget(sEdit1_);
    layout->addLayout(buttons);
    setFixedSize(300, 110);
}

QString ProfileNameDialog::name() const
{
    return sEdit1_->text();
}

void ProfileNameDialog::setName(const QString& name)
{
    sEdit1_->setText(name);
}

// The OK button is connected to QDialog::accept, but accept is virtual, so the call arrives here
// and every OK passes the name check. Only a name with ProfileNameProblem::None reaches
// QDialog::accept.
void ProfileNameDialog::accept()
{
    const ProfileNameProblem problem = checkProfileName(name());
    if (problem != ProfileNameProblem::None) {
        prompter_.message(this, QMessageBox::Warning, windowTitle(), profileNameProblemText(problem));
        sEdit1_->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace keldrin::config
