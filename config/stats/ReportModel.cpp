/*
 * Serves a ReportTable to Qt views as a flat table: row and column counts come from the table,
 * each cell's text from displayText in the model's locale, and horizontal headers from the column
 * captions. Both setters wrap their change in a model reset, so views drop every cached cell and
 * ask again.
 */
#include "config/stats/ReportModel.h"

namespace keldrin::config {

ReportModel::ReportModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportModel::setTable(ReportTable table)
{
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

void ReportModel::setLocale(const QLocale& locale)
{
    beginResetModel();
    locale_ = locale;
    endResetModel();
}

int ReportModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent index has no children.
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(table_.columns.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= table_.rows.size()
        || index.column() >= table_.columns.size())
        return {};
    const QList<ReportValue>& row = table_.rows.at(index.row());
    // A row shorter than the column list shows the empty text in its missing cells instead of
    // reading past its end.
    if (index.column() >= row.size())
        return QString();
    return displayText(row.at(index.column()), table_.columns.at(index.column()).kind, locale_);
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles get the base class's default, such as row numbers.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= table_.columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return table_.columns.at(section).caption;
}

}  // namespace keldrin::config
