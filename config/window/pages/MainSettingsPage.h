#pragma once

#include "config/policy/AgePresets.h"
#include "config/window/pages/PolicyPage.h"

class QGroupBox;
class QLabel;
class QSlider;

namespace keldrin::config {

// "Main settings" (Main): the age track bar with its description (group
// "Basic settings", closed while no account is selected) and the profile-wide
// settings of group "Other". Moving the track bar to an age group asks the
// window to apply its preset to the whole policy.
class MainSettingsPage final : public PolicyPage {
    Q_OBJECT
public:
    explicit MainSettingsPage(QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Main settings"); }
    void setAccount(const QString& account) override;

    AgePosition agePosition() const;
    // Moves the track bar (a preset is asked for unless it is Custom).
    void setAgePosition(AgePosition position);

signals:
    void presetChosen(AgePosition position);

protected:
    void changeEvent(QEvent* event) override;

private:
    void onTrackBarChanged(int position);
    void showAgeDescription();

    QGroupBox* basicSettings_;
    QSlider* sTrackBar1_;
    QLabel* KidsLabel_;
};

}  // namespace keldrin::config
