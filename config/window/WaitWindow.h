#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace keldrin::config {

// The wait window (Form14) shown while folders and files are closed or
// opened: borderless, 335 by 115 pixels, centred on its owner, the bold text
// "Please wait until copmplete", a running bar and the count of objects done
// so far. It has no buttons and keeps input from the other windows while it
// is shown, but it does not block: the event loop runs, so every window
// repaints and the count moves.
class WaitWindow final : public QWidget {
    Q_OBJECT
public:
    explicit WaitWindow(QWidget* owner);

    // Shows the window over its owner; `objectsDone` is read a few times a
    // second for the count.
    void start(std::function<qint64()> objectsDone);
    // Closes the window; the count keeps its last value.
    void stop();

    // The count as the window shows it ("12345 objects done").
    QString countText() const;

private:
    void showCount();

    QWidget* owner_;
    QLabel* count_;
    QTimer* timer_;
    std::function<qint64()> objectsDone_;
};

}  // namespace keldrin::config
