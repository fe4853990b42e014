/*
 * Builds and drives the break warning window. The constructor places an icon beside a header and a
 * wrapped message on a pale fixed-size window and wires two timers. showAlert() puts the window at
 * the bottom right of the primary screen, gives it focus and starts the single-shot display timer.
 * Its timeout starts the repeating fade timer, whose steps lower the opacity until the window
 * hides. A repeated showAlert() stops any fade and starts again at full opacity.
 */
#include "enforcer/windows/BreakAlert.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace keldrin::enforcer {

namespace {

QFont alertFont(int pixels)
{
    QFont font;
    // Several families are listed so that the first one installed is used.
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

}  // namespace

BreakAlert::BreakAlert(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("BreakAlert"));
    setFixedSize(kWidth, kHeight);
    // StrongFocus lets showAlert() give the window the keyboard focus.
    setFocusPolicy(Qt::StrongFocus);
    // Auto-fill paints the Window colour set below as the widget's background.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xe6));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    iconLabel_ = new QLabel(this);
    iconLabel_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    iconLabel_->setAlignment(Qt::AlignTop);

    headerLabel_ = new QLabel(kHeader, this);
    headerLabel_->setObjectName(QStringLiteral("HeaderText"));
    QFont headerFont = alertFont(13);
    headerFont.setUnderline(true);
    headerLabel_->setFont(headerFont);

    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("MessageText"));
    messageLabel_->setTextFormat(Qt::PlainText);  // keeps the text exactly, blanks included
    messageLabel_->setText(kMessage);
    messageLabel_->setWordWrap(true);
    QFont messageFont = alertFont(12);
    messageFont.setItalic(true);
    messageLabel_->setFont(messageFont);

    auto* texts = new QVBoxLayout;
    texts->addWidget(headerLabel_);
    texts->addWidget(messageLabel_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(iconLabel_);
    layout->addLayout(texts, 1);

    // Single shot: the display time ends once; a repeating timer would restart the fade every
    // kDisplayMs.
    displayTimer_.setSingleShot(true);
    displayTimer_.setInterval(kDisplayMs);
    fadeTimer_.setInterval(kFadeStepMs);
    connect(&displayTimer_, &QTimer::timeout, this, &BreakAlert::startFade);
    connect(&fadeTimer_, &QTimer::timeout, this, &BreakAlert::fadeStep);
}

void BreakAlert::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window sits 8 px inside the free area's corner, and right() and bottom() are the last
    // pixels inside. A 1920x1040 area puts the 380x100 window at (1531, 931).
    move(area.right() - width() - 8, area.bottom() - height() - 8);
}

void BreakAlert::showAlert()
{
    // Any fade under way is stopped and opacity restored first, so a repeated warning shows fully
    // and no pending fade step hides it.
    fadeTimer_.stop();
    setWindowOpacity(1.0);
    placeOnScreen();
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    displayTimer_.start();
}

void BreakAlert::startFade()
{
    // Stopping the display timer also covers a direct call made while the window is still in its
    // display time.
    displayTimer_.stop();
    fadeStepsLeft_ = kFadeSteps;
    fadeTimer_.start();
}

void BreakAlert::fadeStep()
{
    // With kFadeSteps 10 the opacity goes 0.9, 0.8 … 0.1 over nine ticks; the tenth tick reaches
    // zero and hides the window instead.
    if (--fadeStepsLeft_ > 0) {
        setWindowOpacity(static_cast<double>(fadeStepsLeft_) / kFadeSteps);
        return;
    }
    fadeTimer_.stop();
    hide();
    setWindowOpacity(1.0);
}

}  // namespace keldrin::enforcer
