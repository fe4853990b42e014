/*
 * Converts one account's policy between the editor's form, EditedPolicy with one field per window
 * control, and the stored row, UserPolicy. loadNewAccountValues fills the defaults for an account
 * without a row. loadRow reads a row in, parsing its text fields into lists, the schedule grid,
 * the weekly total and the content states. toRow writes everything back under a given account
 * name. Times of day travel as DateTime values of which only the time part is read, and ShowMes
 * and OtherAct pass through setters that never leave both true.
 */
#include "config/window/EditedPolicy.h"

#include "shared/PolicyList.h"
#include "shared/WeeklyTotal.h"

namespace keldrin::config {

namespace {

// Only hour, minute and second are passed, so the milliseconds of the QTime are dropped.
DateTime toDateTime(const QTime& time)
{
    return DateTime::fromTime(time.hour(), time.minute(), time.second());
}

// Only the time part is kept, so any date the stored value carries is lost on the way in.
QTime toTime(const DateTime& value)
{
    return value.timePart().time();
}

}  // namespace

// Choosing the message clears OtherAct, but clearing it leaves OtherAct alone. Both may be false,
// yet these setters never leave both true.
void EditedPolicy::setShowMes(bool chosen)
{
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
    // Runs before setOtherAct(false) below, which then leaves ShowMes true, so a new account
    // starts with the lock message chosen.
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
    p.TimeGrid = ScheduleGrid{};
}

void loadRow(EditedPolicy& p, const UserPolicy& row)
{
    p.InetWhiteList.clear();
    p.ProgsList.clear();
    p.ProgsDenyList.clear();
    p.ProgsInetList.clear();
    p.FolderList.clear();
    p.FileList.clear();

    p.EnableTime = row.enableTime;
    p.EnableBreak = row.enableBreak;
    p.TimeBreak = toTime(row.periodBreak);
    p.LongBreak = toTime(row.longBreak);
    // Order matters: when the row has both showMess and otherActions true, setOtherAct runs second
    // and clears ShowMes, so the other action wins.
    p.setShowMes(row.showMess);
    p.MesEdit = row.custMess;
    p.setOtherAct(row.otherActions);
    // QString::toInt gives 0 for text that is not a number, and the bound keeps the index in 0..4:
    // "abc" gives 0 and "7" gives 4.
    p.OtherActList = qBound(0, row.actions.toInt(), 4);
    p.InAday = row.enableTotalTime;
    p.InADayH = toTime(row.totalTime);
    p.AtWeek = row.enableWeek;
    p.UseSites = row.allowOnlySites;
    const WeeklyTotal week = weeklyTotalFromText(row.totalWeek);
    p.WeekH = week.hours;
    p.WeekMin = week.minutes;
    p.EnableWeekend = row.enableBonus;
    p.TimeBonus = toTime(row.timeForBonus);
    p.EnableFolders = row.enableFolder;
    p.FolderList = TextToList(row.disabledFolders);
    p.EnableDenyAll = row.otherFileOper;
    p.EnableProgs = row.enableProgs;
    p.ProgsList = TextToList(row.enabledProgs);
    p.ProgsDenyList = TextToList(row.disabledProgs);
    p.EnableInet = row.enableInet;
    p.UseContent = row.enableContentFilter;
    // Fills p.Content in place from the row's text rather than returning a value.
    TextToContent(row.inetContent, p.Content);
    p.ProgsInetList = TextToList(row.progsForInet);
    p.InetWhiteList = TextToList(row.enabledSites);
    p.EnableTraf = row.enableTrafLimits;
    // The limit is clamped into the int range before the cast, so -5.0 becomes 0 and 3e9 becomes
    // 2147483647 rather than an out-of-range conversion.
    p.trafVal = static_cast<int>(qBound(0.0, row.trafLimit, 2147483647.0));
    p.EnableTimeInet = row.enableInetTime;
    p.TimeInetB = toTime(row.inetTimeBegin);
    p.TimeInetE = toTime(row.inetTimeEnd);
    p.DisTaskman = row.disableTaskMan;
    p.DisableMS = row.disableMsconfig;
    p.DisCP = row.disableCp;
    p.DisTime = row.disableTaskbar;
    p.DisReg = row.disableRegedit;
    p.DisRun = row.disableRun;
    p.LockUSB = row.lockUsb;
    p.LockCD = row.lockCd;
    p.LockDesktop = row.lockDesktop;
    p.LockScreen = row.lockScreen;
    p.TimeGrid = scheduleFromText(row.sheldueTime);
}

// Builds a fresh row in which picMess and disabledFiles are always written empty. OtherActList
// goes out as decimal text, which loadRow bounds again on the way back.
UserPolicy toRow(const EditedPolicy& p, const QString& account)
{
    UserPolicy row;
    row.names = account;
    row.enableTime = p.EnableTime;
    row.sheldueTime = scheduleToText(p.TimeGrid);
    row.enableBreak = p.EnableBreak;
    row.periodBreak = toDateTime(p.TimeBreak);
    row.longBreak = toDateTime(p.LongBreak);
    row.showMess = p.ShowMes;
    row.custMess = p.MesEdit;
    row.picMess = QString();
    row.otherActions = p.OtherAct;
    row.actions = QString::number(p.OtherActList);
    row.enableTotalTime = p.InAday;
    row.totalTime = toDateTime(p.InADayH);
    row.enableWeek = p.AtWeek;
    row.disabledFileTypes = ListToText(p.FileList);
    row.totalWeek = weeklyTotalToText({p.WeekH, p.WeekMin});
    row.enableBonus = p.EnableWeekend;
    row.timeForBonus = toDateTime(p.TimeBonus);
    row.enableFolder = p.EnableFolders;
    row.disabledFolders = ListToText(p.FolderList);
    row.disabledFiles = QString();
    row.otherFileOper = p.EnableDenyAll;
    row.enableProgs = p.EnableProgs;
    row.enabledProgs = ListToText(p.ProgsList);
    row.disabledProgs = ListToText(p.ProgsDenyList);
    row.enableInet = p.EnableInet;
    row.enableContentFilter = p.UseContent;
    row.inetContent = ContentToText(p.Content);
    row.enabledSites = ListToText(p.InetWhiteList);
    row.disabledSites = ListToText(p.FileList);
    row.allowOnlySites = p.UseSites;
    row.progsForInet = ListToText(p.ProgsInetList);
    row.enableTrafLimits = p.EnableTraf;
    row.trafLimit = p.trafVal;
    row.enableInetTime = p.EnableTimeInet;
    row.inetTimeBegin = toDateTime(p.TimeInetB);
    row.inetTimeEnd = toDateTime(p.TimeInetE);
    row.disableTaskMan = p.DisTaskman;
    row.disableMsconfig = p.DisableMS;
    row.disableCp = p.DisCP;
    row.disableTaskbar = p.DisTime;
    row.disableRegedit = p.DisReg;
    row.disableRun = p.DisRun;
    row.lockUsb = p.LockUSB;
    row.lockDesktop = p.LockDesktop;
    row.lockScreen = p.LockScreen;
    row.lockCd = p.LockCD;
    return row;
}

}  // namespace keldrin::config
