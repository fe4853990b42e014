#pragma once

#include "platform/DateTime.h"

#include <QString>

#include <array>
#include <variant>

namespace keldrin {

class Query;

// One account's row of the profile table Users, the account's policy, as typed
// values: a flag is a bool, a time a DateTime whose time of day is the duration,
// a text or memo a QString, the number a double. Members are named after their
// columns. A default policy is what a missing row reads as: every flag false,
// every time day zero, every text empty, the number 0.
struct UserPolicy {
    QString names;
    bool enableTime = false;
    QString sheldueTime;
    bool enableBreak = false;
    DateTime periodBreak;
    DateTime longBreak;
    bool showMess = false;
    QString custMess;
    QString picMess;
    bool otherActions = false;
    QString actions;  // the index of the chosen end action as a decimal text ("0" log off .. "4" lock)
    bool enableTotalTime = false;
    DateTime totalTime;
    bool enableWeek = false;
    QString disabledFileTypes;
    QString totalWeek;
    bool enableBonus = false;
    DateTime timeForBonus;
    bool enableFolder = false;
    QString disabledFolders;
    QString disabledFiles;
    bool otherFileOper = false;
    bool enableProgs = false;
    QString enabledProgs;
    QString disabledProgs;
    bool enableInet = false;
    bool enableContentFilter = false;
    QString inetContent;
    QString enabledSites;
    QString disabledSites;
    bool allowOnlySites = false;
    QString progsForInet;
    bool enableTrafLimits = false;
    double trafLimit = 0.0;
    bool enableInetTime = false;
    DateTime inetTimeBegin;
    DateTime inetTimeEnd;
    bool disableTaskMan = false;
    bool disableMsconfig = false;
    bool disableCp = false;
    bool disableTaskbar = false;
    bool disableRegedit = false;
    bool disableRun = false;
    bool lockUsb = false;
    bool lockDesktop = false;
    bool lockScreen = false;
    bool lockCd = false;

    friend bool operator==(const UserPolicy&, const UserPolicy&) = default;
};

// The profile's settings: the single row of the table main.
struct ProfileSettings {
    QString password;  // a salted hash, or a legacy plain text (see ProfilePassword.h)
    QString hintpass;
    bool enablestat = false;
    bool makescreen = false;
    QString screentime;  // the screenshot period, hours:minutes:seconds
    QString screenpath;  // the folder of the screenshots

    friend bool operator==(const ProfileSettings&, const ProfileSettings&) = default;
};

// How a column's value is stored and written.
enum class ColumnKind {
    Flag,  // -1 / 0
    Time,  // a time text the engine turns into a date-time
    Text,  // a quoted single-line text
    Memo,  // a quoted text of any length
    Number,  // a quoted decimal text
};

// One column of a profile table: its name as the write statements spell it, its
// kind, and the member that holds it.
template <typename Row>
struct ProfileColumn {
    using Member = std::variant<bool Row::*, DateTime Row::*, QString Row::*, double Row::*>;
    QString name;
    ColumnKind kind;
    Member member;
};

using UsersColumn = ProfileColumn<UserPolicy>;
using MainColumn = ProfileColumn<ProfileSettings>;

constexpr std::size_t kUsersColumnCount = 47;
constexpr std::size_t kMainColumnCount = 6;

// The columns of Users in the order of the write statements ("[Names]" first,
// "EnableInetTIme" 35th, "LOCKCD" last): the one table of the policy's columns.
const std::array<UsersColumn, kUsersColumnCount>& usersColumns();
// The columns of main in the order of its insert statement.
const std::array<MainColumn, kMainColumnCount>& mainColumns();

// The row a "select * from users ..." / "select * from main" query stands on,
// each column found by name without regard to letter case or brackets. A query
// with no row gives the default values. Throws DatabaseError when the result
// lacks a column.
UserPolicy readUserPolicy(const Query& query);
ProfileSettings readProfileSettings(const Query& query);

}  // namespace keldrin
