#pragma once

#include "shared/ContentCategories.h"
#include "shared/ScheduleFormat.h"
#include "shared/UserPolicy.h"

#include <QString>
#include <QStringList>
#include <QTime>

namespace keldrin::config {

// The policy being edited, as the main window's controls show it (with the
// profile-wide settings of the "Main settings" tab): one member per control
// (named after it), in control units (times of day, hours and
// minutes, list items, grid cells, button states). The window copies it into
// its controls and reads it back; loading, the new-account values and the
// encoding into a Users row live here.
struct EditedPolicy {
    // Main settings, group "Other": the profile-wide settings of table main
    bool EnableStat = false;
    bool MakeScreens = false;
    QTime ScreenPer{0, 0};
    QString ScreenDir;
    // Work Time
    bool EnableTime = true;
    ScheduleGrid TimeGrid{};
    bool EnableBreak = false;
    QTime TimeBreak{0, 0};
    QTime LongBreak{0, 0};
    bool ShowMes = true;  // radio "Show message and lock screen"
    QString MesEdit;
    bool OtherAct = false;  // radio "Other actions"
    int OtherActList = 0;  // 0 Log off, 1 Restart, 2 Shutdown, 3 Hibernate, 4 Lock PC
    bool InAday = false;
    QTime InADayH{0, 0};
    bool AtWeek = false;
    int WeekH = 0;
    int WeekMin = 0;
    bool EnableWeekend = false;
    QTime TimeBonus{0, 0};
    // Folders && Files
    bool EnableFolders = false;
    QStringList FolderList;
    QStringList FileList;  // hidden; nothing fills it
    bool EnableDenyAll = false;
    // Programs && Games
    bool EnableProgs = false;
    QStringList ProgsList;
    QStringList ProgsDenyList;
    // Internet
    bool EnableInet = false;
    bool UseContent = false;
    ContentState Content{};  // the content filter editor's buttons B1..B8, Add
    QStringList ProgsInetList;
    QStringList InetWhiteList;
    bool UseSites = false;
    bool EnableTraf = false;
    int trafVal = 0;
    bool EnableTimeInet = false;
    QTime TimeInetB{0, 0};
    QTime TimeInetE{0, 0};
    // Other
    bool DisTaskman = false;
    bool DisableMS = false;
    bool DisCP = false;
    bool DisTime = false;
    bool DisReg = false;
    bool DisRun = false;
    bool LockUSB = false;
    bool LockCD = false;
    bool LockDesktop = false;
    bool LockScreen = false;

    friend bool operator==(const EditedPolicy&, const EditedPolicy&) = default;

    // Chooses one of the two action radio buttons, or clears one: choosing a
    // radio button clears the other; clearing one leaves the other as it is.
    void setShowMes(bool chosen);
    void setOtherAct(bool chosen);
};

// Sets the values of an account without a row, in this order: EnableTime and
// EnableBreak ticked, "Break every" 01:00, "Show message and lock screen"
// chosen with "Computer is locked by Keldrin", every list emptied, "Other
// actions" cleared with "Log off", every other check box cleared, times 00:00,
// numbers 0, and the grid all allowed. "Pause long" and the content categories
// keep their values (the previous account's or a preset's).
void loadNewAccountValues(EditedPolicy& policy);

// Sets every control from the account's row: each list emptied and filled with
// the row's items, the grid rebuilt from the schedule text, the content
// categories named by the text set (the others keep their state), the radio
// buttons set ShowMess first and OtherActions second (so "Other actions" wins
// when both are true), the weekly total split into hours and minutes.
void loadRow(EditedPolicy& policy, const UserPolicy& row);

// Sets the profile-wide controls from table main of an opened profile.
void loadProfileSettings(EditedPolicy& policy, const ProfileSettings& stored);

// The screenshot period of a stored screentime text (any hours:minutes[:seconds]
// text the enforcer reads); 00:00 when it does not parse or exceeds a day.
QTime screenPeriodFromText(const QString& text);

// The Users row of `account` that the controls stand for: every column from its
// control, the grid, lists, weekly total and content categories encoded in the
// profile's formats; PicMess and DisabledFiles empty, DisabledFileTypes and
// DisabledSites from the hidden list.
UserPolicy toRow(const EditedPolicy& policy, const QString& account);

}  // namespace keldrin::config
