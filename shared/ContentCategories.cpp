/*
 * Holds the fixed table of content-filter buttons and converts a per-button down/up state to and
 * from the stored content text. Both conversions walk the table by index, so the ContentState
 * indices and the order of the written text follow the table, and a button's name is what links a
 * text entry back to its index.
 */
#include "shared/ContentCategories.h"

#include "shared/TextHelpers.h"

#include <QStringList>

namespace keldrin {

namespace {

const QString kFlagSeparator = QStringLiteral("$");
const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

}  // namespace

const std::array<ContentButton, kContentButtonCount>& contentButtons()
{
    // Rows are in the editor's order, not sorted by name (B8 comes before B7); moving a row
    // changes which button each ContentState index means and the order of the written text.
    static const std::array<ContentButton, kContentButtonCount> buttons = {{
        {QStringLiteral("B1"), QStringLiteral("Disable mature content"), QStringLiteral("mature content")},
        {QStringLiteral("B2"), QStringLiteral("Disable violence Content"), QStringLiteral("violence")},
        {QStringLiteral("B3"), QStringLiteral("Disable pornography "), QStringLiteral("pornography")},
        {QStringLiteral("B8"), QStringLiteral("Politics && News Off"), QStringLiteral("politics and news")},
        {QStringLiteral("B7"), QStringLiteral("Games Off"), QStringLiteral("games")},
        {QStringLiteral("B4"), QStringLiteral("Any illegal activites"), QStringLiteral("illegal activities")},
        {QStringLiteral("B5"), QStringLiteral("Warez/Hacking"), QStringLiteral("warez and hacking")},
        {QStringLiteral("B6"), QStringLiteral("Alcohol/Drugs"), QStringLiteral("alcohol and drugs")},
        {QStringLiteral("Add"), QStringLiteral("Add own filter"), QString()},
    }};
    return buttons;
}

QString ContentToText(const ContentState& state)
{
    QString text;
    for (std::size_t i = 0; i < kContentButtonCount; ++i) {
        // The Add button is written up whatever `state` holds, so a written text never marks it
        // down.
        const bool down = state[i] && i != kAddContentButton;
        text += contentButtons()[i].name + kFlagSeparator + (down ? kOn : kOff) + QLatin1Char(';');
    }
    return text;
}

void TextToContent(const QString& text, ContentState& state)
{
    for (const QString& entry : text.split(QLatin1Char(';'))) {
        const QString name = TextBefore(kFlagSeparator, entry);
        const QString flag = TextAfter(kFlagSeparator, entry);
        // An entry whose text after "$" is neither "1" nor "0" is skipped and leaves `state`
        // untouched.
        if (flag != kOn && flag != kOff)
            continue;
        // The loop stops before kAddContentButton, so an Add entry never changes `state`; when a
        // name appears twice, the later entry wins.
        for (std::size_t i = 0; i < kAddContentButton; ++i) {
            if (contentButtons()[i].name == name)
                state[i] = flag == kOn;
        }
    }
}

}  // namespace keldrin
