/*
 * Test peers for the proxy listener: a local origin server, a browser-side socket and a recorder
 * of listener events, all driven by one helper that spins the Qt event loop until a condition
 * holds or a deadline passes. TestOrigin cuts requests out of a per-connection buffer and answers
 * each in the way its mode selects, keeping counts and copies for the test to inspect.
 * BrowserConnection accumulates what the proxy sends back and uses completeAnswers to tell when
 * whole HTTP answers have arrived. Nothing here blocks on a socket; progress happens only inside
 * waitFor.
 */
#include "ProxyTestPeers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTimer>

namespace keldrin::enforcer::test {

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;  // wakes the loop now and then, so the deadline is seen
    wake.start(20);
    while (!done()) {
        // Checked after each wakeup; done() is tested first, so a condition met right at the
        // deadline still yields true.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

namespace {

qsizetype contentLength(QByteArrayView header)
{
    // The leading CRLF keeps the match to a header field and off the request or status line;
    // static so the pattern compiles once. For "HTTP/1.1 200 OK\r\nContent-Length: 17" the result
    // is 17; with no such field it is -1.
    static const QRegularExpression re(QStringLiteral("\r\ncontent-length:\\s*(\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(QString::fromLatin1(header));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

}  // namespace

// Counts answers by walking header ends and skipping each Content-Length body; an answer whose
// header or body is still incomplete stops the count.
int completeAnswers(const QByteArray& data, bool closed)
{
    int count = 0;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype end = data.indexOf("\r\n\r\n", pos);
        if (end < 0)
            break;
        const qsizetype length = contentLength(QByteArrayView(data).sliced(pos, end - pos));
        // An answer without Content-Length runs to the connection's end, so it counts only once
        // closed, and nothing after it can be framed.
        if (length < 0)
            return count + (closed ? 1 : 0);
        if (end + 4 + length > data.size())
            break;
        // E.g. a header ending at 40 with Content-Length 17 puts the next answer at 40 + 4 + 17 =
        // 61.
        pos = end + 4 + length;
        ++count;
    }
    return count;
}

void RecordingEvents::clientHeaderAvailable(ProxyClient& client, ClientHeader& header)
{
    // The host is read before decide runs and the header is copied after it, so headers holds
    // whatever decide changed.
    clientHosts.push_back(client.host());
    if (decide)
        decide(header);
    headers.push_back(header);
}

void RecordingEvents::clientDataAvailable(ProxyClient&, const QByteArray& data)
{
    clientData += data;
}

void RecordingEvents::remoteDataAvailable(ProxyClient&, const QByteArray& data)
{
    remoteData += data;
    // Counts deliveries, not bytes, so a test can tell one chunk from several.
    ++remoteChunks;
}

TestOrigin::TestOrigin()
{
    connect(&server_, &QTcpServer::newConnection, this, &TestOrigin::accept);
    // Port 0 lets the system pick a free port; port() reports it.
    server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

void TestOrigin::accept()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections;
        // Each connection gets its own buffer, shared by its readyRead calls through the captured
        // pointer, so a request split across reads is joined.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            serve(socket, *buffer);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++disconnects;
            socket->deleteLater();
        });
    }
}

void TestOrigin::serve(QTcpSocket* socket, QByteArray& buffer)
{
    // Echo treats the stream as opaque tunnel bytes and never parses it.
    if (mode == Mode::Echo) {
        socket->write(buffer);
        buffer.clear();
        return;
    }
    // Takes every complete request now in the buffer; a partial one stays for the next readyRead.
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype size = end + 4;
        const qsizetype length = contentLength(QByteArrayView(buffer).first(end));
        // Content-Length wins; only when it is absent or 0 is a chunked body looked for, and
        // otherwise the request ends with its header.
        if (length > 0) {
            size += length;
        } else if (buffer.first(end).toLower().contains("transfer-encoding: chunked")) {
            // The search starts at the header's own CRLFCRLF, so an empty chunked body right after
            // the header matches two bytes in, giving size = end + 9.
            const qsizetype last = buffer.indexOf("\r\n0\r\n\r\n", end);
            if (last < 0)
                return;
            size = last + 7;
        }
        if (buffer.size() < size)
            return;
        const QByteArray request = buffer.first(size);
        // Removed before answering so the next pass starts at the following request.
        buffer.remove(0, size);
        requests.append(request);
        switch (mode) {
        case Mode::Answer:
            // requiredLine must match a whole header line; the 407 carries Content-Length 0 so the
            // client can frame it.
            if (!requiredLine.isEmpty() && !request.contains("\r\n" + requiredLine + "\r\n")) {
                socket->write("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
                break;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            break;
        case Mode::Silent:
            break;
        case Mode::ResetBeforeAnswer:
            socket->abort();
            return;
        case Mode::ResetMidAnswer:
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100, 'x'));
            // Flushing first pushes the 100 bytes out, since abort() discards anything still
            // unwritten.
            socket->flush();
            socket->abort();
            return;
        case Mode::CloseDelimited:
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body);
            socket->disconnectFromHost();
            return;
        case Mode::SlowBigAnswer:
            // No more bytes follow, so the client sees a stalled answer on an open connection.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n" + QByteArray(64 * 1024, 'y'));
            break;
        case Mode::Raw:
            socket->write(body);
            break;
        case Mode::Echo:
            break;
        }
    }
}

BrowserConnection::BrowserConnection(quint16 port)
{
    // closed_ covers both a clean close and any socket error, so every wait ends on either.
    QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { closed_ = true; });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this] { closed_ = true; });
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // Blocks up to waitFor's default 5 s; a failed connect leaves closed_ true rather than
    // throwing.
    waitFor([this] { return connected() || closed_; });
}

void BrowserConnection::send(const QByteArray& bytes)
{
    socket_.write(bytes);
    socket_.flush();
}

const QByteArray& BrowserConnection::received()
{
    // Drains the socket into received_, so callers see every byte read so far; each wait calls
    // this on every pass.
    received_ += socket_.readAll();
    return received_;
}

bool BrowserConnection::waitAnswers(int count, int timeoutMs)
{
    // A close ends the wait early, so the count is checked again: closing before count answers
    // gives false.
    return waitFor([&] { return completeAnswers(received(), closed_) >= count || closed_; }, timeoutMs)
        && completeAnswers(received(), closed_) >= count;
}

bool BrowserConnection::waitClosed(int timeoutMs)
{
    const bool done = waitFor(
        [&] {
            received();
            return closed_;
        },
        timeoutMs);
    // One more read after the loop keeps bytes that arrived together with the close.
    received();
    return done;
}

bool BrowserConnection::waitBytes(qsizetype count, int timeoutMs)
{
    // Stops at count bytes or at close; false when the connection closed short.
    return waitFor([&] { return received().size() >= count || closed_; }, timeoutMs) && received_.size() >= count;
}

}  // namespace keldrin::enforcer::test
