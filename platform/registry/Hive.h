#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace keldrin {

// One named value of a key.
struct HiveValue {
    enum class Type {
        String,
        Dword,
        Other
    };

    QString name;
    Type type = Type::String;
    QString text;  // String: the text; Other: the data as written after "="
    quint32 dword = 0;

    // Same type and same data (the names are not compared).
    bool sameData(const HiveValue& other) const;
};

// The content of one hive file: its keys in file order, each with its values in
// file order, and the text form in both directions. Knows nothing about files.
//
// Key paths have "\" between levels; leading, trailing and doubled "\" are
// ignored; the empty path is the root key, which always exists. Key and value
// names compare without regard to letter case (case folding) and keep the case
// they were first created with; a key implies all its parent keys. The value
// name "" is the key's default value (`@` in the text).
//
// Text form (UTF-8):
//   Windows Registry Editor Version 5.00
//   <blank line>
//   [HKEY_LOCAL_MACHINE\Software\Key]
//   "Name"="text"                        \ and " escaped as \\ and \"
//   "Count"=dword:0000002a               8 lower-case hex digits
//   <blank line after each key>
// text() writes exactly this with LF line ends, keys in the order they were first
// listed or created. A string holding a line break cannot stand on one line; it
// is written as the export form of a string in hex, "Name"=hex(1):.. (UTF-16LE,
// with the terminating zero). Values of other types found in a file (hex:, hex(2):
// and so on, continuation lines joined) are kept as they were written.
//
// parse() is tolerant: CRLF or LF, a UTF-8 byte-order mark, blank lines, ";"
// comment lines, blanks around "=", "@=" for the default value, any letter case;
// a key listed twice is merged (a later value of the same name wins); a string
// whose inner quotes or backslashes are not escaped is taken as it stands; a
// line it cannot read is skipped, and so are the values of an unreadable key
// line or of a key of another root. Comments and skipped lines do not survive a
// text() of the parsed hive.
class Hive {
public:
    using Value = HiveValue;
    using Type = HiveValue::Type;

    // rootName: the root's name in key lines, e.g. "HKEY_LOCAL_MACHINE".
    explicit Hive(QString rootName);

    // Never fails (see above).
    static Hive parse(QString rootName, const QByteArray& text);
    // The canonical text form.
    QByteArray text() const;

    bool keyExists(const QString& keyPath) const;
    // The value, or nullptr when the key or the value is missing.
    const Value* value(const QString& keyPath, const QString& name) const;
    // Value names in file order; empty when the key is missing.
    QStringList valueNames(const QString& keyPath) const;

    // Sets a value, creating the key and its parents when missing; a value of the
    // same name is replaced in place, whatever its type, and keeps its name's
    // case. Returns false, changing nothing, when the key already holds a value
    // of that name with the same type and data.
    bool setValue(const QString& keyPath, const Value& value);
    // Removes a value; false, changing nothing, when the key or value is missing.
    bool removeValue(const QString& keyPath, const QString& name);

private:
    struct Key {
        QString path;  // levels joined by "\", without the root name
        std::vector<Value> values;
    };

    static QStringList levelsOf(const QString& keyPath);
    static QString folded(const QStringList& levels);
    const Key* findKey(const QString& keyPath) const;
    Key& ensureKey(const QStringList& levels);
    // One value line; `next` moves past the continuation lines it consumed.
    static std::optional<Value> parseValueLine(const QString& line, const QStringList& lines, qsizetype& next);

    QString rootName_;
    std::vector<Key> keys_;
    QHash<QString, qsizetype> keyIndex_;  // folded path -> index into keys_
    QHash<QString, QString> knownPaths_;  // folded path of every key and parent -> its case
};

}  // namespace keldrin
