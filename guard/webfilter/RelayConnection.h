#pragma once

#include "guard/webfilter/AccountFilter.h"
#include "guard/webfilter/Reactor.h"
#include "guard/webfilter/WebRequestFacts.h"
#include "platform/os/PeerSocketOwner.h"

#include <QByteArray>

#include <sys/types.h>

#include <cstdint>
#include <memory>

namespace keldrin {
class HttpRequestFramer;
}

namespace keldrin::guard {

class RelayContext;

// One connection of a restricted account that the packet filter redirected to
// the listener, from its first byte to its close:
// 1. Sniffing: the first bytes tell TLS (a ClientHello, read up to
//    ClientHello::kMaxBytes) from plain HTTP (a request header, at most 64 KiB);
//    anything else, and anything but TLS on port 443, is refused.
// 2. The named host (the server name, or the request's host) is judged by the
//    account's filter; an account limited to allowed sites also needs the name
//    to resolve to the destination (Resolving waits for the resolver).
// 3. Allowed: Connecting to the original destination, then Relaying. TLS is
//    passed on untouched in both directions (splice through a pipe, no copy
//    into this process). Plain HTTP keeps being read request by request, each
//    judged before it goes on; answers are spliced back.
// 4. Refused: plain HTTP gets the block page (Refusing: written, then the
//    connection is closed), TLS a closed connection.
// Traffic counted for the account: every byte the destination sends, and each
// request header (as the proxy counts them), as traffic figures.
//
// Memory held per connection: the bytes of a header or hello in progress, the
// request bytes waiting for the server (reading stops at kHighWater), two pipes
// whose pages the kernel fills only while data waits in them.
class RelayConnection {
public:
    enum class Phase {
        Sniffing,
        Resolving,
        Connecting,
        Relaying,
        Refusing,
        Closed,
    };

    static constexpr std::int64_t kHeaderTimeoutMs = 30'000;  // first request or hello, a name lookup, a connect
    static constexpr std::int64_t kIdleTimeoutMs = 10 * 60'000;  // nothing moved either way
    static constexpr std::int64_t kRefusingTimeoutMs = 5'000;  // the block page's reader
    static constexpr qsizetype kHighWater = 64 * 1024;

    // `client` is the accepted non-blocking socket (owned from now on).
    RelayConnection(RelayContext& context, quint64 id, int client, const TcpEndpoint& destination, uid_t uid);
    ~RelayConnection();
    RelayConnection(const RelayConnection&) = delete;
    RelayConnection& operator=(const RelayConnection&) = delete;

    // Registers the client socket; false (and closed) when the loop refuses it.
    bool start();
    // The resolver's answer for the name waiting in Resolving.
    void resolved(bool resolves);
    // Closes it when a deadline passed.
    void checkDeadline(std::int64_t nowMs);
    // Judges the host again with the account's policy as it is now; closes the
    // connection when the policy refuses it. A freed account's connection stays.
    void judgeAgain();
    // Closes both sockets (the client's with a reset when `reset`).
    void close(bool reset = false);

    quint64 id() const { return id_; }
    uid_t uid() const { return uid_; }
    Phase phase() const { return phase_; }
    bool isClosed() const { return phase_ == Phase::Closed; }

private:
    enum class Protocol {
        Unknown,
        Tls,
        Http,
    };

    // The reactor's handler of one socket: any event moves what can move.
    struct Side final : Reactor::Handler {
        explicit Side(RelayConnection& owner) : connection(owner) {}
        void onEvents(std::uint32_t events) override;
        RelayConnection& connection;
    };

    // Bytes spliced from one socket to the other through a pipe.
    struct Pipe {
        int read = -1;
        int write = -1;
        qsizetype held = 0;  // bytes in the pipe
        bool sourceEnded = false;
        bool shutDown = false;  // the target's sending side was shut
        Pipe() = default;
        Pipe(const Pipe&) = delete;
        Pipe& operator=(const Pipe&) = delete;
        ~Pipe();
        bool open();
    };

    void pump();
    void sniff();
    void readHello();
    void relayRequests();
    bool readClient();
    void decide(const WebRequestFacts& facts);
    void letThrough();
    void refuse(Refusal why, const QStringList& reasons = {});
    void connectServer();
    void serverConnected();
    bool flushToServer();
    bool splice(int from, int to, Pipe& pipe, bool countsTraffic);
    void pumpRefusing();
    void passRequestBytes(qsizetype end);

    RelayContext& context_;
    const quint64 id_;
    int client_;
    int server_ = -1;
    const TcpEndpoint destination_;
    const uid_t uid_;
    Side clientSide_{*this};
    Side serverSide_{*this};
    Phase phase_ = Phase::Sniffing;
    Protocol protocol_ = Protocol::Unknown;
    std::int64_t deadlineMs_ = 0;

    WebRequestFacts facts_;  // the request being decided, then the host allowed last
    bool allowedOnce_ = false;  // a request or hello of this connection was allowed
    QByteArray resolvedHost_;  // the name last found to resolve to the destination

    // Bytes read from the client and not yet handed to the server: HTTP parses
    // them up to parsed_ and hands them over up to passed_.
    QByteArray in_;
    qsizetype parsed_ = 0;
    qsizetype passed_ = 0;
    bool clientEnded_ = false;
    std::unique_ptr<HttpRequestFramer> framer_;
    qsizetype helloNeeded_ = 1;

    QByteArray toServer_;  // bytes for the server not yet sent
    qsizetype toServerSent_ = 0;
    bool serverShutDown_ = false;
    Pipe up_;  // TLS: client to server, after the hello
    Pipe down_;  // server to client
    QByteArray page_;  // the block page being written
    qsizetype pageSent_ = 0;
};

}  // namespace keldrin::guard
