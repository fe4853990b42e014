/*
 * Builds the "Main settings" page: a vertical age track bar with one label per position, a
 * description that follows the chosen position, and an "Other" group whose controls are bound to
 * policy members. Moving the bar refreshes the description and, for any position but Custom, emits
 * presetChosen. setAccount opens the "Basic settings" group only while an account is named. The
 * description is rebuilt on each language change because the label is kept out of the window
 * translator.
 */
#include "config/window/pages/MainSettingsPage.h"

#include "config/window/pages/Controls.h"
#include "shared/language/InterfaceLanguage.h"
#include "shared/widgets/WindowTranslator.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace keldrin::config {

MainSettingsPage::MainSettingsPage(QWidget* parent) : PolicyPage(parent)
{
    setObjectName(QStringLiteral("Main"));

    basicSettings_ = named("basicSettings", new QGroupBox(QStringLiteral("Basic settings"), this));
    auto* basic = new QGridLayout(basicSettings_);
    auto* heading =
        named("AgeL", new QLabel(QStringLiteral("Select age of your child to configure program automaticly"), basicSettings_));
    heading->setWordWrap(true);
    basic->addWidget(heading, 0, 0, 1, 3);
    sTrackBar1_ = named("sTrackBar1", new QSlider(Qt::Vertical, basicSettings_));
    // There is one tick per age position, from 0 to kAgePositionCount - 1, so a slider value casts
    // straight to AgePosition and back.
    sTrackBar1_->setRange(0, kAgePositionCount - 1);
    // Inverted so that position 0 sits at the top of the vertical bar, beside the first label of
    // the column built below, which also lists position 0 first.
    sTrackBar1_->setInvertedAppearance(true);
    // Inverted controls make keys and the wheel move the handle in the same direction as the
    // inverted picture.
    sTrackBar1_->setInvertedControls(true);
    sTrackBar1_->setTickPosition(QSlider::TicksBothSides);
    sTrackBar1_->setTickInterval(1);
    sTrackBar1_->setPageStep(1);
    // The bar starts at Custom so that building the page asks for no preset; the value is set
    // before valueChanged is connected, so no signal fires here.
    sTrackBar1_->setValue(static_cast<int>(AgePosition::Custom));
    constexpr int kTrackHeight = 190;
    sTrackBar1_->setFixedHeight(kTrackHeight);
    basic->addWidget(sTrackBar1_, 1, 0, Qt::AlignTop);
    // The labels stand beside the ticks: as high as the track bar, spread evenly.
    auto* labelColumn = new QWidget(basicSettings_);
    labelColumn->setFixedHeight(kTrackHeight);
    auto* labels = new QVBoxLayout(labelColumn);
    labels->setContentsMargins(0, 0, 0, 0);
    for (int position = 0; position < kAgePositionCount; ++position) {
        auto* label = new QLabel(agePositionLabel(static_cast<AgePosition>(position)), labelColumn);
        label->setObjectName(QStringLiteral("AgeL%1").arg(position));
        labels->addWidget(label);
        // Stretches go only between labels, so the first label sits at the top, the last at the
        // bottom, and the rest spread evenly; with four positions there are three stretches.
        if (position + 1 < kAgePositionCount)
            labels->addStretch();
    }
    basic->addWidget(labelColumn, 1, 1, Qt::AlignTop);
    KidsLabel_ = named("KidsLabel", new QLabel(basicSettings_));
    // The description of the age chosen, in the interface language.
    WindowTranslator::setTranslatable(KidsLabel_, false);
    showAgeDescription();
    KidsLabel_->setWordWrap(true);
    KidsLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    basic->addWidget(KidsLabel_, 1, 2);
    basic->setColumnStretch(2, 1);
    basic->setRowStretch(2, 1);
    connect(sTrackBar1_, &QSlider::valueChanged, this, &MainSettingsPage::onTrackBarChanged);
    // The group stays closed until setAccount receives a non-empty account name.
    basicSettings_->setEnabled(false);

    auto* other = named("OtherGroup", new QGroupBox(QStringLiteral("Other"), this));
    auto* otherLayout = new QGridLayout(other);
    auto* enableStat = checkBox("EnableStat", QStringLiteral("Enable statistic"), other);
    auto* makeScreens = checkBox("MakeScreens", QStringLiteral("Make screenshots"), other);
    auto* period = timeEdit("ScreenPer", other);
    auto* folder = named("ScreenDir", new QLineEdit(other));
    otherLayout->addWidget(enableStat, 0, 0, 1, 2);
    otherLayout->addWidget(makeScreens, 1, 0, 1, 2);
    otherLayout->addWidget(named("EveryL", new QLabel(QStringLiteral("Every"), other)), 2, 0);
    otherLayout->addWidget(period, 2, 1);
    otherLayout->addWidget(named("SaveToL", new QLabel(QStringLiteral("Save to"), other)), 3, 0);
    otherLayout->addWidget(folder, 3, 1);
    otherLayout->setRowStretch(4, 1);
    bindings_.bind(enableStat, &EditedPolicy::EnableStat);
    bindings_.bind(makeScreens, &EditedPolicy::MakeScreens);
    bindings_.bind(period, &EditedPolicy::ScreenPer);
    bindings_.bind(folder, &EditedPolicy::ScreenDir);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(basicSettings_, 3);
    layout->addWidget(other, 2);
}

void MainSettingsPage::setAccount(const QString& account)
{
    // An empty account closes the age group; the "Other" group is left open either way.
    basicSettings_->setEnabled(!account.isEmpty());
}

AgePosition MainSettingsPage::agePosition() const
{
    return static_cast<AgePosition>(sTrackBar1_->value());
}

void MainSettingsPage::setAgePosition(AgePosition position)
{
    sTrackBar1_->setValue(static_cast<int>(position));
}

void MainSettingsPage::showAgeDescription()
{
    // The text is looked up from the slider's current position, so it also follows calls to
    // setAgePosition.
    KidsLabel_->setText(uiMessage(ageDescription(agePosition())));
}

void MainSettingsPage::changeEvent(QEvent* event)
{
    // On a language change the description is fetched again in the new language before the base
    // class handles the event.
    if (event->type() == QEvent::LanguageChange)
        showAgeDescription();
    PolicyPage::changeEvent(event);
}

void MainSettingsPage::onTrackBarChanged(int position)
{
    const auto age = static_cast<AgePosition>(position);
    showAgeDescription();
    // Custom emits nothing, so moving to it only updates the description. Any other position
    // emits, including one set by setAgePosition. Setting the value the bar already shows changes
    // nothing, so nothing is emitted.
    if (age != AgePosition::Custom)
        emit presetChosen(age);
}

}  // namespace keldrin::config
