/*
 * Converts the edited policy to and from a stored Users row, and supplies its new-account defaults
 * and profile-wide settings. Three tables of member-pointer pairs list the fields that copy over
 * directly: switches, times of day and one-item-per-line lists. Because loadRow and toRow walk the
 * same tables, a field added to a table travels both ways. The remaining columns, such as the
 * radio buttons, actions, weekly total, content, traffic and grid, have hand-written conversions.
 * setShowMes and setOtherAct keep the two action radio buttons from both being chosen.
 */
#include "config/policy/EditedPolicy.h"

#include "shared/PolicyList.h"
#include "shared/TimeText.h"
#include "shared/WeeklyTotal.h"

namespace keldrin::config {

namespace {

// Only the time of day is carried over. For example, 01:30:00 becomes a DateTime whose time part
// is 01:30:00.
DateTime toDateTime(const QTime& time)
{
    return DateTime::fromTime(time.hour(), time.minute(), time.second());
}

QTime toTime(const DateTime& value)
{
    return value.timePart().time();
}

// The values that go between a row and the controls as they are (switches),
// as a time of day (times) or as one item a line (lists). The others need a
// conversion of their own.
struct SwitchField {
    // Each pair joins an EditedPolicy member with its UserPolicy column. Both loops go through
    // `p.*field.edited` and `row.*field.row`.
    bool EditedPolicy::*edited;
    bool UserPolicy::*row;
};
constexpr SwitchField kSwitches[] = {
    {&EditedPolicy::EnableTime, &UserPolicy::enableTime},
    {&EditedPolicy::EnableBreak, &UserPolicy::enableBreak},
    {&EditedPolicy::InAday, &UserPolicy::enableTotalTime},
    {&EditedPolicy::AtWeek, &UserPolicy::enableWeek},
    {&EditedPolicy::UseSites, &UserPolicy::allowOnlySites},
    {&EditedPolicy::EnableWeekend, &UserPolicy::enableBonus},
    {&EditedPolicy::EnableFolders, &UserPolicy::enableFolder},
    {&EditedPolicy::EnableDenyAll, &UserPolicy::otherFileOper},
    {&EditedPolicy::EnableProgs, &UserPolicy::enableProgs},
    {&EditedPolicy::EnableInet, &UserPolicy::enableInet},
    {&EditedPolicy::UseContent, &UserPolicy::enableContentFilter},
    {&EditedPolicy::EnableTraf, &UserPolicy::enableTrafLimits},
    {&EditedPolicy::EnableTimeInet, &UserPolicy::enableInetTime},
    {&EditedPolicy::DisTaskman, &UserPolicy::disableTaskMan},
    {&EditedPolicy::DisableMS, &UserPolicy::disableMsconfig},
    {&EditedPolicy::DisCP, &UserPolicy::disableCp},
    {&EditedPolicy::DisTime, &UserPolicy::disableTaskbar},
    {&EditedPolicy::DisReg, &UserPolicy::disableRegedit},
    {&EditedPolicy::DisRun, &UserPolicy::disableRun},
    {&EditedPolicy::LockUSB, &UserPolicy::lockUsb},
    {&EditedPolicy::LockCD, &UserPolicy::lockCd},
    {&EditedPolicy::LockDesktop, &UserPolicy::lockDesktop},
    {&EditedPolicy::LockScreen, &UserPolicy::lockScreen},
};

struct TimeField {
    QTime EditedPolicy::*edited;
    DateTime UserPolicy::*row;
};
constexpr TimeField kTimes[] = {
    {&EditedPolicy::TimeBreak, &UserPolicy::periodBreak},   {&EditedPolicy::LongBreak, &UserPolicy::longBreak},
    {&EditedPolicy::InADayH, &UserPolicy::totalTime},       {&EditedPolicy::TimeBonus, &UserPolicy::timeForBonus},
    {&EditedPolicy::TimeInetB, &UserPolicy::inetTimeBegin}, {&EditedPolicy::TimeInetE, &UserPolicy::inetTimeEnd},
};

struct ListField {
    QStringList EditedPolicy::*edited;
    QString UserPolicy::*row;
};
constexpr ListField kLists[] = {
    {&EditedPolicy::FolderList, &UserPolicy::disabledFolders},
    {&EditedPolicy::ProgsList, &UserPolicy::enabledProgs},
    {&EditedPolicy::ProgsDenyList, &UserPolicy::disabledProgs},
    {&EditedPolicy::ProgsInetList, &UserPolicy::progsForInet},
    {&EditedPolicy::InetWhiteList, &UserPolicy::enabledSites},
};

}  // namespace

void EditedPolicy::setShowMes(bool chosen)
{
    // Clearing a radio button never sets the other one, so both can end up false.
    ShowMes = chosen;
    if (chosen)
        OtherAct = false;
}

void EditedPolicy::setOtherAct(bool chosen)
{
    OtherAct = chosen;
    if (chosen)
        ShowMes = false;
}

void loadNewAccountValues(EditedPolicy& p)
{
    p.EnableTime = true;
    p.EnableBreak = true;
    p.TimeBreak = QTime(1, 0);
    // This runs before setOtherAct(false) below, so ShowMes stays true and OtherAct ends false.
    p.setShowMes(true);
    p.MesEdit = QStringLiteral("Computer is locked by Keldrin");
    p.InetWhiteList.clear();
    p.ProgsList.clear();
    p.ProgsDenyList.clear();
    p.ProgsInetList.clear();
    p.FolderList.clear();
    p.FileList.clear();
    p.UseSites = false;
    p.setOtherAct(false);
    p.OtherActList = 0;
    p.InAday = false;
    p.InADayH = QTime(0, 0);
    p.AtWeek = false;
    p.WeekH = 0;
    p.WeekMin = 0;
    p.EnableWeekend = false;
    p.TimeBonus = QTime(0, 0);
    p.EnableFolders = false;
    p.EnableDenyAll = false;
    p.EnableProgs = false;
    p.EnableInet = false;
    p.UseContent = false;
    p.EnableTraf = false;
    p.trafVal = 0;
    p.EnableTimeInet = false;
    p.TimeInetB = QTime(0, 0);
    p.TimeInetE = QTime(0, 0);
    p.DisTaskman = false;
    p.DisableMS = false;
    p.DisCP = false;
    p.DisTime = false;
    p.DisReg = false;
    p.DisRun = false;
    p.LockUSB = false;
    p.LockCD = false;
    p.LockDesktop = false;
    p.LockScreen = false;
    // A value-initialised grid holds only zeros, which means every hour is allowed.
    p.TimeGrid = ScheduleGrid{};
}

void loadRow(EditedPolicy& p, const UserPolicy& row)
{
    // FileList has no entry in kLists, so nothing in the row refills it. It is emptied here so it
    // cannot keep the previous account's items.
    p.FileList.clear();
    for (const SwitchField& field : kSwitches)
        p.*field.edited = row.*field.row;
    for (const TimeField& field : kTimes)
        p.*field.edited = toTime(row.*field.row);
    for (const ListField& field : kLists)
        p.*field.edited = TextToList(row.*field.row);
    // The order matters. setOtherAct runs last, so when both stored flags are true, OtherAct wins
    // and ShowMes is cleared.
    p.setShowMes(row.showMess);
    p.MesEdit = row.custMess;
    p.setOtherAct(row.otherActions);
    // QString::toInt gives 0 for text that is not a number. The result is clamped to the five
    // action indices 0..4, so for example "7" becomes 4.
    p.OtherActList = qBound(0, row.actions.toInt(), 4);
    const WeeklyTotal week = weeklyTotalFromText(row.totalWeek);
    p.WeekH = week.hours;
    p.WeekMin = week.minutes;
    TextToContent(row.inetContent, p.Content);
    // The stored limit is clamped to 0..INT_MAX before the cast, so a negative or huge value
    // cannot overflow the int.
    p.trafVal = static_cast<int>(qBound(0.0, row.trafLimit, 2147483647.0));
    p.TimeGrid = scheduleFromText(row.sheldueTime);
}

void loadProfileSettings(EditedPolicy& p, const ProfileSettings& stored)
{
    p.EnableStat = stored.enablestat;
    p.MakeScreens = stored.makescreen;
    p.ScreenPer = screenPeriodFromText(stored.screentime);
    p.ScreenDir = stored.screenpath;
}

QTime screenPeriodFromText(const QString& text)
{
    const int seconds = TimeTextToSeconds(text);
    // A QTime cannot hold a whole day or more, so zero, negative and out-of-range periods all
    // become 00:00. For example, 90 seconds gives 00:01:30.
    if (seconds <= 0 || seconds >= 24 * 3600)
        return QTime(0, 0);
    return QTime(0, 0).addSecs(seconds);
}

UserPolicy toRow(const EditedPolicy& p, const QString& account)
{
    // The row starts default-constructed. Every column the conversions below do not write keeps
    // its default value.
    UserPolicy row;
    row.names = account;
    for (const SwitchField& field : kSwitches)
        row.*field.row = p.*field.edited;
    for (const TimeField& field : kTimes)
        row.*field.row = toDateTime(p.*field.edited);
    for (const ListField& field : kLists)
        row.*field.row = ListToText(p.*field.edited);
    row.sheldueTime = scheduleToText(p.TimeGrid);
    row.showMess = p.ShowMes;
    row.custMess = p.MesEdit;
    // PicMess and DisabledFiles are always written empty. There is no control that feeds them.
    row.picMess = QString();
    row.otherActions = p.OtherAct;
    row.actions = QString::number(p.OtherActList);
    row.disabledFileTypes = ListToText(p.FileList);
    row.totalWeek = weeklyTotalToText({p.WeekH, p.WeekMin});
    row.disabledFiles = QString();
    row.inetContent = ContentToText(p.Content);
    row.disabledSites = ListToText(p.FileList);
    row.trafLimit = p.trafVal;
    return row;
}

}  // namespace keldrin::config
