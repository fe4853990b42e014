// The guard's web filter end to end, in network namespaces of the test's own:
// the real packet filter rules, the listener process under its own account,
// clients owned by restricted and unrestricted accounts, an origin on a veth
// pair. No rule or packet reaches the machine's own network.

#include "guard/webfilter/WebRedirectTable.h"
#include "guard/webfilter/WebTrafficGuard.h"
#include "tests/guard/webfilter/ClientHelloBytes.h"
#include "tests/guard/webfilter/PrivateNetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace keldrin::guard {
namespace {

using test::Exchange;
using test::PrivateNetwork;
using test::exchangeAs;

// Test accounts. Only the ones set up in usualAccounts get a policy; kParent never does.
constexpr uid_t kKid = 64001;  // the content rules
constexpr uid_t kSitesOnly = 64002;  // only allowed.test, and the content rules
constexpr uid_t kParent = 64003;  // no policy
constexpr uid_t kLimited = 64004;  // a traffic limit of 1 MB (as the limit counts)
constexpr uid_t kFilter = 64998;  // the listener's account
// The listener's port, used both in the guard's settings and when listing or probing the redirect
// table.
constexpr quint16 kPort = 971;

// Host lines for the private network. allowed.test and other.test share one origin on IPv4 and
// IPv6, and elsewhere.test is a second address that a borrowed name is tested against.
const QStringList kHosts = {QStringLiteral("10.77.0.2 allowed.test other.test"),
                            QStringLiteral("fd77::2 allowed.test other.test"),
                            QStringLiteral("10.77.0.3 elsewhere.test")};

// Builds an account with the filter on (enableInet) and no other rule. setAccounts counts exactly
// these accounts as restricted.
WebRestriction account(uid_t uid, const QString& name)
{
    WebRestriction account;
    account.uid = uid;
    account.name = name;
    account.policy.names = name;
    account.policy.enableInet = true;
    return account;
}

// kid gets the content rules and sister gets the content rules plus the one allowed site. brother
// only gets the 1 MB limit. kParent is left out, so it stays unrestricted.
QList<WebRestriction> usualAccounts()
{
    WebRestriction kid = account(kKid, QStringLiteral("kid"));
    kid.policy.enableContentFilter = true;
    WebRestriction sitesOnly = account(kSitesOnly, QStringLiteral("sister"));
    sitesOnly.policy.enableContentFilter = true;
    sitesOnly.policy.allowOnlySites = true;
    sitesOnly.policy.enabledSites = QStringLiteral("allowed.test;");
    WebRestriction limited = account(kLimited, QStringLiteral("brother"));
    limited.policy.enableTrafLimits = true;
    limited.policy.trafLimit = 1;
    return {kid, sitesOnly, limited};
}

// For example, httpRequest("other.test", "/page") gives "GET /page HTTP/1.1\r\nHost:
// other.test\r\nConnection: close\r\n\r\n". An empty host leaves out the Host line, and close
// false keeps the connection open for a further request.
QByteArray httpRequest(const QByteArray& host, const QByteArray& path, bool close = true)
{
    QByteArray request = "GET " + path + " HTTP/1.1\r\n";
    if (!host.isEmpty())
        request += "Host: " + host + "\r\n";
    return request + (close ? "Connection: close\r\n\r\n" : "\r\n");
}

// Both the status line at the very start and the page's heading must match, so a relayed 403 from
// an origin does not count.
bool isBlockPage(const QByteArray& reply)
{
    return reply.startsWith("HTTP/1.1 403 Forbidden\r\n") && reply.contains("<H1>Blocked</H1>");
}

// Waits for a process to end, on its pidfd.
bool waitForExit(pid_t pid, int timeoutMs)
{
    // Waits on a pidfd, which becomes readable when the process ends. ESRCH means the process is
    // already gone, which counts as ended; a poll timeout returns false.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0)
        return errno == ESRCH;
    pollfd watched{handle, POLLIN, 0};
    const bool ended = ::poll(&watched, 1, timeoutMs) == 1;
    ::close(handle);
    return ended;
}

class WebTrafficGuardTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests are skipped, not failed, where private namespaces cannot be made.
        if (!PrivateNetwork::namespaceProblem().isEmpty())
            GTEST_SKIP() << PrivateNetwork::namespaceProblem().toStdString();
        // The kernel may lack nftables (a container without the modules).
        QString nftables;
        // Probes nftables by adding and at once deleting a throwaway table, so nothing is left
        // behind.
        if (!WebRedirectTable(kPort, kFilter).run("add table inet keldrin_probe\ndelete table inet keldrin_probe\n",
                                                  &nftables))
            GTEST_SKIP() << "nftables cannot be used here: " << nftables.toStdString();
        QString error;
        // Any error while building the network fails the test before the guard is touched.
        network_ = std::make_unique<PrivateNetwork>(kHosts, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // The listener's account must reach its folder and program.
        ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                              | QFile::ReadOther | QFile::ExeOther));
        // The guard's state folder and the program folder holding Profile, where the own content
        // rules are read.
        QDir(folder_.path()).mkpath(QStringLiteral("state"));
        QDir(folder_.path()).mkpath(QStringLiteral("program/Profile"));
        QFile rules(folder_.filePath(QStringLiteral("program/Profile/OwnContent.rules")));
        ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
        // "casino" is the single own rule. The /casino path and the casino.test server name in the
        // cases below are refused by it.
        rules.write("casino\n");
    }

    // Settings shared by every test. The report callback collects every diagnostic line in lines_
    // and ends the running wait once a line holds the awaited text.
    WebTrafficGuard::Settings settings()
    {
        WebTrafficGuard::Settings settings;
        settings.programFolder = folder_.filePath(QStringLiteral("program"));
        settings.stateFolder = folder_.filePath(QStringLiteral("state"));
        settings.listenerProgram = QStringLiteral(KELDRIN_WEBFILTER_PATH);
        settings.filterUid = kFilter;
        settings.filterGid = kFilter;
        settings.listenerPort = kPort;
        settings.report = [this](const QString& line) {
            lines_.append(line);
            if (!awaited_.isEmpty() && line.contains(awaited_))
                waiting_.quit();
        };
        return settings;
    }

    // Starts the guard with `accounts` and waits until the listener judges by them.
    void startGuard(const QList<WebRestriction>& accounts = usualAccounts())
    {
        guard_ = std::make_unique<WebTrafficGuard>(settings());
        QString error;
        ASSERT_TRUE(guard_->start(&error)) << error.toStdString();
        setAccounts(accounts);
    }

    void setAccounts(const QList<WebRestriction>& accounts)
    {
        guard_->setRestrictedAccounts(accounts);
        // The listener reports only accounts with the filter on. usualAccounts gives "policies of
        // 3 accounts in force", one account with enableInet off gives 2, and an empty list gives
        // 0.
        qsizetype restricted = 0;
        for (const WebRestriction& account : accounts)
            restricted += account.policy.enableInet ? 1 : 0;
        // Returning only after this line arrives means the connections that follow are judged by
        // the new policies and not the old ones.
        ASSERT_TRUE(waitForLine(QStringLiteral("policies of %1 accounts in force").arg(restricted)));
    }

    // Runs the event loop until a diagnostic line written from now on holds
    // `text`, at most `timeoutMs`.
    bool waitForLine(const QString& text, int timeoutMs = 10'000)
    {
        // Only lines written after this call count, so an older line with the same text cannot end
        // the wait early.
        const qsizetype seen = lines_.size();
        const auto found = [&] {
            return std::any_of(lines_.cbegin() + seen, lines_.cend(), [&](const QString& line) { return line.contains(text); });
        };
        // While awaited_ is set, the report callback quits waiting_ as soon as a matching line
        // arrives.
        awaited_ = text;
        QTimer deadline;
        deadline.setSingleShot(true);
        // The deadline also quits the loop, so a missing line ends the wait after timeoutMs and
        // not never.
        QObject::connect(&deadline, &QTimer::timeout, &waiting_, &QEventLoop::quit);
        deadline.start(timeoutMs);
        // The loop re-checks after every return from exec, because a quit can come from the
        // deadline as well as from a match.
        while (!found() && deadline.isActive())
            waiting_.exec();
        // Cleared so that later lines do not quit an event loop that no longer waits.
        awaited_.clear();
        return found();
    }

    QString tableListing() { return WebRedirectTable(kPort, kFilter).listing(); }

    // Declared first, so it is destroyed last; the folder outlives the guard that writes into it.
    QTemporaryDir folder_;
    std::unique_ptr<PrivateNetwork> network_;
    QStringList lines_;
    QString awaited_;
    // Shared by waitForLine and the report callback. It is declared before guard_, so it still
    // exists while the guard's last lines arrive.
    QEventLoop waiting_;
    std::unique_ptr<WebTrafficGuard> guard_;  // ends first: its listener's last lines still arrive
};

// --- What each account reaches ------------------------------------------------

enum class Outcome {
    Relayed,  // the origin's answer came back
    BlockPage,  // the block page, no server reached
    // Closed means connect succeeded, because the connection was redirected to the listener, but
    // no byte came back.
    Closed,  // connected (to the listener) and closed without a byte
};

enum class Kind {
    Http,
    Tls,
};

struct ConnectionCase {
    const char* name;
    uid_t uid;
    const char* address;
    quint16 port;
    Kind kind;
    // For TLS the host goes into the ClientHello's server name; an empty value sends none.
    QByteArray host;  // Host line or server name
    QByteArray path;
    Outcome outcome;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const ConnectionCase& row, std::ostream* out)
{
    *out << row.name;
}

class WebTrafficGuardConnectionTest : public WebTrafficGuardTest,
                                      public testing::WithParamInterface<ConnectionCase> {};

TEST_P(WebTrafficGuardConnectionTest, ReachesWhatThePolicyAllows)
{
    startGuard();
    const ConnectionCase& row = GetParam();
    const bool tls = row.kind == Kind::Tls;
    const Exchange exchange =
        exchangeAs(row.uid, QString::fromLatin1(row.address), row.port,
                   tls ? test::clientHelloBytes(row.host) : httpRequest(row.host, row.path), tls);
    // The connection must succeed even for BlockPage and Closed, since those answers come from the
    // listener after a redirect.
    ASSERT_EQ(exchange.connectError, 0) << std::strerror(exchange.connectError);
    switch (row.outcome) {
    case Outcome::Relayed:
        if (tls)
            EXPECT_TRUE(exchange.reply.startsWith("TLS-OK\n")) << exchange.reply.toStdString();
        else
            EXPECT_TRUE(exchange.reply.startsWith("HTTP/1.1 200 OK") && exchange.reply.contains("origin " + row.path))
                << exchange.reply.toStdString();
        break;
    case Outcome::BlockPage:
        EXPECT_TRUE(isBlockPage(exchange.reply)) << exchange.reply.toStdString();
        break;
    case Outcome::Closed:
        EXPECT_TRUE(exchange.reply.isEmpty()) << exchange.reply.toStdString();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Connections, WebTrafficGuardConnectionTest,
    testing::Values(
        ConnectionCase{"kid_plain_page", kKid, "10.77.0.2", 80, Kind::Http, "other.test", "/page", Outcome::Relayed},
        ConnectionCase{"kid_content_rule_in_the_address", kKid, "10.77.0.2", 80, Kind::Http, "other.test", "/casino",
                       Outcome::BlockPage},
        ConnectionCase{"kid_tls", kKid, "10.77.0.2", 443, Kind::Tls, "other.test", {}, Outcome::Relayed},
        ConnectionCase{"kid_tls_content_rule_in_the_name", kKid, "10.77.0.2", 443, Kind::Tls, "casino.test", {},
                       Outcome::Closed},
        ConnectionCase{"kid_tls_without_server_name", kKid, "10.77.0.2", 443, Kind::Tls, {}, {}, Outcome::Closed},
        ConnectionCase{"kid_plain_text_on_443", kKid, "10.77.0.2", 443, Kind::Http, "other.test", "/", Outcome::Closed},
        ConnectionCase{"kid_other_port_is_not_redirected", kKid, "10.77.0.2", 8080, Kind::Http, "other.test", "/casino",
                       Outcome::Relayed},
        ConnectionCase{"kid_ipv6_content_rule", kKid, "fd77::2", 80, Kind::Http, "other.test", "/casino",
                       Outcome::BlockPage},
        ConnectionCase{"kid_ipv6_tls", kKid, "fd77::2", 443, Kind::Tls, "other.test", {}, Outcome::Relayed},
        ConnectionCase{"parent_untouched", kParent, "10.77.0.2", 80, Kind::Http, "other.test", "/casino",
                       Outcome::Relayed},
        ConnectionCase{"parent_tls_without_server_name", kParent, "10.77.0.2", 443, Kind::Tls, {}, {}, Outcome::Relayed},
        ConnectionCase{"sites_only_allowed_site", kSitesOnly, "10.77.0.2", 443, Kind::Tls, "allowed.test", {},
                       Outcome::Relayed},
        ConnectionCase{"sites_only_borrowed_name", kSitesOnly, "10.77.0.3", 443, Kind::Tls, "allowed.test", {},
                       Outcome::Closed},
        ConnectionCase{"sites_only_borrowed_name_ipv6", kSitesOnly, "fd77::3", 443, Kind::Tls, "allowed.test", {},
                       Outcome::Closed},
        ConnectionCase{"sites_only_other_site", kSitesOnly, "10.77.0.2", 80, Kind::Http, "other.test", "/",
                       Outcome::BlockPage},
        ConnectionCase{"sites_only_any_port_is_judged", kSitesOnly, "10.77.0.2", 8080, Kind::Http, "other.test", "/",
                       Outcome::BlockPage},
        ConnectionCase{"sites_only_allowed_site_on_another_port", kSitesOnly, "10.77.0.2", 8080, Kind::Http,
                       "allowed.test", "/page", Outcome::Relayed}),
    [](const testing::TestParamInfo<ConnectionCase>& info) { return info.param.name; });

struct DatagramCase {
    const char* name;
    uid_t uid;
    quint16 port;
    // False means the datagram must fail, either at send or at the wait for an answer.
    bool echoed;  // else refused with an ICMP error
};

void PrintTo(const DatagramCase& row, std::ostream* out)
{
    *out << row.name;
}

class WebTrafficGuardDatagramTest : public WebTrafficGuardTest, public testing::WithParamInterface<DatagramCase> {};

TEST_P(WebTrafficGuardDatagramTest, QuicIsRefusedAndDnsPasses)
{
    startGuard();
    const DatagramCase& row = GetParam();
    const int socket = test::connectAs(row.uid, QStringLiteral("10.77.0.2"), row.port, SOCK_DGRAM);
    ASSERT_GE(socket, 0);
    // A refused datagram fails at once: its send (the packet filter dropped
    // it on the way out) or the wait for an answer (the ICMP error came back).
    const ssize_t sent = ::send(socket, "ping", 4, 0);
    char reply[16];
    // recv runs only after a full send. A failed send leaves received at -1, with errno taken from
    // the send.
    const ssize_t received = sent == 4 ? ::recv(socket, reply, sizeof reply, 0) : -1;
    // errno is saved before close, which could change it.
    const int error = errno;
    ::close(socket);
    if (row.echoed) {
        EXPECT_EQ(received, 4) << std::strerror(error);
    } else {
        EXPECT_EQ(received, -1);
        // EPERM comes from a send dropped on the way out; ECONNREFUSED comes from the ICMP error
        // read by recv.
        EXPECT_TRUE(error == EPERM || error == ECONNREFUSED) << std::strerror(error);
    }
}

// UDP 443 is refused for both filtered accounts, while DNS on 53 passes for them. kParent's UDP
// 443 passes because it has no policy.
INSTANTIATE_TEST_SUITE_P(Datagrams, WebTrafficGuardDatagramTest,
                         testing::Values(DatagramCase{"kid_quic", kKid, 443, false},
                                         DatagramCase{"kid_dns", kKid, 53, true},
                                         DatagramCase{"parent_quic", kParent, 443, true},
                                         DatagramCase{"sites_only_dns", kSitesOnly, 53, true},
                                         DatagramCase{"sites_only_quic", kSitesOnly, 443, false}),
                         [](const testing::TestParamInfo<DatagramCase>& info) { return info.param.name; });

TEST_F(WebTrafficGuardTest, ConnectionsToThisMachinePass)
{
    startGuard();
    // Servers of this machine, as the enforcer's own proxy on 127.0.0.1 is
    // (its connections onwards are judged like any other of its account).
    const struct {
        const char* address;
        quint16 port;
        uid_t uid;
    } rows[] = {{"127.0.0.1", 80, kKid}, {"127.0.0.1", 8082, kSitesOnly}, {"::1", 443, kSitesOnly},
                {"10.77.0.1", 8080, kSitesOnly}};
    // Each row binds a server on a local address and checks that the restricted client's
    // connection lands on that server and not at the listener.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.address) + " port " + std::to_string(row.port));
        // A colon in the address is taken as IPv6.
        const bool ipv6 = QByteArray(row.address).contains(':');
        const int server = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        // Starts at the IPv4 size; the IPv6 branch replaces it with the size of sockaddr_in6.
        socklen_t length = sizeof(sockaddr_in);
        if (ipv6) {
            auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
            in6.sin6_family = AF_INET6;
            in6.sin6_port = htons(row.port);
            ::inet_pton(AF_INET6, row.address, &in6.sin6_addr);
            length = sizeof in6;
        } else {
            auto& in = reinterpret_cast<sockaddr_in&>(address);
            in.sin_family = AF_INET;
            in.sin_port = htons(row.port);
            ::inet_pton(AF_INET, row.address, &in.sin_addr);
        }
        ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), length), 0) << std::strerror(errno);
        ASSERT_EQ(::listen(server, 4), 0);
        const int client = test::connectAs(row.uid, QString::fromLatin1(row.address), row.port);
        EXPECT_GE(client, 0);
        pollfd arrived{server, POLLIN, 0};
        // A readable listening socket means the connection was queued here. A redirect would have
        // left this socket silent until the timeout.
        EXPECT_EQ(::poll(&arrived, 1, 5000), 1) << "the connection went elsewhere";
        if (client >= 0)
            ::close(client);
        ::close(server);
    }
}

TEST_F(WebTrafficGuardTest, EveryRequestOfAKeptAliveConnectionIsJudged)
{
    startGuard();
    const int socket = test::connectAs(kKid, QStringLiteral("10.77.0.2"), 80);
    ASSERT_GE(socket, 0);
    const QByteArray first = httpRequest("other.test", "/first", false);
    ASSERT_EQ(::send(socket, first.constData(), first.size(), 0), first.size());
    // Reads at most 64 bytes, enough for the status line of the first answer, while the connection
    // stays open.
    const QByteArray answer = test::readSome(socket, 64, 5000);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
    const QByteArray second = httpRequest("other.test", "/casino", false);
    ASSERT_EQ(::send(socket, second.constData(), second.size(), 0), second.size());
    // Reads without a size bound until the listener closes the connection or 5 s pass.
    const QByteArray refused = test::readSome(socket, std::numeric_limits<qsizetype>::max(), 5000);
    ::close(socket);
    // Bytes left over from the first answer may come first, so the check starts at the second
    // status line.
    EXPECT_TRUE(isBlockPage(refused.sliced(refused.indexOf("HTTP/1.1 403")))) << refused.toStdString();
    // The page says why, as the enforcer's does.
    EXPECT_TRUE(refused.contains("casino") && refused.contains("of the own rules.")) << refused.toStdString();
}

TEST_F(WebTrafficGuardTest, AConnectionMadeStraightToTheListenerIsRefused)
{
    startGuard();
    for (const uid_t uid : {kParent, kKid}) {
        // Connects to the listener's own port without any redirect; the listener takes the
        // connection but sends nothing back, whoever the account.
        const Exchange exchange = exchangeAs(uid, QStringLiteral("127.0.0.1"), kPort, httpRequest("other.test", "/"));
        EXPECT_EQ(exchange.connectError, 0);
        EXPECT_TRUE(exchange.reply.isEmpty()) << exchange.reply.toStdString();
    }
}

TEST_F(WebTrafficGuardTest, TheListenerRunsAsItsOwnAccountWithoutAnyPrivilege)
{
    // A descriptor of the guard's that is not marked close-on-exec.
    const QString guardFile = folder_.filePath(QStringLiteral("program/Profile/OwnContent.rules"));
    // Opened without O_CLOEXEC before the guard starts, so any descriptor passed on to the
    // listener at launch would show up in its fd list.
    const int leaking = ::open(QFile::encodeName(guardFile).constData(), O_RDONLY);
    ASSERT_GE(leaking, 0);
    startGuard();
    QFile status(QStringLiteral("/proc/%1/status").arg(guard_->listenerProcessId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    QMap<QByteArray, QByteArray> fields;
    // Each /proc status line is "Name:<tab>value"; the value is stored with its whitespace
    // simplified.
    for (const QByteArray& line : status.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            fields.insert(line.first(colon), line.sliced(colon + 1).simplified());
    }
    const QByteArray filter = QByteArray::number(kFilter);
    // The four ids are real, effective, saved and filesystem, and all must be the filter account.
    EXPECT_EQ(fields.value("Uid"), filter + ' ' + filter + ' ' + filter + ' ' + filter);
    EXPECT_EQ(fields.value("Gid"), filter + ' ' + filter + ' ' + filter + ' ' + filter);
    // An empty Groups line means no supplementary groups.
    EXPECT_EQ(fields.value("Groups"), QByteArray());
    // Permitted and effective capability sets must both be empty.
    EXPECT_EQ(fields.value("CapPrm"), QByteArray("0000000000000000"));
    EXPECT_EQ(fields.value("CapEff"), QByteArray("0000000000000000"));
    // NoNewPrivs 1 means no later exec can gain privileges.
    EXPECT_EQ(fields.value("NoNewPrivs"), QByteArray("1"));
    // It holds nothing of the guard's but the listening sockets.
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/%1/fd").arg(guard_->listenerProcessId()))
                                      .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        EXPECT_NE(entry.symLinkTarget().toStdString(), guardFile.toStdString());
    ::close(leaking);
}

// --- When the listener or the guard is not there ---------------------------

TEST_F(WebTrafficGuardTest, WhileTheListenerIsDownRestrictedConnectionsAreRefused)
{
    startGuard();
    const pid_t listener = static_cast<pid_t>(guard_->listenerProcessId());
    ASSERT_GT(listener, 0);
    ::kill(listener, SIGKILL);
    // Without this wait, the connections below could still reach the dying listener.
    ASSERT_TRUE(waitForExit(listener, 5000));
    // The guard's restart waits for its event loop, which does not run here.
    EXPECT_EQ(exchangeAs(kKid, QStringLiteral("10.77.0.2"), 80, httpRequest("other.test", "/page")).connectError,
              ECONNREFUSED);
    // sister is refused on 8080 as well, since every port of hers is redirected to the missing
    // listener.
    EXPECT_EQ(exchangeAs(kSitesOnly, QStringLiteral("10.77.0.2"), 8080, httpRequest("allowed.test", "/")).connectError,
              ECONNREFUSED);
    // Unrestricted traffic is not redirected, so it still passes while the listener is down.
    EXPECT_TRUE(
        exchangeAs(kParent, QStringLiteral("10.77.0.2"), 80, httpRequest("other.test", "/page")).reply.startsWith("HTTP/1.1 200"));

    // Running the event loop here lets the guard restart the listener, which reports the three
    // policies again.
    ASSERT_TRUE(waitForLine(QStringLiteral("policies of 3 accounts in force")));  // restarted with the policies
    EXPECT_TRUE(
        isBlockPage(exchangeAs(kKid, QStringLiteral("10.77.0.2"), 80, httpRequest("other.test", "/casino")).reply));
}

TEST_F(WebTrafficGuardTest, RulesStayAfterACrashOfTheGuardAndGoWhenItStops)
{
    // The same options as a real run of the host program, with kid's content rules on.
    const QStringList arguments = {
        QStringLiteral("--program-folder"), folder_.filePath(QStringLiteral("program")),
        QStringLiteral("--state-folder"), folder_.filePath(QStringLiteral("state")),
        QStringLiteral("--listener"), QStringLiteral(KELDRIN_WEBFILTER_PATH),
        QStringLiteral("--filter-uid"), QString::number(kFilter), QStringLiteral("--filter-gid"), QString::number(kFilter),
        QStringLiteral("--port"), QString::number(kPort), QStringLiteral("--account"), QStringLiteral("64001:kid:rules")};
    // The host's first output is "ready <pid>". The second word is the listener's pid, and a
    // missing word gives 0, which the callers' checks reject.
    const auto startHost = [&](QProcess& host) {
        host.start(QStringLiteral(KELDRIN_GUARD_HOST_PATH), arguments);
        EXPECT_TRUE(host.waitForReadyRead(10'000)) << host.readAllStandardError().toStdString();
        return static_cast<pid_t>(host.readAllStandardOutput().trimmed().split(' ').value(1).toInt());
    };
    const auto kidGets = [](const QByteArray& path) {
        return exchangeAs(kKid, QStringLiteral("10.77.0.2"), 80, httpRequest("other.test", path));
    };

    QProcess crashing;
    const pid_t listener = startHost(crashing);
    ASSERT_GT(listener, 0);
    // The listener knows the policy once it answers a refused request.
    for (int attempt = 0; attempt < 50 && !isBlockPage(kidGets("/casino").reply); ++attempt)
        QThread::msleep(100);
    ::kill(static_cast<pid_t>(crashing.processId()), SIGKILL);
    // The host ends by SIGKILL, so its SIGTERM path with its rule removal never runs.
    ASSERT_TRUE(crashing.waitForFinished(5000));
    ASSERT_TRUE(waitForExit(listener, 5000));  // it goes with its guard
    // The rules outlive the crashed guard, so a crash does not free restricted accounts.
    EXPECT_FALSE(tableListing().isEmpty());
    // With the rules still in place but no listener, kid's connections are refused.
    EXPECT_EQ(kidGets("/page").connectError, ECONNREFUSED);
    EXPECT_TRUE(exchangeAs(kParent, QStringLiteral("10.77.0.2"), 80, httpRequest("other.test", "/page"))
                    .reply.startsWith("HTTP/1.1 200"));

    QProcess restarted;  // takes over the table a crashed run left
    ASSERT_GT(startHost(restarted), 0);
    // Up to 50 tries 100 ms apart, since the new listener takes a while to get the policy.
    bool filtered = false;
    for (int attempt = 0; attempt < 50 && !filtered; ++attempt) {
        filtered = isBlockPage(kidGets("/casino").reply);
        if (!filtered)
            QThread::msleep(100);
    }
    EXPECT_TRUE(filtered);
    // SIGTERM reaches the host's termination handler, which stops the guard and removes the rules.
    restarted.terminate();
    ASSERT_TRUE(restarted.waitForFinished(5000));
    // An empty listing shows that the table went with the clean stop.
    EXPECT_TRUE(tableListing().isEmpty());
    EXPECT_TRUE(kidGets("/casino").reply.startsWith("HTTP/1.1 200"));  // free again
}

// --- Policies change --------------------------------------------------------

TEST_F(WebTrafficGuardTest, ANewPolicyEndsWhatItRefusesAndAnEmptyListFreesEveryone)
{
    startGuard();
    // A TLS connection that stays open across the policy change below.
    const int running = test::connectAs(kKid, QStringLiteral("10.77.0.2"), 443);
    ASSERT_GE(running, 0);
    const QByteArray hello = test::clientHelloBytes("other.test");
    ASSERT_EQ(::send(running, hello.constData(), hello.size(), 0), hello.size());
    // TLS-OK shows the connection was relayed under kid's first policy.
    EXPECT_EQ(test::readSome(running, 7, 5000), QByteArray("TLS-OK\n"));

    QList<WebRestriction> accounts = usualAccounts();
    // other.test is no longer allowed for kid, so the open connection to it must be ended.
    accounts[0].policy.allowOnlySites = true;
    accounts[0].policy.enabledSites = QStringLiteral("allowed.test;");
    setAccounts(accounts);
    // Ended by the listener: the next read sees the end, not a timeout.
    char byte;
    EXPECT_LE(::recv(running, &byte, 1, 0), 0);
    // A timeout on the socket would show as EAGAIN; the listener's close shows as end of stream
    // instead.
    EXPECT_NE(errno, EAGAIN);
    ::close(running);

    accounts[0].policy.enableInet = false;  // the filter switched off for the kid
    // Now two accounts are reported in force.
    setAccounts(accounts);
    // A ClientHello without a server name was closed for kid before; it passes once kid is no
    // longer filtered.
    EXPECT_TRUE(exchangeAs(kKid, QStringLiteral("10.77.0.2"), 443, test::clientHelloBytes({}), true)
                    .reply.startsWith("TLS-OK"));
    // An empty list reports 0 accounts and leaves every account unfiltered, sister included.
    setAccounts({});
    EXPECT_TRUE(exchangeAs(kSitesOnly, QStringLiteral("10.77.0.2"), 80, httpRequest("other.test", "/casino"))
                    .reply.startsWith("HTTP/1.1 200"));
}

TEST_F(WebTrafficGuardTest, TheMonthsTrafficIsCountedInTheStateFolderAndOutlivesTheGuard)
{
    startGuard();
    const auto brotherGets = [](const QByteArray& path) {
        return exchangeAs(kLimited, QStringLiteral("10.77.0.2"), 80, httpRequest("other.test", path)).reply;
    };
    // Counted as the limit counts (four per byte), the large page reaches the
    // limit of 1 MB on its way: it ends there, and the next request is refused.
    const QByteArray large = brotherGets("/big");
    // The page starts like a relayed answer but is cut short where the limit is reached.
    EXPECT_TRUE(large.startsWith("HTTP/1.1 200 OK"));
    EXPECT_LT(large.size(), PrivateNetwork::kBigBody);
    EXPECT_TRUE(isBlockPage(brotherGets("/page")));
    // The limit belongs to brother alone; kid's requests still pass.
    EXPECT_TRUE(exchangeAs(kKid, QStringLiteral("10.77.0.2"), 80, httpRequest("other.test", "/page"))
                    .reply.startsWith("HTTP/1.1 200"));

    guard_.reset();  // the listener writes its counts as it ends
    // The counts are kept in this file under the state folder.
    EXPECT_TRUE(QFile::exists(folder_.filePath(QStringLiteral("state/webfilter/traffic.db"))));
    // A fresh guard on the same state folder reads the stored count, so brother stays over the
    // limit.
    startGuard();
    EXPECT_TRUE(isBlockPage(brotherGets("/page")));
}

}  // namespace
}  // namespace keldrin::guard

int main(int argc, char** argv)
{
    // Before any thread exists: a process with threads cannot change its mount namespace.
    keldrin::test::PrivateNetwork::enterPrivateNamespaces();
    // The fixtures need a QCoreApplication for their event loops, timers and QProcess.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
