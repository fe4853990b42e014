#pragma once

#include "config/window/pages/PolicyPage.h"

namespace keldrin::config {

// "Other" (Other): the ten system restrictions.
class OtherPage final : public PolicyPage {
    Q_OBJECT
public:
    explicit OtherPage(QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Other"); }
};

}  // namespace keldrin::config
