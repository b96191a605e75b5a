#pragma once
// Number pictures such as "0.00", "#,##0.00", "0.##" or "0.00;-0.00;零": how grids show numbers.

#include "core/DataPacket.h"
#include "core/Money.h"

#include <QString>
#include <QVariant>

namespace arap::detail {

// One section of a picture, parsed once.
struct NumberSection {
    QString prefix, suffix;
    int minInt = 0;   // '0's before the point
    int minDec = 0;   // '0's after the point
    int maxDec = 0;   // '0's and '#'s after the point
    bool group = false;
};
struct NumberPicture {
    bool valid = false;
    int count = 0;  // sections given: positive[;negative[;zero]]
    NumberSection sections[3];
};

// Parses a picture: "0" a digit always shown, "#" a digit shown when significant, "," thousands
// grouping, "." the point, ';' separates the negative and zero forms, quoted texts are literal. Not
// valid when its first section has no digit placeholder.
NumberPicture parsePicture(const QString& format);

// A stored value of a field type (currency in ten-thousandths) formatted by a picture, halves
// rounded away from zero, exactly for currency; a null QString when the value does not fit.
QString formatNumber(const NumberPicture& pic, FieldType t, const QVariant& v);

}  // namespace arap::detail

namespace arap {

// An amount formatted by a number picture, from its exact value: the last digit shown is rounded
// half away from zero (2.345 with "0.00" is "2.35", 0.005 is "0.01", -2.345 is "-2.35"; "#,##0.00"
// of 1234567.891 is "1,234,567.89"; "0.00;(0.00);零" gives "(5.00)" for -5 and "零" for 0). A picture
// without a digit placeholder gives a null QString. This is how grids, printed vouchers and
// exported sheets show amounts.
QString formatMoney(Money amount, const QString& picture);
QString formatMoney(Money amount, const detail::NumberPicture& picture);

}  // namespace arap
