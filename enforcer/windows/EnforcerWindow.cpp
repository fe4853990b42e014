/*
 * Implements the enforcer's hidden main window, which the time control uses as its Desktop. Calls
 * to set the title, beep, show the warning, show or hide the lock or set the time left go to the
 * owned windows and the tray icon. Closing this window runs the enforcer's exit sequence, and the
 * enforcer's exitFinished signal then lets the lock window close. The lock window's end-action
 * requests come out as this window's own signal. The tray menu's commands go to this window and
 * the enforcer.
 */
#include "enforcer/windows/EnforcerWindow.h"

#include "enforcer/core/Enforcer.h"
#include "shared/language/InterfaceLanguage.h"
#include "shared/widgets/WindowTranslator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace keldrin::enforcer {

namespace {

QIcon trayIconImage()
{
    // Drawn at run time: a filled circle with a white letter on a transparent 32 px pixmap.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2e, 0x7d, 0x32));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("K"));
    return QIcon(pixmap);
}

}  // namespace

EnforcerWindow::EnforcerWindow(Enforcer& enforcer, const Registry& registry, const ProgramFolder& folder,
                               QWidget* parent)
    : QWidget(parent), enforcer_(enforcer), lockWindow_(registry, folder)
{
    setObjectName(QStringLiteral("KDN_SERV"));
    setWindowTitle(kApplicationTitle);
    // Its title is the break countdown, never translated.
    WindowTranslator::setTranslatable(this, false);
    // The window is kept off screen, yet mainWindowHandle() still gets a native id through
    // winId().
    setAttribute(Qt::WA_DontShowOnScreen);
    // The application closes every window when it quits: the lock window must
    // not refuse that.
    connect(&enforcer_, &Enforcer::exitFinished, &lockWindow_, &LockWindow::permitClose);
    connect(&lockWindow_, &LockWindow::endActionRequested, this, &EnforcerWindow::endActionRequested);
    // The dialog pulls the wait time from the enforcer through this callback.
    pauseDialog_.setWaitSource([this] { return enforcer_.pauseWaitSeconds(); });
}

EnforcerWindow::~EnforcerWindow() = default;

void EnforcerWindow::startUp()
{
    enforcer_.startUp();
    // The tray setting is read only here, once the enforcer's start-up has run.
    if (enforcer_.startupSettings().trayIcon)
        createTrayIcon();
}

void EnforcerWindow::pause()
{
    if (!enforcer_.canPause()) {
        enforcer_.diagnostics().add(QStringLiteral("pause refused: no profile is loaded"));
        return;
    }
    // The password field is emptied before and after the dialog. A password then neither shows at
    // the next opening nor stays in the widget after the pause starts or is cancelled.
    pauseDialog_.clearPassword();
    if (pauseDialog_.exec() == QDialog::Accepted)
        enforcer_.StartPause(pauseDialog_.chosenPauseMs(), pauseDialog_.typedPassword());
    pauseDialog_.clearPassword();
}

void EnforcerWindow::setStatusTitle(const QString& title)
{
    setWindowTitle(title);
}

void EnforcerWindow::beep()
{
    QApplication::beep();
}

void EnforcerWindow::showBreakWarning()
{
    alert_.showAlert();
}

void EnforcerWindow::showLockWindow(const LockNotice& notice)
{
    lockWindow_.showLock(notice);
}

void EnforcerWindow::hideLockWindow()
{
    if (lockWindow_.isVisible())
        lockWindow_.hideAfterBreak();
}

void EnforcerWindow::setTimeLeftText(const QString& text)
{
    // An identical text returns early and leaves the tooltip as it is.
    if (text == timeLeftText_)
        return;
    timeLeftText_ = text;
    // The text is stored even without a tray icon, so an icon created later starts with the latest
    // figures.
    if (trayIcon_)
        trayIcon_->setToolTip(trayToolTip());
}

QString EnforcerWindow::trayToolTip() const
{
    const QString hint = uiMessage(kTrayHint);
    // An empty text, as after a pause, leaves the hint alone; otherwise the time left follows on a
    // second line.
    return timeLeftText_.isEmpty() ? hint : hint + QLatin1Char('\n') + timeLeftText_;
}

quintptr EnforcerWindow::mainWindowHandle()
{
    // winId() creates the native window if needed; TimeControl installs the hook with this value
    // after each policy load.
    return static_cast<quintptr>(winId());
}

void EnforcerWindow::closeEvent(QCloseEvent* event)
{
    // The exit sequence runs before the close is accepted. The event is accepted in every case, so
    // this window never refuses to close.
    enforcer_.runExitSequence();
    event->accept();
}

void EnforcerWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The hint goes through uiMessage each time the tooltip is built, so rebuilding it on
    // LanguageChange picks up the new language.
    if (event->type() == QEvent::LanguageChange && trayIcon_)
        trayIcon_->setToolTip(trayToolTip());
}

void EnforcerWindow::createTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        enforcer_.diagnostics().add(QStringLiteral("no system tray: the tray icon is not shown"));
        return;
    }
    // A window of its own for the interface language (section "kdnwatch.TrayMenu").
    trayMenu_ = std::make_unique<QMenu>();
    // The object names identify the menu and its items to the language files.
    trayMenu_->setObjectName(QStringLiteral("TrayMenu"));
    trayMenu_->addAction(QStringLiteral("Pause"), this, &EnforcerWindow::pause)
        ->setObjectName(QStringLiteral("Pause1"));
    trayMenu_->addAction(QStringLiteral("Reload"), &enforcer_, &Enforcer::Reload)
        ->setObjectName(QStringLiteral("Reload1"));
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Check for updates"), &enforcer_, &Enforcer::CheckForUpdates)
        ->setObjectName(QStringLiteral("Checkforupdates1"));
    // The icon is a child of this window and goes with it. The menu is held in trayMenu_ because
    // QSystemTrayIcon does not take ownership of its context menu.
    trayIcon_ = new QSystemTrayIcon(trayIconImage(), this);
    trayIcon_->setToolTip(trayToolTip());
    trayIcon_->setContextMenu(trayMenu_.get());
    trayIcon_->show();
}

}  // namespace keldrin::enforcer
