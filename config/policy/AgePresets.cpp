/*
 * Holds the fixed policies of the age positions and fills an EditedPolicy with them, along with
 * the label and description text for each position. presetOf gives the numbers of one position,
 * contentIndex finds content buttons by name, and applyAgePreset writes both into the policy
 * together with switches that are the same for every age. Custom is handled by returning early, so
 * a Custom policy keeps whatever the controls already hold.
 */
#include "config/policy/AgePresets.h"

namespace keldrin::config {

namespace {

// The per-age numbers of a preset. The switches that every age shares are set directly in
// applyAgePreset.
struct Preset {
    QTime breakEvery;
    QTime pauseLong;
    QTime inADay;
    // weekHours and weekMinutes together form the weekly total. For example, 1 and 20 mean 1 h 20
    // min a week.
    int weekHours;
    int weekMinutes;
    bool gamesAndPoliticsOff;  // B7 and B8 down
    bool lockDrives;  // USB and CD locks
};

Preset presetOf(AgePosition position)
{
    // Age5to8 and Custom both fall through to the values after the switch. applyAgePreset returns
    // before it ever asks for Custom, so in that call path the fallback serves Age5to8.
    switch (position) {
    case AgePosition::Age15to17:
        return {QTime(1, 0), QTime(0, 20), QTime(3, 0), 20, 0, false, false};
    case AgePosition::Age12to14:
        return {QTime(0, 30), QTime(0, 40), QTime(2, 0), 10, 0, true, true};
    case AgePosition::Age9to11:
        return {QTime(0, 10), QTime(0, 40), QTime(0, 45), 1, 20, true, true};
    case AgePosition::Age5to8:
    case AgePosition::Custom:
        break;
    }
    return {QTime(0, 10), QTime(1, 0), QTime(0, 30), 1, 0, true, true};
}

// Index of a content button (as contentButtons()) by its component name.
std::size_t contentIndex(const QString& name)
{
    const auto& buttons = contentButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].name == name)
            return i;
    }
    // A name that is not among contentButtons() maps to the Add button's index.
    return kAddContentButton;
}

}  // namespace

QString agePositionLabel(AgePosition position)
{
    switch (position) {
    case AgePosition::Age15to17:
        return QStringLiteral("15-17");
    case AgePosition::Age12to14:
        return QStringLiteral("12-14");
    case AgePosition::Age9to11:
        return QStringLiteral("9-11");
    case AgePosition::Age5to8:
        return QStringLiteral("5-8");
    case AgePosition::Custom:
        break;
    }
    return QStringLiteral("Custom mode");
}

QString ageDescription(AgePosition position)
{
    switch (position) {
    case AgePosition::Age5to8:
        return QStringLiteral("Toddlers/Pre-school: Kids in this age need a lot of different types of activities to "
                              "grow and learn. 30 minutes on the computer is plenty, ideally with parental "
                              "involvement.");
    case AgePosition::Age9to11:
        return QStringLiteral("Elementary School: 30-45 minutes of free play, with extra time allotted for school "
                              "work, if necessary.");
    case AgePosition::Age12to14:
        return QStringLiteral("Junior High/Middle School: No more than an hour during the week, with the possibility "
                              "for some extra time on weekends. Additional time allowed for school work, running a "
                              "business or an involved project, if necessary.");
    case AgePosition::Age15to17:
        return QStringLiteral("High School: Two hours per day, where some days might be more and some less. "
                              "Additional time allotted for homework and constructive activities (such as building "
                              "an online business).");
    case AgePosition::Custom:
        break;
    }
    return QStringLiteral("Custom settings");
}

void applyAgePreset(EditedPolicy& p, AgePosition position)
{
    // Custom leaves every member untouched, including the content categories and the action radio
    // buttons.
    if (position == AgePosition::Custom)
        return;
    const Preset preset = presetOf(position);
    p.EnableTime = true;
    p.EnableBreak = true;
    p.TimeBreak = preset.breakEvery;
    p.LongBreak = preset.pauseLong;
    // setShowMes(true) also clears OtherAct, so the preset always ends with "Show message and lock
    // screen" chosen.
    p.setShowMes(true);
    p.InAday = true;
    p.InADayH = preset.inADay;
    p.AtWeek = true;
    p.WeekH = preset.weekHours;
    p.WeekMin = preset.weekMinutes;
    p.EnableInet = true;
    p.UseContent = true;
    // B1 to B6 are switched on for every age. Only B7 and B8 depend on the preset, and they are
    // set next.
    for (const char* name : {"B1", "B2", "B3", "B4", "B5", "B6"})
        p.Content[contentIndex(QString::fromLatin1(name))] = true;
    p.Content[contentIndex(QStringLiteral("B7"))] = preset.gamesAndPoliticsOff;
    p.Content[contentIndex(QStringLiteral("B8"))] = preset.gamesAndPoliticsOff;
    p.EnableTraf = true;
    // Every age gets the same traffic limit of 100. Internet hours stay off, and their begin and
    // end times are left as they were.
    p.trafVal = 100;
    p.EnableTimeInet = false;
    p.DisTaskman = true;
    p.DisableMS = true;
    p.DisCP = true;
    p.DisReg = true;
    p.DisRun = true;
    p.DisTime = true;
    p.LockUSB = preset.lockDrives;
    p.LockCD = preset.lockDrives;
    p.LockDesktop = false;
    p.LockScreen = true;
}

}  // namespace keldrin::config
