/*
 * Builds the about box's OS and free-memory texts from SystemFacts, leaving out whatever is
 * unknown.
 */
#include "config/settings/AboutValues.h"

#include <QStringList>

namespace keldrin::config {

QString AboutValues::osText(const SystemFacts& facts)
{
    QStringList parts;
    // The name comes first, then the release; an empty part is dropped, so two unknown parts give
    // the empty text.
    for (const QString& part : {facts.osName, facts.kernelRelease}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

QString AboutValues::memoryText(const SystemFacts& facts)
{
    if (facts.availableMemoryBytes < 0)
        return QStringLiteral("?");
    // Integer division rounds down: 1610612736 bytes / 1024 / 1024 gives "1536 Mb".
    return QString::number(facts.availableMemoryBytes / 1024 / 1024) + QStringLiteral(" Mb");
}

}  // namespace keldrin::config
