#pragma once

#include "guard/WebTrafficControl.h"
#include "guard/webfilter/AccountWebPolicy.h"
#include "guard/webfilter/ListenerProcess.h"
#include "guard/webfilter/WebRedirectTable.h"
#include "shared/UserPolicy.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace keldrin {
class RuleLists;
}

namespace keldrin::guard {

// The guard's web filter for restricted accounts, whatever their own programs
// do: the packet filter rules of WebRedirectTable send the accounts' web
// connections to the transparent listener (the program keldrin-webfilter, a
// ListenerProcess run as its own system account), which judges each by the
// account's policy and counts its traffic in the state folder.
//
// An account's web traffic is filtered while its row switches the internet
// filter on (EnableInet); its rule files (Profile/b1..b8, OwnContent.rules,
// as the row selects them) are read here, as root, and handed to the listener
// with the rest of the policy. They are read again when they change (checked
// every kRuleCheckMs).
//
// Lives on the guard's main thread.
class WebTrafficGuard final : public QObject, public WebTrafficControl {
public:
    static constexpr quint16 kDefaultListenerPort = 971;
    static inline const QString kFilterAccount = QStringLiteral("keldrin-filter");
    static inline const QString kListenerProgram = QStringLiteral("keldrin-webfilter");
    static inline const QString kStateSubfolder = QStringLiteral("webfilter");
    static constexpr int kRuleCheckMs = 5000;

    struct Settings {
        QString programFolder;  // its Profile folder holds the rule files
        QString stateFolder;  // the guard's; the listener's counts go to its kStateSubfolder
        QString listenerProgram;  // empty: kListenerProgram beside the running executable
        // The listener's account: the system account kFilterAccount, or these
        // ids where given (tests).
        std::optional<uid_t> filterUid;
        std::optional<gid_t> filterGid;
        quint16 listenerPort = kDefaultListenerPort;
        // Where diagnostic lines go (the listener's refusals among them);
        // empty: standard error.
        std::function<void(const QString& line)> report;
    };

    explicit WebTrafficGuard(Settings settings);
    // Leaves the rules in place (see stop()) and ends the listener.
    ~WebTrafficGuard() override;

    // Installs the rules (replacing any a crashed run left) and starts the
    // listener. False with the reason when the listener's account or folder
    // cannot be had or the rules cannot be installed; a listener that does not
    // start is reported and tried again, the rules staying (connections are
    // refused meanwhile).
    bool start(QString* error) override;
    // The accounts to filter: those whose policy has EnableInet; an empty list
    // (or none with it) frees everyone. Takes effect at once for new
    // connections; running connections that the new policy refuses end. The
    // same accounts and policies again change nothing.
    void setRestrictedAccounts(const QList<WebRestriction>& accounts) override;
    // Removes the rules and ends the listener (a clean stop). A crash of the
    // guard leaves the rules, so restricted accounts' web connections are
    // refused until it runs again (fails closed).
    void stop() override;

    uid_t filterUid() const { return filterUid_; }
    // The listener's process id (0 while none runs).
    qint64 listenerProcessId() const;

private:
    bool prepareStateFolder(QString* error);
    AccountWebPolicy webPolicy(const WebRestriction& account);
    QList<AccountWebPolicy> currentPolicies();
    void sendPolicies();
    void apply(const QList<AccountWebPolicy>& policies);
    void checkRuleFiles();
    void report(const QString& line) const;

    Settings settings_;
    uid_t filterUid_ = 0;
    gid_t filterGid_ = 0;
    std::unique_ptr<WebRedirectTable> table_;
    std::unique_ptr<ListenerProcess> listener_;
    QList<WebRestriction> accounts_;
    QList<AccountWebPolicy> policies_;
    std::map<QString, std::unique_ptr<RuleLists>> ruleLists_;  // per account name
    QTimer ruleCheck_;
    bool started_ = false;
    bool applied_ = false;  // policies_ are in force (listener and rules)
};

}  // namespace keldrin::guard
