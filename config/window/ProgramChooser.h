#pragma once

#include "platform/os/DesktopApplications.h"

#include <QDialog>

#include <optional>

class QListWidget;

namespace keldrin::config {

class Prompter;

// Chooses a program for a list: one of the installed applications of the
// desktop's menu (its program's full path), or, through "Browse...", any
// executable file (the file dialog starts in the system's program folders).
// Accepted with a program chosen; program() is its full path.
class ProgramChooser final : public QDialog {
    Q_OBJECT
public:
    // `objectName` and `title` name the dialog as the list it fills does.
    ProgramChooser(const QString& objectName, const QString& title, Prompter& prompter,
                   QList<DesktopApplication> applications, QWidget* parent = nullptr);

    const QString& program() const { return program_; }
    // Chooses `program` and closes the dialog as accepted.
    void choose(const QString& program);

private:
    void browse();

    Prompter& prompter_;
    QList<DesktopApplication> applications_;
    QListWidget* list_;
    QString program_;
};

// Runs a ProgramChooser over the applications of the desktop's menu through
// `prompter`; the program chosen, nullopt when cancelled.
std::optional<QString> chooseProgram(Prompter& prompter, QWidget* parent, const QString& objectName,
                                     const QString& title);

}  // namespace keldrin::config
