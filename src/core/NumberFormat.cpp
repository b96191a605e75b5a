#include "core/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace arap {

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Adds one unit of the last digit to a non-negative decimal text ("1.29" -> "1.30", "9.9" -> "10.0").
QString addLastDigitUnit(QString s) {
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (s[i] == u'.') continue;
        if (s[i] != u'9') {
            s[i] = QChar(s[i].unicode() + 1);
            return s;
        }
        s[i] = u'0';
    }
    return QLatin1Char('1') + s;
}

// A non-negative decimal text written with exactly `decimals` decimals; the text never has more.
QString withDecimals(const QString& s, int decimals) {
    const qsizetype point = s.indexOf(u'.');
    const QString whole = point < 0 ? s : s.left(point);
    QString fraction = point < 0 ? QString() : s.mid(point + 1);
    if (fraction.size() > decimals) fraction.truncate(decimals);  // not reached: callers cut first
    if (decimals == 0) return whole;
    return whole + u'.' + fraction.leftJustified(decimals, u'0');
}

bool hasNonZeroDigit(const QString& s) {
    for (QChar c : s)
        if (c >= u'1' && c <= u'9') return true;
    return false;
}

// Chinese capital money words of a whole number of cents (below 10^18).
QString wordsOfCents(quint64 cents) {
    static const QString digitWord[] = {QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"),
                                        QStringLiteral("叁"), QStringLiteral("肆"), QStringLiteral("伍"),
                                        QStringLiteral("陆"), QStringLiteral("柒"), QStringLiteral("捌"),
                                        QStringLiteral("玖")};
    // Unit word of positions -2 (分) to 15; 13..15 carry on past 兆 the way 5..7 do past 万.
    static const QString unitWord[] = {QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"),
                                       QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
                                       QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"),
                                       QStringLiteral("仟"), QStringLiteral("亿"), QStringLiteral("拾"),
                                       QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("兆"),
                                       QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    const QString yuan = QStringLiteral("元");
    const QString wan = QStringLiteral("万");
    const QString yi = QStringLiteral("亿");
    const QString zhao = QStringLiteral("兆");
    const QString zero = digitWord[0];

    // At least "0.00": the units digit is always there.
    const QString digits = QString::number(cents).rightJustified(3, u'0');
    const bool wholeIsZero = cents < 100;
    QString text;
    bool seenNonZero = false;
    int zeroRun = 0;
    int position = -2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i, ++position) {
        const int d = digits[i].unicode() - u'0';
        QString piece;
        if (d != 0) {
            seenNonZero = true;
            zeroRun = 0;
            QString unit = unitWord[position + 2];
            if (position >= 1 && position <= 3 && !text.contains(yuan)) unit += yuan;
            else if (position >= 5 && position <= 7 && !text.contains(wan)) unit += wan;
            else if (position >= 9 && position <= 11 && !text.contains(yi)) unit += yi;
            else if (position >= 13 && position <= 15 && !text.contains(zhao)) unit += zhao;
            piece = digitWord[d] + unit;
        } else if (!seenNonZero) {
            // Trailing zeros: no digit word; "整" closes the amount and "元" stays.
            if (position == -2) piece = QStringLiteral("整");
            else if (position == 0) piece = yuan;
        } else {
            // A zero inside the amount: one "零" for the whole run, no unit word. The units place
            // is the exception: with a whole part it keeps "元", so 10000.50 reads 壹万元零伍角整
            // and not 壹万零伍角整.
            if (position == 0 && !wholeIsZero) piece = yuan;
            if (zeroRun == 0) piece += zero;
            ++zeroRun;
        }
        text.prepend(piece);
    }
    return text;
}

QString wordsOf(bool negative, quint64 cents) {
    if (cents >= 1000000000000000000ULL) throw std::out_of_range("amount too large to write in words");
    QString text = wordsOfCents(cents);
    if (negative && cents != 0) text.prepend(QStringLiteral("负"));
    return text;
}

}  // namespace

void decimalFormat(int kind, int qtyDecimals, int priceDecimals, int moneyDecimals, QString& format) {
    int decimals = 0;
    switch (kind) {
    case 0: decimals = qtyDecimals; break;
    case 1: decimals = priceDecimals; break;
    case 2: decimals = moneyDecimals; break;
    default: return;
    }
    if (decimals < 0 || decimals > 5) return;
    format = decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'0');
}

QString roundText(int decimals, const QString& rule, double x) {
    const bool halfUp = rule == kRoundHalfUp;
    const bool up = rule == kRoundUp;
    const bool down = rule == kRoundDown;
    if (!halfUp && !up && !down) throw std::invalid_argument("unknown rounding rule: " + rule.toStdString());
    if (decimals < 0) decimals = 0;

    // 1. Pre-round to three decimals, ties to the even neighbour (the default rounding mode).
    const double scaled = x * 1000.0;
    if (!std::isfinite(scaled)) throw std::out_of_range("number cannot be rounded");
    const double r = std::nearbyint(scaled);
    const bool negative = r < 0;
    // Negative numbers are rounded by magnitude: the rules below work on |x| and the sign is put
    // back at the end, so a negative amount rounds exactly like its positive counterpart.
    QString s = detail::shortestFixedText(std::fabs(r) / 1000.0);

    const qsizetype point = s.indexOf(u'.');
    if (point >= 0) {
        const QString fraction = s.mid(point + 1);
        if (decimals == 0) {
            const QString whole = s.left(point);
            if (halfUp) s = fraction[0] < u'5' ? whole : addLastDigitUnit(whole);
            else if (up) s = addLastDigitUnit(whole);  // s has a point, so its fraction is not zero
            else s = whole;
        } else if (decimals <= 2 && fraction.size() > decimals) {
            const QString cut = s.left(point + 1 + decimals);
            if (halfUp) s = fraction[decimals] < u'5' ? cut : addLastDigitUnit(cut);
            else if (up) s = addLastDigitUnit(cut);
            else s = cut;
        }
        // Three or more decimals: the pre-rounded text already fits.
    }
    s = withDecimals(s, decimals);
    if (negative && hasNonZeroDigit(s)) s.prepend(u'-');
    return s;
}

QString roundingRuleName(int modeIndex) {
    if (modeIndex == 1) return kRoundUp;
    if (modeIndex == 2) return kRoundDown;
    return kRoundHalfUp;
}

double roundByMode(double x, int modeIndex, int moneyDecimals) {
    return textToNumber(roundText(moneyDecimals, roundingRuleName(modeIndex), x));
}

double textToNumber(const QString& text, bool* ok) {
    if (ok) *ok = false;
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-")) {
        if (ok) *ok = true;
        return 0.0;
    }
    // Check the form first: the conversion below would also take "inf", "nan" and hex digits.
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool plus = false;
    if (t[i] == u'+' || t[i] == u'-') {
        plus = t[i] == u'+';
        ++i;
    }
    bool mantissaDigit = false;
    for (; i < n && isAsciiDigit(t[i]); ++i) mantissaDigit = true;
    if (i < n && t[i] == u'.')
        for (++i; i < n && isAsciiDigit(t[i]); ++i) mantissaDigit = true;
    if (!mantissaDigit) return 0.0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        bool expDigit = false;
        for (; i < n && isAsciiDigit(t[i]); ++i) expDigit = true;
        if (!expDigit) return 0.0;
    }
    if (i != n) return 0.0;

    const std::string ascii = t.mid(plus ? 1 : 0).toStdString();
    double value = 0.0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small for a double is zero; too large is refused.
        qint64 units = 0;
        if (!detail::parseDecimalUnits(t, 0, true, &units, nullptr) || units != 0) return 0.0;
        value = 0.0;
    } else if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size()) {
        return 0.0;
    }
    if (ok) *ok = true;
    return value;
}

double textToNumber(const QString& text) {
    bool ok = false;
    const double v = textToNumber(text, &ok);
    if (!ok) throw ConversionError(text.trimmed());
    return v;
}

QString moneyInWords(double x) {
    if (!std::isfinite(x) || std::fabs(x) >= 1e16) throw std::out_of_range("amount too large to write in words");
    qint64 cents = 0;
    // Rounded to cents from the decimal value the double stands for: 2.675 is 2.68, as typed.
    if (!detail::parseDecimalUnits(detail::shortestFixedText(std::fabs(x)), 2, false, &cents, nullptr))
        throw std::out_of_range("amount too large to write in words");
    return wordsOf(x < 0, quint64(cents));
}

QString moneyInWords(Money amount) {
    const qint64 raw = amount.raw();
    const quint64 mag = raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
    quint64 cents = mag / 100;
    if ((mag % 100) * 2 >= 100) ++cents;  // the third decimal decides, halves away from zero
    return wordsOf(raw < 0, cents);
}

QString yesNoFlag(bool value) { return value ? QStringLiteral("Y") : QStringLiteral("N"); }

QString quoteText(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

}  // namespace arap
