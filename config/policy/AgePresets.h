#pragma once

#include "config/policy/EditedPolicy.h"

#include <QString>

namespace keldrin::config {

// Positions of the age track bar, top to bottom.
enum class AgePosition {
    Age15to17 = 0,
    Age12to14 = 1,
    Age9to11 = 2,
    Age5to8 = 3,
    Custom = 4
};

constexpr int kAgePositionCount = 5;

// The label beside a position: "15-17", "12-14", "9-11", "5-8", "Custom mode".
QString agePositionLabel(AgePosition position);
// The description shown for a position; "Custom settings" for Custom.
QString ageDescription(AgePosition position);

// Applies the ready-made policy of an age group to the controls: breaks, daily
// and weekly totals, internet with content filter and traffic limit, content
// categories B1..B8 and the Other tab's restrictions. It leaves the grid, the
// weekend bonus, the lock message and action list, the internet hours' times,
// the folder, program and site settings and the profile-wide settings alone.
// Custom changes nothing.
void applyAgePreset(EditedPolicy& policy, AgePosition position);

}  // namespace keldrin::config
