#include "shared/PolicyList.h"

namespace keldrin {

namespace {

constexpr QChar kSeparator = QLatin1Char(';');

}  // namespace

QString ListToText(const QStringList& items)
{
    QString text;
    for (const QString& item : items)
        text += item + kSeparator;
    return text;
}

QStringList TextToList(const QString& text)
{
    QStringList items = text.split(kSeparator);
    if (items.last().isEmpty())  // after the final ";", or the whole of an empty text
        items.removeLast();
    return items;
}

}  // namespace keldrin
