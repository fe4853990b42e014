#pragma once

#include <QString>

namespace keldrin {

// The project's addresses on the web, in one place for both programs.
struct WebAddresses {
    static inline const QString kHomePage = QStringLiteral("https://example.org/");
    static inline const QString kProgramPage = QStringLiteral("https://example.org/keldrin/");
    static inline const QString kSupportMail = QStringLiteral("mailto:support@example.org?subject=Keldrin");
    // The update-information page; the settings key's "UpdatePage" may name another.
    static inline const QString kUpdatePage = QStringLiteral("https://example.org/keldrin/update.txt");
};

}  // namespace keldrin
