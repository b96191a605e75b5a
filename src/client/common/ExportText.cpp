// The text-based writers of grid export: comma-separated values, tab-separated text, HTML and
// rich text, and the writer choice per kind.

#include "client/common/ExportWriters.h"

#include <QFile>

namespace arap::client {

namespace {

// Put ahead of the header line by the CSV and text writers, which then append only UTF-8 text.
const QByteArray kBom("\xEF\xBB\xBF");
// Line end of the CSV and text writers, the same on every platform.
const QByteArray kCrLf("\r\n");

// A number as a spreadsheet reads it back: no grouping, the decimals shown.
QString plainNumber(const ExportCell& c) { return QString::number(c.number, 'f', c.decimals); }

// A number cell exports its value and ignores its text, so number 1234.5 with decimals 2 gives
// "1234.50".
QString cellValue(const ExportCell& c) { return c.isNumber ? plainNumber(c) : c.text; }

// Quotes a field only when it holds a comma, quote, CR or LF, doubling any inner quote: a"b
// becomes "a""b", while plain text passes unchanged.
QString csvField(const QString& s) {
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Tab-separated text has no quoting: tabs and line breaks inside a cell become blanks.
QString tsvField(QString s) {
    // The pair is replaced first so that one CRLF becomes one blank rather than two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& ch : s)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) ch = QLatin1Char(' ');
    return s;
}

// Escapes before inserting the break tags so the tags stay unescaped; CRLF is replaced before a
// lone LF so it yields one break, and a lone CR is left as it is.
QString htmlText(const QString& s) {
    QString out = s.toHtmlEscaped();
    out.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

// Rich text: control characters escaped, everything beyond ASCII as \uN? (N a signed 16-bit unit).
QByteArray rtfText(const QString& s) {
    QByteArray out;
    for (int i = 0; i < s.size(); ++i) {
        const ushort u = s.at(i).unicode();
        // RTF control symbols get a backslash before them.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
            // In a CR LF pair the CR is skipped, leaving the LF to write the single line break.
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n')) continue;
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

}  // namespace

// Renders in memory first; a non-empty reason from render aborts before the file is opened.
bool ExportWriter::write(const ExportTable& table, const QString& path, QString* error) const {
    QString why;
    const QByteArray bytes = render(table, &why);
    if (!why.isEmpty()) {
        if (error) *error = why;
        return false;
    }
    QFile f(path);
    // Truncate replaces any earlier contents; a short write or a failed flush counts as failure,
    // with the file's error text as the reason.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        if (error) *error = f.errorString();
        return false;
    }
    // Closing can still fail, so the error state is read after close.
    f.close();
    return f.error() == QFileDevice::NoError;
}

// Header line from the column titles, then one line per row; a row with fewer cells than columns
// gives a shorter line, since nothing pads it.
QByteArray CsvExportWriter::render(const ExportTable& table, QString*) const {
    QByteArray out = kBom;
    QStringList line;
    for (const ExportColumn& c : table.columns) line << csvField(c.title);
    out += line.join(QLatin1Char(',')).toUtf8() + kCrLf;
    for (const auto& row : table.rows) {
        line.clear();
        for (const ExportCell& c : row) line << csvField(cellValue(c));
        out += line.join(QLatin1Char(',')).toUtf8() + kCrLf;
    }
    return out;
}

QByteArray TextExportWriter::render(const ExportTable& table, QString*) const {
    QByteArray out = kBom;
    QStringList line;
    // Same layout as CSV, with tabs between fields and no quoting.
    for (const ExportColumn& c : table.columns) line << tsvField(c.title);
    out += line.join(QLatin1Char('\t')).toUtf8() + kCrLf;
    for (const auto& row : table.rows) {
        line.clear();
        for (const ExportCell& c : row) line << tsvField(cellValue(c));
        out += line.join(QLatin1Char('\t')).toUtf8() + kCrLf;
    }
    return out;
}

// Builds the whole page as one string and converts it to UTF-8 once, matching the charset the page
// declares.
QByteArray HtmlExportWriter::render(const ExportTable& table, QString*) const {
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n"
                        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n");
    h += QStringLiteral("<title>") + htmlText(table.title) + QStringLiteral("</title>\r\n</head>\r\n<body>\r\n");
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" style=\"border-collapse:collapse\">\r\n");
    h += QStringLiteral("<thead>\r\n<tr>");
    for (const ExportColumn& c : table.columns)
        h += QStringLiteral("<th style=\"width:%1px\">").arg(c.widthPx) + htmlText(c.title) + QStringLiteral("</th>");
    h += QStringLiteral("</tr>\r\n</thead>\r\n<tbody>\r\n");
    for (const auto& row : table.rows) {
        h += QStringLiteral("<tr>");
        for (int i = 0; i < row.size(); ++i) {
            // Right alignment follows the column's numeric flag, and cells past the last column
            // are left-aligned; every cell prints its text, not its number value.
            const bool right = i < table.columns.size() && table.columns[i].numeric;
            h += right ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            h += htmlText(row[i].text) + QStringLiteral("</td>");
        }
        h += QStringLiteral("</tr>\r\n");
    }
    h += QStringLiteral("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    return h.toUtf8();
}

QByteArray RtfExportWriter::render(const ExportTable& table, QString*) const {
    QByteArray r;
    r += "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\r\n";
    r += "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n";
    r += "\\viewkind4\\paperw11906\\paperh16838\\margl720\\margr720\\margt720\\margb720\r\n";
    r += "\\pard\\plain\\f0\\fs20\r\n";

    // Column edges in twips (a pixel is 15 twips on a 96 dpi screen).
    QByteArray rowDef = "\\trowd\\trgaph60\\trleft0";
    int edge = 0;
    for (const ExportColumn& c : table.columns) {
        // Edges are cumulative right borders, each column at least 16 px wide: widths 100 and 10
        // give \cellx1500 and \cellx1740.
        edge += qMax(c.widthPx, 16) * 15;
        rowDef += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                  "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                  QByteArray::number(edge);
    }
    // Every row repeats the one row definition, the header adding \trhdr; a cell is right-aligned
    // where flagged, otherwise centred in the header and left-aligned in data, and header text is
    // bold. right.value yields false past its end.
    const auto writeRow = [&](const QVector<QByteArray>& cells, const QVector<bool>& right, bool header) {
        r += rowDef;
        if (header) r += "\\trhdr";
        r += "\r\n";
        for (int i = 0; i < cells.size(); ++i) {
            r += "\\pard\\intbl";
            r += right.value(i) ? "\\qr" : (header ? "\\qc" : "\\ql");
            r += header ? "{\\b " : "{";
            r += cells[i];
            r += "}\\cell\r\n";
        }
        r += "\\row\r\n";
    };

    QVector<QByteArray> cells;
    QVector<bool> right;
    for (const ExportColumn& c : table.columns) {
        cells << rtfText(c.title);
        // No title is flagged, so every title is centred.
        right << false;
    }
    writeRow(cells, right, true);
    for (const auto& row : table.rows) {
        cells.clear();
        right.clear();
        for (int i = 0; i < row.size(); ++i) {
            // As in HTML, the cell's text is written, not its number.
            cells << rtfText(row[i].text);
            right << (i < table.columns.size() && table.columns[i].numeric);
        }
        writeRow(cells, right, false);
    }
    r += "\\pard\\par\r\n}\r\n";
    return r;
}

// Dbf and Paradox fall through to nullptr, so a caller must check the result before writing.
std::unique_ptr<ExportWriter> exportWriterFor(ExportKind kind) {
    switch (kind) {
    case ExportKind::Xls: return std::make_unique<XlsExportWriter>();
    case ExportKind::Rtf: return std::make_unique<RtfExportWriter>();
    case ExportKind::Txt: return std::make_unique<TextExportWriter>();
    case ExportKind::Htm: return std::make_unique<HtmlExportWriter>();
    case ExportKind::Csv: return std::make_unique<CsvExportWriter>();
    case ExportKind::Xlsx: return std::make_unique<XlsxExportWriter>();
    case ExportKind::Dbf:
    case ExportKind::Paradox: break;
    }
    return nullptr;
}

}  // namespace arap::client
