#pragma once

#include "platform/os/Accounts.h"
#include "platform/os/Shell.h"

#include <QString>
#include <QStringList>

namespace keldrin::test {

// Accounts whose answers the test sets.
class FakeAccounts final : public Accounts {
public:
    explicit FakeAccounts(QString user = QStringLiteral("kid"), QString lastLoggedOn = QStringLiteral("kid"))
        : user_(std::move(user)), lastLoggedOn_(std::move(lastLoggedOn))
    {}

    QString processUserName() const override { return user_; }
    QString lastLoggedOnUser() const override { return lastLoggedOn_; }
    void setLastLoggedOn(const QString& name) { lastLoggedOn_ = name; }

private:
    QString user_;
    QString lastLoggedOn_;
};

// A shell that records what it was asked to open.
class FakeShell final : public Shell {
public:
    bool open(const QString& target) override
    {
        opened.append(target);
        return true;
    }
    QStringList opened;
};

}  // namespace keldrin::test

#include "platform/os/Session.h"

namespace keldrin::test {

// A session that records the requests made of it; never touches the real system.
// `refuse` makes requests return false; failLater() plays the system refusing
// a request after it was handed over.
class FakeSession final : public Session {
public:
    bool logOff() override { return record(QStringLiteral("logOff")); }
    bool reboot() override { return record(QStringLiteral("reboot")); }
    bool powerOff() override { return record(QStringLiteral("powerOff")); }
    bool suspend() override { return record(QStringLiteral("suspend")); }
    bool lock() override { return record(QStringLiteral("lock")); }
    std::optional<bool> isInFront() const override { return inFront; }
    void setRequestFailedHandler(RequestFailed handler) override { failedHandler = std::move(handler); }

    void failLater(SessionRequest request, const QString& error = QStringLiteral("refused"))
    {
        if (failedHandler)
            failedHandler(request, error);
    }

    QStringList requests;
    std::optional<bool> inFront;  // unknown: the accounts decide who is active
    bool refuse = false;
    RequestFailed failedHandler;

private:
    bool record(const QString& request)
    {
        requests.append(request);
        return !refuse;
    }
};

}  // namespace keldrin::test
