#pragma once

#include <QToolButton>

namespace keldrin::config {

// A button of the account bar: 100 by 100 pixels, the account picture above
// the account name (caption and tool tip), checkable; it stands for one account.
class AccountButton final : public QToolButton {
    Q_OBJECT
public:
    AccountButton(const QString& account, const QIcon& picture, QWidget* parent = nullptr);

    const QString& account() const { return account_; }

private:
    QString account_;
};

}  // namespace keldrin::config
