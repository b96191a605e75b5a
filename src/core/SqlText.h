#pragma once
// Turning user input into SQL literals that can never change what a statement does.

#include <QString>

namespace arap {

// A text as an SQL string literal: between single quotes, every embedded quote doubled
// ("O'Brien" -> 'O''Brien'). Every text the user typed goes into SQL this way.
QString sqlQuote(const QString& text);

// A typed number as a plain decimal literal for an amount or quantity: blanks trimmed, then
// [+|-] digits [. digits] [e|E [+|-] digits] as a number is typed, rounded half away from zero to
// four decimals (what a money column keeps) and written without exponent, grouping or trailing
// zeros: " 007.50 " -> "7.5", "1e3" -> "1000", "-0.00005" -> "-0.0001". Anything else is refused,
// also an empty text, a lone sign and a value beyond the range of an amount ("1;drop", "abc", "",
// "-", "1e400"). On refusal *ok is set false and the result is empty; with ok null a refused text
// raises ConversionError, so a statement is never built around a missing value. A negative literal
// begins with '-': after a minus sign put it inside parentheses ("-(" + literal + ")").
QString sqlNumber(const QString& typed, bool* ok = nullptr);

}  // namespace arap
