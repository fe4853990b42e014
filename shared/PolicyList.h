#pragma once

#include <QString>
#include <QStringList>

namespace keldrin {

// The list format of the profile (program, site, folder and file lists): every
// item followed by ";", no quoting. Items never contain ";" and may contain
// blanks.

// The items in order, each followed by ";": {a, b, c} -> "a;b;c;", {} -> "".
QString ListToText(const QStringList& items);

// The items of a list text: the text split at every ";", the empty piece after
// the final ";" dropped (it is not an item). Every other piece is an item as it
// stands, blanks included; an empty piece elsewhere (the text begins with ";", or
// has ";;") is an empty item. "a;b;" -> {a, b}; "" -> {}; ";00=0;01=0" ->
// {"", "00=0", "01=0"}; "a;b" -> {a, b}; ";" -> {""}.
QStringList TextToList(const QString& text);

// The enforcer's split of a list or schedule text into its in-memory items
// (allowed sites, schedule entries). Both programs must see the same items, so
// this is the list reader itself; an empty item matches nothing.
inline QStringList splitPolicyItems(const QString& text)
{
    return TextToList(text);
}

}  // namespace keldrin
