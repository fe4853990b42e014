/*
 * Lays out a version-3 compound file holding one stream. The file has a header, the stream's
 * sectors, one directory sector, then the allocation table's sectors. Past 109 table sectors,
 * extension sectors list the rest. The sizes are found first by iteration, because the table must
 * also describe its own sectors. Then the header, directory and table are filled into one zeroed
 * buffer.
 */
#include "config/stats/xls/CompoundFile.h"

#include <QString>
#include <QtEndian>

#include <cstring>

namespace keldrin::config::xls {

namespace {

constexpr int kSector = 512;
constexpr int kIdsPerSector = kSector / 4;
constexpr int kHeaderDifatEntries = 109;
// These are the special sector numbers of the allocation table. kNoStream marks an absent sibling
// or child in directory entries.
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr qsizetype kMiniStreamCutoff = 4096;

void put16(QByteArray& bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// One 128-byte directory entry.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry(128, '\0');
    // Type 0 marks an unused entry: it is all zero except its three links, which are set to none.
    if (type == 0) {
        put32(entry, 68, kNoStream);
        put32(entry, 72, kNoStream);
        put32(entry, 76, kNoStream);
        return entry;
    }
    for (qsizetype i = 0; i < name.size(); ++i)
        put16(entry, i * 2, name.at(i).unicode());
    // The name length is in bytes and counts the terminating zero: "Workbook" has 8 characters and
    // gives 18.
    put16(entry, 64, static_cast<quint16>((name.size() + 1) * 2));
    entry[66] = static_cast<char>(type);
    entry[67] = 1;  // black
    put32(entry, 68, kNoStream);
    put32(entry, 72, kNoStream);
    put32(entry, 76, child);
    put32(entry, 116, start);
    put32(entry, 120, size);
    return entry;
}

}  // namespace

QByteArray compoundFile(const QString& name, QByteArray stream)
{
    // Padding up to the cutoff keeps the stream in regular sectors, so no mini stream is needed.
    if (stream.size() < kMiniStreamCutoff)
        stream.append(QByteArray(kMiniStreamCutoff - stream.size(), '\0'));
    const quint32 streamSectors = static_cast<quint32>((stream.size() + kSector - 1) / kSector);

    // Sectors: the stream, one directory sector, the allocation table, its extension.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // Grows the table until its entries cover every sector: stream, directory, table and
    // extension. A 4096-byte stream takes 8 sectors, and one table sector has 128 entries, enough
    // for 8 + 1 + 1, so the loop stops at once.
    for (;;) {
        // Beyond 109 table sectors, each extension sector lists 127 more, rounded up: 110 or 236
        // table sectors need one, and 237 need two.
        difatSectors = fatSectors > kHeaderDifatEntries
            ? (fatSectors - kHeaderDifatEntries + kIdsPerSector - 2) / (kIdsPerSector - 1)
            : 0;
        if (quint64(fatSectors) * kIdsPerSector >= quint64(streamSectors) + 1 + fatSectors + difatSectors)
            break;
        ++fatSectors;
    }
    const quint32 directorySector = streamSectors;
    const quint32 firstFatSector = directorySector + 1;
    const quint32 firstDifatSector = firstFatSector + fatSectors;
    const quint32 totalSectors = firstDifatSector + difatSectors;

    // The extra leading 512 bytes are the header, so sector n begins at 512 * (n + 1).
    QByteArray file(kSector + qsizetype(totalSectors) * kSector, '\0');
    const auto sectorAt = [](quint32 sector) { return kSector + qsizetype(sector) * kSector; };

    // Header.
    static const unsigned char kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(file.data(), kSignature, sizeof kSignature);
    put16(file, 24, 0x003E);  // minor version
    put16(file, 26, 0x0003);  // major version 3: 512-byte sectors
    put16(file, 28, 0xFFFE);  // little-endian
    put16(file, 30, 9);  // sector size 2^9
    put16(file, 32, 6);  // mini sector size 2^6
    put32(file, 44, fatSectors);
    put32(file, 48, directorySector);
    put32(file, 56, static_cast<quint32>(kMiniStreamCutoff));
    put32(file, 60, kEndOfChain);  // no mini allocation table
    put32(file, 64, 0);
    put32(file, 68, difatSectors ? firstDifatSector : kEndOfChain);
    put32(file, 72, difatSectors);
    // The header lists up to 109 table sectors itself; any further ones go in the chained
    // extension sectors.
    for (quint32 i = 0; i < kHeaderDifatEntries; ++i)
        put32(file, 76 + i * 4, i < fatSectors ? firstFatSector + i : kFreeSector);

    // The stream.
    std::memcpy(file.data() + sectorAt(0), stream.constData(), static_cast<size_t>(stream.size()));

    // Directory: the root entry, the stream, two unused entries.
    const QByteArray directory = directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0)
        + directoryEntry(name, 2, kNoStream, 0, static_cast<quint32>(stream.size())) + directoryEntry({}, 0, 0, 0, 0)
        + directoryEntry({}, 0, 0, 0, 0);
    // Four 128-byte entries fill the directory sector exactly. The root's child link names entry
    // 1, the stream.
    std::memcpy(file.data() + sectorAt(directorySector), directory.constData(), kSector);

    // Allocation table.
    const auto setNext = [&](quint32 sector, quint32 next) {
        put32(file, sectorAt(firstFatSector + sector / kIdsPerSector) + (sector % kIdsPerSector) * 4, next);
    };
    // Every entry starts free, so slots past the last used sector read as unused.
    for (quint32 s = 0; s < quint32(fatSectors) * kIdsPerSector; ++s)
        setNext(s, kFreeSector);
    for (quint32 s = 0; s < streamSectors; ++s)
        setNext(s, s + 1 < streamSectors ? s + 1 : kEndOfChain);
    setNext(directorySector, kEndOfChain);
    for (quint32 s = 0; s < fatSectors; ++s)
        setNext(firstFatSector + s, kFatSector);
    for (quint32 s = 0; s < difatSectors; ++s)
        setNext(firstDifatSector + s, kDifatSector);

    // Extension of the table's sector list: 127 entries and the next sector each.
    for (quint32 d = 0; d < difatSectors; ++d) {
        // Extension sector d lists table sectors from 109 + 127 * d onward. Its last slot links to
        // the next extension sector or ends the chain.
        const qsizetype at = sectorAt(firstDifatSector + d);
        for (quint32 i = 0; i < kIdsPerSector - 1; ++i) {
            const quint32 fatIndex = kHeaderDifatEntries + d * (kIdsPerSector - 1) + i;
            put32(file, at + i * 4, fatIndex < fatSectors ? firstFatSector + fatIndex : kFreeSector);
        }
        put32(file, at + (kIdsPerSector - 1) * 4, d + 1 < difatSectors ? firstDifatSector + d + 1 : kEndOfChain);
    }
    return file;
}

}  // namespace keldrin::config::xls
