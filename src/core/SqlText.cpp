/*
 * Builds SQL literals from typed text: quotes text by doubling single quotes, and parses amounts
 * into raw units that Money writes back out.
 */
#include "core/SqlText.h"

#include "core/Money.h"

namespace arap {

QString sqlQuote(const QString& text) {
    QString s;
    s.reserve(text.size() + 2);
    s += u'\'';
    for (QChar c : text) {
        if (c == u'\'') s += u'\'';
        s += c;
    }
    s += u'\'';
    return s;
}

QString sqlNumber(const QString& typed, bool* ok) {
    if (ok) *ok = false;
    const QString t = typed.trimmed();
    qint64 raw = 0;
    bool outOfRange = false;
    if (!detail::parseDecimalUnits(t, Money::Decimals, true, &raw, &outOfRange)) {
        // With ok given, a refusal only returns empty, since *ok was already set false at the top;
        // without ok it throws instead.
        if (ok) return QString();
        if (outOfRange) throw ConversionError(t, QStringLiteral("'%1' is out of the range of an amount").arg(t));
        throw ConversionError(t);
    }
    if (ok) *ok = true;
    return Money::fromRaw(raw).toSqlLiteral();
}

}  // namespace arap
