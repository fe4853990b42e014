#include "enforcer/proxy/ProxyConnection.h"

#include "enforcer/proxy/HttpProxyListener.h"
#include "enforcer/proxy/ProxyAnswers.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <http_parser.h>

#include <sys/socket.h>

#include <utility>

namespace keldrin::enforcer {

namespace {

// Reading from one side pauses while the other side has this much left to send.
constexpr qint64 highWater = 1024 * 1024;
constexpr qint64 lowWater = 256 * 1024;
constexpr qint64 readBufferSize = 256 * 1024;

// Writes now when connected; a connecting socket sends the bytes once connected.
// With nothing queued in the socket, the bytes go straight to the system: Qt
// would first copy them into a 32 KiB block of the socket's own, which every
// kept-alive connection then holds for its whole life.
void send(QTcpSocket* socket, const char* data, qint64 size)
{
    if (size > 0 && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0) {
        const ssize_t sent = ::send(static_cast<int>(socket->socketDescriptor()), data, static_cast<size_t>(size),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == size)
            return;
        if (sent > 0) {
            data += sent;
            size -= sent;
        }
        // The rest (or an error, which Qt then reports) takes the socket's own way.
    }
    socket->write(data, size);
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->flush();
}

void send(QTcpSocket* socket, const QByteArray& data)
{
    send(socket, data.constData(), data.size());
}

bool equalsNoCase(QByteArrayView a, const char* b)
{
    return qstrnicmp(a.data(), a.size(), b) == 0;
}

QByteArrayView urlPart(QByteArrayView url, const http_parser_url& u, int field)
{
    if (!(u.field_set & (1 << field)))
        return {};
    return url.sliced(u.field_data[field].off, u.field_data[field].len);
}

// Names by which a request reaches the listening address (127.0.0.1).
bool reachesLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return true;
    const QHostAddress address(host);
    return !address.isNull() &&
           (address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv4) ||
            address == QHostAddress(QHostAddress::AnyIPv6));
}

bool isOwnEndpoint(const QHostAddress& address, quint16 port)
{
    return address.isLoopback() && HttpProxyListener::isOwnPort(port);
}

// Header lines that concern only one hop and are not passed on.
bool isHopByHop(QByteArrayView name)
{
    static const char* const names[] = {"host", "connection", "proxy-connection", "keep-alive",
                                        "proxy-authorization", "te", "upgrade"};
    for (const char* n : names) {
        if (equalsNoCase(name, n))
            return true;
    }
    return false;
}

// Whether a Connection or Proxy-Connection line names this header line.
bool namedByConnection(QByteArrayView name, const std::vector<HttpRequestFramer::Field>& fields)
{
    for (const auto& field : fields) {
        if (!equalsNoCase(field.name, "connection") && !equalsNoCase(field.name, "proxy-connection"))
            continue;
        QByteArrayView rest = field.value;
        while (!rest.isEmpty()) {
            const qsizetype comma = rest.indexOf(',');
            QByteArrayView token = comma < 0 ? rest : rest.first(comma);
            rest = comma < 0 ? QByteArrayView() : rest.sliced(comma + 1);
            token = token.trimmed();
            if (qstrnicmp(name.data(), name.size(), token.data(), token.size()) == 0)
                return true;
        }
    }
    return false;
}

}  // namespace

ProxyConnection::ProxyConnection(QTcpSocket* socket, const ProxyConnectionSettings& settings,
                                 QObject* parent)
    : QObject(parent), m_settings(settings), m_client(socket)
{
    m_client->setParent(this);
    m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_client->setReadBufferSize(readBufferSize);
    connect(m_client, &QTcpSocket::readyRead, this, &ProxyConnection::onClientReadyRead);
    connect(m_client, &QTcpSocket::bytesWritten, this, &ProxyConnection::onClientBytesWritten);
    connect(m_client, &QTcpSocket::disconnected, this, &ProxyConnection::finish);
    connect(m_client, &QTcpSocket::errorOccurred, this, &ProxyConnection::finish);
}

ProxyConnection::~ProxyConnection() = default;

QString ProxyConnection::host() const { return m_host; }

void ProxyConnection::drop() { finish(); }

void ProxyConnection::tick(int elapsedMs)
{
    if (m_state == State::Dead)
        return;
    m_idleMs += elapsedMs;
    if (m_state == State::Header && (m_exchanges == 0 || m_request.inHeader())) {
        // The header timeout runs from the connection's start or the request's first byte.
        m_headerMs += elapsedMs;
        if (m_headerMs >= m_settings.headerTimeoutMs)
            timeOut();
        return;
    }
    m_headerMs = 0;
    if (m_idleMs >= m_settings.idleTimeoutMs)
        timeOut();
}

void ProxyConnection::timeOut()
{
    if (m_state == State::Exchange && m_responseSent == 0) {
        dropUpstream();
        answerAndClose(ProxyAnswers::httpBadGateway());
    } else if (m_state == State::Connecting) {
        dropUpstream();
        answerAndClose(ProxyAnswers::tunnelBadGateway());
    } else {
        finish();
    }
}

void ProxyConnection::onClientReadyRead()
{
    switch (m_state) {
    case State::Dead:
    case State::Connecting:  // tunnel bytes wait in the socket until it is connected
        return;
    case State::Closing:
        m_client->readAll();  // read and discard, so the close sends no reset
        return;
    case State::Relaying:
        if (upstreamQueued() > highWater)
            return;
        m_idleMs = 0;
        sendUpstream(m_client->readAll());
        return;
    case State::Exchange:
        if (m_requestDone)
            return;  // a further request waits until this answer is complete
        if (upstreamQueued() > highWater)
            return;
        break;
    case State::Header:
        break;
    }
    QByteArray chunk = m_client->readAll();
    if (chunk.isEmpty())
        return;
    m_idleMs = 0;
    if (m_settings.kind == ProxyKind::PlainHttp && m_settings.events) {
        m_settings.events->clientDataAvailable(*this, chunk);
        if (m_state == State::Dead)
            return;
    }
    if (m_inPos == m_in.size() && m_fwdPos == m_in.size() && !m_request.inHeader()) {
        m_in = std::move(chunk);
        m_inPos = m_fwdPos = 0;
    } else {
        m_in.append(chunk);
    }
    processInput();
    // A socket's chunk is 16 KiB whatever it holds; an idle kept-alive
    // connection must not keep it.
    if (m_inPos == m_in.size() && m_fwdPos == m_in.size() && !m_request.inHeader()) {
        m_in = QByteArray();
        m_inPos = m_fwdPos = 0;
    }
}

void ProxyConnection::processInput()
{
    for (;;) {
        if (m_state == State::Header) {
            if (!m_request.inHeader() && m_inPos > 0) {
                m_in.remove(0, m_inPos);
                m_inPos = m_fwdPos = 0;
            }
            const auto result = m_request.feed(m_in.constData(), m_in.size(), m_inPos);
            if (result == HttpRequestFramer::Result::NeedMore)
                return;
            if (result != HttpRequestFramer::Result::HeaderComplete) {
                const bool tunnel =
                    m_settings.kind == ProxyKind::Tunnel || m_request.isConnect();
                answerAndClose(tunnel ? ProxyAnswers::tunnelBadRequest()
                                      : ProxyAnswers::httpBadRequest());
                return;
            }
            if (!startRequest())
                return;
            continue;
        }
        if (m_state != State::Exchange || m_requestDone)
            return;
        const auto result = m_request.feed(m_in.constData(), m_in.size(), m_inPos);
        if (result == HttpRequestFramer::Result::Error) {
            // A broken body: the server must not see the rest of it.
            if (m_responseSent == 0) {
                dropUpstream();
                answerAndClose(ProxyAnswers::httpBadRequest());
            } else {
                finish();
            }
            return;
        }
        forwardBody(m_inPos);
        if (result == HttpRequestFramer::Result::NeedMore)
            return;
        m_requestDone = true;
        if (m_responseDone)
            completeExchange();
        return;
    }
}

void ProxyConnection::forwardBody(qsizetype upTo)
{
    if (upTo > m_fwdPos && m_upstream) {
        sendUpstream(m_in.constData() + m_fwdPos, upTo - m_fwdPos);
    }
    m_fwdPos = qMax(m_fwdPos, upTo);
}

bool ProxyConnection::startRequest()
{
    return m_settings.kind == ProxyKind::Tunnel ? startTunnel() : startPlainRequest();
}

bool ProxyConnection::startPlainRequest()
{
    if (m_request.isConnect()) {
        answerAndClose(ProxyAnswers::tunnelClosed());
        return false;
    }
    const QByteArrayView url = m_request.url();
    http_parser_url u;
    http_parser_url_init(&u);
    if (http_parser_parse_url(url.data(), static_cast<size_t>(url.size()), 0, &u) != 0 ||
        !equalsNoCase(urlPart(url, u, UF_SCHEMA), "http") || urlPart(url, u, UF_HOST).isEmpty() ||
        ((u.field_set & (1 << UF_PORT)) && u.port == 0)) {
        answerAndClose(ProxyAnswers::httpBadRequest());
        return false;
    }
    const QByteArrayView hostBytes = urlPart(url, u, UF_HOST);
    const quint16 port = (u.field_set & (1 << UF_PORT)) ? u.port : 80;
    // Path and query, without the fragment.
    QByteArrayView target;
    if (u.field_set & ((1 << UF_PATH) | (1 << UF_QUERY))) {
        const int start = (u.field_set & (1 << UF_PATH)) ? u.field_data[UF_PATH].off
                                                         : u.field_data[UF_QUERY].off - 1;
        const int end = (u.field_set & (1 << UF_QUERY))
                            ? u.field_data[UF_QUERY].off + u.field_data[UF_QUERY].len
                            : u.field_data[UF_PATH].off + u.field_data[UF_PATH].len;
        target = url.sliced(start, end - start);
    }
    m_host = QString::fromLatin1(hostBytes);
    if (reachesLoopback(m_host) && HttpProxyListener::isOwnPort(port)) {
        answerAndClose(ProxyAnswers::httpLoop());
        return false;
    }

    ClientHeader header;
    header.url = QString::fromLatin1(url);
    header.header = m_request.header();
    header.proto = QStringLiteral("http");
    const QByteArrayView userInfo = urlPart(url, u, UF_USERINFO);
    const qsizetype colon = userInfo.indexOf(':');
    header.user = QString::fromLatin1(colon < 0 ? userInfo : userInfo.first(colon));
    header.pass = colon < 0 ? QString() : QString::fromLatin1(userInfo.sliced(colon + 1));
    header.host = m_host;
    header.port = QString::number(port);
    header.path = target.isEmpty() ? QStringLiteral("/")
                  : target.front() == '?' ? QLatin1Char('/') + QString::fromLatin1(target)
                                          : QString::fromLatin1(target);
    header.hdrHost = QString::fromLatin1(m_request.hostField());
    if (m_settings.events) {
        m_settings.events->clientHeaderAvailable(*this, header);
        if (m_state == State::Dead)
            return false;
    }
    if (!header.returnContent.isEmpty()) {
        answerAndClose(header.returnContent);
        return false;
    }

    // The Host line names the host actually connected to, whatever the browser sent.
    QByteArray hostPort;
    hostPort.reserve(hostBytes.size() + 8);
    if (hostBytes.contains(':'))
        hostPort.append('[').append(hostBytes).append(']');
    else
        hostPort.append(hostBytes);
    if (port != 80)
        hostPort.append(':').append(QByteArray::number(port));

    const bool viaNextHop = !m_settings.nextHop.address.isEmpty() && !header.ignoreNextHopProxy;
    m_out.truncate(0);
    m_out.append(m_request.method()).append(' ');
    if (viaNextHop)
        m_out.append(url);
    else if (target.isEmpty())
        m_out.append('/');
    else {
        if (target.front() == '?')
            m_out.append('/');
        m_out.append(target);
    }
    m_out.append(m_request.versionMinor() == 0 ? " HTTP/1.0\r\nHost: " : " HTTP/1.1\r\nHost: ");
    m_out.append(hostPort).append("\r\n");
    const auto& fields = m_request.fields();
    for (const auto& field : fields) {
        if (isHopByHop(field.name) || namedByConnection(field.name, fields))
            continue;
        if (equalsNoCase(field.name, "transfer-encoding")) {
            m_out.append("Transfer-Encoding: chunked\r\n");
            continue;
        }
        m_out.append(field.name).append(": ").append(field.value).append("\r\n");
    }
    if (viaNextHop)
        m_out.append(m_settings.nextHopAuthorization);
    if (!m_request.keepAlive())
        m_out.append("Connection: close\r\n");
    else if (m_request.versionMinor() == 0)
        m_out.append("Connection: keep-alive\r\n");
    m_out.append("\r\n");

    m_state = State::Exchange;
    m_idleMs = 0;
    m_requestDone = m_responseDone = false;
    m_responseSent = 0;
    m_response.reset(m_request.isHead());
    m_fwdPos = m_request.headerEnd();

    const QString targetHost = viaNextHop ? m_settings.nextHop.address : m_host;
    const quint16 targetPort = viaNextHop ? m_settings.nextHop.port : port;
    if (m_upstream && m_upstreamReusable && m_upstreamPort == targetPort &&
        m_upstreamHost == targetHost && m_upstream->state() == QAbstractSocket::ConnectedState) {
        m_upstreamReused = true;
        m_upstreamReusable = false;
        sendUpstream(m_out);
    } else {
        dropUpstream();
        m_upstreamReused = false;
        connectUpstream(targetHost, targetPort);
        if (m_upstream)
            sendUpstream(m_out);
    }
    return m_state == State::Exchange;
}

bool ProxyConnection::startTunnel()
{
    if (!m_request.isConnect()) {
        answerAndClose(ProxyAnswers::httpClosed());
        return false;
    }
    const QByteArrayView url = m_request.url();
    http_parser_url u;
    http_parser_url_init(&u);
    if (http_parser_parse_url(url.data(), static_cast<size_t>(url.size()), 1, &u) != 0 ||
        u.port == 0) {
        answerAndClose(ProxyAnswers::tunnelBadRequest());
        return false;
    }
    m_host = QString::fromLatin1(urlPart(url, u, UF_HOST));
    if (reachesLoopback(m_host) && HttpProxyListener::isOwnPort(u.port)) {
        answerAndClose(ProxyAnswers::tunnelClosed());
        return false;
    }
    m_state = State::Connecting;
    m_idleMs = 0;
    m_inPos = m_fwdPos = m_request.headerEnd();
    connectUpstream(m_host, u.port);
    return false;
}

void ProxyConnection::connectUpstream(const QString& host, quint16 port)
{
    auto* socket = new QTcpSocket(this);
    socket->setReadBufferSize(readBufferSize);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket == m_upstream)
            onUpstreamConnected();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == m_upstream)
            onUpstreamReadyRead();
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        if (socket == m_upstream)
            onUpstreamBytesWritten();
    });
    const auto gone = [this, socket] {
        if (socket == m_upstream)
            onUpstreamGone();
    };
    connect(socket, &QTcpSocket::disconnected, this, gone);
    connect(socket, &QTcpSocket::errorOccurred, this, gone);
    m_upstream = socket;
    m_upstreamHost = host;
    m_upstreamPort = port;
    m_upstreamReusable = false;
    // May report a failure at once (onUpstreamGone), which can drop the socket.
    socket->connectToHost(host, port);
}

void ProxyConnection::onUpstreamConnected()
{
    m_idleMs = 0;
    if (isOwnEndpoint(m_upstream->peerAddress(), m_upstream->peerPort())) {
        // A name that leads back to one of our own listeners: a request loop.
        dropUpstream();
        answerAndClose(m_state == State::Connecting ? ProxyAnswers::tunnelClosed()
                                                    : ProxyAnswers::httpLoop());
        return;
    }
    m_upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!m_upstreamPending.isEmpty()) {
        send(m_upstream, std::exchange(m_upstreamPending, QByteArray()));
        if (m_upstream)
            onUpstreamBytesWritten();  // a browser paused by the held bytes reads on
    }
    if (m_state != State::Connecting || !m_upstream)
        return;
    send(m_client, ProxyAnswers::tunnelEstablished());
    if (m_state == State::Dead)
        return;  // the browser was gone: writing to it ended the connection
    m_state = State::Relaying;
    if (m_inPos < m_in.size()) {
        sendUpstream(m_in.constData() + m_inPos, m_in.size() - m_inPos);
    }
    m_in.clear();
    m_inPos = m_fwdPos = 0;
    if (m_client->bytesAvailable() > 0)
        onClientReadyRead();
}

void ProxyConnection::onUpstreamReadyRead()
{
    if (m_state == State::Relaying) {
        if (m_client->bytesToWrite() > highWater)
            return;
        m_idleMs = 0;
        send(m_client, m_upstream->readAll());
        return;
    }
    if (m_state != State::Exchange || m_responseDone) {
        // Bytes from a server that has no request to answer: not to be trusted again.
        dropUpstream();
        return;
    }
    if (m_client->bytesToWrite() > highWater)
        return;
    const QByteArray chunk = m_upstream->readAll();
    if (chunk.isEmpty())
        return;
    m_idleMs = 0;
    relayResponse(chunk);
}

void ProxyConnection::relayResponse(const QByteArray& chunk)
{
    qsizetype pos = 0;
    const auto result = m_response.feed(chunk.constData(), chunk.size(), pos);
    if (result == HttpResponseFramer::Result::Error) {
        dropUpstream();
        if (m_responseSent == 0)
            answerAndClose(ProxyAnswers::httpBadGateway());
        else
            finish();
        return;
    }
    const bool complete = result == HttpResponseFramer::Result::MessageComplete;
    const QByteArray part = complete && pos < chunk.size() ? chunk.first(pos) : chunk;
    if (m_settings.kind == ProxyKind::PlainHttp && m_settings.events && !part.isEmpty()) {
        m_settings.events->remoteDataAvailable(*this, part);
        if (m_state == State::Dead)
            return;
    }
    send(m_client, part);
    if (m_state == State::Dead)
        return;  // the browser was gone: writing to it ended the connection
    m_responseSent += part.size();
    if (!complete)
        return;
    m_responseDone = true;
    // Bytes beyond the answer mean the server cannot be trusted with another request.
    m_upstreamReusable = m_response.keepAlive() && pos == chunk.size();
    if (m_requestDone)
        completeExchange();
    else
        closeAfterFlush();  // answered before the request was complete: the connection ends
}

void ProxyConnection::completeExchange()
{
    ++m_exchanges;
    if (!m_upstreamReusable)
        dropUpstream();
    if (!m_request.keepAlive() || !m_response.keepAlive()) {
        closeAfterFlush();
        return;
    }
    m_request.nextMessage();
    m_state = State::Header;
    m_idleMs = m_headerMs = 0;
    processInput();  // a request the browser sent ahead
    if (m_state == State::Header && m_client->bytesAvailable() > 0)
        onClientReadyRead();
}

void ProxyConnection::onUpstreamGone()
{
    QTcpSocket* const socket = m_upstream;
    switch (m_state) {
    case State::Exchange:
        if (m_responseDone) {
            dropUpstream();
            return;
        }
        if (socket->bytesAvailable() > 0) {
            relayResponse(socket->readAll());
            if (m_upstream != socket || m_state != State::Exchange || m_responseDone)
                return;
        }
        if (m_response.finishAtEnd()) {
            // The answer ran to the end of the connection: so does the browser's.
            m_responseDone = true;
            closeAfterFlush();
            return;
        }
        if (m_responseSent > 0) {
            closeAfterFlush();  // cut off mid-answer: the browser sees the early end
            return;
        }
        // Nothing of an answer came (any byte would have been sent on), and a
        // request is sent again once at most (sending it again clears m_upstreamReused).
        if (m_upstreamReused && m_requestDone && !m_request.hasBody()) {
            sendRequestAgain();  // a kept server connection closed just as it was reused
            return;
        }
        dropUpstream();
        answerAndClose(ProxyAnswers::httpBadGateway());
        return;
    case State::Connecting:
        dropUpstream();
        answerAndClose(ProxyAnswers::tunnelBadGateway());
        return;
    case State::Relaying:
        if (socket->bytesAvailable() > 0)
            send(m_client, socket->readAll());
        closeAfterFlush();
        return;
    case State::Header:
    case State::Closing:
    case State::Dead:
        dropUpstream();
        return;
    }
}

void ProxyConnection::sendRequestAgain()
{
    m_upstreamReused = false;
    dropUpstream();
    m_response.reset(m_request.isHead());
    connectUpstream(QString(m_upstreamHost), m_upstreamPort);
    if (m_upstream)
        sendUpstream(m_out);
}

void ProxyConnection::onClientBytesWritten()
{
    m_idleMs = 0;
    if (m_upstream && m_upstream->bytesAvailable() > 0 && m_client->bytesToWrite() < lowWater &&
        (m_state == State::Exchange || m_state == State::Relaying))
        onUpstreamReadyRead();
}

void ProxyConnection::onUpstreamBytesWritten()
{
    m_idleMs = 0;
    if (m_client->bytesAvailable() > 0 && upstreamQueued() < lowWater)
        onClientReadyRead();
}

void ProxyConnection::sendUpstream(const char* data, qint64 size)
{
    if (m_upstream->state() == QAbstractSocket::ConnectedState)
        send(m_upstream, data, size);
    else
        m_upstreamPending.append(data, size);
}

void ProxyConnection::sendUpstream(const QByteArray& data)
{
    sendUpstream(data.constData(), data.size());
}

qint64 ProxyConnection::upstreamQueued() const
{
    return m_upstream ? m_upstream->bytesToWrite() + m_upstreamPending.size() : 0;
}

void ProxyConnection::dropUpstream()
{
    if (!m_upstream)
        return;
    QTcpSocket* const socket = m_upstream;
    m_upstream = nullptr;
    m_upstreamReusable = false;
    m_upstreamPending.clear();
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void ProxyConnection::answerAndClose(const QByteArray& answer)
{
    send(m_client, answer);
    closeAfterFlush();
}

void ProxyConnection::closeAfterFlush()
{
    if (m_state == State::Dead)
        return;
    m_state = State::Closing;
    m_idleMs = 0;
    dropUpstream();
    m_client->readAll();
    m_client->disconnectFromHost();  // emits disconnected, now or once the answer is out
}

void ProxyConnection::finish()
{
    if (m_state == State::Dead)
        return;
    m_state = State::Dead;
    dropUpstream();
    disconnect(m_client, nullptr, this, nullptr);
    m_client->abort();
    emit finished(this);
}

}  // namespace keldrin::enforcer
