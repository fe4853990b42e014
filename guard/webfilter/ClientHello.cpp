/*
 * Extracts the server name from the start of a TLS connection without trusting any length it
 * reads. parse walks the record layer and concatenates the payloads of up to kMaxRecords handshake
 * records. Once the 4-byte handshake header shows a whole ClientHello, readBody checks the body's
 * fixed fields and scans its extensions, and hostNameOf validates the server_name extension. Every
 * field goes through Reader, a bounds-checked big-endian cursor whose failure is sticky. Callers
 * therefore check ok once after a run of reads rather than after each one. While bytes are short,
 * parse reports NeedMore with the byte count that must arrive before trying again.
 */
#include "guard/webfilter/ClientHello.h"

#include <optional>

namespace keldrin::guard {

namespace {

constexpr quint8 kHandshakeRecord = 0x16;
constexpr quint8 kClientHelloType = 0x01;
constexpr qsizetype kRecordHeader = 5;
// 16384 + 2048 = 18432 bytes, the largest record payload accepted.
constexpr qsizetype kMaxRecordPayload = (1 << 14) + 2048;  // TLSCiphertext's bound
constexpr quint16 kServerNameExtension = 0x0000;
constexpr quint8 kHostNameType = 0x00;
// The longest a DNS name can be in dotted text form.
constexpr qsizetype kMaxHostName = 253;

// Reads big-endian fields from a byte range; every read checks the bound and a
// failed read leaves the reader failed.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == bytes_.size(); }
    std::optional<quint32> number(int size)
    {
        // The bound is written as a subtraction so pos_ + size cannot overflow.
        if (!ok_ || bytes_.size() - pos_ < size) {
            ok_ = false;
            return std::nullopt;
        }
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | static_cast<quint8>(bytes_[pos_++]);
        return value;
    }
    // A field of `length` bytes.
    QByteArrayView take(qsizetype length)
    {
        if (!ok_ || length < 0 || bytes_.size() - pos_ < length) {
            ok_ = false;
            return {};
        }
        const QByteArrayView field = bytes_.sliced(pos_, length);
        pos_ += length;
        return field;
    }
    // A field whose length comes first in `lengthSize` bytes.
    QByteArrayView vector(int lengthSize)
    {
        const std::optional<quint32> length = number(lengthSize);
        // When the length cannot be read, the reader is already failed and an empty view is
        // returned.
        return length ? take(*length) : QByteArrayView();
    }

private:
    QByteArrayView bytes_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

bool isHostNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.';
}

// The host_name of a server_name extension's data; nullopt when malformed.
std::optional<QByteArray> hostNameOf(QByteArrayView extension)
{
    Reader data(extension);
    // The extension data is one 2-byte-length list that must fill it exactly, with nothing after
    // it.
    Reader list(data.vector(2));
    if (!data.ok() || !data.atEnd())
        return std::nullopt;
    std::optional<QByteArray> name;
    while (list.ok() && !list.atEnd()) {
        const std::optional<quint32> type = list.number(1);
        const QByteArrayView entry = list.vector(2);
        if (!list.ok())
            return std::nullopt;
        // Entries of other name types are skipped, but their lengths still had to be well formed.
        if (type != kHostNameType)
            continue;
        // One host name at most, of name bytes only.
        if (name || entry.isEmpty() || entry.size() > kMaxHostName)
            return std::nullopt;
        for (const char c : entry) {
            if (!isHostNameByte(c))
                return std::nullopt;
        }
        name = entry.toByteArray();
    }
    // A list that holds no host_name entry counts as malformed, not as "no name".
    if (!list.ok() || !name)
        return std::nullopt;
    return name;
}

// Reads a whole ClientHello body (after the handshake header).
ClientHello readBody(QByteArrayView body)
{
    ClientHello hello;
    hello.status = ClientHello::Status::Malformed;
    Reader reader(body);
    // The version and random are skipped, and a short body is caught by the ok() check below.
    reader.number(2);  // legacy_version
    reader.take(32);  // random
    const QByteArrayView sessionId = reader.vector(1);
    const QByteArrayView cipherSuites = reader.vector(2);
    const QByteArrayView compression = reader.vector(1);
    // The session id may be at most 32 bytes. There must be at least one cipher suite with each
    // suite 2 bytes, and at least one compression method.
    if (!reader.ok() || sessionId.size() > 32 || cipherSuites.size() < 2 || cipherSuites.size() % 2 != 0
        || compression.isEmpty())
        return hello;
    // A hello without an extensions block is Complete with an empty serverName.
    if (reader.atEnd()) {  // no extensions at all, so no server name
        hello.status = ClientHello::Status::Complete;
        return hello;
    }
    Reader extensions(reader.vector(2));
    // The extensions block must end the body, so trailing bytes make the hello Malformed.
    if (!reader.ok() || !reader.atEnd())
        return hello;
    bool seenServerName = false;
    while (!extensions.atEnd()) {
        const std::optional<quint32> type = extensions.number(2);
        const QByteArrayView data = extensions.vector(2);
        if (!extensions.ok())
            return hello;
        if (type != kServerNameExtension)
            continue;
        // A second server_name extension is refused rather than choosing between two names.
        if (seenServerName)
            return hello;
        seenServerName = true;
        const std::optional<QByteArray> name = hostNameOf(data);
        if (!name)
            return hello;
        hello.serverName = *name;
    }
    hello.status = ClientHello::Status::Complete;
    return hello;
}

}  // namespace

ClientHello ClientHello::parse(QByteArrayView bytes)
{
    ClientHello result;
    // No bytes yet gives NeedMore with needed at 1.
    if (bytes.isEmpty())
        return result;
    // Only the first byte decides NotTls; later bytes that break the record format give Malformed
    // instead.
    if (static_cast<quint8>(bytes[0]) != kHandshakeRecord) {
        result.status = Status::NotTls;
        return result;
    }
    // Collect the handshake bytes of the records that have arrived so far.
    QByteArray handshake;
    qsizetype pos = 0;
    // Each pass first checks whether the handshake collected so far holds a whole message, and
    // only then takes the next record.
    for (int records = 0;; ++records) {
        // A handshake header is 1 type byte plus a 3-byte length.
        if (handshake.size() >= 4) {
            const qsizetype length = (static_cast<quint8>(handshake[1]) << 16)
                | (static_cast<quint8>(handshake[2]) << 8) | static_cast<quint8>(handshake[3]);
            // An oversized declared length is refused before its bytes arrive.
            if (static_cast<quint8>(handshake[0]) != kClientHelloType || length > kMaxBytes) {
                result.status = Status::Malformed;
                return result;
            }
            // Handshake bytes beyond this message are ignored.
            if (handshake.size() >= 4 + length)
                return readBody(QByteArrayView(handshake).sliced(4, length));
        }
        // After kMaxRecords records without a whole ClientHello, the hello is refused.
        if (records == kMaxRecords) {
            result.status = Status::Malformed;
            return result;
        }
        // For the first record pos is 0, so the header needs 5 bytes.
        result.needed = pos + kRecordHeader;
        if (bytes.size() < result.needed)
            return result;
        const QByteArrayView header = bytes.sliced(pos, kRecordHeader);
        const quint8 type = static_cast<quint8>(header[0]);
        const quint8 major = static_cast<quint8>(header[1]);
        const qsizetype length = (static_cast<quint8>(header[3]) << 8) | static_cast<quint8>(header[4]);
        // Only the major version is checked; the minor byte is not. Empty records are refused.
        if (type != kHandshakeRecord || major != 3 || length == 0 || length > kMaxRecordPayload) {
            result.status = Status::Malformed;
            return result;
        }
        // For the header 16 03 01 02 00 at pos 0, the length is 512 and needed becomes 517.
        result.needed = pos + kRecordHeader + length;
        if (bytes.size() < result.needed)
            return result;
        handshake.append(bytes.sliced(pos + kRecordHeader, length));
        pos += kRecordHeader + length;
        // The total is capped as well, since several records could together exceed kMaxBytes.
        if (handshake.size() > 4 + kMaxBytes) {
            result.status = Status::Malformed;
            return result;
        }
    }
}

}  // namespace keldrin::guard
