#pragma once
// The rows of a client dataset in compact form: one typed column per field instead of one value
// object per cell. Whole numbers, currency (ten-thousandths), floats, dates (Julian day) and
// booleans take eight bytes a cell; texts a four-byte number into the column's list of distinct
// texts, each text kept once however many rows repeat it; date-times their eight-byte value.
// Nulls are one bit. A cell is turned back into a value only when it is read.
//
// A value that is not in its field's stored form (one that did not convert, kept as given) is kept
// aside as it is, so reading a cell always gives back what was written:
//   rows.setFields({{"mny", FieldType::Currency, 0}});
//   int r = rows.appendRow();
//   rows.set(r, 0, QVariant::fromValue<qint64>(12345));   // get(r, 0) == qint64 12345
//   rows.set(r, 0, QStringLiteral("abc"));                // get(r, 0) == "abc" (kept aside)

#include "core/DataPacket.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

namespace arap::detail {

class RowStore {
public:
    // Drops every row and takes these fields' types.
    void setFields(const QVector<PacketColumn>& fields);
    void clear();  // all rows dropped, fields kept
    int rowCount() const { return m_rows; }
    int fieldCount() const { return int(m_cols.size()); }
    void reserve(int rows);

    // A new row of nulls at the end; its number.
    int appendRow();
    // The value of a cell in the form written (null: an invalid QVariant).
    QVariant get(int row, int field) const;
    bool isNull(int row, int field) const;
    void set(int row, int field, const QVariant& value);
    PacketRow row(int row) const;
    void setRow(int row, const PacketRow& values);  // missing trailing values are nulls
    void clearRow(int row);                         // every cell null

    // While loading, equal texts of a column are stored once (a column of a few thousand different
    // texts or more keeps each as it comes); ending the load drops the lookup that finds them
    // (later edits add their texts without it).
    void beginLoad();
    void endLoad();

private:
    struct Column {
        FieldType type = FieldType::Text;
        std::vector<qint64> num;       // numbers, currency, dates, booleans; float bits
        std::vector<quint32> text;     // texts: index into pool
        std::vector<QDateTime> stamp;  // date-times
        std::vector<bool> null;
        QVector<QString> pool;
        QHash<QString, quint32> lookup;  // while loading
        bool distinct = false;           // too many different texts to look up
        QHash<int, QVariant> odd;        // values not in the stored form, by row
    };
    quint32 intern(Column& c, const QString& s);
    static constexpr qsizetype kMaxLookup = 4096;

    std::vector<Column> m_cols;
    int m_rows = 0;
    bool m_loading = false;
};

}  // namespace arap::detail
