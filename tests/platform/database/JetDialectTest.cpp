/*
 * Checks how Jet SQL text is rewritten for SQLite by jetToSqlite and translateJet, and how the
 * jetQuoted and jetBool helpers render values. A parameterised suite feeds named pairs of Jet
 * input and exact expected SQLite output. Two plain tests cover which named parameters are
 * collected and how literals are quoted. Together the cases fix the rules: TOP n becomes a
 * trailing limit and double-quoted text becomes single-quoted literals, while single-quoted text,
 * bracketed names, comments and unterminated text stay as written.
 */
#include "platform/database/JetDialect.h"

#include <gtest/gtest.h>

#include <ostream>

namespace keldrin {
namespace {

// One translation example: name labels the generated test, jet is the input and sqlite the exact
// expected output, both read as UTF-8.
struct TranslationCase {
    const char* name;
    const char* jet;
    const char* sqlite;
};

// Lets gtest print a failing parameter by its case name instead of the raw bytes of the struct.
void PrintTo(const TranslationCase& c, std::ostream* os)
{
    *os << c.name;
}

class JetTranslation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(JetTranslation, RewritesOnlyWhatSqliteReadsDifferently)
{
    const TranslationCase& c = GetParam();
    // Compared as std::string so that a mismatch prints both statements in readable form.
    EXPECT_EQ(jetToSqlite(QString::fromUtf8(c.jet)).toStdString(), c.sqlite);
}

// The last lambda names each generated test after its case, so case names must stay unique and be
// valid test identifiers. The limit is placed before a trailing semicolon or line comment, because
// after them it would be outside the statement or commented out.
INSTANTIATE_TEST_SUITE_P(
    Statements, JetTranslation,
    ::testing::Values(
        TranslationCase{"TopBecomesLimit",
                        "select top 1 starttime from applications where username=:username order by starttime desc",
                        "select starttime from applications where username=:username order by starttime desc limit 1"},
        TranslationCase{"TopInCapitals", "SELECT TOP 25 * FROM t", "SELECT * FROM t limit 25"},
        TranslationCase{"DistinctTop", "select distinct top 3 a from t", "select distinct a from t limit 3"},
        TranslationCase{"LimitBeforeSemicolon", "select top 2 a from t order by a;  ",
                        "select a from t order by a limit 2;  "},
        TranslationCase{"LimitBeforeTrailingComment", "select top 2 a from t -- the newest\n",
                        "select a from t limit 2 -- the newest\n"},
        TranslationCase{"TopInSubquery", "select * from t where a in (select top 1 a from u order by a desc ) and b=1",
                        "select * from t where a in (select a from u order by a desc limit 1 ) and b=1"},
        TranslationCase{"TopWithoutNumberIsAName", "select top from t", "select top from t"},
        TranslationCase{"TopInQuotedText", "select 'select top 1' from t", "select 'select top 1' from t"},
        TranslationCase{"DoubleQuotedTextBecomesLiteral", R"(select "select top 1" from t)",
                        "select 'select top 1' from t"},
        TranslationCase{"DoubleQuotedApostrophe", R"(select * from users where names="kid's")",
                        "select * from users where names='kid''s'"},
        TranslationCase{"DoubledDoubleQuote", R"(select "say ""hi""")", R"(select 'say "hi"')"},
        TranslationCase{"FormatPattern", R"(Format(START, "dd\.mm\.yyyy hh:nn:ss") as START)",
                        R"(Format(START, 'dd\.mm\.yyyy hh:nn:ss') as START)"},
        TranslationCase{"SingleQuotedTextStays", R"(select 'a''"b"' from t)", R"(select 'a''"b"' from t)"},
        TranslationCase{"BracketsStay", R"(select [top 1], [a"b] from [main] where [names]=:UserName)",
                        R"(select [top 1], [a"b] from [main] where [names]=:UserName)"},
        TranslationCase{"BlockCommentStays", R"(select a /* select top 1 "x" */ from t)",
                        R"(select a /* select top 1 "x" */ from t)"},
        TranslationCase{"LineCommentStays", "select a -- select top 1 \"x\"\nfrom t",
                        "select a -- select top 1 \"x\"\nfrom t"},
        TranslationCase{"UnterminatedTextStays", R"(select "abc)", R"(select "abc)"},
        TranslationCase{"NonAsciiStays", "select 'Ärger ñ 日本' from t", "select 'Ärger ñ 日本' from t"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JetDialect, CollectsNamedParametersOutsideTextsNamesAndComments)
{
    const auto translation = translateJet(
        QStringLiteral("select :a, ':b', [:c], \"x:d\", :A, :e_1 /* :f */ -- :g\n where x=:Ärger and y=:UserName"));
    // Only :a, :e_1, :Ärger and :UserName are expected. Names inside quotes, brackets and comments
    // are skipped. :A sits outside them but is not listed, so a name that differs only in case
    // from an earlier one is collected once, under its first spelling.
    EXPECT_EQ(translation.parameters, QStringList({"a", "e_1", "Ärger", "UserName"}));
}

TEST(JetDialect, QuotesLiteralsWithTheSystemsRule)
{
    // Each pair is a text and its expected literal. Only apostrophes are doubled; colons, comment
    // markers, semicolons, double quotes and backslashes stay as they are inside the single
    // quotes.
    const std::pair<QString, QString> cases[] = {
        {"kid's", "'kid''s'"},
        {"", "''"},
        {"''", "''''''"},
        {":LockCD; --x /*", "':LockCD; --x /*'"},
        {"\"quoted\" \\", "'\"quoted\" \\'"},
    };
    for (const auto& [text, literal] : cases)
        EXPECT_EQ(jetQuoted(text), literal) << text.toStdString();
    // True is written as -1, not 1, and false as 0.
    EXPECT_EQ(jetBool(true), QStringLiteral("-1"));
    EXPECT_EQ(jetBool(false), QStringLiteral("0"));
}

}  // namespace
}  // namespace keldrin
