#pragma once

#include "enforcer/proxy/ProxyListener.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

namespace keldrin::enforcer::test {

// Runs the event loop until done() holds or timeoutMs passed; returns done().
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// Number of whole HTTP answers at the start of data (framed by Content-Length;
// an answer without one ends only with the connection, closed).
int completeAnswers(const QByteArray& data, bool closed);

// A recording handler of the listener's events.
class RecordingEvents final : public ProxyListenerEvents {
public:
    std::vector<ClientHeader> headers;  // as the handler saw them
    std::vector<QString> clientHosts;  // ProxyClient::host() at each header event
    QByteArray clientData;  // every client chunk, joined
    QByteArray remoteData;  // every server chunk, joined
    int remoteChunks = 0;
    // Called for each header; may fill returnContent.
    std::function<void(ClientHeader&)> decide;

    void clientHeaderAvailable(ProxyClient& client, ClientHeader& header) override;
    void clientDataAvailable(ProxyClient& client, const QByteArray& data) override;
    void remoteDataAvailable(ProxyClient& client, const QByteArray& data) override;
};

// A small web server on 127.0.0.1 standing in for an origin or an upstream proxy.
class TestOrigin final : public QObject {
public:
    enum class Mode {
        Answer,  // 200 with Content-Length and the body below
        Silent,  // reads requests, never answers
        ResetBeforeAnswer,  // drops the connection on a request
        ResetMidAnswer,  // sends a header promising 100000 bytes and 100 of them, then drops
        CloseDelimited,  // an HTTP/1.0 answer without length, ended by closing
        SlowBigAnswer,  // promises 10 MiB and sends 64 KiB, then waits
        Echo,  // sends back every byte (a tunnel's far end)
        Raw,  // sends `body` as it stands, header and all
    };

    TestOrigin();
    quint16 port() const { return server_.serverPort(); }
    void stop() { server_.close(); }

    Mode mode = Mode::Answer;
    QByteArray body = "hello from origin";  // in Raw mode the whole answer
    // When not empty, a request without this header line gets 407.
    QByteArray requiredLine;

    int connections = 0;
    int disconnects = 0;
    QList<QByteArray> requests;  // each request: header and body as received

private:
    void accept();
    void serve(QTcpSocket* socket, QByteArray& buffer);

    QTcpServer server_;
};

// A browser connection to a listener.
class BrowserConnection {
public:
    explicit BrowserConnection(quint16 port);
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes);
    // Waits until `count` whole answers arrived (or the connection closed).
    bool waitAnswers(int count = 1, int timeoutMs = 5000);
    bool waitClosed(int timeoutMs = 5000);
    bool waitBytes(qsizetype count, int timeoutMs = 5000);
    void abort() { socket_.abort(); }
    const QByteArray& received();
    bool closed() const { return closed_; }

private:
    QTcpSocket socket_;
    QByteArray received_;
    bool closed_ = false;
};

}  // namespace keldrin::enforcer::test
