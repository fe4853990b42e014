#pragma once

#include <QString>

#include <array>
#include <cstddef>

namespace keldrin {

// The nine toggle buttons of the content filter editor, in the editor's order.
struct ContentButton {
    QString name;  // component name, as stored in the text
    QString caption;  // button text, where "&&" shows a single "&"
    QString topic;  // what its rules are about, as the block page names it; empty for Add
};

constexpr std::size_t kContentButtonCount = 9;
// The index of the "Add own filter" button, which never stays down.
constexpr std::size_t kAddContentButton = 8;

// B1, B2, B3, B8, B7, B4, B5, B6, Add with their captions.
const std::array<ContentButton, kContentButtonCount>& contentButtons();

// Down (true) or up (false) per button, indexed as contentButtons().
using ContentState = std::array<bool, kContentButtonCount>;

// Every button in editor order as name + "$" + "1" (down) or "0" (up) + ";".
// Add is always written Add$0. Example:
// "B1$1;B2$1;B3$1;B8$0;B7$0;B4$1;B5$1;B6$1;Add$0;"
QString ContentToText(const ContentState& state);

// Applies a content text to `state`: the text is split at ";", each entry's text
// before its first "$" names a button and the text after it sets that button
// ("1" down, "0" up). Entries naming no button, entries with any other flag and
// the Add entry leave `state` as it was; so do buttons the text does not name.
void TextToContent(const QString& text, ContentState& state);

}  // namespace keldrin
