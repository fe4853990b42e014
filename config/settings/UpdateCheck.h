#pragma once

#include "config/settings/UpdatePage.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <memory>

class QNetworkReply;
class QSaveFile;

namespace keldrin::config {

// The update check: reads the update-information page (UpdatePage), compares
// its version with this program's, and on the parent's word downloads the
// file and checks it against the page's SHA-256 digest.
//
// Nothing is read or downloaded that anyone on the network path could
// replace: every address (the page, its redirection, the download, every
// HTTP redirect) must use HTTPS; plain HTTP is allowed only to a loopback
// address. A page without a digest offers nothing. The file is written to a
// temporary file of its folder (QSaveFile) and appears under its name
// (replacing an older one) only once its digest matches; a file whose digest
// differs, a failed download and an aborted one leave nothing behind.
//
// One check at a time: start() while a check runs (also while the parent is
// asked) is ignored. Main thread only.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    static inline const QString kCurrentVersion = QStringLiteral("1.2");
    // Larger downloads are refused (a page cannot make the program fill the disk).
    static constexpr qint64 kMaximumDownload = qint64(1) << 30;

    enum class Failure {
        Download,  // the page or the file could not be read from the web
        Insecure,  // an address that is neither HTTPS nor loopback
        BadPage,  // the page lacks the version, the file or its digest, or is not a page
        DigestMismatch,  // the file differs from the page's digest: deleted
        CannotSave,  // the file cannot be written into the download folder
    };
    Q_ENUM(Failure)

    struct Settings {
        QUrl page;
        // Where the file is saved (made when missing).
        QString downloadFolder;
        // The TLS settings of every request (tests add their own certificate).
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    };

    explicit UpdateCheck(Settings settings, QObject* parent = nullptr);
    ~UpdateCheck() override;

    // Starts a check. False (and nothing happens) while one runs.
    bool start();
    bool running() const { return state_ != State::Idle; }
    // The parent's answer to updateAvailable(): download it, or stop.
    void accept();
    void decline();
    // Stops whatever runs, quietly; a partly downloaded file is removed.
    void abort();

    // True when `url` may be used: HTTPS, or HTTP to a loopback address.
    static bool isAllowedAddress(const QUrl& url);
    // The message the parent sees for a failure.
    static QString failureText(Failure failure);

signals:
    void noUpdateFound();
    // A newer version; answer with accept() or decline().
    void updateAvailable(const QString& version);
    // Bytes received so far of `total` (-1 when the server does not say).
    void downloadProgress(qint64 received, qint64 total);
    // The file is saved at `path` and matches its digest.
    void downloaded(const QString& path);
    // The check ended without a file; `detail` says more (for diagnostics).
    void failed(keldrin::config::UpdateCheck::Failure failure, const QString& detail);

private:
    enum class State {
        Idle,
        ReadingPage,
        Asking,
        Downloading,
    };

    QNetworkReply* get(const QUrl& url);
    void readPage(const QUrl& url);
    void pageFinished();
    void downloadData();
    void downloadFinished();
    void finish(Failure failure, const QString& detail);
    void reset();
    // The reply in flight, no longer held here; it is deleted once control
    // is back in the event loop.
    QNetworkReply* takeReply();

    Settings settings_;
    QNetworkAccessManager network_;
    State state_ = State::Idle;
    QPointer<QNetworkReply> reply_;
    QByteArray pageBytes_;
    QUrl pageUrl_;
    int redirections_ = 0;
    UpdatePage page_;
    std::unique_ptr<QSaveFile> file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    qint64 received_ = 0;
};

}  // namespace keldrin::config
