#include "enforcer/proxy/ProxyConnection.h"

#include "enforcer/proxy/ProxyAnswers.h"
#include "enforcer/proxy/RequestRewrite.h"
#include "shared/http/RequestTarget.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <sys/socket.h>

#include <utility>

namespace keldrin::enforcer {

namespace {

// What one connection holds in memory is bounded by these: each socket reads at
// most readBufferSize ahead, and reading from one side pauses while the other
// side has more than highWater left to send (the system's socket buffers take
// the rest). So a browser that stops reading costs at most about 100 KiB here,
// and its server is not read meanwhile.
constexpr qint64 highWater = 32 * 1024;
constexpr qint64 lowWater = 8 * 1024;
constexpr qint64 readBufferSize = 32 * 1024;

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

// Names by which a request reaches the listening address (127.0.0.1).
bool reachesLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return true;
    const QHostAddress address(host);
    return !address.isNull()
        && (address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv4)
            || address == QHostAddress(QHostAddress::AnyIPv6));
}

bool isOwnEndpoint(const QHostAddress& address, quint16 port, const ListeningPorts& listeningPorts)
{
    return address.isLoopback() && listeningPorts.contains(port);
}

// The header event's parameters for a plain request to target, whose host is host.
ClientHeader clientHeaderOf(const HttpRequestFramer& request, const RequestTarget& target, const QString& host)
{
    ClientHeader header;
    header.url = QString::fromLatin1(request.url());
    header.header = request.header();
    header.proto = QStringLiteral("http");
    const qsizetype colon = target.userInfo.indexOf(':');
    header.user = QString::fromLatin1(colon < 0 ? target.userInfo : target.userInfo.first(colon));
    header.pass = colon < 0 ? QString() : QString::fromLatin1(target.userInfo.sliced(colon + 1));
    header.host = host;
    header.port = QString::number(target.port);
    header.path = QString::fromLatin1(target.originForm());
    header.hdrHost = QString::fromLatin1(request.hostField());
    return header;
}

// The header event's parameters for a CONNECT to target: url "host:port", proto "https".
ClientHeader tunnelHeaderOf(const HttpRequestFramer& request, const RequestTarget& target, const QString& host)
{
    ClientHeader header;
    header.url = QString::fromLatin1(request.url());
    header.header = request.header();
    header.proto = QStringLiteral("https");
    header.host = host;
    header.port = QString::number(target.port);
    header.hdrHost = QString::fromLatin1(request.hostField());
    return header;
}

}  // namespace

ProxyConnection::ProxyConnection(QTcpSocket* socket, const ProxyConnectionSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), client_(socket)
{
    client_->setParent(this);
    client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    client_->setReadBufferSize(readBufferSize);
    connect(client_, &QTcpSocket::readyRead, this, &ProxyConnection::onClientReadyRead);
    connect(client_, &QTcpSocket::bytesWritten, this, &ProxyConnection::onClientBytesWritten);
    connect(client_, &QTcpSocket::disconnected, this, &ProxyConnection::finish);
    connect(client_, &QTcpSocket::errorOccurred, this, &ProxyConnection::finish);
}

ProxyConnection::~ProxyConnection() = default;

QString ProxyConnection::host() const
{
    return host_;
}

void ProxyConnection::drop()
{
    finish();
}

void ProxyConnection::tick(int elapsedMs)
{
    if (state_ == State::Dead)
        return;
    idleMs_ += elapsedMs;
    if (state_ == State::Header && (exchanges_ == 0 || request_.inHeader())) {
        // The header timeout runs from the connection's start or the request's first byte.
        headerMs_ += elapsedMs;
        if (headerMs_ >= settings_.headerTimeoutMs)
            timeOut();
        return;
    }
    headerMs_ = 0;
    if (idleMs_ >= settings_.idleTimeoutMs)
        timeOut();
}

void ProxyConnection::timeOut()
{
    if (state_ == State::Exchange && responseSent_ == 0) {
        dropUpstream();
        answerAndClose(ProxyAnswers::httpBadGateway());
    } else if (state_ == State::Connecting) {
        dropUpstream();
        answerAndClose(ProxyAnswers::tunnelBadGateway());
    } else {
        finish();
    }
}

void ProxyConnection::onClientReadyRead()
{
    switch (state_) {
    case State::Dead:
    case State::Connecting:  // tunnel bytes wait in the socket until it is connected
        return;
    case State::Closing:
        client_->readAll();  // read and discard, so the close sends no reset
        return;
    case State::Relaying:
        if (upstreamQueued() > highWater)
            return;
        idleMs_ = 0;
        sendUpstream(client_->readAll());
        return;
    case State::Exchange:
        if (requestDone_)
            return;  // a further request waits until this answer is complete
        if (upstreamQueued() > highWater)
            return;
        break;
    case State::Header:
        break;
    }
    QByteArray chunk = client_->readAll();
    if (chunk.isEmpty())
        return;
    idleMs_ = 0;
    if (settings_.kind == ProxyKind::PlainHttp && settings_.events) {
        settings_.events->clientDataAvailable(*this, chunk);
        if (state_ == State::Dead)
            return;
    }
    if (inPos_ == in_.size() && fwdPos_ == in_.size() && !request_.inHeader()) {
        in_ = std::move(chunk);
        inPos_ = fwdPos_ = 0;
    } else {
        in_.append(chunk);
    }
    processInput();
    // A socket's chunk is 16 KiB whatever it holds; an idle kept-alive
    // connection must not keep it.
    if (inPos_ == in_.size() && fwdPos_ == in_.size() && !request_.inHeader()) {
        in_ = QByteArray();
        inPos_ = fwdPos_ = 0;
    }
}

void ProxyConnection::processInput()
{
    for (;;) {
        if (state_ == State::Header) {
            if (!request_.inHeader() && inPos_ > 0) {
                in_.remove(0, inPos_);
                inPos_ = fwdPos_ = 0;
            }
            const auto result = request_.feed(in_.constData(), in_.size(), inPos_);
            if (result == HttpRequestFramer::Result::NeedMore)
                return;
            if (result != HttpRequestFramer::Result::HeaderComplete) {
                const bool tunnel = settings_.kind == ProxyKind::Tunnel || request_.isConnect();
                const bool tooMany = request_.refusal() == HttpRequestFramer::Refusal::TooManyFields;
                answerAndClose(tunnel        ? ProxyAnswers::tunnelBadRequest()
                                   : tooMany ? ProxyAnswers::httpTooManyFields()
                                             : ProxyAnswers::httpBadRequest());
                return;
            }
            if (!startRequest())
                return;
            continue;
        }
        if (state_ != State::Exchange || requestDone_)
            return;
        const auto result = request_.feed(in_.constData(), in_.size(), inPos_);
        if (result == HttpRequestFramer::Result::Error) {
            // A broken body: the server must not see the rest of it.
            if (responseSent_ == 0) {
                dropUpstream();
                answerAndClose(ProxyAnswers::httpBadRequest());
            } else {
                finish();
            }
            return;
        }
        forwardBody(inPos_);
        if (result == HttpRequestFramer::Result::NeedMore)
            return;
        requestDone_ = true;
        if (responseDone_)
            completeExchange();
        return;
    }
}

void ProxyConnection::forwardBody(qsizetype upTo)
{
    if (upTo > fwdPos_ && upstream_) {
        sendUpstream(in_.constData() + fwdPos_, upTo - fwdPos_);
    }
    fwdPos_ = qMax(fwdPos_, upTo);
}

bool ProxyConnection::startRequest()
{
    return settings_.kind == ProxyKind::Tunnel ? startTunnel() : startPlainRequest();
}

bool ProxyConnection::startPlainRequest()
{
    if (request_.isConnect()) {
        answerAndClose(ProxyAnswers::tunnelClosed());
        return false;
    }
    const std::optional<RequestTarget> target = RequestTarget::fromAbsoluteUrl(request_.url());
    if (!target) {
        answerAndClose(ProxyAnswers::httpBadRequest());
        return false;
    }
    host_ = QString::fromLatin1(target->host);
    if (reachesLoopback(host_) && settings_.listeningPorts.contains(target->port)) {
        answerAndClose(ProxyAnswers::httpLoop());
        return false;
    }

    ClientHeader header = clientHeaderOf(request_, *target, host_);
    if (!passesHeaderEvent(header))
        return false;

    const bool viaNextHop = !settings_.nextHop.address.isEmpty() && !header.ignoreNextHopProxy;
    out_ = rewriteRequestHeader(request_, *target, viaNextHop, settings_.nextHopAuthorization);
    state_ = State::Exchange;
    idleMs_ = 0;
    requestDone_ = responseDone_ = false;
    responseSent_ = 0;
    response_.reset(request_.isHead());
    fwdPos_ = request_.headerEnd();
    if (viaNextHop)
        sendRequest(settings_.nextHop.address, settings_.nextHop.port);
    else
        sendRequest(host_, target->port);
    return state_ == State::Exchange;
}

void ProxyConnection::sendRequest(const QString& host, quint16 port)
{
    if (upstream_ && upstreamReusable_ && upstreamPort_ == port && upstreamHost_ == host
        && upstream_->state() == QAbstractSocket::ConnectedState) {
        upstreamReused_ = true;
        upstreamReusable_ = false;
        sendUpstream(out_);
        return;
    }
    dropUpstream();
    upstreamReused_ = false;
    connectUpstream(host, port);
    if (upstream_)
        sendUpstream(out_);
}

bool ProxyConnection::startTunnel()
{
    if (!request_.isConnect()) {
        answerAndClose(ProxyAnswers::httpClosed());
        return false;
    }
    const std::optional<RequestTarget> target = RequestTarget::fromAuthority(request_.url());
    if (!target) {
        answerAndClose(ProxyAnswers::tunnelBadRequest());
        return false;
    }
    host_ = QString::fromLatin1(target->host);
    if (reachesLoopback(host_) && settings_.listeningPorts.contains(target->port)) {
        answerAndClose(ProxyAnswers::tunnelClosed());
        return false;
    }
    // The tunnel is judged by its host before any server is contacted.
    ClientHeader header = tunnelHeaderOf(request_, *target, host_);
    if (!passesHeaderEvent(header))
        return false;
    state_ = State::Connecting;
    idleMs_ = 0;
    inPos_ = fwdPos_ = request_.headerEnd();
    connectUpstream(host_, target->port);
    return false;
}

void ProxyConnection::connectUpstream(const QString& host, quint16 port)
{
    auto* socket = new QTcpSocket(this);
    // Straight to `host`: Qt would otherwise take a proxy from the process's
    // environment (http_proxy, ... which the desktop proxy setting writes for
    // the account's programs and so names this proxy itself). The upstream
    // proxy, when there is one, is `host` here already (the settings key's).
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->setReadBufferSize(readBufferSize);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket == upstream_)
            onUpstreamConnected();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == upstream_)
            onUpstreamReadyRead();
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        if (socket == upstream_)
            onUpstreamBytesWritten();
    });
    const auto gone = [this, socket] {
        if (socket == upstream_)
            onUpstreamGone();
    };
    connect(socket, &QTcpSocket::disconnected, this, gone);
    connect(socket, &QTcpSocket::errorOccurred, this, gone);
    upstream_ = socket;
    upstreamHost_ = host;
    upstreamPort_ = port;
    upstreamReusable_ = false;
    // May report a failure at once (onUpstreamGone), which can drop the socket.
    socket->connectToHost(host, port);
}

void ProxyConnection::onUpstreamConnected()
{
    idleMs_ = 0;
    if (isOwnEndpoint(upstream_->peerAddress(), upstream_->peerPort(), settings_.listeningPorts)) {
        // A name that leads back to one of our own listeners: a request loop.
        dropUpstream();
        answerAndClose(state_ == State::Connecting ? ProxyAnswers::tunnelClosed() : ProxyAnswers::httpLoop());
        return;
    }
    upstream_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!upstreamPending_.isEmpty()) {
        send(upstream_, std::exchange(upstreamPending_, QByteArray()));
        if (upstream_)
            onUpstreamBytesWritten();  // a browser paused by the held bytes reads on
    }
    if (state_ != State::Connecting || !upstream_)
        return;
    send(client_, ProxyAnswers::tunnelEstablished());
    if (state_ == State::Dead)
        return;  // the browser was gone: writing to it ended the connection
    state_ = State::Relaying;
    if (inPos_ < in_.size()) {
        sendUpstream(in_.constData() + inPos_, in_.size() - inPos_);
    }
    in_.clear();
    inPos_ = fwdPos_ = 0;
    if (client_->bytesAvailable() > 0)
        onClientReadyRead();
}

void ProxyConnection::onUpstreamReadyRead()
{
    if (state_ == State::Relaying) {
        if (client_->bytesToWrite() > highWater)
            return;
        idleMs_ = 0;
        relayTunnelData(upstream_->readAll());
        return;
    }
    if (state_ != State::Exchange || responseDone_) {
        // Bytes from a server that has no request to answer: not to be trusted again.
        dropUpstream();
        return;
    }
    if (client_->bytesToWrite() > highWater)
        return;
    const QByteArray chunk = upstream_->readAll();
    if (chunk.isEmpty())
        return;
    idleMs_ = 0;
    relayResponse(chunk);
}

void ProxyConnection::relayResponse(const QByteArray& chunk)
{
    qsizetype pos = 0;
    const auto result = response_.feed(chunk.constData(), chunk.size(), pos);
    if (result == HttpResponseFramer::Result::Error) {
        dropUpstream();
        if (responseSent_ == 0)
            answerAndClose(ProxyAnswers::httpBadGateway());
        else
            finish();
        return;
    }
    const bool complete = result == HttpResponseFramer::Result::MessageComplete;
    const QByteArray part = complete && pos < chunk.size() ? chunk.first(pos) : chunk;
    if (settings_.kind == ProxyKind::PlainHttp && settings_.events && !part.isEmpty()) {
        settings_.events->remoteDataAvailable(*this, part);
        if (state_ == State::Dead)
            return;
    }
    send(client_, part);
    if (state_ == State::Dead)
        return;  // the browser was gone: writing to it ended the connection
    responseSent_ += part.size();
    if (!complete)
        return;
    responseDone_ = true;
    // Bytes beyond the answer mean the server cannot be trusted with another request.
    upstreamReusable_ = response_.keepAlive() && pos == chunk.size();
    if (requestDone_)
        completeExchange();
    else
        closeAfterFlush();  // answered before the request was complete: the connection ends
}

void ProxyConnection::relayTunnelData(const QByteArray& chunk)
{
    if (settings_.events && !chunk.isEmpty()) {
        settings_.events->remoteDataAvailable(*this, chunk);
        if (state_ == State::Dead)
            return;
    }
    send(client_, chunk);
}

void ProxyConnection::completeExchange()
{
    ++exchanges_;
    if (!upstreamReusable_)
        dropUpstream();
    if (!request_.keepAlive() || !response_.keepAlive()) {
        closeAfterFlush();
        return;
    }
    request_.nextMessage();
    state_ = State::Header;
    idleMs_ = headerMs_ = 0;
    processInput();  // a request the browser sent ahead
    if (state_ == State::Header && client_->bytesAvailable() > 0)
        onClientReadyRead();
}

void ProxyConnection::onUpstreamGone()
{
    QTcpSocket* const socket = upstream_;
    switch (state_) {
    case State::Exchange:
        if (responseDone_) {
            dropUpstream();
            return;
        }
        if (socket->bytesAvailable() > 0) {
            relayResponse(socket->readAll());
            if (upstream_ != socket || state_ != State::Exchange || responseDone_)
                return;
        }
        if (response_.finishAtEnd()) {
            // The answer ran to the end of the connection: so does the browser's.
            responseDone_ = true;
            closeAfterFlush();
            return;
        }
        if (responseSent_ > 0) {
            closeAfterFlush();  // cut off mid-answer: the browser sees the early end
            return;
        }
        // Nothing of an answer came (any byte would have been sent on), and a
        // request is sent again once at most (sending it again clears upstreamReused_).
        if (upstreamReused_ && requestDone_ && !request_.hasBody()) {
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
            relayTunnelData(socket->readAll());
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
    upstreamReused_ = false;
    dropUpstream();
    response_.reset(request_.isHead());
    connectUpstream(QString(upstreamHost_), upstreamPort_);
    if (upstream_)
        sendUpstream(out_);
}

void ProxyConnection::onClientBytesWritten()
{
    idleMs_ = 0;
    if (upstream_ && upstream_->bytesAvailable() > 0 && client_->bytesToWrite() < lowWater
        && (state_ == State::Exchange || state_ == State::Relaying))
        onUpstreamReadyRead();
}

void ProxyConnection::onUpstreamBytesWritten()
{
    idleMs_ = 0;
    if (client_->bytesAvailable() > 0 && upstreamQueued() < lowWater)
        onClientReadyRead();
}

void ProxyConnection::sendUpstream(const char* data, qint64 size)
{
    if (upstream_->state() == QAbstractSocket::ConnectedState)
        send(upstream_, data, size);
    else
        upstreamPending_.append(data, size);
}

void ProxyConnection::sendUpstream(const QByteArray& data)
{
    sendUpstream(data.constData(), data.size());
}

qint64 ProxyConnection::upstreamQueued() const
{
    return upstream_ ? upstream_->bytesToWrite() + upstreamPending_.size() : 0;
}

void ProxyConnection::dropUpstream()
{
    if (!upstream_)
        return;
    QTcpSocket* const socket = upstream_;
    upstream_ = nullptr;
    upstreamReusable_ = false;
    upstreamPending_.clear();
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

bool ProxyConnection::passesHeaderEvent(ClientHeader& header)
{
    if (settings_.events) {
        settings_.events->clientHeaderAvailable(*this, header);
        if (state_ == State::Dead)
            return false;
    }
    if (!header.returnContent.isEmpty()) {
        answerAndClose(header.returnContent);
        return false;
    }
    return true;
}

void ProxyConnection::answerAndClose(const QByteArray& answer)
{
    send(client_, answer);
    closeAfterFlush();
}

void ProxyConnection::closeAfterFlush()
{
    if (state_ == State::Dead)
        return;
    state_ = State::Closing;
    idleMs_ = 0;
    dropUpstream();
    client_->readAll();
    client_->disconnectFromHost();  // emits disconnected, now or once the answer is out
}

void ProxyConnection::finish()
{
    if (state_ == State::Dead)
        return;
    state_ = State::Dead;
    dropUpstream();
    disconnect(client_, nullptr, this, nullptr);
    client_->abort();
    emit finished(this);
}

}  // namespace keldrin::enforcer
