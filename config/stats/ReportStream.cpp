/*
 * Turns a ReportTable, or a failure message, into bytes and back. Writer appends little-endian
 * fields after the magic, and the two encoders write a status byte and then either the table or
 * the message. decodeReport walks the same layout with Reader, whose take() throws ReportError on
 * any read past the end. It checks the magic, the status, the column count and kinds, the row
 * count against the bytes left, every tag, and that no byte trails.
 */
#include "config/stats/ReportStream.h"

#include "config/stats/ReportReader.h"

#include <QtEndian>

#include <cstring>

namespace keldrin::config {

namespace {

// Layout (little-endian): "KRS1", a status byte (0 report, 1 failure).
// Failure: text. Report: column count (u32), per column its kind (u8) and
// caption (text); row count (u32); per cell a tag (u8: 0 nothing, 1 qint64,
// 2 double, 3 text) and its value. Text: byte count (u32) and UTF-8.
constexpr char kMagic[] = "KRS1";
// The decoder refuses a larger column count before it reads any column.
constexpr int kMaxColumns = 64;
enum : quint8 {
    kReport = 0,
    kFailure = 1
};
enum : quint8 {
    kNothing = 0,
    kInteger = 1,
    kReal = 2,
    kText = 3
};

class Writer {
public:
    // Every stream starts with the four magic bytes, without kMagic's terminating NUL.
    Writer() { bytes_.append(kMagic, 4); }
    void u8(quint8 v) { bytes_.append(static_cast<char>(v)); }
    void u32(quint32 v) { append(qToLittleEndian(v)); }
    void i64(qint64 v) { append(qToLittleEndian(v)); }
    void f64(double v)
    {
        // The double's bit pattern is copied into a 64-bit integer so it is byte-swapped like the
        // other integers; memcpy copies it without aliasing the two types.
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        append(qToLittleEndian(bits));
    }
    void text(const QString& v)
    {
        const QByteArray utf8 = v.toUtf8();
        // The prefix counts UTF-8 bytes, not QChars: "é" is one QChar but two bytes.
        u32(static_cast<quint32>(utf8.size()));
        bytes_.append(utf8);
    }
    // Moves the buffer out, leaving the Writer empty.
    QByteArray take() { return std::move(bytes_); }

private:
    template <typename T>
    void append(T v)
    {
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    QByteArray bytes_;
};

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    qsizetype left() const { return bytes_.size() - at_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    const char* take(qsizetype count)
    {
        // Checks the count against the bytes left before moving on, so a forged length throws
        // instead of reading beyond the array; the pointer returned points into the caller's
        // array.
        if (count < 0 || count > left())
            malformed();
        const char* start = bytes_.constData() + at_;
        at_ += count;
        return start;
    }
    quint8 u8() { return static_cast<quint8>(*take(1)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    qint64 i64() { return qFromLittleEndian<qint64>(take(8)); }
    double f64()
    {
        const quint64 bits = qFromLittleEndian<quint64>(take(8));
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QString text()
    {
        const quint32 size = u32();
        return QString::fromUtf8(take(static_cast<qsizetype>(size)), static_cast<qsizetype>(size));
    }
    [[noreturn]] static void malformed()
    {
        throw ReportError(QStringLiteral("the report reader's answer is malformed"));
    }

private:
    // A reference: the array must outlive the Reader, as the local in decodeReport does.
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

}  // namespace

QByteArray encodeReport(const ReportTable& table)
{
    Writer out;
    out.u8(kReport);
    out.u32(static_cast<quint32>(table.columns.size()));
    for (const ReportColumn& column : table.columns) {
        // The kind travels as its enum value; the decoder accepts values up to Duration's.
        out.u8(static_cast<quint8>(column.kind));
        out.text(column.caption);
    }
    out.u32(static_cast<quint32>(table.rows.size()));
    for (const QList<ReportValue>& row : table.rows) {
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            // A short row is padded with nothing tags, so each row in the stream has exactly one
            // cell per column, as the decoder reads it.
            const ReportValue& value = c < row.size() ? row.at(c) : ReportValue{};
            if (const auto* integer = std::get_if<qint64>(&value)) {
                out.u8(kInteger);
                out.i64(*integer);
            } else if (const auto* real = std::get_if<double>(&value)) {
                out.u8(kReal);
                out.f64(*real);
            } else if (const auto* text = std::get_if<QString>(&value)) {
                out.u8(kText);
                out.text(*text);
            } else {
                out.u8(kNothing);
            }
        }
    }
    return out.take();
}

QByteArray encodeReportFailure(const QString& message)
{
    Writer out;
    out.u8(kFailure);
    out.text(message);
    return out.take();
}

ReportTable decodeReport(const QByteArray& bytes)
{
    Reader in(bytes);
    // take(4) throws on fewer than four bytes, so an empty array is malformed rather than read.
    if (std::memcmp(in.take(4), kMagic, 4) != 0)
        Reader::malformed();
    const quint8 status = in.u8();
    if (status == kFailure) {
        const QString message = in.text();
        // A failure is exactly magic, status and message; trailing bytes make it malformed instead
        // of a message.
        if (!in.atEnd())
            Reader::malformed();
        throw ReportError(message);
    }
    if (status != kReport)
        Reader::malformed();

    ReportTable table;
    const quint32 columns = in.u32();
    if (columns > kMaxColumns)
        Reader::malformed();
    for (quint32 c = 0; c < columns; ++c) {
        const quint8 kind = in.u8();
        // Duration is the last ColumnKind, so only kinds 0 to 4 pass.
        if (kind > static_cast<quint8>(ColumnKind::Duration))
            Reader::malformed();
        table.columns.append({in.text(), static_cast<ColumnKind>(kind)});
    }
    const quint32 rows = in.u32();
    // Every cell takes at least its tag byte: more rows than that cannot be there.
    if (columns == 0 ? rows != 0 : rows > static_cast<quint64>(in.left()) / columns)
        Reader::malformed();
    // The check above bounds this reservation by the bytes left, so a forged row count cannot make
    // it huge.
    table.rows.reserve(rows);
    for (quint32 r = 0; r < rows; ++r) {
        QList<ReportValue> row;
        row.reserve(columns);
        for (quint32 c = 0; c < columns; ++c) {
            switch (in.u8()) {
            case kNothing:
                row.append(std::monostate{});
                break;
            case kInteger:
                row.append(in.i64());
                break;
            case kReal:
                row.append(in.f64());
                break;
            case kText:
                row.append(in.text());
                break;
            default:
                // An unknown tag throws; malformed() never returns, so nothing falls through.
                Reader::malformed();
            }
        }
        table.rows.append(std::move(row));
    }
    // The whole input must be used: a valid table followed by extra bytes is still malformed.
    if (!in.atEnd())
        Reader::malformed();
    return table;
}

}  // namespace keldrin::config
