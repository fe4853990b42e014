/*
 * Builds the raw HTTP replies sent in place of refused requests, and the reason sentences shown on
 * the page. The page body is pure ASCII, and the headers give no character set, so anything beyond
 * ASCII goes out as a numeric character reference. Host and reason texts pass through htmlText,
 * which escapes markup. The translated heading and text pass through asciiHtml, which keeps their
 * markup. BlockReasons produces the sentences that BlockedPage later escapes and wraps in
 * paragraphs.
 */
#include "shared/webfilter/BlockedPage.h"

#include "shared/language/InterfaceLanguage.h"
#include "shared/webfilter/RequestFilter.h"
#include "shared/webfilter/RuleLists.h"

namespace keldrin {

namespace {

// A character in ASCII: itself, or a numeric character reference beyond ASCII.
void appendAscii(QByteArray& html, char32_t c)
{
    // Example: "ü" (code 252) becomes "&#252;".
    if (c < 0x80)
        html += static_cast<char>(c);
    else
        html += "&#" + QByteArray::number(static_cast<quint32>(c)) + ';';
}

// Text for an HTML page in ASCII: markup characters escaped, the rest of
// Unicode as numeric character references.
QByteArray htmlText(const QString& text)
{
    QByteArray html;
    // Works on UCS-4 code points, so a character outside the BMP gives one reference, not two for
    // its surrogate halves.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'<':
            html += "&lt;";
            break;
        case U'>':
            html += "&gt;";
            break;
        case U'&':
            html += "&amp;";
            break;
        case U'"':
            html += "&quot;";
            break;
        default:
            appendAscii(html, c);
        }
    }
    return html;
}

// A text with markup of our own (a translation) in ASCII.
QByteArray asciiHtml(const QString& text)
{
    // No escaping here: the markup in the translated text must stay as written.
    QByteArray html;
    for (const char32_t c : text.toUcs4())
        appendAscii(html, c);
    return html;
}

const QString kHeading = QStringLiteral("<HTML><HEAD><TITLE>Blocked</TITLE></HEAD><BODY><H1>Blocked</H1>");
const QString kText = QStringLiteral("Access to the requested URL <B>%s</B> was not allowed.");

}  // namespace

QByteArray BlockedPage(const QString& host, const QStringList& reasons)
{
    QByteArray page;
    page += "HTTP/1.1 403 Forbidden\r\n";
    page += "Connection: close\r\n";
    page += "Content-Type: text/html\r\n";
    // The empty line ends the headers; everything after it is the HTML body.
    page += "\r\n";
    page += asciiHtml(uiText("kdnwatch.BlockPage", "BlockPage.Heading", kHeading)) + "\r\n";
    // "%s" is replaced after the ASCII conversion, with the escaped host, so the host cannot add
    // markup; every "%s" in the text is replaced.
    page += asciiHtml(uiText("kdnwatch.BlockPage", "BlockPage.Text", kText)).replace("%s", htmlText(host)) + "\r\n";
    for (const QString& reason : reasons)
        page += "<P>" + htmlText(reason) + "</P>\r\n";
    page += "</BODY></HTML>\r\n";
    return page;
}

QStringList BlockReasons(const FilterVerdict& verdict)
{
    QStringList reasons;
    if (verdict.outsideInternetHours)
        reasons += QStringLiteral("Reason: outside the internet hours.");
    if (verdict.overTrafficLimit)
        reasons += QStringLiteral("Reason: the monthly traffic limit is used up.");
    if (verdict.outsideAllowedSites)
        reasons += QStringLiteral("Reason: not an allowed site.");
    // Only a rule hit in the request line adds a reason; an empty topic marks the own rules, whose
    // matched word is quoted.
    if (const std::optional<RuleHit>& hit = verdict.ruleInRequestLine) {
        const QString topic = RuleLists::topicOfList(hit->list);
        reasons += topic.isEmpty()
            ? QStringLiteral("Reason: the address holds the word \"%1\" of the own rules.").arg(hit->rule)
            : QStringLiteral("Reason: the address holds a word of the category \"%1\".").arg(topic);
    }
    return reasons;
}

QByteArray BlockedTunnel()
{
    // A header only, with no body and no Content-Type.
    return QByteArrayLiteral("HTTP/1.0 403 Forbidden\r\nConnection: close\r\n\r\n");
}

}  // namespace keldrin
