/*
 * Watches its own tab bar and swallows any user input that would switch tabs while the guard
 * refuses. This covers a press on another tab, the wheel, and the arrow, Home and End keys on the
 * bar, plus Ctrl with Tab, Backtab, PageUp or PageDown on the widget.
 */
#include "config/window/GuardedTabWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

namespace keldrin::config {

GuardedTabWidget::GuardedTabWidget(QWidget* parent) : QTabWidget(parent)
{
    tabBar()->installEventFilter(this);
}

bool GuardedTabWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int tab = tabBar()->tabAt(mouse->position().toPoint());
            // A press on the current tab or on empty bar, where tabAt gives -1, passes without
            // asking the guard, so its refusal message shows only for a real switch.
            if (tab >= 0 && tab != currentIndex() && !allowed())
                return true;
            break;
        }
        case QEvent::Wheel:
            // Every wheel event over the bar asks the guard, even one that would not change the
            // tab.
            return !allowed();
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End)
                && !allowed())
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

void GuardedTabWidget::keyPressEvent(QKeyEvent* event)
{
    const bool tabKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp
        || event->key() == Qt::Key_PageDown;
    // Tab without Ctrl passes on for focus moves. An accepted event stops here and does not reach
    // the parent.
    if (tabKey && (event->modifiers() & Qt::ControlModifier) && !allowed()) {
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

}  // namespace keldrin::config
