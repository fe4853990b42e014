// What the enforcer's frequent calls into the operating system cost:
// - the owner of a proxy client's socket, asked once per accepted connection:
//   one lookup through sock_diag and through the /proc tables, and a whole
//   loopback connection (connect, accept, ends, close) with and without the
//   lookup, so the share the lookup adds to a connection shows;
// - the desktop proxy setting when nothing changed, applied once a second:
//   GSettings (in GIO's memory backend, never the settings of whoever runs
//   this), kioslaverc and the environment.d file in a temporary folder.
//
// Run: os_bench [--benchmark_filter=...]

#include "platform/os/LinuxDesktopProxy.h"
#include "platform/os/LinuxPeerSocketOwner.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace keldrin;

// A listener on 127.0.0.1 and connections to it that end with a reset, so
// millions of them leave no time-wait sockets behind.
class Loopback {
public:
    Loopback()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address_;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length) != 0
            || ::listen(listener_, 64) != 0)
            std::abort();
    }
    ~Loopback() { ::close(listener_); }

    // A connected pair: {client, server}.
    std::pair<int, int> connect() const
    {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const linger reset{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0)
            std::abort();
        const int server = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (server < 0)
            std::abort();
        return {client, server};
    }

    static void close(std::pair<int, int> pair)
    {
        ::close(pair.first);
        ::close(pair.second);
    }

private:
    int listener_ = -1;
    sockaddr_in address_{};
};

int tcpSocketCount()
{
    int lines = 0;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            lines += static_cast<int>(file.readAll().count('\n')) - 1;  // less the heading
    }
    return lines;
}

void BM_PeerOwnerLookup(benchmark::State& state, LinuxPeerSocketOwner::Source source)
{
    const Loopback loopback;
    const auto pair = loopback.connect();
    const TcpConnectionEnds ends = *TcpConnectionEnds::ofSocket(pair.second);
    LinuxPeerSocketOwner owner(source);
    for (auto _ : state) {
        const std::optional<uid_t> uid = owner.ownerOfPeer(ends);
        if (!uid) {
            state.SkipWithError("no owner found");
            break;
        }
        benchmark::DoNotOptimize(uid);
    }
    state.counters["tcp_sockets"] = tcpSocketCount();
    Loopback::close(pair);
}
BENCHMARK_CAPTURE(BM_PeerOwnerLookup, sock_diag, LinuxPeerSocketOwner::Source::KernelQuery)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerOwnerLookup, proc_files, LinuxPeerSocketOwner::Source::ProcFilesOnly)
    ->Unit(benchmark::kMicrosecond);

// One accepted loopback connection as the proxy sees it, with or without asking
// for the owner of its peer.
void BM_LoopbackConnection(benchmark::State& state, bool lookUpOwner)
{
    const Loopback loopback;
    LinuxPeerSocketOwner owner;
    for (auto _ : state) {
        const auto pair = loopback.connect();
        const std::optional<TcpConnectionEnds> ends = TcpConnectionEnds::ofSocket(pair.second);
        if (lookUpOwner && (!ends || !owner.ownerOfPeer(*ends))) {
            state.SkipWithError("no owner found");
            Loopback::close(pair);
            break;
        }
        Loopback::close(pair);
    }
}
BENCHMARK_CAPTURE(BM_LoopbackConnection, without_owner, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoopbackConnection, with_owner, true)->Unit(benchmark::kMicrosecond);

// The desktop proxy setting applied again with nothing changed: every place read
// and compared, nothing written. `kde` adds kioslaverc.
void BM_DesktopProxyUnchanged(benchmark::State& state)
{
    QTemporaryDir config;
    LinuxDesktopProxy proxy({config.path(), state.range(0) != 0});
    const DesktopProxyTarget target;
    const DesktopProxyResult first = proxy.apply(target);
    if (!first.ok()) {
        state.SkipWithError(first.errors.join(QLatin1Char(';')).toLocal8Bit().constData());
        return;
    }
    for (auto _ : state) {
        const DesktopProxyResult again = proxy.apply(target);
        if (!again.changed.isEmpty()) {
            state.SkipWithError("an unchanged setting was written");
            break;
        }
        benchmark::DoNotOptimize(again);
    }
}
BENCHMARK(BM_DesktopProxyUnchanged)->ArgName("kde")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Before GIO is first used: settings in this process's memory only.
    qputenv("GSETTINGS_BACKEND", "memory");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
