/*
 * Rewrites Jet SQL as SQLite SQL in one token pass. tokenize splits the text into words, numbers,
 * blanks, comments, literals, parameters and single-character or bracketed runs; translateJet
 * copies them back, turning double-quoted strings into single-quoted literals and "select top n"
 * into a trailing "limit n" at the same parenthesis depth. It also collects the names of ":name"
 * parameters in first-seen order. The output is the tokens' texts joined again, so anything not
 * rewritten keeps its spelling and spacing.
 */
#include "platform/database/JetDialect.h"

#include <QList>
#include <QMap>

namespace keldrin {

namespace {

// Only Word, Number, Parameter and blank kinds steer the rewrite; the rest are copied as they are.
enum class Kind {
    Word,
    Number,
    Space,
    Comment,
    Literal,
    Parameter,
    Other
};

struct Token {
    Kind kind;
    QString text;
};

bool isIdChar(QChar c)
{
    // Any character from 0x80 up counts, so accented names stay one word; "$" and "_" do too.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// Index just past the closing `close` of a quoted run that starts at `from`
// (the opening character); a doubled closing character stays inside when
// `doubled` is set. The end of the text when the run never closes.
qsizetype endOfQuoted(const QString& sql, qsizetype from, QChar close, bool doubled)
{
    qsizetype i = from + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (doubled && i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed run takes the rest of the text, so no later token is cut out of it.
    return sql.size();
}

QList<Token> tokenize(const QString& sql)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    // take copies sql[i, end) as one token and moves i to end.
    auto take = [&](Kind kind, qsizetype end) {
        tokens.append({kind, sql.mid(i, end - i)});
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c.isSpace()) {
            while (end < n && sql[end].isSpace())
                ++end;
            take(Kind::Space, end);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // A "--" comment stops before the newline, which then becomes a Space token.
            end = sql.indexOf(QLatin1Char('\n'), i);
            take(Kind::Comment, end < 0 ? n : end);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = sql.indexOf(QStringLiteral("*/"), i + 2);
            take(Kind::Comment, end < 0 ? n : end + 2);
        } else if (c == QLatin1Char('\'')) {
            take(Kind::Literal, endOfQuoted(sql, i, c, true));
        } else if (c == QLatin1Char('"')) {
            end = endOfQuoted(sql, i, c, true);
            // A lone or unclosed double quote is kept as it stands, not turned into a literal.
            const bool closed = end - i >= 2 && sql[end - 1] == QLatin1Char('"');
            if (!closed) {
                take(Kind::Other, end);
                continue;
            }
            // "it's" gives content it's, then 'it''s'; a doubled "" inside becomes one " first.
            QString content = sql.mid(i + 1, end - i - 2);
            content.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            content.replace(QStringLiteral("'"), QStringLiteral("''"));
            tokens.append({Kind::Literal, QLatin1Char('\'') + content + QLatin1Char('\'')});
            i = end;
        } else if (c == QLatin1Char('[')) {
            // Brackets do not double inside, so "[a]]b]" ends at the first "]".
            take(Kind::Other, endOfQuoted(sql, i, QLatin1Char(']'), false));
        } else if (c == QLatin1Char('`')) {
            take(Kind::Other, endOfQuoted(sql, i, c, true));
        } else if (c == QLatin1Char(':') && isIdChar(next)) {
            end = i + 1;
            while (end < n && isIdChar(sql[end]))
                ++end;
            take(Kind::Parameter, end);
        } else if (isIdChar(c)) {
            while (end < n && isIdChar(sql[end]))
                ++end;
            // A run that starts with a digit is a Number even when letters follow ("2x"); isDigits
            // checks for TOP.
            take(c.isDigit() ? Kind::Number : Kind::Word, end);
        } else {
            take(Kind::Other, end);
        }
    }
    return tokens;
}

bool isWord(const Token& token, QLatin1StringView word)
{
    return token.kind == Kind::Word && token.text.compare(word, Qt::CaseInsensitive) == 0;
}

bool isBlank(const Token& token)
{
    return token.kind == Kind::Space || token.kind == Kind::Comment;
}

bool isDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // An empty text is no number.
    return !text.isEmpty();
}

qsizetype skipBlanks(const QList<Token>& tokens, qsizetype i)
{
    while (i < tokens.size() && isBlank(tokens[i]))
        ++i;
    return i;
}

// Puts " limit n" after the last token of `out` that is not a blank or a semicolon.
void appendLimit(QList<Token>& out, const QString& count)
{
    // Walking back past trailing blanks and ";" makes "select x from t;" become "select x from t
    // limit n;".
    qsizetype at = out.size();
    while (at > 0 && (isBlank(out[at - 1]) || out[at - 1].text == QLatin1String(";")))
        --at;
    out.insert(at, {Kind::Other, QStringLiteral(" limit ") + count});
}

}  // namespace

JetTranslation translateJet(const QString& jetSql)
{
    const QList<Token> tokens = tokenize(jetSql);
    JetTranslation result;
    QList<Token> out;
    // One pending count per depth, so a subquery's TOP is closed at its own ")" and the outer one
    // at the end.
    QMap<int, QString> pendingLimits;  // parenthesis depth -> row count
    int depth = 0;

    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.text == QLatin1String("(")) {
            ++depth;
        } else if (token.text == QLatin1String(")")) {
            // The limit goes in before the ")" itself, which is appended afterwards: "(select top
            // 1 x from t)" gives "(select x from t limit 1)".
            if (const auto limit = pendingLimits.find(depth); limit != pendingLimits.end()) {
                appendLimit(out, limit.value());
                pendingLimits.erase(limit);
            }
            --depth;
        } else if (token.kind == Kind::Parameter) {
            // Names are kept without the colon; "Id" after ":id" adds nothing, the first spelling
            // stays. The token itself is copied unchanged.
            const QString name = token.text.mid(1);
            if (!result.parameters.contains(name, Qt::CaseInsensitive))
                result.parameters.append(name);
        } else if (isWord(token, QLatin1StringView("select"))) {
            out.append(token);
            // select [distinct | all] top n
            qsizetype j = skipBlanks(tokens, i + 1);
            if (j < tokens.size()
                && (isWord(tokens[j], QLatin1StringView("distinct")) || isWord(tokens[j], QLatin1StringView("all"))))
                j = skipBlanks(tokens, j + 1);
            if (j < tokens.size() && isWord(tokens[j], QLatin1StringView("top"))) {
                const qsizetype k = skipBlanks(tokens, j + 1);
                // A TOP without a plain digit count (a parameter, "top 5x") is copied as it
                // stands.
                if (k < tokens.size() && tokens[k].kind == Kind::Number && isDigits(tokens[k].text)) {
                    // The tokens between select and top (blanks, distinct or all) are kept; top
                    // and its count are dropped.
                    for (qsizetype m = i + 1; m < j; ++m)
                        out.append(tokens[m]);
                    pendingLimits.insert(depth, tokens[k].text);
                    i = k;
                    // One space after the count is skipped, so "select top 5 * from t" gives
                    // "select * from t limit 5".
                    if (i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Space)
                        ++i;
                }
            }
            continue;
        }
        out.append(token);
    }
    // Only depth 0 is left here; a count still pending at another depth, after unbalanced
    // parentheses, is dropped.
    if (const auto limit = pendingLimits.find(0); limit != pendingLimits.end())
        appendLimit(out, limit.value());

    for (const Token& token : out)
        result.sql += token.text;
    return result;
}

QString jetToSqlite(const QString& jetSql)
{
    return translateJet(jetSql).sql;
}

QString jetQuoted(const QString& text)
{
    QString quoted = text;
    // Each "'" is doubled: "it's" gives 'it''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString jetBool(bool value)
{
    // True becomes -1 and false 0.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

}  // namespace keldrin
