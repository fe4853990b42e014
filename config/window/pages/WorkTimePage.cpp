/*
 * Builds the work time tab and moves its values to and from an EditedPolicy. The constructor lays
 * out the schedule grid view over grid_, the daily and weekly totals with the weekend bonus group,
 * and the break group, then ties most controls to policy fields through bindings_. The two radio
 * buttons, the action list and the grid are not bound, so load() and save() copy them by hand
 * around the calls to SwitchedPage. followEnableBox() extends the base's reaction to the enable
 * box so the grid's colours are shown only while that box is checked.
 */
#include "config/window/pages/WorkTimePage.h"

#include "config/window/ScheduleGridView.h"
#include "config/window/pages/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace keldrin::config {

// SwitchedPage receives the "EnableTime" name and the EnableTime member; panel_ and enable_, used
// below and in followEnableBox(), come from the base.
WorkTimePage::WorkTimePage(QWidget* parent) : SwitchedPage("EnableTime", &EditedPolicy::EnableTime, parent)
{
    setObjectName(QStringLiteral("sTabSheet1"));
    layout()->setContentsMargins(6, 4, 6, 4);
    auto* bodyLayout = new QVBoxLayout(panel_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The view draws grid_, the same model that load() fills from the policy and save() reads
    // back.
    bodyLayout->addWidget(new ScheduleGridView(grid_, panel_), 0, Qt::AlignHCenter);

    auto* total = named("TotalGroup", new QGroupBox(QStringLiteral("Total time for work"), panel_));
    auto* totalLayout = new QGridLayout(total);
    auto* inADay = checkBox("InAday", QStringLiteral("In a day"), total);
    auto* inADayHours = timeEdit("InADayH", total);
    auto* atWeek = checkBox("AtWeek", QStringLiteral("At week"), total);
    // The weekly hours run from 0 to 168, the hours of a whole week; the minutes from 0 to 59 are
    // added on top of them.
    auto* hours = spinBox("WeekH", 0, 168, total);
    hours->setSuffix(QStringLiteral(" h"));
    auto* minutes = spinBox("WeekMin", 0, 59, total);
    minutes->setSuffix(QStringLiteral(" min"));
    totalLayout->addWidget(inADay, 0, 0);
    // The daily time spans columns 1 and 2 so it lines up with the weekly hours and minutes on the
    // row below.
    totalLayout->addWidget(inADayHours, 0, 1, 1, 2);
    totalLayout->addWidget(atWeek, 1, 0);
    totalLayout->addWidget(hours, 1, 1);
    totalLayout->addWidget(minutes, 1, 2);
    // The bonus group sits inside the totals group and spans all three columns of its third row.
    auto* bonus = named("BonusGroup", new QGroupBox(QStringLiteral("Weekend bonus"), total));
    auto* bonusLayout = new QHBoxLayout(bonus);
    auto* weekend = checkBox("EnableWeekend", QStringLiteral("Enable"), bonus);
    auto* bonusHours = timeEdit("TimeBonus", bonus);
    bonusLayout->addWidget(weekend);
    bonusLayout->addWidget(named("HoursL", new QLabel(QStringLiteral("Hours"), bonus)));
    bonusLayout->addWidget(bonusHours);
    totalLayout->addWidget(bonus, 2, 0, 1, 3);

    auto* breaks = named("BreakGroup", new QGroupBox(QStringLiteral("Break time"), panel_));
    auto* breakLayout = new QGridLayout(breaks);
    auto* enableBreak = checkBox("EnableBreak", QStringLiteral("Make break every"), breaks);
    auto* every = timeEdit("TimeBreak", breaks);
    auto* pause = timeEdit("LongBreak", breaks);
    ShowMes_ = named("ShowMes", new QRadioButton(QStringLiteral("Show message and lock screen"), breaks));
    // Checked at making, so one of the pair is chosen before any policy is loaded.
    ShowMes_->setChecked(true);
    auto* message = named("MesEdit", new QLineEdit(breaks));
    OtherAct_ = named("OtherAct", new QRadioButton(QStringLiteral("Other actions"), breaks));
    OtherActList_ = named("OtherActList", new QComboBox(breaks));
    // The position of each entry is the number stored in OtherActList, so inserting or reordering
    // entries changes what stored values mean.
    OtherActList_->addItems({QStringLiteral("Log off"), QStringLiteral("Restart"), QStringLiteral("Shutdown"),
                             QStringLiteral("Hibernate"), QStringLiteral("Lock PC")});
    breakLayout->addWidget(enableBreak, 0, 0, 1, 2);
    breakLayout->addWidget(named("BreakEveryL", new QLabel(QStringLiteral("Break every"), breaks)), 1, 0);
    breakLayout->addWidget(every, 1, 1);
    breakLayout->addWidget(named("PauseLongL", new QLabel(QStringLiteral("Pause long"), breaks)), 2, 0);
    breakLayout->addWidget(pause, 2, 1);
    breakLayout->addWidget(ShowMes_, 3, 0, 1, 2);
    breakLayout->addWidget(message, 4, 0, 1, 2);
    breakLayout->addWidget(OtherAct_, 5, 0);
    breakLayout->addWidget(OtherActList_, 5, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(total);
    groups->addWidget(breaks);
    bodyLayout->addLayout(groups);
    bodyLayout->addStretch();

    // Only these fields go through bindings_; ShowMes, OtherAct, OtherActList and TimeGrid are
    // handled in load() and save().
    bindings_.bind(inADay, &EditedPolicy::InAday);
    bindings_.bind(inADayHours, &EditedPolicy::InADayH);
    bindings_.bind(atWeek, &EditedPolicy::AtWeek);
    bindings_.bind(hours, &EditedPolicy::WeekH);
    bindings_.bind(minutes, &EditedPolicy::WeekMin);
    bindings_.bind(weekend, &EditedPolicy::EnableWeekend);
    bindings_.bind(bonusHours, &EditedPolicy::TimeBonus);
    bindings_.bind(enableBreak, &EditedPolicy::EnableBreak);
    bindings_.bind(every, &EditedPolicy::TimeBreak);
    bindings_.bind(pause, &EditedPolicy::LongBreak);
    bindings_.bind(message, &EditedPolicy::MesEdit);
}

void WorkTimePage::followEnableBox()
{
    SwitchedPage::followEnableBox();
    // Runs after the base has reacted, so the grid shows its colours exactly when the enable box
    // ends up checked.
    grid_.setColoursShown(enable_->isChecked());
}

void WorkTimePage::load(const EditedPolicy& policy)
{
    // The two radio buttons may both be cleared (a row with neither chosen).
    ShowMes_->setAutoExclusive(false);
    OtherAct_->setAutoExclusive(false);
    ShowMes_->setChecked(policy.ShowMes);
    OtherAct_->setChecked(policy.OtherAct);
    ShowMes_->setAutoExclusive(true);
    // Turning exclusivity back on keeps the states just set and restores the one-of-two behaviour
    // for the user's clicks.
    OtherAct_->setAutoExclusive(true);
    OtherActList_->setCurrentIndex(policy.OtherActList);
    grid_.setGrid(policy.TimeGrid);
    SwitchedPage::load(policy);
}

void WorkTimePage::save(EditedPolicy& policy) const
{
    // The base writes its fields first; the fields below are written after it.
    SwitchedPage::save(policy);
    policy.ShowMes = ShowMes_->isChecked();
    policy.OtherAct = OtherAct_->isChecked();
    // currentIndex() is -1 when no entry is current; qMax stores that as 0, the first action.
    policy.OtherActList = qMax(0, OtherActList_->currentIndex());
    // The whole grid is copied back from the model in one assignment.
    policy.TimeGrid = grid_.grid();
}

}  // namespace keldrin::config
