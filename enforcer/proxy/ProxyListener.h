#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace keldrin::enforcer {

// What requests a listener accepts.
enum class ProxyKind {
    PlainHttp,  // plain HTTP proxy requests ("GET http://host/path HTTP/1.1")
    Tunnel,  // CONNECT tunnels
};

// The upstream proxy (next hop) for plain HTTP requests.
struct NextHop {
    QString address;  // empty: connect to each request's own server
    quint16 port = 0;
    QString username;  // not empty: "Proxy-Authorization: Basic " + base64(username ":" password)
    QString password;
};

// One browser connection of a listener. It lives as long as the connection.
class ProxyClient {
public:
    virtual ~ProxyClient() = default;
    // The host of the request the connection currently serves (as parsed from
    // the request line, without the port).
    virtual QString host() const = 0;
    // Ends the connection at once, without an answer. Handlers may call it; the
    // listener then forwards nothing more of the event's data.
    virtual void drop() = 0;
};

// The parameters of the header event, raised once per request (every request of
// a kept-alive connection) when its header is complete, and once per CONNECT
// of the tunnel listener, before its destination is contacted.
struct ClientHeader {
    QString url;  // the absolute address of the request line; "host:port" for a CONNECT
    QByteArray header;  // the request as received: request line, header lines and
        // whatever arrived with them in the same reception
    QString proto;  // "http"; "https" for a CONNECT
    QString user;  // user and password of the address, if any
    QString pass;
    QString host;  // host of the address, without the port
    QString port;  // port of the address ("80" when not given)
    QString path;  // path and query of the address (empty for a CONNECT)
    QString hdrHost;  // the Host header line's value
    bool ignoreNextHopProxy = false;
    // Filled by the handler to refuse the request (or tunnel): sent to the browser
    // instead of forwarding, and the connection is closed without contacting any
    // server.
    QByteArray returnContent;
};

// The handlers a listener calls, all on the main thread.
class ProxyListenerEvents {
public:
    virtual ~ProxyListenerEvents() = default;
    virtual void clientHeaderAvailable(ProxyClient& client, ClientHeader& header) = 0;
    // Each chunk the browser sends (header chunks included); a copy, forwarded unchanged.
    virtual void clientDataAvailable(ProxyClient& client, const QByteArray& data) = 0;
    // Each chunk a server sends back (also through a tunnel); a copy, forwarded unchanged.
    virtual void remoteDataAvailable(ProxyClient& client, const QByteArray& data) = 0;
};

// Whether an accepted connection is served, asked with its connected socket's
// descriptor before any byte is read; false closes it at once.
using ClientAdmission = std::function<bool(qintptr socketDescriptor)>;

// One listener of the local web proxy: non-blocking, on the main thread's event
// loop, listening on the loopback address only and serving local clients only.
class ProxyListener {
public:
    virtual ~ProxyListener() = default;

    // Settings take effect at the next open(); kind and port are refused (false)
    // while listening.
    virtual bool setKind(ProxyKind kind) = 0;
    virtual bool setPort(quint16 port) = 0;
    virtual void setNextHop(const NextHop& nextHop) = 0;
    // The handlers; not owned; may be null (then nothing is called).
    virtual void setEvents(ProxyListenerEvents* events) = 0;
    // Asked for every loopback connection accepted from now on; empty: all are served.
    virtual void setAdmission(ClientAdmission admission) = 0;

    // Starts listening; returns the empty text on success, else the error text.
    virtual QString open() = 0;
    // Stops listening and drops every open client connection; harmless when closed.
    virtual void close() = 0;
    virtual bool isListening() const = 0;
    // The port listened on (the bound port when 0 was set), or the set port.
    virtual quint16 port() const = 0;
};

}  // namespace keldrin::enforcer
