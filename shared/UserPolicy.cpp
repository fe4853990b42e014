/*
 * Maps the columns of the profile tables onto the members of UserPolicy and ProfileSettings, and
 * reads a query row into those structs. usersColumns and mainColumns each hold one static table of
 * name, kind and member pointer. readRow walks a table in order, looks each column up in the query
 * by its name without brackets, and stores the field converted to the member's C++ type. The
 * tables are built on first use and have static storage, so the returned references stay valid for
 * the whole run.
 */
#include "shared/UserPolicy.h"

#include "platform/database/Query.h"

namespace keldrin {

const std::array<UsersColumn, kUsersColumnCount>& usersColumns()
{
    using P = UserPolicy;
    using K = ColumnKind;
    // The entry order is the column order the header promises, and moving an entry changes that
    // order for everything that walks the table. Each kind agrees with its member's type: Flag
    // with bool, Time with DateTime, Text and Memo with QString, Number with double.
    static const std::array<UsersColumn, kUsersColumnCount> columns = {{
        {QStringLiteral("[Names]"), K::Text, &P::names},
        {QStringLiteral("EnableTime"), K::Flag, &P::enableTime},
        {QStringLiteral("SheldueTime"), K::Memo, &P::sheldueTime},
        {QStringLiteral("EnableBreak"), K::Flag, &P::enableBreak},
        {QStringLiteral("PeriodBreak"), K::Time, &P::periodBreak},
        {QStringLiteral("LongBreak"), K::Time, &P::longBreak},
        {QStringLiteral("ShowMess"), K::Flag, &P::showMess},
        {QStringLiteral("CustMess"), K::Text, &P::custMess},
        {QStringLiteral("PicMess"), K::Text, &P::picMess},
        {QStringLiteral("OtherActions"), K::Flag, &P::otherActions},
        {QStringLiteral("Actions"), K::Text, &P::actions},
        {QStringLiteral("EnableTotalTime"), K::Flag, &P::enableTotalTime},
        {QStringLiteral("TotalTime"), K::Time, &P::totalTime},
        {QStringLiteral("EnableWeek"), K::Flag, &P::enableWeek},
        {QStringLiteral("DisabledFileTypes"), K::Memo, &P::disabledFileTypes},
        {QStringLiteral("TotalWeek"), K::Text, &P::totalWeek},
        {QStringLiteral("EnableBonus"), K::Flag, &P::enableBonus},
        {QStringLiteral("TimeForBonus"), K::Time, &P::timeForBonus},
        {QStringLiteral("EnableFolder"), K::Flag, &P::enableFolder},
        {QStringLiteral("DisabledFolders"), K::Memo, &P::disabledFolders},
        {QStringLiteral("DisabledFiles"), K::Text, &P::disabledFiles},
        {QStringLiteral("OtherFileOPer"), K::Flag, &P::otherFileOper},
        {QStringLiteral("EnableProgs"), K::Flag, &P::enableProgs},
        {QStringLiteral("EnabledProgs"), K::Memo, &P::enabledProgs},
        {QStringLiteral("DisabledProgs"), K::Memo, &P::disabledProgs},
        {QStringLiteral("EnableInet"), K::Flag, &P::enableInet},
        {QStringLiteral("EnableContentFilter"), K::Flag, &P::enableContentFilter},
        {QStringLiteral("InetContent"), K::Text, &P::inetContent},
        {QStringLiteral("EnabledSites"), K::Memo, &P::enabledSites},
        {QStringLiteral("DisabledSites"), K::Memo, &P::disabledSites},
        {QStringLiteral("AllowOnlySites"), K::Flag, &P::allowOnlySites},
        {QStringLiteral("ProgsForInet"), K::Memo, &P::progsForInet},
        {QStringLiteral("EnableTrafLimits"), K::Flag, &P::enableTrafLimits},
        {QStringLiteral("TrafLimit"), K::Number, &P::trafLimit},
        {QStringLiteral("EnableInetTIme"), K::Flag, &P::enableInetTime},
        {QStringLiteral("InetTimeBegin"), K::Time, &P::inetTimeBegin},
        {QStringLiteral("InetTimeEnd"), K::Time, &P::inetTimeEnd},
        {QStringLiteral("DisableTaskMan"), K::Flag, &P::disableTaskMan},
        {QStringLiteral("DisableMSCONFIG"), K::Flag, &P::disableMsconfig},
        {QStringLiteral("DisableCP"), K::Flag, &P::disableCp},
        {QStringLiteral("DisableTaskbar"), K::Flag, &P::disableTaskbar},
        {QStringLiteral("DisableRegedit"), K::Flag, &P::disableRegedit},
        {QStringLiteral("DisableRun"), K::Flag, &P::disableRun},
        {QStringLiteral("LockUSB"), K::Flag, &P::lockUsb},
        {QStringLiteral("LockDesktop"), K::Flag, &P::lockDesktop},
        {QStringLiteral("LockScreen"), K::Flag, &P::lockScreen},
        {QStringLiteral("LOCKCD"), K::Flag, &P::lockCd},
    }};
    return columns;
}

const std::array<MainColumn, kMainColumnCount>& mainColumns()
{
    using S = ProfileSettings;
    using K = ColumnKind;
    // Same layout as the Users table; "[password]" is the only bracketed name here.
    static const std::array<MainColumn, kMainColumnCount> columns = {{
        {QStringLiteral("[password]"), K::Text, &S::password},
        {QStringLiteral("hintpass"), K::Text, &S::hintpass},
        {QStringLiteral("enablestat"), K::Flag, &S::enablestat},
        {QStringLiteral("makescreen"), K::Flag, &S::makescreen},
        {QStringLiteral("screentime"), K::Text, &S::screentime},
        {QStringLiteral("screenpath"), K::Text, &S::screenpath},
    }};
    return columns;
}

namespace {

// A column name without the brackets a statement may put around it.
QString bare(const QString& name)
{
    // Only a leading "[" is tested, and the last character is then dropped without checking it. So
    // "[Names]" becomes "Names", and a name without a bracket is returned whole.
    return name.startsWith(QLatin1Char('[')) ? name.mid(1, name.size() - 2) : name;
}

template <typename Row, std::size_t N>
Row readRow(const Query& query, const std::array<ProfileColumn<Row>, N>& columns)
{
    Row row;
    for (const ProfileColumn<Row>& column : columns) {
        const Field field = query.field(bare(column.name));
        // std::visit calls the lambda with the member pointer's own type, and if constexpr picks
        // the Field conversion from that type alone. The column's kind plays no part in reading.
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<Value, bool>)
                    row.*member = field.asBool();
                else if constexpr (std::is_same_v<Value, DateTime>)
                    row.*member = field.asDateTime();
                else if constexpr (std::is_same_v<Value, double>)
                    row.*member = field.asFloat();
                else
                    row.*member = field.asText();
            },
            column.member);
    }
    return row;
}

}  // namespace

UserPolicy readUserPolicy(const Query& query)
{
    // The two readers differ only in the table they pass, and readRow deduces Row and N from it.
    return readRow(query, usersColumns());
}

ProfileSettings readProfileSettings(const Query& query)
{
    return readRow(query, mainColumns());
}

}  // namespace keldrin
