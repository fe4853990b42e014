/*
 * Turns an address into the form a person reads, in two passes. decodePercentEscapes collects each
 * run of consecutive %XX escapes as bytes and decodes the run as UTF-8, or one character per byte
 * when the run is not UTF-8. decodeAceLabels then replaces each label that starts with "xn--" by
 * its Unicode form from QUrl::fromAce. Escapes are decoded first, so an escaped "xn--" label is
 * decoded too. Both public overloads return the null string early when neither "%" nor "xn--"
 * occurs.
 */
#include "shared/webfilter/ReadableAddress.h"

#include <QStringDecoder>
#include <QUrl>

namespace keldrin {

namespace {

const QLatin1StringView kAcePrefix("xn--");

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isLabelCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-';
}

QString decodePercentEscapes(QStringView text)
{
    QString decoded;
    decoded.reserve(text.size());
    QByteArray run;  // the bytes of consecutive escapes
    const auto endRun = [&decoded, &run] {
        if (run.isEmpty())
            return;
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = utf8(run);
        // One bad byte sends the whole run to per-byte decoding: "%A9" alone is not UTF-8 and
        // reads as "©".
        decoded += utf8.hasError() ? QString::fromLatin1(run) : text;
        run.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Both hex digits must lie inside the text; in "%4" (size 2) 0 + 2 < 2 fails, so the "%"
        // stays literal.
        if (text[i] == u'%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                run.append(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        // Any plain character ends the run, so "%C3%A9" is one run and decodes as "é".
        endRun();
        decoded += text[i];
    }
    endRun();
    return decoded;
}

// Every "xn--" label in its Unicode form, in place.
void decodeAceLabels(QString& text)
{
    // The search resumes one past each match, after a replacement inside the inserted Unicode
    // text; "XN--" counts as well.
    for (qsizetype i = text.indexOf(kAcePrefix, 0, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(kAcePrefix, i + 1, Qt::CaseInsensitive)) {
        // In "axn--b" the prefix follows a label character, so it is not a label start.
        if (i > 0 && isLabelCharacter(text[i - 1]))
            continue;  // inside a label, not at its start
        qsizetype end = i;
        // Dots end a label, so "xn--a.xn--b" decodes each label separately.
        while (end < text.size() && isLabelCharacter(text[end]))
            ++end;
        const QString unicode = QUrl::fromAce(text.sliced(i, end - i).toLatin1(), QUrl::IgnoreIDNWhitelist);
        // fromAce gives an empty string for a label it cannot decode, which then stays as sent.
        if (!unicode.isEmpty())
            text.replace(i, end - i, unicode);
    }
}

}  // namespace

QString readableAddress(QStringView text)
{
    if (!text.contains(u'%') && !text.contains(kAcePrefix, Qt::CaseInsensitive))
        return {};
    QString readable = decodePercentEscapes(text);
    decodeAceLabels(readable);
    return readable;
}

QString readableAddress(QByteArrayView text)
{
    // Searches the bytes as Latin-1 in place, so text with nothing to decode is never converted.
    if (!text.contains('%') && QLatin1StringView(text).indexOf(kAcePrefix, 0, Qt::CaseInsensitive) < 0)
        return {};
    return readableAddress(QString::fromLatin1(text));
}

}  // namespace keldrin
