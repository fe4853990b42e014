#include "config/stats/RecentDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

namespace keldrin::config {

namespace {

constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;

// The local files the list names, or nothing when it is not a list.
QStringList filesOfList(const QString& listPath)
{
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.read(kMaxListBytes + 1);
    if (content.size() > kMaxListBytes)
        return {};

    QXmlStreamReader xml(content);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("xbel"))
        return {};
    QStringList files;
    QSet<QString> seen;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("bookmark")) {
            const QUrl url(xml.attributes().value(QLatin1String("href")).toString(), QUrl::StrictMode);
            if (url.isValid() && url.isLocalFile()) {
                const QString path = url.toLocalFile();
                if (!path.isEmpty() && !seen.contains(path)) {
                    seen.insert(path);
                    files << path;
                }
            }
        }
        xml.skipCurrentElement();
    }
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return {};
    return files;
}

}  // namespace

QString recentlyUsedListPath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral(".local/share/recently-used.xbel"));
}

ReportTable recentDocuments(const QString& listPath)
{
    ReportTable table;
    table.columns = {{QStringLiteral("File"), ColumnKind::Text}, {QStringLiteral("Path"), ColumnKind::Text}};
    QStringList files = filesOfList(listPath);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const int byName = QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a < b;
    });
    for (const QString& path : files)
        table.rows.append({path, QString()});
    return table;
}

}  // namespace keldrin::config
