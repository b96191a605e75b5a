#pragma once
// Money: exact amounts with four decimals, and the decimal-text conversions amounts go through.

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <stdexcept>

namespace arap {

// A text that should have been a number and is not. what() is a readable UTF-8 message such as
// "'abc' is not a valid floating point value"; text() is the offending text as it was given.
class ConversionError : public std::invalid_argument {
public:
    explicit ConversionError(const QString& text);                          // the standard message
    ConversionError(const QString& text, const QString& message);          // a message of its own
    const QString& text() const noexcept { return m_text; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_text;
};

namespace detail {
// Reads a decimal number written [sign] digits [. digits] [e|E [sign] digits] (at least one digit
// in the mantissa; the exponent part only when allowExponent) and gives it as an integer count of
// 10^-scale units, rounded half away from zero at the last kept decimal. The text must already be
// trimmed. Nothing goes through binary floating point. Returns false, leaving *units alone, when
// the text is not such a number (*outOfRange false) or the value does not fit a qint64 (*outOfRange
// true). scale is 0 to 18.
bool parseDecimalUnits(QStringView text, int scale, bool allowExponent, qint64* units, bool* outOfRange);

// The shortest decimal text, in fixed notation, that reads back as exactly x (x finite):
// 0.1 -> "0.1", 2.0 -> "2", 1e20 -> "100000000000000000000", -0.0 -> "-0".
QString shortestFixedText(double x);
}  // namespace detail

// An amount of money: a whole number of ten-thousandths held in a qint64, exactly as currency
// columns carry it in data packets. Addition, subtraction and multiplication by an integer are exact;
// a result that does not fit raises std::overflow_error instead of wrapping.
class Money {
public:
    static constexpr qint64 Scale = 10000;  // raw units per whole unit
    static constexpr int Decimals = 4;

    constexpr Money() noexcept = default;

    static constexpr Money fromRaw(qint64 tenThousandths) noexcept { return Money(tenThousandths); }
    // Whole units (yuan); std::overflow_error when out of range.
    static Money fromUnits(qint64 units);
    // The decimal value the double stands for (its shortest round-trip text), rounded to the nearest
    // ten-thousandth with halves away from zero: 0.1 -> 0.1000, 2.34445 -> 2.3445, 1.00005 -> 1.0001.
    // A NaN, an infinity or a value out of range raises std::overflow_error (or, with ok given, sets
    // *ok false and gives 0).
    static Money fromDouble(double value);
    static Money fromDouble(double value, bool* ok);

    // An amount typed by the user: blanks trimmed; [+|-] digits [. digits] or [+|-] . digits; more than
    // four decimals are rounded half away from zero at the fourth; no thousands separators, no
    // exponent. An empty text or a lone "-" is 0, as an empty edit box counts as 0. On a refused text
    // *ok is set false and the result is 0; with ok null a refused text raises ConversionError.
    static Money parse(const QString& text, bool* ok = nullptr);

    constexpr qint64 raw() const noexcept { return m_raw; }
    double toDouble() const noexcept { return double(m_raw) / double(Scale); }

    constexpr bool isZero() const noexcept { return m_raw == 0; }
    constexpr bool isNegative() const noexcept { return m_raw < 0; }
    constexpr int sign() const noexcept { return m_raw > 0 ? 1 : (m_raw < 0 ? -1 : 0); }
    Money abs() const { return m_raw < 0 ? -*this : *this; }

    // This amount rounded to 0..4 decimals, halves away from zero (2.345 -> 2.35, -2.345 -> -2.35).
    Money rounded(int decimals) const;

    // Fixed notation with exactly `decimals` decimals (0 or more; beyond four they are zeros), rounded
    // half away from zero, point '.', no grouping: toString(2) of 1234.5 is "1234.50". An amount that
    // rounds to zero shows without a sign.
    QString toString(int decimals) const;

    // The shortest plain decimal text with at most four decimals: "120", "120.5", "-0.0005", "0".
    // This is the form an amount takes unquoted in an SQL statement. A negative amount begins with
    // '-': after a minus sign in a statement put it inside parentheses ("-(" + text + ")"), since two
    // minus signs in a row start a comment.
    QString toSqlLiteral() const;

    // Checked arithmetic that reports overflow through *ok instead of raising (result 0 then).
    Money plus(Money other, bool* ok) const noexcept;
    Money minus(Money other, bool* ok) const noexcept;
    Money times(qint64 factor, bool* ok) const noexcept;

    Money operator-() const;
    Money& operator+=(Money other);
    Money& operator-=(Money other);
    Money& operator*=(qint64 factor);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    friend Money operator*(Money a, qint64 factor) { return a *= factor; }
    friend Money operator*(qint64 factor, Money a) { return a *= factor; }

    friend constexpr bool operator==(Money a, Money b) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Money a, Money b) noexcept = default;

private:
    constexpr explicit Money(qint64 raw) noexcept : m_raw(raw) {}
    qint64 m_raw = 0;
};

}  // namespace arap
