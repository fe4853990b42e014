/*
 * Reads and writes the line-per-item files behind the list editors, and builds the firewall batch
 * lines for the application white list. Every write goes through writeLines, which encodes the
 * lines and replaces the file as a whole inside its folder with mode 0644. The firewall helpers
 * only produce text, and writing that text is a separate call to writeFirewallBatch.
 */
#include "config/policy/LineFiles.h"

#include "platform/os/SharedFolder.h"
#include "shared/TextLines.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace keldrin::config {

namespace {

void writeLines(const QString& path, const QStringList& lines)
{
    const QFileInfo file(path);
    const QByteArray bytes = encodeTextLines(lines);
    // The path is split into its folder and file name, because SharedFolder replaces a file by
    // name within one folder.
    SharedFolder(file.absolutePath()).replaceFile(file.fileName(), {bytes}, 0644);
}

// The file name of a program path, whichever separator it was written with.
QString fileNameOf(const QString& program)
{
    // Section -1 is the text after the last slash or backslash. "C:\\Games\\a.exe" gives "a.exe",
    // and a name with no separator is returned whole.
    return program.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
}

}  // namespace

std::optional<QStringList> readOwnRules(const QString& path)
{
    QFile file(path);
    // A missing file is reported as nullopt rather than an error, so callers can tell "no rules
    // yet" apart from "unreadable".
    if (!file.exists())
        return std::nullopt;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // This catches both a failed open, which leaves the file closed, and a read error after
    // opening.
    if (!file.isOpen() || file.error() != QFile::NoError)
        throw SharedFolderError(
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return decodeTextLines(bytes);
}

void writeOwnRules(const QString& path, const QStringList& rules)
{
    writeLines(path, rules);
}

QStringList firewallAddLines(const QString& program)
{
    return {QStringLiteral("netsh firewall set opmode enable"),
            QStringLiteral("netsh firewall set allowedprogram \"%1\" %2").arg(program, fileNameOf(program))};
}

QStringList firewallRemoveLines(const QStringList& items, QList<int> selectedRows)
{
    std::sort(selectedRows.begin(), selectedRows.end());
    // Sorting and removing duplicates puts the rows in list order and counts each row once. For
    // example, rows {2, 0, 2} of three items become {0, 2}: there is no opmode line, just two
    // delete lines.
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    QStringList lines;
    if (selectedRows.isEmpty())
        return lines;
    // The count is compared after duplicates are removed, so selecting every row, even repeatedly,
    // switches the firewall off.
    if (selectedRows.size() == items.size())
        lines << QStringLiteral("netsh firewall set opmode disable");
    for (const int row : selectedRows)
        lines << QStringLiteral("netsh firewall delete allowedprogram ") + fileNameOf(items.value(row));
    return lines;
}

void writeFirewallBatch(const QString& path, const QStringList& lines)
{
    writeLines(path, lines);
}

}  // namespace keldrin::config
