// The compact row store of a client dataset: typed columns, texts kept once per column.

#include "core/ClientDataSetRows.h"

#include "core/DataSetValues.h"

#include <QDate>
#include <QDateTime>
#include <bit>

namespace arap::detail {

// Rebuilds every column empty, keeping only its type from the matching field. This drops all rows,
// text pools and kept-aside values, and rowCount becomes 0.
void RowStore::setFields(const QVector<PacketColumn>& fields) {
    m_cols.clear();
    m_cols.resize(size_t(fields.size()));
    for (int f = 0; f < fields.size(); ++f) m_cols[size_t(f)].type = fields[f].type;
    m_rows = 0;
}

// The type is read out first because assigning a fresh Column wipes it. Vectors, pool, lookup and
// kept-aside values are all released while the field list stays.
void RowStore::clear() {
    for (Column& c : m_cols) {
        const FieldType t = c.type;
        c = Column();
        c.type = t;
    }
    m_rows = 0;
}

// Reserves only the vector the column's type writes into, plus the null flags. The text pool is
// not sized, since its length depends on how many distinct texts arrive.
void RowStore::reserve(int rows) {
    for (Column& c : m_cols) {
        if (c.type == FieldType::Text) c.text.reserve(size_t(rows));
        else if (c.type == FieldType::DateTime) c.stamp.reserve(size_t(rows));
        else c.num.reserve(size_t(rows));
        c.null.reserve(size_t(rows));
    }
}

// Each column gets a placeholder in its typed vector and a set null flag, so the new cell reads as
// null until set is called. The return is the row's index, e.g. 0 for the first row after clear.
int RowStore::appendRow() {
    for (Column& c : m_cols) {
        if (c.type == FieldType::Text) c.text.push_back(0);
        else if (c.type == FieldType::DateTime) c.stamp.emplace_back();
        else c.num.push_back(0);
        c.null.push_back(true);
    }
    return m_rows++;
}

void RowStore::beginLoad() { m_loading = true; }

// Frees every column's lookup and resets distinct, so intern afterwards shares only a repeat of
// the last pooled text. Pools already built stay as they are.
void RowStore::endLoad() {
    m_loading = false;
    for (Column& c : m_cols) {
        c.lookup = QHash<QString, quint32>();
        c.distinct = false;
    }
}

// Returns the pool index for s. While loading, equal texts share one entry through the lookup
// until it holds kMaxLookup (4096) texts. The next new text is still pooled but turns the column
// distinct, and after that every text is appended without a search.
quint32 RowStore::intern(Column& c, const QString& s) {
    if (m_loading && !c.distinct) {
        const auto it = c.lookup.constFind(s);
        if (it != c.lookup.constEnd()) return it.value();
        const quint32 i = quint32(c.pool.size());
        c.pool.append(s);
        if (c.lookup.size() >= kMaxLookup) {
            // Mostly distinct texts (keys, bill numbers): looking them up would only cost.
            c.distinct = true;
            c.lookup = QHash<QString, quint32>();
        } else {
            c.lookup.insert(s, i);
        }
        return i;
    }
    // After loading: the same text as the last one added is still shared (a row edited twice).
    if (!c.pool.isEmpty() && c.pool.constLast() == s) return quint32(c.pool.size() - 1);
    c.pool.append(s);
    return quint32(c.pool.size() - 1);
}

bool RowStore::isNull(int row, int field) const {
    const Column& c = m_cols[size_t(field)];
    // For a kept-aside cell the null bit is always true, so its nullness comes from the stored
    // QVariant instead: null only when that value is invalid.
    if (!c.odd.isEmpty() && c.odd.contains(row)) return !c.odd.value(row).isValid();
    return c.null[size_t(row)];
}

QVariant RowStore::get(int row, int field) const {
    const Column& c = m_cols[size_t(field)];
    const size_t r = size_t(row);
    // A set null bit covers both real nulls and kept-aside values. value() gives an invalid
    // QVariant for rows absent from odd.
    if (c.null[r]) {
        if (!c.odd.isEmpty()) return c.odd.value(row);
        return QVariant();
    }
    switch (c.type) {
    case FieldType::Text: return QVariant(c.pool[c.text[r]]);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Currency: return QVariant::fromValue<qint64>(c.num[r]);
    // Floats live in num as their raw 64 bits; bit_cast undoes the conversion done in set.
    case FieldType::Float: return QVariant(std::bit_cast<double>(c.num[r]));
    case FieldType::Date: return QVariant(QDate::fromJulianDay(c.num[r]));
    case FieldType::DateTime: return QVariant(c.stamp[r]);
    case FieldType::Boolean: return QVariant(c.num[r] != 0);
    }
    return QVariant();
}

void RowStore::set(int row, int field, const QVariant& v) {
    Column& c = m_cols[size_t(field)];
    const size_t r = size_t(row);
    // Any earlier kept-aside value is dropped first, so a new write replaces it whatever form
    // either value has.
    if (!c.odd.isEmpty()) c.odd.remove(row);
    if (!v.isValid()) {
        c.null[r] = true;
        return;
    }
    // isCanonical decides whether v fits the column's stored form; anything it rejects goes to odd
    // instead.
    if (!isCanonical(c.type, v)) {
        // Kept aside as given; the cell reads as null in the column itself.
        c.null[r] = true;
        c.odd.insert(row, v);
        return;
    }
    c.null[r] = false;
    switch (c.type) {
    case FieldType::Text: c.text[r] = intern(c, strOf(v)); break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Currency: c.num[r] = i64Of(v); break;
    case FieldType::Float: c.num[r] = std::bit_cast<qint64>(dblOf(v)); break;
    case FieldType::Date: c.num[r] = v.toDate().toJulianDay(); break;
    case FieldType::DateTime: c.stamp[r] = v.toDateTime(); break;
    case FieldType::Boolean: c.num[r] = v.toBool() ? 1 : 0; break;
    }
}

PacketRow RowStore::row(int row) const {
    PacketRow out(fieldCount());
    for (int f = 0; f < fieldCount(); ++f) out[f] = get(row, f);
    return out;
}

void RowStore::setRow(int row, const PacketRow& values) {
    // Values beyond the field count are ignored and missing ones become nulls, e.g. two values
    // into three fields null the third.
    for (int f = 0; f < fieldCount(); ++f) set(row, f, f < values.size() ? values[f] : QVariant());
}

void RowStore::clearRow(int row) {
    for (int f = 0; f < fieldCount(); ++f) set(row, f, QVariant());
}

}  // namespace arap::detail
