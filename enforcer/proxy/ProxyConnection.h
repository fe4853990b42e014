#pragma once

#include "shared/http/HttpRequestFramer.h"
#include "enforcer/proxy/HttpResponseFramer.h"
#include "enforcer/proxy/ListeningPorts.h"
#include "enforcer/proxy/ProxyListener.h"

#include <QObject>

class QTcpSocket;

namespace keldrin::enforcer {

// What every connection of one listener shares; owned by the listener, which
// outlives its connections.
struct ProxyConnectionSettings {
    explicit ProxyConnectionSettings(const ListeningPorts& ports) : listeningPorts(ports) {}

    const ListeningPorts& listeningPorts;  // the proxy's own ports: a request to one is a loop
    ProxyKind kind = ProxyKind::PlainHttp;
    NextHop nextHop;
    QByteArray nextHopAuthorization;  // the whole "Proxy-Authorization: ..." line, or empty
    ProxyListenerEvents* events = nullptr;
    int headerTimeoutMs = 30000;  // from the first byte of a connection or request to its header end
    int idleTimeoutMs = 60000;  // no byte moved while forwarding, tunnelling or kept alive
};

// One browser connection of a listener, with its server connection.
//
// Plain listener: each request of the connection is framed; when its header is
// complete the header event runs; a request it answers (returnContent) gets
// that answer and the connection closes; any other is rewritten
// (rewriteRequestHeader) and forwarded to its server (origin-form, the Host line
// of the address) or to the next hop (absolute form, with the next hop's
// authorization), and the server's answer is relayed unchanged. Requests on a
// kept-alive connection are served one after another, each through the header
// event; the server connection is kept for the next request to the same server.
// Tunnel listener: a CONNECT host:port raises the header event (proto "https",
// url "host:port") before anything is connected; an answer it fills is sent and
// the connection closes; otherwise the destination is connected and announced,
// then bytes are relayed both ways, each chunk from the destination raising the
// remote data event (bytes from the browser raise none).
//
// Faults end in a fixed answer (ProxyAnswers) when nothing of an answer was
// sent yet, else in closing the connection. The connection emits finished()
// once, when it is over; the listener then deletes it later. Main thread only.
class ProxyConnection final : public QObject, public ProxyClient {
    Q_OBJECT
public:
    // Takes ownership of the accepted socket.
    ProxyConnection(QTcpSocket* socket, const ProxyConnectionSettings& settings, QObject* parent);
    ~ProxyConnection() override;

    QString host() const override;

    // Drops both connections at once, without an answer; emits finished().
    void drop() override;
    // Advances the connection's idle time by elapsedMs and times it out when a
    // limit of the settings is reached.
    void tick(int elapsedMs);

signals:
    void finished(keldrin::enforcer::ProxyConnection* client);

private:
    enum class State {
        Header,  // reading the header of the next request
        Exchange,  // a request is forwarded and its answer relayed
        Connecting,  // tunnel: connecting to the destination
        Relaying,  // tunnel: relaying bytes
        Closing,  // the last bytes go out, then the connection closes
        Dead,
    };

    void onClientReadyRead();
    void onClientBytesWritten();
    void onUpstreamConnected();
    void onUpstreamReadyRead();
    void onUpstreamBytesWritten();
    void onUpstreamGone();

    void processInput();
    bool startRequest();
    bool startPlainRequest();
    bool startTunnel();
    // Sends out_ to host:port: on the kept server connection when it leads there
    // and is still connected, else on a new one.
    void sendRequest(const QString& host, quint16 port);
    void forwardBody(qsizetype upTo);
    void relayResponse(const QByteArray& chunk);
    void relayTunnelData(const QByteArray& chunk);
    void completeExchange();
    void connectUpstream(const QString& host, quint16 port);
    void sendRequestAgain();
    // Bytes for the server: sent at once when it is connected, else held in
    // upstreamPending_ and sent when it is.
    void sendUpstream(const char* data, qint64 size);
    void sendUpstream(const QByteArray& data);
    // Bytes for the server not yet handed to the system.
    qint64 upstreamQueued() const;
    void dropUpstream();
    void answerAndClose(const QByteArray& answer);
    // Runs the header event; false when the connection is over (the handler
    // dropped it, or it answered the request itself: then that answer is sent
    // and the connection closes).
    bool passesHeaderEvent(ClientHeader& header);
    void closeAfterFlush();
    void finish();
    void timeOut();

    const ProxyConnectionSettings& settings_;
    QTcpSocket* client_;
    QTcpSocket* upstream_ = nullptr;
    State state_ = State::Header;

    HttpRequestFramer request_;
    HttpResponseFramer response_;
    QByteArray in_;  // bytes from the browser not yet handled
    qsizetype inPos_ = 0;  // next byte of in_ to parse
    qsizetype fwdPos_ = 0;  // next byte of in_ to forward as body
    QByteArray out_;  // the rewritten header of the current request
    QByteArray upstreamPending_;  // bytes for a server still being connected

    QString host_;  // host of the current request
    QString upstreamHost_;  // where upstream_ is connected
    quint16 upstreamPort_ = 0;
    bool upstreamReused_ = false;
    bool upstreamReusable_ = false;
    bool requestDone_ = false;
    bool responseDone_ = false;
    qint64 responseSent_ = 0;  // bytes of the current answer sent to the browser
    int exchanges_ = 0;
    int idleMs_ = 0;  // since a byte last moved
    int headerMs_ = 0;  // since the current header (or the connection) began
};

}  // namespace keldrin::enforcer
