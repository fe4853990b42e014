/*
 * Shows the wait window over its owner while a long walk runs, refreshing the count every 200 ms
 * from the callback passed to start(). start() stores the callback, writes the count, centres,
 * shows and raises the window, then starts the timer; stop() halts the timer, writes the final
 * count and hides the window. The same window can be started again with a new callback.
 */
#include "config/window/WaitWindow.h"

#include "shared/language/InterfaceLanguage.h"
#include "shared/widgets/WindowTranslator.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace keldrin::config {

WaitWindow::WaitWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner), count_(new QLabel(this)),
      timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("Form14"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(335, 115);
    auto* text = new QLabel(QStringLiteral("Please wait until copmplete"), this);
    text->setObjectName(QStringLiteral("WaitL"));
    // The count is written while the walk runs.
    WindowTranslator::setTranslatable(count_, false);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    text->setAlignment(Qt::AlignCenter);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);  // a bar that runs without an end
    bar->setTextVisible(false);
    count_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(bar);
    layout->addWidget(count_);
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &WaitWindow::showCount);
}

void WaitWindow::start(std::function<qint64()> objectsDone)
{
    objectsDone_ = std::move(objectsDone);
    // The count is written before showing, so the text left by an earlier run never appears.
    showCount();
    if (owner_ != nullptr)
        move(owner_->frameGeometry().center() - rect().center());
    show();
    raise();
    timer_->start();
}

void WaitWindow::stop()
{
    timer_->stop();
    // Read once more after the timer stops, so the last value is the final one.
    showCount();
    hide();
}

QString WaitWindow::countText() const
{
    return count_->text();
}

void WaitWindow::showCount()
{
    // Before any callback is set, the count reads 0.
    const qint64 done = objectsDone_ ? objectsDone_() : 0;
    // Only exactly 1 takes the singular; 0 gives "0 objects done".
    count_->setText(done == 1 ? uiMessage(QStringLiteral("1 object done"))
                              : uiMessage(QStringLiteral("%1 objects done")).arg(done));
}

}  // namespace keldrin::config
