/*
 * Shows a frameless, always-on-top tool window with a warning icon, a fixed header and a fixed
 * message, placed near the bottom-right of the primary screen. showAlert brings it up at full
 * opacity and starts a single-shot display timer. When that fires, the fade timer lowers the
 * opacity one step per tick, hides the window after the last step and restores full opacity for
 * the next showing.
 */
#include "enforcer/timecontrol/BreakAlert.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace keldrin {

namespace {

QFont alertFont(int pixels)
{
    QFont font;
    // The families are tried in order, so the first one installed is used.
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

}  // namespace

BreakAlert::BreakAlert(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("BreakAlert"));
    // The fixed size is what placeOnScreen subtracts from the screen's corner.
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    // Without auto fill the Window colour set below would not paint the background.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xe6));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    IconLabel = new QLabel(this);
    IconLabel->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    IconLabel->setAlignment(Qt::AlignTop);

    HeaderLabel = new QLabel(kHeader, this);
    QFont headerFont = alertFont(13);
    headerFont.setUnderline(true);
    HeaderLabel->setFont(headerFont);

    MessageLabel = new QLabel(this);
    MessageLabel->setTextFormat(Qt::PlainText);  // keeps the text exactly, blanks included
    MessageLabel->setText(kMessage);
    MessageLabel->setWordWrap(true);
    QFont messageFont = alertFont(12);
    messageFont.setItalic(true);
    MessageLabel->setFont(messageFont);

    auto* texts = new QVBoxLayout;
    texts->addWidget(HeaderLabel);
    texts->addWidget(MessageLabel, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(IconLabel);
    layout->addLayout(texts, 1);

    DisplayTimer.setSingleShot(true);
    DisplayTimer.setInterval(kDisplayMs);
    FadeTimer.setInterval(kFadeStepMs);
    connect(&DisplayTimer, &QTimer::timeout, this, &BreakAlert::DisplayTimerTimer);
    connect(&FadeTimer, &QTimer::timeout, this, &BreakAlert::FadeTimerTimer);
}

void BreakAlert::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Keeps 8 px from the right and bottom of the area left free by panels: an area whose right()
    // is 1919 and a width of 300 give x = 1611.
    move(area.right() - width() - 8, area.bottom() - height() - 8);
}

void BreakAlert::showAlert()
{
    // A new alert during a fade stops it and starts again fully opaque.
    FadeTimer.stop();
    setWindowOpacity(1.0);
    placeOnScreen();
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    // start() restarts the display period when it is already running.
    DisplayTimer.start();
}

void BreakAlert::DisplayTimerTimer()
{
    DisplayTimer.stop();
    fadeStepsLeft_ = kFadeSteps;
    FadeTimer.start();
}

void BreakAlert::FadeTimerTimer()
{
    // Pre-decrement: with kFadeSteps 4 the ticks show 0.75, 0.5 and 0.25, and the fourth tick
    // hides the window.
    if (--fadeStepsLeft_ > 0) {
        setWindowOpacity(static_cast<double>(fadeStepsLeft_) / kFadeSteps);
        return;
    }
    FadeTimer.stop();
    hide();
    // Opacity is reset only after hiding, so the reset is never seen.
    setWindowOpacity(1.0);
}

}  // namespace keldrin
