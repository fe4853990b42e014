/*
 * Builds the enforcer core on a temporary program folder with a fake clock, accounts, shell,
 * session and registry, then reads back what it wrote to the kid's log. The constructor selects
 * profile KIDS in the settings key. Tests then create the profile file, make or start the
 * enforcer, and count rows of Log/Log_kid.mdb through a fresh read-only connection each time.
 */
#include "tests/enforcer/core/EnforcerFixture.h"

#include "platform/database/Connection.h"
#include "platform/database/JetDialect.h"
#include "platform/database/Query.h"
#include "shared/LogDatabaseFormat.h"

#include <QFile>

namespace keldrin::test {

// registry is declared after dir in the fixture, so the folder already exists when its Registry
// path is taken.
EnforcerFixture::EnforcerFixture() : registry(dir.file(QStringLiteral("Registry")), QStringLiteral("kid"))
{
    writeSettings(QStringLiteral("KIDS"));
}

void EnforcerFixture::writeSettings(const QString& profileName, const QString& extraLines)
{
    dir.writeMachineHive(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n"
                                        "\"ProfileList_Text\"=\"%1\"\n%2\n")
                             .arg(profileName, extraLines));
}

QString EnforcerFixture::createProfile(const QString& name, const QString& password)
{
    const QString path = dir.createProfile(name);
    // jetQuoted keeps the password, whether plain text or hash, inside one SQL literal. A
    // screentime of 00:10:00 later shows up as a 600000 ms screenshot interval, and the kid row
    // gets the schedule ';00=0;10=1' and two allowed sites.
    dir.runSql(path,
               QStringLiteral("INSERT INTO main (password, hintpass, enablestat, makescreen, screentime, screenpath) "
                              "VALUES (%1, '', 0, -1, '00:10:00', '');"
                              "INSERT INTO Users (Names, EnableTime, EnabledSites, SheldueTime, EnableInet) "
                              "VALUES ('kid', -1, 'shop.test;school.test;', ';00=0;10=1', 0);")
                   .arg(jetQuoted(password)));
    return path;
}

void EnforcerFixture::touchProfile(const QString& path, int secondsAhead)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The new time comes from the fake clock, not the system's, so the enforcer running on that
    // same clock sees the file as changed.
    ASSERT_TRUE(
        file.setFileTime(clock.now().addSeconds(secondsAhead).toQDateTime(), QFileDevice::FileModificationTime));
}

std::unique_ptr<enforcer::Enforcer> EnforcerFixture::startEnforcer()
{
    auto enforcer = makeEnforcer();
    enforcer->startUp();
    return enforcer;
}

std::unique_ptr<enforcer::Enforcer> EnforcerFixture::makeEnforcer()
{
    // The callbacks capture this, so the fixture must outlive the enforcer. Echoed lines collect
    // in echoed and shown errors in shownErrors.
    enforcer::EnforcerEnvironment environment{dir.folder(),
                                              clock,
                                              accounts,
                                              registry,
                                              shell,
                                              session,
                                              [this](const QString& line) { echoed.append(line); },
                                              [this](const QString& text) { shownErrors.append(text); },
                                              guardCounters};
    return std::make_unique<enforcer::Enforcer>(std::move(environment));
}

int EnforcerFixture::countRows(const QString& sqlCountStatement)
{
    const QString path = logdb::userLogPath(dir.path(), QStringLiteral("kid"));
    // -1 tells a missing log file apart from a log with no matching rows.
    if (!QFile::exists(path))
        return -1;
    Connection connection(clock);
    connection.open(logdb::connectionText(path), OpenMode::ReadOnly);
    Query query(connection, sqlCountStatement);
    query.open();
    return static_cast<int>(query.field(0).asInt());
}

int EnforcerFixture::countEvents(const QString& message, const QString& action)
{
    // The message and action are pasted into the SQL unescaped, so they must contain no quote.
    return countRows(
        QStringLiteral("select count(*) from mainlogbase where username='kid' and message='%1' and action='%2'")
            .arg(message, action));
}

}  // namespace keldrin::test
