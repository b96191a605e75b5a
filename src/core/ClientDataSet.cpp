// ClientDataSet: rows, cursor, filters, sorting, editing and the selection list.

#include "core/ClientDataSet.h"

#include "core/Money.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace arap {

DataSetError::DataSetError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

const QVariant kNull;

int canonicalType(FieldType t) {
    switch (t) {
    case FieldType::Text: return QMetaType::QString;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Currency: return QMetaType::LongLong;
    case FieldType::Float: return QMetaType::Double;
    case FieldType::Date: return QMetaType::QDate;
    case FieldType::DateTime: return QMetaType::QDateTime;
    case FieldType::Boolean: return QMetaType::Bool;
    }
    return QMetaType::QString;
}

bool isCanonical(FieldType t, const QVariant& v) { return !v.isValid() || v.typeId() == canonicalType(t); }

bool isNumericType(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Float || t == FieldType::Currency;
}

bool isIntegralId(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool isFloatId(int id) { return id == QMetaType::Double || id == QMetaType::Float; }

// Direct views of the canonical payloads, without copies.
inline const QString& strOf(const QVariant& v) { return *static_cast<const QString*>(v.constData()); }
inline qint64 i64Of(const QVariant& v) { return *static_cast<const qint64*>(v.constData()); }
inline double dblOf(const QVariant& v) { return *static_cast<const double*>(v.constData()); }

QString textOfAny(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

QDate parseDate(const QString& text) {
    const QString t = text.trimmed();
    static const char* const formats[] = {"yyyy-MM-dd", "yyyy-M-d", "yyyy/MM/dd", "yyyy/M/d", "yyyyMMdd"};
    for (const char* f : formats) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) return d;
    }
    // A date-time text gives its date.
    const int space = t.indexOf(QLatin1Char(' '));
    if (space > 0) return QDate::fromString(t.left(space), QStringLiteral("yyyy-MM-dd"));
    return QDate();
}

QDateTime parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    static const char* const formats[] = {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm",
                                          "yyyy-MM-ddThh:mm:ss", "yyyy/MM/dd hh:mm:ss", "yyyy-M-d h:m:s"};
    for (const char* f : formats) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid()) return d;
    }
    const QDate d = parseDate(t);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

bool parseBool(const QString& text, bool* out) {
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"y" || t == u"yes" || t == u"1") *out = true;
    else if (t == u"false" || t == u"f" || t == u"n" || t == u"no" || t == u"0") *out = false;
    else return false;
    return true;
}

// Converts a value to the stored form of a field. currencyRaw: a qint64 given for a currency field
// is already in ten-thousandths (the packet's form); otherwise numbers are whole units.
bool convertValue(FieldType t, int size, const QString& name, const QVariant& in, bool currencyRaw, QVariant* out,
                  QString* err) {
    if (!in.isValid()) {
        *out = QVariant();
        return true;
    }
    const int id = in.typeId();
    const bool isText = id == QMetaType::QString;
    const QString text = isText ? in.toString().trimmed() : QString();
    auto fail = [&](const QString& what) {
        *err = QStringLiteral("'%1' is not a valid %2 for field '%3'").arg(textOfAny(in), what, name);
        return false;
    };
    if (t != FieldType::Text && isText && text.isEmpty()) {
        *out = QVariant();  // an emptied numeric or date cell is null
        return true;
    }
    switch (t) {
    case FieldType::Text: {
        QString s = isText ? in.toString() : textOfAny(in);
        if (size > 0 && s.size() > size) s.truncate(size);
        *out = s;
        return true;
    }
    case FieldType::SmallInt:
    case FieldType::Integer: {
        qint64 v = 0;
        bool ok = true;
        if (isText) v = text.toLongLong(&ok);
        else if (isIntegralId(id)) v = in.toLongLong();
        else if (isFloatId(id)) {
            const double d = in.toDouble();
            ok = std::isfinite(d) && std::fabs(d) < 9.2e18;
            if (ok) v = std::llround(d);
        } else if (id == QMetaType::Bool) v = in.toBool() ? 1 : 0;
        else ok = false;
        if (!ok) return fail(QStringLiteral("integer value"));
        if (t == FieldType::SmallInt && (v < -32768 || v > 32767)) {
            *err = QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is -32768 to 32767")
                       .arg(v)
                       .arg(name);
            return false;
        }
        *out = QVariant::fromValue<qint64>(v);
        return true;
    }
    case FieldType::Float: {
        double d = 0;
        bool ok = true;
        if (isText) d = text.toDouble(&ok);
        else if (isIntegralId(id) || isFloatId(id)) d = in.toDouble();
        else if (id == QMetaType::Bool) d = in.toBool() ? 1 : 0;
        else ok = false;
        if (!ok || !std::isfinite(d)) return fail(QStringLiteral("floating point value"));
        *out = d;
        return true;
    }
    case FieldType::Currency: {
        bool ok = true;
        qint64 raw = 0;
        if (id == QMetaType::LongLong && currencyRaw) raw = in.toLongLong();
        else if (isText) raw = Money::parse(text, &ok).raw();
        else if (isIntegralId(id)) {
            const qint64 units = in.toLongLong();
            ok = units > -922337203685477LL && units < 922337203685477LL;
            if (ok) raw = units * Money::Scale;
        } else if (isFloatId(id)) raw = Money::fromDouble(in.toDouble(), &ok).raw();
        else ok = false;
        if (!ok) return fail(QStringLiteral("floating point value"));
        *out = QVariant::fromValue<qint64>(raw);
        return true;
    }
    case FieldType::Date: {
        QDate d;
        if (id == QMetaType::QDate) d = in.toDate();
        else if (id == QMetaType::QDateTime) d = in.toDateTime().date();
        else if (isText) d = parseDate(text);
        if (!d.isValid()) return fail(QStringLiteral("date"));
        *out = d;
        return true;
    }
    case FieldType::DateTime: {
        QDateTime d;
        if (id == QMetaType::QDateTime) d = in.toDateTime();
        else if (id == QMetaType::QDate) d = QDateTime(in.toDate(), QTime(0, 0));
        else if (isText) d = parseDateTime(text);
        if (!d.isValid()) return fail(QStringLiteral("date and time"));
        *out = d;
        return true;
    }
    case FieldType::Boolean: {
        bool b = false;
        bool ok = true;
        if (id == QMetaType::Bool) b = in.toBool();
        else if (isIntegralId(id) || isFloatId(id)) b = in.toDouble() != 0;
        else if (isText) ok = parseBool(text, &b);
        else ok = false;
        if (!ok) return fail(QStringLiteral("boolean value"));
        *out = b;
        return true;
    }
    }
    return false;
}

// ---- reading stored values in other forms ----------------------------------------------------

double storedToDouble(FieldType t, const QVariant& v, bool* ok) {
    *ok = true;
    if (!v.isValid()) return 0;
    const int id = v.typeId();
    if (t == FieldType::Currency && id == QMetaType::LongLong) return double(i64Of(v)) / double(Money::Scale);
    if (isIntegralId(id) || isFloatId(id)) return v.toDouble();
    if (id == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (id == QMetaType::QString) {
        const QString s = strOf(v).trimmed();
        if (s.isEmpty()) return 0;
        const double d = s.toDouble(ok);
        return *ok ? d : 0;
    }
    *ok = false;
    return 0;
}

qint64 storedToRaw(FieldType t, const QVariant& v, bool* ok) {
    *ok = true;
    if (!v.isValid()) return 0;
    const int id = v.typeId();
    if (t == FieldType::Currency && id == QMetaType::LongLong) return i64Of(v);
    if (isIntegralId(id)) return v.toLongLong() * Money::Scale;
    if (isFloatId(id)) return Money::fromDouble(v.toDouble(), ok).raw();
    if (id == QMetaType::Bool) return v.toBool() ? Money::Scale : 0;
    if (id == QMetaType::QString) {
        const QString s = strOf(v).trimmed();
        if (s.isEmpty()) return 0;
        return Money::parse(s, ok).raw();
    }
    *ok = false;
    return 0;
}

qint64 storedToInteger(FieldType t, const QVariant& v, bool* ok) {
    *ok = true;
    if (!v.isValid()) return 0;
    const int id = v.typeId();
    if (t == FieldType::Currency && id == QMetaType::LongLong) return Money::fromRaw(i64Of(v)).rounded(0).raw() / Money::Scale;
    if (isIntegralId(id)) return v.toLongLong();
    if (id == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (isFloatId(id) || id == QMetaType::QString) {
        double d = 0;
        if (id == QMetaType::QString) {
            const QString s = strOf(v).trimmed();
            if (s.isEmpty()) return 0;
            bool intOk = false;
            const qint64 i = s.toLongLong(&intOk);
            if (intOk) return i;
            d = s.toDouble(ok);
        } else {
            d = v.toDouble();
        }
        if (!*ok || !std::isfinite(d) || std::fabs(d) >= 9.2e18) {
            *ok = false;
            return 0;
        }
        return std::llround(d);
    }
    *ok = false;
    return 0;
}

QVariant userForm(FieldType t, const QVariant& stored) {
    if (t == FieldType::Currency && stored.typeId() == QMetaType::LongLong)
        return double(i64Of(stored)) / double(Money::Scale);
    return stored;
}

// Orders two non-null stored values of one field type (texts without regard to case).
int compareStored(FieldType t, const QVariant& a, const QVariant& b) {
    const int want = canonicalType(t);
    if (a.typeId() == want && b.typeId() == want) {
        switch (t) {
        case FieldType::Text: return QString::compare(strOf(a), strOf(b), Qt::CaseInsensitive);
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Currency: {
            const qint64 x = i64Of(a), y = i64Of(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case FieldType::Float: {
            const double x = dblOf(a), y = dblOf(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case FieldType::Date: {
            const QDate x = a.toDate(), y = b.toDate();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case FieldType::DateTime: {
            const QDateTime x = a.toDateTime(), y = b.toDateTime();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case FieldType::Boolean: return int(a.toBool()) - int(b.toBool());
        }
    }
    // A value kept as typed (refused conversion): compare as texts.
    return QString::compare(textOfAny(a), textOfAny(b), Qt::CaseInsensitive);
}

// ---- number pictures -------------------------------------------------------------------------

constexpr int kMaxDecimals = 18;

qint64 pow10(int n) {
    qint64 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

detail::NumberSection parseSection(const QString& s, bool* hasPlaceholder) {
    detail::NumberSection sec;
    bool seen = false, inDec = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            const int end = s.indexOf(c, i + 1);
            const QString lit = s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
            (seen ? sec.suffix : sec.prefix) += lit;
            i = end < 0 ? s.size() : end;
        } else if (c == u'0' || c == u'#') {
            seen = true;
            if (inDec) {
                if (sec.maxDec < kMaxDecimals) ++sec.maxDec;
                if (c == u'0') sec.minDec = sec.maxDec;
            } else if (c == u'0') {
                ++sec.minInt;
            }
        } else if (c == u'.' && !inDec) {
            inDec = true;
            seen = true;
        } else if (c == u',' && !inDec) {
            sec.group = true;
        } else {
            (seen ? sec.suffix : sec.prefix) += c;
        }
    }
    *hasPlaceholder = seen;
    return sec;
}

detail::NumberPicture parsePicture(const QString& format) {
    detail::NumberPicture pic;
    QStringList parts;
    QString cur;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts << cur;
    for (int i = 0; i < parts.size() && i < 3; ++i) {
        bool placeholder = false;
        pic.sections[i] = parseSection(parts[i], &placeholder);
        if (i == 0) pic.valid = placeholder;
        pic.count = i + 1;
    }
    return pic;
}

// The value at `scale` decimals as an integer, rounded half away from zero; false when it cannot.
bool unitsAt(FieldType t, const QVariant& v, int scale, qint64* units) {
    const int id = v.typeId();
    if (t == FieldType::Currency && id == QMetaType::LongLong) {
        const qint64 raw = i64Of(v);
        if (scale >= Money::Decimals) {
            return !__builtin_mul_overflow(raw, pow10(scale - Money::Decimals), units);
        }
        const qint64 p = pow10(Money::Decimals - scale);
        qint64 q = raw / p;
        const qint64 rem = raw % p;
        if (2 * (rem < 0 ? -rem : rem) >= p) q += raw < 0 ? -1 : 1;
        *units = q;
        return true;
    }
    if (isIntegralId(id)) return !__builtin_mul_overflow(v.toLongLong(), pow10(scale), units);
    if (isFloatId(id)) {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return false;
        return detail::parseDecimalUnits(detail::shortestFixedText(d), scale, false, units, nullptr);
    }
    if (id == QMetaType::QString) return detail::parseDecimalUnits(strOf(v).trimmed(), scale, true, units, nullptr);
    return false;
}

QString applySection(const detail::NumberSection& s, qint64 units, int scale, bool minus) {
    const quint64 a = units < 0 ? quint64(-(units + 1)) + 1 : quint64(units);
    const quint64 p = quint64(pow10(scale));
    const quint64 ip = a / p, fp = a % p;
    QString frac = scale > 0 ? QString::number(fp).rightJustified(scale, QLatin1Char('0')) : QString();
    while (frac.size() > s.minDec && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    QString ints = ip ? QString::number(ip) : QString();
    if (ints.size() < s.minInt) ints = ints.rightJustified(s.minInt, QLatin1Char('0'));
    if (s.group)
        for (int i = ints.size() - 3; i > 0; i -= 3) ints.insert(i, QLatin1Char(','));
    QString out;
    out.reserve(s.prefix.size() + ints.size() + frac.size() + s.suffix.size() + 2);
    if (minus) out += QLatin1Char('-');
    out += s.prefix;
    out += ints;
    if (!frac.isEmpty()) {
        out += QLatin1Char('.');
        out += frac;
    }
    out += s.suffix;
    return out;
}

// Formats a number by a picture; a null QString when the value does not fit.
QString formatNumber(const detail::NumberPicture& pic, FieldType t, const QVariant& v) {
    bool ok = false;
    const double approx = storedToDouble(t, v, &ok);
    if (!ok) return QString();
    int section = 0;
    if (approx < 0 && pic.count >= 2) section = 1;
    else if (approx == 0 && pic.count >= 3) section = 2;
    const detail::NumberSection& s = pic.sections[section];
    qint64 units = 0;
    if (!unitsAt(t, v, s.maxDec, &units)) return QString();
    if (section == 1 && units < 0) units = -units;
    return applySection(s, units, s.maxDec, section == 0 && units < 0);
}

// A date picture such as "yyyy-mm-dd hh:nn:ss" ("m" months, "mm" after an hour or "nn" minutes)
// in Qt's notation.
QString qtDateFormat(const QString& f) {
    QString out;
    bool afterHour = false;
    for (int i = 0; i < f.size();) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        int n = 1;
        while (i + n < f.size() && f[i + n].toLower() == lc) ++n;
        if (c == u'"' || c == u'\'') {
            const int end = f.indexOf(c, i + 1);
            const QString lit = f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            out += QLatin1Char('\'') + QString(lit).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            i += 5;
            continue;
        }
        if (lc == u'y') out += n <= 2 ? QLatin1String("yy") : QLatin1String("yyyy");
        else if (lc == u'm') out += QString(qMin(n, afterHour ? 2 : 4), afterHour ? QLatin1Char('m') : QLatin1Char('M'));
        else if (lc == u'n') out += QString(qMin(n, 2), QLatin1Char('m'));
        else if (lc == u'd') out += QString(qMin(n, 4), QLatin1Char('d'));
        else if (lc == u'h') out += QString(qMin(n, 2), QLatin1Char('h'));
        else if (lc == u's') out += QString(qMin(n, 2), QLatin1Char('s'));
        else if (lc == u'z') out += QLatin1String("zzz");
        else if (c.isLetter()) out += QLatin1Char('\'') + QString(n, c) + QLatin1Char('\'');
        else out += QString(n, c);
        if (lc == u'h') afterHour = true;
        else if (lc != u'm' && c.isLetter()) afterHour = false;
        if (lc == u'm' && afterHour) afterHour = false;
        i += n;
    }
    return out;
}

int defaultWidth(FieldType t, int size) {
    switch (t) {
    case FieldType::Text: return size > 0 ? qMin(size, 40) : 20;
    case FieldType::SmallInt: return 6;
    case FieldType::Integer: return 11;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Date: return 10;
    case FieldType::DateTime: return 19;
    case FieldType::Boolean: return 5;
    }
    return 10;
}

}  // namespace

// ================================================================================================
// Filter text: a small expression language compiled once against the dataset's fields.

// A compiled filter text; evaluated once per record.
class FilterProgram {
public:
    static std::shared_ptr<FilterProgram> compile(const QString& text, const ClientDataSet& ds, QString* error);
    bool eval(const ClientDataSet& ds, int rec) const { return evalNode(ds, rec, m_root.get()); }

private:
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
    enum class Mode {
        Text,          // text field against a text
        TextPrefix,    // any field's plain text begins with the text (= and <> only)
        TextNumber,    // text field against a number: numerically when the field reads as one
        Int,           // integer field against an integral number
        Double,        // numeric field against a number
        Raw,           // currency field against an exact amount
        Date,
        DateTime,
        Bool,
        FieldField,    // two fields
    };
    struct Node {
        enum Kind { And, Or, Not, Const, IsNull, Compare } kind = Const;
        std::unique_ptr<Node> a, b;
        bool value = false;  // Const; IsNull: true for "is not null"
        int field = -1, field2 = -1;
        FieldType type = FieldType::Text, type2 = FieldType::Text;
        Op op = Op::Eq;
        Mode mode = Mode::Text;
        QString text;
        qint64 i = 0;
        double d = 0;
        QDate date;
        QDateTime dateTime;
    };
    struct Token {
        enum Type { End, Ident, QuotedIdent, String, Number, Oper, LParen, RParen, Sign } type = End;
        QString text;
        int pos = 0;
    };
    struct Operand {
        enum Kind { Field, Text, Number, Bool, Null } kind = Null;
        int field = -1;
        FieldType type = FieldType::Text;
        QString text;  // texts; a number's source text
        double num = 0;
        bool integral = false;
        qint64 i = 0;
        bool b = false;
        int pos = 0;
    };
    struct Failure {
        QString message;
    };

    // parsing
    const ClientDataSet* m_ds = nullptr;
    QVector<Token> m_tokens;
    int m_at = 0;
    std::unique_ptr<Node> m_root;

    void tokenize(const QString& s);
    const Token& peek() const { return m_tokens[m_at]; }
    bool peekKeyword(const char* kw) const {
        return peek().type == Token::Ident && peek().text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void fail(const QString& what, int pos) const;
    std::unique_ptr<Node> parseOr();
    std::unique_ptr<Node> parseAnd();
    std::unique_ptr<Node> parseNot();
    std::unique_ptr<Node> parsePrimary();
    Operand parseOperand();
    std::unique_ptr<Node> makeCompare(Operand lhs, Op op, Operand rhs, int pos);

    static bool apply(Op op, int c) {
        switch (op) {
        case Op::Eq: return c == 0;
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Gt: return c > 0;
        case Op::Le: return c <= 0;
        case Op::Ge: return c >= 0;
        }
        return false;
    }
    template <typename T>
    static int cmp(const T& x, const T& y) {
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    bool evalNode(const ClientDataSet& ds, int rec, const Node* n) const;
    bool evalCompare(const ClientDataSet& ds, int rec, const Node* n) const;
};

void FilterProgram::fail(const QString& what, int pos) const {
    throw Failure{QStringLiteral("%1 at position %2").arg(what).arg(pos + 1)};
}

void FilterProgram::tokenize(const QString& s) {
    int i = 0;
    const int n = s.size();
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
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                int k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit()) ++k;
                    j = k;
                }
            }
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
            i += op.size();
        } else {
            fail(QStringLiteral("unexpected character '%1'").arg(c), i);
        }
        m_tokens.append(t);
    }
    Token end;
    end.pos = n;
    m_tokens.append(end);
}

std::shared_ptr<FilterProgram> FilterProgram::compile(const QString& text, const ClientDataSet& ds, QString* error) {
    auto prog = std::make_shared<FilterProgram>();
    prog->m_ds = &ds;
    try {
        prog->tokenize(text);
        prog->m_root = prog->parseOr();
        if (prog->peek().type != Token::End) prog->fail(QStringLiteral("unexpected '%1'").arg(prog->peek().text), prog->peek().pos);
    } catch (const Failure& f) {
        *error = QStringLiteral("Filter \"%1\": %2").arg(text, f.message);
        return nullptr;
    }
    prog->m_tokens.clear();
    prog->m_ds = nullptr;
    return prog;
}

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
            n->value = negate;
        } else {
            n->kind = Node::Const;
            n->value = (lhs.kind == Operand::Null) != negate;
        }
        return n;
    }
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
    if (lhs.kind == Operand::Field && lhs.type == FieldType::Boolean) {
        Operand t;
        t.kind = Operand::Bool;
        t.b = true;
        return makeCompare(std::move(lhs), Op::Eq, std::move(t), pos);
    }
    if (peek().type == Token::End) fail(QStringLiteral("incomplete condition"), peek().pos);
    fail(QStringLiteral("expected a comparison before '%1'").arg(peek().text), peek().pos);
}

FilterProgram::Operand FilterProgram::parseOperand() {
    Operand o;
    const Token t = peek();
    o.pos = t.pos;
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
    if (rhs.kind == Operand::Field) {
        n->mode = Mode::FieldField;
        n->field2 = rhs.field;
        n->type2 = rhs.type;
        return n;
    }
    const QString fieldName = lhs.text;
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
        QString src;
        if (rhs.kind == Operand::Number) src = rhs.text;
        else if (rhs.kind == Operand::Text) src = rhs.text.trimmed();
        else mismatch(QStringLiteral("number"));
        bool ok = false;
        const double d = src.toDouble(&ok);
        if (!ok) mismatch(QStringLiteral("number"));
        if (lhs.type == FieldType::Currency) {
            qint64 raw = 0;
            if (detail::parseDecimalUnits(src, Money::Decimals, true, &raw, nullptr)) {
                // An amount with more than four decimals is never equal to a stored one.
                qint64 exact = 0;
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
        if (lhs.type != FieldType::Float && integral) {
            n->mode = Mode::Int;
            n->i = i;
        } else {
            n->mode = Mode::Double;
            n->d = d;
        }
        return n;
    }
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
    return n;
}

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

bool FilterProgram::evalCompare(const ClientDataSet& ds, int rec, const Node* n) const {
    const QVariant& v = ds.cell(rec, n->field);
    if (!v.isValid()) return false;  // a null satisfies no comparison; "is null" finds it
    if (n->mode == Mode::TextPrefix) {
        const bool starts = v.typeId() == QMetaType::QString
                                ? strOf(v).startsWith(n->text, Qt::CaseInsensitive)
                                : ds.m_fields[size_t(n->field)]->plainText(v).startsWith(n->text, Qt::CaseInsensitive);
        return n->op == Op::Eq ? starts : !starts;
    }
    if (n->mode == Mode::FieldField) {
        const QVariant& w = ds.cell(rec, n->field2);
        if (!w.isValid()) return false;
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
    case Mode::TextNumber: {
        bool ok = false;
        const double d = strOf(v).trimmed().toDouble(&ok);
        if (ok) return apply(n->op, cmp(d, n->d));
        return apply(n->op, QString::compare(strOf(v), n->text, Qt::CaseInsensitive));
    }
    case Mode::Int: return apply(n->op, cmp(i64Of(v), n->i));
    case Mode::Raw: return apply(n->op, cmp(i64Of(v), n->i));
    case Mode::Double: {
        bool ok = false;
        const double d = storedToDouble(n->type, v, &ok);
        return apply(n->op, cmp(d, n->d));
    }
    case Mode::Date: return apply(n->op, cmp(v.toDate(), n->date));
    case Mode::DateTime: return apply(n->op, cmp(v.toDateTime(), n->dateTime));
    case Mode::Bool: return apply(n->op, cmp(qint64(v.toBool() ? 1 : 0), n->i));
    default: return false;
    }
}

// ================================================================================================
// Field

Field::Field(ClientDataSet* owner, int index, const FieldDef& def)
    : m_owner(owner), m_index(index), m_name(def.name), m_type(def.type), m_size(def.size),
      m_width(defaultWidth(def.type, def.size)) {}

bool Field::isNumeric() const { return isNumericType(m_type); }

void Field::changed() {
    if (m_owner) m_owner->fieldAttributeChanged(m_index);
}

void Field::setDisplayLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    changed();
}

void Field::setDisplayWidth(int chars) {
    if (chars == m_width) return;
    m_width = chars;
    changed();
}

void Field::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    changed();
}

void Field::setReadOnly(bool readOnly) {
    if (readOnly == m_readOnly) return;
    m_readOnly = readOnly;
    changed();
}

void Field::setDisplayFormat(const QString& format) {
    if (format == m_format) return;
    m_format = format;
    m_picture = detail::NumberPicture();
    m_dateFormat.clear();
    m_boolTexts.clear();
    if (!format.isEmpty()) {
        if (isNumeric()) m_picture = parsePicture(format);
        else if (m_type == FieldType::Date || m_type == FieldType::DateTime) m_dateFormat = qtDateFormat(format);
        else if (m_type == FieldType::Boolean) m_boolTexts = format.split(QLatin1Char(';'));
    }
    changed();
}

QString Field::plainText(const QVariant& v) const {
    if (!v.isValid()) return QString();
    if (!isCanonical(m_type, v)) return textOfAny(v);
    switch (m_type) {
    case FieldType::Text: return strOf(v);
    case FieldType::SmallInt:
    case FieldType::Integer: return QString::number(i64Of(v));
    case FieldType::Float: return QString::number(dblOf(v), 'g', 15);
    case FieldType::Currency: return Money::fromRaw(i64Of(v)).toSqlLiteral();
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Boolean: return textOfAny(v);
    }
    return QString();
}

QString Field::displayText(const QVariant& v) const {
    if (!v.isValid()) return QString();
    if (m_picture.valid && isCanonical(m_type, v)) {
        const QString s = formatNumber(m_picture, m_type, v);
        if (!s.isNull()) return s;
    } else if (!m_dateFormat.isEmpty() && isCanonical(m_type, v)) {
        return m_type == FieldType::Date ? v.toDate().toString(m_dateFormat) : v.toDateTime().toString(m_dateFormat);
    } else if (!m_boolTexts.isEmpty() && v.typeId() == QMetaType::Bool) {
        return v.toBool() ? m_boolTexts.value(0) : m_boolTexts.value(1);
    }
    return plainText(v);
}

// ================================================================================================
// ClientDataSet

ClientDataSet::ClientDataSet(QObject* parent) : QObject(parent) {}

ClientDataSet::~ClientDataSet() = default;

// ---- fields ------------------------------------------------------------------------------------

Field* ClientDataSet::field(int index) {
    if (index < 0 || index >= fieldCount()) throw DataSetError(QStringLiteral("Field index %1 out of range").arg(index));
    return m_fields[size_t(index)].get();
}

const Field* ClientDataSet::field(int index) const { return const_cast<ClientDataSet*>(this)->field(index); }

Field* ClientDataSet::fieldByName(const QString& name) {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

const Field* ClientDataSet::fieldByName(const QString& name) const {
    return const_cast<ClientDataSet*>(this)->fieldByName(name);
}

int ClientDataSet::fieldIndex(const QString& name) const { return m_fieldIndex.value(name.toLower(), -1); }

QStringList ClientDataSet::fieldNames() const {
    QStringList names;
    for (const auto& f : m_fields) names << f->name();
    return names;
}

QVector<FieldDef> ClientDataSet::fieldDefs() const {
    QVector<FieldDef> defs;
    for (const auto& f : m_fields) defs.append({f->name(), f->type(), f->size()});
    return defs;
}

int ClientDataSet::resolve(const FieldRef& f) const {
    if (f.m_byName) {
        const int i = fieldIndex(f.m_name);
        if (i < 0) throw DataSetError(QStringLiteral("Field '%1' not found").arg(f.m_name));
        return i;
    }
    if (f.m_index < 0 || f.m_index >= fieldCount())
        throw DataSetError(QStringLiteral("Field index %1 out of range").arg(f.m_index));
    return f.m_index;
}

void ClientDataSet::setFields(const QVector<FieldDef>& defs) {
    m_fields.clear();
    m_fieldIndex.clear();
    for (int i = 0; i < defs.size(); ++i) {
        m_fields.push_back(std::unique_ptr<Field>(new Field(this, i, defs[i])));
        const QString key = defs[i].name.toLower();
        if (!m_fieldIndex.contains(key)) m_fieldIndex.insert(key, i);  // the first of equal names wins
    }
}

void ClientDataSet::defineFields(const QVector<FieldDef>& defs) {
    beginReset();
    discardEdit();
    dropRows();
    setFields(defs);
    m_declared = !defs.isEmpty();
    m_program.reset();
    m_sortField = -1;
    const bool wasActive = isActive();
    m_state = DataSetState::Inactive;
    endReset();
    if (wasActive) Q_EMIT stateChanged(m_state);
    if (wasActive) notifyCursorMoved();
}

void ClientDataSet::fieldAttributeChanged(int index) {
    if (!quiet()) Q_EMIT fieldChanged(index);
}

// ---- opening -----------------------------------------------------------------------------------

bool ClientDataSet::createDataSet() {
    if (m_fields.empty()) return refuse(QStringLiteral("Cannot create a dataset without fields"));
    return openWith(fieldDefs(), {}, nullptr, /*sameLayout=*/true, false);
}

bool ClientDataSet::loadPacket(const ResultSet& rs, LoadMode mode) {
    QVector<PacketRow> rows = rs.rows;  // shares the rows until one is changed
    return openWith(rs.columns, std::move(rows), nullptr, false, mode == ClearFilter);
}

bool ClientDataSet::loadPacket(ResultSet&& rs, LoadMode mode) {
    return openWith(rs.columns, std::move(rs.rows), nullptr, false, mode == ClearFilter);
}

void ClientDataSet::copyFrom(const ClientDataSet& other) {
    if (&other == this) return;
    ResultSet rs = other.toResultSet(false);
    openWith(rs.columns, std::move(rs.rows), &other, false, false);
}

ResultSet ClientDataSet::toResultSet(bool visibleOnly) const {
    ResultSet rs;
    rs.columns = fieldDefs();
    const QVector<int>& order = visibleOnly ? m_view : m_natural;
    rs.rows.reserve(order.size());
    const int pending = m_state == DataSetState::Insert ? m_editRec : -1;
    for (int rec : order) {
        if (rec == pending) continue;
        PacketRow row = m_recs[size_t(rec)].values;
        if (row.size() != fieldCount()) row.resize(fieldCount());
        rs.rows.append(row);
    }
    return rs;
}

bool ClientDataSet::openWith(const QVector<PacketColumn>& columns, QVector<PacketRow>&& rows,
                             const ClientDataSet* from, bool sameLayout, bool clearFilter) {
    // Which packet column feeds each field.
    QVector<int> map;
    bool identity = true;
    if (m_declared) {
        map.resize(fieldCount());
        for (int f = 0; f < fieldCount(); ++f) {
            int c = -1;
            for (int i = 0; i < columns.size() && c < 0; ++i)
                if (columns[i].name.compare(m_fields[size_t(f)]->name(), Qt::CaseInsensitive) == 0) c = i;
            if (c < 0)
                return refuse(QStringLiteral("Field '%1' not found in the data packet").arg(m_fields[size_t(f)]->name()));
            map[f] = c;
            if (c != f) identity = false;
        }
        if (columns.size() != fieldCount()) identity = false;
    }

    const bool wasActive = isActive();
    beginReset();
    discardEdit();
    dropRows();
    if (!m_declared && !sameLayout) {
        setFields(columns);
        if (from) {
            for (int f = 0; f < fieldCount() && f < from->fieldCount(); ++f) {
                Field& mine = *m_fields[size_t(f)];
                const Field& theirs = *from->m_fields[size_t(f)];
                mine.m_label = theirs.m_label;
                mine.m_width = theirs.m_width;
                mine.m_visible = theirs.m_visible;
                mine.m_readOnly = theirs.m_readOnly;
                mine.m_format = theirs.m_format;
                mine.m_picture = theirs.m_picture;
                mine.m_dateFormat = theirs.m_dateFormat;
                mine.m_boolTexts = theirs.m_boolTexts;
            }
        }
    }
    if (clearFilter) {
        m_filterText.clear();
        m_filtered = false;
    }
    if (from) {
        m_filterText = from->m_filterText;
        m_filtered = from->m_filtered;
        m_sortName = from->sortField();
        m_sortOrder = from->m_sortOrder;
    }

    const int nf = fieldCount();
    m_recs.resize(size_t(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        Rec& rec = m_recs[size_t(r)];
        rec.serial = m_nextSerial++;
        if (identity) {
            rec.values = std::move(rows[r]);
            if (rec.values.size() != nf) rec.values.resize(nf);
        } else {
            const PacketRow& src = rows[r];
            rec.values.resize(nf);
            for (int f = 0; f < nf; ++f) rec.values[f] = map[f] < src.size() ? src[map[f]] : QVariant();
        }
        // Cells not in the field's stored form are converted; one that does not convert is kept.
        for (int f = 0; f < nf; ++f) {
            const Field& fd = *m_fields[size_t(f)];
            const QVariant& v = std::as_const(rec.values)[f];
            if (isCanonical(fd.type(), v)) continue;
            QVariant out;
            QString err;
            if (convertValue(fd.type(), fd.size(), fd.name(), v, true, &out, &err)) rec.values[f] = out;
        }
    }
    m_natural.resize(rows.size());
    for (int r = 0; r < rows.size(); ++r) m_natural[r] = r;
    rows.clear();

    m_error.clear();
    recompileFilter();
    m_sortField = m_sortName.isEmpty() ? -1 : fieldIndex(m_sortName);
    if (m_sortField < 0) m_sortName.clear();
    m_view = computeView();
    rebuildPositions();
    m_cur = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    m_state = DataSetState::Browse;
    endReset();
    if (!wasActive) Q_EMIT stateChanged(m_state);
    notifyCursorMoved();
    Q_EMIT afterOpen();
    Q_EMIT afterScroll();
    return true;
}

void ClientDataSet::dropRows() {
    m_recs.clear();
    m_natural.clear();
    m_view.clear();
    m_pos.clear();
    m_selection.clear();
    m_cur = -1;
    m_bof = m_eof = true;
}

void ClientDataSet::discardEdit() {
    m_editRec = -1;
    m_buffer.clear();
    m_bad.clear();
    m_modified = false;
}

void ClientDataSet::close() {
    if (!isActive()) return;
    beginReset();
    discardEdit();
    dropRows();
    m_state = DataSetState::Inactive;
    endReset();
    Q_EMIT stateChanged(m_state);
    notifyCursorMoved();
}

void ClientDataSet::clear() {
    close();
    beginReset();
    setFields({});
    m_declared = false;
    m_program.reset();
    m_sortField = -1;
    m_sortName.clear();
    endReset();
}

bool ClientDataSet::emptyDataSet() {
    if (!isActive()) return refuse(QStringLiteral("Dataset not open"));
    const Snapshot before = snapshot();
    const bool wasEditing = m_state != DataSetState::Browse;
    beginReset();
    discardEdit();
    dropRows();
    m_state = DataSetState::Browse;
    endReset();
    if (wasEditing) Q_EMIT stateChanged(m_state);
    notifyCursor(before);
    return true;
}

bool ClientDataSet::refuse(const QString& message) {
    m_error = message;
    return false;
}

// ---- views -------------------------------------------------------------------------------------

const QVariant& ClientDataSet::cell(int rec, int field) const {
    if (rec == m_editRec && m_editRec >= 0) return field < m_buffer.size() ? m_buffer[field] : kNull;
    const PacketRow& r = m_recs[size_t(rec)].values;
    return field < r.size() ? r[field] : kNull;
}

bool ClientDataSet::passes(int rec) const {
    if (m_program && !m_program->eval(*this, rec)) return false;
    if (m_callback && !m_callback(*this, rec)) return false;
    return true;
}

bool ClientDataSet::recordPassesFilter(int rec) const { return recordValid(rec) && passes(rec); }

QVector<int> ClientDataSet::computeView() const {
    QVector<int> v;
    v.reserve(m_natural.size());
    const bool filtering = m_filtered && (m_program || m_callback);
    for (int rec : m_natural)
        if (!filtering || rec == m_editRec || passes(rec)) v.append(rec);
    sortRecords(v);
    return v;
}

void ClientDataSet::sortRecords(QVector<int>& recs) const {
    if (m_sortField < 0) return;
    const int f = m_sortField;
    const FieldType t = m_fields[size_t(f)]->type();
    const bool asc = m_sortOrder == Qt::AscendingOrder;
    std::stable_sort(recs.begin(), recs.end(), [&](int a, int b) {
        const QVariant& x = cell(a, f);
        const QVariant& y = cell(b, f);
        const bool nx = !x.isValid(), ny = !y.isValid();
        if (nx || ny) return nx != ny && (asc ? nx : ny);  // nulls first ascending, last descending
        const int c = compareStored(t, x, y);
        return asc ? c < 0 : c > 0;
    });
}

void ClientDataSet::rebuildPositions(int from) {
    if (from == 0 || m_pos.size() != int(m_recs.size())) {
        m_pos.fill(-1, int(m_recs.size()));
        from = 0;
    }
    for (int i = from; i < m_view.size(); ++i) m_pos[m_view[i]] = i;
}

void ClientDataSet::insertIntoView(int pos, int rec) {
    if (!quiet()) Q_EMIT rowAboutToBeInserted(pos);
    m_view.insert(pos, rec);
    if (m_pos.size() < int(m_recs.size())) m_pos.resize(int(m_recs.size()), -1);
    rebuildPositions(pos);
    if (!quiet()) Q_EMIT rowInserted(pos);
}

void ClientDataSet::removeFromView(int pos) {
    if (!quiet()) Q_EMIT rowAboutToBeRemoved(pos);
    const int rec = m_view[pos];
    m_view.remove(pos);
    m_pos[rec] = -1;
    rebuildPositions(pos);
    if (!quiet()) Q_EMIT rowRemoved(pos);
}

bool ClientDataSet::rebuildFiltered() {
    if (!isActive()) return true;
    const Snapshot before = snapshot();
    const int curRec = currentRecord();
    beginReset();
    m_view = computeView();
    rebuildPositions();
    const int p = curRec >= 0 ? m_pos[curRec] : -1;
    if (p >= 0) {
        m_cur = p;
    } else {
        m_cur = m_view.isEmpty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.isEmpty();
    }
    endReset();
    notifyCursor(before);
    return true;
}

bool ClientDataSet::recompileFilter() {
    m_program.reset();
    if (m_filterText.trimmed().isEmpty()) return true;
    QString err;
    m_program = FilterProgram::compile(m_filterText, *this, &err);
    if (!m_program) {
        m_filterText.clear();  // no longer fits the fields: dropped rather than hiding every row
        m_error = err;
        return false;
    }
    return true;
}

// ---- signals for views --------------------------------------------------------------------------

bool ClientDataSet::quiet() {
    if (m_disabled == 0) return false;
    if (!m_owedReset) {
        m_owedReset = true;
        Q_EMIT aboutToReset();
    }
    return true;
}

void ClientDataSet::beginReset() {
    if (m_disabled > 0) {
        quiet();
        return;
    }
    Q_EMIT aboutToReset();
}

void ClientDataSet::endReset() {
    if (m_disabled == 0) Q_EMIT rowsReset();
}

void ClientDataSet::disableControls() { ++m_disabled; }

void ClientDataSet::enableControls() {
    if (m_disabled == 0) return;
    if (--m_disabled > 0) return;
    if (m_owedReset) {
        m_owedReset = false;
        Q_EMIT rowsReset();
    }
    Q_EMIT cursorMoved(m_cur);
}

// ---- cursor ------------------------------------------------------------------------------------

ClientDataSet::Snapshot ClientDataSet::snapshot() const {
    const int rec = currentRecord();
    return {rec >= 0 ? m_recs[size_t(rec)].serial : 0, m_cur};
}

void ClientDataSet::notifyCursorMoved() {
    if (m_disabled == 0) Q_EMIT cursorMoved(m_cur);
}

void ClientDataSet::notifyCursor(const Snapshot& before) {
    const Snapshot now = snapshot();
    if (now.row != before.row || now.serial != before.serial) notifyCursorMoved();
    if (now.serial != before.serial) Q_EMIT afterScroll();
}

bool ClientDataSet::checkBrowseMode() {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) return true;
    if (m_modified) return post();
    cancel();  // nothing was changed: an untouched new row goes away
    return true;
}

void ClientDataSet::moveTo(int row) {
    const Snapshot before = snapshot();
    m_cur = row;
    m_bof = m_eof = false;
    notifyCursor(before);
}

bool ClientDataSet::first() {
    if (!checkBrowseMode()) return false;
    const Snapshot before = snapshot();
    m_cur = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    notifyCursor(before);
    return true;
}

bool ClientDataSet::last() {
    if (!checkBrowseMode()) return false;
    const Snapshot before = snapshot();
    m_cur = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.isEmpty();
    notifyCursor(before);
    return true;
}

bool ClientDataSet::next() {
    if (!checkBrowseMode()) return false;
    if (m_cur + 1 < m_view.size()) moveTo(m_cur + 1);
    else m_eof = true;
    return true;
}

bool ClientDataSet::prior() {
    if (!checkBrowseMode()) return false;
    if (m_cur > 0) moveTo(m_cur - 1);
    else m_bof = true;
    return true;
}

bool ClientDataSet::setRow(int row) {
    if (row < 0 || row >= m_view.size()) return refuse(QStringLiteral("Row %1 out of range").arg(row));
    if (row == m_cur) return true;
    const int rec = m_view[row];
    if (!checkBrowseMode()) return false;
    // Posting or cancelling may have moved rows: go to the record that was asked for.
    const int p = recordValid(rec) ? m_pos[rec] : -1;
    if (p < 0) return refuse(QStringLiteral("Row %1 out of range").arg(row));
    moveTo(p);
    return true;
}

bool ClientDataSet::setRecNo(int recNo) { return setRow(recNo - 1); }

// ---- values ------------------------------------------------------------------------------------

int ClientDataSet::recordAt(int row) const { return row >= 0 && row < m_view.size() ? m_view[row] : -1; }

int ClientDataSet::rowOfRecord(int rec) const { return recordValid(rec) && rec < m_pos.size() ? m_pos[rec] : -1; }

QVariant ClientDataSet::recordRawValue(int rec, FieldRef f) const {
    const int i = resolve(f);
    return recordValid(rec) ? cell(rec, i) : QVariant();
}

QVariant ClientDataSet::recordValue(int rec, FieldRef f) const {
    const int i = resolve(f);
    return recordValid(rec) ? userForm(m_fields[size_t(i)]->type(), cell(rec, i)) : QVariant();
}

QString ClientDataSet::recordString(int rec, FieldRef f) const {
    const int i = resolve(f);
    return recordValid(rec) ? m_fields[size_t(i)]->plainText(cell(rec, i)) : QString();
}

QString ClientDataSet::recordDisplayText(int rec, FieldRef f) const {
    const int i = resolve(f);
    return recordValid(rec) ? m_fields[size_t(i)]->displayText(cell(rec, i)) : QString();
}

double ClientDataSet::recordDouble(int rec, FieldRef f, bool* ok) const {
    const int i = resolve(f);
    bool dummy = true;
    bool* o = ok ? ok : &dummy;
    *o = true;
    return recordValid(rec) ? storedToDouble(m_fields[size_t(i)]->type(), cell(rec, i), o) : 0.0;
}

qint64 ClientDataSet::recordCurrencyRaw(int rec, FieldRef f, bool* ok) const {
    const int i = resolve(f);
    bool dummy = true;
    bool* o = ok ? ok : &dummy;
    *o = true;
    return recordValid(rec) ? storedToRaw(m_fields[size_t(i)]->type(), cell(rec, i), o) : 0;
}

bool ClientDataSet::recordIsNull(int rec, FieldRef f) const {
    const int i = resolve(f);
    return !recordValid(rec) || !cell(rec, i).isValid();
}

QVariant ClientDataSet::value(FieldRef f) const { return recordValue(currentRecord(), f); }
QVariant ClientDataSet::rawValue(FieldRef f) const { return recordRawValue(currentRecord(), f); }
QString ClientDataSet::asString(FieldRef f) const { return recordString(currentRecord(), f); }
QString ClientDataSet::displayText(FieldRef f) const { return recordDisplayText(currentRecord(), f); }
double ClientDataSet::asDouble(FieldRef f, bool* ok) const { return recordDouble(currentRecord(), f, ok); }
qint64 ClientDataSet::asCurrencyRaw(FieldRef f, bool* ok) const { return recordCurrencyRaw(currentRecord(), f, ok); }
bool ClientDataSet::isNull(FieldRef f) const { return recordIsNull(currentRecord(), f); }

qint64 ClientDataSet::asInteger(FieldRef f, bool* ok) const {
    const int i = resolve(f);
    const int rec = currentRecord();
    bool dummy = true;
    bool* o = ok ? ok : &dummy;
    *o = true;
    return rec >= 0 ? storedToInteger(m_fields[size_t(i)]->type(), cell(rec, i), o) : 0;
}

bool ClientDataSet::asBoolean(FieldRef f) const {
    const int i = resolve(f);
    const int rec = currentRecord();
    if (rec < 0) return false;
    const QVariant& v = cell(rec, i);
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = strOf(v).trimmed();
        if (s.isEmpty()) return false;
        const QChar c = s[0].toUpper();
        if (c == u'Y' || c == u'T' || c == u'1') return true;
        bool b = false;
        if (parseBool(s, &b)) return b;
        bool ok = false;
        return s.toDouble(&ok) != 0 && ok;
    }
    bool ok = false;
    return storedToDouble(m_fields[size_t(i)]->type(), v, &ok) != 0;
}

QDate ClientDataSet::asDate(FieldRef f) const {
    const QVariant v = rawValue(f);
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString) return parseDate(strOf(v));
    return QDate();
}

QDateTime ClientDataSet::asDateTime(FieldRef f) const {
    const QVariant v = rawValue(f);
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QString) return parseDateTime(strOf(v));
    return QDateTime();
}

// ---- locate and bookmarks ------------------------------------------------------------------------

bool ClientDataSet::locate(const QString& field, const QVariant& value, LocateOptions options) {
    return locate(QStringList{field}, QVariantList{value}, options);
}

bool ClientDataSet::locate(const QStringList& fields, const QVariantList& values, LocateOptions options) {
    if (fields.isEmpty() || fields.size() != values.size())
        return refuse(QStringLiteral("Locate needs one value for each field"));
    QVector<int> idx;
    for (const QString& name : fields) idx.append(resolve(name));
    if (!checkBrowseMode()) return false;
    // The values in the fields' stored forms.
    QVector<QVariant> keys;
    for (int k = 0; k < idx.size(); ++k) {
        const Field& fd = *m_fields[size_t(idx[k])];
        const QVariant& v = values[k];
        if (!v.isValid()) {
            keys.append(QVariant());
        } else if (fd.type() == FieldType::Text) {
            keys.append(textOfAny(v));  // never cut to the field's size
        } else {
            QVariant out;
            QString err;
            if (!convertValue(fd.type(), 0, fd.name(), v, false, &out, &err)) return refuse(err);
            keys.append(out);
        }
    }
    const Qt::CaseSensitivity cs = options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(LocateOption::PartialKey);
    for (int row = 0; row < m_view.size(); ++row) {
        const int rec = m_view[row];
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k) {
            const QVariant& c = cell(rec, idx[k]);
            const QVariant& key = keys[k];
            if (!key.isValid()) all = !c.isValid();
            else if (!c.isValid()) all = false;
            else if (key.typeId() == QMetaType::QString) {
                const QString s = m_fields[size_t(idx[k])]->plainText(c);
                all = partial ? s.startsWith(strOf(key), cs) : s.compare(strOf(key), cs) == 0;
            } else {
                all = compareStored(m_fields[size_t(idx[k])]->type(), c, key) == 0;
            }
        }
        if (all) {
            if (row != m_cur) moveTo(row);
            else m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

Bookmark ClientDataSet::bookmarkAt(int row) const {
    const int rec = recordAt(row);
    return rec < 0 ? Bookmark() : Bookmark(m_recs[size_t(rec)].serial, rec);
}

Bookmark ClientDataSet::bookmark() const { return bookmarkAt(m_cur); }

bool ClientDataSet::bookmarkValid(const Bookmark& bm) const {
    return !bm.isNull() && recordValid(bm.m_rec) && m_recs[size_t(bm.m_rec)].serial == bm.m_serial;
}

int ClientDataSet::rowOfBookmark(const Bookmark& bm) const { return bookmarkValid(bm) ? m_pos[bm.m_rec] : -1; }

bool ClientDataSet::gotoBookmark(const Bookmark& bm) {
    if (!bookmarkValid(bm)) return refuse(QStringLiteral("Record not found"));
    if (!checkBrowseMode()) return false;
    const int row = rowOfBookmark(bm);
    if (row < 0) return refuse(QStringLiteral("Record not found"));
    if (row != m_cur) moveTo(row);
    return true;
}

// ---- filtering and sorting -----------------------------------------------------------------------

bool ClientDataSet::setFilter(const QString& text) {
    std::shared_ptr<FilterProgram> prog;
    if (!text.trimmed().isEmpty()) {
        QString err;
        prog = FilterProgram::compile(text, *this, &err);
        if (!prog) return refuse(err);
    }
    if (m_filtered && !checkBrowseMode()) return false;
    m_filterText = text;
    m_program = prog;
    return m_filtered ? rebuildFiltered() : true;
}

bool ClientDataSet::setFiltered(bool on) {
    if (on == m_filtered) return true;
    if (!checkBrowseMode()) return false;
    m_filtered = on;
    return rebuildFiltered();
}

void ClientDataSet::setFilterCallback(RecordFilter callback) {
    m_callback = std::move(callback);
    if (m_filtered) rebuildFiltered();
}

bool ClientDataSet::refilter() {
    if (!checkBrowseMode()) return false;
    return rebuildFiltered();
}

QString ClientDataSet::sortField() const { return m_sortField >= 0 ? m_fields[size_t(m_sortField)]->name() : QString(); }

bool ClientDataSet::sortBy(FieldRef f, Qt::SortOrder order) {
    const int i = f.m_byName && f.m_name.isEmpty() ? -1 : resolve(f);
    if (!checkBrowseMode()) return false;
    m_sortField = i;
    m_sortName = i >= 0 ? m_fields[size_t(i)]->name() : QString();
    m_sortOrder = order;
    if (!isActive()) return true;
    // Sorted from the natural order, so that equal keys keep it whatever the sort before.
    QVector<int> nv;
    nv.reserve(m_view.size());
    for (int rec : m_natural)
        if (m_pos[rec] >= 0) nv.append(rec);
    sortRecords(nv);
    const Snapshot before = snapshot();
    const int curRec = currentRecord();
    if (!quiet()) Q_EMIT layoutAboutToChange();
    m_view = std::move(nv);
    rebuildPositions();
    if (curRec >= 0) m_cur = m_pos[curRec];
    if (!quiet()) Q_EMIT layoutChanged();
    notifyCursor(before);
    return true;
}

bool ClientDataSet::clearSort() { return sortBy(QString()); }

// ---- editing -----------------------------------------------------------------------------------

void ClientDataSet::setState(DataSetState s) {
    if (s == m_state) return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

bool ClientDataSet::checkWritable() {
    if (!isActive()) return refuse(QStringLiteral("Dataset not open"));
    if (m_readOnly) return refuse(QStringLiteral("Cannot modify a read-only dataset"));
    return true;
}

bool ClientDataSet::addRecord(bool atEnd) {
    if (!checkWritable()) return false;
    if (!checkBrowseMode()) return false;
    const Snapshot before = snapshot();
    m_beforeInsert = bookmark();
    Rec r;
    r.values.resize(fieldCount());
    r.serial = m_nextSerial++;
    m_recs.push_back(std::move(r));
    const int rec = int(m_recs.size()) - 1;
    m_pos.append(-1);
    int natPos = int(m_natural.size());
    int viewPos = int(m_view.size());
    if (!atEnd && m_cur >= 0) {
        natPos = int(m_natural.indexOf(m_view[m_cur]));
        viewPos = m_cur;
    }
    m_natural.insert(natPos, rec);
    m_editRec = rec;
    m_buffer = m_recs.back().values;
    m_bad = QVector<QString>(fieldCount());
    m_modified = false;
    insertIntoView(viewPos, rec);
    m_cur = viewPos;
    m_bof = m_eof = false;
    setState(DataSetState::Insert);
    notifyCursor(before);
    return true;
}

bool ClientDataSet::append() { return addRecord(true); }
bool ClientDataSet::insert() { return addRecord(false); }

bool ClientDataSet::edit() {
    if (!checkWritable()) return false;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) return true;
    if (m_view.isEmpty()) return append();
    m_editRec = m_view[m_cur];
    m_buffer = m_recs[size_t(m_editRec)].values;
    if (m_buffer.size() != fieldCount()) m_buffer.resize(fieldCount());
    m_bad = QVector<QString>(fieldCount());
    m_modified = false;
    setState(DataSetState::Edit);
    return true;
}

bool ClientDataSet::setValue(FieldRef f, const QVariant& value) {
    const int i = resolve(f);
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return refuse(QStringLiteral("Dataset not in edit or insert mode"));
    const Field& fd = *m_fields[size_t(i)];
    if (fd.isReadOnly()) return refuse(QStringLiteral("Field '%1' cannot be modified").arg(fd.name()));
    QVariant out;
    QString err;
    if (convertValue(fd.type(), fd.size(), fd.name(), value, false, &out, &err)) {
        m_buffer[i] = out;
        m_bad[i].clear();
    } else {
        m_buffer[i] = value;  // kept as typed; post refuses it
        m_bad[i] = err;
    }
    m_modified = true;
    if (!quiet()) Q_EMIT dataChanged(m_cur);
    return true;
}

bool ClientDataSet::setCurrencyRaw(FieldRef f, qint64 tenThousandths) {
    const int i = resolve(f);
    if (m_fields[size_t(i)]->type() != FieldType::Currency)
        return setValue(i, QVariant(double(tenThousandths) / double(Money::Scale)));
    if (!setValue(i, QVariant()))  // checks state and read-only
        return false;
    m_buffer[i] = QVariant::fromValue<qint64>(tenThousandths);
    if (!quiet()) Q_EMIT dataChanged(m_cur);
    return true;
}

bool ClientDataSet::post() {
    if (m_state == DataSetState::Inactive) return refuse(QStringLiteral("Dataset not open"));
    if (m_state == DataSetState::Browse) return true;
    for (int f = 0; f < m_bad.size(); ++f)
        if (!m_bad[f].isEmpty()) return refuse(m_bad[f]);
    const int rec = m_editRec;
    m_recs[size_t(rec)].values = m_buffer;
    discardEdit();
    const Snapshot before = snapshot();
    setState(DataSetState::Browse);
    const int oldPos = m_pos[rec];
    const bool filtering = m_filtered && (m_program || m_callback);
    if (!filtering && m_sortField < 0) {
        if (!quiet()) Q_EMIT dataChanged(oldPos);
        return true;
    }
    // The posted row may leave the filter or move in the sort order.
    QVector<int> nv = computeView();
    const int newPos = int(nv.indexOf(rec));
    QVector<int> restOld = m_view, restNew = nv;
    restOld.remove(oldPos);
    if (newPos >= 0) restNew.remove(newPos);
    if (restOld != restNew) {
        // Other rows changed their filter answer too: start over.
        beginReset();
        m_view = std::move(nv);
        rebuildPositions();
        m_cur = newPos >= 0 ? newPos : qMin(oldPos, int(m_view.size()) - 1);
        endReset();
    } else if (newPos < 0) {
        removeFromView(oldPos);
        m_cur = qMin(oldPos, int(m_view.size()) - 1);
    } else if (newPos == oldPos) {
        if (!quiet()) Q_EMIT dataChanged(oldPos);
    } else {
        if (!quiet()) Q_EMIT layoutAboutToChange();
        m_view = std::move(nv);
        rebuildPositions();
        m_cur = newPos;
        if (!quiet()) Q_EMIT layoutChanged();
    }
    m_bof = m_view.isEmpty();
    m_eof = m_view.isEmpty();
    notifyCursor(before);
    return true;
}

void ClientDataSet::cancel() {
    if (m_state == DataSetState::Edit) {
        discardEdit();
        setState(DataSetState::Browse);
        if (!quiet()) Q_EMIT dataChanged(m_cur);
        return;
    }
    if (m_state != DataSetState::Insert) return;
    const Snapshot before = snapshot();
    const int rec = m_editRec;
    discardEdit();
    setState(DataSetState::Browse);
    const int pos = m_pos[rec];
    const bool wasSelected = unselect(rec);
    m_recs[size_t(rec)].deleted = true;
    m_recs[size_t(rec)].values = PacketRow();
    m_natural.removeOne(rec);
    removeFromView(pos);
    if (wasSelected && !quiet()) Q_EMIT selectionChanged();
    const int back = rowOfBookmark(m_beforeInsert);
    m_cur = back >= 0 ? back : qMin(pos, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.isEmpty();
    notifyCursor(before);
}

bool ClientDataSet::deleteRecord() {
    if (!checkWritable()) return false;
    if (m_state == DataSetState::Insert) {
        cancel();
        return true;
    }
    if (m_state == DataSetState::Edit) cancel();
    if (m_view.isEmpty()) return refuse(QStringLiteral("Cannot delete from an empty dataset"));
    const Snapshot before = snapshot();
    const int pos = m_cur;
    const int rec = m_view[pos];
    const bool wasSelected = unselect(rec);
    m_recs[size_t(rec)].deleted = true;
    m_recs[size_t(rec)].values = PacketRow();
    m_natural.removeOne(rec);
    removeFromView(pos);
    m_cur = qMin(pos, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.isEmpty();
    notifyCursor(before);
    if (wasSelected && !quiet()) Q_EMIT selectionChanged();
    return true;
}

// ---- selection ---------------------------------------------------------------------------------

void ClientDataSet::setSelected(const Bookmark& bm, bool selected) {
    if (!bookmarkValid(bm)) return;
    Rec& r = m_recs[size_t(bm.m_rec)];
    if (r.selected == selected) return;
    r.selected = selected;
    if (selected) m_selection.append(bm);
    else m_selection.removeOne(bm);
    if (!quiet()) Q_EMIT selectionChanged();
}

bool ClientDataSet::unselect(int rec) {
    Rec& r = m_recs[size_t(rec)];
    if (!r.selected) return false;
    r.selected = false;
    m_selection.removeOne(Bookmark(r.serial, rec));
    return true;
}

void ClientDataSet::setRowSelected(int row, bool selected) { setSelected(bookmarkAt(row), selected); }

bool ClientDataSet::isSelected(const Bookmark& bm) const { return bookmarkValid(bm) && m_recs[size_t(bm.m_rec)].selected; }

bool ClientDataSet::isRowSelected(int row) const { return isRecordSelected(recordAt(row)); }

bool ClientDataSet::isRecordSelected(int rec) const { return recordValid(rec) && m_recs[size_t(rec)].selected; }

void ClientDataSet::selectAll() {
    bool changed = false;
    for (int rec : std::as_const(m_view)) {
        Rec& r = m_recs[size_t(rec)];
        if (r.selected) continue;
        r.selected = true;
        m_selection.append(Bookmark(r.serial, rec));
        changed = true;
    }
    if (changed && !quiet()) Q_EMIT selectionChanged();
}

void ClientDataSet::invertSelection() {
    QVector<int> newly;
    for (int rec : std::as_const(m_view))
        if (!m_recs[size_t(rec)].selected) newly.append(rec);
    QVector<Bookmark> kept;
    for (const Bookmark& bm : std::as_const(m_selection)) {
        if (m_pos[bm.m_rec] >= 0) m_recs[size_t(bm.m_rec)].selected = false;
        else kept.append(bm);  // hidden by the filter: left as it is
    }
    for (int rec : newly) {
        m_recs[size_t(rec)].selected = true;
        kept.append(Bookmark(m_recs[size_t(rec)].serial, rec));
    }
    m_selection = std::move(kept);
    if (!m_view.isEmpty() && !quiet()) Q_EMIT selectionChanged();
}

void ClientDataSet::clearSelection() {
    if (m_selection.isEmpty()) return;
    for (const Bookmark& bm : std::as_const(m_selection)) m_recs[size_t(bm.m_rec)].selected = false;
    m_selection.clear();
    if (!quiet()) Q_EMIT selectionChanged();
}

QVector<Bookmark> ClientDataSet::selectedBookmarks() const { return m_selection; }

QStringList ClientDataSet::selectedStrings(FieldRef f) const {
    const int i = resolve(f);
    QStringList out;
    for (const Bookmark& bm : m_selection)
        if (bookmarkValid(bm)) out << m_fields[size_t(i)]->plainText(cell(bm.m_rec, i));
    return out;
}

// ---- aggregates --------------------------------------------------------------------------------

double ClientDataSet::sum(FieldRef f) const {
    const int i = resolve(f);
    const FieldType t = m_fields[size_t(i)]->type();
    if (t == FieldType::Currency) return double(sumRaw(i)) / double(Money::Scale);
    double s = 0;
    for (int rec : m_view) {
        bool ok = false;
        s += storedToDouble(t, cell(rec, i), &ok);
    }
    return s;
}

qint64 ClientDataSet::sumRaw(FieldRef f) const {
    const int i = resolve(f);
    const FieldType t = m_fields[size_t(i)]->type();
    qint64 s = 0;
    for (int rec : m_view) {
        bool ok = false;
        s += storedToRaw(t, cell(rec, i), &ok);
    }
    return s;
}

int ClientDataSet::countNotNull(FieldRef f) const {
    const int i = resolve(f);
    int n = 0;
    for (int rec : m_view)
        if (cell(rec, i).isValid()) ++n;
    return n;
}

}  // namespace arap
