#pragma once
// Values of dataset fields: the stored form each field type keeps, converting any value to it, reading
// a stored value in other forms, ordering stored values and the texts dates and booleans are read
// from. Used by the dataset, its fields and its filter language.

#include "core/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace arap::detail {

// The QMetaType id of a field type's stored form.
int canonicalType(FieldType t);
// Null, or already of the stored form of the field type.
inline bool isCanonical(FieldType t, const QVariant& v) { return !v.isValid() || v.typeId() == canonicalType(t); }

inline bool isNumericType(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Float || t == FieldType::Currency;
}

bool isIntegralId(int id);
inline bool isFloatId(int id) { return id == QMetaType::Double || id == QMetaType::Float; }

// Direct views of the canonical payloads, without copies.
inline const QString& strOf(const QVariant& v) { return *static_cast<const QString*>(v.constData()); }
inline qint64 i64Of(const QVariant& v) { return *static_cast<const qint64*>(v.constData()); }
inline double dblOf(const QVariant& v) { return *static_cast<const double*>(v.constData()); }

// The most decimals a number is read or shown with.
constexpr int kMaxDecimals = 18;

// 10^n for n of 0..18.
inline qint64 pow10(int n) {
    qint64 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The plain text of any value: dates "yyyy-MM-dd", date-times "yyyy-MM-dd hh:mm:ss", booleans
// "True"/"False", doubles with 15 significant digits.
QString textOfAny(const QVariant& v);

// A date typed or read: "yyyy-MM-dd", "yyyy-M-d", "yyyy/MM/dd", "yyyy/M/d", "yyyyMMdd", or the date
// of a date-time text. Invalid when none fits.
QDate parseDate(const QString& text);
// A date-time typed or read, or a date at midnight. Invalid when none fits.
QDateTime parseDateTime(const QString& text);
// "true", "t", "y", "yes", "1" and "false", "f", "n", "no", "0" without regard to case.
bool parseBool(const QString& text, bool* out);

// Converts a value to the stored form of a field. currencyRaw: a qint64 given for a currency field
// is already in ten-thousandths (the packet's form); otherwise numbers are whole units. On refusal
// *err says why, naming the field.
bool convertValue(FieldType t, int size, const QString& name, const QVariant& in, bool currencyRaw, QVariant* out,
                  QString* err);

// A stored value in other forms (null gives 0).
double storedToDouble(FieldType t, const QVariant& v, bool* ok);
qint64 storedToRaw(FieldType t, const QVariant& v, bool* ok);      // ten-thousandths
qint64 storedToInteger(FieldType t, const QVariant& v, bool* ok);  // fractions rounded
// The user form of a stored value: currency as a double in whole units, the rest as stored.
QVariant userForm(FieldType t, const QVariant& stored);

// Orders two non-null stored values of one field type (texts without regard to case).
int compareStored(FieldType t, const QVariant& a, const QVariant& b);

// A date picture such as "yyyy-mm-dd hh:nn:ss" ("m" months, "mm" after an hour or "nn" minutes)
// in Qt's notation.
QString qtDateFormat(const QString& f);

}  // namespace arap::detail
