// The Excel 2007 writer of grid export, through libxlsxwriter.

#include "client/common/ExportWriters.h"

#include <QFile>
#include <QHash>
#include <QTemporaryFile>

#include <xlsxwriter.h>

namespace arap::client {

namespace {

// Sheet limits of the xlsx format; the title row counts as one of the rows.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxText = 32767;

}  // namespace

// Overrides the base write because the library creates the file itself.
bool XlsxExportWriter::write(const ExportTable& table, const QString& path, QString* error) const {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const int cols = int(table.columns.size());
    if (cols > kMaxColumns || table.rows.size() + 1 > kMaxRows)
        return fail(QStringLiteral("too many rows or columns for an Excel sheet"));

    // The path in local file-name encoding, since the library takes a byte string.
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(fileName.constData());
    if (!wb) return fail(QStringLiteral("cannot create the workbook"));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* titleFormat = workbook_add_format(wb);
    format_set_bold(titleFormat);

    // One format per distinct number picture, shared by every column using it; operator[] inserts
    // a null entry on first use, so the format is created once.
    QHash<QString, lxw_format*> formats;
    QVector<lxw_format*> columnFormat(cols, nullptr);
    for (int c = 0; c < cols; ++c) {
        const ExportColumn& col = table.columns[c];
        if (!col.numberFormat.isEmpty()) {
            lxw_format*& f = formats[col.numberFormat];
            if (!f) {
                f = workbook_add_format(wb);
                format_set_num_format(f, col.numberFormat.toUtf8().constData());
            }
            columnFormat[c] = f;
        }
        // Width in characters of a digit, about 7 pixels each.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qBound(1.0, col.widthPx / 7.0, 255.0), nullptr);
    }

    // The first error sticks: later string and number writes are skipped once it is set, and the
    // row loop stops.
    lxw_error err = LXW_NO_ERROR;
    const auto text = [&](int r, int c, const QString& s, lxw_format* f) {
        // An empty string writes nothing, leaving the cell blank; longer text is cut to 32767
        // UTF-16 units before UTF-8 conversion.
        if (err == LXW_NO_ERROR && !s.isEmpty())
            err = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), s.left(kMaxText).toUtf8().constData(), f);
    };
    for (int c = 0; c < cols; ++c) text(0, c, table.columns[c].title, titleFormat);
    for (int r = 0; r < table.rows.size() && err == LXW_NO_ERROR; ++r) {
        const auto& row = table.rows[r];
        // Cells beyond the column count are dropped; data starts on row 1, below the titles.
        for (int c = 0; c < qMin(cols, int(row.size())); ++c) {
            const ExportCell& cell = row[c];
            if (cell.isNumber) {
                if (err == LXW_NO_ERROR)
                    err = worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), cell.number, columnFormat[c]);
            } else {
                text(r + 1, c, cell.text, nullptr);
            }
        }
    }
    // Closed even after a write error so the workbook is freed; its own error is reported only
    // when no earlier one was.
    const lxw_error closed = workbook_close(wb);  // writes the file and frees the workbook
    if (err == LXW_NO_ERROR) err = closed;
    if (err != LXW_NO_ERROR) return fail(QString::fromUtf8(lxw_strerror(err)));
    return true;
}

QByteArray XlsxExportWriter::render(const ExportTable& table, QString* error) const {
    // Opening creates a unique file name; closing it lets the library write under that name, and
    // the file goes when tmp leaves scope after the read.
    QTemporaryFile tmp;
    if (!tmp.open()) {
        if (error) *error = tmp.errorString();
        return QByteArray();
    }
    tmp.close();
    if (!write(table, tmp.fileName(), error)) return QByteArray();
    QFile f(tmp.fileName());
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return QByteArray();
    }
    return f.readAll();
}

}  // namespace arap::client
