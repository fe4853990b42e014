#include "enforcer/proxy/HttpProxyListener.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <algorithm>

#include <malloc.h>
#include <sys/resource.h>

namespace keldrin::enforcer {

HttpProxyListener::HttpProxyListener(ListeningPorts& listeningPorts, QObject* parent)
    : QObject(parent), listeningPorts_(listeningPorts), settings_(listeningPorts)
{
    server_.setProxy(QNetworkProxy::NoProxy);  // never one of the process's environment
    connect(&server_, &QTcpServer::newConnection, this, &HttpProxyListener::acceptConnections);
    connect(&sweepTimer_, &QTimer::timeout, this, &HttpProxyListener::sweep);
    // Out of descriptors, Qt stops accepting; a client that ends lets it go on.
    connect(&server_, &QTcpServer::acceptError, this, [this] { server_.pauseAccepting(); });
}

HttpProxyListener::~HttpProxyListener()
{
    close();
}

bool HttpProxyListener::setKind(ProxyKind kind)
{
    if (isListening())
        return false;
    kind_ = kind;
    return true;
}

bool HttpProxyListener::setPort(quint16 port)
{
    if (isListening())
        return false;
    port_ = port;
    return true;
}

void HttpProxyListener::setNextHop(const NextHop& nextHop)
{
    nextHop_ = nextHop;
}

void HttpProxyListener::setEvents(ProxyListenerEvents* events)
{
    settings_.events = events;
}

void HttpProxyListener::setAdmission(ClientAdmission admission)
{
    admission_ = std::move(admission);
}

bool HttpProxyListener::setTimeouts(int headerMs, int idleMs)
{
    if (isListening() || headerMs <= 0 || idleMs <= 0)
        return false;
    headerTimeoutMs_ = headerMs;
    idleTimeoutMs_ = idleMs;
    return true;
}

bool HttpProxyListener::setMaxClients(int maxClients)
{
    if (isListening() || maxClients < 1)
        return false;
    maxClients_ = maxClients;
    return true;
}

QString HttpProxyListener::open()
{
    if (isListening())
        return {};
    if (!server_.listen(QHostAddress(QHostAddress::LocalHost), port_))
        return server_.errorString();
    settings_.kind = kind_;
    settings_.nextHop = nextHop_;
    settings_.nextHopAuthorization.clear();
    if (!nextHop_.username.isEmpty()) {
        const QByteArray credentials = (nextHop_.username + QLatin1Char(':') + nextHop_.password).toUtf8();
        settings_.nextHopAuthorization = "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
    }
    effectiveMaxClients_ = maxClients_;
    struct ::rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const auto room = static_cast<long long>(files.rlim_cur) - 64;
        effectiveMaxClients_ = static_cast<int>(std::clamp<long long>(room / 4, 1, maxClients_));
    }
    settings_.headerTimeoutMs = headerTimeoutMs_;
    settings_.idleTimeoutMs = idleTimeoutMs_;
    // The sweep's step bounds how late a time limit is noticed.
    sweepTimer_.start(std::clamp(std::min(headerTimeoutMs_, idleTimeoutMs_) / 4, 10, 1000));
    listeningPorts_.add(server_.serverPort());
    return {};
}

void HttpProxyListener::close()
{
    if (server_.isListening()) {
        listeningPorts_.remove(server_.serverPort());
        server_.close();
    }
    sweepTimer_.stop();
    const QSet<ProxyConnection*> clients = std::exchange(clients_, {});
    for (ProxyConnection* client : clients) {
        disconnect(client, nullptr, this, nullptr);
        client->drop();
        client->deleteLater();
    }
}

bool HttpProxyListener::isListening() const
{
    return server_.isListening();
}

quint16 HttpProxyListener::port() const
{
    return server_.isListening() ? server_.serverPort() : port_;
}

void HttpProxyListener::acceptConnections()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback() || (admission_ && !admission_(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* client = new ProxyConnection(socket, settings_, this);
        clients_.insert(client);
        peakClients_ = std::max(peakClients_, clientCount());
        connect(client, &ProxyConnection::finished, this, &HttpProxyListener::clientFinished);
        if (clientCount() >= effectiveMaxClients_) {
            server_.pauseAccepting();
            break;
        }
    }
}

void HttpProxyListener::clientFinished(ProxyConnection* client)
{
    if (!clients_.remove(client))
        return;
    client->deleteLater();
    if (server_.isListening() && clientCount() < effectiveMaxClients_) {
        server_.resumeAccepting();
        // Clients that waited while accepting was paused are not announced again.
        QMetaObject::invokeMethod(this, &HttpProxyListener::acceptConnections, Qt::QueuedConnection);
    }
}

void HttpProxyListener::releaseMemory()
{
    // Freed connections leave free pages scattered in the heap; glibc gives them
    // back only when asked. Done when the clients fell to half their peak (or to
    // none), so a steady load never pays for it.
    constexpr int kBurst = 16;
    if (peakClients_ < kBurst || clientCount() * 2 > peakClients_)
        return;
    ::malloc_trim(0);
    peakClients_ = clientCount();
}

void HttpProxyListener::sweep()
{
    const int step = sweepTimer_.interval();
    // tick() may finish a client, which removes it from clients_.
    const QSet<ProxyConnection*> clients = clients_;
    for (ProxyConnection* client : clients) {
        if (clients_.contains(client))
            client->tick(step);
    }
    // Accepting paused by an error of the system (out of descriptors) goes on
    // here too when no client ending has resumed it.
    if (clientCount() < effectiveMaxClients_)
        server_.resumeAccepting();
    releaseMemory();
}

}  // namespace keldrin::enforcer
