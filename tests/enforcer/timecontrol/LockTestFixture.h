#pragma once

#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TForm3.h"
#include "tests/enforcer/core/EnforcerFixture.h"

#include <memory>

namespace keldrin::test {

// The enforcer started on a profile whose policy has a message and a break
// length, with the lock window and the end actions made as the time control
// subsystem makes them.
class LockFixture : public EnforcerFixture {
protected:
    // `longBreak` goes into the DATETIME column as text ('00:15:00').
    void start(const QString& longBreak = QStringLiteral("00:15:00"))
    {
        const QString profile = createProfile();
        dir.runSql(profile, QStringLiteral("UPDATE Users SET CustMess='Time for a break', LongBreak='%1' "
                                           "WHERE Names='kid'")
                                .arg(longBreak));
        serv = startEnforcer();
        ASSERT_TRUE(serv->policy().hasPolicy());
        lockWindow = std::make_unique<TForm3>(serv->policy(), registry, dir.folder());
        endActions = std::make_unique<EndActions>(session, [this] { return activeUser; }, *lockWindow,
                                                  serv->diagnostics());
    }

    // Diagnostic lines written by the end actions.
    QStringList endActionLines() const
    {
        return serv->diagnostics().lines().filter(QStringLiteral("end action"));
    }

    bool activeUser = true;
    std::unique_ptr<TKDN_SERV> serv;
    std::unique_ptr<TForm3> lockWindow;
    std::unique_ptr<EndActions> endActions;
};

}  // namespace keldrin::test
