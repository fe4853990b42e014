/*
 * Parses the update-information page into named text fields, checks its SHA-256 text, derives the
 * download address and local file name from it, and compares dotted version numbers.
 */
#include "config/settings/UpdatePage.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace keldrin::config {

std::optional<UpdatePage> UpdatePage::parse(const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& message) -> std::optional<UpdatePage> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (bytes.size() > kMaximumSize)
        return fail(QStringLiteral("the update page is larger than %1 bytes").arg(kMaximumSize));
    // One stateless decode of the whole buffer, so hasError() reports any invalid UTF-8 sequence
    // in it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fail(QStringLiteral("the update page is not UTF-8 text"));
    // A leading byte order mark is dropped so it does not become part of the first name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    UpdatePage page;
    const struct {
        const char* name;
        // A pointer to a member lets one loop fill whichever field a name matches.
        QString UpdatePage::*field;
    } fields[] = {
        {"Product", &UpdatePage::product},
        {"Version", &UpdatePage::version},
        {"Download", &UpdatePage::download},
        {"ClientSideName", &UpdatePage::clientSideName},
        {"RunParameters", &UpdatePage::runParameters},
        {"Redirection", &UpdatePage::redirection},
        {"Author", &UpdatePage::author},
        {"Email", &UpdatePage::email},
        {"Sha256", &UpdatePage::sha256},
    };
    QStringList seen;
    // Split on '\n' only; trimmed() then removes the '\r' of CRLF lines.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString line = lines[number].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))
            || (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))))
            continue;
        const qsizetype separator = line.indexOf(QLatin1Char('='));
        // Both -1 (no '=') and 0 (an empty name, as in "=x") fail the whole page, not just the
        // line.
        if (separator <= 0)
            return fail(QStringLiteral("line %1 of the update page is not Name=Value").arg(number + 1));
        // For example " SHA256 = ab " gives the name "sha256" and, below, the value "ab".
        const QString name = line.left(separator).trimmed().toLower();
        // A name is recorded even when no field matches, and a repeat is skipped before any
        // assignment, so the first value wins even when it is empty.
        if (seen.contains(name))
            continue;
        seen << name;
        for (const auto& field : fields) {
            if (name == QLatin1String(field.name).toString().toLower())
                page.*field.field = line.mid(separator + 1).trimmed();
        }
    }
    return page;
}

QByteArray UpdatePage::digest() const
{
    if (sha256.size() != 64)
        return QByteArray();
    for (const QChar c : sha256) {
        // Any character other than a digit or a hexadecimal letter in either case gives the empty
        // digest.
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return QByteArray();
    }
    // 64 hexadecimal digits give 32 bytes.
    return QByteArray::fromHex(sha256.toLatin1());
}

QUrl UpdatePage::downloadUrl(const QUrl& page) const
{
    // An absolute `download` replaces the page address; a relative one such as "f.deb" resolves
    // against the page's folder.
    return page.resolved(QUrl(download));
}

QString UpdatePage::fileName(const QUrl& page) const
{
    QString name = clientSideName;
    // Backslashes count as separators, so "dir\a.deb" and "dir/a.deb" both give "a.deb"; a
    // trailing separator gives the empty text and the download path is used instead.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        name = QFileInfo(downloadUrl(page).path()).fileName();
    // The leading-dot test also covers "." and "..", so no name can leave the download folder.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return QString();
    return name;
}

int compareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // value(i) is empty for a missing part and toLongLong gives 0 for text that is not a
        // number, so "1.2" equals "1.2.0" and "1.2a" equals "1.0".
        const qlonglong x = left.value(i).toLongLong();
        const qlonglong y = right.value(i).toLongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace keldrin::config
