#pragma once
// Data packets: the typed rows a query answers with, and their CBOR form on the wire.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QCborStreamWriter;
class QCborStreamReader;

namespace arap {

// Column types a data packet can carry; the client dataset maps each to a field kind.
enum class FieldType : quint8 {
    Text = 0,      // text with a size (0 = unbounded)
    SmallInt = 1,  // 16-bit integer
    Integer = 2,   // 64-bit integer
    Float = 3,     // binary floating point
    Currency = 4,  // fixed point, four decimals; carried as qint64 ten-thousandths
    Date = 5,      // QDate
    DateTime = 6,  // QDateTime
    Boolean = 7,
};

QString fieldTypeName(FieldType t);                 // "text", "smallint", ...
bool fieldTypeFromName(const QString& name, FieldType* out);

struct PacketColumn {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;  // text columns: declared size in characters; 0 when unknown
    bool operator==(const PacketColumn&) const = default;
};

// A value of a Currency column decoded from the wire is a qint64 of ten-thousandths (Money's raw
// form); when writing, a double (in whole units, rounded to four decimals) or that qint64 is taken.
// Nulls are invalid QVariants. Texts are QString, dates QDate, date-times QDateTime.
using PacketRow = QVector<QVariant>;

// A whole packet held in memory (small answers, tests, arap-sql).
struct ResultSet {
    QVector<PacketColumn> columns;
    QVector<PacketRow> rows;
    int columnIndex(const QString& name) const;  // case-insensitive; -1 when absent
};

// Streams a packet into a CBOR writer: header first, then rows one by one, without holding them.
//   packet = { "columns": [ {"name": text, "type": text, "size": uint}, ... ],
//              "rows": [ [value, ...], ... ]  (indefinite-length array) }
class PacketWriter {
public:
    explicit PacketWriter(QCborStreamWriter& w);
    void begin(const QVector<PacketColumn>& columns);
    void row(const PacketRow& values);
    void end();
    // Rows that go on in another frame: an array of rows alone, for columns begun elsewhere; end
    // it with endMoreRows().
    void beginMoreRows(const QVector<PacketColumn>& columns);
    void endMoreRows();
    // Writing a row cell by cell: startRow(), then one write per column, then endRow().
    void startRow();
    void endRow();
    QCborStreamWriter& cbor() { return m_w; }
    const QVector<PacketColumn>& columns() const { return m_columns; }
    static void writeCurrencyRaw(QCborStreamWriter& w, qint64 tenThousandths);
    qint64 rowCount() const { return m_rows; }

    static void writeValue(QCborStreamWriter& w, FieldType type, const QVariant& v);

private:
    QCborStreamWriter& m_w;
    QVector<PacketColumn> m_columns;
    qint64 m_rows = 0;
};

// Encodes/decodes a whole ResultSet as the CBOR packet described above.
void writePacket(QCborStreamWriter& w, const ResultSet& rs);
QByteArray encodePacket(const ResultSet& rs);
// Reads a packet at the reader's position; false with *error set when malformed.
bool readPacket(QCborStreamReader& r, ResultSet* out, QString* error);
bool decodePacket(const QByteArray& cbor, ResultSet* out, QString* error);

// Takes a packet's rows one by one as they are decoded, in place of a ResultSet that holds them all:
// a long answer is then never in memory as values, only in the taker's own form.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The packet's columns, once, before its first row.
    virtual void columns(const QVector<PacketColumn>& columns) = 0;
    // One row, as many values as columns; the values are the sink's to keep or copy.
    virtual void row(const PacketRow& values) = 0;
};

// Reads a packet whose rows may come in several pieces: the packet itself, then further arrays of
// rows (the same form as its "rows"), each appended to the rows read so far. Texts repeated
// across the pieces share their characters as they do within one.
//   PacketReader pr;
//   pr.readPacket(r1, &rs, &err);     // {"columns": [...], "rows": [[...], ...]}
//   pr.readMoreRows(r2, &rs, &err);   // [[...], ...] appended to rs.rows
class PacketReader {
public:
    PacketReader();
    ~PacketReader();
    bool readPacket(QCborStreamReader& r, ResultSet* out, QString* error);
    bool readMoreRows(QCborStreamReader& r, ResultSet* out, QString* error);
    // Rows read from now on go to the sink instead of the ResultSet's rows (which stay empty);
    // the ResultSet still gets the columns. nullptr: back to the ResultSet.
    void setSink(RowSink* sink) { m_sink = sink; }

private:
    struct Pools;
    RowSink* m_sink = nullptr;
    bool readRowArray(QCborStreamReader& r, ResultSet* out, QString* err);
    std::unique_ptr<Pools> m_pools;
};

}  // namespace arap
