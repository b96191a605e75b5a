// Values of dataset fields: conversions to and from the stored form of each field type.

#include "core/DataSetValues.h"

#include "core/Money.h"

#include <cmath>

namespace arap::detail {

// The stored form is the QMetaType id that isCanonical and compareStored check against. SmallInt,
// Integer and Currency all share LongLong, so a stored currency value is told apart from an
// integer only by its field type, never by its QVariant. The trailing return covers a FieldType
// value outside the enumerators.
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

// Every integer-like id counts, signed or unsigned and of any width, so a caller can read it with
// toLongLong. Bool is left out, and each caller in this file gives it a branch of its own.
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

// The date and date-time forms are ones parseDate and parseDateTime read back. A double is written
// in 'g' form with 15 significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20". Integers and
// texts fall through to QVariant::toString.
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

// The formats are tried in order and the first valid result wins; "yyyy-M-d" after "yyyy-MM-dd"
// also admits one-digit months and days. If none fits and a space follows at least one character,
// only the part before it is read, and only as "yyyy-MM-dd". Blank text gives an invalid QDate.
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

// This is the same first-match scan as parseDate. When no date-time format fits, parseDate is
// tried, so a bare date becomes midnight of that day. A text with a space whose time part fits no
// format also comes back as its date at midnight.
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

// The text is trimmed and lowercased first, so " YES " is true. *out is written only on a match,
// so on a false return it keeps whatever the caller put there.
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
    // A null input stays null for every field type, with no size or range check.
    if (!in.isValid()) {
        *out = QVariant();
        return true;
    }
    const int id = in.typeId();
    const bool isText = id == QMetaType::QString;
    // The trimmed copy is used only for parsing. The Text branch reads in.toString() untrimmed, so
    // stored texts keep their surrounding spaces.
    const QString text = isText ? in.toString().trimmed() : QString();
    // The message quotes textOfAny(in), the value as given rather than the trimmed text. Because
    // it returns false, each branch can simply return fail(...).
    auto fail = [&](const QString& what) {
        *err = QStringLiteral("'%1' is not a valid %2 for field '%3'").arg(textOfAny(in), what, name);
        return false;
    };
    // An all-blank text in any non-Text field is stored as null rather than refused, so "  " in an
    // Integer field gives an invalid QVariant and true.
    if (t != FieldType::Text && isText && text.isEmpty()) {
        *out = QVariant();  // an emptied numeric or date cell is null
        return true;
    }
    switch (t) {
    case FieldType::Text: {
        QString s = isText ? in.toString() : textOfAny(in);
        // A size of 0 means unbounded. Otherwise a longer text is cut without error: size 3 turns
        // "abcdef" into "abc".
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
            // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The 9.2e18
            // bound keeps the result inside qint64, whose maximum is about 9.22e18, so 1e19 is
            // refused.
            const double d = in.toDouble();
            ok = std::isfinite(d) && std::fabs(d) < 9.2e18;
            if (ok) v = std::llround(d);
        } else if (id == QMetaType::Bool) v = in.toBool() ? 1 : 0;
        else ok = false;
        if (!ok) return fail(QStringLiteral("integer value"));
        // The range check comes after parsing. "40000" parses, but a SmallInt field refuses it
        // with a message of its own naming the range, while an Integer field takes the whole
        // qint64 range.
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
        // The isfinite check refuses infinities and NaNs, whether they were given as doubles or
        // parsed from text.
        if (!ok || !std::isfinite(d)) return fail(QStringLiteral("floating point value"));
        *out = d;
        return true;
    }
    case FieldType::Currency: {
        bool ok = true;
        qint64 raw = 0;
        // Only a LongLong with currencyRaw set is taken as ten-thousandths. Any other integer
        // type, or a LongLong without the flag, counts as whole units: 15000 with the flag is
        // stored as 15000 (1.5 units), without it as 150000000.
        if (id == QMetaType::LongLong && currencyRaw) raw = in.toLongLong();
        else if (isText) raw = Money::parse(text, &ok).raw();
        else if (isIntegralId(id)) {
            const qint64 units = in.toLongLong();
            // The bound is qint64's maximum divided by the scale, so the multiplication below
            // cannot overflow: 922337203685476 × 10000 is still below 2^63.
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
        // A QDate is taken as is, a QDateTime gives its date, and a text is parsed. Any other type
        // leaves d invalid and is refused.
        if (id == QMetaType::QDate) d = in.toDate();
        else if (id == QMetaType::QDateTime) d = in.toDateTime().date();
        else if (isText) d = parseDate(text);
        if (!d.isValid()) return fail(QStringLiteral("date"));
        *out = d;
        return true;
    }
    case FieldType::DateTime: {
        QDateTime d;
        // A QDate becomes midnight of that day. Types other than QDateTime, QDate and text are
        // refused.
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
        // Any nonzero number is true, so 0.5 gives true. Texts go through parseBool.
        if (id == QMetaType::Bool) b = in.toBool();
        else if (isIntegralId(id) || isFloatId(id)) b = in.toDouble() != 0;
        else if (isText) ok = parseBool(text, &b);
        else ok = false;
        if (!ok) return fail(QStringLiteral("boolean value"));
        *out = b;
        return true;
    }
    }
    // Reached only for a FieldType outside the enumerators, and then *out and *err are left
    // unchanged.
    return false;
}

// ---- reading stored values in other forms ----------------------------------------------------

double storedToDouble(FieldType t, const QVariant& v, bool* ok) {
    *ok = true;
    // Null gives 0 with *ok true, so ok alone does not tell null from zero. A currency LongLong is
    // scaled down, so 15000 gives 1.5. A blank text gives 0 with ok true; an unreadable text gives
    // 0 with ok false.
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
    // The result is in ten-thousandths: a stored integer 3 gives 30000, true gives 10000, and
    // doubles and texts go through Money::fromDouble and Money::parse, whose ok flag is passed on.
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
    // Only a currency value held as LongLong changes: raw 15000 becomes the double 1.5. Every
    // other value is returned as stored.
    if (t == FieldType::Currency && stored.typeId() == QMetaType::LongLong)
        return double(i64Of(stored)) / double(Money::Scale);
    return stored;
}

// Orders two non-null stored values of one field type (texts without regard to case).
int compareStored(FieldType t, const QVariant& a, const QVariant& b) {
    // The typed comparison is used only when both sides hold the canonical type. Otherwise both
    // are compared as textOfAny texts, ignoring case, so two integers then order as strings, with
    // "10" before "9".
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
        // false orders before true, and the result is -1, 0 or 1.
        case FieldType::Boolean: return int(a.toBool()) - int(b.toBool());
        }
    }
    // A value kept as typed (refused conversion): compare as texts.
    return QString::compare(textOfAny(a), textOfAny(b), Qt::CaseInsensitive);
}

// A date picture such as "yyyy-mm-dd hh:nn:ss" ("m" months, "mm" after an hour or "nn" minutes)
// in Qt's notation.
QString qtDateFormat(const QString& f) {
    // Each step takes a run of one letter regardless of case, with n as its length, and maps the
    // whole run. Quoted text in single or double quotes becomes a Qt literal with inner single
    // quotes doubled; an unclosed quote runs to the end. For example, "yyyy-mm-dd hh:nn" gives
    // "yyyy-MM-dd hh:mm".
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
        // "am/pm" in any case becomes Qt's "AP". It is checked before the letter rules so that its
        // "m" is never read as a month.
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            i += 5;
            continue;
        }
        // One or two y give a two-digit year, and more give four. A run of m after an hour gives
        // up to two minute letters, and otherwise up to four month letters. d keeps up to four, h
        // and s up to two, and any run of z gives "zzz". Other letters are quoted so Qt does not
        // read them as fields, and non-letters are copied as they are.
        if (lc == u'y') out += n <= 2 ? QLatin1String("yy") : QLatin1String("yyyy");
        else if (lc == u'm') out += QString(qMin(n, afterHour ? 2 : 4), afterHour ? QLatin1Char('m') : QLatin1Char('M'));
        else if (lc == u'n') out += QString(qMin(n, 2), QLatin1Char('m'));
        else if (lc == u'd') out += QString(qMin(n, 4), QLatin1Char('d'));
        else if (lc == u'h') out += QString(qMin(n, 2), QLatin1Char('h'));
        else if (lc == u's') out += QString(qMin(n, 2), QLatin1Char('s'));
        else if (lc == u'z') out += QLatin1String("zzz");
        else if (c.isLetter()) out += QLatin1Char('\'') + QString(n, c) + QLatin1Char('\'');
        else out += QString(n, c);
        // afterHour is set by an h run and cleared by any other letter run except m. It is also
        // cleared once an m run has been used as minutes, so in "hh:mm-mm" only the first "mm"
        // becomes minutes.
        if (lc == u'h') afterHour = true;
        else if (lc != u'm' && c.isLetter()) afterHour = false;
        if (lc == u'm' && afterHour) afterHour = false;
        i += n;
    }
    return out;
}

}  // namespace arap::detail
