#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace keldrin {

// The plain text files the two programs exchange one item a line (the rule
// files, the firewall batch file).

// The lines of a file's bytes, as stored (not trimmed):
// - a byte-order mark selects UTF-8 (EF BB BF), UTF-16 little-endian (FF FE) or
//   big-endian (FE FF); without one the bytes are Latin-1, the 8-bit code page
//   that also decodes the proxy's request and response text;
// - decoding stops at the first NUL character;
// - lines end at CR LF, a lone CR or a lone LF; a line break after the last line
//   adds no empty line, an empty line elsewhere is an empty item.
QStringList decodeTextLines(const QByteArray& bytes);

// The bytes of `lines`, each followed by CR LF (the last one too): Latin-1
// without a byte-order mark when every character fits in it, otherwise UTF-8
// with its byte-order mark, so a line in any script reads back unchanged.
QByteArray encodeTextLines(const QStringList& lines);

}  // namespace keldrin
