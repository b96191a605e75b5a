#pragma once
// Literals for test batches, written without the product's own formatting so that a fault there
// cannot hide in the expected values.

#include <QLatin1Char>
#include <QString>

namespace arap::testing {

// An amount in ten-thousandths as a plain decimal literal: -1500.0001, 0.0000, 12.3400.
inline QString amountLiteral(qint64 raw) {
    const qint64 a = raw < 0 ? -raw : raw;
    return QStringLiteral("%1%2.%3")
        .arg(raw < 0 ? QStringLiteral("-") : QString())
        .arg(a / 10000)
        .arg(a % 10000, 4, 10, QLatin1Char('0'));
}

}  // namespace arap::testing
