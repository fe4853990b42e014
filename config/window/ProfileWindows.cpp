/*
 * Implements the profile flow's window interface with Qt dialogs. The list and typed-field queries
 * forward to the profile editor. askProfileName and askPassword prime the name or log-in dialog,
 * run it through the prompter and return nullopt unless it was accepted. message translates the
 * flow's icon, button set and answer to and from QMessageBox values. The three dialogs are made
 * once as children of the owner and reused on every call.
 */
#include "config/window/ProfileWindows.h"

#include "config/window/LoginDialog.h"
#include "config/window/ProfileEditor.h"
#include "config/window/ProfileNameDialog.h"
#include "config/window/Prompter.h"

#include <QApplication>

namespace keldrin::config {

// profiles_ is declared before editor_, so the folder exists when the editor is given a reference
// to it. The owner, as QObject parent, deletes this object.
ProfileWindows::ProfileWindows(const ProgramFolder& folder, Prompter& prompter, QWidget* owner)
    : QObject(owner),
      profiles_(folder),
      prompter_(prompter),
      owner_(owner),
      editor_(new ProfileEditor(profiles_, owner)),
      login_(new LoginDialog(owner)),
      nameDialog_(new ProfileNameDialog(prompter, owner))
{}

void ProfileWindows::refreshProfileList()
{
    editor_->refresh();
}

QStringList ProfileWindows::profileEntries() const
{
    return editor_->entries();
}

QString ProfileWindows::selectedProfile() const
{
    return editor_->selectedEntry();
}

int ProfileWindows::selectedProfileIndex() const
{
    return editor_->selectedIndex();
}

void ProfileWindows::selectProfile(const QString& entry)
{
    editor_->selectEntry(entry);
}

QString ProfileWindows::typedPassword() const
{
    return editor_->password();
}

QString ProfileWindows::typedConfirmation() const
{
    return editor_->confirmation();
}

QString ProfileWindows::typedHint() const
{
    return editor_->hint();
}

bool ProfileWindows::runProfileEditor()
{
    return prompter_.run(*editor_) == QDialog::Accepted;
}

std::optional<QString> ProfileWindows::askProfileName(const QString& proposed)
{
    // The proposed name replaces whatever the reused dialog held from an earlier run.
    nameDialog_->setName(proposed);
    if (prompter_.run(*nameDialog_) != QDialog::Accepted)
        return std::nullopt;
    return nameDialog_->name();
}

std::optional<QString> ProfileWindows::askPassword(const QStringList& entries, const QString& selected)
{
    login_->setProfiles(entries, selected);
    if (prompter_.run(*login_) != QDialog::Accepted)
        return std::nullopt;
    return login_->password();
}

void ProfileWindows::showPasswordHint(const QString& hint)
{
    login_->showHint(hint);
}

void ProfileWindows::hidePasswordHint()
{
    login_->hideHint();
}

ProfileFlowWindows::Answer ProfileWindows::message(Icon icon, const QString& title, const QString& text,
                                                   Buttons buttons)
{
    // Any icon other than Critical or Warning is shown as Information.
    const QMessageBox::Icon boxIcon = icon == Icon::Critical ? QMessageBox::Critical
        : icon == Icon::Warning                              ? QMessageBox::Warning
                                                             : QMessageBox::Information;
    // Buttons::Ok keeps this starting value; each other set replaces it.
    QMessageBox::StandardButtons boxButtons = QMessageBox::Ok;
    switch (buttons) {
    case Buttons::Ok:
        break;
    case Buttons::YesNo:
        boxButtons = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        boxButtons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case Buttons::ApplyDiscardCancel:
        boxButtons = QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel;
        break;
    }
    // Over the window asking: the profile editor while it is open.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : owner_;
    switch (prompter_.message(parent, boxIcon, title, text, boxButtons)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Apply:
        return Answer::Apply;
    case QMessageBox::Discard:
        return Answer::Discard;
    // Every result not listed above, including Cancel, is reported as Answer::Cancel.
    default:
        return Answer::Cancel;
    }
}

void ProfileWindows::showProfileSettings(const ProfileSettings& settings)
{
    // The flow does not show the settings itself; the main window handles this signal.
    emit profileSettingsShown(settings);
}

void ProfileWindows::endProgram()
{
    emit endRequested();
}

}  // namespace keldrin::config
