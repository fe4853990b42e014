#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;

namespace keldrin::config {

class ProfileFolder;

// "Profile editor": the list of profiles (ProfileList, in upper case), "Set
// Active", "Delete", "Create New", and the password fields of the open profile
// (Pass1 "Password", Pass2 "Confirm", PassHint "Hint to restore password"),
// which start empty and keep what the parent typed. "Delete" deletes the
// selected profile's file at once and refills the list with no entry selected;
// the other buttons are signals the main window acts on. While "Password"
// holds fewer than 8 characters, a warning (PassWarning) says it can be guessed.
class ProfileEditor final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShortPasswordLength = 8;
    static inline const QString kShortPasswordWarning =
        QStringLiteral("This password is shorter than 8 characters. Every account can read the profile, so a "
                       "child can find a short password by trying; choose a longer one.");

    ProfileEditor(const ProfileFolder& profiles, QWidget* parent = nullptr);

    // Refills the list from the profiles folder; no entry is selected.
    void refresh();
    QStringList entries() const;
    // The selected entry; empty when none is selected.
    QString selectedEntry() const;
    int selectedIndex() const;
    // Selects the entry equal to `text` without regard to letter case; none
    // when no entry is.
    void selectEntry(const QString& text);

    QString password() const;
    QString confirmation() const;
    QString hint() const;

signals:
    void setActiveRequested();
    void createNewRequested();
    void applyRequested();
    // "Delete" could not delete the file (the message names it).
    void deleteFailed(const QString& message);
    void helpRequested(const QString& topic);

private:
    void deleteSelected();

    const ProfileFolder& profiles_;
    QComboBox* ProfileList_;
    QLineEdit* Pass1_;
    QLineEdit* Pass2_;
    QLineEdit* PassHint_;
    QLabel* PassWarning_;
};

}  // namespace keldrin::config
