#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;

namespace keldrin::config {

// "Login form": the profile password, and the list of profiles to open another
// one. Picking an entry in the list emits profilePicked; the main window opens
// that profile while this window stays open, and OK then checks the password of
// the profile opened last.
class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);

    // Fills the list with the profile editor's entries (sorted) and selects
    // `selected`; clears the password field.
    void setProfiles(const QStringList& entries, const QString& selected);
    QString password() const;
    void clearPassword();

    // The hidden label "Your hint to restore: " + hint, shown after a failed log-in.
    void showHint(const QString& hint);
    void hideHint();

signals:
    void profilePicked(const QString& entry);
    void helpRequested();

private:
    QLineEdit* PassIn_;
    QComboBox* ProfileList_;
    QLabel* HintL_;
};

}  // namespace keldrin::config
