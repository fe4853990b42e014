#pragma once

#include <QDialog>

class QLineEdit;

namespace keldrin::config {

class Prompter;

// "Input profile name": asks for the name of a new profile. OK with a name that
// may not become a profile file (see checkProfileName) shows why through the
// prompter and keeps the window open, so the parent can type another name.
class ProfileNameDialog final : public QDialog {
    Q_OBJECT
public:
    ProfileNameDialog(Prompter& prompter, QWidget* parent = nullptr);

    QString name() const;
    void setName(const QString& name);

    void accept() override;

private:
    Prompter& prompter_;
    QLineEdit* sEdit1_;
};

}  // namespace keldrin::config
