/*
 * Lays out a report as a paged A4 PDF. writePdfReport sets up the writer, painter and base font.
 * PdfLayout measures column widths once when it is built; paginate then measures every row, stores
 * its height and splits the rows into pages. drawPage draws a page's title, captions, rows and
 * page footer, reading the heights paginate stored, so paginate must run first. Each measurement
 * or drawing sets the bold or plain font and then sets plain again.
 */
#include "config/stats/export/PdfReportWriter.h"

#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <algorithm>
#include <numeric>

namespace keldrin::config {

namespace {

// One page's rows: [first, end).
struct PageRows {
    // end is exclusive; an empty table gives the single page {0, 0}.
    qsizetype first = 0;
    qsizetype end = 0;
};

class PdfLayout {
public:
    PdfLayout(const ReportDocument& document, QPainter& painter, const QRectF& page)
        : document_(document), painter_(painter), page_(page)
    {
        padding_ = painter.fontMetrics().height() * 0.25;
        lineHeight_ = painter.fontMetrics().height();
        option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option_.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        fitColumns();
    }

    // Splits the rows into pages below the header and the captions.
    QList<PageRows> paginate()
    {
        // The room between the caption row and the footer band.
        const qreal available = bodyBottom() - (bodyTop() + captionHeight());
        // Starts with one empty page, so a report with no rows still prints its title and
        // captions.
        QList<PageRows> pages{{0, 0}};
        qreal used = 0;
        heights_.reserve(document_.table.rows.size());
        for (qsizetype r = 0; r < document_.table.rows.size(); ++r) {
            // A row taller than the room is capped at it, so it fits on a page of its own; drawRow
            // clips the text that does not fit.
            const qreal height = std::min(rowHeight(cellsOf(r), false), available);
            heights_.append(height);
            // A new page starts only when the current one already has a row, so an oversized row
            // never leaves an empty page. With 100 units of room, 80 used and a 30-unit row, row r
            // opens the next page.
            if (used + height > available && pages.last().end > pages.last().first) {
                pages.append({r, r});
                used = 0;
            }
            used += height;
            pages.last().end = r + 1;
        }
        return pages;
    }

    void drawPage(const PageRows& rows, int number, int count)
    {
        painter_.drawText(QRectF(page_.left(), page_.top(), page_.width(), lineHeight_), document_.title(), option_);
        qreal y = bodyTop();
        // The captions repeat at the top of every page.
        y += drawRow(captions(), y, captionHeight(), true);
        for (qsizetype r = rows.first; r < rows.end; ++r)
            y += drawRow(cellsOf(r), y, heights_.at(r), false);
        QTextOption centred = option_;
        centred.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        painter_.drawText(QRectF(page_.left(), page_.bottom() - lineHeight_, page_.width(), lineHeight_),
                          QStringLiteral("Page %1 of %2").arg(number).arg(count), centred);
    }

private:
    QStringList captions() const
    {
        QStringList texts;
        for (const ReportColumn& column : document_.table.columns)
            texts << column.caption;
        return texts;
    }
    QStringList cellsOf(qsizetype row) const
    {
        QStringList texts;
        for (qsizetype c = 0; c < document_.table.columns.size(); ++c)
            texts << document_.cellText(row, c);
        return texts;
    }

    qreal bodyTop() const { return page_.top() + lineHeight_ * 2; }
    qreal bodyBottom() const { return page_.bottom() - lineHeight_ * 2; }
    // Measured once and cached; 0 stands for "not measured yet".
    qreal captionHeight() { return captionHeight_ ? captionHeight_ : (captionHeight_ = rowHeight(captions(), true)); }

    QFont fontFor(bool bold) const
    {
        QFont font = painter_.font();
        font.setBold(bold);
        return font;
    }

    // Column widths: what the captions and the first rows need, shrunk in
    // proportion when they do not fit, the room left to the last column.
    void fitColumns()
    {
        const qsizetype count = document_.table.columns.size();
        // With no columns widths_ stays empty, and rows have no cells to measure or draw.
        if (count == 0)
            return;
        QList<qreal> natural(count, 0.0);
        const QFontMetricsF bold(fontFor(true), painter_.device());
        const QFontMetricsF plain(fontFor(false), painter_.device());
        // Only the first 500 rows are measured; wider text further down wraps within its column.
        const qsizetype sample = std::min<qsizetype>(document_.table.rows.size(), 500);
        for (qsizetype c = 0; c < count; ++c) {
            natural[c] = bold.horizontalAdvance(document_.table.columns.at(c).caption);
            for (qsizetype r = 0; r < sample; ++r)
                natural[c] = std::max(natural[c], plain.horizontalAdvance(document_.cellText(r, c)));
            // Padding on both sides plus one unit.
            natural[c] += padding_ * 2 + 1;
        }
        const qreal total = std::accumulate(natural.begin(), natural.end(), 0.0);
        // With natural widths 300 and 500 and a page 400 wide the scale is 0.5, giving 150 and
        // 200; widths that fit keep their natural size.
        const qreal scale = total > page_.width() ? page_.width() / total : 1.0;
        widths_.clear();
        for (qreal width : natural)
            widths_.append(width * scale);
        // The last column takes the difference, so the columns always span the page's full width.
        widths_.last() += page_.width() - std::accumulate(widths_.begin(), widths_.end(), 0.0);
    }

    qreal rowHeight(const QStringList& texts, bool bold)
    {
        painter_.setFont(fontFor(bold));
        qreal height = lineHeight_;
        for (qsizetype c = 0; c < texts.size(); ++c) {
            // A near-unbounded height lets boundingRect report the whole wrapped height; the width
            // stays at least 1.
            const QRectF room(0, 0, std::max<qreal>(widths_.at(c) - padding_ * 2, 1), 1e9);
            height = std::max(height, painter_.boundingRect(room, texts.at(c), option_).height());
        }
        painter_.setFont(fontFor(false));
        return height + padding_ * 2;
    }

    qreal drawRow(const QStringList& texts, qreal y, qreal height, bool bold)
    {
        painter_.setFont(fontFor(bold));
        qreal x = page_.left();
        for (qsizetype c = 0; c < texts.size(); ++c) {
            const QRectF cell(x, y, widths_.at(c), height);
            painter_.save();
            // The clip keeps a capped row's text out of neighbouring cells and the next row.
            painter_.setClipRect(cell);
            painter_.drawText(cell.adjusted(padding_, padding_, -padding_, -padding_), texts.at(c), option_);
            painter_.restore();
            x += widths_.at(c);
        }
        // A rule is drawn under every row across the full page width.
        painter_.drawLine(QPointF(page_.left(), y + height), QPointF(page_.right(), y + height));
        painter_.setFont(fontFor(false));
        return height;
    }

    const ReportDocument& document_;
    QPainter& painter_;
    QRectF page_;
    QTextOption option_;
    qreal padding_ = 0;
    qreal lineHeight_ = 0;
    qreal captionHeight_ = 0;
    QList<qreal> widths_;
    QList<qreal> heights_;
};

}  // namespace

bool writePdfReport(const ReportDocument& document, QIODevice& device)
{
    QPdfWriter writer(&device);
    writer.setTitle(document.title());
    writer.setCreator(QStringLiteral("Keldrin"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Margins in inches: left, top, right, bottom.
    writer.setPageMargins(QMarginsF(1.17, 0.78, 0.57, 0.78), QPageLayout::Inch);

    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);  // 13 pixels at 96 dots per inch
    painter.setFont(font);
    // The writer's width and height are in its device units, the same units the font metrics in
    // PdfLayout use.
    const QRectF page(QPointF(0, 0), QSizeF(writer.width(), writer.height()));

    PdfLayout layout(document, painter, page);
    const QList<PageRows> pages = layout.paginate();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // begin() opens the first page; each later page needs newPage, and its failure ends the
        // export with false.
        if (i > 0 && !writer.newPage())
            return false;
        layout.drawPage(pages.at(i), static_cast<int>(i + 1), static_cast<int>(pages.size()));
    }
    return painter.end();
}

}  // namespace keldrin::config
