#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

namespace keldrin::config::xls {

// How a cell is shown.
enum class CellStyle {
    General,
    Bold,  // a caption
    Date,  // "yyyy-mm-dd"
    DateTime,  // "yyyy-mm-dd hh:mm:ss"
    Duration  // "[h]:mm:ss" (a fraction of days)
};

// A cell: empty, a number (dates and durations are day numbers, as the
// workbook counts them from 30 December 1899), or a text.
struct Cell {
    std::variant<std::monostate, double, QString> value;
    CellStyle style = CellStyle::General;
};

struct Sheet {
    QString name;  // at most 31 characters
    QList<QList<Cell>> rows;  // at most kMaxRows
    QList<int> columnWidths;  // in characters, per column from the first
    QString footer;  // page footer with the codes "&P" (page) and "&N" (pages)
};

inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;

// An Excel 97-2003 workbook file (BIFF8 in a compound file) with the sheets
// in order, font Arial 10 pt, bold for CellStyle::Bold. A text longer than
// one record holds (8,215 Latin-1 or 4,107 other characters) is cut there.
// Rows and columns beyond the format's limits are not written: the caller
// spreads them over sheets.
QByteArray workbookFile(const QList<Sheet>& sheets);

}  // namespace keldrin::config::xls
