#pragma once
// Number formats, rounding by a named rule, amounts in Chinese capital money words and the small
// text/number conversions the voucher windows share. Pure functions: settings come in as arguments.

#include "core/Money.h"

#include <QString>

namespace arap {

// Names of the rounding rules, as the rounding-mode setting numbers them (0, 1, 2).
inline const QString kRoundHalfUp = QStringLiteral("四舍五入法");  // round half up
inline const QString kRoundUp = QStringLiteral("进1法");           // any fraction carries one
inline const QString kRoundDown = QStringLiteral("舍去法");         // cut off

// The display picture for a kind of number: kind 0 quantities (qtyDecimals), 1 prices
// (priceDecimals), 2 amounts (moneyDecimals). A setting of 0..5 gives "0", "0.0" ... "0.00000".
// Another kind, or a setting outside 0..5, leaves `format` as it was.
void decimalFormat(int kind, int qtyDecimals, int priceDecimals, int moneyDecimals, QString& format);

// x rounded to `decimals` decimals by the named rule, as fixed-notation text ("2.35", "3", "2.00").
// x is first rounded to three decimals (ties to even); then only the decimal right after the kept
// ones decides the half-up rule, so 1.2449 -> 1.245 -> "1.25". With three or more decimals nothing
// is rounded beyond that first step. A negative x is rounded by its magnitude and keeps its sign
// (-1.236 -> "-1.24", -1.231 with the up rule -> "-1.24", with the cut-off rule -> "-1.23"), the way
// a bookkeeper rounds a credit; an amount that rounds to zero has no sign. A negative `decimals`
// counts as 0. An unknown rule name raises std::invalid_argument; a NaN or infinite x (or one too
// large to scale) raises std::out_of_range.
QString roundText(int decimals, const QString& rule, double x);

// The rule of a rounding-mode index: 1 "进1法", 2 "舍去法", anything else "四舍五入法".
QString roundingRuleName(int modeIndex);

// x rounded to moneyDecimals by the rule of the rounding-mode index: roundText read back as a number.
double roundByMode(double x, int modeIndex, int moneyDecimals);

// A number typed in an edit box: blanks trimmed; an empty text or a lone "-" is 0; otherwise
// [+|-] digits [. digits] [e|E [+|-] digits], e.g. "12", "-0.5", ".5", "1e3". Anything else, or a
// value too large for a double, raises ConversionError ("'abc' is not a valid floating point
// value"); the second form sets *ok instead (0 then).
double textToNumber(const QString& text);
double textToNumber(const QString& text, bool* ok);

// An amount in Chinese capital money words: 10.50 -> "壹拾元零伍角整", 1005 -> "壹仟零伍元整",
// 0.05 -> "零伍分", 0 -> "元整", -3 -> "负叁元整". The amount is first rounded to cents, halves away
// from zero (the third decimal decides). Each inner run of zeros is written as one "零", trailing
// zeros not at all. Once the whole part is not zero the words always name "元" after it, also when
// its units digit is zero and cents follow (10000.50 -> "壹万元零伍角整"). Digits above 兆 (10^12)
// go on as 拾兆, 佰兆, 仟兆; amounts of 10^16 or more (never a voucher amount: a money column
// ends below 10^15), NaN and infinities raise std::out_of_range. An amount that rounds to zero gets
// no "负".
QString moneyInWords(double x);
QString moneyInWords(Money amount);

// "Y" for true, "N" for false.
QString yesNoFlag(bool value);

// The text between single quotes with NOTHING escaped. Only for values that cannot hold a quote
// (keys made by the server, fixed codes); every other text goes into SQL through sqlQuote.
QString quoteText(const QString& text);

}  // namespace arap
