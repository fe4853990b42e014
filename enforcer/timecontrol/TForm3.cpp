/*
 * Builds and runs the lock window: a maximised, translucent window holding a fixed-size panel with
 * the message, three buttons and a countdown label. ShowLock arms three timers: Timer1 keeps the
 * window shown, unminimised and in front; Timer2 counts down once a second; the single-shot
 * HideWindow ends the break by stopping both and hiding. AllowClose gates closeEvent, and each
 * button sets it before emitting its end action code. The button pictures are painted onto pixmaps
 * at the first showing.
 */
#include "enforcer/timecontrol/TForm3.h"

#include "enforcer/core/PolicyStore.h"
#include "enforcer/core/WindowingPlatform.h"
#include "shared/SettingsKey.h"
#include "shared/TimeText.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <functional>

namespace keldrin {

namespace {

// Side in pixels of each drawn picture, also used as the buttons' icon size.
constexpr int kPictureSize = 40;

// The buttons' pictures, drawn here: a person, a circular arrow, a power sign.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    // Each picture starts as a transparent 40x40 pixmap with a shared 3-pixel round-capped pen;
    // the callback adds only its own shapes.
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
        // Qt angles are in sixteenths of a degree: 0 to 180*16 is the upper half of the ellipse,
        // drawn as the shoulders under the head.
        p.drawChord(QRectF(6, 20, 28, 30), 0, 180 * 16);
    });
}

QIcon restartIcon()
{
    return drawnIcon([](QPainter& p) {
        // Starting at 60 degrees and sweeping 300 leaves a gap between 0 and 60 degrees at the
        // upper right, where the arrowhead path sits.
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
        // Starting at 120 degrees and sweeping 300 leaves the top gap between 60 and 120 degrees,
        // through which the vertical stroke at x = 20 runs.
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
    // The fixed size is what the panel's button spacing in the constructor is computed from.
    button->setFixedSize(TForm3::kButtonWidth, TForm3::kButtonHeight);
    return button;
}

}  // namespace

TForm3::TForm3(const PolicyStore& policy, const Registry& registry, const ProgramFolder& folder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      policy_(policy),
      registry_(registry),
      folder_(folder)
{
    // 220 of 255, about 86 percent opaque.
    setWindowOpacity(220.0 / 255.0);
    setWindowState(Qt::WindowMaximized);
    setFont(QFont(QStringLiteral("Tahoma")));

    sFrameBar1 = new QFrame(this);
    sFrameBar1->setObjectName(QStringLiteral("sFrameBar1"));
    sFrameBar1->setFrameShape(QFrame::StyledPanel);
    sFrameBar1->setAutoFillBackground(true);
    sFrameBar1->setFixedSize(kPanelWidth, kPanelHeight);

    sLabel1 = new QLabel(kInitialCaption, sFrameBar1);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    QFont captionFont(QStringLiteral("Tahoma"));
    captionFont.setPixelSize(13);
    captionFont.setBold(true);
    sLabel1->setFont(captionFont);
    sLabel1->setAlignment(Qt::AlignCenter);
    sLabel1->setWordWrap(true);
    // 12-pixel margins on each side: 377 - 24 = 353 pixels wide.
    sLabel1->setGeometry(12, 12, kPanelWidth - 24, 64);

    sSpeedButton2 = makeButton(sFrameBar1, QStringLiteral("Change user"));
    sSpeedButton2->setObjectName(QStringLiteral("sSpeedButton2"));
    sSpeedButton1 = makeButton(sFrameBar1, QStringLiteral("Restart"));
    sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
    sSpeedButton3 = makeButton(sFrameBar1, QStringLiteral("Shutdown"));
    sSpeedButton3->setObjectName(QStringLiteral("sSpeedButton3"));
    // Integer spacing: (377 - 3*81) / 4 = 33, giving buttons at x 33, 147 and 261; the last ends
    // at 342, leaving 35 pixels on the right.
    const int gap = (kPanelWidth - 3 * kButtonWidth) / 4;
    const int buttonTop = 90;
    sSpeedButton2->move(gap, buttonTop);
    sSpeedButton1->move(2 * gap + kButtonWidth, buttonTop);
    sSpeedButton3->move(3 * gap + 2 * kButtonWidth, buttonTop);

    TimeL = new QLabel(kCountdownPrefix + QStringLiteral("00:00:00"), sFrameBar1);
    TimeL->setObjectName(QStringLiteral("TimeL"));
    TimeL->setAlignment(Qt::AlignCenter);
    // Below the buttons: 90 + 73 + 20 = 183, ending at 207, inside the 237-pixel panel.
    TimeL->setGeometry(12, buttonTop + kButtonHeight + 20, kPanelWidth - 24, 24);

    // Only intervals are set here; the timers start in ShowLock.
    Timer1.setInterval(10);
    Timer2.setInterval(1000);
    HideWindow.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &TForm3::Timer2Timer);
    connect(&HideWindow, &QTimer::timeout, this, &TForm3::HideWindowTimer);
    connect(sSpeedButton1, &QToolButton::clicked, this, &TForm3::sSpeedButton1Click);
    connect(sSpeedButton2, &QToolButton::clicked, this, &TForm3::sSpeedButton2Click);
    connect(sSpeedButton3, &QToolButton::clicked, this, &TForm3::sSpeedButton3Click);

    // Platforms without windowing (offscreen) cannot raise a window and would
    // complain at every tick.
    canRaise_ = hasWindowingPlatform();

    ApplySkin();
    centrePanel();
}

TForm3::~TForm3() = default;

QString TForm3::ApplySkin()
{
    // Rejected names include any containing '/' or '\\', and ".." itself; for example "Blue"
    // becomes "Skins/Blue.qss".
    const QString name = SettingsKey(registry_).text(SettingsKey::SkinM_SkinName);
    // A name is a file name in "Skins", never a path leading elsewhere.
    const bool usable = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                        && name != QLatin1String("..");
    QString sheetPath;
    QString sheet;
    if (usable) {
        sheetPath = resolveCaseInsensitive(folder_.file(QStringLiteral("Skins/") + name + QStringLiteral(".qss")));
        QFile file(sheetPath);
        // An unreadable file clears the path so the caller is told no sheet was applied, and the
        // empty sheet below then clears any earlier style.
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            sheet = QString::fromUtf8(file.readAll());
        else
            sheetPath.clear();
    }
    setStyleSheet(sheet);
    return sheetPath;
}

void TForm3::ShowLock()
{
    // A repeated request while shown neither restarts the timers nor resets the countdown.
    if (isVisible())
        return;
    ApplySkin();
    AllowClose = false;
    sLabel1->setText(policy_.policy(QStringLiteral("CustMess")).asText());

    // The break length is LongBreak's time of day in seconds, e.g. 00:15:00 gives 900 s, a 900000
    // ms interval and a countdown of 900.
    const int breakSeconds = policy_.policy(QStringLiteral("LongBreak")).asDateTime().secondsOfDay();
    // Stopped before setInterval so a single shot from an earlier showing cannot stay armed.
    HideWindow.stop();
    HideWindow.setInterval(breakSeconds * 1000);
    // An interval of zero means "never": a zero single shot would fire at once.
    if (breakSeconds > 0)
        HideWindow.start();
    LockCountdown = breakSeconds;

    Timer2.start();
    Timer1.start();
    showMaximized();
    // Called once at once, so the window is raised and centred without waiting for the first tick.
    Timer1Timer();
}

void TForm3::Timer1Timer()
{
    if (windowState() & Qt::WindowMinimized)
        restoreFromMinimised();
    if (!isVisible())
        showMaximized();
    if (canRaise_) {
        raise();
        activateWindow();
    }
    centrePanel();
}

void TForm3::Timer2Timer()
{
    // The text is set before decrementing, so the first tick, one second after showing, still
    // shows the full length.
    TimeL->setText(kCountdownPrefix + SecondsToClockText(LockCountdown));
    --LockCountdown;
}

void TForm3::HideWindowTimer()
{
    HideWindow.stop();
    Timer2.stop();
    Timer1.stop();
    // Closing is allowed afterwards, so a later close is accepted rather than ignored.
    AllowClose = true;
    hide();
}

void TForm3::sSpeedButton1Click()
{
    AllowClose = true;
    emit endActionRequested(2);
}

void TForm3::sSpeedButton2Click()
{
    AllowClose = true;
    // AllowClose is set first so this close passes closeEvent, which stops the timers; Restart and
    // Shutdown leave the window up and its timers running.
    close();
    emit endActionRequested(5);
}

void TForm3::sSpeedButton3Click()
{
    AllowClose = true;
    emit endActionRequested(3);
}

void TForm3::closeEvent(QCloseEvent* event)
{
    if (!AllowClose) {
        // Ignoring the event keeps the window open and its timers running.
        event->ignore();
        return;
    }
    Timer2.stop();
    Timer1.stop();
    event->accept();
}

void TForm3::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Undone on the state change itself; Timer1 also checks, in case this event is missed.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        restoreFromMinimised();
}

void TForm3::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centrePanel();
}

void TForm3::showEvent(QShowEvent* event)
{
    // The flag keeps the pictures from being drawn again at later showings.
    if (!picturesDrawn_) {
        picturesDrawn_ = true;
        sSpeedButton2->setIcon(personIcon());
        sSpeedButton1->setIcon(restartIcon());
        sSpeedButton3->setIcon(powerIcon());
    }
    QWidget::showEvent(event);
}

void TForm3::centrePanel()
{
    // Integer halves, e.g. 1920x1080 puts the 377x237 panel at x 960 - 188 = 772, y 540 - 118 =
    // 422.
    sFrameBar1->move(width() / 2 - sFrameBar1->width() / 2, height() / 2 - sFrameBar1->height() / 2);
}

void TForm3::restoreFromMinimised()
{
    // Clears only the minimised bit and adds maximised, keeping any other state bits.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

}  // namespace keldrin
