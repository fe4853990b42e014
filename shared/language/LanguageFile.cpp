/*
 * Reads language files into sections, each holding its keys in file order and its values under
 * case-folded keys. parse decodes strictly and stops at the first line it cannot place. read adds
 * the file access and the path to the error. readLanguageName scans leniently for the name alone.
 */
#include "shared/language/LanguageFile.h"

#include <QFile>
#include <QStringDecoder>

namespace keldrin {

namespace {

QString folded(const QString& name)
{
    return name.toCaseFolded();
}

// Undoes the escapes "\n", "\=" and "\\"; any other "\" stays as written.
QString unescaped(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing after it and is kept as written.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == QLatin1Char('n')) {
                result += QLatin1Char('\n');
                ++i;
                continue;
            }
            // So a\=b gives a=b and a\\b gives a\b; a backslash before any other character stays.
            if (next == QLatin1Char('=') || next == QLatin1Char('\\')) {
                result += next;
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// The position of the first "=" not written "\="; -1 when there is none.
qsizetype separatorOf(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        // The character after a backslash is skipped, so in a\=b=c the separator is the second
        // "=", at 4.
        if (line[i] == QLatin1Char('\\'))
            ++i;
        else if (line[i] == QLatin1Char('='))
            return i;
    }
    return -1;
}

}  // namespace

std::optional<LanguageFile> LanguageFile::parse(const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& message) -> std::optional<LanguageFile> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // Stateless decoding with hasError() catches any byte sequence that is not valid UTF-8 instead
    // of replacing it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fail(QStringLiteral("the file is not UTF-8 text"));

    LanguageFile file;
    Section* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype number = 0; number < lines.size(); ++number) {
        QStringView line(lines[number]);
        if (number == 0 && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // operator[] creates the section or reopens an earlier one with the same folded name,
            // so a section written twice merges into one.
            current = &file.sections_[folded(trimmed.mid(1, trimmed.size() - 2).trimmed().toString())];
            continue;
        }
        const qsizetype separator = separatorOf(line);
        // Fails for a line without "=", a line starting with "=", or a key before any section. The
        // reported number counts from 1.
        if (separator <= 0 || !current)
            return fail(QStringLiteral("line %1 is neither a section nor a key with a value").arg(number + 1));
        const QString key = unescaped(line.left(separator).trimmed());
        const QString foldedKey = folded(key);
        // A repeated key keeps its first value and its first spelling in keys. The value is not
        // trimmed.
        if (!current->values.contains(foldedKey)) {
            current->keys << key;
            current->values.insert(foldedKey, unescaped(line.mid(separator + 1)));
        }
    }
    return file;
}

std::optional<LanguageFile> LanguageFile::read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString parseError;
    std::optional<LanguageFile> parsed = parse(file.readAll(), &parseError);
    if (!parsed && error)
        *error = QStringLiteral("%1: %2").arg(path, parseError);
    return parsed;
}

QString LanguageFile::readLanguageName(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    bool inHeader = false;
    while (!file.atEnd()) {
        // Decoding here is lenient, and a byte-order mark is removed from any line, since only the
        // name line matters.
        const QString line = QString::fromUtf8(file.readLine()).trimmed().remove(QChar(0xFEFF));
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Each section line decides anew whether the lines after it belong to the header
            // section.
            inHeader = folded(line.mid(1, line.size() - 2).trimmed()) == folded(kHeaderSection);
            continue;
        }
        const qsizetype separator = separatorOf(line);
        // Unlike in parse, the value is trimmed; languageName trims too, so both give the same
        // name.
        if (inHeader && separator > 0
            && folded(unescaped(QStringView(line).left(separator).trimmed())) == folded(kNameKey))
            return unescaped(QStringView(line).mid(separator + 1)).trimmed();
    }
    return QString();
}

QString LanguageFile::languageName() const
{
    return text(kHeaderSection, kNameKey).value_or(QString()).trimmed();
}

std::optional<QString> LanguageFile::text(const QString& section, const QString& key) const
{
    const auto found = sections_.constFind(folded(section.trimmed()));
    if (found == sections_.constEnd())
        return std::nullopt;
    const auto value = found->values.constFind(folded(key.trimmed()));
    if (value == found->values.constEnd())
        return std::nullopt;
    return *value;
}

QStringList LanguageFile::keys(const QString& section) const
{
    // value() yields an empty Section for a missing name, and so an empty list.
    return sections_.value(folded(section)).keys;
}

}  // namespace keldrin
