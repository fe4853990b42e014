#pragma once

#include <QByteArray>

namespace keldrin::test {

// A TLS ClientHello as a browser starts a connection with: handshake records
// (at most `recordSize` handshake bytes each) carrying one ClientHello whose
// server_name extension names `serverName` (no extension when it is empty),
// among a few other extensions.
inline QByteArray clientHelloBytes(const QByteArray& serverName, int recordSize = 16384)
{
    const auto u16 = [](int value) {
        const char bytes[2] = {static_cast<char>(value >> 8), static_cast<char>(value)};
        return QByteArray(bytes, 2);
    };
    QByteArray extensions;
    extensions += u16(0x000a) + u16(4) + u16(2) + u16(0x001d);  // supported_groups: x25519
    if (!serverName.isEmpty()) {
        const QByteArray entry = QByteArray(1, '\0') + u16(static_cast<int>(serverName.size())) + serverName;
        extensions += u16(0x0000) + u16(static_cast<int>(entry.size()) + 2) + u16(static_cast<int>(entry.size())) + entry;
    }
    extensions += u16(0x002b) + u16(3) + QByteArray("\x02\x03\x04", 3);  // supported_versions: TLS 1.3
    QByteArray body;
    body += u16(0x0303) + QByteArray(32, '\x11') + QByteArray(1, '\0');  // version, random, no session id
    body += u16(2) + u16(0x1301) + QByteArray("\x01\x00", 2);  // one cipher suite, no compression
    body += u16(static_cast<int>(extensions.size())) + extensions;
    const QByteArray handshake = QByteArray(1, '\x01') + QByteArray(1, '\0') + u16(static_cast<int>(body.size())) + body;
    QByteArray records;
    for (qsizetype at = 0; at < handshake.size(); at += recordSize) {
        const QByteArray fragment = handshake.mid(at, recordSize);
        records += QByteArray("\x16\x03\x01", 3) + u16(static_cast<int>(fragment.size())) + fragment;
    }
    return records;
}

}  // namespace keldrin::test
