#pragma once

#include "config/profile/ProfileFlow.h"

#include <QObject>

class QWidget;

namespace keldrin::config {

class LoginDialog;
class ProfileEditor;
class ProfileNameDialog;
class Prompter;

// The windows of the profile flow: the profile editor, the log-in window and
// the profile name window (children of `owner`), and the message boxes,
// all run through the prompter. Showing a profile's settings and ending the
// program are signals the main window acts on.
class ProfileWindows final : public QObject, public ProfileFlowWindows {
    Q_OBJECT
public:
    ProfileWindows(const ProgramFolder& folder, Prompter& prompter, QWidget* owner);

    ProfileEditor& editor() { return *editor_; }
    LoginDialog& login() { return *login_; }
    ProfileNameDialog& nameDialog() { return *nameDialog_; }

    void refreshProfileList() override;
    QStringList profileEntries() const override;
    QString selectedProfile() const override;
    int selectedProfileIndex() const override;
    void selectProfile(const QString& entry) override;
    QString typedPassword() const override;
    QString typedConfirmation() const override;
    QString typedHint() const override;
    bool runProfileEditor() override;
    std::optional<QString> askProfileName(const QString& proposed) override;
    std::optional<QString> askPassword(const QStringList& entries, const QString& selected) override;
    void showPasswordHint(const QString& hint) override;
    void hidePasswordHint() override;
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override;
    void showProfileSettings(const ProfileSettings& settings) override;
    void endProgram() override;

signals:
    void profileSettingsShown(const ProfileSettings& settings);
    void endRequested();

private:
    ProfileFolder profiles_;
    Prompter& prompter_;
    QWidget* owner_;
    ProfileEditor* editor_;
    LoginDialog* login_;
    ProfileNameDialog* nameDialog_;
};

}  // namespace keldrin::config
