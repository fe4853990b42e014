#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace keldrin::config {

// The update-information page: UTF-8 text of "Name=Value" lines (names in
// any letter case; blank lines, lines starting with ";" or "#", and section
// lines "[...]" are skipped; a repeated name keeps its first value).
//
//   Product=Keldrin
//   Version=1.3
//   Download=https://example.org/keldrin/keldrin_1.3_amd64.deb
//   ClientSideName=keldrin_1.3_amd64.deb
//   Sha256=<the file's SHA-256 digest, 64 hexadecimal digits>
//   Redirection=<another page to read instead; empty for none>
//   RunParameters=, Author=, Email=   (read and shown nowhere)
struct UpdatePage {
    static constexpr qsizetype kMaximumSize = 64 * 1024;

    QString product;
    QString version;
    QString download;
    QString clientSideName;
    QString runParameters;
    QString redirection;
    QString author;
    QString email;
    QString sha256;

    // nullopt (with `error`) for text that is not UTF-8, larger than
    // kMaximumSize, or holds a line that is not "Name=Value".
    static std::optional<UpdatePage> parse(const QByteArray& bytes, QString* error = nullptr);

    // The digest as 32 bytes; empty unless `sha256` is 64 hexadecimal digits.
    QByteArray digest() const;
    // The address of the file: `download`, relative to `page` when it is relative.
    QUrl downloadUrl(const QUrl& page) const;
    // The name the file gets on this computer: the last part of
    // `clientSideName`, else of the download's path; empty when that is
    // empty, "." or "..", or starts with ".".
    QString fileName(const QUrl& page) const;
};

// Compares dotted version numbers part by part as integers ("1.10" is newer
// than "1.9", "1.2.1" than "1.2"; a part that is not a number counts as 0).
// Negative, zero or positive as `a` is older, equal or newer than `b`.
int compareVersions(const QString& a, const QString& b);

}  // namespace keldrin::config
