/*
 * Sets up a checkable 100-by-100 tool button for one account and keeps the name in account_, which
 * AccountBar::button compares.
 */
#include "config/window/AccountButton.h"

namespace keldrin::config {

AccountButton::AccountButton(const QString& account, const QIcon& picture, QWidget* parent)
    : QToolButton(parent), account_(account)
{
    setText(account);
    setToolTip(account);
    setIcon(picture);
    setIconSize(QSize(64, 64));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setCheckable(true);
    setAutoRaise(true);
    setFixedSize(100, 100);
}

}  // namespace keldrin::config
