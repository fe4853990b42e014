// The internet filter behind real listeners on the loopback: a CONNECT judged by
// its host and logged with its traffic, and clients of other accounts refused.

#include "enforcer/SubsystemContexts.h"
#include "enforcer/inetfilter/InternetFilter.h"
#include "enforcer/proxy/HttpProxyListener.h"
#include "enforcer/proxy/ProxyAnswers.h"
#include "platform/os/LinuxPeerSocketOwner.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/enforcer/core/EnforcerFixture.h"
#include "tests/enforcer/proxy/ProxyTestPeers.h"
#include "tests/support/FakeDesktopProxy.h"
#include "tests/support/FakePeerSocketOwner.h"
#include "tests/support/MovedPortListener.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace keldrin::test {
namespace {

using enforcer::ClientAdmission;
using enforcer::HttpProxyListener;
using enforcer::InternetFilter;
using enforcer::ListeningPorts;
using enforcer::NextHop;
using enforcer::ProxyKind;
using enforcer::ProxyListener;
using enforcer::ProxyListenerEvents;
using enforcer::test::BrowserConnection;
using enforcer::test::TestOrigin;

const QString kUserUpdate = QStringLiteral("UPDATE Users SET %1 WHERE Names='kid'");

// Real listeners on ports of the system's choice, whatever ports the filter
// asks for (8080 and 8082 may be taken on a test machine).
class InternetFilterSocketTest : public EnforcerFixture {
protected:
    InternetFilterSocketTest() : profile(createProfile()) {}

    void start(const QString& assignments, PeerSocketOwner& owners)
    {
        dir.runSql(profile, kUserUpdate.arg(QStringLiteral("EnableInet=-1, ") + assignments));
        serv = makeEnforcer();
        auto httpListener = std::make_unique<MovedPortListener>(ports, 0);
        auto tunnelListener = std::make_unique<MovedPortListener>(ports, 0);
        http = httpListener.get();
        tunnel = tunnelListener.get();
        auto subsystem = std::make_unique<InternetFilter>(enforcer::internetFilterContext(*serv, desktopProxy, owners),
                                                          std::move(httpListener), std::move(tunnelListener));
        filter = subsystem.get();
        serv->addSubsystem(std::move(subsystem));
        serv->startUp();
        ASSERT_TRUE(http->isListening() && tunnel->isListening());
    }

    int inetRows(const QString& where)
    {
        filter->internetLog().commit();
        return countRows(QStringLiteral("select count(*) from INETLOG where ") + where);
    }
    int diagnosticLines(const QString& text) const { return serv->diagnostics().lines().filter(text).size(); }

    QString profile;
    TestOrigin origin;  // answers by echoing: a tunnel's far end
    ListeningPorts ports;
    FakeDesktopProxy desktopProxy;
    FakePeerSocketOwner fakeOwners;
    std::unique_ptr<Enforcer> serv;
    MovedPortListener* http = nullptr;
    MovedPortListener* tunnel = nullptr;
    InternetFilter* filter = nullptr;
};

TEST_F(InternetFilterSocketTest, ConnectIsJudgedByItsHostAndLoggedWithItsTraffic)
{
    struct Case {
        const char* name;
        QString policy;
        QByteArray host;  // empty: the origin's address
        qint64 monthTraffic;  // written into INETLOG before the request
        const char* blockedLine;  // nullptr: the tunnel is allowed
    };
    const QString sites = QStringLiteral("AllowOnlySites=-1, EnabledSites='127.0.0.1;', EnableContentFilter=-1, ");
    const Case cases[] = {
        {"allowedSite", sites + "EnableTrafLimits=0", {}, 0, nullptr},
        {"outsideAllowedSites", sites + "EnableTrafLimits=0", "other.test", 0, "blocked 2"},
        {"ruleWordInHost", sites + "EnableTrafLimits=0", "www.casino-royal.test", 0, "blocked 3"},
        {"overTrafficLimit", sites + "EnableTrafLimits=-1, TrafLimit=1", {}, 1024 * 1024, "blocked 1"},
        // Below the limit by more than the tunnel's own rows bring (the request and its echo).
        {"belowTrafficLimit", sites + "EnableTrafLimits=-1, TrafLimit=1", {}, 1024 * 1024 - 1000, nullptr},
    };
    {
        QFile rules(dir.file(QStringLiteral("Profile/OwnContent.rules")));
        ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
        rules.write("casino\r\nconnect\r\n");  // "connect" must not block every tunnel
    }
    origin.mode = TestOrigin::Mode::Echo;
    start(QStringLiteral("EnableTrafLimits=0"), fakeOwners);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filter->internetLog().commit();
        dir.runSql(logdb::userLogPath(dir.path(), QStringLiteral("kid")), QStringLiteral("DELETE FROM INETLOG"));
        if (c.monthTraffic > 0)
            dir.runSql(logdb::userLogPath(dir.path(), QStringLiteral("kid")),
                       QStringLiteral("INSERT INTO INETLOG (USERNAME, [DATETIME], EXE, SITE, ACCESS, TRAFFIC, "
                                      "TOTALTIME) VALUES ('kid', %1, '', 'old.test', 'ALLOWED', %2, '')")
                           .arg(clock.now().days(), 0, 'g', 17)
                           .arg(c.monthTraffic));
        dir.runSql(profile, kUserUpdate.arg(c.policy));
        serv->Reload();  // counts the month's traffic again
        const int connectionsBefore = origin.connections;
        const int linesBefore = c.blockedLine ? diagnosticLines(QString::fromLatin1(c.blockedLine)) : 0;

        const QByteArray host = c.host.isEmpty() ? QByteArray("127.0.0.1") : c.host;
        const QByteArray authority = host + ":" + QByteArray::number(c.host.isEmpty() ? origin.port() : 443);
        const QByteArray request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
        BrowserConnection browser(tunnel->port());
        browser.send(request);
        const QString site = QStringLiteral("SITE='%1'").arg(QString::fromLatin1(host));
        const QString requestRow = QStringLiteral(" AND TRAFFIC=%1").arg(4 * request.size());
        if (c.blockedLine) {
            ASSERT_TRUE(browser.waitClosed());
            EXPECT_EQ(browser.received(), "HTTP/1.0 403 Forbidden\r\nConnection: close\r\n\r\n");
            EXPECT_EQ(origin.connections, connectionsBefore) << "no server contacted";
            EXPECT_EQ(diagnosticLines(QString::fromLatin1(c.blockedLine)), linesBefore + 1);
            EXPECT_EQ(inetRows(site + " AND ACCESS='DENIED'" + requestRow), 1);
            EXPECT_EQ(inetRows(QStringLiteral("SITE<>'old.test'")), 1);
            continue;
        }
        const QByteArray established = enforcer::ProxyAnswers::tunnelEstablished();
        ASSERT_TRUE(browser.waitBytes(established.size()));
        browser.send("ping");
        ASSERT_TRUE(browser.waitBytes(established.size() + 4));
        EXPECT_EQ(browser.received(), established + "ping");
        EXPECT_EQ(inetRows(site + " AND ACCESS='ALLOWED'" + requestRow), 1);
        // The echoed bytes, counted like a server's answer (four times their number).
        EXPECT_EQ(countRows(QStringLiteral("select sum(TRAFFIC) from INETLOG where %1 AND ACCESS='ALLOWED' AND "
                                           "TRAFFIC<>%2")
                                .arg(site)
                                .arg(4 * request.size())),
                  16);
    }

    // The HTTP listener keeps refusing CONNECT, unlogged.
    BrowserConnection plain(http->port());
    plain.send("CONNECT 127.0.0.1:" + QByteArray::number(origin.port()) + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(plain.waitClosed());
    EXPECT_EQ(plain.received(), enforcer::ProxyAnswers::tunnelClosed());
}

TEST_F(InternetFilterSocketTest, TheUpstreamComesFromTheSettingsKeyNeverFromTheEnvironment)
{
    // The proxy variables the enforcer writes for the desktop's programs come
    // back in its own environment at the next log-on: they name a proxy here
    // that counts whoever reaches it.
    QTcpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen(QHostAddress::LocalHost, 0));
    int reachedElsewhere = 0;
    QObject::connect(&elsewhere, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = elsewhere.nextPendingConnection()) {
            ++reachedElsewhere;
            socket->abort();
        }
    });
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(elsewhere.serverPort()) + "/";
    const char* const variables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                     "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
    for (const char* name : variables)
        qputenv(name, proxy);
    start(QStringLiteral("EnableTrafLimits=0"), fakeOwners);

    // A name the proxy variables apply to (loopback names go direct anyway);
    // it leads nowhere: the requests fail, but never through that proxy.
    const QByteArray authority = "origin.test:" + QByteArray::number(origin.port());
    BrowserConnection plain(http->port());
    plain.send("GET http://" + authority + "/ HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
    BrowserConnection secure(tunnel->port());
    secure.send("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
    EXPECT_TRUE(plain.waitAnswers());
    EXPECT_TRUE(plain.received().startsWith("HTTP/1.1 502")) << plain.received().left(40).toStdString();
    EXPECT_TRUE(secure.waitClosed());
    EXPECT_EQ(reachedElsewhere, 0);
    for (const char* name : variables)
        qunsetenv(name);
}

TEST_F(InternetFilterSocketTest, AnOpenTunnelEndsWhenTheMonthsTrafficReachesTheLimit)
{
    origin.mode = TestOrigin::Mode::Echo;
    start(QStringLiteral("EnableTrafLimits=-1, TrafLimit=1"), fakeOwners);
    // 100 below one MB: the tunnel opens; an echo of 40 bytes counts 160.
    dir.runSql(logdb::userLogPath(dir.path(), QStringLiteral("kid")),
               QStringLiteral("INSERT INTO INETLOG (USERNAME, [DATETIME], EXE, SITE, ACCESS, TRAFFIC, TOTALTIME) "
                              "VALUES ('kid', %1, '', 'old.test', 'ALLOWED', %2, '')")
                   .arg(clock.now().days(), 0, 'g', 17)
                   .arg(1024 * 1024 - 100 - 4 * 64));
    serv->Reload();
    const QByteArray authority = "127.0.0.1:" + QByteArray::number(origin.port());
    BrowserConnection browser(tunnel->port());
    browser.send("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
    const QByteArray established = enforcer::ProxyAnswers::tunnelEstablished();
    ASSERT_TRUE(browser.waitBytes(established.size()));
    const int linesBefore = diagnosticLines(QStringLiteral("blocked 1"));

    browser.send(QByteArray(40, 'x'));
    ASSERT_TRUE(browser.waitClosed());
    EXPECT_EQ(browser.received(), established) << "the chunk that reached the limit is not passed on";
    EXPECT_EQ(diagnosticLines(QStringLiteral("blocked 1")), linesBefore + 1);
}

TEST_F(InternetFilterSocketTest, BlockPageSaysWhichCheckListOrRuleRefusedTheRequest)
{
    struct Case {
        const char* name;
        QString policy;  // beside the content filter with category B1 on
        QByteArray target;  // host and path of the address
        QByteArray reason;  // the paragraph below the fixed text
    };
    const QString none = QStringLiteral("AllowOnlySites=0, EnableTrafLimits=0, EnableInetTime=0");
    const Case cases[] = {
        {"notAnAllowedSite", "AllowOnlySites=-1, EnabledSites='127.0.0.1;', EnableTrafLimits=0, EnableInetTime=0",
         "other.test/", "<P>Reason: not an allowed site.</P>"},
        {"categoryTopic", none, "a.test/poker/",
         "<P>Reason: the address holds a word of the category &quot;mature content&quot;.</P>"},
        {"ownRuleWordEscaped", none, "a.test/fish%20&%20chips",
         "<P>Reason: the address holds the word &quot;fish &amp; chips&quot; of the own rules.</P>"},
        {"ownRuleInAnotherScript", none, "xn--80aodfsg.xn--p1ai/",
         "<P>Reason: the address holds the word &quot;&#1082;&#1072;&#1079;&#1080;&#1085;&#1086;&quot; of the own "
         "rules.</P>"},
        {"percentEncodedWord", none, "a.test/%63asino.html",
         "<P>Reason: the address holds the word &quot;casino&quot; of the own rules.</P>"},
        {"trafficLimit", "AllowOnlySites=0, EnableTrafLimits=-1, TrafLimit=1, EnableInetTime=0", "a.test/",
         "<P>Reason: the monthly traffic limit is used up.</P>"},
        {"outsideInternetHours",
         "AllowOnlySites=0, EnableTrafLimits=0, EnableInetTime=-1, InetTimeBegin='14:00:00', InetTimeEnd='16:00:00'",
         "a.test/", "<P>Reason: outside the internet hours.</P>"},
    };
    for (const auto& [file, rules] :
         {std::pair{"Profile/b1", QByteArray("poker\r\n")},
          std::pair{"Profile/OwnContent.rules",
                    "\xEF\xBB\xBF" + QString::fromUtf16(u"fish & chips\r\nказино\r\ncasino\r\n").toUtf8()}}) {
        QFile out(dir.file(QString::fromLatin1(file)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(rules);
    }
    clock.setNow(DateTime::fromCivil(2026, 3, 3, 12, 0, 0));
    const QString content = QStringLiteral("EnableContentFilter=-1, InetContent='B1$1;Add$0;', ");
    start(content + none, fakeOwners);
    dir.runSql(logdb::userLogPath(dir.path(), QStringLiteral("kid")),
               QStringLiteral("INSERT INTO INETLOG (USERNAME, [DATETIME], EXE, SITE, ACCESS, TRAFFIC, TOTALTIME) "
                              "VALUES ('kid', %1, '', 'old.test', 'ALLOWED', %2, '')")
                   .arg(clock.now().days(), 0, 'g', 17)
                   .arg(1024 * 1024));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.runSql(profile, kUserUpdate.arg(content + c.policy));
        serv->Reload();
        filter->checkInternetHours();
        BrowserConnection browser(http->port());
        browser.send("GET http://" + c.target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(browser.waitClosed());
        const QByteArray page = browser.received();
        EXPECT_TRUE(page.startsWith("HTTP/1.1 403 Forbidden\r\n"));
        EXPECT_TRUE(page.endsWith("was not allowed.\r\n" + c.reason + "\r\n</BODY></HTML>\r\n")) << page.constData();
    }
    EXPECT_EQ(origin.connections, 0);
}

TEST_F(InternetFilterSocketTest, WhenTheInternetHoursEndTunnelsEndAndRequestsAreToldWhy)
{
    origin.mode = TestOrigin::Mode::Echo;
    clock.setNow(DateTime::fromCivil(2026, 3, 3, 15, 59, 58));
    start(QStringLiteral("EnableTrafLimits=0, EnableInetTime=-1, InetTimeBegin='08:00:00', InetTimeEnd='16:00:00'"),
          fakeOwners);
    const QByteArray authority = "127.0.0.1:" + QByteArray::number(origin.port());
    const QByteArray connect = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
    BrowserConnection open(tunnel->port());
    open.send(connect);
    const QByteArray established = enforcer::ProxyAnswers::tunnelEstablished();
    ASSERT_TRUE(open.waitBytes(established.size()));

    clock.advanceSeconds(2);  // 16:00:00, the end
    filter->checkInternetHours();
    EXPECT_TRUE(open.waitClosed()) << "the tunnel of the hours ends with them";
    ASSERT_TRUE(http->isListening() && tunnel->isListening());
    BrowserConnection late(tunnel->port());
    late.send(connect);
    ASSERT_TRUE(late.waitClosed());
    EXPECT_EQ(late.received(), "HTTP/1.0 403 Forbidden\r\nConnection: close\r\n\r\n");
    BrowserConnection page(http->port());
    page.send("GET http://" + authority + "/ HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
    ASSERT_TRUE(page.waitClosed());
    EXPECT_TRUE(page.received().contains("<P>Reason: outside the internet hours.</P>")) << page.received().constData();
    EXPECT_EQ(diagnosticLines(QStringLiteral("blocked outside internet hours")), 2);

    // A second tick outside changes nothing; the next morning serves again.
    const quint16 port = http->port();
    filter->checkInternetHours();
    EXPECT_EQ(http->port(), port);
    clock.setNow(DateTime::fromCivil(2026, 3, 4, 8, 0, 1));
    filter->checkInternetHours();
    origin.mode = TestOrigin::Mode::Answer;
    BrowserConnection morning(http->port());
    morning.send("GET http://" + authority + "/ HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
    ASSERT_TRUE(morning.waitAnswers());
    EXPECT_TRUE(morning.received().startsWith("HTTP/1.1 200")) << morning.received().constData();
}

TEST_F(InternetFilterSocketTest, ConnectionsOfOtherAccountsAreRefusedWithOneLineEach)
{
    struct Case {
        const char* name;
        std::optional<uid_t> owner;
        QString line;  // empty: served
    };
    const uid_t own = ::getuid();
    const uid_t other = own + 1000;
    const Case cases[] = {
        {"ownAccount", own, {}},
        {"otherAccount", other,
         QStringLiteral("proxy: connection of user id %1 refused (this proxy serves user id %2)").arg(other).arg(own)},
        {"ownerUnknown", std::nullopt, QStringLiteral("proxy: connection refused: its owner cannot be told")},
    };
    start(QStringLiteral("EnableTrafLimits=0"), fakeOwners);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeOwners.otherConnections = c.owner;
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (MovedPortListener* listener : {http, tunnel}) {
                const bool plain = listener == http;
                const QByteArray authority = "127.0.0.1:" + QByteArray::number(origin.port());
                BrowserConnection browser(listener->port());
                browser.send(plain ? "GET http://" + authority + "/ HTTP/1.1\r\nHost: " + authority + "\r\n\r\n"
                                   : "CONNECT " + authority + " HTTP/1.1\r\n\r\n");
                if (c.line.isEmpty()) {
                    ASSERT_TRUE(browser.waitBytes(12));
                    EXPECT_TRUE(browser.received().startsWith(plain ? "HTTP/1.1 200" : "HTTP/1.0 200"));
                } else {
                    ASSERT_TRUE(browser.waitClosed());
                    EXPECT_TRUE(browser.received().isEmpty());
                }
            }
        }
        if (!c.line.isEmpty()) {
            EXPECT_EQ(diagnosticLines(c.line), 1) << "once, not per connection";
            EXPECT_EQ(inetRows(QStringLiteral("1=1")), 0) << "refused before any request is read";
        }
        // The question was about the proxy's own accepted connections.
        ASSERT_FALSE(fakeOwners.asked.empty());
        EXPECT_EQ(fakeOwners.asked.back().local.port, tunnel->port());
        filter->internetLog().commit();
        dir.runSql(logdb::userLogPath(dir.path(), QStringLiteral("kid")), QStringLiteral("DELETE FROM INETLOG"));
    }
}

// A client of another user id, made by a child process that drops to "nobody":
// the kernel's answer, not a fake, refuses it. Needs root to change user.
TEST_F(InternetFilterSocketTest, ClientRunningAsAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client under another user id; run the tests as root to include it";
    constexpr uid_t kNobody = 65534;
    LinuxPeerSocketOwner kernelOwners;
    start(QStringLiteral("EnableTrafLimits=0"), kernelOwners);

    // Ours is served.
    const QByteArray authority = "127.0.0.1:" + QByteArray::number(origin.port());
    const QByteArray request = "GET http://" + authority + "/ HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
    {
        BrowserConnection own(http->port());
        own.send(request);
        ASSERT_TRUE(own.waitAnswers());
        EXPECT_TRUE(own.received().startsWith("HTTP/1.1 200"));
    }

    const int ownRows = inetRows(QStringLiteral("1=1"));

    // The child reports through its exit status: 0 closed without a byte, 1 got
    // an answer, 2 timed out, 3 could not set itself up.
    const quint16 port = http->port();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        (void)::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 5000) != 1)
            ::_exit(2);
        char byte;
        ::_exit(::recv(fd, &byte, 1, 0) > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_TRUE(enforcer::test::waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: served, 2: timed out, 3: setup failed";
    EXPECT_EQ(diagnosticLines(QStringLiteral("proxy: connection of user id %1 refused").arg(kNobody)), 1);
    EXPECT_EQ(inetRows(QStringLiteral("1=1")), ownRows) << "nothing of the other account's request logged";
}

}  // namespace
}  // namespace keldrin::test
