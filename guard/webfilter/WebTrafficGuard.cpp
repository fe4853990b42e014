/*
 * Ties web filtering together: the nftables table, the listener child process, and the rule lists
 * kept per account. start resolves the filter account, prepares its state subfolder, installs the
 * table, starts the listener and sends the policies. setRestrictedAccounts and a timer every
 * kRuleCheckMs both rebuild each account's AccountWebPolicy from its row and rule files. apply
 * hands the result to the listener and the table only when it differs from the last list applied.
 * stop removes the table, ends the listener and clears started_ and applied_, so a later start
 * applies again.
 */
#include "guard/webfilter/WebTrafficGuard.h"

#include "shared/webfilter/RuleFile.h"
#include "shared/webfilter/RuleLists.h"
#include "platform/ProgramFolder.h"
#include "shared/PolicyList.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace keldrin::guard {

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

WebTrafficGuard::WebTrafficGuard(Settings settings) : settings_(std::move(settings))
{
    if (settings_.listenerProgram.isEmpty())
        settings_.listenerProgram = ProgramFolder::ofRunningExecutable().file(kListenerProgram);
    ruleCheck_.setInterval(kRuleCheckMs);
    // The timer is connected here but started only at the end of start. Its slot calls apply,
    // which dereferences table_ and listener_, and those exist only by then.
    connect(&ruleCheck_, &QTimer::timeout, this, &WebTrafficGuard::checkRuleFiles);
}

WebTrafficGuard::~WebTrafficGuard()
{
    if (listener_)
        listener_->stop();
}

void WebTrafficGuard::report(const QString& line) const
{
    if (settings_.report)
        settings_.report(line);
    else
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

qint64 WebTrafficGuard::listenerProcessId() const
{
    return listener_ && listener_->isRunning() ? listener_->processId() : 0;
}

bool WebTrafficGuard::start(QString* error)
{
    // Both ids must be given to skip the lookup; one alone falls back to the passwd entry.
    if (settings_.filterUid && settings_.filterGid) {
        filterUid_ = *settings_.filterUid;
        filterGid_ = *settings_.filterGid;
    } else {
        const passwd* account = ::getpwnam(kFilterAccount.toLocal8Bit().constData());
        if (account == nullptr) {
            *error = QStringLiteral("the system account %1 is missing (see the README)").arg(kFilterAccount);
            return false;
        }
        filterUid_ = account->pw_uid;
        filterGid_ = account->pw_gid;
    }
    // Uid or gid 0 is refused whichever way the ids were found.
    if (filterUid_ == 0 || filterGid_ == 0) {
        *error = QStringLiteral("the web filter's account must not be root");
        return false;
    }
    if (!prepareStateFolder(error))
        return false;

    // If install fails, start returns false with started_ still false, so sendPolicies stays a
    // no-op.
    table_ = std::make_unique<WebRedirectTable>(settings_.listenerPort, filterUid_);
    if (!table_->install(error))
        return false;
    started_ = true;
    ListenerProcess::Settings process;
    process.program = settings_.listenerProgram;
    process.stateFolder = joinPath(settings_.stateFolder, kStateSubfolder);
    process.uid = filterUid_;
    process.gid = filterGid_;
    process.port = settings_.listenerPort;
    listener_ = std::make_unique<ListenerProcess>(process, [this](const QString& line) { report(line); });
    QString listenerError;
    // A listener that fails to start is only reported: start still returns true and the table
    // stays installed.
    if (!listener_->start(&listenerError))
        report(listenerError);
    // Accounts handed over before start were already stored in accounts_, so this is where they
    // take effect.
    sendPolicies();
    ruleCheck_.start();
    return true;
}

// The listener's folder in the state folder, owned by its account. The state
// folder is root's alone, so what stands there was put by root; anything but
// a folder is moved aside all the same, never followed.
bool WebTrafficGuard::prepareStateFolder(QString* error)
{
    const QByteArray state = QFile::encodeName(settings_.stateFolder);
    // The later calls work relative to this descriptor, so they all act on the one folder it
    // opened, whatever its path later points to.
    const int parent = ::open(state.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        *error = QStringLiteral("cannot open the state folder %1: %2").arg(settings_.stateFolder, errnoText());
        return false;
    }
    const QByteArray name = QFile::encodeName(kStateSubfolder);
    struct ::stat status {};
    // With AT_SYMLINK_NOFOLLOW a symlink counts as "not a folder" and is renamed to the name plus
    // ".moved-" and the current seconds since the epoch. A failed rename is ignored; the
    // O_DIRECTORY | O_NOFOLLOW openat below then fails, and start returns false.
    if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode)) {
        const QByteArray aside = name + ".moved-" + QByteArray::number(QDateTime::currentSecsSinceEpoch());
        ::renameat(parent, name.constData(), parent, aside.constData());
    }
    // EEXIST is accepted, so a folder left by an earlier run is reused.
    if (::mkdirat(parent, name.constData(), 0755) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot make %1 in the state folder: %2").arg(kStateSubfolder, errnoText());
        ::close(parent);
        return false;
    }
    const int folder = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parent);
    // Ownership and mode are set on the opened descriptor. Short-circuiting stops at the first
    // failing call, so errnoText reports that call's errno.
    const bool ok = folder >= 0 && ::fchown(folder, filterUid_, filterGid_) == 0 && ::fchmod(folder, 0755) == 0;
    if (!ok)
        *error = QStringLiteral("cannot give %1 to the web filter's account: %2").arg(kStateSubfolder, errnoText());
    if (folder >= 0)
        ::close(folder);
    return ok;
}

AccountWebPolicy WebTrafficGuard::webPolicy(const WebRestriction& account)
{
    const UserPolicy& row = account.policy;
    AccountWebPolicy policy;
    policy.uid = account.uid;
    policy.name = account.name;
    policy.trafficLimitOn = row.enableTrafLimits;
    policy.trafficLimitMB = row.trafLimit;
    policy.allowOnlySites = row.allowOnlySites;
    policy.allowedSites = splitPolicyItems(row.enabledSites);
    policy.internetHoursOn = row.enableInetTime;
    policy.hoursBeginMs = row.inetTimeBegin.totalMilliseconds();
    policy.hoursEndMs = row.inetTimeEnd.totalMilliseconds();

    // The lists are cached per account name and created on first use, so each rebuild starts from
    // the lists this account already has.
    std::unique_ptr<RuleLists>& lists = ruleLists_[account.name];
    if (!lists)
        lists = std::make_unique<RuleLists>(joinPath(settings_.programFolder, QStringLiteral("Profile")));
    try {
        lists->RebuildRuleLists(row.enableContentFilter, row.inetContent);
    } catch (const RuleFileError& failure) {
        // The lists read before the failing file stay; the next check reads again.
        report(QStringLiteral("rule files of %1: %2").arg(account.name, QString::fromUtf8(failure.what())));
    }
    // Categories 1 through kCategoryCount come first and the account's own rules come last, giving
    // kCategoryCount + 1 entries.
    for (int n = 1; n <= RuleLists::kCategoryCount; ++n)
        policy.ruleLists.append(lists->CategoryList(n));
    policy.ruleLists.append(lists->OwnRules());
    return policy;
}

void WebTrafficGuard::setRestrictedAccounts(const QList<WebRestriction>& accounts)
{
    accounts_.clear();
    // Only rows with enableInet are kept; an empty result leaves both nftables sets empty.
    for (const WebRestriction& account : accounts) {
        if (account.policy.enableInet)
            accounts_.append(account);
    }
    // Drops the cached rule lists of accounts no longer filtered, so an account that returns later
    // starts from fresh lists.
    std::erase_if(ruleLists_, [this](const auto& entry) {
        return std::none_of(accounts_.cbegin(), accounts_.cend(),
                            [&](const WebRestriction& account) { return account.name == entry.first; });
    });
    sendPolicies();
}

// Reads every account's rule files on each call, including every timer tick.
QList<AccountWebPolicy> WebTrafficGuard::currentPolicies()
{
    QList<AccountWebPolicy> policies;
    for (const WebRestriction& account : accounts_)
        policies.append(webPolicy(account));
    return policies;
}

void WebTrafficGuard::sendPolicies()
{
    if (started_)
        apply(currentPolicies());
}

void WebTrafficGuard::apply(const QList<AccountWebPolicy>& policies)
{
    // The guard may hand over the same accounts at every look at the profile.
    if (applied_ && policies == policies_)
        return;
    // applied_ is cleared by stop, so the first apply after a restart always pushes, even an
    // unchanged or empty list.
    applied_ = true;
    policies_ = policies;
    QList<uid_t> restricted;
    QList<uid_t> sitesOnly;
    // Every uid goes into restricted, and sites-only uids go into sitesOnly as well, so such a uid
    // sits in both sets.
    for (const AccountWebPolicy& policy : policies_) {
        restricted.append(policy.uid);
        if (limitedToAllowedSites(policy))
            sitesOnly.append(policy.uid);
    }
    // The listener learns an account before its connections arrive; one it
    // does not know is refused, so the order matters only for a moment.
    listener_->setPolicies(policies_);
    QString error;
    // policies_ already hold the new list at this point, so a later apply with the same list
    // returns early.
    if (!table_->setAccounts(restricted, sitesOnly, &error))
        report(error);
}

void WebTrafficGuard::checkRuleFiles()
{
    // Policies are rebuilt on every tick; the comparison in apply turns unchanged files into a
    // no-op.
    apply(currentPolicies());
}

void WebTrafficGuard::stop()
{
    // The timer is stopped first, so no tick reaches apply during teardown.
    ruleCheck_.stop();
    if (table_) {
        QString error;
        if (!table_->remove(&error))
            report(error);
    }
    if (listener_)
        listener_->stop();
    started_ = false;
    // Clearing applied_ makes the next apply push its policies even when they equal policies_.
    applied_ = false;
}

}  // namespace keldrin::guard
