/*
 * Converts between the bytes of a line-per-item text file and its list of lines. decodeText picks
 * the character set from a leading byte-order mark, and decodeTextLines splits the decoded text at
 * line breaks. encodeTextLines writes lines back so that decoding the result gives the same list.
 */
#include "shared/TextLines.h"

#include <algorithm>

namespace keldrin {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

QString decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Mark))
        return QString::fromUtf8(bytes.constData() + kUtf8Mark.size(), bytes.size() - kUtf8Mark.size());
    // The flag also sets the byte order of every unit below. In little-endian order the first byte
    // is the low one, so FF FE 41 00 gives one unit, 0x0041.
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (littleEndian || bytes.startsWith("\xFE\xFF")) {
        // The two mark bytes are skipped and an odd trailing byte is dropped, so 7 bytes give 2
        // units.
        const qsizetype units = (bytes.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData()) + 2;
        for (qsizetype i = 0; i < units; ++i) {
            const unsigned char a = data[2 * i];
            const unsigned char b = data[2 * i + 1];
            text[i] = QChar(littleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
        }
        return text;
    }
    return QString::fromLatin1(bytes);
}

}  // namespace

QStringList decodeTextLines(const QByteArray& bytes)
{
    QString text = decodeText(bytes);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);

    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF is one break. "a\r\n\r\nb" gives "a", "", "b", and "\r\n"
        // alone gives one empty line.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QByteArray encodeTextLines(const QStringList& lines)
{
    const QString text = lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    // An empty list gives empty bytes with no mark, while [""] gives CR LF, which decodes back to
    // [""].
    return latin1 ? text.toLatin1() : kUtf8Mark + text.toUtf8();
}

}  // namespace keldrin
