// proxy_bench: runs the proxy listener on the loopback for load tests.
//
//   proxy_bench filter [PORT] [no-owner-check]
//                             the enforcer as kdnwatch runs it (internet filter
//                             and time control, fake session, clock and desktop
//                             proxy setting) in a temporary program folder with
//                             a profile whose policy turns on the traffic limit,
//                             the allowed sites (127.0.0.1) and all nine content
//                             rule lists (1000 rules), every request and chunk
//                             logged; listens on 8080 and 8082 (the filter's
//                             ports), or on PORT and PORT+1. Every connection's
//                             owner is looked up in the kernel, as in kdnwatch,
//                             unless no-owner-check.
//   proxy_bench pass PORT [owner-check]
//                             the listeners alone (plain on PORT, tunnels on
//                             PORT+1) with handlers that only count; with
//                             owner-check each connection's owner is looked up
//                             as the filter does (OwnAccountClients)
//   proxy_bench stall PORT PID [N] [WAIT_S]
//                             the memory load against a proxy already running
//                             (process PID, listening on PORT): an origin of its
//                             own that answers every request with 100 MiB, N
//                             browsers (default 1000) that send a request each
//                             and never read, then close; prints the proxy's
//                             resident memory idle, at its peak and WAIT_S
//                             seconds (default 60) after the close
//
// The two serving modes print what they run, then serve until SIGINT or SIGTERM
// and print the event counts (and the log rows written) on the way out.

#include "enforcer/SubsystemContexts.h"
#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/Enforcer.h"
#include "enforcer/inetfilter/InternetFilter.h"
#include "enforcer/inetfilter/OwnAccountClients.h"
#include "enforcer/proxy/HttpProxyListener.h"
#include "enforcer/timecontrol/TimeControl.h"
#include "enforcer/windows/EnforcerWindow.h"
#include "platform/Clock.h"
#include "platform/os/LinuxPeerSocketOwner.h"
#include "platform/os/TerminationSignals.h"
#include "platform/registry/Registry.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeDesktopNotifications.h"
#include "tests/support/FakeDesktopProxy.h"
#include "tests/support/FakePeerSocketOwner.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/MovedPortListener.h"
#include "tests/support/TempProgramFolder.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace keldrin;
using namespace keldrin::enforcer;

void say(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

std::unique_ptr<ProxyListener> filterListener(ListeningPorts& ports, quint16 movedTo)
{
    if (movedTo == 0)
        return std::make_unique<HttpProxyListener>(ports);
    return std::make_unique<test::MovedPortListener>(ports, movedTo);
}

class CountingEvents final : public ProxyListenerEvents {
public:
    qint64 headers = 0;
    qint64 clientChunks = 0;
    qint64 remoteChunks = 0;
    void clientHeaderAvailable(ProxyClient&, ClientHeader&) override { ++headers; }
    void clientDataAvailable(ProxyClient&, const QByteArray&) override { ++clientChunks; }
    void remoteDataAvailable(ProxyClient&, const QByteArray&) override { ++remoteChunks; }
};

// 1000 distinct lower-case words of 5 to 10 letters (none can match the
// benchmark's addresses, which hold no such word), spread over b1..b8 and
// OwnContent.rules.
QStringList writeRuleFiles(const QString& profileFolder)
{
    QRandomGenerator random(20240611);
    QSet<QString> seen;
    QStringList words;
    while (words.size() < 1000) {
        QString word;
        const int length = 5 + random.bounded(6);
        for (int i = 0; i < length; ++i)
            word += QChar(u'a' + random.bounded(26));
        if (!seen.contains(word)) {
            seen.insert(word);
            words.append(word);
        }
    }
    for (int file = 0; file < 9; ++file) {
        const QString name = file < 8 ? QStringLiteral("b%1").arg(file + 1) : QStringLiteral("OwnContent.rules");
        QFile out(profileFolder + QLatin1Char('/') + name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        QTextStream stream(&out);
        for (int i = file; i < words.size(); i += 9)
            stream << words[i] << "\r\n";
    }
    return words;
}

qint64 countLogRows(const QString& path)
{
    sqlite3* db = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM INETLOG", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

int runFilter(QApplication& app, quint16 port, bool ownerCheck)
{
    test::TempProgramFolder dir;
    dir.writeMachineHive(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n"
                                        "\"ProfileList_Text\"=\"BENCH\"\n"));
    const QString profile = dir.createProfile(QStringLiteral("BENCH"));
    dir.runSql(
        profile,
        QStringLiteral("INSERT INTO main (password, hintpass, enablestat, makescreen, screentime, screenpath) "
                       "VALUES ('x', '', 0, 0, '00:10:00', '');"
                       "INSERT INTO Users (Names, EnableInet, EnableContentFilter, InetContent, EnableTrafLimits, "
                       "TrafLimit, AllowOnlySites, EnabledSites) VALUES ('kid', -1, -1, "
                       "'B1$1;B2$1;B3$1;B8$1;B7$1;B4$1;B5$1;B6$1;Add$0;', -1, 1000000, -1, '127.0.0.1;');"));
    const QStringList rules = writeRuleFiles(dir.file(QStringLiteral("Profile")));

    test::FakeClock clock;
    test::FakeAccounts accounts;
    test::FakeShell shell;
    test::FakeSession session;
    test::FakeDesktopNotifications notifications;
    Registry registry(dir.file(QStringLiteral("Registry")), QStringLiteral("kid"));
    EnforcerEnvironment environment{dir.folder(),
                                    clock,
                                    accounts,
                                    registry,
                                    shell,
                                    session,
                                    [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); },
                                    [](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }};
    {
        // Made as kdnwatch makes them: the core, its windows, the two subsystems.
        ListeningPorts listeningPorts;  // shared by the two listeners, as in kdnwatch
        test::FakeDesktopProxy desktopProxy;  // the machine's own setting stays untouched
        LinuxPeerSocketOwner kernelOwners;
        test::FakePeerSocketOwner everyoneOurs;  // answers this process's uid without asking
        PeerSocketOwner& owners = ownerCheck ? static_cast<PeerSocketOwner&>(kernelOwners) : everyoneOurs;
        Enforcer enforcer(environment);
        EnforcerWindow window(enforcer, registry, dir.folder());
        auto filter = std::make_unique<InternetFilter>(
            internetFilterContext(enforcer, desktopProxy, owners), filterListener(listeningPorts, port),
            filterListener(listeningPorts, port ? static_cast<quint16>(port + 1) : 0));
        InternetFilter& internetFilter = *filter;
        enforcer.addSubsystem(std::move(filter));
        // Hook objects of its own, so a running enforcer's are left alone.
        enforcer.addSubsystem(std::make_unique<TimeControl>(timeControlContext(enforcer, window, notifications),
                                                            QStringLiteral("-bench-%1").arg(getpid())));
        window.startUp();
        if (!internetFilter.httpListener().isListening()) {
            say(QStringLiteral("proxy_bench: the filter did not open port %1")
                    .arg(port ? port : InternetFilter::kHttpPort));
            return 1;
        }
        say(QStringLiteral("proxy_bench: events = InternetFilter (traffic limit, allowed sites, %1 rules in "
                           "nine lists, every request and chunk logged, owner check %2) on 127.0.0.1:%3 and :%4")
                .arg(rules.size())
                .arg(ownerCheck ? QStringLiteral("on") : QStringLiteral("off"))
                .arg(internetFilter.httpListener().port())
                .arg(port ? port + 1 : InternetFilter::kTunnelPort));
        say(QStringLiteral("proxy_bench: sample rule: %1").arg(rules.value(0)));
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);
        app.exec();
        internetFilter.StopListeners();  // commits the pending log rows
    }
    const qint64 rows = countLogRows(logdb::userLogPath(dir.path(), QStringLiteral("kid")));
    say(QStringLiteral("proxy_bench: INETLOG rows written: %1").arg(rows));
    return 0;
}

int runPassThrough(QApplication& app, quint16 port, bool ownerCheck)
{
    CountingEvents events;
    ListeningPorts listeningPorts;
    HttpProxyListener listener(listeningPorts);
    HttpProxyListener tunnelListener(listeningPorts);
    SystemClock clock;
    DiagnosticLog diagnostics(clock, [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    LinuxPeerSocketOwner owners;
    OwnAccountClients ownClients(owners, ::getuid(), diagnostics);
    const ClientAdmission admission = [&ownClients](qintptr descriptor) { return ownClients.admit(descriptor); };
    listener.setPort(port);
    listener.setEvents(&events);
    tunnelListener.setKind(ProxyKind::Tunnel);
    tunnelListener.setPort(static_cast<quint16>(port + 1));
    tunnelListener.setEvents(&events);
    if (ownerCheck) {
        listener.setAdmission(admission);
        tunnelListener.setAdmission(admission);
    }
    for (HttpProxyListener* opened : {&listener, &tunnelListener}) {
        if (const QString error = opened->open(); !error.isEmpty()) {
            say(QStringLiteral("proxy_bench: %1").arg(error));
            return 1;
        }
    }
    say(QStringLiteral("proxy_bench: events = pass-through (counting only, owner check %1) on 127.0.0.1:%2 and :%3")
            .arg(ownerCheck ? QStringLiteral("on") : QStringLiteral("off"))
            .arg(listener.port())
            .arg(tunnelListener.port()));
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);
    app.exec();
    say(QStringLiteral("proxy_bench: headers %1, client chunks %2, server chunks %3")
            .arg(events.headers)
            .arg(events.clientChunks)
            .arg(events.remoteChunks));
    return 0;
}

}  // namespace

// Resident memory of a process in KiB (VmRSS), or -1.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QString mib(qint64 kib)
{
    return QString::number(static_cast<double>(kib) / 1024.0, 'f', 1) + QStringLiteral(" MiB");
}

// Runs the event loop for ms milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// An origin whose every answer is 100 MiB, written only as fast as its reader
// takes it (so the origin itself holds little).
class BigOrigin final : public QObject {
public:
    static constexpr qint64 kAnswerBytes = 100LL * 1024 * 1024;

    BigOrigin()
    {
        connect(&server_, &QTcpServer::newConnection, this, &BigOrigin::accept);
        server_.setMaxPendingConnections(2000);
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }
    quint16 port() const { return server_.serverPort(); }
    int answering = 0;

private:
    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto left = std::make_shared<qint64>(-1);  // -1: no request yet
            const auto pump = [socket, left] {
                while (*left > 0 && socket->bytesToWrite() < 64 * 1024) {
                    const qint64 n = std::min<qint64>(*left, piece().size());
                    socket->write(piece().constData(), n);
                    *left -= n;
                }
            };
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, left, pump] {
                const QByteArray got = socket->readAll();
                if (*left < 0 && got.contains("\r\n\r\n")) {
                    ++answering;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                  + QByteArray::number(kAnswerBytes) + "\r\n\r\n");
                    *left = kAnswerBytes;
                    pump();
                }
            });
            connect(socket, &QTcpSocket::bytesWritten, this, pump);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    static const QByteArray& piece()
    {
        static const QByteArray bytes = QByteArray("<p>lorem ipsum dolor sit amet consectetur</p>\n").repeated(1400);
        return bytes;
    }

    QTcpServer server_;
};

int runStall(quint16 proxyPort, qint64 proxyPid, int count, int waitSeconds)
{
    const qint64 idle = residentKiB(proxyPid);
    if (idle < 0) {
        say(QStringLiteral("proxy_bench: no process %1").arg(proxyPid));
        return 1;
    }
    BigOrigin origin;
    say(QStringLiteral("proxy_bench: %1 browsers through 127.0.0.1:%2 (process %3), answers of %4 each, "
                       "none read")
            .arg(count)
            .arg(proxyPort)
            .arg(proxyPid)
            .arg(mib(BigOrigin::kAnswerBytes / 1024)));
    const QByteArray request =
        "GET http://127.0.0.1:" + QByteArray::number(origin.port()) + "/big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> browsers;
    qint64 peak = idle;
    // In groups, so the proxy's accept queue never overflows.
    for (int i = 0; i < count; i += 50) {
        for (int j = i; j < std::min(count, i + 50); ++j) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->setReadBufferSize(4096);  // reads 4 KiB, then never again
            socket->connectToHost(QHostAddress(QHostAddress::LocalHost), proxyPort);
            socket->write(request);
            browsers.push_back(std::move(socket));
        }
        runFor(100);
        peak = std::max(peak, residentKiB(proxyPid));
    }
    // Until every answer is under way and the proxy's memory has settled (bounded).
    qint64 last = -1;
    for (int round = 0; round < 60; ++round) {
        runFor(500);
        const qint64 now = residentKiB(proxyPid);
        peak = std::max(peak, now);
        if (origin.answering >= count && std::abs(now - last) < 1024)
            break;
        last = now;
    }
    const qint64 stalled = residentKiB(proxyPid);
    say(QStringLiteral("proxy_bench: %1 of %2 answers under way").arg(origin.answering).arg(count));
    for (auto& socket : browsers)
        socket->abort();
    browsers.clear();
    qint64 after = -1;
    for (int second = 0; second < waitSeconds; ++second) {
        runFor(1000);
        after = residentKiB(proxyPid);
    }
    if (waitSeconds <= 0)
        after = residentKiB(proxyPid);
    say(QStringLiteral("proxy_bench: RSS idle %1, stalled %2, peak %3 (%4 above idle; target < 150 MiB)")
            .arg(mib(idle), mib(stalled), mib(peak), mib(peak - idle)));
    say(QStringLiteral("proxy_bench: RSS %1 s after the close %2 (%3 above idle; target < 20 MiB after 60 s)")
            .arg(waitSeconds)
            .arg(mib(after), mib(after - idle)));
    return 0;
}

// Each browser costs the proxy two descriptors; allow what the system allows.
void raiseFileLimit()
{
    struct ::rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

int main(int argc, char* argv[])
{
    raiseFileLimit();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 2 && args[1] == QLatin1String("filter"))
        return runFilter(app, static_cast<quint16>(args.value(2).toUInt()),
                         !args.contains(QLatin1String("no-owner-check")));
    if (args.size() >= 3 && args[1] == QLatin1String("pass"))
        return runPassThrough(app, static_cast<quint16>(args[2].toUInt()), args.contains(QLatin1String("owner-check")));
    if (args.size() >= 4 && args[1] == QLatin1String("stall"))
        return runStall(static_cast<quint16>(args[2].toUInt()), args[3].toLongLong(),
                        args.size() >= 5 ? args[4].toInt() : 1000, args.size() >= 6 ? args[5].toInt() : 60);
    std::fprintf(stderr,
                 "usage: proxy_bench filter [PORT] [no-owner-check] | proxy_bench pass PORT [owner-check] | "
                 "proxy_bench stall PORT PID [N] [WAIT_S]\n");
    return 2;
}
