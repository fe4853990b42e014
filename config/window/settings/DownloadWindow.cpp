/*
 * A non-blocking progress window for an update download: start() resets the gauge to 0 of 100 and
 * shows the window, setProgress() turns byte counts into a percentage or a busy gauge when the
 * size is unknown, finish() hides it, and reject() asks for the download to stop when the user
 * closes a visible window.
 */
#include "config/window/settings/DownloadWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace keldrin::config {

DownloadWindow::DownloadWindow(QWidget* parent) : FittedDialog(QSize(333, 105), parent)
{
    setObjectName(QStringLiteral("Form13"));
    setWindowTitle(QStringLiteral("Download updates"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto* text = new QLabel(QStringLiteral("Download updates in progress"), this);
    text->setObjectName(QStringLiteral("sLabel1"));
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("sGauge1"));
    gauge_->setFormat(QStringLiteral("%p%"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(gauge_);
}

void DownloadWindow::start()
{
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    show();
    raise();
}

void DownloadWindow::setProgress(qint64 received, qint64 total)
{
    if (total <= 0) {
        // A range of 0 to 0 makes the progress bar show a moving busy indicator instead of a
        // value.
        gauge_->setRange(0, 0);
        return;
    }
    // In per cent: byte counts beyond an int would not fit the gauge.
    gauge_->setRange(0, 100);
    // The product is taken in 64 bits before dividing; 512 of 2048 bytes gives 51200 / 2048 = 25
    // per cent.
    gauge_->setValue(static_cast<int>(received * 100 / total));
}

void DownloadWindow::finish()
{
    hide();
}

void DownloadWindow::reject()
{
    // The close button and Escape both come here.
    if (isVisible())
        emit abortRequested();
    QDialog::reject();
}

}  // namespace keldrin::config
