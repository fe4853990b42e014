#pragma once

#include "platform/ProgramFolder.h"

#include <QString>

namespace keldrin::config {

// The help: HTML pages in the folder "help" of the program folder, opened in
// the desktop's browser. index.html is the contents; each tab of the main
// window, the profile editor and the settings window have a page.
struct HelpPages {
    static inline const QString kContents = QStringLiteral("index.html");
    static inline const QString kProfileEditor = QStringLiteral("DH_Profile_Editor.htm");
    static inline const QString kPasswordAnchor = QStringLiteral("PasswordSetup");
    static inline const QString kHintAnchor = QStringLiteral("Hint");
    static inline const QString kSettings = QStringLiteral("DH_Settings.htm");

    // The page of the main window's tab `index` (0 "Main settings" .. 6
    // "Statistic"); the contents for any other index.
    static QString pageOfTab(int index);

    // The file address of `page` (with `anchor`, when given) in the folder's help.
    static QString address(const ProgramFolder& folder, const QString& page, const QString& anchor = QString());
};

}  // namespace keldrin::config
