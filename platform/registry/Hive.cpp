#include "platform/registry/Hive.h"

#include <optional>
#include <utility>

namespace keldrin {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kDwordPrefix = QStringLiteral("dword:");
const QString kHexPrefix = QStringLiteral("hex");
const QString kStringHexPrefix = QStringLiteral("hex(1):");

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out;
}

// Undoes escaped(); a backslash before any other character is taken as it stands.
QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"'))
            ++i;
        out += text[i];
    }
    return out;
}

// Index of the quote that ends the quoted name at the start of `line`, or -1.
qsizetype nameEnd(QStringView line)
{
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size() && (line[i + 1] == u'\\' || line[i + 1] == u'"'))
            ++i;
        else if (line[i] == u'"')
            return i;
    }
    return -1;
}

QString nameText(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("@") : u'"' + escaped(name) + u'"';
}

QString stringAsHex(const QString& text)
{
    QString out = kStringHexPrefix;
    auto addByte = [&out](unsigned byte) { out += QStringLiteral("%1,").arg(byte, 2, 16, QLatin1Char('0')); };
    for (const QChar c : text) {
        addByte(c.unicode() & 0xffu);
        addByte(c.unicode() >> 8);
    }
    out += QStringLiteral("00,00");
    return out;
}

// Decodes the byte list of hex(1): data (UTF-16LE, trailing zeros dropped).
std::optional<QString> stringFromHex(QStringView bytesText)
{
    const auto parts = bytesText.split(u',', Qt::SkipEmptyParts);
    if (parts.size() % 2 != 0)
        return std::nullopt;
    QString out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        bool okLow = false;
        bool okHigh = false;
        const uint low = parts[i].trimmed().toUInt(&okLow, 16);
        const uint high = parts[i + 1].trimmed().toUInt(&okHigh, 16);
        if (!okLow || !okHigh || low > 0xff || high > 0xff)
            return std::nullopt;
        out += QChar(static_cast<char16_t>(low | (high << 8)));
    }
    while (out.endsWith(QChar(u'\0')))
        out.chop(1);
    return out;
}

QString dataText(const Hive::Value& value)
{
    switch (value.type) {
    case Hive::Type::String:
        if (value.text.contains(u'\n') || value.text.contains(u'\r'))
            return stringAsHex(value.text);
        return u'"' + escaped(value.text) + u'"';
    case Hive::Type::Dword:
        return kDwordPrefix + QStringLiteral("%1").arg(value.dword, 8, 16, QLatin1Char('0'));
    case Hive::Type::Other:
        break;
    }
    return value.text;
}

}  // namespace

bool HiveValue::sameData(const HiveValue& other) const
{
    if (type != other.type)
        return false;
    return type == Type::Dword ? dword == other.dword : text == other.text;
}

Hive::Hive(QString rootName) : rootName_(std::move(rootName)) {}

QStringList Hive::levelsOf(const QString& keyPath)
{
    return keyPath.split(u'\\', Qt::SkipEmptyParts);
}

QString Hive::folded(const QStringList& levels)
{
    return levels.join(u'\\').toCaseFolded();
}

const Hive::Key* Hive::findKey(const QString& keyPath) const
{
    const auto it = keyIndex_.constFind(folded(levelsOf(keyPath)));
    return it == keyIndex_.constEnd() ? nullptr : &keys_[static_cast<size_t>(*it)];
}

Hive::Key& Hive::ensureKey(const QStringList& levels)
{
    const QString foldedPath = folded(levels);
    if (const auto it = keyIndex_.constFind(foldedPath); it != keyIndex_.constEnd())
        return keys_[static_cast<size_t>(*it)];

    // Existing parents keep their case; new levels take the case given here.
    QString path;
    for (const QString& level : levels) {
        const QString candidate = path.isEmpty() ? level : path + u'\\' + level;
        const QString foldedCandidate = candidate.toCaseFolded();
        if (const auto known = knownPaths_.constFind(foldedCandidate); known != knownPaths_.constEnd()) {
            path = *known;
        } else {
            knownPaths_.insert(foldedCandidate, candidate);
            path = candidate;
        }
    }
    keyIndex_.insert(foldedPath, static_cast<qsizetype>(keys_.size()));
    keys_.push_back(Key{path, {}});
    return keys_.back();
}

bool Hive::keyExists(const QString& keyPath) const
{
    const QStringList levels = levelsOf(keyPath);
    return levels.isEmpty() || knownPaths_.contains(folded(levels));
}

const Hive::Value* Hive::value(const QString& keyPath, const QString& name) const
{
    const Key* key = findKey(keyPath);
    if (!key)
        return nullptr;
    for (const Value& value : key->values) {
        if (sameName(value.name, name))
            return &value;
    }
    return nullptr;
}

QStringList Hive::valueNames(const QString& keyPath) const
{
    QStringList names;
    if (const Key* key = findKey(keyPath)) {
        for (const Value& value : key->values)
            names.append(value.name);
    }
    return names;
}

bool Hive::setValue(const QString& keyPath, const Value& value)
{
    if (const Value* existing = this->value(keyPath, value.name); existing && existing->sameData(value))
        return false;
    Key& key = ensureKey(levelsOf(keyPath));
    for (Value& existing : key.values) {
        if (sameName(existing.name, value.name)) {
            const QString keptName = existing.name;
            existing = value;
            existing.name = keptName;
            return true;
        }
    }
    key.values.push_back(value);
    return true;
}

bool Hive::removeValue(const QString& keyPath, const QString& name)
{
    const auto it = keyIndex_.constFind(folded(levelsOf(keyPath)));
    if (it == keyIndex_.constEnd())
        return false;
    auto& values = keys_[static_cast<size_t>(*it)].values;
    for (auto value = values.begin(); value != values.end(); ++value) {
        if (sameName(value->name, name)) {
            values.erase(value);
            return true;
        }
    }
    return false;
}

QByteArray Hive::text() const
{
    QString out = kHeader + QStringLiteral("\n\n");
    for (const Key& key : keys_) {
        out += u'[' + rootName_;
        if (!key.path.isEmpty())
            out += u'\\' + key.path;
        out += QStringLiteral("]\n");
        for (const Value& value : key.values)
            out += nameText(value.name) + u'=' + dataText(value) + u'\n';
        out += u'\n';
    }
    return out.toUtf8();
}

Hive Hive::parse(QString rootName, const QByteArray& text)
{
    Hive hive(std::move(rootName));
    const QByteArray bom("\xEF\xBB\xBF");
    const QString content = QString::fromUtf8(text.startsWith(bom) ? text.mid(bom.size()) : text);
    const QStringList lines = content.split(u'\n');

    std::optional<QString> currentKey;  // nullopt: the values that follow are skipped
    for (qsizetype next = 0; next < lines.size();) {
        const QString line = lines[next++].trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            currentKey.reset();
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0 || line.startsWith(QStringLiteral("[-")))
                continue;
            QStringList levels = levelsOf(line.mid(1, close - 1));
            if (levels.isEmpty() || !sameName(levels.first(), hive.rootName_))
                continue;
            levels.removeFirst();
            currentKey = hive.ensureKey(levels).path;
            continue;
        }
        if (!currentKey || !(line.startsWith(u'"') || line.startsWith(u'@')))
            continue;
        // A later line of the same name wins, as when a file is imported.
        if (const auto value = parseValueLine(line, lines, next))
            hive.setValue(*currentKey, *value);
    }
    return hive;
}

std::optional<Hive::Value> Hive::parseValueLine(const QString& line, const QStringList& lines, qsizetype& next)
{
    Value value;
    qsizetype pos = 1;
    if (line.startsWith(u'"')) {
        const qsizetype close = nameEnd(line);
        if (close < 0)
            return std::nullopt;
        value.name = unescaped(QStringView(line).mid(1, close - 1));
        pos = close + 1;
    }
    const QString rest = line.mid(pos).trimmed();
    if (!rest.startsWith(u'='))
        return std::nullopt;
    QString data = rest.mid(1).trimmed();
    if (data.isEmpty() || data == u'-')
        return std::nullopt;

    if (data.startsWith(u'"')) {
        const qsizetype close = data.lastIndexOf(u'"');
        if (close == 0)
            return std::nullopt;
        value.type = Type::String;
        value.text = unescaped(QStringView(data).mid(1, close - 1));
        return value;
    }
    if (data.startsWith(kDwordPrefix, Qt::CaseInsensitive)) {
        const QString digits = data.mid(kDwordPrefix.size()).trimmed();
        bool ok = false;
        value.dword = digits.toUInt(&ok, 16);
        if (ok && digits.size() <= 8) {
            value.type = Type::Dword;
            return value;
        }
    } else if (data.startsWith(kHexPrefix, Qt::CaseInsensitive)) {
        // Hex data may go on over lines that end in "\".
        while (data.endsWith(u'\\') && next < lines.size()) {
            data.chop(1);
            data += lines[next++].trimmed();
        }
        if (data.startsWith(kStringHexPrefix, Qt::CaseInsensitive)) {
            if (auto text = stringFromHex(QStringView(data).mid(kStringHexPrefix.size()))) {
                value.type = Type::String;
                value.text = std::move(*text);
                return value;
            }
        }
    }
    value.type = Type::Other;
    value.text = data;
    value.dword = 0;
    return value;
}

}  // namespace keldrin
