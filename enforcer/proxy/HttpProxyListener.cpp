#include "enforcer/proxy/HttpProxyListener.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

namespace keldrin::enforcer {

namespace {

// Ports listened on by the listeners of this process, with their counts.
QHash<quint16, int>& ownPorts()
{
    static QHash<quint16, int> ports;
    return ports;
}

}  // namespace

HttpProxyListener::HttpProxyListener(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpProxyListener::acceptConnections);
    connect(&m_sweepTimer, &QTimer::timeout, this, &HttpProxyListener::sweep);
}

HttpProxyListener::~HttpProxyListener() { close(); }

bool HttpProxyListener::isOwnPort(quint16 port) { return ownPorts().contains(port); }

bool HttpProxyListener::setKind(ProxyKind kind)
{
    if (isListening())
        return false;
    m_kind = kind;
    return true;
}

bool HttpProxyListener::setPort(quint16 port)
{
    if (isListening())
        return false;
    m_port = port;
    return true;
}

void HttpProxyListener::setNextHop(const NextHop& nextHop) { m_nextHop = nextHop; }

void HttpProxyListener::setEvents(ProxyListenerEvents* events) { m_settings.events = events; }

bool HttpProxyListener::setTimeouts(int headerMs, int idleMs)
{
    if (isListening() || headerMs <= 0 || idleMs <= 0)
        return false;
    m_headerTimeoutMs = headerMs;
    m_idleTimeoutMs = idleMs;
    return true;
}

QString HttpProxyListener::open()
{
    if (isListening())
        return {};
    if (!m_server.listen(QHostAddress(QHostAddress::LocalHost), m_port))
        return m_server.errorString();
    m_settings.kind = m_kind;
    m_settings.nextHop = m_nextHop;
    m_settings.nextHopAuthorization.clear();
    if (!m_nextHop.username.isEmpty()) {
        const QByteArray credentials = (m_nextHop.username + QLatin1Char(':') + m_nextHop.password).toUtf8();
        m_settings.nextHopAuthorization =
            "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
    }
    m_settings.headerTimeoutMs = m_headerTimeoutMs;
    m_settings.idleTimeoutMs = m_idleTimeoutMs;
    // The sweep's step bounds how late a time limit is noticed.
    m_sweepTimer.start(std::clamp(std::min(m_headerTimeoutMs, m_idleTimeoutMs) / 4, 10, 1000));
    ++ownPorts()[m_server.serverPort()];
    return {};
}

void HttpProxyListener::close()
{
    if (m_server.isListening()) {
        const quint16 port = m_server.serverPort();
        if (--ownPorts()[port] <= 0)
            ownPorts().remove(port);
        m_server.close();
    }
    m_sweepTimer.stop();
    const QSet<ProxyConnection*> clients = std::exchange(m_clients, {});
    for (ProxyConnection* client : clients) {
        disconnect(client, nullptr, this, nullptr);
        client->drop();
        client->deleteLater();
    }
}

bool HttpProxyListener::isListening() const { return m_server.isListening(); }

quint16 HttpProxyListener::port() const
{
    return m_server.isListening() ? m_server.serverPort() : m_port;
}

void HttpProxyListener::acceptConnections()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* client = new ProxyConnection(socket, m_settings, this);
        m_clients.insert(client);
        connect(client, &ProxyConnection::finished, this, [this](ProxyConnection* done) {
            if (m_clients.remove(done))
                done->deleteLater();
        });
    }
}

void HttpProxyListener::sweep()
{
    const int step = m_sweepTimer.interval();
    // tick() may finish a client, which removes it from m_clients.
    const QSet<ProxyConnection*> clients = m_clients;
    for (ProxyConnection* client : clients) {
        if (m_clients.contains(client))
            client->tick(step);
    }
}

}  // namespace keldrin::enforcer
