#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace keldrin::guard {

// What the first bytes of a connection say about a TLS ClientHello.
struct ClientHello {
    enum class Status {
        NeedMore,  // a ClientHello so far: more bytes are needed
        NotTls,  // the first byte is not a TLS handshake record
        Malformed,  // TLS records that do not carry a well-formed ClientHello, or one over kMaxBytes
        Complete,  // a whole ClientHello; serverName is its server name (empty: none)
    };

    // The handshake message may span several records; a ClientHello larger than
    // this, or in more records than kMaxRecords, is refused (browsers send 0.5
    // to 2 KiB in one record).
    static constexpr qsizetype kMaxBytes = 32 * 1024;
    static constexpr int kMaxRecords = 16;

    Status status = Status::NeedMore;
    // The host_name entry of the server_name extension, as sent (ASCII: an
    // internationalised name comes in its "xn--" form). Only letters, digits,
    // '-', '_' and '.' are accepted; anything else makes the hello Malformed.
    QByteArray serverName;
    // With NeedMore: no further parse can get on before the bytes number this
    // many (the end of the record under way), so a client trickling bytes in
    // costs one parse per record, not one per byte.
    qsizetype needed = 1;

    // Reads the ClientHello from the first bytes a client sent. Pure: call again
    // with more bytes after NeedMore. Never reads beyond `bytes`; the work is
    // linear in its size.
    static ClientHello parse(QByteArrayView bytes);
};

}  // namespace keldrin::guard
