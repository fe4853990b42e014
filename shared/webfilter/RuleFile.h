#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace keldrin {

// A rule file that exists but cannot be read.
class RuleFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The rules of a rule file's bytes, one per line, as stored (not trimmed):
// decodeTextLines, the reader of the files the configuration program writes
// (a byte-order mark selects UTF-8 or UTF-16; without one the bytes are
// Latin-1, the code page that also decodes the proxy's request and response
// text, so a rule of 8-bit characters meets the same characters in a request).
QStringList decodeRuleFile(const QByteArray& bytes);

// Reads and decodes the file at `path`. Throws RuleFileError (with the path and
// the reason) when it cannot be opened or read.
QStringList readRuleFile(const QString& path);

}  // namespace keldrin
