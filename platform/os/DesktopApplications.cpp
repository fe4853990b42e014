#include "platform/os/DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace keldrin {

QStringList applicationEntryFolders()
{
    return {QStringLiteral("/usr/local/share/applications"), QStringLiteral("/usr/share/applications"),
            QStringLiteral("/var/lib/flatpak/exports/share/applications"),
            QStringLiteral("/var/lib/snapd/desktop/applications")};
}

QStringList systemProgramFolders()
{
    return {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
            QStringLiteral("/usr/local/games"), QStringLiteral("/usr/games")};
}

namespace {

// The words of an Exec value: blanks separate them, double quotes group them
// (with "\" escaping the next character inside).
QStringList execWords(const QString& exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size())
                word += exec[++i];
            else if (c == u'"')
                quoted = false;
            else
                word += c;
        } else if (c == u'"') {
            quoted = inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// The program an Exec value runs; empty when it is not found.
QString programOf(const QString& exec, const QStringList& programFolders)
{
    QStringList words = execWords(exec);
    if (!words.isEmpty() && QFileInfo(words.first()).fileName() == QLatin1String("env")) {
        words.removeFirst();
        while (!words.isEmpty() && (words.first().contains(QLatin1Char('=')) || words.first().startsWith(u'-')))
            words.removeFirst();
    }
    if (words.isEmpty())
        return {};
    const QString& program = words.first();
    if (program.startsWith(QLatin1Char('/')))
        return QFileInfo(program).isExecutable() ? program : QString();
    if (program.contains(QLatin1Char('/')))
        return {};
    for (const QString& folder : programFolders) {
        const QFileInfo candidate(QDir(folder).filePath(program));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    return {};
}

// The keys of the "[Desktop Entry]" group of an entry file.
QHash<QString, QString> entryKeys(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1024 * 1024)
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inEntry && equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

}  // namespace

QList<DesktopApplication> desktopApplications(const QStringList& entryFolders, const QStringList& programFolders)
{
    QList<DesktopApplication> applications;
    QSet<QString> seenEntries;
    for (const QString& folder : entryFolders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable)) {
            if (seenEntries.contains(file))
                continue;
            seenEntries.insert(file);
            const QHash<QString, QString> keys = entryKeys(dir.filePath(file));
            if (keys.value(QStringLiteral("Type")) != QLatin1String("Application")
                || keys.value(QStringLiteral("NoDisplay")) == QLatin1String("true")
                || keys.value(QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            const QString program = programOf(keys.value(QStringLiteral("Exec")), programFolders);
            const QString name = keys.value(QStringLiteral("Name"));
            if (!program.isEmpty() && !name.isEmpty())
                applications.append({name, program});
        }
    }
    std::sort(applications.begin(), applications.end(), [](const DesktopApplication& a, const DesktopApplication& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return applications;
}

}  // namespace keldrin
