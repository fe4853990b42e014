#pragma once

#include "config/window/pages/PolicyPage.h"

namespace keldrin::config {

// "Statistic" (sTabSheet4): the reports over the selected account's log, a
// later version's; the page says so and edits nothing of the policy.
class StatisticPage final : public PolicyPage {
    Q_OBJECT
public:
    explicit StatisticPage(QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Statistic"); }
};

}  // namespace keldrin::config
