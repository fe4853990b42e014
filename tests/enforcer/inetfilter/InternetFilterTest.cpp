// The internet filter as a subsystem of the main window: listeners, internet
// hours, system proxy value, request and response handlers, traffic and log.

#include "enforcer/inetfilter/InternetFilter.h"
#include "enforcer/SubsystemContexts.h"
#include "platform/database/DatabaseError.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/enforcer/core/EnforcerFixture.h"
#include "tests/enforcer/inetfilter/FakeProxyListener.h"
#include "tests/support/FakeDesktopProxy.h"
#include "tests/support/FakePeerSocketOwner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

namespace keldrin::test {
namespace {

using enforcer::InternetFilter;
using enforcer::InternetLog;

// Runs the event loop until done() holds, at most 5 s.
bool waitForEvents(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    QTimer wake;  // wakes the loop now and then, so the deadline is seen
    wake.start(20);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

const QString kUser = QStringLiteral("UPDATE Users SET %1 WHERE Names='kid'");

class InternetFilterTest : public EnforcerFixture {
protected:
    InternetFilterTest() : profile(createProfile()) {}

    void setPolicy(const QString& assignments) { dir.runSql(profile, kUser.arg(assignments)); }

    void start()
    {
        serv = makeEnforcer();
        auto httpListener = std::make_unique<FakeProxyListener>();
        auto tunnelListener = std::make_unique<FakeProxyListener>();
        http = httpListener.get();
        tunnel = tunnelListener.get();
        auto subsystem = std::make_unique<enforcer::InternetFilter>(
            enforcer::internetFilterContext(*serv, desktopProxy, peerSockets), std::move(httpListener),
            std::move(tunnelListener));
        filter = subsystem.get();
        serv->addSubsystem(std::move(subsystem));
        serv->startUp();
    }

    void writeOwnRules(const QByteArray& bytes)
    {
        QFile file(dir.file(QStringLiteral("Profile/OwnContent.rules")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QString logPath() const { return logdb::userLogPath(dir.path(), QStringLiteral("kid")); }

    // An INETLOG row of the kid at `at` with `traffic`, written behind the filter's back.
    void insertTraffic(DateTime at, qint64 traffic)
    {
        dir.runSql(logPath(),
                   QStringLiteral("INSERT INTO INETLOG (USERNAME, [DATETIME], EXE, SITE, ACCESS, TRAFFIC, TOTALTIME) "
                                  "VALUES ('kid', %1, '', 'old.test', 'ALLOWED', %2, '')")
                       .arg(at.days(), 0, 'g', 17)
                       .arg(traffic));
    }

    // Rows of INETLOG matching `where`, after the pending batch is committed.
    int inetRows(const QString& where = QStringLiteral("1=1"))
    {
        filter->internetLog().commit();
        return countRows(QStringLiteral("select count(*) from INETLOG where ") + where);
    }

    static QByteArray get(const QString& host, const QByteArray& path = "/")
    {
        return "GET http://" + host.toLatin1() + path + " HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\n\r\n";
    }
    bool blocked(const QString& host, const QByteArray& path = "/")
    {
        return !http->request(host, get(host, path)).returnContent.isEmpty();
    }

    QString profile;
    FakeDesktopProxy desktopProxy;
    FakePeerSocketOwner peerSockets;
    std::unique_ptr<Enforcer> serv;
    FakeProxyListener* http = nullptr;
    FakeProxyListener* tunnel = nullptr;
    enforcer::InternetFilter* filter = nullptr;
};

TEST_F(InternetFilterTest, PolicyLoadOpensBothListenersOnlyWithEnableInet)
{
    start();
    EXPECT_FALSE(http->listening);
    EXPECT_EQ(http->opens, 0);

    setPolicy(QStringLiteral("EnableInet=-1"));
    serv->Reload();
    EXPECT_TRUE(http->listening);
    EXPECT_TRUE(tunnel->listening);
    EXPECT_EQ(http->kind, ProxyKind::PlainHttp);
    EXPECT_EQ(http->port(), 8080);
    EXPECT_EQ(tunnel->kind, ProxyKind::Tunnel);
    EXPECT_EQ(tunnel->port(), 8082);
    EXPECT_EQ(http->events, filter);
    EXPECT_NE(tunnel->events, nullptr);  // CONNECT is judged too (InternetFilterSocketTest)
    EXPECT_NE(tunnel->events, http->events);
    EXPECT_TRUE(http->admission && tunnel->admission);
    EXPECT_TRUE(echoed.filter(QStringLiteral(" - prxoy started")).size() == 1);

    // A second start keeps the running listeners and their connections.
    const int closes = http->closes;
    filter->StartFilter();
    EXPECT_EQ(http->opens, 1);
    EXPECT_EQ(http->closes, closes);
    EXPECT_TRUE(http->listening);
}

TEST_F(InternetFilterTest, StoppingSaysSoOnlyWhenTheProxyWasRunning)
{
    setPolicy(QStringLiteral("EnableInet=-1"));
    start();
    ASSERT_TRUE(http->listening);
    // A log-on that is not the active user's stops the listeners every second.
    for (int tick = 0; tick < 3; ++tick)
        filter->StopListeners();
    EXPECT_FALSE(http->listening);
    EXPECT_EQ(echoed.filter(QStringLiteral("proxy stoped")).size(), 1);
}

TEST_F(InternetFilterTest, OnlyTheActiveUsersInstanceTakesThePortsAndTakesThemOnceFree)
{
    setPolicy(QStringLiteral("EnableInet=-1"));
    accounts.setLastLoggedOn(QStringLiteral("sister"));
    start();
    EXPECT_FALSE(http->listening);
    filter->checkInternetHours();
    EXPECT_EQ(http->opens, 0);

    // The kid becomes the active user while the sister's instance still holds 8080.
    accounts.setLastLoggedOn(QStringLiteral("kid"));
    http->openError = QStringLiteral("address in use");
    filter->checkInternetHours();
    EXPECT_FALSE(http->listening);
    http->openError.clear();
    filter->checkInternetHours();
    EXPECT_TRUE(http->listening);
    EXPECT_TRUE(tunnel->listening);
}

TEST_F(InternetFilterTest, PortInUseIsShownOnceWhileItRepeats)
{
    setPolicy(QStringLiteral("EnableInet=-1"));
    start();
    http->openError = QStringLiteral("address in use");
    filter->StopListeners();
    for (int tick = 0; tick < 3; ++tick)
        filter->StartFilter();
    EXPECT_EQ(shownErrors.count(QStringLiteral("Port 8080 is already in use!")), 1);
    EXPECT_EQ(tunnel->opens, 1);  // only the start-up's
    EXPECT_FALSE(tunnel->listening);

    http->openError.clear();
    filter->StartFilter();
    EXPECT_TRUE(http->listening);
    filter->StopListeners();
    http->openError = QStringLiteral("address in use");
    filter->StartFilter();
    EXPECT_EQ(shownErrors.count(QStringLiteral("Port 8080 is already in use!")), 2);
}

TEST_F(InternetFilterTest, TunnelPortInUseClosesTheHttpListenerSilently)
{
    setPolicy(QStringLiteral("EnableInet=-1"));
    start();
    filter->StopListeners();
    tunnel->openError = QStringLiteral("address in use");
    filter->StartFilter();
    EXPECT_FALSE(http->listening);
    EXPECT_FALSE(tunnel->listening);
    EXPECT_TRUE(shownErrors.isEmpty());
}

TEST_F(InternetFilterTest, UpstreamProxyComesFromTheSettingsKeyOnlyWhenUseProxyIsTRUE)
{
    struct Case {
        const char* name;
        QString lines;
        QString address;
        quint16 port;
        QString username;
    };
    const QString host =
        QStringLiteral("\"http_name_Text\"=\"up.test\"\n\"username_Text\"=\"ann\"\n\"password_Text\"=\"pw\"\n");
    const Case cases[] = {
        {"useProxyTRUE", "\"UseProxy_Checked\"=\"TRUE\"\n\"http_pport_Text\"=\"3128\"\n" + host, "up.test", 3128,
         "ann"},
        {"useProxyLowerCase", "\"UseProxy_Checked\"=\"true\"\n\"http_pport_Text\"=\"3128\"\n" + host, "", 0, ""},
        {"useProxyMissing", "\"http_pport_Text\"=\"3128\"\n" + host, "", 0, ""},
        {"portNotANumber", "\"UseProxy_Checked\"=\"TRUE\"\n\"http_pport_Text\"=\"31x\"\n" + host, "", 0, ""},
        {"portOutOfRange", "\"UseProxy_Checked\"=\"TRUE\"\n\"http_pport_Text\"=\"70000\"\n" + host, "", 0, ""},
    };
    setPolicy(QStringLiteral("EnableInet=-1"));
    start();
    for (const Case& c : cases) {
        filter->StopListeners();
        writeSettings(QStringLiteral("KIDS"), c.lines);
        filter->StartFilter();
        EXPECT_EQ(http->nextHop.address, c.address) << c.name;
        EXPECT_EQ(http->nextHop.port, c.port) << c.name;
        EXPECT_EQ(http->nextHop.username, c.username) << c.name;
        EXPECT_EQ(http->nextHop.password, c.username.isEmpty() ? QString() : QStringLiteral("pw")) << c.name;
    }
}

TEST_F(InternetFilterTest, InternetHoursBoundaries)
{
    struct Case {
        const char* name;
        const char* begin;
        const char* end;
        std::vector<std::pair<QTime, bool>> ticks;  // time of day, requests served after the tick
    };
    const Case cases[] = {
        {"acrossMidnight",
         "10:00:00",
         "00:00:00",
         {{QTime(9, 59), false},
          {QTime(10, 0, 0), false},
          {QTime(10, 0, 1), true},
          {QTime(23, 59, 59), true},
          {QTime(0, 0, 0), false},
          {QTime(0, 0, 1), false}}},
        {"sameDayWindow",
         "08:00:00",
         "20:00:00",
         {{QTime(7, 59, 59), false},
          {QTime(8, 0, 0), false},
          {QTime(8, 0, 1), true},
          {QTime(12, 0), true},
          {QTime(19, 59, 59), true},
          {QTime(20, 0, 0), false},
          {QTime(23, 0), false}}},
        {"beginEqualsEnd",
         "12:00:00",
         "12:00:00",
         {{QTime(11, 59, 59), true}, {QTime(12, 0, 0), false}, {QTime(12, 0, 1), true}, {QTime(3, 0), true}}},
    };
    start();
    for (const Case& c : cases) {
        setPolicy(QStringLiteral("EnableInetTime=-1, InetTimeBegin='%1', InetTimeEnd='%2'").arg(c.begin, c.end));
        serv->Reload();
        for (const auto& [time, served] : c.ticks) {
            clock.setNow(DateTime::fromCivil(2026, 3, 3, time.hour(), time.minute(), time.second()));
            filter->checkInternetHours();
            // Outside the hours the listeners stay open to say why nothing is served.
            EXPECT_TRUE(http->listening);
            EXPECT_EQ(blocked(QStringLiteral("shop.test")), !served)
                << c.name << " at " << time.toString().toStdString();
        }
    }
}

TEST_F(InternetFilterTest, ProxyServerValueIsWrittenEveryTickOnlyWithEnableInet)
{
    const auto proxyServer = [this] {
        return registry.readString(RegistryRoot::CurrentUser, InternetFilter::kInternetSettingsKey,
                                   InternetFilter::kProxyServerName);
    };
    start();
    filter->checkInternetHours();
    EXPECT_FALSE(proxyServer().has_value());

    setPolicy(QStringLiteral("EnableInet=-1"));
    serv->Reload();
    filter->checkInternetHours();
    EXPECT_EQ(proxyServer(), QStringLiteral("127.0.0.1:8080"));
    registry.deleteValue(RegistryRoot::CurrentUser, InternetFilter::kInternetSettingsKey,
                         InternetFilter::kProxyServerName);
    filter->checkInternetHours();
    EXPECT_EQ(proxyServer(), QStringLiteral("127.0.0.1:8080"));
    EXPECT_FALSE(registry
                     .readString(RegistryRoot::LocalMachine, InternetFilter::kInternetSettingsKey,
                                 InternetFilter::kProxyServerName)
                     .has_value());
}

TEST_F(InternetFilterTest, DesktopProxySettingIsKeptEveryTickOnlyWithEnableInet)
{
    const QString written = QStringLiteral("desktop proxy setting written: ") + FakeDesktopProxy::kPlace;
    const auto lines = [this](const QString& text) { return serv->diagnostics().lines().filter(text).size(); };
    start();
    filter->checkInternetHours();
    EXPECT_EQ(desktopProxy.applyCount, 0) << "nothing while the filter is off";

    setPolicy(QStringLiteral("EnableInet=-1"));
    serv->Reload();
    filter->checkInternetHours();
    ASSERT_TRUE(desktopProxy.current.has_value());
    EXPECT_EQ(desktopProxy.current->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(desktopProxy.current->httpPort, 8080);
    EXPECT_EQ(desktopProxy.current->httpsPort, 8082);
    EXPECT_TRUE(desktopProxy.current->noProxyFor.contains(QStringLiteral("localhost")));
    EXPECT_EQ(lines(written), 1);

    // Equal: asked every tick, nothing rewritten. Changed by the account: written back.
    filter->checkInternetHours();
    EXPECT_EQ(desktopProxy.applyCount, 2);
    EXPECT_EQ(lines(written), 1);
    desktopProxy.current->httpsPort = 3128;
    filter->checkInternetHours();
    EXPECT_EQ(desktopProxy.current, InternetFilter::desktopProxyTarget());
    EXPECT_EQ(lines(written), 2);

    // A failure is a line once while it repeats, and again after a success.
    const QString failed = QStringLiteral("desktop proxy setting failed: no schema");
    desktopProxy.errors = QStringList{QStringLiteral("no schema")};
    for (int tick = 0; tick < 3; ++tick)
        filter->checkInternetHours();
    EXPECT_EQ(lines(failed), 1);
    desktopProxy.errors.clear();
    filter->checkInternetHours();
    desktopProxy.errors = QStringList{QStringLiteral("no schema")};
    filter->checkInternetHours();
    EXPECT_EQ(lines(failed), 2);
    EXPECT_TRUE(shownErrors.isEmpty());

    // The hive value stays as it was; a reload to EnableInet off stops the writes.
    EXPECT_EQ(registry.readString(RegistryRoot::CurrentUser, InternetFilter::kInternetSettingsKey,
                                  InternetFilter::kProxyServerName),
              QStringLiteral("127.0.0.1:8080"));
    setPolicy(QStringLiteral("EnableInet=0"));
    serv->Reload();
    const int applied = desktopProxy.applyCount;
    filter->checkInternetHours();
    EXPECT_EQ(desktopProxy.applyCount, applied);
}

TEST_F(InternetFilterTest, DesktopProxySettingIsPutBackWhenTheFilterGoesAndKeptAtExit)
{
    DesktopProxyTarget accountsOwn;  // what the account's desktop said before the filter
    accountsOwn.host = QStringLiteral("proxy.school.test");
    const struct {
        const char* name;
        QString profileChange;  // SQL on the profile
        bool putBack;
    } rows[] = {
        {"FilterSwitchedOff", kUser.arg(QStringLiteral("EnableInet=0")), true},
        {"PolicyOfTheAccountRemoved", QStringLiteral("DELETE FROM Users WHERE Names='kid'"), true},
        {"OtherChangeOfThePolicy", kUser.arg(QStringLiteral("EnableContentFilter=-1")), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        desktopProxy.current = accountsOwn;
        setPolicy(QStringLiteral("EnableInet=-1"));
        start();
        filter->checkInternetHours();
        ASSERT_EQ(desktopProxy.current, InternetFilter::desktopProxyTarget());
        dir.runSql(profile, row.profileChange);
        serv->Reload();
        EXPECT_EQ(desktopProxy.current, row.putBack ? accountsOwn : InternetFilter::desktopProxyTarget());
        serv->runExitSequence();
        dir.runSql(profile, QStringLiteral("DELETE FROM Users; INSERT INTO Users (Names) VALUES ('kid')"));
    }
    // The enforcer's own end: a killed or ended enforcer leaves no way round the filter.
    desktopProxy.current = accountsOwn;
    setPolicy(QStringLiteral("EnableInet=-1"));
    start();
    filter->checkInternetHours();
    serv->runExitSequence();
    EXPECT_EQ(desktopProxy.current, InternetFilter::desktopProxyTarget());
}

TEST_F(InternetFilterTest, ReloadPauseAndExitCloseTheListenersAndCommitTheRows)
{
    setPolicy(QStringLiteral("EnableInet=-1"));
    start();
    const auto requestThen = [this](const std::function<void()>& stop) {
        ASSERT_TRUE(http->listening);
        const int before = countRows(QStringLiteral("select count(*) from INETLOG"));
        http->request(QStringLiteral("shop.test"), get(QStringLiteral("shop.test")));
        EXPECT_EQ(filter->internetLog().pendingRows(), 1);
        stop();
        EXPECT_FALSE(http->listening);
        EXPECT_FALSE(tunnel->listening);
        EXPECT_EQ(filter->internetLog().pendingRows(), 0);
        EXPECT_EQ(countRows(QStringLiteral("select count(*) from INETLOG")), before + 1);
    };
    requestThen([this] {
        // Reload closes and starts again: look between the two.
        filter->beforeReload();
    });
    serv->Reload();
    requestThen([this] { ASSERT_TRUE(serv->StartPause(300000, QStringLiteral("secret"))); });
    serv->endPause();
    requestThen([this] { serv->runExitSequence(); });
    EXPECT_TRUE(echoed.filter(QStringLiteral("proxy stoped")).size() >= 3);
}

TEST_F(InternetFilterTest, PendingRowsAreCommittedOnTheNextEventLoopPass)
{
    setPolicy(QStringLiteral("EnableInet=-1"));
    start();
    for (int i = 0; i < 3; ++i)
        http->request(QStringLiteral("shop.test"), get(QStringLiteral("shop.test")));
    EXPECT_EQ(countRows(QStringLiteral("select count(*) from INETLOG")), 0);
    for (int pass = 0; pass < 5 && filter->internetLog().pendingRows() > 0; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(countRows(QStringLiteral("select count(*) from INETLOG")), 3);
}

TEST_F(InternetFilterTest, AllowedSitesAreComparedAsNormalisedHosts)
{
    setPolicy(QStringLiteral("EnableInet=-1, AllowOnlySites=-1, "
                             "EnabledSites='shop.test;www.mall.test;gadget.test;ab;abc;müller.test;'"));
    start();
    const std::pair<const char*, bool> cases[] = {
        {"www.shop.test", false}, {"shop.test", false},          {"other.test", true}, {"www.mall.test", false},
        {"mall.test", false},     {"gadget.test", false},        {"ab", true},         {"abc", false},
        {"getshop.test", true},   {"xn--mller-kva.test", false}, {"", true},
    };
    for (const auto& [host, expectBlocked] : cases)
        EXPECT_EQ(blocked(QString::fromLatin1(host)), expectBlocked) << host;
    EXPECT_EQ(serv->diagnostics().lines().filter(QStringLiteral("blocked 2")).size(), 4);

    setPolicy(QStringLiteral("EnabledSites=''"));
    serv->Reload();
    EXPECT_FALSE(blocked(QStringLiteral("other.test")));
    setPolicy(QStringLiteral("EnabledSites='shop.test;', AllowOnlySites=0"));
    serv->Reload();
    EXPECT_FALSE(blocked(QStringLiteral("other.test")));
}

TEST_F(InternetFilterTest, ContentRulesBlockTheRequestLineWithTheBlockPage)
{
    writeOwnRules("casino\r\n  free bets\t\r\n");
    setPolicy(QStringLiteral("EnableInet=-1, EnableContentFilter=-1, InetContent='B1$0;Add$0;'"));
    start();
    const std::tuple<const char*, QByteArray, bool> cases[] = {
        {"www.casino-royal.test", "/", true}, {"www.casinos.test", "/", false}, {"a.test", "/?q=free bets", true},
        {"a.test", "/CASINO/", true},         {"a.test", "/x", false},
    };
    for (const auto& [host, path, expectBlocked] : cases)
        EXPECT_EQ(blocked(QString::fromLatin1(host), path), expectBlocked) << host << path.constData();
    EXPECT_EQ(serv->diagnostics().lines().filter(QStringLiteral("blocked 3")).size(), 3);

    // Only the request line is searched, not the header lines after it.
    const ClientHeader referred =
        http->request(QStringLiteral("a.test"), "GET http://a.test/ HTTP/1.1\r\nReferer: http://casino.test/\r\n\r\n");
    EXPECT_TRUE(referred.returnContent.isEmpty());

    const ClientHeader answer = http->request(QStringLiteral("shop.test"), get(QStringLiteral("shop.test"), "/casino"));
    EXPECT_EQ(answer.returnContent,
              QByteArray("HTTP/1.1 403 Forbidden\r\n"
                         "Connection: close\r\n"
                         "Content-Type: text/html\r\n"
                         "\r\n"
                         "<HTML><HEAD><TITLE>Blocked</TITLE></HEAD><BODY><H1>Blocked</H1>\r\n"
                         "Access to the requested URL <B>shop.test</B> was not allowed.\r\n"
                         "<P>Reason: the address holds the word &quot;casino&quot; of the own rules.</P>\r\n"
                         "</BODY></HTML>\r\n"));
    EXPECT_EQ(inetRows(QStringLiteral("ACCESS='DENIED'")), 4);
    EXPECT_EQ(inetRows(QStringLiteral("ACCESS='ALLOWED'")), 3);
}

TEST_F(InternetFilterTest, RequestRowCarriesFourTimesTheHeaderLength)
{
    setPolicy(QStringLiteral("EnableInet=-1"));
    start();
    QByteArray header = get(QStringLiteral("shop.test"));
    header.insert(header.size() - 2, "X-Pad: " + QByteArray(400 - header.size() - 9, 'p') + "\r\n");
    ASSERT_EQ(header.size(), 400);
    http->request(QStringLiteral("shop.test"), header);
    EXPECT_EQ(inetRows(QStringLiteral("TRAFFIC=1600 AND SITE='shop.test' AND ACCESS='ALLOWED' AND USERNAME='kid' "
                                      "AND EXE='' AND TOTALTIME=''")),
              1);
}

TEST_F(InternetFilterTest, TrafficLimitComparesWithTheMonthsSum)
{
    constexpr qint64 kLimitBytes = 100LL * 1024 * 1024;
    struct Case {
        const char* name;
        QString limit;
        qint64 monthSum;
        bool firstBlocked;
    };
    const Case cases[] = {
        {"sumAtTheLimit", "100", kLimitBytes, true},
        {"sumOneBelow", "100", kLimitBytes - 1, false},
        {"limitZero", "0", 0, true},
        {"limitMissing", "NULL", 0, true},
    };
    start();
    for (const Case& c : cases) {
        filter->internetLog().commit();
        dir.runSql(logPath(), QStringLiteral("DELETE FROM INETLOG"));
        if (c.monthSum > 0)
            insertTraffic(DateTime::fromCivil(2026, 3, 1, 0, 0, 0), c.monthSum);
        insertTraffic(DateTime::fromCivil(2026, 2, 28, 23, 59, 59), 10 * kLimitBytes);  // last month
        setPolicy(QStringLiteral("EnableInet=-1, EnableTrafLimits=-1, TrafLimit=%1").arg(c.limit));
        serv->Reload();  // a new start counts the month's rows again
        const int before = echoed.filter(QStringLiteral("blocked 1")).size();
        EXPECT_EQ(blocked(QStringLiteral("shop.test")), c.firstBlocked) << c.name;
        EXPECT_EQ(echoed.filter(QStringLiteral("blocked 1")).size() - before, c.firstBlocked ? 1 : 0) << c.name;
        // The first request's own row takes a sum below the limit over it.
        EXPECT_TRUE(blocked(QStringLiteral("shop.test"))) << c.name;
    }
}

TEST_F(InternetFilterTest, TrafficSumRestartsAtTheFirstInstantOfTheMonth)
{
    clock.setNow(DateTime::fromCivil(2026, 3, 31, 23, 59, 59));
    setPolicy(QStringLiteral("EnableInet=-1, EnableTrafLimits=-1, TrafLimit=1"));
    start();
    insertTraffic(DateTime::fromCivil(2026, 3, 31, 12, 0), 1024 * 1024);
    EXPECT_TRUE(blocked(QStringLiteral("shop.test")));
    clock.advanceSeconds(1);
    EXPECT_FALSE(blocked(QStringLiteral("shop.test")));
    EXPECT_DOUBLE_EQ(filter->trafficAccount().MonthlyTrafficMB(),
                     double(4 * get(QStringLiteral("shop.test")).size()) / 1048576.0);
}

TEST_F(InternetFilterTest, EveryResponseChunkIsOneRowJudgedBeforeItsFirstHTTP)
{
    writeOwnRules("casino\n");
    setPolicy(QStringLiteral("EnableInet=-1, EnableContentFilter=-1"));
    start();
    http->request(QStringLiteral("shop.test"), get(QStringLiteral("shop.test")));
    http->response(QStringLiteral("shop.test"), "HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\ncasino night");
    http->response(QStringLiteral("shop.test"), "<p>casino</p> HTTP");
    http->response(QStringLiteral("shop.test"), "<p>the end</p>");
    EXPECT_EQ(inetRows(QStringLiteral("SITE='shop.test'")), 4);
    EXPECT_EQ(inetRows(QStringLiteral("ACCESS='DENIED' AND TRAFFIC=%1").arg(4 * 18)), 1);
    EXPECT_EQ(inetRows(QStringLiteral("ACCESS='ALLOWED'")), 3);
}

TEST_F(InternetFilterTest, LogErrorIsShownOnceAndTheBlockStays)
{
    writeOwnRules("casino\n");
    setPolicy(QStringLiteral("EnableInet=-1, EnableContentFilter=-1"));
    start();
    filter->internetLog().commit();
    dir.runSql(logPath(), QStringLiteral("ALTER TABLE INETLOG RENAME TO INETLOG_GONE"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(blocked(QStringLiteral("casino.test")));
        QCoreApplication::processEvents();  // the write, and later its retry
        clock.advanceMs(enforcer::InternetLog::kRetryMs);
    }
    EXPECT_EQ(shownErrors.size(), 1);
    EXPECT_TRUE(shownErrors.value(0).contains(QStringLiteral("INETLOG")));
}

// The log refuses rows (a full disk, say) while the month's sum can still be read.
TEST_F(InternetFilterTest, RowsTheLogRefusesStayCountedAndAreWrittenLater)
{
    constexpr qint64 kLimitBytes = 1024 * 1024;
    const qint64 requestFigure = 4 * get(QStringLiteral("shop.test")).size();
    setPolicy(QStringLiteral("EnableInet=-1, EnableTrafLimits=-1, TrafLimit=1"));
    start();
    insertTraffic(DateTime::fromCivil(2026, 3, 1, 0, 0, 0), kLimitBytes - 3 * requestFigure);
    serv->Reload();
    const QString refuse =
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON INETLOG BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    dir.runSql(logPath(), refuse);

    // The third request's row reaches the limit although none of them was written.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(blocked(QStringLiteral("shop.test"))) << i;
        EXPECT_THROW(filter->internetLog().commit(), DatabaseError);
    }
    EXPECT_TRUE(blocked(QStringLiteral("shop.test")));
    EXPECT_EQ(filter->internetLog().pendingRows(), 4);
    // A new start counts the rows still waiting too.
    filter->StopListeners();
    filter->StartFilter();
    EXPECT_TRUE(blocked(QStringLiteral("shop.test")));

    dir.runSql(logPath(), QStringLiteral("DROP TRIGGER refuse"));
    clock.advanceMs(enforcer::InternetLog::kRetryMs);
    ASSERT_TRUE(waitForEvents([this] { return filter->internetLog().pendingRows() == 0; }));
    EXPECT_EQ(countRows(QStringLiteral("select count(*) from INETLOG where SITE='shop.test'")), 5);
    EXPECT_EQ(countRows(QStringLiteral("select sum(TRAFFIC) from INETLOG")), kLimitBytes + 2 * requestFigure);
}

TEST_F(InternetFilterTest, RowsBeyondTheBoundAreDroppedCountedAndReported)
{
    setPolicy(QStringLiteral("EnableInet=-1"));
    start();
    filter->internetLog().commit();
    dir.runSql(logPath(), QStringLiteral("ALTER TABLE INETLOG RENAME TO INETLOG_GONE"));
    enforcer::InternetLog& log = filter->internetLog();
    for (int i = 0; i < enforcer::InternetLog::kMaxUnwrittenRows + 5; ++i)
        log.LogInternetRow(QStringLiteral("shop.test"), 4, InternetLog::kAllowed);
    EXPECT_EQ(log.pendingRows(), enforcer::InternetLog::kMaxUnwrittenRows);
    EXPECT_EQ(log.droppedRows(), 5);
    EXPECT_EQ(shownErrors.filter(QStringLiteral("further rows are dropped")).size(), 1);

    dir.runSql(logPath(), QStringLiteral("ALTER TABLE INETLOG_GONE RENAME TO INETLOG"));
    log.commit();
    EXPECT_EQ(log.pendingRows(), 0);
    EXPECT_EQ(countRows(QStringLiteral("select count(*) from INETLOG")), enforcer::InternetLog::kMaxUnwrittenRows);
    EXPECT_EQ(shownErrors.filter(QStringLiteral("5 internet log rows were dropped")).size(), 1);
}

TEST_F(InternetFilterTest, UnreadableTrafficSumBlocksAndIsReportedOnce)
{
    setPolicy(QStringLiteral("EnableInet=-1, EnableTrafLimits=-1, TrafLimit=1000"));
    start();
    EXPECT_FALSE(blocked(QStringLiteral("shop.test")));
    filter->internetLog().commit();
    dir.runSql(logPath(), QStringLiteral("ALTER TABLE INETLOG RENAME TO INETLOG_GONE"));
    serv->Reload();  // the sum is read again
    const auto blockedOnTraffic = [this] {
        return serv->diagnostics().lines().filter(QStringLiteral("blocked 1")).size();
    };
    const qsizetype before = blockedOnTraffic();
    EXPECT_TRUE(blocked(QStringLiteral("shop.test")));
    EXPECT_TRUE(blocked(QStringLiteral("shop.test")));
    EXPECT_EQ(blockedOnTraffic() - before, 2);
    EXPECT_EQ(shownErrors.filter(QStringLiteral("INETLOG")).size(), 1);  // the sum's error; no write was tried yet

    dir.runSql(logPath(), QStringLiteral("ALTER TABLE INETLOG_GONE RENAME TO INETLOG"));
    EXPECT_FALSE(blocked(QStringLiteral("shop.test")));
}

}  // namespace
}  // namespace keldrin::test
