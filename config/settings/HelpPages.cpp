/*
 * Maps main-window tabs to their help pages, and turns a page of the program's help folder into a
 * file URL with an optional fragment.
 */
#include "config/settings/HelpPages.h"

#include <QUrl>

namespace keldrin::config {

QString HelpPages::pageOfTab(int index)
{
    static const char* const pages[] = {
        "DH_Main_Settings.htm", "DH_Work_Time.htm", "DH_Folders_Files.htm", "DH_Programs_Games.htm",
        "DH_Internet.htm",      "DH_Other.htm",     "DH_Statistic.htm",
    };
    // The list holds seven pages, so indexes 0 to 6 map to them; a negative or larger index gives
    // kContents.
    if (index < 0 || index >= static_cast<int>(std::size(pages)))
        return kContents;
    return QString::fromLatin1(pages[index]);
}

QString HelpPages::address(const ProgramFolder& folder, const QString& page, const QString& anchor)
{
    QUrl url = QUrl::fromLocalFile(joinPath(folder.helpFolder(), page));
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    // FullyEncoded percent-encodes spaces and other characters, so the browser gets one valid
    // address.
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace keldrin::config
