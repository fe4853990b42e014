/*
 * Builds and runs the full-screen lock window: a translucent frameless top window with a centred
 * panel holding the policy's message, three buttons and a countdown. showLock() fills the texts,
 * arms the countdown and the single-shot hide timer, covers the screen and starts a 10 ms timer.
 * On each tick, keepInFront() undoes minimising and resizing, raises the window and takes the
 * keyboard and pointer grabs. On X11 a front-window keeper fed by a socket notifier does the
 * raising. Closing is refused until a button or hideAfterBreak() sets allowClose_.
 */
#include "enforcer/windows/LockWindow.h"

#include "enforcer/windows/WindowingPlatform.h"
#include "platform/x11/FrontWindowKeeper.h"
#include "shared/SettingsKey.h"
#include "shared/TimeText.h"
#include "shared/language/InterfaceLanguage.h"
#include "shared/skin/Skins.h"
#include "shared/widgets/WindowTranslator.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSocketNotifier>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace keldrin::enforcer {

namespace {

constexpr int kPictureSize = 40;

// The buttons' pictures, drawn here: a person, a circular arrow, a power sign.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    // Each picture is drawn by the caller's lambda onto a transparent 40 px pixmap, with the same
    // dark round-capped pen set first.
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 60, 90), 3, Qt::SolidLine, Qt::RoundCap));
    draw(painter);
    return QIcon(pixmap);
}

QIcon personIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setBrush(QColor(90, 130, 180));
        p.drawEllipse(QRectF(13, 4, 14, 14));
        // Angles are in sixteenths of a degree; 0 to 180 * 16 is the upper half of the ellipse,
        // drawn as shoulders.
        p.drawChord(QRectF(6, 20, 28, 30), 0, 180 * 16);
    });
}

QIcon restartIcon()
{
    return drawnIcon([](QPainter& p) {
        // The arc starts at 60 degrees and sweeps 300, leaving a gap at the top right where the
        // arrowhead path sits.
        p.drawArc(QRectF(8, 8, 24, 24), 60 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(26, 4);
        head.lineTo(27, 12);
        head.lineTo(19, 11);
        p.drawPath(head);
    });
}

QIcon powerIcon()
{
    return drawnIcon([](QPainter& p) {
        // The arc starts at 120 degrees and sweeps 300, leaving the gap at the top where the
        // vertical stroke stands.
        p.drawArc(QRectF(8, 9, 24, 24), 120 * 16, 300 * 16);
        p.drawLine(QPointF(20, 5), QPointF(20, 19));
    });
}

QToolButton* makeButton(QWidget* parent, const QString& caption)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setIconSize(QSize(kPictureSize, kPictureSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(LockWindow::kButtonWidth, LockWindow::kButtonHeight);
    return button;
}

}  // namespace

LockWindow::LockWindow(const Registry& registry, const ProgramFolder& folder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      registry_(registry),
      folder_(folder)
{
    setObjectName(QStringLiteral("Form3"));
    // An opacity of 220 out of 255, so the desktop shows faintly through.
    setWindowOpacity(220.0 / 255.0);
    setWindowState(Qt::WindowMaximized);
    setFont(QFont(QStringLiteral("Tahoma")));

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("sFrameBar1"));
    panel_->setFrameShape(QFrame::StyledPanel);
    panel_->setAutoFillBackground(true);
    panel_->setFixedSize(kPanelWidth, kPanelHeight);

    messageLabel_ = new QLabel(uiMessage(kInitialCaption), panel_);
    messageLabel_->setObjectName(QStringLiteral("sLabel1"));
    WindowTranslator::setTranslatable(messageLabel_, false);  // the policy's message
    QFont captionFont(QStringLiteral("Tahoma"));
    captionFont.setPixelSize(13);
    captionFont.setBold(true);
    messageLabel_->setFont(captionFont);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    messageLabel_->setGeometry(12, 12, kPanelWidth - 24, 64);

    changeUserButton_ = makeButton(panel_, QStringLiteral("Change user"));
    changeUserButton_->setObjectName(QStringLiteral("sSpeedButton2"));
    restartButton_ = makeButton(panel_, QStringLiteral("Restart"));
    restartButton_->setObjectName(QStringLiteral("sSpeedButton1"));
    shutdownButton_ = makeButton(panel_, QStringLiteral("Shutdown"));
    shutdownButton_->setObjectName(QStringLiteral("sSpeedButton3"));
    // Four equal gaps share the width left by three buttons. A 400 px panel with 100 px buttons
    // gives a gap of 25, so the buttons start at 25, 150 and 275.
    const int gap = (kPanelWidth - 3 * kButtonWidth) / 4;
    const int buttonTop = 90;
    changeUserButton_->move(gap, buttonTop);
    restartButton_->move(2 * gap + kButtonWidth, buttonTop);
    shutdownButton_->move(3 * gap + 2 * kButtonWidth, buttonTop);

    countdownLabel_ = new QLabel(uiMessage(kCountdownPrefix) + QStringLiteral("00:00:00"), panel_);
    countdownLabel_->setObjectName(QStringLiteral("TimeL"));
    WindowTranslator::setTranslatable(countdownLabel_, false);  // written every second
    countdownLabel_->setAlignment(Qt::AlignCenter);
    countdownLabel_->setGeometry(12, buttonTop + kButtonHeight + 6, kPanelWidth - 24, 44);

    // At 10 ms a window that gets above the lock stays there only briefly.
    keepOnTopTimer_.setInterval(10);
    countdownTimer_.setInterval(1000);
    hideTimer_.setSingleShot(true);
    connect(&keepOnTopTimer_, &QTimer::timeout, this, &LockWindow::keepInFront);
    connect(&countdownTimer_, &QTimer::timeout, this, &LockWindow::countDown);
    connect(&hideTimer_, &QTimer::timeout, this, &LockWindow::hideAfterBreak);
    connect(restartButton_, &QToolButton::clicked, this, &LockWindow::restartClicked);
    connect(changeUserButton_, &QToolButton::clicked, this, &LockWindow::changeUserClicked);
    connect(shutdownButton_, &QToolButton::clicked, this, &LockWindow::shutdownClicked);

    // Platforms without windowing (offscreen) cannot raise a window and would
    // complain at every tick.
    canRaise_ = hasWindowingPlatform();
    // The keeper is tried only on the xcb platform. When it cannot be opened, its error text is
    // dropped and keepInFront() falls back to raise().
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        std::string error;
        frontKeeper_ = x11::FrontWindowKeeper::open(nullptr, error);
        if (frontKeeper_) {
            // The keeper answers each change of the screen's windows as it arrives.
            auto* notifier = new QSocketNotifier(frontKeeper_->fileDescriptor(), QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, &LockWindow::repairFront);
        }
    }

    ApplySkin();
    centrePanel();
}

LockWindow::~LockWindow() = default;

QString LockWindow::ApplySkin()
{
    // With no skin found, or with a sheet that cannot be read, the style sheet is set empty, which
    // removes any earlier skin. The skin's path is returned only when a sheet was read, else an
    // empty string.
    const QString name = SettingsKey(registry_).text(SettingsKey::SkinM_SkinName);
    const std::optional<QString> path = findSkin(folder_.skinsFolder(), name);
    const std::optional<QString> sheet = path ? readSkinSheet(*path) : std::nullopt;
    setStyleSheet(sheet.value_or(QString()));
    return sheet ? *path : QString();
}

void LockWindow::showLock(const LockNotice& notice)
{
    // A lock already showing is left alone: a second call neither changes the message nor restarts
    // the countdown.
    if (isVisible())
        return;
    ApplySkin();
    allowClose_ = false;
    messageLabel_->setText(notice.message);
    reason_ = uiMessage(notice.reason);

    // An absent or negative figure becomes 0. The label then shows the reason alone, and the hide
    // timer stays stopped, so the window stays until it is hidden from outside or a button is
    // pressed.
    const int seconds = std::max(notice.secondsLeft.value_or(0), 0);
    counting_ = seconds > 0;
    hideTimer_.stop();
    hideTimer_.setInterval(seconds * 1000);
    // An interval of zero means "never": a zero single shot would fire at once.
    if (counting_)
        hideTimer_.start();
    countdown_ = seconds;
    // Called once directly so the full time shows at once: 90 s shows 90 now and 89 after the
    // first tick.
    countDown();

    countdownTimer_.start();
    keepOnTopTimer_.start();
    // The window gets its geometry before showing. The keeper is then told its native id, and one
    // immediate keepInFront() tries the grabs without waiting for the first tick.
    coverScreen();
    showMaximized();
    startKeepingInFront();
    keepInFront();
}

void LockWindow::keepInFront()
{
    if (windowState() & Qt::WindowMinimized)
        restoreFromMinimised();
    if (!isVisible())
        showMaximized();
    coverScreen();
    // Without a windowing platform only the geometry and the panel are kept up; raising,
    // activation and grabs are skipped.
    if (canRaise_) {
        // On X11 the keeper raises the window on the server's events; elsewhere
        // this tick does.
        if (frontKeeper_)
            repairFront();
        else
            raise();
        activateWindow();
        holdInput();
    }
    centrePanel();
}

void LockWindow::repairFront()
{
    // Nothing to do until startKeepingInFront() has given the keeper a window.
    if (!frontKeeper_ || frontKeeper_->keptWindow() == XCB_WINDOW_NONE)
        return;
    // An unmapped window loses its grabs: they are taken again.
    if (frontKeeper_->handleEvents().mapped > 0)
        keyboardHeld_ = pointerHeld_ = false;
}

void LockWindow::holdInput()
{
    // A grab fails while another client holds one or before the window is
    // viewable; it is tried again at every tick until it holds.
    QWindow* window = windowHandle();
    if (!window)
        return;
    // Each grab is requested only while not yet held, so a held grab is not asked for again every
    // 10 ms.
    if (!keyboardHeld_)
        keyboardHeld_ = window->setKeyboardGrabEnabled(true);
    if (!pointerHeld_)
        pointerHeld_ = window->setMouseGrabEnabled(true);
}

void LockWindow::releaseInput()
{
    QWindow* window = windowHandle();
    if (window && keyboardHeld_)
        window->setKeyboardGrabEnabled(false);
    if (window && pointerHeld_)
        window->setMouseGrabEnabled(false);
    // The flags are cleared even without a native window, so the next lock starts by grabbing
    // again.
    keyboardHeld_ = pointerHeld_ = false;
}

void LockWindow::countDown()
{
    if (!counting_) {
        countdownLabel_->setText(reason_);
        return;
    }
    const QString countdown = uiMessage(kCountdownPrefix) + SecondsToClockText(countdown_);
    // The reason goes above the countdown when there is one. countdown_ stops at zero, so a late
    // hide leaves the label at zero rather than negative.
    countdownLabel_->setText(reason_.isEmpty() ? countdown : reason_ + QLatin1Char('\n') + countdown);
    if (countdown_ > 0)
        --countdown_;
}

void LockWindow::hideAfterBreak()
{
    // This is also the hide timer's slot. It stops all three timers, permits closing and releases
    // the grabs and the keeper; hide() does not go through closeEvent.
    hideTimer_.stop();
    countdownTimer_.stop();
    keepOnTopTimer_.stop();
    allowClose_ = true;
    stopKeepingInFront();
    hide();
}

void LockWindow::restartClicked()
{
    // Closing is permitted first, so a close that follows the request is not refused.
    allowClose_ = true;
    emit endActionRequested(2);
}

void LockWindow::changeUserClicked()
{
    allowClose_ = true;
    // The window is closed through closeEvent, which stops the countdown and the front keeping and
    // releases the grabs, before code 5 is asked for.
    close();
    emit endActionRequested(5);
}

void LockWindow::shutdownClicked()
{
    allowClose_ = true;
    emit endActionRequested(3);
}

void LockWindow::closeEvent(QCloseEvent* event)
{
    // While closing is not permitted, every close request is ignored and the lock stays up.
    if (!allowClose_) {
        event->ignore();
        return;
    }
    countdownTimer_.stop();
    keepOnTopTimer_.stop();
    stopKeepingInFront();
    event->accept();
}

void LockWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimising is undone as soon as the state change arrives, not only at the next tick.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        restoreFromMinimised();
}

void LockWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centrePanel();
}

void LockWindow::showEvent(QShowEvent* event)
{
    // The pictures are drawn at the first showing only and kept for later ones.
    if (!picturesDrawn_) {
        picturesDrawn_ = true;
        changeUserButton_->setIcon(personIcon());
        restartButton_->setIcon(restartIcon());
        shutdownButton_->setIcon(powerIcon());
    }
    QWidget::showEvent(event);
}

void LockWindow::centrePanel()
{
    // The panel is placed with integer halves: a 1920x1080 window with a 400x200 panel puts it at
    // (760, 440).
    panel_->move(width() / 2 - panel_->width() / 2, height() / 2 - panel_->height() / 2);
}

void LockWindow::coverScreen()
{
    // No window manager places the window (it bypasses them): it is given the
    // whole screen, also after another program resized it.
    const QScreen* screen = this->screen();
    // The geometry is compared first, so a window that already covers the screen is not set again
    // on every 10 ms tick.
    if (screen && geometry() != screen->geometry())
        setGeometry(screen->geometry());
}

void LockWindow::startKeepingInFront()
{
    if (frontKeeper_)
        frontKeeper_->keep(static_cast<xcb_window_t>(winId()));
}

void LockWindow::stopKeepingInFront()
{
    // The grabs are released before the keeper lets go of the window.
    releaseInput();
    if (frontKeeper_)
        frontKeeper_->release();
}

void LockWindow::restoreFromMinimised()
{
    // Only the minimised bit is cleared and maximised is set, so other state bits such as full
    // screen are kept.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

}  // namespace keldrin::enforcer
