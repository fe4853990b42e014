/*
 * Builds the about dialog at a designed size of 470 by 246 on top of FittedDialog. The picture,
 * title and edition are set once when the box is made; the free memory and system labels start
 * empty and are refilled from facts_ each time the box is shown, before the base class fits the
 * box to its contents. "Check updates" only re-emits checkUpdatesRequested, and "OK" accepts the
 * dialog.
 */
#include "config/window/settings/AboutBox.h"

#include "config/settings/AboutValues.h"
#include "shared/widgets/WindowTranslator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace keldrin::config {

namespace {

// Makes a label with the given text and object name; every named label in the box goes through it.
QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// `facts` is kept and called at each showing rather than here, so the values describe the moment
// the box opens.
AboutBox::AboutBox(QString picture, std::function<SystemFacts()> facts, QWidget* parent)
    : FittedDialog(QSize(470, 246), parent), facts_(std::move(facts))
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("About"));
    // Only a title bar and a close button: no minimise, maximise or help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    // A picture that does not load leaves the label empty; one that loads is scaled to fit 128 by
    // 128 keeping its proportions, so 256 by 128 becomes 128 by 64.
    if (const QPixmap pixmap(picture); !pixmap.isNull())
        image->setPixmap(pixmap.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* title = label("sLabel1", AboutValues::kTitle, this);
    QFont titleFont = title->font();
    // The title is six points larger than the label's default font, and bold.
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* edition = label("sLabel2", AboutValues::kEdition, this);
    memoryValue_ = label("MemoryL", QString(), this);
    osValue_ = label("OSL", QString(), this);
    // A long system description wraps inside the value column instead of widening the box.
    osValue_->setWordWrap(true);
    // Filled in at every showing.
    WindowTranslator::setTranslatable(memoryValue_, false);
    WindowTranslator::setTranslatable(osValue_, false);

    auto* values = new QGridLayout;
    values->addWidget(label("sLabel3", QStringLiteral("Free memory:"), this), 0, 0, Qt::AlignTop);
    values->addWidget(memoryValue_, 0, 1);
    values->addWidget(label("sLabel4", QStringLiteral("OS:"), this), 1, 0, Qt::AlignTop);
    values->addWidget(osValue_, 1, 1);
    // Column 1 takes all spare width, so the captions in column 0 stay narrow.
    values->setColumnStretch(1, 1);

    auto* checkUpdates = new QPushButton(QStringLiteral("Check updates"), this);
    checkUpdates->setObjectName(QStringLiteral("sButton2"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("sButton1"));
    ok->setDefault(true);
    // Signal to signal: the box does no checking itself, whoever listens to checkUpdatesRequested
    // does.
    connect(checkUpdates, &QPushButton::clicked, this, &AboutBox::checkUpdatesRequested);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(checkUpdates);
    buttons->addWidget(ok);

    auto* right = new QVBoxLayout;
    right->addWidget(title);
    right->addWidget(edition);
    right->addSpacing(12);
    right->addLayout(values);
    right->addStretch();
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(image);
    layout->addLayout(right, 1);
}

void AboutBox::showEvent(QShowEvent* event)
{
    // The texts are set before FittedDialog::showEvent, whose fit() then measures the box with the
    // new values.
    const SystemFacts facts = facts_();
    memoryValue_->setText(AboutValues::memoryText(facts));
    osValue_->setText(AboutValues::osText(facts));
    FittedDialog::showEvent(event);
}

}  // namespace keldrin::config
