#pragma once

#include "platform/os/SystemFacts.h"

#include <QString>

namespace keldrin::config {

// The values of the about box, filled at every showing.
struct AboutValues {
    static inline const QString kTitle = QStringLiteral("Keldrin v 1.2");
    static inline const QString kEdition = QStringLiteral("Orvel Edition");

    // "OS:": the system's name and the kernel release ("Debian GNU/Linux 12
    // (bookworm) 6.1.0-18-amd64"); what is unknown is left out.
    static QString osText(const SystemFacts& facts);
    // "Free memory:": the available memory in whole mebibytes and " Mb"
    // ("1536 Mb"); "?" when it is unknown.
    static QString memoryText(const SystemFacts& facts);
};

}  // namespace keldrin::config
