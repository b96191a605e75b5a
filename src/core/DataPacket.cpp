/*
 * Encodes and decodes a result set as a CBOR map holding a "columns" array of name/type/size maps
 * and a "rows" array of row arrays. PacketWriter writes the header in begin, then rows through row
 * or through startRow, writeValue and endRow; end closes the rows array and the map.
 * beginMoreRows/endMoreRows wrap a further row array. PacketReader needs columns before rows and
 * either appends rows to the ResultSet or hands each one to a sink, sharing repeated texts per
 * column through TextPool. Currency travels as a decimal fraction with exponent -4 and is read
 * back as qint64 ten-thousandths.
 */
#include "core/DataPacket.h"

#include "core/Money.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDate>
#include <QDateTime>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace arap {

namespace {
// Indexed by FieldType's numeric value, so fieldTypeName and fieldTypeFromName depend on this
// order, and kTypeCount has to match the number of entries.
const char* const kTypeNames[] = {"text", "smallint", "integer", "float", "currency", "date", "datetime", "boolean"};
constexpr int kTypeCount = 8;
constexpr quint64 kTagDateTimeText = 0;   // RFC 8949 standard date/time string
constexpr quint64 kTagDecimalFraction = 4;  // [exponent, mantissa]
constexpr quint64 kTagFullDate = 1004;      // RFC 8943 full-date string

qint64 toTenThousandths(const QVariant& v, bool* ok) {
    switch (v.typeId()) {
    case QMetaType::LongLong:
        // Already in Money's raw form.
        *ok = true;
        return v.toLongLong();
    default: {
        const double d = v.toDouble(ok);
        if (!*ok) return 0;
        // The decimal value the double stands for, so 1.00005 stays 1.0001 as typed.
        return Money::fromDouble(d, ok).raw();
    }
    }
}
}  // namespace

// A value outside the table is named "text".
QString fieldTypeName(FieldType t) {
    int i = int(t);
    return i >= 0 && i < kTypeCount ? QString::fromLatin1(kTypeNames[i]) : QStringLiteral("text");
}

// The match ignores case, so "CURRENCY" gives FieldType::Currency; out is left untouched when no
// name matches.
bool fieldTypeFromName(const QString& name, FieldType* out) {
    for (int i = 0; i < kTypeCount; ++i) {
        if (name.compare(QLatin1String(kTypeNames[i]), Qt::CaseInsensitive) == 0) {
            *out = FieldType(i);
            return true;
        }
    }
    return false;
}

// The first case-insensitive match wins; -1 when none matches.
int ResultSet::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

PacketWriter::PacketWriter(QCborStreamWriter& w) : m_w(w) {}

// The outer map announces two entries, and the rows array is opened with indefinite length so rows
// can stream without a known count. end has to be called to close both. A negative size is written
// as 0.
void PacketWriter::begin(const QVector<PacketColumn>& columns) {
    m_columns = columns;
    m_rows = 0;
    m_w.startMap(2);
    m_w.append(QLatin1String("columns"));
    m_w.startArray(quint64(columns.size()));
    for (const PacketColumn& c : columns) {
        m_w.startMap(3);
        m_w.append(QLatin1String("name"));
        m_w.append(c.name);
        m_w.append(QLatin1String("type"));
        m_w.append(fieldTypeName(c.type));
        m_w.append(QLatin1String("size"));
        m_w.append(quint64(qMax(0, c.size)));
        m_w.endMap();
    }
    m_w.endArray();
    m_w.append(QLatin1String("rows"));
    m_w.startArray();  // indefinite: rows are streamed
}

// Writes exactly one value per column: extra values are dropped and missing ones are written as
// null.
void PacketWriter::row(const PacketRow& values) {
    m_w.startArray(quint64(m_columns.size()));
    for (int i = 0; i < m_columns.size(); ++i)
        writeValue(m_w, m_columns[i].type, i < values.size() ? values[i] : QVariant());
    m_w.endArray();
    ++m_rows;
}

// Opens a row that the caller fills with writeValue, one call per column in order. endRow closes
// it and counts it.
void PacketWriter::startRow() { m_w.startArray(quint64(m_columns.size())); }

void PacketWriter::endRow() {
    m_w.endArray();
    ++m_rows;
}

// Written as tag 4 with [-4, raw], so raw 12345 stands for 1.2345.
void PacketWriter::writeCurrencyRaw(QCborStreamWriter& w, qint64 raw) {
    w.append(QCborTag(kTagDecimalFraction));
    w.startArray(2);
    w.append(qint64(-4));
    w.append(raw);
    w.endArray();
}

// Opens another indefinite rows array with these column types; only endMoreRows closes it.
void PacketWriter::beginMoreRows(const QVector<PacketColumn>& columns) {
    m_columns = columns;
    m_w.startArray();
}

void PacketWriter::endMoreRows() { m_w.endArray(); }

void PacketWriter::end() {
    m_w.endArray();
    m_w.endMap();
}

// Invalid and null variants become CBOR null. A currency column tries the decimal-fraction form
// first; a value that does not convert falls through and is written by its own type, e.g. the text
// "abc" as a string.
void PacketWriter::writeValue(QCborStreamWriter& w, FieldType type, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        w.appendNull();
        return;
    }
    if (type == FieldType::Currency) {
        bool ok = false;
        qint64 raw = toTenThousandths(v, &ok);
        if (ok) {
            writeCurrencyRaw(w, raw);
            return;
        }
    }
    switch (v.typeId()) {
    case QMetaType::Bool: w.append(v.toBool()); return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt: w.append(v.toLongLong()); return;
    case QMetaType::ULongLong: w.append(v.toULongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: w.append(v.toDouble()); return;
    case QMetaType::QDate:
        w.append(QCborTag(kTagFullDate));
        w.append(v.toDate().toString(Qt::ISODate));
        return;
    case QMetaType::QDateTime:
        // Written without a zone, in the exact 23-character form that dateTimeOf reads on its fast
        // path.
        w.append(QCborTag(kTagDateTimeText));
        w.append(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        return;
    case QMetaType::QByteArray: w.appendByteString(v.toByteArray().constData(), v.toByteArray().size()); return;
    default: w.append(v.toString()); return;
    }
}

void writePacket(QCborStreamWriter& w, const ResultSet& rs) {
    PacketWriter pw(w);
    pw.begin(rs.columns);
    for (const PacketRow& r : rs.rows) pw.row(r);
    pw.end();
}

QByteArray encodePacket(const ResultSet& rs) {
    QByteArray out;
    QCborStreamWriter w(&out);
    writePacket(w, rs);
    return out;
}

namespace {

// A text's UTF-8 bytes, read into one reused buffer: a packet holds hundreds of thousands of
// texts, and each chunk read as a QString would cost two allocations.
bool readUtf8(QCborStreamReader& r, QByteArray* utf8) {
    // Fails when the current item is not a string. The buffer's previous contents are discarded.
    if (!r.isString()) return false;
    utf8->resize(0);
    for (;;) {
        // Each chunk's bytes go straight onto the end of the buffer, which is trimmed back to the
        // count actually read.
        const qsizetype size = r.currentStringChunkSize();
        // No size known, or one too large to trust before its bytes are seen: the reader's own
        // path, which checks the length against the data.
        if (size < 0 || size > 64 * 1024) {
            auto chunk = r.readString();
            if (chunk.status == QCborStreamReader::Error) return false;
            if (chunk.status == QCborStreamReader::EndOfString) break;
            *utf8 += chunk.data.toUtf8();
            continue;
        }
        const qsizetype old = utf8->size();
        utf8->resize(old + size);
        const auto chunk = r.readStringChunk(utf8->data() + old, size);
        if (chunk.status == QCborStreamReader::Error) return false;
        // At the end of the string no bytes were read, so the room made for the chunk is given
        // back.
        if (chunk.status == QCborStreamReader::EndOfString) {
            utf8->resize(old);
            break;
        }
        // For an Ok chunk, data is the number of bytes read into the buffer.
        utf8->resize(old + chunk.data);
    }
    return true;
}

bool readString(QCborStreamReader& r, QString* out) {
    // One buffer per thread, reused by every call so reading a key or text does not allocate it
    // again.
    thread_local QByteArray utf8;
    if (!readUtf8(r, &utf8)) return false;
    *out = QString::fromUtf8(utf8);
    return true;
}

// The texts of one column seen so far: a list's partner, department and operator names, codes
// and dates repeat from row to row, and every repeat shares the first one's characters instead
// of holding a copy. A column whose texts keep differing (keys, numbers) stops being pooled.
class TextPool {
public:
    bool take(QCborStreamReader& r, QString* out) {
        thread_local QByteArray utf8;
        if (!readUtf8(r, &utf8)) return false;
        // Texts over 64 bytes and columns that have stopped pooling skip the map entirely.
        if (m_off || utf8.size() > 64) {
            *out = QString::fromUtf8(utf8);
            return true;
        }
        // The transparent hash and equal_to<> let the buffer be looked up as a string_view; a
        // std::string key is built only when inserting.
        const std::string_view key(utf8.constData(), size_t(utf8.size()));
        const auto it = m_texts.find(key);
        if (it != m_texts.end()) {
            *out = it->second;
            return true;
        }
        *out = QString::fromUtf8(utf8);
        // The first new text after 4096 stored ones switches pooling off and frees the map;
        // strings already handed out keep sharing their characters.
        if (m_texts.size() >= 4096) {
            m_off = true;  // mostly distinct texts: pooling would only cost
            m_texts.clear();
        } else {
            m_texts.emplace(std::string(key), *out);
        }
        return true;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
    bool m_off = false;
};

bool readInteger(QCborStreamReader& r, qint64* out) {
    if (r.isUnsignedInteger()) {
        quint64 u = r.toUnsignedInteger();
        // Unsigned values above qint64's maximum fail.
        if (u > quint64(std::numeric_limits<qint64>::max())) return false;
        *out = qint64(u);
    } else if (r.isNegativeInteger()) {
        // n is the magnitude, and n == 0 is rejected. The value -n is built as -(n-1)-1 so that n
        // = 2^63 yields qint64's minimum without overflowing.
        quint64 n = quint64(r.toNegativeInteger());
        if (n == 0 || n > quint64(std::numeric_limits<qint64>::max()) + 1) return false;
        *out = qint64(-qint64(n - 1) - 1);
    } else {
        return false;
    }
    // Moves past the integer; false on a stream error.
    return r.next();
}

bool skipValue(QCborStreamReader& r) { return r.next(); }

// The n digits of t at `at` as a number; -1 when any is not a digit.
int digitsAt(const QByteArray& t, int at, int n) {
    // Reads without checking bounds, so callers verify t's length before asking for any position.
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        const char c = t[i];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Dates and date-times come as the server writes them ("yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss.zzz"):
// read without the general parser, which a list of thousands of rows would spend most of its
// decoding time in. Any other form goes to that parser.
QDate dateOf(const QByteArray& t) {
    // A well-formed string with an impossible month or day gives an invalid QDate here rather than
    // reaching the general parser.
    if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
        const int y = digitsAt(t, 0, 4), m = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
        if (y >= 0 && m >= 0 && d >= 0) return QDate(y, m, d);  // invalid when out of the calendar
    }
    return QDate::fromString(QString::fromUtf8(t), Qt::ISODate);
}

QDateTime dateTimeOf(const QByteArray& t) {
    // Accepts 19 characters without milliseconds or 23 with '.' and three digits; any other shape
    // goes to Qt's ISO parser. The result carries no zone of its own.
    if ((t.size() == 19 || (t.size() == 23 && t[19] == '.')) && t[10] == 'T' && t[13] == ':' && t[16] == ':') {
        const QDate date = dateOf(t.left(10));
        const int h = digitsAt(t, 11, 2), mi = digitsAt(t, 14, 2), sec = digitsAt(t, 17, 2);
        const int ms = t.size() == 23 ? digitsAt(t, 20, 3) : 0;
        if (date.isValid() && h >= 0 && mi >= 0 && sec >= 0 && ms >= 0) {
            const QTime time(h, mi, sec, ms);
            if (time.isValid()) return QDateTime(date, time);
        }
    }
    return QDateTime::fromString(QString::fromUtf8(t), Qt::ISODateWithMs);
}

// Reads one cell; a currency cell becomes qint64 ten-thousandths whatever the CBOR form.
bool readValue(QCborStreamReader& r, FieldType type, QVariant* out, QString* err, TextPool* pool = nullptr) {
    // Null and undefined both become an invalid QVariant.
    if (r.isNull() || r.isUndefined()) {
        *out = QVariant();
        return r.next();
    }
    if (r.isTag()) {
        quint64 tag = quint64(r.toTag());
        if (!r.next()) return false;
        // Decimal fraction: the exponent is limited to ±18, and the mantissa is shifted to four
        // decimals. E.g. [-2, 150] shifts by 2 to raw 15000, i.e. 1.5. A column that is not
        // currency gets raw/10000 as a double, so digits past the fourth decimal are rounded away.
        if (tag == kTagDecimalFraction) {
            if (!r.isArray() || !r.isLengthKnown() || r.length() != 2 || !r.enterContainer()) {
                *err = QStringLiteral("bad decimal fraction");
                return false;
            }
            qint64 exp = 0, mant = 0;
            if (!readInteger(r, &exp) || !readInteger(r, &mant) || exp < -18 || exp > 18) {
                *err = QStringLiteral("bad decimal fraction");
                return false;
            }
            if (!r.leaveContainer()) return false;
            // Normalise to four decimals.
            long double v = mant;
            int shift = int(exp) + 4;
            for (; shift > 0; --shift) v *= 10;
            for (; shift < 0; ++shift) v /= 10;
            // The limit keeps llround within qint64's range, which ends near 9.22e18.
            if (!(std::fabs(double(v)) < 9.2e18)) {  // also NaN
                *err = QStringLiteral("decimal fraction out of range");
                return false;
            }
            qint64 raw = qint64(std::llround(double(v)));
            if (type == FieldType::Currency) *out = QVariant::fromValue<qint64>(raw);
            else *out = double(raw) / 10000.0;
            return true;
        }
        // Any other tag must wrap a text. Tags other than the date forms hand the text back as a
        // QString.
        thread_local QByteArray utf8;
        if (!readUtf8(r, &utf8)) {
            *err = QStringLiteral("tagged value is not a text");
            return false;
        }
        if (tag == kTagFullDate) *out = dateOf(utf8);
        else if (tag == kTagDateTimeText) *out = dateTimeOf(utf8);
        else *out = QString::fromUtf8(utf8);
        return true;
    }
    if (r.isString()) {
        QString s;
        // Pooling is used only when the caller passes a pool; readRowArray passes the column's
        // own.
        if (!(pool ? pool->take(r, &s) : readString(r, &s))) return false;
        *out = s;
        return true;
    }
    if (r.isUnsignedInteger() || r.isNegativeInteger()) {
        qint64 v = 0;
        if (!readInteger(r, &v)) {
            *err = QStringLiteral("integer out of range");
            return false;
        }
        qint64 raw = v;
        // An integer in a currency column counts whole units, so 12 becomes raw 120000. Overflow
        // fails instead of wrapping.
        if (type == FieldType::Currency && __builtin_mul_overflow(v, qint64(10000), &raw)) {
            *err = QStringLiteral("amount out of range");
            return false;
        }
        *out = QVariant::fromValue<qint64>(raw);
        return true;
    }
    if (r.isDouble() || r.isFloat() || r.isFloat16()) {
        double d = r.isDouble() ? r.toDouble() : r.isFloat() ? double(r.toFloat()) : double(float(r.toFloat16()));
        if (type == FieldType::Currency) {
            // Below 9.2e14, multiplying by 10000 stays under qint64's maximum.
            if (!(std::fabs(d) < 9.2e14)) {  // also NaN and infinities
                *err = QStringLiteral("amount out of range");
                return false;
            }
            *out = QVariant::fromValue<qint64>(std::llround(d * 10000.0));
        } else {
            *out = d;
        }
        return r.next();
    }
    if (r.isBool()) {
        *out = r.toBool();
        return r.next();
    }
    // Chunks are appended until the byte string ends; an error status fails the read.
    if (r.isByteArray()) {
        QByteArray b;
        auto chunk = r.readByteArray();
        while (chunk.status == QCborStreamReader::Ok) {
            b += chunk.data;
            chunk = r.readByteArray();
        }
        *out = b;
        return chunk.status != QCborStreamReader::Error;
    }
    *err = QStringLiteral("unexpected value in a row");
    return false;
}

// Keys may come in any order, unknown keys are skipped, and absent keys leave PacketColumn's
// defaults. A negative size or one above 2^30 fails. Only an unknown type sets err; other failures
// leave it empty so the caller's fallback message applies.
bool readColumns(QCborStreamReader& r, QVector<PacketColumn>* cols, QString* err) {
    if (!r.isArray() || !r.enterContainer()) return false;
    while (r.hasNext()) {
        if (!r.isMap() || !r.enterContainer()) return false;
        PacketColumn c;
        while (r.hasNext()) {
            QString key;
            if (!readString(r, &key)) return false;
            if (key == QLatin1String("name")) {
                if (!readString(r, &c.name)) return false;
            } else if (key == QLatin1String("type")) {
                QString t;
                if (!readString(r, &t) || !fieldTypeFromName(t, &c.type)) {
                    *err = QStringLiteral("unknown column type");
                    return false;
                }
            } else if (key == QLatin1String("size")) {
                qint64 s = 0;
                if (!readInteger(r, &s) || s < 0 || s > 1 << 30) return false;
                c.size = int(s);
            } else if (!skipValue(r)) {
                return false;
            }
        }
        if (!r.leaveContainer()) return false;
        cols->append(c);
    }
    return r.leaveContainer();
}

}  // namespace

// Kept across calls: one TextPool per column, so readMoreRows keeps sharing texts seen in earlier
// arrays, plus the row buffer handed to a sink.
struct PacketReader::Pools {
    std::vector<TextPool> columns;
    PacketRow row;  // the row handed to a sink
};

PacketReader::PacketReader() : m_pools(std::make_unique<Pools>()) {}
PacketReader::~PacketReader() = default;

bool PacketReader::readRowArray(QCborStreamReader& r, ResultSet* out, QString* err) {
    if (!r.isArray() || !r.enterContainer()) {
        *err = QStringLiteral("rows are not an array");
        return false;
    }
    const int n = out->columns.size();
    std::vector<TextPool>& pools = m_pools->columns;
    // Pools are rebuilt only when the column count changes. readPacket clears them first, so each
    // packet starts with empty pools.
    if (pools.size() != size_t(n)) pools = std::vector<TextPool>(size_t(n));
    while (r.hasNext()) {
        if (!r.isArray() || !r.enterContainer()) {
            *err = QStringLiteral("row is not an array");
            return false;
        }
        // With a sink, one row of values reused for every row: the sink copies what it keeps.
        PacketRow fresh;
        PacketRow& row = m_sink ? m_pools->row : fresh;
        row.resize(0);
        row.reserve(n);
        int i = 0;
        while (r.hasNext()) {
            if (i >= n) {
                *err = QStringLiteral("row has too many values");
                return false;
            }
            QVariant v;
            if (!readValue(r, out->columns[i].type, &v, err, &pools[size_t(i)])) {
                // Some failures, such as a stream error, leave err unset, so a generic message
                // fills in.
                if (err->isEmpty()) *err = QStringLiteral("bad value");
                return false;
            }
            row.append(v);
            ++i;
        }
        if (i != n) {
            *err = QStringLiteral("row has too few values");
            return false;
        }
        if (!r.leaveContainer()) {
            *err = QStringLiteral("bad row");
            return false;
        }
        if (m_sink) m_sink->row(row);
        else out->rows.append(std::move(row));
    }
    if (!r.leaveContainer()) {
        *err = QStringLiteral("bad rows");
        return false;
    }
    return true;
}

// Resets out and the pools, then reads the map's keys in order: columns must precede rows, and
// unknown keys are skipped. With a sink set, the columns are announced to it and rows go to it
// instead of into out->rows. The reported text is the specific err when one was set, else the
// fallback.
bool PacketReader::readPacket(QCborStreamReader& r, ResultSet* out, QString* error) {
    QString err;
    auto fail = [&](const QString& fallback) {
        if (error) *error = err.isEmpty() ? fallback : err;
        return false;
    };
    *out = ResultSet();
    m_pools->columns.clear();
    if (!r.isMap() || !r.enterContainer()) return fail(QStringLiteral("data packet is not a map"));
    bool haveColumns = false;
    while (r.hasNext()) {
        QString key;
        if (!readString(r, &key)) return fail(QStringLiteral("bad data packet key"));
        if (key == QLatin1String("columns")) {
            if (!readColumns(r, &out->columns, &err)) return fail(QStringLiteral("bad column list"));
            haveColumns = true;
            if (m_sink) m_sink->columns(out->columns);
        } else if (key == QLatin1String("rows")) {
            if (!haveColumns) return fail(QStringLiteral("rows before columns"));
            if (!readRowArray(r, out, &err)) return fail(QStringLiteral("bad rows"));
        } else if (!skipValue(r)) {
            return fail(QStringLiteral("bad data packet"));
        }
    }
    if (!r.leaveContainer()) return fail(QStringLiteral("bad data packet"));
    // Reading can stop early on truncated data, so the reader's own error is checked after the
    // container closes.
    if (r.lastError() != QCborError::NoError) return fail(r.lastError().toString());
    return true;
}

// Reads one more rows array against the columns already in out, matching what beginMoreRows
// writes. The pools are kept, so texts seen earlier are still shared.
bool PacketReader::readMoreRows(QCborStreamReader& r, ResultSet* out, QString* error) {
    QString err;
    if (!readRowArray(r, out, &err)) {
        if (error) *error = err;
        return false;
    }
    if (r.lastError() != QCborError::NoError) {
        if (error) *error = r.lastError().toString();
        return false;
    }
    return true;
}

// Uses a fresh reader on each call, so no text pooling carries over between calls.
bool readPacket(QCborStreamReader& r, ResultSet* out, QString* error) {
    PacketReader reader;
    return reader.readPacket(r, out, error);
}

bool decodePacket(const QByteArray& cbor, ResultSet* out, QString* error) {
    QCborStreamReader r(cbor);
    return readPacket(r, out, error);
}

}  // namespace arap
