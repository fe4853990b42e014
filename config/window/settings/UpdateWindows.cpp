/*
 * Turns the update check's signals into message boxes, download-window progress and the hand-over
 * of the downloaded file. The constructor connects every signal once. Each start records whether
 * the run is quiet, and that flag decides whether the no-update and failure boxes appear. An offer
 * answered Yes clears the flag, so a quiet check that leads to a download still reports its
 * failures.
 */
#include "config/window/settings/UpdateWindows.h"

#include "config/window/Prompter.h"
#include "config/window/settings/DownloadWindow.h"
#include "platform/os/Shell.h"
#include "shared/language/InterfaceLanguage.h"

#include <QApplication>

#include <cstdio>

namespace keldrin::config {

UpdateWindows::UpdateWindows(UpdateCheck& check, DownloadWindow& download, Prompter& prompter, Shell& shell,
                             QWidget* owner)
    : QObject(owner), check_(check), download_(download), prompter_(prompter), shell_(shell), owner_(owner)
{
    connect(&check_, &UpdateCheck::updateAvailable, this, &UpdateWindows::offer);
    connect(&check_, &UpdateCheck::noUpdateFound, this, [this] {
        if (!quiet_)
            prompter_.message(owner_, QMessageBox::Information, kNoUpdateTitle, kNoUpdateText);
    });
    connect(&check_, &UpdateCheck::downloadProgress, &download_, &DownloadWindow::setProgress);
    connect(&check_, &UpdateCheck::failed, this, [this](UpdateCheck::Failure failure, const QString& detail) {
        std::fprintf(stderr, "zrnkd: update check: %s: %s\n", qPrintable(UpdateCheck::failureText(failure)),
                     qPrintable(detail));
        report(failure);
    });
    connect(&check_, &UpdateCheck::downloaded, this, &UpdateWindows::handOver);
    connect(&download_, &DownloadWindow::abortRequested, &check_, &UpdateCheck::abort);
}

void UpdateWindows::checkNow()
{
    start(false);
}

void UpdateWindows::checkQuietly()
{
    start(true);
}

void UpdateWindows::start(bool quiet)
{
    // A request made while a check runs is dropped, so the running check keeps its own quiet_
    // value.
    if (check_.running())
        return;
    quiet_ = quiet;
    check_.start();
}

void UpdateWindows::offer(const QString& version)
{
    const QMessageBox::StandardButton answer =
        prompter_.message(owner_, QMessageBox::Information, kAvailableTitle, uiMessage(kAvailableText).arg(version),
                          QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        check_.decline();
        return;
    }
    // Once the user has agreed to download, failures are shown even when the check began quietly.
    quiet_ = false;
    download_.start();
    check_.accept();
}

void UpdateWindows::report(UpdateCheck::Failure failure)
{
    // finish is called on every failure, before the quiet test, so the download window is ended in
    // quiet runs too.
    download_.finish();
    if (quiet_)
        return;
    // A download failure gets a critical box and every other failure a warning box, both titled
    // with the application's display name.
    if (failure == UpdateCheck::Failure::Download)
        prompter_.message(owner_, QMessageBox::Critical, QApplication::applicationDisplayName(),
                          UpdateCheck::failureText(failure));
    else
        prompter_.message(owner_, QMessageBox::Warning, QApplication::applicationDisplayName(),
                          UpdateCheck::failureText(failure));
}

void UpdateWindows::handOver(const QString& path)
{
    download_.finish();
    // When no opener starts, the program keeps running and only the file's path is reported.
    if (!shell_.open(path)) {
        prompter_.message(owner_, QMessageBox::Warning, QApplication::applicationDisplayName(),
                          uiMessage(kNotOpenedText).arg(path));
        return;
    }
    // The end of the program is requested only after the opener has started.
    emit programEndRequested();
}

}  // namespace keldrin::config
