/*
 * Turns batch text into a flat token list in one left-to-right pass. At each position the first
 * matching rule wins, in this order: white space, comments, string literals, quoted identifiers,
 * numbers, variables, words, two-character operators, one-character operators. Anything else
 * throws TranslateError naming its offset. Each token keeps its start offset, and literals and
 * quoted names keep their unescaped value. literalValue then turns a String or Number token into
 * the value a parameter binds.
 */
#include "server/tsql/Lexer.h"

#include "server/tsql/Translator.h"

namespace arap::server::tsql::detail {

// Only bare words match, so a [select] or "select" is a Quoted token and never counts as a keyword
// here.
bool Token::isWord(const char* upperWord) const {
    return kind == TokKind::Word && text.compare(QLatin1String(upperWord), Qt::CaseInsensitive) == 0;
}

namespace {

// Because # may start a word, a temporary table name such as #tmp arrives as a single Word token.
bool identStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'#';
}

// Since @ may appear inside a name, @@rowcount lexes as one Var token rather than an error on the
// second @.
bool identPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@' || c == u'$' || c.isMark();
}

bool asciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

[[noreturn]] void fail(const QString& what, int pos) {
    throw TranslateError(QStringLiteral("%1 at offset %2").arg(what).arg(pos));
}

}  // namespace

QVector<Token> lex(const QString& s) {
    QVector<Token> out;
    const int n = s.size();
    int i = 0;
    auto push = [&](TokKind k, QString text, int pos) {
        Token t;
        t.kind = k;
        t.text = std::move(text);
        t.pos = pos;
        out.append(std::move(t));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace() || c == QChar(0)) {
            ++i;
            continue;
        }
        // Comments: "--" to the end of the line, "/* */" (they nest, as the dialect has it).
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n' && s[i] != u'\r') ++i;
            // The line break itself is left for the white-space rule on the next pass.
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int start = i;
            int depth = 0;
            do {
                if (i + 1 < n && s[i] == u'/' && s[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (i + 1 < n && s[i] == u'*' && s[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else if (i < n) {
                    ++i;
                }
                // This is checked after every step, so a comment still open at the end of the text
                // fails at its opening offset.
                if (i >= n && depth > 0) fail(QStringLiteral("unterminated comment"), start);
            } while (depth > 0);
            continue;
        }
        const int start = i;
        // String literals, with an optional N prefix; '' stands for one quote.
        if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            // An N not followed by a quote is left to the word rule. The prefix is skipped and not
            // recorded, so N'x' and 'x' give the same String token, whose offset is that of the N.
            if (c != u'\'') ++i;
            ++i;
            QString v;
            for (;;) {
                if (i >= n) fail(QStringLiteral("unterminated string literal"), start);
                if (s[i] == u'\'') {
                    // A doubled quote stays inside the literal, so 'it''s' yields the value it's.
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        v += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            push(TokKind::String, v, start);
            continue;
        }
        // Quoted identifiers: [name] with ]] for one bracket, "name" with "" for one quote.
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? QChar(u']') : QChar(u'"');
            ++i;
            QString v;
            for (;;) {
                if (i >= n) fail(QStringLiteral("unterminated quoted identifier"), start);
                if (s[i] == close) {
                    if (i + 1 < n && s[i + 1] == close) {
                        v += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            // [] or "" names nothing, so it is rejected rather than yielding an empty Quoted
            // token.
            if (v.isEmpty()) fail(QStringLiteral("empty quoted identifier"), start);
            push(TokKind::Quoted, v, start);
            continue;
        }
        // Numbers: digits, a decimal point, an exponent.
        if (asciiDigit(c) || (c == u'.' && i + 1 < n && asciiDigit(s[i + 1]))) {
            while (i < n && asciiDigit(s[i])) ++i;
            // A dot that is followed by another dot ends the number before it, so 1..2 lexes as
            // Number 1, Op ., Number .2.
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && asciiDigit(s[i])) ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                int j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
                // The exponent is taken only when a digit follows the e or its sign, so 1e-5 is
                // one Number while 1ex gives Number 1 and Word ex.
                if (j < n && asciiDigit(s[j])) {
                    i = j;
                    while (i < n && asciiDigit(s[i])) ++i;
                }
            }
            // A lone 0 followed by x is refused as a 0x literal, rather than being split into a
            // number and a word.
            if (s.mid(start, i - start) == QLatin1String("0") && i < n && (s[i] == u'x' || s[i] == u'X'))
                throw TranslateError(QStringLiteral("unsupported construct: binary literal 0x..."));
            push(TokKind::Number, s.mid(start, i - start), start);
            continue;
        }
        if (c == u'@') {
            ++i;
            while (i < n && identPart(s[i])) ++i;
            if (i == start + 1) fail(QStringLiteral("a variable needs a name"), start);
            push(TokKind::Var, s.mid(start, i - start), start);
            continue;
        }
        if (identStart(c)) {
            ++i;
            while (i < n && identPart(s[i])) ++i;
            push(TokKind::Word, s.mid(start, i - start), start);
            continue;
        }
        // Operators, longest first.
        static const char* const two[] = {"<>", "!=", "<=", ">=", "!<", "!>"};
        bool matched = false;
        // Two-character operators are tried first so that <> or !< do not split. A lone ! is in
        // neither table and is rejected.
        if (i + 1 < n) {
            const QString pair = s.mid(i, 2);
            for (const char* op : two) {
                if (pair == QLatin1String(op)) {
                    push(TokKind::Op, pair, start);
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (matched) continue;
        if (QStringLiteral(",().;+-*/%=<>&|^~").contains(c)) {
            push(TokKind::Op, QString(c), start);
            ++i;
            continue;
        }
        fail(QStringLiteral("unexpected character '%1'").arg(c), start);
    }
    // Every list ends with an End token at the text length, even when the text held only space or
    // comments.
    Token end;
    end.kind = TokKind::End;
    end.pos = n;
    out.append(end);
    return out;
}

QVariant literalValue(const Token& t) {
    if (t.kind == TokKind::String) return t.text;
    if (t.kind == TokKind::Number) {
        const bool whole = !t.text.contains(u'.') && !t.text.contains(u'e') && !t.text.contains(u'E');
        if (whole) {
            bool ok = false;
            const qlonglong v = t.text.toLongLong(&ok);
            if (ok) return v;
            // Kept as a double it would silently lose its last digits.
            throw TranslateError(QStringLiteral("unsupported construct: whole number beyond 64 bits (%1)").arg(t.text));
        }
        return t.text.toDouble();
    }
    return {};
}

}  // namespace arap::server::tsql::detail
