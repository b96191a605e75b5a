// The Excel 97-2003 writer of grid export: a workbook of BIFF8 records (globals, then one sheet)
// stored as the "Workbook" stream of a compound file.

#include "client/common/ExportWriters.h"

#include <QHash>
#include <QtEndian>
#include <cstring>

namespace arap::client {

namespace {

// ---- little-endian building blocks ---------------------------------------------------------------

void put8(QByteArray& b, quint8 v) { b.append(char(v)); }
void put16(QByteArray& b, quint16 v) {
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}
void put32(QByteArray& b, quint32 v) {
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}
void put64(QByteArray& b, quint64 v) {
    char x[8];
    qToLittleEndian(v, x);
    b.append(x, 8);
}
void putDouble(QByteArray& b, double d) {
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    put64(b, bits);
}
void putUtf16(QByteArray& b, const QString& s) {
    for (QChar ch : s) put16(b, ch.unicode());
}
void set32(QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// ---- compound file --------------------------------------------------------------------------------

constexpr int kSector = 512;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;
constexpr int kFatPerSector = kSector / 4;

QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
    QByteArray e;
    QString n = name.left(31);
    putUtf16(e, n);
    e.append(64 - e.size(), '\0');
    put16(e, n.isEmpty() ? 0 : quint16((n.size() + 1) * 2));
    put8(e, type);
    put8(e, type == 0 ? 0 : 1);  // black
    put32(e, kNoStream);         // left sibling
    put32(e, kNoStream);         // right sibling
    put32(e, child);
    e.append(16, '\0');          // class id
    put32(e, 0);                 // state bits
    put64(e, 0);                 // created
    put64(e, 0);                 // modified
    put32(e, start);
    put64(e, size);
    return e;
}

// ---- BIFF8 records --------------------------------------------------------------------------------

constexpr int kMaxRecord = 8224;  // longest record body; longer data goes on in CONTINUE records

enum : quint16 {
    rBof = 0x0809,
    rEof = 0x000A,
    rCodepage = 0x0042,
    rWindow1 = 0x003D,
    rFont = 0x0031,
    rFormat = 0x041E,
    rXf = 0x00E0,
    rStyle = 0x0293,
    rBoundSheet = 0x0085,
    rSst = 0x00FC,
    rExtSst = 0x00FF,
    rContinue = 0x003C,
    rDimensions = 0x0200,
    rColInfo = 0x007D,
    rLabelSst = 0x00FD,
    rNumber = 0x0203,
    rWindow2 = 0x023E,
};

void record(QByteArray& s, quint16 type, const QByteArray& body) {
    put16(s, type);
    put16(s, quint16(body.size()));
    s += body;
}

QByteArray bof(quint16 kind) {
    QByteArray b;
    put16(b, 0x0600);  // BIFF8
    put16(b, kind);    // 0x0005 globals, 0x0010 sheet
    put16(b, 0x0DBB);  // build
    put16(b, 0x07CC);  // year
    put32(b, 0);
    put32(b, 0x00000006);
    return b;
}

QByteArray font(bool bold) {
    QByteArray b;
    put16(b, 220);               // 11 points, in twentieths
    put16(b, 0);                 // no italic, no strike-out
    put16(b, 0x7FFF);            // automatic colour
    put16(b, bold ? 700 : 400);  // weight
    put16(b, 0);                 // no super/subscript
    put8(b, 0);                  // no underline
    put8(b, 0);                  // family
    put8(b, 134);                // GB2312 character set
    put8(b, 0);
    const QString name = QStringLiteral("宋体");
    put8(b, quint8(name.size()));
    put8(b, 0x01);  // UTF-16
    putUtf16(b, name);
    return b;
}

QByteArray xf(quint16 fontIndex, quint16 formatIndex, bool style, quint8 used) {
    QByteArray b;
    put16(b, fontIndex);
    put16(b, formatIndex);
    put16(b, style ? 0xFFF5 : 0x0001);  // locked; a style has no parent, a cell the Normal style
    put8(b, 0x20);                      // bottom aligned
    put8(b, 0);                         // no rotation
    put8(b, 0);                         // no indent
    put8(b, used);                      // attributes this record sets
    put32(b, 0);                        // no borders
    put32(b, 0);                        // no border colours, no fill
    put16(b, 0x20C0);                   // automatic pattern colours
    return b;
}

// The built-in formats a plain number picture is, or 0 when it needs a FORMAT record of its own.
quint16 builtinFormat(const QString& f) {
    if (f == QLatin1String("0")) return 1;
    if (f == QLatin1String("0.00")) return 2;
    if (f == QLatin1String("#,##0")) return 3;
    if (f == QLatin1String("#,##0.00")) return 4;
    return 0;
}

// The shared string table: its records (SST then CONTINUE), the hash-table hints of EXTSST.
struct SharedStrings {
    QStringList strings;
    QHash<QString, quint32> index;
    quint32 references = 0;

    quint32 add(const QString& s) {
        ++references;
        auto it = index.find(s);
        if (it != index.end()) return *it;
        const quint32 i = quint32(strings.size());
        strings.append(s);
        index.insert(s, i);
        return i;
    }

    // Appends the SST, its CONTINUE records and EXTSST to the stream.
    void write(QByteArray& stream) const {
        const int perBucket = qMax(8, int((strings.size() + 127) / 128));
        QVector<QByteArray> bodies(1);
        QByteArray* cur = &bodies[0];
        put32(*cur, references);
        put32(*cur, quint32(strings.size()));
        struct Hint {
            int record, offset;
        };
        QVector<Hint> hints;
        const auto newRecord = [&] {
            bodies.append(QByteArray());
            cur = &bodies.last();
        };
        for (int i = 0; i < strings.size(); ++i) {
            const QString& s = strings[i];
            const int n = int(s.size());
            // A string's header stays with at least its first character.
            if (cur->size() + 3 + (n > 0 ? 2 : 0) > kMaxRecord) newRecord();
            if (i % perBucket == 0) hints.append({int(bodies.size()) - 1, int(cur->size())});
            put16(*cur, quint16(n));
            put8(*cur, 0x01);
            int pos = 0;
            while (pos < n) {
                int room = (kMaxRecord - int(cur->size())) / 2;
                if (room <= 0) {
                    newRecord();
                    put8(*cur, 0x01);  // a string going on in a CONTINUE record repeats its flags
                    continue;
                }
                int take = qMin(room, n - pos);
                if (take < n - pos && take > 1 && s.at(pos + take - 1).isHighSurrogate()) --take;
                for (int k = 0; k < take; ++k) put16(*cur, s.at(pos + k).unicode());
                pos += take;
            }
        }
        QVector<qint64> starts;  // stream offset of each record's header
        for (int r = 0; r < bodies.size(); ++r) {
            starts.append(stream.size());
            record(stream, r == 0 ? rSst : rContinue, bodies[r]);
        }
        QByteArray ext;
        put16(ext, quint16(perBucket));
        for (const Hint& h : hints) {
            put32(ext, quint32(starts[h.record] + 4 + h.offset));
            put16(ext, quint16(4 + h.offset));
            put16(ext, 0);
        }
        record(stream, rExtSst, ext);
    }
};

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxText = 32767;
constexpr quint16 kCellXf = 15;   // the default cell format
constexpr quint16 kTitleXf = 16;  // bold titles

}  // namespace

QByteArray compoundFileWithStream(const QString& streamName, QByteArray stream) {
    if (stream.size() < 4096) stream.append(4096 - stream.size(), '\0');
    const quint32 streamSize = quint32(stream.size());
    const int w = int((stream.size() + kSector - 1) / kSector);
    stream.append(w * kSector - stream.size(), '\0');

    // Sectors: the stream, one directory sector, the FAT, then any DIFAT sectors.
    int f = 1, x = 0;
    for (;;) {
        const int total = w + 1 + f + x;
        const int needF = (total + kFatPerSector - 1) / kFatPerSector;
        const int needX = needF > kHeaderDifat ? (needF - kHeaderDifat + 126) / 127 : 0;
        if (needF == f && needX == x) break;
        f = needF;
        x = needX;
    }
    const quint32 dirSector = quint32(w);
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + quint32(f);

    QVector<quint32> fat(f * kFatPerSector, kFreeSect);
    for (int i = 0; i < w; ++i) fat[i] = i + 1 < w ? quint32(i + 1) : kEndOfChain;
    fat[int(dirSector)] = kEndOfChain;
    for (int i = 0; i < f; ++i) fat[int(firstFat) + i] = kFatSect;
    for (int i = 0; i < x; ++i) fat[int(firstDifat) + i] = kDifSect;

    QByteArray out;
    out.reserve(kSector * (1 + w + 1 + f + x));
    // Header.
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(16, '\0');  // class id
    put16(out, 0x003E);    // minor version
    put16(out, 0x0003);    // major version 3: 512-byte sectors
    put16(out, 0xFFFE);    // little-endian
    put16(out, 9);         // sector shift
    put16(out, 6);         // mini sector shift
    out.append(6, '\0');
    put32(out, 0);  // directory sectors (always 0 in version 3)
    put32(out, quint32(f));
    put32(out, dirSector);
    put32(out, 0);       // transaction signature
    put32(out, 0x1000);  // mini stream cutoff
    put32(out, kEndOfChain);  // no mini FAT
    put32(out, 0);
    put32(out, x > 0 ? firstDifat : kEndOfChain);
    put32(out, quint32(x));
    for (int i = 0; i < kHeaderDifat; ++i) put32(out, i < f ? firstFat + quint32(i) : kFreeSect);

    out += stream;

    // Directory: the root, the stream, two unused entries.
    out += directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    out += directoryEntry(streamName, 2, kNoStream, 0, streamSize);
    out += directoryEntry(QString(), 0, kNoStream, 0, 0);
    out += directoryEntry(QString(), 0, kNoStream, 0, 0);

    for (quint32 v : fat) put32(out, v);

    for (int d = 0; d < x; ++d) {
        for (int k = 0; k < 127; ++k) {
            const int fatNo = kHeaderDifat + d * 127 + k;
            put32(out, fatNo < f ? firstFat + quint32(fatNo) : kFreeSect);
        }
        put32(out, d + 1 < x ? firstDifat + quint32(d + 1) : kEndOfChain);
    }
    return out;
}

QByteArray XlsExportWriter::render(const ExportTable& table, QString* error) const {
    const int cols = int(table.columns.size());
    if (cols > kMaxColumns || table.rows.size() + 1 > kMaxRows) {
        if (error) *error = QStringLiteral("too many rows or columns for an Excel 97-2003 sheet");
        return QByteArray();
    }

    // Cell formats: one per distinct number picture of the columns.
    QVector<QString> customFormats;
    QHash<QString, quint16> xfOfFormat;
    QVector<QByteArray> cellXfs;
    QVector<quint16> columnXf(cols, kCellXf);
    for (int c = 0; c < cols; ++c) {
        const QString& pic = table.columns[c].numberFormat;
        if (pic.isEmpty()) continue;
        if (!xfOfFormat.contains(pic)) {
            quint16 fmt = builtinFormat(pic);
            if (fmt == 0) {
                fmt = quint16(164 + customFormats.size());
                customFormats.append(pic);
            }
            xfOfFormat.insert(pic, quint16(kTitleXf + 1 + cellXfs.size()));
            cellXfs.append(xf(0, fmt, false, 0x04));
        }
        columnXf[c] = xfOfFormat.value(pic);
    }

    SharedStrings sst;
    QByteArray g;  // globals
    record(g, rBof, bof(0x0005));
    {
        QByteArray b;
        put16(b, 1200);  // UTF-16
        record(g, rCodepage, b);
    }
    {
        QByteArray b;
        put16(b, 0);       // left
        put16(b, 0);       // top
        put16(b, 0x3000);  // width
        put16(b, 0x1E00);  // height
        put16(b, 0x0038);  // horizontal and vertical scroll bars, sheet tabs
        put16(b, 0);       // active sheet
        put16(b, 0);       // first tab shown
        put16(b, 1);       // sheets selected
        put16(b, 0x0258);  // tab bar width ratio
        record(g, rWindow1, b);
    }
    for (int i = 0; i < 4; ++i) record(g, rFont, font(false));
    record(g, rFont, font(true));  // font 5 (there is no font 4)
    for (int i = 0; i < customFormats.size(); ++i) {
        QByteArray b;
        put16(b, quint16(164 + i));
        put16(b, quint16(customFormats[i].size()));
        put8(b, 0x01);
        putUtf16(b, customFormats[i]);
        record(g, rFormat, b);
    }
    for (int i = 0; i < 15; ++i) record(g, rXf, xf(0, 0, true, i == 0 ? 0x00 : 0xF4));
    record(g, rXf, xf(0, 0, false, 0x00));  // 15: default cell
    record(g, rXf, xf(5, 0, false, 0x08));  // 16: titles
    for (const QByteArray& b : cellXfs) record(g, rXf, b);
    {
        QByteArray b;
        put16(b, 0x8000);  // built-in style of style XF 0
        put8(b, 0);        // Normal
        put8(b, 0xFF);
        record(g, rStyle, b);
    }
    const int sheetPosAt = int(g.size()) + 4;
    {
        QByteArray b;
        put32(b, 0);  // the sheet's offset, set below
        put8(b, 0);   // visible
        put8(b, 0);   // worksheet
        const QString name = QStringLiteral("Sheet1");
        put8(b, quint8(name.size()));
        put8(b, 0x01);
        putUtf16(b, name);
        record(g, rBoundSheet, b);
    }

    // The sheet, built first so that the shared strings are known.
    QByteArray s;
    record(s, rBof, bof(0x0010));
    for (int c = 0; c < cols; ++c) {
        QByteArray b;
        put16(b, quint16(c));
        put16(b, quint16(c));
        // Width in 1/256 of a digit's width, about 7 pixels.
        const int units = qBound(256, int(table.columns[c].widthPx * 256.0 / 7.0 + 0.5), 255 * 256);
        put16(b, quint16(units));
        put16(b, kCellXf);
        put16(b, 0);
        put16(b, 0);
        record(s, rColInfo, b);
    }
    {
        QByteArray b;
        put32(b, 0);
        put32(b, quint32(table.rows.size() + 1));
        put16(b, 0);
        put16(b, quint16(cols));
        put16(b, 0);
        record(s, rDimensions, b);
    }
    const auto label = [&](int row, int col, quint16 xfIndex, const QString& text) {
        QByteArray b;
        put16(b, quint16(row));
        put16(b, quint16(col));
        put16(b, xfIndex);
        put32(b, sst.add(text.left(kMaxText)));
        record(s, rLabelSst, b);
    };
    for (int c = 0; c < cols; ++c)
        if (!table.columns[c].title.isEmpty()) label(0, c, kTitleXf, table.columns[c].title);
    for (int r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        for (int c = 0; c < qMin(cols, int(row.size())); ++c) {
            const ExportCell& cell = row[c];
            if (cell.isNumber) {
                QByteArray b;
                put16(b, quint16(r + 1));
                put16(b, quint16(c));
                put16(b, columnXf[c]);
                putDouble(b, cell.number);
                record(s, rNumber, b);
            } else if (!cell.text.isEmpty()) {
                label(r + 1, c, kCellXf, cell.text);
            }
        }
    }
    {
        QByteArray b;
        put16(b, 0x06B6);  // grid lines, headers, zeros, default colours, outline symbols, selected
        put16(b, 0);       // top row
        put16(b, 0);       // left column
        put32(b, 0x40);    // grid line colour: automatic
        put16(b, 0);
        put16(b, 0);
        put32(b, 0);
        record(s, rWindow2, b);
    }
    record(s, rEof, QByteArray());

    sst.write(g);
    record(g, rEof, QByteArray());
    set32(g, sheetPosAt, quint32(g.size()));
    return compoundFileWithStream(QStringLiteral("Workbook"), g + s);
}

}  // namespace arap::client
