#pragma once

#include <QString>

namespace keldrin {

// The file-name part of a path: the text after its last "/", "\" or ":"; the
// whole text when it has none of them.
QString fileNamePart(const QString& path);

}  // namespace keldrin
