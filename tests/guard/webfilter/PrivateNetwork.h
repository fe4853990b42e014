#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace keldrin::test {

// A network of the test's own, so that packet filter rules and traffic never
// touch the machine's: the test process moves into private network and mount
// namespaces at its start (enterPrivateNamespaces, before any thread runs),
// and PrivateNetwork then adds a second namespace, the "origin", joined to the
// test's by a veth pair:
//   test side   10.77.0.1/24  fd77::1/64
//   origin side 10.77.0.2 and 10.77.0.3, fd77::2 and fd77::3
// The origin serves plain HTTP on ports 80 and 8080 (the answer names the
// path and Host line; "/big" is kBigBody bytes; a connection is kept alive
// unless the request says "Connection: close"),
// a stand-in for TLS on 443 (it reads one handshake record, answers
// "TLS-OK\n", then echoes) and echoes UDP on ports 443 and 53. /etc/hosts is
// replaced (in the private mount namespace only) by `hosts`.
class PrivateNetwork {
public:
    static constexpr int kBigBody = 300 * 1024;

    // Moves the process into new network and mount namespaces; returns the
    // reason when it cannot (then every test of the program skips).
    static QString enterPrivateNamespaces();
    static const QString& namespaceProblem();

    // Sets the network up; `error` says what failed (the origin runs no server then).
    PrivateNetwork(const QStringList& hosts, QString* error);
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

private:
    bool run(const QStringList& arguments, bool inOrigin, QString* error) const;
    void serveTcp(int listening, bool tls);
    void serveUdp(int socket);
    void serveConnection(int client, bool tls);

    int originNamespace_ = -1;
    int stop_ = -1;  // eventfd that ends the servers
    std::vector<std::thread> servers_;
    std::mutex connectionsMutex_;
    std::vector<std::thread> connections_;
    std::atomic<bool> stopping_{false};
};

// The outcome of one exchange with a server, as a client sees it.
struct Exchange {
    int connectError = 0;  // errno of a failed connect (ECONNREFUSED: nothing listens)
    QByteArray reply;  // everything received until the other side closed (or 5 s passed)
};

// Connects to `address` (an IPv4 or IPv6 literal) with a socket owned by `uid`,
// sends `request`, and reads until the server closes (at most 5 s). A
// `shutdownAfterSend` client half-closes its side once the request is out.
Exchange exchangeAs(uid_t uid, const QString& address, quint16 port, const QByteArray& request,
                    bool shutdownAfterSend = false);
// A socket owned by `uid` connected to address:port; -errno on failure.
int connectAs(uid_t uid, const QString& address, quint16 port, int type = 1 /* SOCK_STREAM */);
// Reads what arrives within `timeoutMs`, until `want` bytes or the close.
QByteArray readSome(int socket, qsizetype want, int timeoutMs);

}  // namespace keldrin::test
