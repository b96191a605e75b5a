// Number pictures: parsing a picture once and formatting stored numbers by it.

#include "core/NumberPicture.h"

#include "core/DataSetValues.h"
#include "core/Money.h"

#include <QStringList>
#include <cmath>

namespace arap::detail {

namespace {

// Reads the section in one pass: quoted text and any other character go to the prefix until the
// first placeholder or point has been seen, and to the suffix after it. After the point each '0'
// raises minDec to maxDec, so "0.#0" gives minDec 2 and maxDec 2, and decimals stop counting at
// kMaxDecimals.
NumberSection parseSection(const QString& s, bool* hasPlaceholder) {
    NumberSection sec;
    bool seen = false, inDec = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            // A quote with no closing partner takes the rest of the section as literal text.
            const int end = s.indexOf(c, i + 1);
            const QString lit = s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
            (seen ? sec.suffix : sec.prefix) += lit;
            // Jumps to the closing quote, so the loop's ++i resumes just past it.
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

// The value at `scale` decimals as an integer, rounded half away from zero; false when it cannot.
bool unitsAt(FieldType t, const QVariant& v, int scale, qint64* units) {
    const int id = v.typeId();
    // Currency raw values are already exact ten-thousandths. For scale 2, raw 23450 (2.345) gives
    // p 100, q 234 and rem 50, and 2*50 >= 100 lifts q to 235.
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
    // Integers are only scaled by 10^scale, with a multiplication that overflows counted as not
    // fitting.
    if (isIntegralId(id)) return !__builtin_mul_overflow(v.toLongLong(), pow10(scale), units);
    if (isFloatId(id)) {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return false;
        // A double goes through its shortest text, so it rounds as the number it was typed as
        // rather than by its binary value.
        return parseDecimalUnits(shortestFixedText(d), scale, false, units, nullptr);
    }
    if (id == QMetaType::QString) return parseDecimalUnits(strOf(v).trimmed(), scale, true, units, nullptr);
    return false;
}

QString applySection(const NumberSection& s, qint64 units, int scale, bool minus) {
    // Taking the magnitude as -(units+1)+1 keeps the most negative qint64 from overflowing on
    // negation.
    const quint64 a = units < 0 ? quint64(-(units + 1)) + 1 : quint64(units);
    const quint64 p = quint64(pow10(scale));
    const quint64 ip = a / p, fp = a % p;
    QString frac = scale > 0 ? QString::number(fp).rightJustified(scale, QLatin1Char('0')) : QString();
    while (frac.size() > s.minDec && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    // A zero integer part is empty unless '0's are required, so "#.##" of 0.5 gives ".5".
    QString ints = ip ? QString::number(ip) : QString();
    if (ints.size() < s.minInt) ints = ints.rightJustified(s.minInt, QLatin1Char('0'));
    if (s.group)
        for (int i = ints.size() - 3; i > 0; i -= 3) ints.insert(i, QLatin1Char(','));
    QString out;
    out.reserve(s.prefix.size() + ints.size() + frac.size() + s.suffix.size() + 2);
    // The minus sign goes before the prefix.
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

}  // namespace

NumberPicture parsePicture(const QString& format) {
    NumberPicture pic;
    QStringList parts;
    QString cur;
    QChar quote;
    // A ';' inside quotes does not split the picture. The quote characters stay in the part so
    // that parseSection sees them.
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
    // Only the first three parts count, and only the first decides whether the picture is valid.
    for (int i = 0; i < parts.size() && i < 3; ++i) {
        bool placeholder = false;
        pic.sections[i] = parseSection(parts[i], &placeholder);
        if (i == 0) pic.valid = placeholder;
        pic.count = i + 1;
    }
    return pic;
}

// Formats a number by a picture; a null QString when the value does not fit.
QString formatNumber(const NumberPicture& pic, FieldType t, const QVariant& v) {
    bool ok = false;
    const double approx = storedToDouble(t, v, &ok);
    if (!ok) return QString();
    int section = 0;
    // The section is chosen from the double value. The exact units then come at that section's own
    // decimals.
    if (approx < 0 && pic.count >= 2) section = 1;
    else if (approx == 0 && pic.count >= 3) section = 2;
    const NumberSection& s = pic.sections[section];
    qint64 units = 0;
    if (!unitsAt(t, v, s.maxDec, &units)) return QString();
    // The negative section shows the magnitude and relies on its own literals, such as "(0.00)",
    // for the sign. Only section 0 writes '-'.
    if (section == 1 && units < 0) units = -units;
    return applySection(s, units, s.maxDec, section == 0 && units < 0);
}

}  // namespace arap::detail

namespace arap {

QString formatMoney(Money amount, const detail::NumberPicture& picture) {
    // A picture whose first section has no digit placeholder yields a null QString before any
    // formatting.
    if (!picture.valid) return QString();
    return detail::formatNumber(picture, FieldType::Currency, QVariant::fromValue<qint64>(amount.raw()));
}

QString formatMoney(Money amount, const QString& picture) { return formatMoney(amount, detail::parsePicture(picture)); }

}  // namespace arap
