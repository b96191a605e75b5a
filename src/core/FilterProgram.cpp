// The filter language of datasets: tokenizer, parser and evaluation.

#include "core/FilterProgram.h"

#include "core/ClientDataSet.h"
#include "core/DataSetValues.h"
#include "core/Money.h"

#include <cmath>
#include <limits>

namespace arap {

using namespace detail;

// Every parse error goes through here. The thrown Failure is caught only in compile, so tokenizing
// and parsing can stop from any depth. Positions are shown one-based, so index 0 is reported as
// position 1.
void FilterProgram::fail(const QString& what, int pos) const {
    throw Failure{QStringLiteral("%1 at position %2").arg(what).arg(pos + 1)};
}

// Splits the filter text into tokens in one left-to-right pass. It always appends a final End
// token at position n, so peek() never reads past the list while parsing.
void FilterProgram::tokenize(const QString& s) {
    int i = 0;
    const int n = s.size();
    // '$', '#' and '@' may start a field name. isIdentPart also allows digits and dots, so
    // "Order.Total" is one identifier.
    auto isIdentStart = [](QChar c) { return c.isLetter() || c == u'_' || c == u'$' || c == u'#' || c == u'@'; };
    auto isIdentPart = [&](QChar c) { return isIdentStart(c) || c.isDigit() || c == u'.'; };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // Text literals use single quotes, and a doubled quote inside stands for one quote, so
        // 'O''Neil' yields O'Neil. A missing closing quote is reported at the opening quote.
        if (c == u'\'') {
            QString text;
            int j = i + 1;
            for (;;) {
                if (j >= n) fail(QStringLiteral("unterminated text"), i);
                if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        text += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s[j++];
            }
            t.type = Token::String;
            t.text = text;
            // j stands on the closing quote, so scanning resumes just after it.
            i = j + 1;
        } else if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? QLatin1Char(']') : QLatin1Char('"');
            const int end = s.indexOf(close, i + 1);
            if (end < 0) fail(QStringLiteral("unterminated field name"), i);
            t.type = Token::QuotedIdent;
            t.text = s.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == u'.') {
                ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            // An exponent is taken only when at least one digit follows e, e+ or e-. Otherwise j
            // stays on the e, and the check below refuses "12e" because e can start an identifier.
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                int k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit()) ++k;
                    j = k;
                }
            }
            // Refuses a number glued to a name, such as 12abc, rather than splitting it into two
            // tokens.
            if (j < n && isIdentStart(s[j])) fail(QStringLiteral("bad number"), i);
            t.type = Token::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentPart(s[j])) ++j;
            t.type = Token::Ident;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == u'(') {
            t.type = Token::LParen;
            ++i;
        } else if (c == u')') {
            t.type = Token::RParen;
            ++i;
        } else if (c == u'-' || c == u'+') {
            t.type = Token::Sign;
            t.text = c;
            ++i;
        } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            QString op = c;
            if (i + 1 < n && (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>'))) op += s[i + 1];
            if (op == u"!") fail(QStringLiteral("unexpected '!'"), i);
            t.type = Token::Oper;
            t.text = op;
            // Advances by one or two characters, matching the operator just taken.
            i += op.size();
        } else {
            fail(QStringLiteral("unexpected character '%1'").arg(c), i);
        }
        m_tokens.append(t);
    }
    // The End token carries the text length, so "incomplete condition" errors point just past the
    // last character.
    Token end;
    end.pos = n;
    m_tokens.append(end);
}

// Field names and literal types are resolved once, against ds, so evaluation does no parsing. On
// failure the message quotes the whole filter text and the position, and null is returned.
std::shared_ptr<FilterProgram> FilterProgram::compile(const QString& text, const ClientDataSet& ds, QString* error) {
    auto prog = std::make_shared<FilterProgram>();
    prog->m_ds = &ds;
    try {
        prog->tokenize(text);
        prog->m_root = prog->parseOr();
        // Anything left after a complete expression, such as a stray ')', is an error rather than
        // being ignored.
        if (prog->peek().type != Token::End) prog->fail(QStringLiteral("unexpected '%1'").arg(prog->peek().text), prog->peek().pos);
    } catch (const Failure& f) {
        *error = QStringLiteral("Filter \"%1\": %2").arg(text, f.message);
        return nullptr;
    }
    // Tokens and the dataset pointer are needed only while parsing. The tree keeps field indexes,
    // and eval receives the dataset as an argument.
    prog->m_tokens.clear();
    prog->m_ds = nullptr;
    return prog;
}

// Precedence from loosest to tightest is or, and, not, then one comparison or a parenthesized
// group. Chains associate to the left, so a or b or c becomes (a or b) or c.
std::unique_ptr<FilterProgram::Node> FilterProgram::parseOr() {
    auto left = parseAnd();
    while (peekKeyword("or")) {
        ++m_at;
        auto n = std::make_unique<Node>();
        n->kind = Node::Or;
        n->a = std::move(left);
        n->b = parseAnd();
        left = std::move(n);
    }
    return left;
}

std::unique_ptr<FilterProgram::Node> FilterProgram::parseAnd() {
    auto left = parseNot();
    while (peekKeyword("and")) {
        ++m_at;
        auto n = std::make_unique<Node>();
        n->kind = Node::And;
        n->a = std::move(left);
        n->b = parseNot();
        left = std::move(n);
    }
    return left;
}

// "not" recurses into itself, so "not not x" nests two Not nodes. It binds tighter than and/or, so
// "not a and b" means (not a) and b.
std::unique_ptr<FilterProgram::Node> FilterProgram::parseNot() {
    if (peekKeyword("not")) {
        ++m_at;
        auto n = std::make_unique<Node>();
        n->kind = Node::Not;
        n->a = parseNot();
        return n;
    }
    return parsePrimary();
}

std::unique_ptr<FilterProgram::Node> FilterProgram::parsePrimary() {
    // A parenthesis restarts at parseOr. The error for a missing ')' names where the '(' stood.
    if (peek().type == Token::LParen) {
        const int pos = peek().pos;
        ++m_at;
        auto inner = parseOr();
        if (peek().type != Token::RParen) fail(QStringLiteral("missing ')' for '(' at position %1").arg(pos + 1), peek().pos);
        ++m_at;
        return inner;
    }
    const int pos = peek().pos;
    Operand lhs = parseOperand();
    // For a field, "x is [not] null" becomes an IsNull test. For a constant operand it folds to a
    // Const: "'a' is not null" is true, and so is "null is null".
    if (peekKeyword("is")) {
        ++m_at;
        bool negate = false;
        if (peekKeyword("not")) {
            ++m_at;
            negate = true;
        }
        if (!peekKeyword("null")) fail(QStringLiteral("expected 'null' after 'is'"), peek().pos);
        ++m_at;
        auto n = std::make_unique<Node>();
        if (lhs.kind == Operand::Field) {
            n->kind = Node::IsNull;
            n->field = lhs.field;
            // value true means "is not null". evalNode compares it with isValid() of the cell.
            n->value = negate;
        } else {
            n->kind = Node::Const;
            n->value = (lhs.kind == Operand::Null) != negate;
        }
        return n;
    }
    // pos is the left operand's position, so operator and mismatch errors point at the start of
    // the condition.
    if (peek().type == Token::Oper) {
        const QString o = peek().text;
        ++m_at;
        Op op = Op::Eq;
        if (o == u"=" || o == u"==") op = Op::Eq;
        else if (o == u"<>" || o == u"!=") op = Op::Ne;
        else if (o == u"<") op = Op::Lt;
        else if (o == u">") op = Op::Gt;
        else if (o == u"<=") op = Op::Le;
        else if (o == u">=") op = Op::Ge;
        else fail(QStringLiteral("unknown operator '%1'").arg(o), pos);
        Operand rhs = parseOperand();
        return makeCompare(std::move(lhs), op, std::move(rhs), pos);
    }
    // A boolean field standing alone, like Paid, means Paid = true. Any other lone operand is an
    // error.
    if (lhs.kind == Operand::Field && lhs.type == FieldType::Boolean) {
        Operand t;
        t.kind = Operand::Bool;
        t.b = true;
        return makeCompare(std::move(lhs), Op::Eq, std::move(t), pos);
    }
    if (peek().type == Token::End) fail(QStringLiteral("incomplete condition"), peek().pos);
    fail(QStringLiteral("expected a comparison before '%1'").arg(peek().text), peek().pos);
}

// Reads one operand and advances past it. Unquoted identifiers other than null, true and false
// must name a field. The keywords and, or, not and is are refused, but a quoted name skips that
// check, so [and] can name a field.
FilterProgram::Operand FilterProgram::parseOperand() {
    Operand o;
    const Token t = peek();
    o.pos = t.pos;
    // Keeps the source text beside the parsed double. integral records whether the text is also a
    // whole qint64: "42" sets it, while "4.2" and "1e3" do not.
    auto number = [&](const QString& src) {
        o.kind = Operand::Number;
        o.text = src;
        bool ok = false;
        o.num = src.toDouble(&ok);
        if (!ok) fail(QStringLiteral("bad number '%1'").arg(src), t.pos);
        o.i = src.toLongLong(&o.integral);
    };
    switch (t.type) {
    case Token::Sign: {
        ++m_at;
        if (peek().type != Token::Number) fail(QStringLiteral("expected a number after '%1'").arg(t.text), peek().pos);
        // '+' is dropped and '-' is prepended to the number's text, so "- 5" with a space still
        // gives -5. The sign must be followed directly by a Number token.
        number((t.text == u"-" ? QStringLiteral("-") : QString()) + peek().text);
        ++m_at;
        return o;
    }
    case Token::Number:
        number(t.text);
        ++m_at;
        return o;
    case Token::String:
        o.kind = Operand::Text;
        o.text = t.text;
        ++m_at;
        return o;
    case Token::Ident:
        if (t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
            o.kind = Operand::Null;
            ++m_at;
            return o;
        }
        if (t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            o.kind = Operand::Bool;
            o.b = t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            ++m_at;
            return o;
        }
        for (const char* kw : {"and", "or", "not", "is"})
            if (t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("unexpected '%1'").arg(t.text), t.pos);
        [[fallthrough]];
    case Token::QuotedIdent: {
        // A negative index means no such field, which is reported with the name as written.
        const int f = m_ds->fieldIndex(t.text);
        if (f < 0) fail(QStringLiteral("unknown field '%1'").arg(t.text), t.pos);
        o.kind = Operand::Field;
        o.field = f;
        o.type = m_ds->field(f)->type();
        o.text = t.text;
        ++m_at;
        return o;
    }
    case Token::End: fail(QStringLiteral("incomplete condition"), t.pos);
    default: fail(QStringLiteral("unexpected '%1'").arg(t.text.isEmpty() ? QStringLiteral("(") : t.text), t.pos);
    }
}

// Builds a comparison node and folds what can be decided now. A constant on the left with a field
// on the right is swapped and the operator mirrored, so "5 < Qty" becomes "Qty > 5". After this
// step a field, if there is one, is always lhs.
std::unique_ptr<FilterProgram::Node> FilterProgram::makeCompare(Operand lhs, Op op, Operand rhs, int pos) {
    auto n = std::make_unique<Node>();
    if (lhs.kind != Operand::Field && rhs.kind == Operand::Field) {
        std::swap(lhs, rhs);
        switch (op) {
        case Op::Lt: op = Op::Gt; break;
        case Op::Gt: op = Op::Lt; break;
        case Op::Le: op = Op::Ge; break;
        case Op::Ge: op = Op::Le; break;
        default: break;
        }
    }
    n->op = op;
    // "= null" and "<> null" mean "is null" and "is not null".
    if (lhs.kind == Operand::Null || rhs.kind == Operand::Null) {
        if (lhs.kind == Operand::Field && (op == Op::Eq || op == Op::Ne)) {
            n->kind = Node::IsNull;
            n->field = lhs.field;
            n->value = op == Op::Ne;
        } else {
            n->kind = Node::Const;
            n->value = false;
        }
        return n;
    }
    // Two constants compare once, here. They compare numerically when both are numbers, otherwise
    // as case-insensitive text with booleans spelled true/false, so "'TRUE' = true" folds to true.
    if (lhs.kind != Operand::Field) {  // two constants
        n->kind = Node::Const;
        if (lhs.kind == Operand::Number && rhs.kind == Operand::Number) n->value = apply(op, cmp(lhs.num, rhs.num));
        else {
            auto text = [](const Operand& o) { return o.kind == Operand::Bool ? (o.b ? QStringLiteral("true") : QStringLiteral("false")) : o.text; };
            n->value = apply(op, QString::compare(text(lhs), text(rhs), Qt::CaseInsensitive));
        }
        return n;
    }
    n->kind = Node::Compare;
    n->field = lhs.field;
    n->type = lhs.type;
    // For two fields, both indexes and types are kept, and evalCompare chooses how to compare per
    // record.
    if (rhs.kind == Operand::Field) {
        n->mode = Mode::FieldField;
        n->field2 = rhs.field;
        n->type2 = rhs.type;
        return n;
    }
    const QString fieldName = lhs.text;
    // A text ending in '*' with = or <> is a prefix test on any field type, so "Name = 'Sm*'"
    // matches Smith. With other operators the '*' is an ordinary character.
    const bool prefix = rhs.kind == Operand::Text && (op == Op::Eq || op == Op::Ne) && rhs.text.endsWith(QLatin1Char('*'));
    if (prefix) {
        n->mode = Mode::TextPrefix;
        n->text = rhs.text.chopped(1);
        return n;
    }
    auto mismatch = [&](const QString& what) {
        fail(QStringLiteral("'%1' is not a valid %2 for field '%3'").arg(rhs.kind == Operand::Bool ? (rhs.b ? QStringLiteral("true") : QStringLiteral("false")) : rhs.text, what, fieldName), pos);
    };
    switch (lhs.type) {
    // A number against a text field keeps both its value and its source text. evalCompare can then
    // fall back to text when a cell does not read as a number.
    case FieldType::Text:
        if (rhs.kind == Operand::Number) {
            n->mode = Mode::TextNumber;
            n->d = rhs.num;
            n->text = rhs.text;
        } else {
            n->mode = Mode::Text;
            n->text = rhs.kind == Operand::Bool ? (rhs.b ? QStringLiteral("True") : QStringLiteral("False")) : rhs.text;
        }
        return n;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency: {
        // Numeric fields accept a number or a text that trims to one, such as ' 12 '. Booleans and
        // non-numeric texts are refused at compile time.
        QString src;
        if (rhs.kind == Operand::Number) src = rhs.text;
        else if (rhs.kind == Operand::Text) src = rhs.text.trimmed();
        else mismatch(QStringLiteral("number"));
        bool ok = false;
        const double d = src.toDouble(&ok);
        if (!ok) mismatch(QStringLiteral("number"));
        if (lhs.type == FieldType::Currency) {
            qint64 raw = 0;
            // A currency literal that parses exactly to units is compared as a qint64 with no
            // double rounding. Assuming four decimals, '1.25' gives 12500. Exponents are allowed
            // here.
            if (detail::parseDecimalUnits(src, Money::Decimals, true, &raw, nullptr)) {
                // An amount with more than four decimals is never equal to a stored one.
                qint64 exact = 0;
                // Parsing again at kMaxDecimals checks that the rounded units lose no nonzero
                // digit. So '1.25000' stays Raw, while '1.23456' falls to Double instead of
                // matching a stored 1.2346.
                if (!detail::parseDecimalUnits(src, kMaxDecimals, true, &exact, nullptr) ||
                    exact == raw * pow10(kMaxDecimals - Money::Decimals)) {
                    n->mode = Mode::Raw;
                    n->i = raw;
                    return n;
                }
            }
            n->mode = Mode::Double;
            n->d = d;
            return n;
        }
        bool integral = false;
        const qint64 i = src.toLongLong(&integral);
        // Integer fields with a whole literal compare as qint64. Float fields, and literals like
        // 2.5, compare as doubles.
        if (lhs.type != FieldType::Float && integral) {
            n->mode = Mode::Int;
            n->i = i;
        } else {
            n->mode = Mode::Double;
            n->d = d;
        }
        return n;
    }
    // Date and date-time literals must be quoted texts that parse. A bare number is refused as a
    // mismatch.
    case FieldType::Date:
        if (rhs.kind != Operand::Text) mismatch(QStringLiteral("date"));
        n->date = parseDate(rhs.text);
        if (!n->date.isValid()) mismatch(QStringLiteral("date"));
        n->mode = Mode::Date;
        return n;
    case FieldType::DateTime:
        if (rhs.kind != Operand::Text) mismatch(QStringLiteral("date and time"));
        n->dateTime = parseDateTime(rhs.text);
        if (!n->dateTime.isValid()) mismatch(QStringLiteral("date and time"));
        n->mode = Mode::DateTime;
        return n;
    // Accepts true/false, any number (nonzero means true) or a text parseBool accepts. The value
    // is stored as 0 or 1 in i so cmp can order false before true.
    case FieldType::Boolean: {
        bool b = false;
        if (rhs.kind == Operand::Bool) b = rhs.b;
        else if (rhs.kind == Operand::Number) b = rhs.num != 0;
        else if (!parseBool(rhs.text, &b)) mismatch(QStringLiteral("boolean value"));
        n->mode = Mode::Bool;
        n->i = b ? 1 : 0;
        return n;
    }
    }
    // Reached only for a field type not listed above. The node is then a Compare left in the
    // default Text mode.
    return n;
}

// Evaluated once per record. And and Or short-circuit, so the right side is skipped when the left
// already decides.
bool FilterProgram::evalNode(const ClientDataSet& ds, int rec, const Node* n) const {
    switch (n->kind) {
    case Node::And: return evalNode(ds, rec, n->a.get()) && evalNode(ds, rec, n->b.get());
    case Node::Or: return evalNode(ds, rec, n->a.get()) || evalNode(ds, rec, n->b.get());
    case Node::Not: return !evalNode(ds, rec, n->a.get());
    case Node::Const: return n->value;
    case Node::IsNull: return ds.cell(rec, n->field).isValid() == n->value;
    case Node::Compare: return evalCompare(ds, rec, n);
    }
    return false;
}

// A null cell fails every comparison, <> included, so "Qty <> 5" also drops records where Qty is
// null.
bool FilterProgram::evalCompare(const ClientDataSet& ds, int rec, const Node* n) const {
    const QVariant& v = ds.cell(rec, n->field);
    if (!v.isValid()) return false;  // a null satisfies no comparison; "is null" finds it
    if (n->mode == Mode::TextPrefix) {
        // Stored strings are tested as they are. Other values are first turned into the field's
        // plain text, so "Qty = '1*'" matches 1, 10 and 150.
        const bool starts = v.typeId() == QMetaType::QString
                                ? strOf(v).startsWith(n->text, Qt::CaseInsensitive)
                                : ds.m_fields[size_t(n->field)]->plainText(v).startsWith(n->text, Qt::CaseInsensitive);
        return n->op == Op::Eq ? starts : !starts;
    }
    if (n->mode == Mode::FieldField) {
        const QVariant& w = ds.cell(rec, n->field2);
        if (!w.isValid()) return false;
        // Same-typed fields compare by stored value, and mixed numeric types through doubles.
        // Anything else, or a value that fails to convert, compares by plain text,
        // case-insensitively.
        if (n->type == n->type2) return apply(n->op, compareStored(n->type, v, w));
        if (isNumericType(n->type) && isNumericType(n->type2)) {
            bool ok1 = false, ok2 = false;
            const double x = storedToDouble(n->type, v, &ok1), y = storedToDouble(n->type2, w, &ok2);
            if (ok1 && ok2) return apply(n->op, cmp(x, y));
        }
        const QString a = ds.m_fields[size_t(n->field)]->plainText(v), b = ds.m_fields[size_t(n->field2)]->plainText(w);
        return apply(n->op, QString::compare(a, b, Qt::CaseInsensitive));
    }
    if (!isCanonical(n->type, v)) {
        // A value kept as typed (not converted): compare as texts with the literal's source text.
        const QString lit = n->mode == Mode::Text || n->mode == Mode::TextNumber ? n->text : QString();
        return apply(n->op, QString::compare(textOfAny(v), lit, Qt::CaseInsensitive));
    }
    switch (n->mode) {
    case Mode::Text: return apply(n->op, QString::compare(strOf(v), n->text, Qt::CaseInsensitive));
    // A cell that trims to a number compares numerically, so ' 9 ' < 10 holds. Otherwise the cell
    // compares as text with the literal's source text.
    case Mode::TextNumber: {
        bool ok = false;
        const double d = strOf(v).trimmed().toDouble(&ok);
        if (ok) return apply(n->op, cmp(d, n->d));
        return apply(n->op, QString::compare(strOf(v), n->text, Qt::CaseInsensitive));
    }
    // The stored value is read as a qint64 and compared with the literal's integer or units.
    case Mode::Int: return apply(n->op, cmp(i64Of(v), n->i));
    case Mode::Raw: return apply(n->op, cmp(i64Of(v), n->i));
    case Mode::Double: {
        bool ok = false;
        const double d = storedToDouble(n->type, v, &ok);
        return apply(n->op, cmp(d, n->d));
    }
    case Mode::Date: return apply(n->op, cmp(v.toDate(), n->date));
    case Mode::DateTime: return apply(n->op, cmp(v.toDateTime(), n->dateTime));
    // Booleans become 0 or 1, so true > false holds.
    case Mode::Bool: return apply(n->op, cmp(qint64(v.toBool() ? 1 : 0), n->i));
    default: return false;
    }
}

}  // namespace arap
