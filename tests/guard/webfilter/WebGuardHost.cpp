// Runs the guard's web filter alone, for the tests that must end it from
// outside (a crash is a SIGKILL) and for the benchmark:
//   webfilter_guard_host --program-folder DIR --state-folder DIR --listener PATH
//       --filter-uid N --filter-gid N --port N
//       --account UID:NAME[:sites=a.test,b.test][:limit=MB][:rules]...
// ":rules" switches the content filter on (Profile/OwnContent.rules and the
// category files b1..b8). Prints "ready" once the rules are in place; SIGTERM
// stops it cleanly (rules removed).

#include "guard/webfilter/WebTrafficGuard.h"
#include "platform/os/TerminationSignals.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using keldrin::guard::WebRestriction;
using keldrin::guard::WebTrafficGuard;

namespace {

// Splits one --account value on colons: the first two fields give the uid and name, and each later
// field must be one of the three known switches. Any other field, or fewer than two fields,
// rejects the whole account. For example, "64002:sister:sites=a.test,b.test:rules" gives an
// account limited to "a.test;b.test;" with the content filter on.
std::optional<WebRestriction> parseAccount(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    WebRestriction account;
    account.uid = parts[0].toUInt();
    account.name = parts[1];
    account.policy.names = account.name;
    // Each parsed account has the web filter switched on, so the guard counts it as restricted.
    account.policy.enableInet = true;
    for (const QString& part : parts.mid(2)) {
        if (part.startsWith(QLatin1String("sites="))) {
            account.policy.allowOnlySites = true;
            // The comma list becomes the semicolon-ended form the policy holds: "a.test,b.test"
            // becomes "a.test;b.test;".
            account.policy.enabledSites = part.mid(6).split(QLatin1Char(',')).join(QLatin1Char(';')) + ';';
        } else if (part.startsWith(QLatin1String("limit="))) {
            account.policy.enableTrafLimits = true;
            account.policy.trafLimit = part.mid(6).toDouble();
        } else if (part == QLatin1String("rules")) {
            account.policy.enableContentFilter = true;
            // Fixed category selection for the content filter, the same for every account given
            // ":rules".
            account.policy.inetContent = QStringLiteral("B1$1;B2$1;B3$1;B8$1;B7$1;B4$1;B5$1;B6$1;Add$0;");
        } else {
            return std::nullopt;
        }
    }
    return account;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WebTrafficGuard::Settings settings;
    QList<WebRestriction> accounts;
    const QStringList args = app.arguments();
    // Options come in option and value pairs. A trailing option that has no value is never read,
    // because the loop needs i + 1 to be inside the list.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& option = args[i];
        const QString& value = args[i + 1];
        if (option == QLatin1String("--program-folder"))
            settings.programFolder = value;
        else if (option == QLatin1String("--state-folder"))
            settings.stateFolder = value;
        else if (option == QLatin1String("--listener"))
            settings.listenerProgram = value;
        else if (option == QLatin1String("--filter-uid"))
            settings.filterUid = value.toUInt();
        else if (option == QLatin1String("--filter-gid"))
            settings.filterGid = value.toUInt();
        else if (option == QLatin1String("--port"))
            settings.listenerPort = static_cast<quint16>(value.toUInt());
        else if (option == QLatin1String("--account")) {
            const std::optional<WebRestriction> account = parseAccount(value);
            if (!account) {
                std::fprintf(stderr, "bad account: %s\n", qPrintable(value));
                return 2;
            }
            // Several --account options add up; their order is the order handed to the guard.
            accounts.append(*account);
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
            return 2;
        }
    }

    WebTrafficGuard guard(settings);
    QString error;
    // The guard must start, bringing up the listener and its rules, before any accounts are given
    // to it.
    if (!guard.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    guard.setRestrictedAccounts(accounts);
    keldrin::TerminationSignals termination;
    // Stopping the guard before quitting removes the rules. A SIGKILL skips this lambda, so the
    // rules stay behind.
    QObject::connect(&termination, &keldrin::TerminationSignals::terminationRequested, &app, [&] {
        guard.stop();
        app.quit();
    });
    // The second word is the listener's process id, which the crash test reads to wait for the
    // listener to end.
    std::printf("ready %lld\n", guard.listenerProcessId());
    // Standard output is a pipe here, so without the flush the waiting test would not see "ready".
    std::fflush(stdout);
    return app.exec();
}
