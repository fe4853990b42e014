/*
 * Drives the profile and account workflow without owning a window: every question and display goes
 * through ProfileFlowWindows. The store's path is set from the profiles folder before openProfile
 * reads table main and checks the typed password. selectAccount reads the account's row, keeps the
 * loaded policy in applied_ and makes the account's files. save, hasUnappliedChanges and
 * settleUnappliedChanges work against applied_, while the profile editor paths write table main
 * and move only the profile-wide fields of applied_. Errors thrown by the store, folder or
 * registry are caught here and shown in message boxes.
 */
#include "config/profile/ProfileFlow.h"

#include "config/profile/ProfileSelection.h"
#include "platform/database/DatabaseError.h"
#include "platform/registry/Registry.h"
#include "shared/ProfilePassword.h"
#include "shared/language/InterfaceLanguage.h"

#include <QFileInfo>

#include <cstdio>

namespace keldrin::config {

using Icon = ProfileFlowWindows::Icon;
using Buttons = ProfileFlowWindows::Buttons;
using Answer = ProfileFlowWindows::Answer;

ProfileFlow::ProfileFlow(const ProgramFolder& folder, const Clock& clock, Registry& registry,
                         ProfileFlowWindows& windows)
    : windows_(windows), registry_(registry), profiles_(folder), store_(clock), accountFiles_(folder)
{}

void ProfileFlow::startUp()
{
    const ProfileSelection stored = readProfileSelection(registry_);
    windows_.selectProfile(stored.text);
    // The path comes from the window's selection rather than the stored text, since selectProfile
    // matches without regard to letter case and selects nothing when no entry matches; with
    // nothing selected the path is built from an empty entry.
    store_.setPath(profiles_.profilePath(windows_.selectedProfile()));
    openProfile();
}

void ProfileFlow::openEntry(const QString& entry)
{
    store_.setPath(profiles_.profilePath(entry));
    openProfile();
}

void ProfileFlow::openProfile()
{
    // The loop repeats only after a wrong password, reading table main again before asking again;
    // every other path returns.
    for (;;) {
        if (!store_.fileExists()) {
            const Answer answer = windows_.message(Icon::Information, QStringLiteral("Create profile now"),
                                                   QStringLiteral("Profile does not exists, create it now."),
                                                   Buttons::YesNo);
            // A missing profile is not opened: on Yes the editor runs and its selection is stored,
            // but no settings are read here.
            if (answer == Answer::Yes) {
                windows_.runProfileEditor();
                storeProfileSelection();
            }
            return;
        }
        try {
            openedSettings_ = store_.readSettings();
        } catch (const DatabaseError& error) {
            showError(error);
            return;
        }
        // loginOpen_ keeps a nested open from asking again while the log-in window is up, since
        // picking an entry in that window's list reopens a profile through openEntry; that nested
        // call skips the password and goes on to show the settings.
        if (!loginOpen_) {
            loginOpen_ = true;
            const std::optional<QString> typed = windows_.askPassword(windows_.profileEntries(), windows_.selectedProfile());
            loginOpen_ = false;
            if (typed) {
                // The typed text is checked with profilePasswordMatches against the stored value
                // rather than compared directly; on a match rememberLogin receives both.
                if (!profilePasswordMatches(openedSettings_.password, *typed)) {
                    windows_.showPasswordHint(openedSettings_.hintpass);
                    windows_.message(Icon::Warning, kApplicationTitle,
                                     QStringLiteral("Login failed incorrect password, please try again"));
                    continue;
                }
                store_.rememberLogin(openedSettings_.password, *typed);
            } else {
                // Cancel at the log-in sets endRequested_, which callers read through
                // endRequested.
                endRequested_ = true;
                windows_.endProgram();
            }
        }
        windows_.hidePasswordHint();
        // With an account's policy loaded, the newly read profile-wide settings are copied into
        // applied_, so hasUnappliedChanges compares against the settings about to be shown.
        if (applied_)
            loadProfileSettings(*applied_, openedSettings_);
        windows_.showProfileSettings(openedSettings_);
        return;
    }
}

void ProfileFlow::newProfile()
{
    windows_.runProfileEditor();
    storeProfileSelection();
    createNewProfile();
}

void ProfileFlow::createNewProfile()
{
    for (;;) {
        const std::optional<QString> name = windows_.askProfileName(QStringLiteral("My profile"));
        if (!name)
            return;
        // Without the template file nothing can be copied, so the name is dropped with no message.
        if (!QFileInfo(profiles_.templatePath()).isFile())
            return;
        if (profiles_.exists(*name)) {
            const Answer answer = windows_.message(
                Icon::Warning, QStringLiteral("Profile already exist"),
                QStringLiteral("Profile with this name already exist. Do you want to owerwrite it click [Yes] or "
                               "input new name click [No]"),
                Buttons::YesNoCancel);
            // No asks for another name, Yes goes on to overwrite, and Cancel or a closed box ends
            // the creation.
            if (answer == Answer::No)
                continue;
            if (answer != Answer::Yes)
                return;
        }
        try {
            profiles_.createFromTemplate(*name);
        } catch (const ProfileFileError& error) {
            showError(error);
            return;
        }
        // Refilling the list leaves nothing selected, so the new name is selected before the
        // profile is opened from that selection.
        windows_.refreshProfileList();
        windows_.selectProfile(*name);
        openEntry(windows_.selectedProfile());
        return;
    }
}

bool ProfileFlow::applyProfileEditor(const EditedPolicy& shown)
{
    // Two empty fields are equal, so they pass this check and are stopped by the empty-password
    // check below.
    if (windows_.typedPassword() != windows_.typedConfirmation()) {
        windows_.message(Icon::Warning, QStringLiteral("Passwords not confirmed"),
                         QStringLiteral("Passwords are not confirmed. Please check CAPS-LOCK or  keyboard layout "
                                        "and try again"));
        return false;
    }
    if (windows_.typedPassword().isEmpty()) {
        windows_.message(Icon::Warning, QStringLiteral("Password input"),
                         QStringLiteral("Please input the password for the profile to prohibit access to not "
                                        "authorised userse."));
        return false;
    }
    try {
        // Only this write passes true for passwordEditorOpen; the other writes of table main pass
        // false. No account row is passed.
        store_.save(mainSettings(shown, true), std::nullopt);
    } catch (const DatabaseError& error) {
        showError(error);
        return false;
    }
    noteProfileSettingsSaved(shown);
    return true;
}

void ProfileFlow::editProfileParameters(const EditedPolicy& shown)
{
    const bool accepted = windows_.runProfileEditor();
    storeProfileSelection();
    // The selection is stored even when the editor was cancelled; table main is written only after
    // OK with an account selected.
    if (!accepted || currentUser_.isEmpty())
        return;
    try {
        store_.save(mainSettings(shown, false), std::nullopt);
    } catch (const DatabaseError& error) {
        showError(error);
        return;
    }
    noteProfileSettingsSaved(shown);
}

void ProfileFlow::storeProfileSelection()
{
    try {
        writeProfileSelection(registry_, {windows_.selectedProfile(), windows_.selectedProfileIndex()});
    } catch (const RegistryError& error) {
        showError(error);
    }
}

std::optional<EditedPolicy> ProfileFlow::selectAccount(const QString& account, const EditedPolicy& shown)
{
    // Set first so every later step sees the account; on a read error deselectAccount clears it
    // again.
    currentUser_ = account;
    EditedPolicy policy = shown;
    if (store_.fileExists()) {
        std::optional<UserPolicy> row;
        try {
            row = store_.readUser(account);
        } catch (const DatabaseError& error) {
            // No account is selected, so no save can write the values shown
            // into this account's row.
            showError(error);
            deselectAccount();
            return std::nullopt;
        }
        if (row) {
            // The name stored in the row replaces the button's text, so later saves use the row's
            // own name.
            currentUser_ = row->names;
            loadRow(policy, *row);
        } else {
            loadNewAccountValues(policy);
        }
    } else {
        // With no profile file there is no row to read, so the shown values are kept except for
        // the schedule grid.
        policy.TimeGrid = ScheduleGrid{};  // a missing profile: only the grid is rebuilt
    }
    // Files are made on every path that returns a policy, including a missing profile, and their
    // failures do not undo the selection.
    makeAccountFiles(account);
    // applied_ becomes the baseline for hasUnappliedChanges, so freshly loaded values show no
    // unapplied change.
    applied_ = policy;
    return policy;
}

void ProfileFlow::deselectAccount()
{
    currentUser_.clear();
    applied_.reset();
}

bool ProfileFlow::save(const EditedPolicy& shown)
{
    if (currentUser_.isEmpty())
        return false;
    // The enforcer allows every site when the list of allowed sites is empty.
    if (shown.EnableInet && shown.UseSites && shown.InetWhiteList.isEmpty()) {
        const Answer answer = windows_.message(
            Icon::Warning, QStringLiteral("Web site white list"),
            QStringLiteral("\"Allow open only this sites\" is ticked, but the web site white list is empty, so "
                           "every site will be allowed. Apply anyway?"),
            Buttons::YesNo);
        if (answer != Answer::Yes)
            return false;
    }
    try {
        // Table main is written before the account row, and both come from the same shown values.
        store_.save(mainSettings(shown, false), toRow(shown, currentUser_));
    } catch (const DatabaseError& error) {
        showError(error);
        return false;
    }
    // The baseline moves only after both writes succeed; after an error applied_ keeps its earlier
    // values, so the edits still count as unapplied.
    applied_ = shown;
    return true;
}

bool ProfileFlow::hasUnappliedChanges(const EditedPolicy& shown) const
{
    // With no loaded policy nothing counts as unapplied, so settleUnappliedChanges lets the
    // program go on.
    return applied_ && !(*applied_ == shown);
}

bool ProfileFlow::settleUnappliedChanges(const EditedPolicy& shown)
{
    if (!hasUnappliedChanges(shown))
        return true;
    const Answer answer =
        windows_.message(Icon::Warning, QStringLiteral("Changes not applied"),
                         uiMessage(QStringLiteral("The changes to the policy of %1 are not applied yet. Apply them now?"))
                             .arg(currentUser_),
                         Buttons::ApplyDiscardCancel);
    // Apply returns save's result, so a refused warning or a failed write keeps the parent on the
    // account; Cancel or a closed box gives false.
    if (answer == Answer::Apply)
        return save(shown);
    return answer == Answer::Discard;
}

void ProfileFlow::noteProfileSettingsSaved(const EditedPolicy& shown)
{
    // Only the four profile-wide fields written to table main move into applied_; the account's
    // other fields keep their baseline, so edits to them still count as unapplied.
    if (!applied_)
        return;
    applied_->EnableStat = shown.EnableStat;
    applied_->MakeScreens = shown.MakeScreens;
    applied_->ScreenPer = shown.ScreenPer;
    applied_->ScreenDir = shown.ScreenDir;
}

MainSettingsInput ProfileFlow::mainSettings(const EditedPolicy& shown, bool passwordEditorOpen) const
{
    MainSettingsInput input;
    input.passwordEditorOpen = passwordEditorOpen;
    input.password = windows_.typedPassword();
    input.hint = windows_.typedHint();
    input.enableStat = shown.EnableStat;
    input.makeScreens = shown.MakeScreens;
    input.screenPeriod = shown.ScreenPer;
    input.screenFolder = shown.ScreenDir;
    return input;
}

void ProfileFlow::makeAccountFiles(const QString& account)
{
    // Whatever else stood at the account's files was moved aside for the parent.
    const auto noteMovedAside = [](const SharedFolder::Outcome& outcome) {
        if (!outcome.movedAside.isEmpty())
            std::fprintf(stderr, "zrnkd: a file that was not the account's own was moved to %s\n",
                         qPrintable(outcome.movedAside));
    };
    try {
        // Each file is attempted on its own: a hive error is only printed to stderr, while a log
        // database error also warns the parent.
        noteMovedAside(accountFiles_.ensureHive(account));
    } catch (const RegistryError& error) {
        // The account's enforcer makes its hive itself; the policy can still be edited.
        std::fprintf(stderr, "zrnkd: %s\n", error.what());
    }
    try {
        noteMovedAside(accountFiles_.ensureLogDatabase(account));
    } catch (const SharedFolderError& error) {
        std::fprintf(stderr, "zrnkd: %s\n", error.what());
        windows_.message(Icon::Warning, QStringLiteral("Cannot log file"),
                         QStringLiteral("Log file not found. Program is corrupt. Please check it."));
    }
}

void ProfileFlow::showError(const std::exception& error)
{
    // error.what() is read as UTF-8 by QString::fromStdString.
    windows_.message(Icon::Critical, kApplicationTitle, QString::fromStdString(error.what()));
}

}  // namespace keldrin::config
