/*
 * Runs the update check as a state machine over Qt network replies. start() reads the page and
 * follows its Redirection lines; pageFinished() parses the page, compares versions and asks the
 * parent through updateAvailable. accept() streams the download through downloadData() into a
 * QSaveFile and a SHA-256 hash, and downloadFinished() commits the file only when the digest
 * matches. Every end of a check passes through reset(), which aborts the reply in flight and
 * cancels an uncommitted file; finish() adds the failed signal. Each handler first checks reply_
 * and state_, so signals for a reply already given up do nothing.
 */
#include "config/settings/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace keldrin::config {

namespace {

// Bounds both the HTTP redirects of one request and the page's Redirection lines over one check.
constexpr int kMaximumRedirections = 3;

}  // namespace

UpdateCheck::UpdateCheck(Settings settings, QObject* parent) : QObject(parent), settings_(std::move(settings)) {}

UpdateCheck::~UpdateCheck()
{
    // Destruction aborts a running check without emitting any signal.
    reset();
}

bool UpdateCheck::isAllowedAddress(const QUrl& url)
{
    // An address that is relative or has no host is refused; the scheme is compared without regard
    // to case.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QHostAddress address(url.host());
    return url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || (!address.isNull() && address.isLoopback());
}

QString UpdateCheck::failureText(Failure failure)
{
    switch (failure) {
    case Failure::Download:
        return QStringLiteral("Cannot download data from the web!");
    case Failure::Insecure:
        return QStringLiteral("The update was refused: its address does not use HTTPS.");
    case Failure::BadPage:
        return QStringLiteral("The update page cannot be used: it must name the version, the file and the "
                              "file's SHA-256 digest.");
    case Failure::DigestMismatch:
        return QStringLiteral("The downloaded file does not match the digest of the update page. It was deleted "
                              "and not run.");
    case Failure::CannotSave:
        return QStringLiteral("The downloaded file cannot be saved.");
    }
    // Reached only for a value outside the enum; the switch names every enumerator.
    return QString();
}

bool UpdateCheck::start()
{
    if (state_ != State::Idle)
        return false;
    // The state is set before readPage, whose refusal calls finish(), so failed can be emitted and
    // the state be Idle again before start() returns true.
    state_ = State::ReadingPage;
    redirections_ = 0;
    readPage(settings_.page);
    return true;
}

QNetworkReply* UpdateCheck::get(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(settings_.tls);
    // Every redirect is judged by the same rule as the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaximumRedirections);
    QNetworkReply* reply = network_.get(request);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (isAllowedAddress(target)) {
            emit reply->redirectAllowed();
            return;
        }
        finish(Failure::Insecure, target.toString());
    });
    return reply;
}

void UpdateCheck::readPage(const QUrl& url)
{
    // Checked for every page address, including each Redirection target, since an HTTPS page may
    // name an HTTP one.
    if (!isAllowedAddress(url)) {
        finish(Failure::Insecure, url.toString());
        return;
    }
    pageUrl_ = url;
    // Bytes of an earlier page in the chain are dropped so the parse sees only this page.
    pageBytes_.clear();
    reply_ = get(url);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        pageBytes_ += reply_->readAll();
        // Stops as soon as the total passes kMaximumSize (64 KiB), without waiting for the rest;
        // parse() checks the same limit again.
        if (pageBytes_.size() > UpdatePage::kMaximumSize)
            finish(Failure::BadPage, QStringLiteral("the update page is too large"));
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::pageFinished);
}

void UpdateCheck::pageFinished()
{
    // A finished signal after finish() in the readyRead handler, or after an abort, finds reply_
    // null or the state changed and does nothing.
    if (!reply_ || state_ != State::ReadingPage)
        return;
    QNetworkReply* reply = takeReply();
    if (reply->error() != QNetworkReply::NoError) {
        finish(Failure::Download, reply->errorString());
        return;
    }
    pageBytes_ += reply->readAll();
    // reply->url() is the address after HTTP redirects, so relative Redirection and Download
    // values resolve against where the page actually came from.
    pageUrl_ = reply->url();
    QString error;
    const std::optional<UpdatePage> page = UpdatePage::parse(pageBytes_, &error);
    if (!page) {
        finish(Failure::BadPage, error);
        return;
    }
    if (!page->redirection.isEmpty()) {
        // With a limit of 3, the chain may read four pages; a fourth page that names yet another
        // redirection fails.
        if (++redirections_ > kMaximumRedirections) {
            finish(Failure::BadPage, QStringLiteral("too many redirections"));
            return;
        }
        readPage(pageUrl_.resolved(QUrl(page->redirection)));
        return;
    }
    if (page->version.isEmpty()) {
        finish(Failure::BadPage, QStringLiteral("the page names no version"));
        return;
    }
    // Against "1.2", both "1.2" (0) and "1.1.9" (-1) give noUpdateFound; only a strictly newer
    // version goes on.
    if (compareVersions(page->version, kCurrentVersion) <= 0) {
        reset();
        emit noUpdateFound();
        return;
    }
    // Tested only after the version, so a page offering nothing newer needs no file or digest.
    if (page->download.isEmpty() || page->digest().isEmpty() || page->fileName(pageUrl_).isEmpty()) {
        finish(Failure::BadPage, QStringLiteral("the page lacks the file, its name or its SHA-256 digest"));
        return;
    }
    if (!isAllowedAddress(page->downloadUrl(pageUrl_))) {
        finish(Failure::Insecure, page->downloadUrl(pageUrl_).toString());
        return;
    }
    // Kept for accept(), which needs the file name, download address and digest.
    page_ = *page;
    state_ = State::Asking;
    // The check waits in Asking until accept(), decline() or abort().
    emit updateAvailable(page_.version);
}

void UpdateCheck::accept()
{
    if (state_ != State::Asking)
        return;
    state_ = State::Downloading;
    const QString folder = settings_.downloadFolder;
    QDir().mkpath(folder);
    // fileName() keeps only the last part of a name, so the file stays inside downloadFolder.
    file_ = std::make_unique<QSaveFile>(QDir(folder).filePath(page_.fileName(pageUrl_)));
    // Without the direct-write fallback, a folder where no temporary file can be made fails open()
    // instead of writing the final name in place.
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) {
        finish(Failure::CannotSave, file_->errorString());
        return;
    }
    // The hash and byte count restart for each download.
    hash_.reset();
    received_ = 0;
    reply_ = get(page_.downloadUrl(pageUrl_));
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateCheck::downloadData);
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::downloadFinished);
}

void UpdateCheck::decline()
{
    if (state_ == State::Asking)
        reset();
}

void UpdateCheck::abort()
{
    reset();
}

void UpdateCheck::downloadData()
{
    if (!reply_ || state_ != State::Downloading)
        return;
    const QByteArray data = reply_->readAll();
    if (data.isEmpty())
        return;
    received_ += data.size();
    // Bytes are counted before they are hashed or written, so a body over kMaximumDownload (1 GiB)
    // ends the check before its excess reaches the file.
    if (received_ > kMaximumDownload) {
        finish(Failure::Download, QStringLiteral("the file is larger than %1 bytes").arg(kMaximumDownload));
        return;
    }
    hash_.addData(data);
    // A short write counts as a failure to save.
    if (file_->write(data) != data.size()) {
        finish(Failure::CannotSave, file_->errorString());
        return;
    }
    // Reported for every piece received (the reply's own progress signal is
    // held back while data comes quickly).
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    emit downloadProgress(received_, length.isValid() ? length.toLongLong() : -1);
}

void UpdateCheck::downloadFinished()
{
    if (!reply_ || state_ != State::Downloading)
        return;
    // Takes the last bytes delivered with finished; this may itself end the check, which the state
    // test after it catches.
    downloadData();
    if (state_ != State::Downloading)
        return;
    QNetworkReply* reply = takeReply();
    if (reply->error() != QNetworkReply::NoError) {
        finish(Failure::Download, reply->errorString());
        return;
    }
    // Compares the raw 32-byte hash with digest(); pageFinished() already refused an empty digest.
    if (hash_.result() != page_.digest()) {
        finish(Failure::DigestMismatch, QString::fromLatin1(hash_.result().toHex()));
        return;
    }
    const QString path = file_->fileName();
    // commit() moves the temporary file onto the final name, replacing an older file.
    if (!file_->commit()) {
        finish(Failure::CannotSave, file_->errorString());
        return;
    }
    // The file is released before reset(), so reset() has no file to cancel.
    file_.reset();
    // Readable by the account whose desktop opens it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    reset();
    emit downloaded(path);
}

void UpdateCheck::finish(Failure failure, const QString& detail)
{
    // reset() runs before the signal, so a slot connected to failed may call start() again at
    // once.
    reset();
    emit failed(failure, detail);
}

QNetworkReply* UpdateCheck::takeReply()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // deleteLater, because the reply may be the sender of the signal being handled.
    reply->deleteLater();
    return reply;
}

void UpdateCheck::reset()
{
    state_ = State::Idle;
    if (reply_) {
        QNetworkReply* reply = takeReply();
        // Disconnected before abort(), because abort() emits finished, which would otherwise
        // re-enter the handlers.
        reply->disconnect(this);
        reply->abort();
    }
    if (file_) {
        // The temporary file beside the final name goes with it.
        file_->cancelWriting();
        file_.reset();
    }
}

}  // namespace keldrin::config
