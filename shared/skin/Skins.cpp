/*
 * Finds skin style sheets in a folder and reads them as strict UTF-8. Each relative url(...) is
 * rewritten to an absolute path in the sheet's own folder. skinSheet chains lookup by name,
 * reading and rewriting, and gives an empty text on any failure.
 */
#include "shared/skin/Skins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace keldrin {

namespace {

// A relative picture address of a style sheet: where its url(...) stands, and the path.
struct SheetPicture {
    // The offsets cover the whole url(...) match, with the end exclusive, so the text between
    // matches can be copied unchanged.
    qsizetype start;
    qsizetype end;
    QString path;
};

// url(x), url("x") and url('x') with a relative x; absolute paths and
// addresses with a scheme (":/", "file:") are not relative.
QList<SheetPicture> picturesOf(const QString& sheet)
{
    // Group 1 is an optional quote, and \1 requires the same quote after the path. The path may
    // hold no quote or ")".
    static const QRegularExpression url(QStringLiteral(R"(url\(\s*(["']?)([^"')]*)\1\s*\))"),
                                        QRegularExpression::CaseInsensitiveOption);
    QList<SheetPicture> pictures;
    for (auto match = url.globalMatch(sheet); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QString target = found.captured(2).trimmed();
        // A ":" anywhere marks a scheme, a resource path or a drive letter, and none of these is
        // taken as relative.
        if (target.isEmpty() || target.startsWith(QLatin1Char('/')) || target.contains(QLatin1Char(':')))
            continue;
        pictures.append({found.capturedStart(), found.capturedEnd(), target});
    }
    return pictures;
}

}  // namespace

QString skinNameOf(const QString& path)
{
    // The name runs up to the file name's first dot, so "Night.blue" followed by any suffix gives
    // "Night".
    return QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
}

QList<SkinEntry> skinsIn(const QString& folder)
{
    QList<SkinEntry> skins;
    const QDir dir(folder);
    if (!dir.exists())
        return skins;
    // Files come sorted by name without regard to letter case. This order decides which file
    // findSkin returns when two files share a name.
    const QStringList files =
        dir.entryList({QLatin1Char('*') + kSkinSuffix}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files)
        skins.append({skinNameOf(file), dir.filePath(file)});
    return skins;
}

std::optional<QString> findSkin(const QString& folder, const QString& name)
{
    // A name with a slash or backslash is refused before any lookup.
    const bool leavesFolder = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
    if (name.isEmpty() || leavesFolder)
        return std::nullopt;
    for (const SkinEntry& skin : skinsIn(folder)) {
        if (skin.name.compare(name, Qt::CaseInsensitive) == 0)
            return skin.path;
    }
    return std::nullopt;
}

std::optional<QString> readSkinText(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString sheet = decoder.decode(file.readAll());
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("%1 is not UTF-8 text").arg(path);
        return std::nullopt;
    }
    if (sheet.startsWith(QChar(0xFEFF)))
        sheet.remove(0, 1);
    return sheet;
}

std::optional<QString> readSkinSheet(const QString& path, QString* error)
{
    const std::optional<QString> text = readSkinText(path, error);
    if (!text)
        return std::nullopt;
    const QString& sheet = *text;
    const QDir folder = QFileInfo(path).absoluteDir();
    QString result;
    qsizetype copied = 0;
    for (const SheetPicture& picture : picturesOf(sheet)) {
        result += QStringView(sheet).mid(copied, picture.start - copied);
        // A sheet in /s with url(img/a.png) gets url("/s/img/a.png"); cleanPath also resolves any
        // "..".
        result += QStringLiteral("url(\"%1\")").arg(QDir::cleanPath(folder.filePath(picture.path)));
        // Matches come in ascending, non-overlapping order, so copied only moves forward.
        copied = picture.end;
    }
    result += QStringView(sheet).mid(copied);
    return result;
}

QStringList relativePictures(const QString& sheet)
{
    QStringList paths;
    for (const SheetPicture& picture : picturesOf(sheet)) {
        // Paths are kept as written, each once, in order of first appearance.
        if (!paths.contains(picture.path))
            paths << picture.path;
    }
    return paths;
}

QString skinSheet(const QString& folder, const QString& name)
{
    const std::optional<QString> path = findSkin(folder, name);
    if (!path)
        return QString();
    // The read error is dropped, and an empty text is returned when the sheet cannot be read.
    return readSkinSheet(*path).value_or(QString());
}

}  // namespace keldrin
