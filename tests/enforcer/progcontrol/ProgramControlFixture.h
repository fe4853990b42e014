#pragma once

#include "enforcer/SubsystemContexts.h"
#include "enforcer/progcontrol/ProgramControl.h"
#include "tests/enforcer/core/EnforcerFixture.h"
#include "tests/support/FakeProgramControlServices.h"

namespace keldrin::test {

// The enforcer core with the program control on fake window, drive, screen and
// program-start services, on a profile whose Users row for "kid" the test sets.
class ProgramControlFixture : public EnforcerFixture, protected FakeProgramControlServices {
protected:
    ProgramControlFixture() : profile(createProfile()) {}

    // Sets columns of the kid's Users row ("EnableProgs=-1, EnabledProgs='a;'").
    void setPolicy(const QString& assignments)
    {
        dir.runSql(profile, QStringLiteral("UPDATE Users SET %1 WHERE Names='kid'").arg(assignments));
    }
    // Sets columns of the profile's main row.
    void setSettings(const QString& assignments)
    {
        dir.runSql(profile, QStringLiteral("UPDATE main SET %1").arg(assignments));
    }

    // Starts the enforcer with the program control, the policy as set so far.
    void start()
    {
        serv = makeEnforcer();
        auto subsystem = std::make_unique<enforcer::ProgramControl>(
            enforcer::programControlContext(*serv, platform, [this] { ++stopListenersCalls; }));
        control = subsystem.get();
        serv->addSubsystem(std::move(subsystem));
        serv->startUp();
    }
    // Loads the policy again after setPolicy (the reload variant).
    void reload() { serv->Reload(); }

    // The kid's APPLICATIONS rows matching `where`.
    int appRows(const QString& where = QStringLiteral("1=1"))
    {
        return countRows(QStringLiteral("select count(*) from APPLICATIONS where ") + where);
    }

    QString profile;
    int stopListenersCalls = 0;
    std::unique_ptr<Enforcer> serv;
    enforcer::ProgramControl* control = nullptr;
};

}  // namespace keldrin::test
