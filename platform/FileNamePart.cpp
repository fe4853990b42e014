/*
 * Cuts a path after its last separator, whichever of the three it is.
 */
#include "platform/FileNamePart.h"

#include <algorithm>

namespace keldrin {

QString fileNamePart(const QString& path)
{
    qsizetype last = -1;
    // "C:\dir/a.txt" gives last 6 (the "/"), so "a.txt"; with no separator last stays -1.
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        last = std::max(last, path.lastIndexOf(separator));
    return path.mid(last + 1);
}

}  // namespace keldrin
