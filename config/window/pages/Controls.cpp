/*
 * Creates each page control with its object name set through named(), and reads, refills and
 * prunes QListWidget items by row.
 */
#include "config/window/pages/Controls.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace keldrin::config {

QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent)
{
    return named(name, new QCheckBox(caption, parent));
}

QTimeEdit* timeEdit(const char* name, QWidget* parent)
{
    auto* edit = named(name, new QTimeEdit(parent));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

QSpinBox* spinBox(const char* name, int minimum, int maximum, QWidget* parent)
{
    auto* spin = named(name, new QSpinBox(parent));
    spin->setRange(minimum, maximum);
    return spin;
}

QListWidget* listView(const char* name, QWidget* parent)
{
    auto* list = named(name, new QListWidget(parent));
    // Several rows can be chosen with Shift or Control, which is what selectedRows and
    // removeSelected act on.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QPushButton* pushButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    // With a null name the object name stays empty.
    if (name)
        button->setObjectName(QString::fromLatin1(name));
    return button;
}

QStringList itemsOf(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

void setItems(QListWidget* list, const QStringList& items)
{
    list->clear();
    list->addItems(items);
}

QList<int> selectedRows(const QListWidget* list)
{
    QList<int> rows;
    // Rows are collected in ascending order, the order removal callers pair with itemsOf().
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            rows << i;
    }
    return rows;
}

void removeSelected(QListWidget* list)
{
    // selectedItems() returns its own list before any deletion, so each selected item is deleted
    // once; deleting an item takes it out of its list.
    qDeleteAll(list->selectedItems());
}

}  // namespace keldrin::config
