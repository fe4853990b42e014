#pragma once

#include "config/policy/ScheduleGridModel.h"
#include "config/window/pages/PolicyPage.h"

class QComboBox;
class QRadioButton;

namespace keldrin::config {

// "Work Time" (sTabSheet1): the weekly schedule grid, the daily and weekly
// totals with the weekend bonus, and the breaks with their action. The grid's
// colours follow the "Enable" box.
class WorkTimePage final : public SwitchedPage {
    Q_OBJECT
public:
    explicit WorkTimePage(QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Work Time"); }
    void load(const EditedPolicy& policy) override;
    void save(EditedPolicy& policy) const override;

    ScheduleGridModel& scheduleGrid() { return grid_; }

private:
    void followEnableBox() override;

    ScheduleGridModel grid_;
    QRadioButton* ShowMes_;
    QRadioButton* OtherAct_;
    QComboBox* OtherActList_;
};

}  // namespace keldrin::config
