/*
 * Ties an InterfaceLanguage to the application's windows. The constructor installs the language as
 * the application's translator and installs this object as an application-wide event filter. The
 * destructor undoes both, but only while qApp still exists. On each window's Show event the
 * optional check runs first, and then translate() does the work.
 */
#include "shared/widgets/WindowLanguage.h"

#include "shared/language/InterfaceLanguage.h"
#include "shared/widgets/WindowTranslator.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

namespace keldrin {

WindowLanguage::WindowLanguage(InterfaceLanguage& language, QString sectionPrefix, QObject* parent)
    : QObject(parent), language_(language), sectionPrefix_(std::move(sectionPrefix))
{
    QCoreApplication::installTranslator(&language_);
    qApp->installEventFilter(this);
    connect(&language_, &InterfaceLanguage::changed, this, &WindowLanguage::languageChanged);
}

WindowLanguage::~WindowLanguage()
{
    if (qApp) {
        qApp->removeEventFilter(this);
        QCoreApplication::removeTranslator(&language_);
    }
}

QString WindowLanguage::sectionOf(const QWidget* window) const
{
    return sectionPrefix_ + window->objectName();
}

void WindowLanguage::translate(QWidget* window) const
{
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        WindowTranslator::translateMessageBox(box, language_.file());
        return;
    }
    // A menu is part of the window it drops from.
    if (qobject_cast<QMenu*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    // The section is taken after the menu is replaced by its owning window, so a menu is
    // translated under that window's section, together with the window's other components.
    WindowTranslator::translate(window, language_.file(), sectionOf(window));
}

void WindowLanguage::translateAll() const
{
    for (QWidget* window : QApplication::topLevelWidgets())
        translate(window);
}

void WindowLanguage::languageChanged()
{
    // Installing it again tells every widget that the language changed.
    QCoreApplication::removeTranslator(&language_);
    QCoreApplication::installTranslator(&language_);
    translateAll();
}

bool WindowLanguage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            if (beforeShowing_)
                beforeShowing_();
            translate(widget);
        }
    }
    // The event is never consumed, so the window still shows normally after it has been
    // translated.
    return QObject::eventFilter(watched, event);
}

}  // namespace keldrin
