#pragma once

#include "config/stats/ReportTable.h"

#include <QAbstractTableModel>
#include <QLocale>

namespace keldrin::config {

// The report list's rows: one column per report column, captioned with its
// caption, each cell the value's display text in the model's locale. A new
// table replaces the old one in one reset, so a view repaints once, not once
// per row.
class ReportModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportModel(QObject* parent = nullptr);

    void setTable(ReportTable table);
    const ReportTable& table() const { return table_; }
    void setLocale(const QLocale& locale);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ReportTable table_;
    QLocale locale_;
};

}  // namespace keldrin::config
