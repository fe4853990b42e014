#pragma once

#include <QString>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

class QTimeEdit;
class QWidget;

namespace keldrin::config {

// The controls of the pages, made with the object names that other programs
// and the tests observe.

template <typename Widget>
Widget* named(const char* name, Widget* widget)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent);
// A time of day as hours and minutes ("HH:mm").
QTimeEdit* timeEdit(const char* name, QWidget* parent);
QSpinBox* spinBox(const char* name, int minimum, int maximum, QWidget* parent);
// A list of texts, several items selectable at once.
QListWidget* listView(const char* name, QWidget* parent);
// A button; `name` may be null for a button nothing else refers to.
QPushButton* pushButton(const QString& caption, const char* name, QWidget* parent);

// The items of a list, and filling it anew.
QStringList itemsOf(const QListWidget* list);
void setItems(QListWidget* list, const QStringList& items);
// The rows of the selected items, in list order; removing them.
QList<int> selectedRows(const QListWidget* list);
void removeSelected(QListWidget* list);

}  // namespace keldrin::config
