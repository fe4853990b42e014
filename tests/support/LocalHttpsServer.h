#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTemporaryDir>
#include <QUrl>

class QSslSocket;

namespace keldrin::test {

// An HTTPS server on 127.0.0.1, port 0, with a certificate the server makes
// for itself with openssl (for 127.0.0.1 alone). It answers GET requests from
// a table of paths; a path it does not know gets 404. A "held" answer sends
// its header and the first part of its body, then waits (nothing more is sent
// until the socket is closed), so a download can be caught while it runs.
class LocalHttpsServer {
public:
    struct Answer {
        QByteArray body;
        int status = 200;
        qsizetype heldAfter = -1;  // >= 0: send this many body bytes, then wait
        QByteArray location = {};  // a Location header (for redirects)
    };

    LocalHttpsServer();
    ~LocalHttpsServer();

    // False when openssl or TLS is not available; error() says why.
    bool isListening() const { return server_.isListening(); }
    const QString& error() const { return error_; }

    void serve(const QString& path, Answer answer) { answers_.insert(path, std::move(answer)); }
    QUrl url(const QString& path) const;
    // A client configuration that trusts the server's certificate.
    QSslConfiguration clientConfiguration() const;
    // The paths requested so far, in order.
    const QList<QString>& requests() const { return requests_; }
    // Connections still open (held answers included).
    int openConnections() const;

private:
    void accept();
    void answer(QSslSocket* socket);

    QTemporaryDir dir_;
    QSslServer server_;
    QSslCertificate certificate_;
    QHash<QString, Answer> answers_;
    QList<QString> requests_;
    QList<QPointer<QSslSocket>> sockets_;
    QString error_;
};

}  // namespace keldrin::test
