/*
 * Encodes and decodes the protocol's CBOR messages: requests (a map of id, op and args), answers
 * (id, ok, error, result, out, and for long results a packet and a more mark), the follow-on
 * frames that carry more rows of a packet, and frames on Qt sockets. Requests and answers without
 * a packet are written byte by byte by CborBytes; answers with a packet go through
 * QCborStreamWriter and writePacket. Decoding first tries PlainReader on the plain shapes those
 * writers produce and falls back to a QCborStreamReader when it gives up, both filling the same
 * structures. The QAbstractSocket helpers at the end frame payloads with the same four-byte
 * big-endian length prefix.
 */
#include "protocol/Protocol.h"

#include <QAbstractSocket>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace arap::protocol {

// Takes "host", "host:port", "[address]" and "[address]:port"; an unbracketed text with more than
// one colon is taken whole as the host, so "::1" is a host on the default port. *port holds the
// default even when parsing fails, and *host is set only on success.
bool parseHostPort(const QString& text, QString* host, quint16* port, bool allowAnyPort) {
    const QString t = text.trimmed();
    *port = kDefaultPort;
    if (t.isEmpty()) return false;
    QString h = t, p;
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close < 0) return false;
        h = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) return false;
            p = rest.mid(1);
        }
    } else if (t.count(QLatin1Char(':')) == 1) {
        const int colon = t.indexOf(QLatin1Char(':'));
        h = t.left(colon);
        p = t.mid(colon + 1);
    }
    if (h.isEmpty()) return false;
    // A null p means no port was written. Port 0 passes only with allowAnyPort, and 70000 parses
    // as a number but is refused by the range check.
    if (!p.isNull()) {
        bool ok = false;
        const uint v = p.toUInt(&ok);
        if (!ok || (v == 0 && !allowAnyPort) || v > 65535) return false;
        *port = quint16(v);
    }
    *host = h;
    return true;
}

// Invalid and null values become CBOR null, every integer type a 64-bit integer, QDateTime a tag-0
// text with milliseconds and no zone, and anything else the text of toString().
void writeCborValue(QCborStreamWriter& w, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        w.appendNull();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: w.append(v.toBool()); break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::LongLong: w.append(v.toLongLong()); break;
    case QMetaType::ULongLong: w.append(v.toULongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: w.append(v.toDouble()); break;
    case QMetaType::QDateTime:
        w.append(QCborKnownTags::DateTimeString);
        w.append(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        break;
    default: w.append(v.toString()); break;
    }
}

namespace {

// CBOR texts may arrive in chunks; they are joined until the reader reports the end of the string,
// and only a reader error fails.
bool readText(QCborStreamReader& r, QString* out) {
    if (!r.isString()) return false;
    out->clear();
    auto c = r.readString();
    while (c.status == QCborStreamReader::Ok) {
        *out += c.data;
        c = r.readString();
    }
    return c.status != QCborStreamReader::Error;
}

// A scalar argument or result; containers are refused.
bool readScalar(QCborStreamReader& r, QVariant* out) {
    if (r.isString()) {
        QString s;
        if (!readText(r, &s)) return false;
        *out = s;
        return true;
    }
    // Only a date-time tag turns its text into a QDateTime, read back in the same millisecond form
    // the writers use; any other tag keeps its text as a plain string, and a tag over anything but
    // a text fails.
    if (r.isTag()) {
        const auto tag = r.toTag();
        if (!r.next()) return false;
        QString s;
        if (!readText(r, &s)) return false;
        if (tag == QCborKnownTags::DateTimeString) *out = QDateTime::fromString(s, Qt::ISODateWithMs);
        else *out = s;
        return true;
    }
    // Everything else goes through QCborValue, which handles the integer forms.
    if (r.isArray() || r.isMap()) return false;
    // fromCbor moves the reader past the value, and lastError catches a truncated one. Every
    // integer comes back as qint64; byte strings and other simple values fail through the final
    // else.
    const QCborValue v = QCborValue::fromCbor(r);
    if (r.lastError() != QCborError::NoError) return false;
    if (v.isInteger()) *out = QVariant::fromValue<qint64>(v.toInteger());
    else if (v.isDouble()) *out = v.toDouble();
    else if (v.isBool()) *out = v.toBool();
    else if (v.isNull() || v.isUndefined()) *out = QVariant();
    else return false;
    return true;
}

// The size check runs before each item, so a list fails once more than 64 items have been taken
// and another follows.
bool readScalarList(QCborStreamReader& r, QVariantList* out) {
    if (!r.isArray() || !r.enterContainer()) return false;
    while (r.hasNext()) {
        if (out->size() > 64) return false;
        QVariant v;
        if (!readScalar(r, &v)) return false;
        out->append(v);
    }
    return r.leaveContainer();
}

// Only major type 0: a negative id is refused rather than converted.
bool readUInt(QCborStreamReader& r, quint64* out) {
    if (!r.isUnsignedInteger()) return false;
    *out = r.toUnsignedInteger();
    return r.next();
}

bool skip(QCborStreamReader& r) { return r.next(); }

}  // namespace

namespace {

// CBOR appended straight to a byte array, in the shortest forms, as QCborStreamWriter writes
// them: a request or an answer without rows is a few dozen bytes, and writing it through a
// stream writer would cost a device object for each.
class CborBytes {
public:
    explicit CborBytes(QByteArray& out) : m_out(out) {}

    // The first byte holds the major type in its top three bits; values under 24 fit in the low
    // five, larger ones set 24 to 27 there and follow in 1, 2, 4 or 8 big-endian bytes. head(3,
    // 300) writes 0x79 0x01 0x2C.
    void head(quint8 major, quint64 v) {
        char b[9];
        const char m = char(major << 5);
        if (v < 24) {
            m_out.append(char(m | char(v)));
            return;
        }
        int n;
        if (v <= 0xff) {
            b[0] = char(m | 24);
            b[1] = char(v);
            n = 2;
        } else if (v <= 0xffff) {
            b[0] = char(m | 25);
            qToBigEndian<quint16>(quint16(v), b + 1);
            n = 3;
        } else if (v <= 0xffffffffu) {
            b[0] = char(m | 26);
            qToBigEndian<quint32>(quint32(v), b + 1);
            n = 5;
        } else {
            b[0] = char(m | 27);
            qToBigEndian<quint64>(v, b + 1);
            n = 9;
        }
        m_out.append(b, n);
    }
    void unsignedInt(quint64 v) { head(0, v); }
    // A negative n is written as major type 1 with -1 - n: -1 gives 0x20 and -100 gives 0x38 0x63.
    // -1 - n cannot overflow, even for the smallest qint64.
    void integer(qint64 v) { v >= 0 ? head(0, quint64(v)) : head(1, quint64(-1 - v)); }
    void key(QLatin1StringView k) {
        head(3, quint64(k.size()));
        m_out.append(k.data(), k.size());
    }
    // The length in the head must count UTF-8 bytes: for ASCII that equals the QChar count and
    // each QChar becomes one byte; otherwise the converted bytes are counted, 2 for an é.
    void text(QStringView s) {
        // Statements are mostly ASCII: those go in without a conversion of their own.
        bool ascii = true;
        for (const QChar c : s) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (!ascii) {
            const QByteArray u = s.toUtf8();
            head(3, quint64(u.size()));
            m_out.append(u);
            return;
        }
        head(3, quint64(s.size()));
        const qsizetype at = m_out.size();
        m_out.resize(at + s.size());
        char* d = m_out.data() + at;
        for (const QChar c : s) *d++ = char(c.unicode());
    }
    void null() { m_out.append(char(0xf6)); }
    void boolean(bool b) { m_out.append(char(b ? 0xf5 : 0xf4)); }
    // Always the full 8-byte double, which is the only float form PlainReader reads back.
    void real(double d) {
        char b[9];
        b[0] = char(0xfb);
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        qToBigEndian<quint64>(bits, b + 1);
        m_out.append(b, 9);
    }
    // The same forms as writeCborValue.
    void value(const QVariant& v) {
        // Must stay in step with writeCborValue: answers with and without a packet are written by
        // these two writers but read by the same decoders.
        if (!v.isValid() || v.isNull()) return null();
        switch (v.typeId()) {
        case QMetaType::Bool: return boolean(v.toBool());
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::LongLong: return integer(v.toLongLong());
        case QMetaType::ULongLong: return unsignedInt(v.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float: return real(v.toDouble());
        case QMetaType::QDateTime:
            head(6, quint64(QCborKnownTags::DateTimeString));
            return text(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        case QMetaType::QString: return text(*static_cast<const QString*>(v.constData()));
        default: return text(v.toString());
        }
    }

private:
    QByteArray& m_out;
};

}  // namespace

// A map of exactly three keys, with the args array written even when empty. The reserve is a
// guess: 32 bytes plus the op name, then for each text argument three bytes per UTF-16 unit and
// nine for its head, and 16 for anything else.
QByteArray encodeRequest(const Request& q) {
    QByteArray buf;
    qsizetype guess = 32 + q.op.size();
    for (const QVariant& a : q.args) guess += a.typeId() == QMetaType::QString ? 3 * static_cast<const QString*>(a.constData())->size() + 9 : 16;
    buf.reserve(guess);
    CborBytes w(buf);
    w.head(5, 3);
    w.key(QLatin1StringView("id"));
    w.unsignedInt(q.id);
    w.key(QLatin1StringView("op"));
    w.text(q.op);
    w.key(QLatin1StringView("args"));
    w.head(4, quint64(q.args.size()));
    for (const QVariant& a : q.args) w.value(a);
    return buf;
}

namespace {

// The plain forms this protocol's own writers produce, read straight from the bytes: a map of
// known keys with definite lengths, integers, ASCII texts, booleans, nulls and doubles. It gives
// up (false) on anything else (a tag, a text beyond ASCII, an unknown or repeated key, bytes
// after the map ...), and the general reader then reads the frame as before, so what it accepts
// it reads exactly as the general reader would.
class PlainReader {
public:
    explicit PlainReader(const QByteArray& b)
        : m_p(reinterpret_cast<const uchar*>(b.constData())), m_end(m_p + b.size()) {}

    bool atEnd() const { return m_p == m_end; }
    // Additional information 28 to 31 (reserved, or an indefinite length) gives n 0 and so false:
    // indefinite containers and texts go to the general reader.
    bool head(int* major, quint64* v) {
        if (m_p >= m_end) return false;
        const uchar b = *m_p++;
        *major = b >> 5;
        const int info = b & 31;
        if (info < 24) {
            *v = quint64(info);
            return true;
        }
        const int n = info == 24 ? 1 : info == 25 ? 2 : info == 26 ? 4 : info == 27 ? 8 : 0;
        if (n == 0 || m_end - m_p < n) return false;
        quint64 x = 0;
        for (int i = 0; i < n; ++i) x = (x << 8) | *m_p++;
        *v = x;
        return true;
    }
    // A head of the given major type whose count is at most max: a map of up to 3 or 6 pairs, or a
    // list of up to 64 items.
    bool count(int major, quint64 max, quint64* n) {
        int m;
        return head(&m, n) && m == major && *n <= max;
    }
    // A text's bytes, ASCII only.
    bool ascii(QLatin1StringView* out) {
        // The view points into the frame's bytes, so it lives only as long as the array given to
        // the constructor; keys are compared through it without a copy.
        int m;
        quint64 n;
        if (!head(&m, &n) || m != 3 || n > quint64(m_end - m_p)) return false;
        for (quint64 i = 0; i < n; ++i)
            if (m_p[i] >= 0x80) return false;
        *out = QLatin1StringView(reinterpret_cast<const char*>(m_p), qsizetype(n));
        m_p += n;
        return true;
    }
    bool text(QString* out) {
        QLatin1StringView t;
        if (!ascii(&t)) return false;
        *out = QString(t);
        return true;
    }
    bool unsignedInt(quint64* out) {
        int m;
        return head(&m, out) && m == 0;
    }
    bool boolean(bool* out) {
        if (m_p >= m_end || (*m_p != 0xf4 && *m_p != 0xf5)) return false;
        *out = *m_p++ == 0xf5;
        return true;
    }
    // Integers beyond qint64 are refused here, leaving them to the general reader. Of major type 7
    // only false, true, null, undefined and the 8-byte double are taken; half and single floats
    // fall back.
    bool scalar(QVariant* out) {
        if (m_p >= m_end) return false;
        const uchar b = *m_p;
        switch (b >> 5) {
        case 0:
        case 1: {
            int m;
            quint64 v;
            if (!head(&m, &v) || v > quint64(std::numeric_limits<qint64>::max())) return false;
            *out = QVariant::fromValue<qint64>(m == 0 ? qint64(v) : -1 - qint64(v));
            return true;
        }
        case 3: {
            QString t;
            if (!text(&t)) return false;
            *out = std::move(t);
            return true;
        }
        case 7:
            if (b == 0xf4 || b == 0xf5) {
                *out = b == 0xf5;
                ++m_p;
                return true;
            }
            if (b == 0xf6 || b == 0xf7) {
                *out = QVariant();
                ++m_p;
                return true;
            }
            if (b == 0xfb && m_end - m_p >= 9) {
                quint64 bits = 0;
                // The double's bits arrive big-endian and are rebuilt into a host-order integer
                // before being copied into the double.
                for (int i = 1; i <= 8; ++i) bits = (bits << 8) | m_p[i];
                double d;
                std::memcpy(&d, &bits, 8);
                *out = d;
                m_p += 9;
                return true;
            }
            return false;
        default: return false;
        }
    }
    bool scalarList(QVariantList* out) {
        quint64 n;
        if (!count(4, 64, &n)) return false;
        out->reserve(qsizetype(n));
        for (quint64 i = 0; i < n; ++i) {
            QVariant v;
            if (!scalar(&v)) return false;
            out->append(std::move(v));
        }
        return true;
    }

private:
    const uchar* m_p;
    const uchar* m_end;
};

// At most three keys, each once, and an op required; id and args may be missing and keep their
// defaults. atEnd sends a frame with bytes after the map to the general reader.
bool decodePlainRequest(const QByteArray& cbor, Request* out) {
    PlainReader r(cbor);
    quint64 n;
    if (!r.count(5, 3, &n)) return false;
    bool seen[3] = {false, false, false};
    for (quint64 i = 0; i < n; ++i) {
        QLatin1StringView key;
        if (!r.ascii(&key)) return false;
        int k = key == QLatin1StringView("id") ? 0 : key == QLatin1StringView("op") ? 1 : key == QLatin1StringView("args") ? 2 : -1;
        if (k < 0 || seen[k]) return false;
        seen[k] = true;
        if (k == 0 && !r.unsignedInt(&out->id)) return false;
        if (k == 1 && !r.text(&out->op)) return false;
        if (k == 2 && !r.scalarList(&out->args)) return false;
    }
    return seen[1] && r.atEnd();
}

// No packet key is known here, so an answer carrying a packet always falls back to the general
// reader. No key is required: an empty map decodes as a default Answer.
bool decodePlainAnswer(const QByteArray& cbor, Answer* out) {
    PlainReader r(cbor);
    quint64 n;
    if (!r.count(5, 6, &n)) return false;
    bool seen[6] = {false, false, false, false, false, false};
    static const QLatin1StringView keys[6] = {QLatin1StringView("id"), QLatin1StringView("ok"), QLatin1StringView("error"),
                                              QLatin1StringView("result"), QLatin1StringView("out"), QLatin1StringView("more")};
    for (quint64 i = 0; i < n; ++i) {
        QLatin1StringView key;
        if (!r.ascii(&key)) return false;
        int k = 0;
        while (k < 6 && keys[k] != key) ++k;
        if (k == 6 || seen[k]) return false;
        seen[k] = true;
        // The key's index chooses the reader; error is read as ASCII only, so an error text beyond
        // ASCII falls back to the general reader.
        const bool ok = k == 0 ? r.unsignedInt(&out->id)
                      : k == 1 ? r.boolean(&out->ok)
                      : k == 2 ? r.text(&out->error)
                      : k == 3 ? r.scalar(&out->result)
                      : k == 4 ? r.scalarList(&out->out)
                               : r.boolean(&out->more);
        if (!ok) return false;
    }
    return r.atEnd();
}

}  // namespace

// out is reset first so the plain reader starts from defaults; the general reader resets it again,
// dropping whatever the plain reader filled before it gave up.
bool decodeRequest(const QByteArray& cbor, Request* out, QString* error) {
    *out = Request();
    if (decodePlainRequest(cbor, out)) return true;
    return decodeRequestGeneral(cbor, out, error);
}

// Keys may come in any order; unknown keys are skipped whole, containers included, and only a
// missing op fails once the map has been read.
bool decodeRequestGeneral(const QByteArray& cbor, Request* out, QString* error) {
    QCborStreamReader r(cbor);
    *out = Request();
    auto fail = [&](const char* why) {
        *error = QString::fromLatin1(why);
        return false;
    };
    if (!r.isMap() || !r.enterContainer()) return fail("request is not a CBOR map");
    bool haveOp = false;
    while (r.hasNext()) {
        QString key;
        if (!readText(r, &key)) return fail("bad request key");
        if (key == QLatin1String("id")) {
            if (!readUInt(r, &out->id)) return fail("bad request id");
        } else if (key == QLatin1String("op")) {
            if (!readText(r, &out->op)) return fail("operation name is not a text");
            haveOp = true;
        } else if (key == QLatin1String("args")) {
            if (!readScalarList(r, &out->args)) return fail("arguments must be a list of plain values");
        } else if (!skip(r)) {
            return fail("bad request");
        }
    }
    // leaveContainer and lastError together catch a map cut short.
    if (!r.leaveContainer() || r.lastError() != QCborError::NoError) return fail("truncated or malformed request");
    if (!haveOp) return fail("request names no operation");
    return true;
}

// The caller opens and closes the map, so these fields can be followed by others, as encodeAnswer
// does with the packet. error is written only for a failure, result only when valid, out only when
// not empty.
void writeAnswerFields(QCborStreamWriter& w, const Answer& a) {
    w.append(QLatin1String("id"));
    w.append(a.id);
    w.append(QLatin1String("ok"));
    w.append(a.ok);
    if (!a.ok) {
        w.append(QLatin1String("error"));
        w.append(a.error);
    }
    if (a.result.isValid()) {
        w.append(QLatin1String("result"));
        writeCborValue(w, a.result);
    }
    if (!a.out.isEmpty()) {
        w.append(QLatin1String("out"));
        w.startArray(quint64(a.out.size()));
        for (const QVariant& v : a.out) writeCborValue(w, v);
        w.endArray();
    }
}

// Writes the id and the rows key but no value for it: the caller writes the rows right after,
// inside a map it opened.
void writeMoreRowsFields(QCborStreamWriter& w, quint64 id) {
    w.append(QLatin1String("id"));
    w.append(id);
    w.append(QLatin1String("rows"));
}

QByteArray encodeAnswer(const Answer& a) {
    QByteArray buf;
    if (!a.packet) {
        // The answer of most operations: a definite map of the fields writeAnswerFields writes.
        buf.reserve(48 + (a.ok ? 0 : 3 * a.error.size()));
        CborBytes w(buf);
        // The count must match the keys written below: a failed answer with a result and no out
        // values gives 2 + 1 + 1 + 0 = 4 pairs.
        w.head(5, 2 + (a.ok ? 0 : 1) + (a.result.isValid() ? 1 : 0) + (a.out.isEmpty() ? 0 : 1));
        w.key(QLatin1StringView("id"));
        w.unsignedInt(a.id);
        w.key(QLatin1StringView("ok"));
        w.boolean(a.ok);
        if (!a.ok) {
            w.key(QLatin1StringView("error"));
            w.text(a.error);
        }
        if (a.result.isValid()) {
            w.key(QLatin1StringView("result"));
            w.value(a.result);
        }
        if (!a.out.isEmpty()) {
            w.key(QLatin1StringView("out"));
            w.head(4, quint64(a.out.size()));
            for (const QVariant& v : a.out) w.value(v);
        }
        return buf;
    }
    // With a packet, an indefinite map, so its size need not be known before writePacket runs.
    QCborStreamWriter w(&buf);
    w.startMap();
    writeAnswerFields(w, a);
    if (a.packet) {
        w.append(QLatin1String("packet"));
        writePacket(w, *a.packet);
    }
    w.endMap();
    return buf;
}

bool decodeAnswer(const QByteArray& cbor, Answer* out, QString* error) {
    PacketReader reader;
    return decodeAnswer(cbor, out, error, &reader);
}

// The plain path only takes answers without a packet, so the reader, and any sink set on it, is
// used only when the general path meets a packet.
bool decodeAnswer(const QByteArray& cbor, Answer* out, QString* error, PacketReader* reader) {
    *out = Answer();
    if (decodePlainAnswer(cbor, out)) return true;
    return decodeAnswerGeneral(cbor, out, error, reader);
}

bool decodeAnswerGeneral(const QByteArray& cbor, Answer* out, QString* error, PacketReader* reader) {
    QCborStreamReader r(cbor);
    *out = Answer();
    auto fail = [&](const QString& why) {
        *error = why;
        return false;
    };
    if (!r.isMap() || !r.enterContainer()) return fail(QStringLiteral("answer is not a CBOR map"));
    while (r.hasNext()) {
        QString key;
        if (!readText(r, &key)) return fail(QStringLiteral("bad answer key"));
        if (key == QLatin1String("id")) {
            if (!readUInt(r, &out->id)) return fail(QStringLiteral("bad answer id"));
        } else if (key == QLatin1String("ok")) {
            if (!r.isBool()) return fail(QStringLiteral("bad answer status"));
            out->ok = r.toBool();
            r.next();
        } else if (key == QLatin1String("error")) {
            if (!readText(r, &out->error)) return fail(QStringLiteral("bad error text"));
        } else if (key == QLatin1String("result")) {
            if (!readScalar(r, &out->result)) return fail(QStringLiteral("bad result"));
        } else if (key == QLatin1String("out")) {
            if (!readScalarList(r, &out->out)) return fail(QStringLiteral("bad out values"));
        } else if (key == QLatin1String("packet")) {
            // The packet goes through the caller's reader, so decodeMoreRows can read the
            // following rows frames with the same reader.
            ResultSet rs;
            QString perr;
            if (!reader->readPacket(r, &rs, &perr)) return fail(QStringLiteral("bad data packet: ") + perr);
            out->packet = std::move(rs);
        } else if (key == QLatin1String("more")) {
            if (!r.isBool()) return fail(QStringLiteral("bad continuation mark"));
            out->more = r.toBool();
            r.next();
        } else if (!skip(r)) {
            return fail(QStringLiteral("bad answer"));
        }
    }
    if (!r.leaveContainer() || r.lastError() != QCborError::NoError) return fail(QStringLiteral("truncated or malformed answer"));
    return true;
}

// Reads one follow-on frame of answer a: its id must match a's, and its rows are added to a's
// packet through the reader that read the first frame. A frame without a more key leaves more
// false and so ends the answer.
bool decodeMoreRows(const QByteArray& cbor, Answer* a, PacketReader& reader, QString* error) {
    QCborStreamReader r(cbor);
    auto fail = [&](const QString& why) {
        *error = why;
        return false;
    };
    if (!r.isMap() || !r.enterContainer()) return fail(QStringLiteral("rows frame is not a CBOR map"));
    // Rows can only join a packet the first frame already carried.
    if (!a->packet) return fail(QStringLiteral("rows frame without a packet"));
    bool more = false, failed = false, haveId = false;
    Answer failure;
    while (r.hasNext()) {
        QString key;
        if (!readText(r, &key)) return fail(QStringLiteral("bad rows frame key"));
        if (key == QLatin1String("id")) {
            quint64 id = 0;
            if (!readUInt(r, &id)) return fail(QStringLiteral("bad rows frame id"));
            if (id != a->id) return fail(QStringLiteral("rows frame of another answer"));
            haveId = true;
        } else if (key == QLatin1String("rows")) {
            QString perr;
            if (!reader.readMoreRows(r, &*a->packet, &perr)) return fail(QStringLiteral("bad data packet: ") + perr);
        } else if (key == QLatin1String("more")) {
            if (!r.isBool()) return fail(QStringLiteral("bad continuation mark"));
            more = r.toBool();
            r.next();
        } else if (key == QLatin1String("ok")) {
            if (!r.isBool()) return fail(QStringLiteral("bad answer status"));
            failed = !r.toBool();
            r.next();
        } else if (key == QLatin1String("error")) {
            if (!readText(r, &failure.error)) return fail(QStringLiteral("bad error text"));
        } else if (key == QLatin1String("out")) {
            if (!readScalarList(r, &failure.out)) return fail(QStringLiteral("bad out values"));
        } else if (!skip(r)) {
            return fail(QStringLiteral("bad rows frame"));
        }
    }
    if (!r.leaveContainer() || r.lastError() != QCborError::NoError) return fail(QStringLiteral("truncated or malformed rows frame"));
    if (!haveId) return fail(QStringLiteral("rows frame without an id"));
    // A frame with ok false replaces the whole answer with a failure carrying the frame's error
    // and out values; the packet and the rows it had gathered are dropped.
    if (failed) {
        failure.id = a->id;
        failure.ok = false;
        *a = std::move(failure);
        return true;
    }
    a->more = more;
    return true;
}

// Prefix and payload in one array, so a single write sends both.
QByteArray frame(const QByteArray& payload) {
    QByteArray out;
    out.reserve(payload.size() + 4);
    char head[4];
    qToBigEndian<quint32>(quint32(payload.size()), head);
    out.append(head, 4);
    out.append(payload);
    return out;
}

namespace {
// Reads exactly n bytes, waiting through waitForReadyRead; a wait that fails while the socket is
// still connected and the deadline has not passed is retried.
bool readExactly(QAbstractSocket& s, char* dst, qint64 n, QDeadlineTimer deadline, ReadStatus* st, QString* error) {
    qint64 got = 0;
    while (got < n) {
        if (s.bytesAvailable() == 0) {
            if (s.state() != QAbstractSocket::ConnectedState) {
                *st = ReadStatus::Closed;
                *error = QStringLiteral("connection closed");
                return false;
            }
            // remainingTime() is -1 for a deadline without limit and 0 once it has passed; qMax
            // turns both into 1 ms, so with no limit the loop keeps waiting in 1 ms turns.
            if (!s.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                if (s.state() != QAbstractSocket::ConnectedState || s.error() == QAbstractSocket::RemoteHostClosedError) {
                    *st = ReadStatus::Closed;
                    *error = got ? QStringLiteral("connection closed in the middle of a frame") : QStringLiteral("connection closed");
                } else if (deadline.hasExpired()) {
                    *st = ReadStatus::Timeout;
                    *error = QStringLiteral("timed out waiting for data");
                } else {
                    continue;
                }
                return false;
            }
        }
        const qint64 r = s.read(dst + got, n - got);
        if (r < 0) {
            *st = ReadStatus::Error;
            *error = s.errorString();
            return false;
        }
        got += r;
    }
    return true;
}
}  // namespace

// TooLarge is decided from the prefix before any allocation, and the payload grows with what
// arrives, as in FrameSocket's read.
ReadStatus readFrame(QAbstractSocket& s, QByteArray* payload, quint32 maxSize, int timeoutMs, QString* error) {
    QDeadlineTimer deadline(timeoutMs);
    ReadStatus st = ReadStatus::Ok;
    char head[4];
    if (!readExactly(s, head, 4, deadline, &st, error)) return st;
    const quint32 len = qFromBigEndian<quint32>(head);
    if (len > maxSize) {
        *error = QStringLiteral("frame of %1 bytes exceeds the limit of %2").arg(len).arg(maxSize);
        return ReadStatus::TooLarge;
    }
    // The buffer grows with the bytes that arrive, not with the length announced: a header
    // alone costs nothing.
    payload->clear();
    constexpr qint64 kStep = 64 * 1024;
    while (quint32(payload->size()) < len) {
        // want is the rest of the frame capped at the larger of 64 KiB and what is buffered;
        // capacity grows to the larger of twice the size and size plus want, never past len; chunk
        // is what is already buffered, or 1 byte to wait on. For len 200000 with 10000 bytes
        // buffered: want 65536, capacity 65536, chunk 10000.
        const qint64 want = qMin<qint64>(qint64(len) - payload->size(), qMax<qint64>(kStep, s.bytesAvailable()));
        const qsizetype old = payload->size();
        if (payload->capacity() < old + want) payload->reserve(qMin<qint64>(qint64(len), qMax<qint64>(old * 2, old + want)));
        const qint64 chunk = qMin<qint64>(want, qMax<qint64>(1, s.bytesAvailable()));
        payload->resize(old + chunk);
        if (!readExactly(s, payload->data() + old, chunk, deadline, &st, error)) {
            payload->resize(old);
            // A frame cut short: the peer is gone or too slow; the stream cannot be resynchronised.
            return st == ReadStatus::Timeout ? ReadStatus::Closed : st;
        }
    }
    return ReadStatus::Ok;
}

// Past 256 KiB the prefix and the payload go through separate writeAll calls, each with its own
// deadline of timeoutMs.
bool writeFrame(QAbstractSocket& s, const QByteArray& payload, int timeoutMs) {
    // Small answers go out in one write; large ones without copying the payload.
    if (payload.size() < 256 * 1024) return writeAll(s, frame(payload), timeoutMs);
    char head[4];
    qToBigEndian<quint32>(quint32(payload.size()), head);
    return writeAll(s, QByteArray(head, 4), timeoutMs) && writeAll(s, payload, timeoutMs);
}

// Each write is followed by waiting until Qt's buffer is drained; a failed wait is retried while
// the socket is connected and the deadline has not passed, and a deadline without limit waits in 1
// ms turns.
bool writeAll(QAbstractSocket& s, const QByteArray& data, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    qint64 off = 0;
    while (off < data.size()) {
        const qint64 w = s.write(data.constData() + off, data.size() - off);
        if (w < 0) return false;
        off += w;
        while (s.bytesToWrite() > 0) {
            if (deadline.hasExpired() || !s.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
                if (s.state() != QAbstractSocket::ConnectedState || deadline.hasExpired()) return false;
            }
        }
    }
    return true;
}

}  // namespace arap::protocol
