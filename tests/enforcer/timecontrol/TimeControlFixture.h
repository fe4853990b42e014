#pragma once

#include "enforcer/SubsystemContexts.h"
#include "enforcer/timecontrol/TimeControl.h"
#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/enforcer/core/EnforcerFixture.h"
#include "tests/support/FakeDesktopNotifications.h"

#include <QCoreApplication>

namespace keldrin::test {

// The enforcer with its time control on the fixture's program folder, showing
// on the fake desktop. Tests set the policy with setPolicy() before start(), then
// move the fake clock and call the handlers directly (no event loop runs, so no
// timer fires by itself).
class TimeControlFixture : public EnforcerFixture {
protected:
    TimeControlFixture() : profile(createProfile()) {}

    // Columns of kid's Users row, e.g. "EnableBreak=-1, PeriodBreak='01:00:00'".
    void setPolicy(const QString& assignments)
    {
        dir.runSql(profile, QStringLiteral("UPDATE Users SET %1 WHERE Names='kid'").arg(assignments));
    }

    // Loads the policy at the fake clock's now, with the time control registered.
    void start()
    {
        serv = makeEnforcer();
        auto subsystem =
            std::make_unique<enforcer::TimeControl>(enforcer::timeControlContext(*serv, desktop, notifications),
                                                    QStringLiteral("-test-%1").arg(QCoreApplication::applicationPid()));
        control = subsystem.get();
        serv->addSubsystem(std::move(subsystem));
        serv->startUp();
    }

    QString logPath() const { return logdb::userLogPath(dir.path(), QStringLiteral("kid")); }

    // Columns of kid's TIMELOGING row, e.g. "WORKINDAY='02:01', LASTWORKINDAY='2026-03-02'".
    void setTimeRow(const QString& assignments)
    {
        dir.runSql(logPath(), QStringLiteral("UPDATE TIMELOGING SET %1 WHERE username='kid'").arg(assignments));
    }

    // A column of kid's TIMELOGING row as the database holds it.
    Field timeRow(const QString& column)
    {
        Connection connection(clock);
        connection.open(logdb::connectionText(logPath()), OpenMode::ReadOnly);
        Query query(connection, QStringLiteral("select %1 from TIMELOGING where username='kid'").arg(column));
        query.open();
        return query.field(0);
    }

    // A date-time or duration column in the form "dd.mm.yyyy hh:nn:ss".
    QString timeRowText(const QString& column)
    {
        return timeRow(column).asDateTime().format(logdb::kTimeLogingPattern);
    }

    // Moves the fake clock (wall and monotonic) forward to `moment`.
    void advanceTo(const DateTime& moment)
    {
        clock.advanceMs(moment.totalMilliseconds() - clock.now().totalMilliseconds());
    }

    bool counting() { return serv->timers().accountingTimer.isActive(); }

    // One accounting tick `seconds` after the previous one (wall and monotonic).
    void tickAfter(int seconds)
    {
        clock.advanceSeconds(seconds);
        control->accountingTick();
    }
    QString workInDay() { return timeRow(QStringLiteral("WORKINDAY")).asDateTime().format(QStringLiteral("hh:nn:ss")); }
    qint64 workInWeek() { return timeRow(QStringLiteral("WORKINWEEK")).asInt(); }

    QString profile;
    FakeDesktopNotifications notifications;
    std::unique_ptr<Enforcer> serv;
    enforcer::TimeControl* control = nullptr;
};

}  // namespace keldrin::test
