// What a report reader process hands back: a report or its failure, and
// nothing else is taken for either.

#include "config/stats/ReportStream.h"
#include "config/stats/ReportReader.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace keldrin::config {
namespace {

// A DateTime and a Text column with three rows: a double, a null and an integer in the DateTime
// column, beside texts that hold a quote, a comma, a line break and non-ASCII letters, as does one
// header. Cells need not match their column's kind, so one round trip meets each value
// alternative.
ReportTable everyKind()
{
    return {{{QStringLiteral("DATE"), ColumnKind::DateTime}, {QStringLiteral("Ärger <x>"), ColumnKind::Text}},
            {{46083.5, QStringLiteral("a,b \"c\"\n日本")},
             {std::monostate{}, QString()},
             {qint64(-7), QStringLiteral("x")}}};
}

// Returns the ReportError's message. A decode that succeeds yields the placeholder "(decoded)", so
// it can never equal an expected failure text.
QString failureOf(const QByteArray& bytes)
{
    try {
        decodeReport(bytes);
    } catch (const ReportError& error) {
        return error.message();
    }
    return QStringLiteral("(decoded)");
}

TEST(ReportStream, AReportAndAFailureComeBackAsTheyWent)
{
    EXPECT_EQ(decodeReport(encodeReport(everyKind())), everyKind());
    // An empty table must survive the round trip too and not count as malformed.
    EXPECT_EQ(decodeReport(encodeReport({})), ReportTable());
    EXPECT_EQ(failureOf(encodeReportFailure(QStringLiteral("no such table: INETLOG"))),
              QStringLiteral("no such table: INETLOG"));
}

TEST(ReportStream, AnythingButAWholeAnswerIsMalformed)
{
    const QByteArray whole = encodeReport(everyKind());
    QByteArray hugeRowCount = encodeReport({{{QStringLiteral("a"), ColumnKind::Text}}, {}});
    // Overwrites the last four bytes of a one-column, zero-row report, which the variable name
    // takes as the row count, with a count far larger than the bytes that remain.
    hugeRowCount.replace(hugeRowCount.size() - 4, 4, QByteArray("\xff\xff\xff\x7f", 4));
    QByteArray badKind = whole;
    badKind[9] = 9;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"nothing", {}},
        {"cut short", whole.left(whole.size() - 1)},
        {"bytes after the end", whole + 'x'},
        {"another magic", QByteArray("XXXX") + whole.mid(4)},
        {"a row count beyond the bytes", hugeRowCount},
        {"an unknown column kind", badKind},
        {"a text longer than the bytes", QByteArray("KRS1\x01\xff\xff\xff\x7f", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every kind of damage must give the same generic message, never a partial table or
        // another error.
        EXPECT_EQ(failureOf(c.bytes), QStringLiteral("the report reader's answer is malformed"));
    }
}

TEST(ReportTable, TextsOfValuesForTheListAndForPrograms)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // The day count of 5 March 2026, 07:08:09, which is the value DateTime and Date cells hold.
    const double day = DateTime::fromCivil(2026, 3, 5, 7, 8, 9).days();
    const struct {
        ReportValue value;
        ColumnKind kind;
        const char* shown;
        const char* iso;
    } cases[] = {
        {qint64(42), ColumnKind::Integer, "42", "42"},
        {day, ColumnKind::DateTime, "05.03.26 07:08:09", "2026-03-05 07:08:09"},
        {day, ColumnKind::Date, "05.03.26", "2026-03-05"},
        {qint64(0), ColumnKind::Duration, "00:00:00", "00:00:00"},
        {qint64(100 * 3600 + 61), ColumnKind::Duration, "100:01:01", "100:01:01"},
        {QStringLiteral("31.02.2026"), ColumnKind::DateTime, "31.02.2026", "31.02.2026"},
        {std::monostate{}, ColumnKind::Duration, "", ""},
    };
    for (const auto& c : cases) {
        // Duration cells count seconds: 100*3600+61 = 360061 gives 100:01:01, so hours run past 24
        // instead of wrapping into days. A text in a DateTime column is shown unchanged, and a
        // null gives an empty text in both forms.
        EXPECT_EQ(displayText(c.value, c.kind, german), QString::fromUtf8(c.shown));
        // isoText takes no locale and gives year-first dates, while displayText follows the German
        // short day.month.year form.
        EXPECT_EQ(isoText(c.value, c.kind), QString::fromUtf8(c.iso));
    }
}

}  // namespace
}  // namespace keldrin::config
