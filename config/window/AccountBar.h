#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QIcon;


namespace keldrin::config {

class AccountButton;

// The bar across the top (sPanel2): one button per account side by side in a
// scroll area (ButtonsPan) that scrolls horizontally. At most one button is
// down; clicking the down button raises it.
class AccountBar final : public QFrame {
    Q_OBJECT
public:
    // One button per account, in the order given, each with `picture`.
    AccountBar(const QStringList& accounts, const QIcon& picture, QWidget* parent = nullptr);

    const QList<AccountButton*>& buttons() const { return buttons_; }
    AccountButton* button(const QString& account) const;
    // Raises every button but `down`.
    void raiseAllBut(const AccountButton* down);

signals:
    void clicked(AccountButton* button);

private:
    QList<AccountButton*> buttons_;
};

}  // namespace keldrin::config
