#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace keldrin {

// An application of the desktop's menu: its name and the program it runs.
struct DesktopApplication {
    QString name;
    QString program;  // absolute path
    friend bool operator==(const DesktopApplication&, const DesktopApplication&) = default;
};

// The folders of the menu's application entries: /usr/local/share/applications,
// /usr/share/applications and those of Flatpak and Snap.
QStringList applicationEntryFolders();
// The system's program folders: /usr/local/bin, /usr/bin, /bin, /usr/local/games, /usr/games.
QStringList systemProgramFolders();

// The applications of the ".desktop" entries in `entryFolders` (an entry of
// an earlier folder hides one of the same file name in a later one): type
// Application, neither NoDisplay nor Hidden, named by their "Name" (without
// locale), running the program of the first word of "Exec" (quotes allowed;
// "env" with its settings skipped). A program named without a folder is looked
// for in `programFolders` (never through the PATH of the caller); an entry
// whose program is not found there is left out. Sorted by name without regard
// to letter case. Unreadable folders and files are skipped.
QList<DesktopApplication> desktopApplications(const QStringList& entryFolders = applicationEntryFolders(),
                                              const QStringList& programFolders = systemProgramFolders());

}  // namespace keldrin
