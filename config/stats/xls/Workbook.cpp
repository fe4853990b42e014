/*
 * Writes BIFF8 workbooks. A globals substream comes first, with fonts, number formats, XF records
 * and one sheet record per sheet, then one worksheet substream per sheet. workbookFile patches
 * each sheet record with its substream's byte offset once that is known, then wraps the whole
 * stream in a compound file. Bytes builds little-endian record bodies, and record() prefixes each
 * with its type and length. Cells refer to XF records by index, which xfOf ties to the order
 * globals() writes them in.
 */
#include "config/stats/xls/Workbook.h"

#include "config/stats/xls/CompoundFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace keldrin::config::xls {

namespace {

// Record types.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kFooter = 0x0015,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kLabel = 0x0204,
    kNumber = 0x0203,
};

// This is the largest record body. A label's text gets this less its 9 bytes of row, column, XF,
// count and flag.
constexpr int kMaxRecordData = 8224;
// XF indices 0..14 are style XFs, so the first cell XF, the default one, is index 15.
constexpr int kStyleXfs = 15;
constexpr quint16 kDefaultXf = 15;
// Cell formats of our own, after the built-in ones.
constexpr quint16 kDateFormat = 164;
constexpr quint16 kDateTimeFormat = 165;
constexpr quint16 kDurationFormat = 166;
// Font 4 does not exist in this format: the fifth font record is font 5.
constexpr quint16 kBoldFont = 5;

class Bytes {
public:
    Bytes& u8(quint8 v)
    {
        data_.append(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(quint16 v) { return raw(qToLittleEndian(v)); }
    Bytes& u32(quint32 v) { return raw(qToLittleEndian(v)); }
    Bytes& f64(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return raw(qToLittleEndian(bits));
    }
    // A text with a 16-bit (XLUnicodeString) or 8-bit (ShortXLUnicodeString)
    // count, at most `maxBytes` bytes of characters: Latin-1 where every
    // character fits, else UTF-16 (never cut inside a surrogate pair).
    Bytes& text(const QString& v, bool shortCount, int maxBytes)
    {
        const bool latin1 = std::all_of(v.begin(), v.end(), [](QChar c) { return c.unicode() < 0x100; });
        // The limit counts bytes, so a UTF-16 text keeps half as many characters as a Latin-1 one.
        qsizetype count = std::min<qsizetype>(v.size(), latin1 ? maxBytes : maxBytes / 2);
        // Drops a high surrogate whose low half would be cut off.
        if (!latin1 && count > 0 && count < v.size() && v.at(count - 1).isHighSurrogate())
            --count;
        if (shortCount)
            u8(static_cast<quint8>(count));
        else
            u16(static_cast<quint16>(count));
        // The flag byte tells readers whether the characters that follow are 8-bit or 16-bit.
        u8(latin1 ? 0x00 : 0x01);
        for (qsizetype i = 0; i < count; ++i) {
            if (latin1)
                u8(static_cast<quint8>(v.at(i).unicode()));
            else
                u16(v.at(i).unicode());
        }
        return *this;
    }
    const QByteArray& data() const { return data_; }

private:
    template <typename T>
    Bytes& raw(T v)
    {
        data_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    QByteArray data_;
};

void record(QByteArray& stream, quint16 type, const Bytes& body = {})
{
    Bytes header;
    // A record is its type and its body length as 16-bit little-endian values, followed by the
    // body.
    header.u16(type).u16(static_cast<quint16>(body.data().size()));
    stream += header.data() + body.data();
}

Bytes bof(quint16 substream)
{
    Bytes b;
    // Version 0x0600 marks BIFF8. The substream type is 0x0005 for the globals and 0x0010 for a
    // worksheet, as called here.
    b.u16(0x0600).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x00000006);
    return b;
}

Bytes font(bool bold)
{
    Bytes b;
    // Height 10 pt; the bold bit of the flags repeats the weight for older readers.
    b.u16(200).u16(bold ? 0x0001 : 0).u16(0x7FFF).u16(bold ? 700 : 400).u16(0).u8(0).u8(0).u8(0).u8(0);
    b.text(QStringLiteral("Arial"), true, 255);
    return b;
}

Bytes format(quint16 index, const QString& pattern)
{
    Bytes b;
    b.u16(index).text(pattern, false, 255);
    return b;
}

// An XF record: a style XF (the built-in styles' slots) or a cell XF.
Bytes xf(quint16 fontIndex, quint16 formatIndex, bool style)
{
    Bytes b;
    b.u16(fontIndex).u16(formatIndex);
    b.u16(style ? 0xFFF5 : 0x0001);  // style: parent none; cell: locked, parent style 0
    b.u8(0x20).u8(0).u8(0);  // aligned at the bottom, no rotation or indent
    b.u8(style ? 0x00 : 0xF8);  // cell XFs carry their own attributes
    b.u32(0).u32(0);  // no borders
    b.u16(0x20C0);  // pattern colours: automatic
    return b;
}

quint16 xfOf(CellStyle style)
{
    switch (style) {
    case CellStyle::General:
        return kDefaultXf;
    case CellStyle::Bold:
        return kDefaultXf + 1;
    case CellStyle::Date:
        return kDefaultXf + 2;
    case CellStyle::DateTime:
        return kDefaultXf + 3;
    case CellStyle::Duration:
        return kDefaultXf + 4;
    }
    return kDefaultXf;
}

QByteArray globals(const QList<Sheet>& sheets, QList<qsizetype>& sheetPositionAt)
{
    QByteArray stream;
    record(stream, kBof, bof(0x0005));
    // Code page 1200 declares UTF-16 texts.
    record(stream, kCodePage, Bytes().u16(1200));
    record(stream, kWindow1,
           Bytes().u16(0x0168).u16(0x001E).u16(0x3A5C).u16(0x23BE).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258));
    // Date mode 0 selects the 1900 date system.
    record(stream, kDateMode, Bytes().u16(0));
    // Four regular fonts come first, then the bold one, which readers number 5 because index 4 is
    // skipped.
    for (int i = 0; i < 4; ++i)
        record(stream, kFont, font(false));
    record(stream, kFont, font(true));
    record(stream, kFormat, format(kDateFormat, QStringLiteral("yyyy-mm-dd")));
    record(stream, kFormat, format(kDateTimeFormat, QStringLiteral("yyyy-mm-dd hh:mm:ss")));
    record(stream, kFormat, format(kDurationFormat, QStringLiteral("[h]:mm:ss")));
    for (int i = 0; i < kStyleXfs; ++i)
        record(stream, kXf, xf(0, 0, true));
    // The cell XFs follow in the order xfOf counts: 15 general, 16 bold, 17 date, 18 date-time, 19
    // duration.
    record(stream, kXf, xf(0, 0, false));
    record(stream, kXf, xf(kBoldFont, 0, false));
    record(stream, kXf, xf(0, kDateFormat, false));
    record(stream, kXf, xf(0, kDateTimeFormat, false));
    record(stream, kXf, xf(0, kDurationFormat, false));
    record(stream, kStyle, Bytes().u16(0x8000).u8(0).u8(0xFF));  // "Normal"
    for (const Sheet& sheet : sheets) {
        // The BoundSheet body starts 4 bytes in, after the record's type and length, and opens
        // with the offset, left at 0 here.
        sheetPositionAt.append(stream.size() + 4);  // of the 32-bit position, filled in later
        record(stream, kBoundSheet, Bytes().u32(0).u8(0).u8(0).text(sheet.name, true, 31));
    }
    record(stream, kEof);
    return stream;
}

QByteArray worksheet(const Sheet& sheet, bool first)
{
    // Rows and columns past the format's limits are dropped. The dimensions record gives the used
    // range with the last row and column exclusive.
    const int rowCount = static_cast<int>(std::min<qsizetype>(sheet.rows.size(), kMaxRows));
    int columnCount = 0;
    for (int r = 0; r < rowCount; ++r)
        columnCount =
            std::max(columnCount, static_cast<int>(std::min<qsizetype>(sheet.rows.at(r).size(), kMaxColumns)));

    QByteArray stream;
    record(stream, kBof, bof(0x0010));
    record(stream, kFooter, Bytes().text(sheet.footer, false, 255));
    for (int c = 0; c < std::min<int>(static_cast<int>(sheet.columnWidths.size()), kMaxColumns); ++c) {
        // Width is in 1/256 of a character, clamped first to 1..255 characters, so 10 characters
        // give 2560.
        const int width = std::clamp(sheet.columnWidths.at(c), 1, 255) * 256;
        record(stream, kColInfo,
               Bytes()
                   .u16(static_cast<quint16>(c))
                   .u16(static_cast<quint16>(c))
                   .u16(static_cast<quint16>(width))
                   .u16(kDefaultXf)
                   .u16(0)
                   .u16(0));
    }
    record(stream, kDimensions,
           Bytes().u32(0).u32(static_cast<quint32>(rowCount)).u16(0).u16(static_cast<quint16>(columnCount)).u16(0));
    for (int r = 0; r < rowCount; ++r) {
        const QList<Cell>& row = sheet.rows.at(r);
        for (int c = 0; c < std::min<int>(static_cast<int>(row.size()), kMaxColumns); ++c) {
            const Cell& cell = row.at(c);
            Bytes where;
            where.u16(static_cast<quint16>(r)).u16(static_cast<quint16>(c)).u16(xfOf(cell.style));
            // A number gets a NUMBER record and a text a LABEL record; an empty cell writes
            // nothing.
            if (const auto* number = std::get_if<double>(&cell.value)) {
                record(stream, kNumber, where.f64(*number));
            } else if (const auto* text = std::get_if<QString>(&cell.value)) {
                record(stream, kLabel, where.text(*text, false, kMaxRecordData - 9));
            }
        }
    }
    // The first sheet also gets the flags 0x0600, which mark it as the selected sheet shown on
    // opening.
    record(stream, kWindow2, Bytes().u16(first ? 0x06B6 : 0x00B6).u16(0).u16(0).u32(64).u16(0).u16(0).u32(0));
    record(stream, kEof);
    return stream;
}

}  // namespace

QByteArray workbookFile(const QList<Sheet>& sheets)
{
    QList<qsizetype> positionAt;
    QByteArray stream = globals(sheets, positionAt);
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // A sheet's offset is the stream's length just before its substream is appended, written
        // into the 4 bytes globals() reserved.
        qToLittleEndian(static_cast<quint32>(stream.size()), stream.data() + positionAt.at(i));
        stream += worksheet(sheets.at(i), i == 0);
    }
    return compoundFile(QStringLiteral("Workbook"), stream);
}

}  // namespace keldrin::config::xls
