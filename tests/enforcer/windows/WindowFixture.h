#pragma once

#include "enforcer/SubsystemContexts.h"
#include "enforcer/timecontrol/TimeControl.h"
#include "enforcer/windows/EnforcerWindow.h"
#include "tests/enforcer/core/EnforcerFixture.h"
#include "tests/support/FakeDesktopNotifications.h"

#include <QCoreApplication>

#include <memory>

namespace keldrin::test {

// The enforcer with its real windows and its time control, wired as the
// program wires them, on a profile whose policy has a message and a break length.
class WindowFixture : public EnforcerFixture {
protected:
    // `longBreak` goes into the DATETIME column as text ('00:15:00'); `more`
    // sets further columns ("EnableTotalTime=-1, ...").
    void start(const QString& longBreak = QStringLiteral("00:15:00"), const QString& more = {})
    {
        const QString profile = createProfile();
        dir.runSql(profile,
                   QStringLiteral("UPDATE Users SET CustMess='Time for a break', LongBreak='%1'%2 "
                                  "WHERE Names='kid'")
                       .arg(longBreak, more.isEmpty() ? QString() : QStringLiteral(", ") + more));
        serv = makeEnforcer();
        window = std::make_unique<enforcer::EnforcerWindow>(*serv, registry, dir.folder());
        auto subsystem =
            std::make_unique<enforcer::TimeControl>(enforcer::timeControlContext(*serv, *window, notifications),
                                                    QStringLiteral("-test-%1").arg(QCoreApplication::applicationPid()));
        control = subsystem.get();
        QObject::connect(window.get(), &enforcer::EnforcerWindow::endActionRequested, window.get(),
                         [this](int code) { control->endActions().PerformEndAction(code); });
        serv->addSubsystem(std::move(subsystem));
        window->startUp();
        ASSERT_TRUE(serv->policy().hasRow);
    }

    enforcer::LockWindow& lockWindow() { return window->lockWindow(); }
    enforcer::EndActions& endActions() { return control->endActions(); }

    FakeDesktopNotifications notifications;
    std::unique_ptr<Enforcer> serv;
    std::unique_ptr<enforcer::EnforcerWindow> window;
    enforcer::TimeControl* control = nullptr;
};

}  // namespace keldrin::test
