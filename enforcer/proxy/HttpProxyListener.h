#pragma once

#include "enforcer/proxy/ListeningPorts.h"
#include "enforcer/proxy/ProxyConnection.h"
#include "enforcer/proxy/ProxyListener.h"

#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

namespace keldrin::enforcer {

// The proxy listener on Qt Network: listens on 127.0.0.1 only, serves loopback
// clients that its admission (if set) lets in, and runs each connection as a
// ProxyConnection on the main thread's event loop. Requests addressed to any
// port of its ListeningPorts are refused (no request loop).
class HttpProxyListener final : public QObject, public ProxyListener {
    Q_OBJECT
public:
    // listeningPorts: shared by the listeners of one proxy, not owned, outlives
    // the listener; the bound port is added at open() and removed at close().
    explicit HttpProxyListener(ListeningPorts& listeningPorts, QObject* parent = nullptr);
    ~HttpProxyListener() override;

    bool setKind(ProxyKind kind) override;
    bool setPort(quint16 port) override;
    void setNextHop(const NextHop& nextHop) override;
    // Takes effect at once, also for open connections.
    void setEvents(ProxyListenerEvents* events) override;
    void setAdmission(ClientAdmission admission) override;
    QString open() override;
    void close() override;
    bool isListening() const override;
    quint16 port() const override;

    // Connection time limits, taking effect at the next open(): headerMs from a
    // connection's start or a request's first byte to the end of its header,
    // idleMs without any byte moving while a request is served, a tunnel relays
    // or a kept-alive connection waits. Defaults 30 s and 60 s. Refused (false)
    // while listening or when a value is not above 0.
    bool setTimeouts(int headerMs, int idleMs);
    // Number of open client connections.
    int clientCount() const { return static_cast<int>(clients_.size()); }

    // At most this many client connections are served at once (default 1024,
    // and never more than a quarter of the free file descriptors: each client
    // needs two, and the process has another listener); at the cap the listener
    // stops accepting, further clients wait in the system's queue, and it accepts
    // again once a connection has ended. Takes effect at the next open(); false
    // while listening or for a value below 1.
    bool setMaxClients(int maxClients);
    // The cap in force (after open()).
    int maxClients() const { return effectiveMaxClients_; }

private:
    void acceptConnections();
    void clientFinished(ProxyConnection* client);
    void sweep();
    // After a burst of connections has ended, hands the freed heap back to the system.
    void releaseMemory();

    ListeningPorts& listeningPorts_;
    QTcpServer server_;
    QTimer sweepTimer_;
    ProxyKind kind_ = ProxyKind::PlainHttp;
    quint16 port_ = 0;
    NextHop nextHop_;
    ClientAdmission admission_;
    int headerTimeoutMs_ = 30000;
    int idleTimeoutMs_ = 60000;
    ProxyConnectionSettings settings_;  // what the open connections use
    QSet<ProxyConnection*> clients_;
    int maxClients_ = 1024;
    int effectiveMaxClients_ = 1024;
    int peakClients_ = 0;  // most clients since the heap was last trimmed
};

}  // namespace keldrin::enforcer
