#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace keldrin::config {

// The files the list editors write one item a line (encodeTextLines: CR LF
// after every line, Latin-1 where every character fits, else UTF-8 with its
// mark), replaced as a whole and readable by every account's enforcer.

// The lines of the own-rules file; nullopt when there is none. Throws
// SharedFolderError when it exists but cannot be read.
std::optional<QStringList> readOwnRules(const QString& path);
// Replaces the own-rules file with `rules`. Throws SharedFolderError.
void writeOwnRules(const QString& path, const QStringList& rules);

// The firewall batch file of the application white list: written, never run.
// Adding `program`: the firewall switched on, the program allowed by its path
// and named by its file name.
QStringList firewallAddLines(const QString& program);
// Removing the items at `selectedRows` (any order) of `items`: the firewall
// switched off first when they are all the items, then one delete line per
// item in list order, naming it by its file name. Empty without a row.
QStringList firewallRemoveLines(const QStringList& items, QList<int> selectedRows);
// Replaces the batch file at `path` with `lines`. Throws SharedFolderError.
void writeFirewallBatch(const QString& path, const QStringList& lines);

}  // namespace keldrin::config
