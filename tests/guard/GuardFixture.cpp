/*
 * Builds the guard service on fakes for each test. The constructor registers the kid and parent
 * accounts, creates the profile KIDS, writes a machine hive naming it as the profile list, creates
 * an empty enforcer file and gives kid a default row. startGuard opens the state folder and starts
 * the service; runSeconds and stopGuard use the service it creates, so they need startGuard first.
 * events reads the log from guard.db in the same state folder the service was given.
 */
#include "tests/guard/GuardFixture.h"

#include "guard/StateFolder.h"
#include "tests/guard/GuardEventNames.h"


namespace keldrin::test {

GuardFixture::GuardFixture()
    : stateFolder_(stateRoot_.filePath(QStringLiteral("state"))),
      diagnostics_(clock_, [this](const QString& line) { diagnosticLines_.append(line); })
{
    accounts_.add(kKid, kKidUid);
    accounts_.add(kParent, kParentUid);
    program_.createProfile(QStringLiteral("KIDS"));
    program_.writeMachineHive(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\r\n"
                                             "\"ProfileList_Text\"=\"KIDS\"\r\n"));
    QFile enforcer(enforcerPath());
    enforcer.open(QIODevice::WriteOnly);
    // Mode 0705: the owner may read, write and run the file, others may read and run it, and the
    // group gets nothing.
    enforcer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    setKidPolicy(QStringLiteral("Actions = '0'"));
}

GuardFixture::~GuardFixture()
{
    // A test may end without startGuard, or after stopGuard reset the pointer, so the service is
    // stopped only when one exists.
    if (service_)
        service_->stop();
}

void GuardFixture::setKidPolicy(const QString& columns)
{
    const QString profile = program_.file(QStringLiteral("Profile/KIDS.kdn"));
    // The old row is always deleted first, so a repeated call replaces the row instead of adding a
    // second one.
    program_.runSql(profile, QStringLiteral("DELETE FROM Users WHERE Names = 'kid'"));
    if (columns.isEmpty())
        return;
    QStringList names{QStringLiteral("Names")};
    QStringList values{QStringLiteral("'kid'")};
    // Pairs are split at each comma and then at the first '='; for example "Actions = '0',
    // EnableInet = -1" gives the columns Names, Actions, EnableInet with the values 'kid', '0',
    // -1.
    for (const QString& pair : columns.split(QLatin1Char(','))) {
        names.append(pair.section(QLatin1Char('='), 0, 0).trimmed());
        values.append(pair.section(QLatin1Char('='), 1).trimmed());
    }
    program_.runSql(profile, QStringLiteral("INSERT INTO Users (%1) VALUES (%2)")
                                 .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
}

void GuardFixture::startGuard()
{
    const guard::GuardServices services{clock_, login_, processes_, accounts_, starter_, &web_};
    QString error;
    std::unique_ptr<guard::StateFolder> state = guard::StateFolder::open(stateFolder_, &error);
    ASSERT_NE(state, nullptr) << error.toStdString();
    service_ = std::make_unique<guard::GuardService>(program_.folder(), std::move(state), services, diagnostics_);
    ASSERT_TRUE(service_->start(&error)) << error.toStdString();
}

void GuardFixture::stopGuard()
{
    service_->stop();
    service_.reset();
}

void GuardFixture::runSeconds(int seconds)
{
    for (int i = 0; i < seconds; ++i) {
        clock_.advanceSeconds(1);
        service_->tick();
    }
}

void GuardFixture::addEnforcer(ProcessId pid, quint32 uid)
{
    // Once the service runs, its own enforcer path is used, so the fake process matches the
    // program the guard checks.
    processes_.add(ProcessRecord{pid, uid, uid, 'S', service_ ? service_->enforcerPath() : enforcerPath()},
                   {{QStringLiteral("DISPLAY"), QStringLiteral(":0.0")}});
}

QStringList GuardFixture::events() const
{
    return guardEventNames(stateFolder_ + QStringLiteral("/guard.db"));
}

}  // namespace keldrin::test
