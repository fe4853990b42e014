#pragma once

#include "config/stats/ReportTable.h"

#include <QString>

namespace keldrin::config {

// The desktop's list of recently used files of an account:
// "<data folder>/recently-used.xbel", the data folder being ".local/share" in
// the account's home (the account's own XDG_DATA_HOME is in its environment,
// which nobody else can see).
QString recentlyUsedListPath(const QString& home);

// "Most recent documnets" from a recently-used list: the columns "File" and
// "Path", one row per local file the list names (its full path in "File",
// "Path" empty), sorted by file name (then by path) without regard to letter
// case. A missing, unreadable, oversized (beyond 16 MiB) or malformed list
// gives no rows; never throws.
ReportTable recentDocuments(const QString& listPath);

}  // namespace keldrin::config
