/*
 * Runs a small HTTPS test server. The constructor makes a throwaway self-signed certificate with
 * the openssl tool, loads it into a QSslServer and listens on a free loopback port. accept() gives
 * each new connection a buffer that collects bytes until the request header ends. answer() then
 * looks the path up in the served table and writes the response. Any setup failure leaves the
 * server not listening with error_ set, so tests check isListening() first.
 */
#include "tests/support/LocalHttpsServer.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>

namespace keldrin::test {

LocalHttpsServer::LocalHttpsServer()
{
    const QString key = dir_.filePath(QStringLiteral("key.pem"));
    const QString certificate = dir_.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Waits up to 30 seconds; a timeout, a crash and a nonzero exit all count as failure.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        error_ = QStringLiteral("openssl could not make a certificate: ")
            + QString::fromLocal8Bit(openssl.readAllStandardError());
        return;
    }
    if (!QSslSocket::supportsSsl()) {
        error_ = QStringLiteral("Qt has no TLS backend");
        return;
    }
    QFile keyFile(key);
    QFile certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read the certificate");
        return;
    }
    certificate_ = QSslCertificate(&certificateFile, QSsl::Pem);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate_);
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
    // The server does not ask clients for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] { accept(); });
    // Port 0 lets the system pick a free port, which url() reads back with serverPort().
    if (!server_.listen(QHostAddress::LocalHost, 0))
        error_ = server_.errorString();
}

LocalHttpsServer::~LocalHttpsServer()
{
    // A socket already deleted after its disconnect is null in its QPointer and skipped. abort()
    // drops held answers at once.
    for (const QPointer<QSslSocket>& socket : sockets_) {
        if (socket)
            socket->abort();
    }
}

QUrl LocalHttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

QSslConfiguration LocalHttpsServer::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the default CA list, so clients trust only this certificate.
    configuration.setCaCertificates({certificate_});
    return configuration;
}

int LocalHttpsServer::openConnections() const
{
    int open = 0;
    for (const QPointer<QSslSocket>& socket : sockets_) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

void LocalHttpsServer::accept()
{
    while (server_.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
        // Anything that is not a TLS socket is skipped.
        if (!socket)
            continue;
        sockets_.append(socket);
        // Shared so that the lambda keeps this connection's buffer alive as long as the socket.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            // One request per connection is all a test needs.
            if (request->contains("\r\n\r\n") && !socket->property("answered").toBool()) {
                socket->setProperty("answered", true);
                socket->setProperty("request", *request);
                answer(socket);
            }
        });
        // Deletion on disconnect nulls the QPointer in sockets_, which openConnections() and the
        // destructor depend on.
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalHttpsServer::answer(QSslSocket* socket)
{
    const QByteArray request = socket->property("request").toByteArray();
    // Takes the second space-separated token of the request line, query included: "GET /a?x=1
    // HTTP/1.1" gives "/a?x=1".
    const QString path = QString::fromLatin1(request.split(' ').value(1));
    requests_.append(path);
    const auto found = answers_.constFind(path);
    const Answer answer = found != answers_.constEnd() ? *found : Answer{QByteArray("not found"), 404};
    // The reason phrase is always X; clients here go by the status number.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    // Content-Length gives the full body size even for a held answer, so the client keeps waiting
    // for the rest.
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (!answer.location.isEmpty())
        head += "Location: " + answer.location + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    if (answer.heldAfter < 0)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    // A held answer writes only its first heldAfter bytes and leaves the connection open.
    if (answer.heldAfter >= 0) {
        socket->write(answer.body.left(answer.heldAfter));
        return;
    }
    socket->write(answer.body);
    socket->disconnectFromHost();
}

}  // namespace keldrin::test
