#pragma once

#include "config/window/settings/FittedDialog.h"


class QProgressBar;

namespace keldrin::config {

// The download window "Download updates" (object name "Form13"): a gauge of
// the download in per cent. It is shown without blocking; closing it by
// hand asks for the download to stop (abortRequested); finish() hides it.
class DownloadWindow final : public FittedDialog {
    Q_OBJECT
public:
    explicit DownloadWindow(QWidget* parent = nullptr);

    // Shows the window with an empty gauge.
    void start();
    // `received` of `total` bytes (total -1: not known, the gauge waits).
    void setProgress(qint64 received, qint64 total);
    // The download ended: hides the window.
    void finish();

    QProgressBar* gauge() const { return gauge_; }

    // Closing by hand (the close button, Escape): asks for the download to stop.
    void reject() override;

signals:
    void abortRequested();

private:
    QProgressBar* gauge_ = nullptr;
};

}  // namespace keldrin::config
