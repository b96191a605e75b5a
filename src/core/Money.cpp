/*
 * Fixed-point amounts are kept as a qint64 count of units, Scale per whole and Decimals digits.
 * Texts and doubles go through parseDecimalUnits, which scales decimal digits exactly and rounds
 * half away from zero, and rounded and toString use the same rule. The arithmetic has noexcept
 * forms that report overflow through ok and return a default Money. The operator forms throw
 * std::overflow_error and leave *this unchanged.
 */
#include "core/Money.h"

#include <QtNumeric>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace arap {

namespace {

// kPow10[k] is 10^k for k from 0 to 18, the largest power a qint64 holds.
constexpr qint64 kPow10[] = {1,         10,         100,         1000,         10000,         100000,
                             1000000,   10000000,   100000000,   1000000000,   10000000000LL, 100000000000LL,
                             1000000000000LL, 10000000000000LL, 100000000000000LL, 1000000000000000LL,
                             10000000000000000LL, 100000000000000000LL, 1000000000000000000LL};

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// |raw| without overflow, also for the most negative qint64.
quint64 magnitude(qint64 raw) { return raw < 0 ? quint64(0) - quint64(raw) : quint64(raw); }

QString rangeMessage(const QString& text) {
    return QStringLiteral("'%1' is out of the range of an amount").arg(text);
}

[[noreturn]] void throwOverflow(const char* what) { throw std::overflow_error(what); }

}  // namespace

ConversionError::ConversionError(const QString& text)
    : ConversionError(text, QStringLiteral("'%1' is not a valid floating point value").arg(text)) {}

ConversionError::ConversionError(const QString& text, const QString& message)
    : std::invalid_argument(message.toStdString()), m_text(text) {}

namespace detail {

// Converts decimal text to a count of 10^-scale units exactly, without a double. It accepts an
// optional sign, digits, a fraction and, if allowed, an exponent, with no spaces. On failure
// *units is untouched, and *outOfRange separates too large from bad syntax. Example: "-1.23456" at
// scale 4 gives mantissa 123456, 5 fraction digits and shift -1. keep is 5 and mag is 12345; the
// dropped 6 rounds it to 12346, so the result is -12346.
bool parseDecimalUnits(QStringView t, int scale, bool allowExponent, qint64* units, bool* outOfRange) {
    bool rangeDummy = false;
    if (!outOfRange) outOfRange = &rangeDummy;
    *outOfRange = false;
    if (scale < 0 || scale > 18) return false;

    const qsizetype n = t.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    std::string mantissa;  // every digit of the mantissa, integer part then fraction
    qint64 fractionDigits = 0;
    for (; i < n && isAsciiDigit(t[i]); ++i) mantissa.push_back(char(t[i].unicode()));
    if (i < n && t[i] == u'.') {
        for (++i; i < n && isAsciiDigit(t[i]); ++i) {
            mantissa.push_back(char(t[i].unicode()));
            ++fractionDigits;
        }
    }
    // "." or "-" alone fails, while ".5" and "5." pass.
    if (mantissa.empty()) return false;

    // The exponent saturates far beyond any length a text can have, so saturation never changes
    // whether the value fits.
    constexpr qint64 kExponentCap = 1000000000000000LL;
    qint64 exponent = 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        if (!allowExponent) return false;
        ++i;
        bool expNegative = false;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) {
            expNegative = t[i] == u'-';
            ++i;
        }
        bool anyDigit = false;
        for (; i < n && isAsciiDigit(t[i]); ++i) {
            anyDigit = true;
            if (exponent < kExponentCap) exponent = exponent * 10 + (t[i].unicode() - u'0');
        }
        if (!anyDigit) return false;
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return false;

    // value = mantissa * 10^(exponent - fractionDigits); drop zeros that do not change it.
    const auto firstNonZero = mantissa.find_first_not_of('0');
    // All-zero mantissas, like "0.000e99", give 0 whatever the exponent, so a huge exponent cannot
    // make them out of range.
    if (firstNonZero == std::string::npos) {
        *units = 0;
        return true;
    }
    mantissa.erase(0, firstNonZero);
    const auto lastNonZero = mantissa.find_last_not_of('0');
    // Trailing zeros move into the shift, so "1000" becomes mantissa 1 with three more places of
    // shift.
    const qint64 trailingZeros = qint64(mantissa.size() - 1 - lastNonZero);
    mantissa.resize(lastNonZero + 1);

    // value * 10^scale = mantissa * 10^shift
    const qint64 shift = exponent - fractionDigits + trailingZeros + scale;
    const qint64 length = qint64(mantissa.size());
    quint64 mag = 0;
    if (shift >= 0) {
        // A length of exactly 19 digits passes here but can still exceed the qint64 maximum. The
        // check below catches that.
        if (length + shift > 19) {  // at least 10^19 units: more than a qint64 holds
            *outOfRange = true;
            return false;
        }
        for (char c : mantissa) mag = mag * 10 + quint64(c - '0');
        for (qint64 k = 0; k < shift; ++k) mag *= 10;
    } else {
        const qint64 keep = length + shift;  // digits that stay whole units
        if (keep > 19) {
            *outOfRange = true;
            return false;
        }
        for (qint64 k = 0; k < keep; ++k) mag = mag * 10 + quint64(mantissa[size_t(k)] - '0');
        // Halves away from zero: the first dropped digit alone decides (5 or more rounds up).
        if (keep >= 0 && mantissa[size_t(keep)] >= '5') mag += 1;
    }
    // mag is checked before the sign is applied, so only magnitudes up to the qint64 maximum are
    // accepted for either sign.
    if (mag > quint64(std::numeric_limits<qint64>::max())) {
        *outOfRange = true;
        return false;
    }
    *units = negative ? -qint64(mag) : qint64(mag);
    return true;
}

QString shortestFixedText(double x) {
    char buf[512];  // the longest fixed form of a double (smallest subnormal) is about 330 characters
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    if (r.ec != std::errc()) return QString();
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

}  // namespace detail

Money Money::fromUnits(qint64 units) {
    qint64 raw = 0;
    // Multiplies whole amounts by Scale and throws rather than wrapping when the product
    // overflows.
    if (qMulOverflow(units, Scale, &raw)) throwOverflow("amount out of range");
    return Money(raw);
}

Money Money::fromDouble(double value, bool* ok) {
    if (ok) *ok = false;
    // The largest amount is about 9.2e14; anything from 1e15 up cannot fit, whatever its decimals.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return Money();
    // Fast path: below a billion the product is exact to far better than the distance from a half,
    // so rounding it gives the same ten-thousandth as rounding the decimal text would.
    if (std::fabs(value) < 1e9) {
        // Worked example: 1.23456 scales to 12345.6, whose fraction is far from .5, so llround
        // gives 12346. A value like 0.00005 scales to about 0.5 and takes the text path, where
        // "0.00005" rounds half away from zero to 1 unit.
        const double scaled = value * double(Scale);
        const double frac = std::fabs(scaled - std::trunc(scaled));
        if (std::fabs(frac - 0.5) > 1e-3) {
            if (ok) *ok = true;
            return Money(std::llround(scaled));
        }
    }
    qint64 raw = 0;
    // The fixed form never has an exponent, so exponents stay disallowed. Failure here leaves *ok
    // false.
    if (!detail::parseDecimalUnits(detail::shortestFixedText(value), Decimals, false, &raw, nullptr)) return Money();
    if (ok) *ok = true;
    return Money(raw);
}

Money Money::fromDouble(double value) {
    bool ok = false;
    const Money m = fromDouble(value, &ok);
    if (!ok) throwOverflow("amount out of range or not a number");
    return m;
}

Money Money::parse(const QString& text, bool* ok) {
    if (ok) *ok = false;
    const QString t = text.trimmed();
    // An empty text or a lone "-" reads as a default Money and counts as success.
    if (t.isEmpty() || t == QLatin1String("-")) {
        if (ok) *ok = true;
        return Money();
    }
    qint64 raw = 0;
    bool outOfRange = false;
    if (!detail::parseDecimalUnits(t, Decimals, false, &raw, &outOfRange)) {
        // When ok is given, failures are reported through it and nothing is thrown.
        if (ok) return Money();
        if (outOfRange) throw ConversionError(text, rangeMessage(text));
        throw ConversionError(text);
    }
    if (ok) *ok = true;
    return Money(raw);
}

Money Money::rounded(int decimals) const {
    if (decimals >= Decimals) return *this;
    if (decimals < 0) decimals = 0;
    // Example: rounded(2) on 12345 gives unit 100, q 123 and r 45; 90 < 100, so the result is
    // 12300. On -12350, r is -50 and 100 >= 100, so q becomes -124 and the result is -12400.
    const qint64 unit = kPow10[Decimals - decimals];
    qint64 q = m_raw / unit;
    const qint64 r = m_raw % unit;  // same sign as m_raw
    if (magnitude(r) * 2 >= quint64(unit)) q += (m_raw < 0 ? -1 : 1);
    qint64 raw = 0;
    if (qMulOverflow(q, unit, &raw)) throwOverflow("amount out of range");
    return Money(raw);
}

QString Money::toString(int decimals) const {
    if (decimals < 0) decimals = 0;
    const quint64 mag = magnitude(m_raw);
    quint64 whole = 0;
    QString fraction;
    if (decimals >= Decimals) {
        whole = mag / quint64(Scale);
        fraction = QString::number(mag % quint64(Scale)).rightJustified(Decimals, u'0');
        fraction += QString(decimals - Decimals, u'0');
    } else {
        const quint64 unit = quint64(kPow10[Decimals - decimals]);
        quint64 q = mag / unit;
        // Rounds half away from zero on the magnitude, so the sign is added separately below.
        if ((mag % unit) * 2 >= unit) ++q;
        const quint64 perWhole = quint64(kPow10[decimals]);
        whole = q / perWhole;
        if (decimals > 0) fraction = QString::number(q % perWhole).rightJustified(decimals, u'0');
    }
    QString s;
    // Suppresses a minus on values that display as zero: m_raw -4 with 2 decimals shows "0.00",
    // not "-0.00".
    const bool shownZero = whole == 0 && fraction.count(u'0') == fraction.size();
    if (m_raw < 0 && !shownZero) s += u'-';
    s += QString::number(whole);
    if (!fraction.isEmpty()) {
        s += u'.';
        s += fraction;
    }
    return s;
}

// Writes the fewest digits, with no exponent and no rounding: 12.5 gives "12.5" and whole amounts
// give no point.
QString Money::toSqlLiteral() const {
    const quint64 mag = magnitude(m_raw);
    QString s;
    if (m_raw < 0) s += u'-';
    s += QString::number(mag / quint64(Scale));
    if (const quint64 frac = mag % quint64(Scale)) {
        QString digits = QString::number(frac).rightJustified(Decimals, u'0');
        while (digits.endsWith(u'0')) digits.chop(1);
        s += u'.';
        s += digits;
    }
    return s;
}

// plus, minus and times never throw. On overflow they return a default Money with *ok false.
Money Money::plus(Money other, bool* ok) const noexcept {
    qint64 r = 0;
    const bool overflow = qAddOverflow(m_raw, other.m_raw, &r);
    if (ok) *ok = !overflow;
    return overflow ? Money() : Money(r);
}

Money Money::minus(Money other, bool* ok) const noexcept {
    qint64 r = 0;
    const bool overflow = qSubOverflow(m_raw, other.m_raw, &r);
    if (ok) *ok = !overflow;
    return overflow ? Money() : Money(r);
}

Money Money::times(qint64 factor, bool* ok) const noexcept {
    qint64 r = 0;
    const bool overflow = qMulOverflow(m_raw, factor, &r);
    if (ok) *ok = !overflow;
    return overflow ? Money() : Money(r);
}

Money Money::operator-() const {
    if (m_raw == std::numeric_limits<qint64>::min()) throwOverflow("amount out of range");
    return Money(-m_raw);
}

Money& Money::operator+=(Money other) {
    bool ok = false;
    const Money result = plus(other, &ok);
    if (!ok) throwOverflow("amount out of range");  // *this stays as it was
    *this = result;
    return *this;
}

Money& Money::operator-=(Money other) {
    bool ok = false;
    const Money result = minus(other, &ok);
    if (!ok) throwOverflow("amount out of range");  // *this stays as it was
    *this = result;
    return *this;
}

Money& Money::operator*=(qint64 factor) {
    bool ok = false;
    const Money result = times(factor, &ok);
    if (!ok) throwOverflow("amount out of range");  // *this stays as it was
    *this = result;
    return *this;
}

}  // namespace arap
