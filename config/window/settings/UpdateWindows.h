#pragma once

#include "config/settings/UpdateCheck.h"

#include <QObject>

class QWidget;

namespace keldrin {
class Shell;
}

namespace keldrin::config {

class DownloadWindow;
class Prompter;

// The update check as the parent meets it. A newer version is offered with
// "Updates available" (Yes downloads it in the download window, No stops);
// "No updates found" when there is none; "Cannot download data from the
// web!" when the page or the file cannot be read, and the reason when an
// address or the file is refused. The checked package is handed to the
// desktop's opener (the system's package installer), then the program is
// asked to end (programEndRequested); when no opener starts, the parent is
// told where the package is.
class UpdateWindows final : public QObject {
    Q_OBJECT
public:
    static inline const QString kAvailableTitle = QStringLiteral("Updates available");
    static inline const QString kAvailableText =
        QStringLiteral("Updates available. New version: %1 Do you want to download it now?");
    static inline const QString kNoUpdateTitle = QStringLiteral("Updates check");
    static inline const QString kNoUpdateText = QStringLiteral("No updates found");
    static inline const QString kNotOpenedText =
        QStringLiteral("The update was saved as %1, but no program could be started to install it.");

    // All references outlive this object; `owner` is the parent of the boxes.
    UpdateWindows(UpdateCheck& check, DownloadWindow& download, Prompter& prompter, Shell& shell, QWidget* owner);

    // Help > Check for updates (F5) and the about box's button. Ignored while
    // a check runs.
    void checkNow();
    // At start, when "Check updates automaticly" is ticked: says something
    // only when a newer version is found.
    void checkQuietly();

signals:
    void programEndRequested();

private:
    void start(bool quiet);
    void offer(const QString& version);
    void report(UpdateCheck::Failure failure);
    void handOver(const QString& path);

    UpdateCheck& check_;
    DownloadWindow& download_;
    Prompter& prompter_;
    Shell& shell_;
    QWidget* owner_;
    bool quiet_ = false;
};

}  // namespace keldrin::config
