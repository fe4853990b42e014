#pragma once

#include "config/policy/EditedPolicy.h"
#include "config/profile/AccountFiles.h"
#include "config/profile/ProfileFolder.h"
#include "config/profile/ProfileStore.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace keldrin {
class Registry;
}

namespace keldrin::config {

// What the profile flow needs of the windows: the profile editor's list and
// password fields, the modal windows, and message boxes. The configuration
// program's windows answer for real; tests answer without any window.
class ProfileFlowWindows {
public:
    enum class Icon {
        Information,
        Warning,
        Critical
    };
    enum class Buttons {
        Ok,
        YesNo,
        YesNoCancel,
        ApplyDiscardCancel
    };
    enum class Answer {
        Ok,
        Yes,
        No,
        Apply,
        Discard,
        Cancel
    };

    virtual ~ProfileFlowWindows() = default;

    // The profile editor's list of profiles (the entries of the profiles
    // folder) and its selection; refilling leaves no entry selected.
    virtual void refreshProfileList() = 0;
    virtual QStringList profileEntries() const = 0;
    virtual QString selectedProfile() const = 0;  // empty when none
    virtual int selectedProfileIndex() const = 0;  // -1 when none
    // Selects the entry equal to `entry` without regard to letter case; none when no entry is.
    virtual void selectProfile(const QString& entry) = 0;
    // The profile editor's password fields, as typed.
    virtual QString typedPassword() const = 0;
    virtual QString typedConfirmation() const = 0;
    virtual QString typedHint() const = 0;

    // Runs the profile editor modally; true when it closed with OK.
    virtual bool runProfileEditor() = 0;
    // Runs the profile name window showing `proposed`; the name typed (one that
    // passed checkProfileName), nullopt when cancelled.
    virtual std::optional<QString> askProfileName(const QString& proposed) = 0;
    // Runs the log-in window over the profile list with `selected` chosen; the
    // password typed, nullopt when cancelled. The hint below the password shows
    // after showPasswordHint until hidePasswordHint.
    virtual std::optional<QString> askPassword(const QStringList& entries, const QString& selected) = 0;
    virtual void showPasswordHint(const QString& hint) = 0;
    virtual void hidePasswordHint() = 0;

    // A modal message box; the button pressed (Cancel, or the only button, when
    // it is closed otherwise).
    virtual Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons = Buttons::Ok) = 0;

    // The profile opened shows its profile-wide settings.
    virtual void showProfileSettings(const ProfileSettings& settings) = 0;
    // The parent chose to end the program (Cancel at the log-in).
    virtual void endProgram() = 0;
};

// The profile flow of the configuration program, without any window: opening
// the active profile behind its password, creating one, the profile editor's
// Apply, selecting an account and saving its policy. It owns the profile store
// and the profile folder, and remembers the current profile and account; it
// asks and shows through ProfileFlowWindows.
class ProfileFlow {
public:
    static inline const QString kApplicationTitle = QStringLiteral("Keldrin - Orvel Edition");

    // `registry` is the machine hive (the settings key); every reference
    // outlives the flow.
    ProfileFlow(const ProgramFolder& folder, const Clock& clock, Registry& registry, ProfileFlowWindows& windows);

    const ProfileFolder& profiles() const { return profiles_; }
    const QString& currentProfilePath() const { return store_.path(); }
    // The account whose policy is shown; empty when none.
    const QString& currentUser() const { return currentUser_; }
    // Whether the parent chose to end the program.
    bool endRequested() const { return endRequested_; }

    // Restores the profile editor's stored selection and opens that profile.
    void startUp();
    // Opens the profile at the current path: offers to create a missing one
    // (the profile editor), reads table main, asks for its password unless the
    // log-in window is already open (a failed log-in shows the hint and asks
    // again; Cancel ends the program), then shows its profile-wide settings.
    void openProfile();
    // Opens the profile of a list entry (the editor's "Set Active", the
    // log-in window's list).
    void openEntry(const QString& entry);
    // Menu Profile "New": the profile editor, then a new profile.
    void newProfile();
    // The editor's "Create New": asks for a name (again after "No" to
    // overwriting an existing one), copies the template, selects and opens it.
    void createNewProfile();
    // The editor's "Apply": checks the password fields, then writes table main
    // with the (hashed) password and the profile-wide settings `shown`.
    bool applyProfileEditor(const EditedPolicy& shown);
    // Menu Profile "Parametrs": the profile editor; closed with OK while an
    // account is selected, table main is written without the password.
    void editProfileParameters(const EditedPolicy& shown);
    // Stores the editor's selection in the settings key (the enforcers read it).
    void storeProfileSelection();

    // An account's button went down: its policy over `shown` (its row, the
    // new-account values, or with a missing profile only a new grid), and its
    // log database and user hive made when missing. nullopt when its row
    // cannot be read (the error is shown): no account is then selected.
    std::optional<EditedPolicy> selectAccount(const QString& account, const EditedPolicy& shown);
    // The selected account's button went up.
    void deselectAccount();
    // Apply, Help, File "Save Changes", OK: table main without the password,
    // then the current account's row, from `shown`. With "Allow open only
    // this sites" ticked and no site listed (the filter then allows every
    // site) the parent is warned first and may go on. False (nothing written)
    // without an account, when the parent stops at the warning, or on an
    // error, which is shown.
    bool save(const EditedPolicy& shown);

    // Whether `shown` differs from what was last loaded or saved for the
    // current account (false without one).
    bool hasUnappliedChanges(const EditedPolicy& shown) const;
    // Before the shown account is left (another account chosen, the window
    // closed): with unapplied changes the parent is asked to apply, discard or
    // cancel. True when the program may go on (nothing to apply, applied, or
    // discarded); false on Cancel or a failed save.
    bool settleUnappliedChanges(const EditedPolicy& shown);

private:
    MainSettingsInput mainSettings(const EditedPolicy& shown, bool passwordEditorOpen) const;
    // Table main was written from `shown`: its settings are applied.
    void noteProfileSettingsSaved(const EditedPolicy& shown);
    void makeAccountFiles(const QString& account);
    void showError(const std::exception& error);

    ProfileFlowWindows& windows_;
    Registry& registry_;
    ProfileFolder profiles_;
    ProfileStore store_;
    AccountFiles accountFiles_;
    ProfileSettings openedSettings_;
    QString currentUser_;
    std::optional<EditedPolicy> applied_;  // the current account's policy as last loaded or saved
    bool loginOpen_ = false;
    bool endRequested_ = false;
};

}  // namespace keldrin::config
