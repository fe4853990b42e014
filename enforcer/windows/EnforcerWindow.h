#pragma once

#include "enforcer/core/Desktop.h"
#include "enforcer/windows/BreakAlert.h"
#include "enforcer/windows/LockWindow.h"
#include "enforcer/windows/PauseDialog.h"

#include <QWidget>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace keldrin::enforcer {

class Enforcer;

// The enforcer's main window. It is never shown (no taskbar button); it owns the
// lock window, the break warning, the pause dialog and the tray icon with its
// menu (Pause, Reload, Check for updates), and is the Desktop through which the
// time control shows them. Closing it is the request to end the program: the
// enforcer's orderly exit runs. Object name "KDN_SERV".
class EnforcerWindow : public QWidget, public Desktop {
    Q_OBJECT

public:
    static inline const QString kApplicationTitle = QStringLiteral("Keldrin Service");
    static inline const QString kTrayHint = QStringLiteral("Keldrin is runing");

    // `enforcer` and `registry` outlive the window.
    EnforcerWindow(Enforcer& enforcer, const Registry& registry, const ProgramFolder& folder,
                   QWidget* parent = nullptr);
    ~EnforcerWindow() override;

    // The start-up sequence: the enforcer's own, then the tray icon when the
    // settings key asks for it.
    void startUp();

    // Tray command Pause: asks for the pause length and the profile password,
    // then pauses when the password matches. Refused while no profile is loaded.
    void pause();

    // Desktop.
    void setStatusTitle(const QString& title) override;
    void beep() override;
    void showBreakWarning() override;
    void showLockWindow(const LockNotice& notice) override;
    void hideLockWindow() override;
    void setTimeLeftText(const QString& text) override;
    quintptr mainWindowHandle() override;

    LockWindow& lockWindow() { return lockWindow_; }
    BreakAlert& breakAlert() { return alert_; }
    PauseDialog& pauseDialog() { return pauseDialog_; }
    bool hasTrayIcon() const { return trayIcon_ != nullptr; }
    QMenu* trayMenu() const { return trayMenu_.get(); }
    // The tray icon's tooltip: the hint, and below it the time left when known.
    QString trayToolTip() const;

signals:
    // A button of the lock window asks for an end action (2 restart, 3 shut
    // down, 5 lock); the time control's end actions carry it out.
    void endActionRequested(int code);

protected:
    void closeEvent(QCloseEvent* event) override;
    // A new interface language: the tray icon's hint follows.
    void changeEvent(QEvent* event) override;

private:
    void createTrayIcon();

    Enforcer& enforcer_;
    LockWindow lockWindow_;
    BreakAlert alert_;
    PauseDialog pauseDialog_;
    std::unique_ptr<QMenu> trayMenu_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QString timeLeftText_;
};

}  // namespace keldrin::enforcer
