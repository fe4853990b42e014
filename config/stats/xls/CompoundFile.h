#pragma once

#include <QByteArray>

namespace keldrin::config::xls {

// A compound file (the container of Excel 97-2003 workbooks: version 3,
// 512-byte sectors) holding one stream, `name`, beside its root entry.
// Streams below 4096 bytes would belong in the mini stream, which this
// writer does not make: the stream is padded with zeros to 4096 bytes
// (workbook readers stop at the last sheet's end record). The allocation
// table takes as many sectors as the stream needs, with extension sectors
// beyond 109 of them. `name` has at most 31 characters.
QByteArray compoundFile(const QString& name, QByteArray stream);

}  // namespace keldrin::config::xls
