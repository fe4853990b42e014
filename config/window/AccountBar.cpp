/*
 * Builds the account bar: a fixed-height scroll area whose inner strip holds one AccountButton per
 * account, placed by hand. Each button's click is re-emitted as clicked(button), so the owner can
 * find the account and raise the others with raiseAllBut.
 */
#include "config/window/AccountBar.h"

#include "config/window/AccountButton.h"
#include "shared/widgets/WindowTranslator.h"

#include <QIcon>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>

namespace keldrin::config {

AccountBar::AccountBar(const QStringList& accounts, const QIcon& picture, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sPanel2"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ButtonsPan"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->horizontalScrollBar()->setSingleStep(55);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* strip = new QWidget(scroll);
    scroll->setWidget(strip);
    // Leaves room for a 100-pixel button with 4 pixels above and below, plus the horizontal scroll
    // bar.
    scroll->setFixedHeight(4 + 100 + 4 + scroll->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(scroll);

    int left = 2;
    const int top = 4;
    for (const QString& account : accounts) {
        auto* button = new AccountButton(account, picture, strip);
        WindowTranslator::setTranslatable(button, false);  // an account name
        button->move(left, top);
        connect(button, &QToolButton::clicked, this, [this, button] { emit clicked(button); });
        buttons_ << button;
        // Buttons are 100 pixels wide, so each step leaves a 2-pixel gap: they sit at 2, 104, 206
        // and so on.
        left = button->x() + 102;
    }
    // The strip is as wide as the last step's end, so the area scrolls only when the buttons do
    // not fit.
    strip->setFixedSize(left, top + 100 + 4);
}

AccountButton* AccountBar::button(const QString& account) const
{
    for (AccountButton* button : buttons_) {
        if (button->account() == account)
            return button;
    }
    return nullptr;
}

void AccountBar::raiseAllBut(const AccountButton* down)
{
    for (AccountButton* button : buttons_) {
        if (button != down)
            button->setChecked(false);
    }
}

}  // namespace keldrin::config
