// "Most recent documnets" from the desktop's recently-used list.

#include "config/stats/RecentDocuments.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace keldrin::config {
namespace {

// Builds the rows the table should hold: each path is the first cell and a null QString is the
// second, in the given order.
QList<QList<ReportValue>> rowsOf(const QStringList& paths)
{
    QList<QList<ReportValue>> rows;
    for (const QString& path : paths)
        rows.append({path, QString()});
    return rows;
}

TEST(RecentDocuments, TheLocalFilesOfTheListSortedByName)
{
    QTemporaryDir home;
    const QString list = recentlyUsedListPath(home.path());
    // The list sits under the given home folder, at .local/share/recently-used.xbel.
    ASSERT_EQ(list, home.path() + QStringLiteral("/.local/share/recently-used.xbel"));
    // In the first case only local files are kept, percent-decoded (%20 becomes a space), one row
    // per path even when it is listed twice, and ordered by file name ignoring case: Apple
    // pie.txt, b.txt, zebra.odt. Input that is not an xbel list, is cut off, or is empty gives no
    // rows.
    const struct {
        const char* name;
        QByteArray content;
        QStringList expected;
    } cases[] = {
        {"files by name without case, web addresses left out, a file listed twice once",
         R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <bookmark href="file:///home/kid/school/zebra.odt" added="2026-03-01T10:00:00Z"><info/></bookmark>
  <bookmark href="https://example.test/page.html"/>
  <bookmark href="file:///home/kid/Apple%20pie.txt"/>
  <bookmark href="file:///tmp/b.txt"/>
  <bookmark href="file:///home/kid/school/zebra.odt"/>
</xbel>
)",
         {QStringLiteral("/home/kid/Apple pie.txt"), QStringLiteral("/tmp/b.txt"),
          QStringLiteral("/home/kid/school/zebra.odt")}},
        {"not a list", "<html><body>x</body></html>", {}},
        {"broken off", R"(<xbel version="1.0"><bookmark href="file:///a.txt"/>)", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary home starts empty, so the folder must exist before the first write;
        // creating it again in later rounds changes nothing.
        QDir().mkpath(home.path() + QStringLiteral("/.local/share"));
        QFile file(list);
        // Truncate keeps a shorter later case from ending with the tail of an earlier one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        const ReportTable table = recentDocuments(list);
        EXPECT_EQ(table.columns,
                  (QList<ReportColumn>{{QStringLiteral("File"), ColumnKind::Text},
                                       {QStringLiteral("Path"), ColumnKind::Text}}));
        EXPECT_EQ(table.rows, rowsOf(c.expected));
    }
    // Once the list is gone, the result has empty rows rather than an error.
    QFile::remove(list);
    EXPECT_TRUE(recentDocuments(list).rows.isEmpty());
}

}  // namespace
}  // namespace keldrin::config
