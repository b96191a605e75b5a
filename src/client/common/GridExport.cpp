/*
 * Builds a plain table of what a data grid shows and writes it to a file of the kind picked in a
 * save dialog. ExportGrid drives the whole command. It checks the grid and its dataset, asks for a
 * name and a filter, and maps the choice to an ExportKind through kindOfChoice and the kKinds
 * table. After confirming any overwrite, it fills an ExportTable with gridExportTable under a
 * progress task and hands it to writeExportFile. Writers see only titles, widths, cell texts and
 * parsed numbers, never the grid, and the file is written beside the target and renamed over it
 * only after the writer succeeds.
 */
#include "client/common/GridExport.h"

#include "client/common/DataGrid.h"
#include "client/common/ExportWriters.h"
#include "client/common/Progress.h"
#include "client/common/Ui.h"
#include "core/ClientDataSet.h"
#include "core/Money.h"
#include "core/NumberPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

namespace arap::client {

namespace {

// Caption of every message box the export command shows.
const QString kCaption = QStringLiteral("提示");

// One kind of the file dialog: its text, pattern and the extension it adds.
struct KindInfo {
    ExportKind kind;
    const char* text;       // the dialog's text, UTF-8
    const char* pattern;
    const char* extension;  // added to a name without a dot
};

// The order of these entries is the order of the dialog's filters and of exportFilterList. The two
// database kinds carry an empty extension, so nothing is appended for them and they never match by
// suffix.
const KindInfo kKinds[] = {
    {ExportKind::Xls, "MS_EXCEL 电子表格", "*.XLS", ".xls"},
    {ExportKind::Rtf, "MS_WORD 文档", "*.RTF", ".rtf"},
    {ExportKind::Txt, "TEXT 文本文件", "*.TXT", ".txt"},
    {ExportKind::Dbf, "dBASE 数据库", "*.DBF", ""},
    {ExportKind::Paradox, "PARADOX 数据库", "*.DB", ""},
    {ExportKind::Htm, "HTML 超文本格式", "*.HTM", ".htm"},
    {ExportKind::Csv, "Comma Separated Values ", "*.CSV", ".csv"},
    {ExportKind::Xlsx, "MS_EXCEL 2007 电子表格", "*.XLSX", ".xlsx"},
};

// Builds the filter text exactly as it is offered to the dialog, with no space before the
// parenthesis, such as the text followed by "(*.CSV)". kindOfChoice compares the returned filter
// against this same string.
QString filterEntry(const KindInfo& k) {
    return QString::fromUtf8(k.text) + QLatin1Char('(') + QLatin1String(k.pattern) + QLatin1Char(')');
}

// The kind of the filter the user chose: the entry itself, else the same text before the
// parenthesis, else the name's suffix; the dialog's first kind when nothing tells.
ExportKind kindOfChoice(const QString& filter, const QString& fileName) {
    const QString f = filter.trimmed();
    for (const KindInfo& k : kKinds)
        if (f.compare(filterEntry(k), Qt::CaseInsensitive) == 0) return k.kind;
    // When the returned filter differs from the offered entry (another pattern or spacing), the
    // text before its parenthesis can still identify the kind.
    const int paren = f.indexOf(QLatin1Char('('));
    if (paren > 0) {
        const QString head = f.left(paren).trimmed();
        for (const KindInfo& k : kKinds)
            if (head.compare(QString::fromUtf8(k.text).trimmed(), Qt::CaseInsensitive) == 0) return k.kind;
    }
    // Example: an empty filter and the name "a.CSV" give the suffix "csv", which equals ".csv"
    // without its dot, so the kind is Csv. The database kinds are skipped here because their
    // extension is empty.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const KindInfo& k : kKinds)
        if (*k.extension && suffix == QLatin1String(k.extension + 1)) return k.kind;
    if (suffix == QLatin1String("html")) return ExportKind::Htm;
    return ExportKind::Xls;
}

// A number picture a spreadsheet shows the same way, written as spreadsheets spell it: one section
// of digits, perhaps grouped, with a fixed count of decimals and no texts around ("0.00",
// "#,##0.00", "#,##0"); empty for any other picture (the cells then show as general numbers).
QString spreadsheetFormat(const QString& picture) {
    const detail::NumberPicture pic = detail::parsePicture(picture);
    if (!pic.valid || pic.count != 1) return QString();
    const detail::NumberSection& s = pic.sections[0];
    // Texts around the number, no required integer digit, or a varying count of decimals have no
    // plain spreadsheet spelling, so such columns stay general.
    if (!s.prefix.isEmpty() || !s.suffix.isEmpty() || s.minInt < 1 || s.minDec != s.maxDec) return QString();
    // Grouping needs at least four digit places so that the comma has three digits to its right.
    // One required integer digit with grouping and two decimals gives places 4, then "###0", a
    // comma at index 1 giving "#,##0", then "#,##0.00". Five required digits with grouping give
    // "00,000".
    const int places = s.group ? qMax(s.minInt, 4) : s.minInt;
    QString f = QString(places - s.minInt, QLatin1Char('#')) + QString(s.minInt, QLatin1Char('0'));
    if (s.group) f.insert(places - 3, QLatin1Char(','));
    if (s.maxDec > 0) f += QLatin1Char('.') + QString(s.maxDec, QLatin1Char('0'));
    return f;
}

// Counts the characters after the first dot: "12.50" gives 2 and "7" gives 0. The text must
// already be stripped of grouping commas and spaces.
int decimalsShown(const QString& text) {
    const int dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(text.size()) - dot - 1;
}

void notice(QWidget* parent, const QString& text, MsgIcon icon) { ui().messageBox(parent, text, kCaption, icon, MbOk); }

}  // namespace

// A grid column is kept only when it maps to a model column, is marked visible and its header
// section is not hidden. The result holds grid column indexes, not model columns.
QVector<int> shownGridColumns(const DataGrid* grid) {
    QVector<int> cols;
    if (!grid) return cols;
    const QHeaderView* h = grid->horizontalHeader();
    for (int c = 0; c < grid->gridColumnCount(); ++c) {
        const int l = grid->modelColumn(c);
        if (l < 0 || !grid->gridColumn(c).visible || h->isSectionHidden(l)) continue;
        cols.append(c);
    }
    // The header's visual index gives the order the user sees after dragging sections; the stable
    // sort keeps grid order for ties.
    std::stable_sort(cols.begin(), cols.end(), [&](int a, int b) {
        return h->visualIndex(grid->modelColumn(a)) < h->visualIndex(grid->modelColumn(b));
    });
    return cols;
}

// Form without progress: nothing can cancel it, so the boolean result is ignored and the table is
// always complete.
ExportTable gridExportTable(const DataGrid* grid) {
    ExportTable t;
    gridExportTable(grid, &t, nullptr);
    return t;
}

bool gridExportTable(const DataGrid* grid, ExportTable* out, ProgressTask* progress) {
    ExportTable& t = *out;
    // The output is reset first, so a null grid or a grid without a dataset yields an empty table
    // and still counts as success.
    t = ExportTable();
    const ClientDataSet* ds = grid ? grid->dataSet() : nullptr;
    if (!ds) return true;
    t.title = grid->window() ? grid->window()->windowTitle() : QString();
    const QVector<int> cols = shownGridColumns(grid);
    const QHeaderView* h = grid->horizontalHeader();
    QVector<bool> numeric;
    QVector<int> amountField;  // per column: the currency field it shows, -1 for any other
    for (int c : cols) {
        const GridColumn& gc = grid->gridColumn(c);
        const Field* fd = ds->field(grid->modelColumn(c));
        ExportColumn col;
        col.title = grid->columnTitle(c);
        // Widths are the header's pixel section sizes, matching what is on screen.
        col.widthPx = h->sectionSize(grid->modelColumn(c));
        col.numeric = fd->isNumeric();
        // The column's own picture wins over the field's. An empty format leaves the writer to
        // show general numbers.
        if (col.numeric)
            col.numberFormat = spreadsheetFormat(gc.displayFormat.isEmpty() ? fd->displayFormat() : gc.displayFormat);
        numeric.append(col.numeric);
        amountField.append(fd->type() == FieldType::Currency ? grid->modelColumn(c) : -1);
        t.columns.append(col);
    }

    QVector<int> rows;
    const int rowCount = grid->model() ? grid->model()->rowCount() : 0;
    // Row indexes are model rows, so the model's filtering and sorting decide which rows exist and
    // in what order. Selection is asked of the dataset one model row at a time.
    for (int r = 0; r < rowCount; ++r)
        if (ds->isRowSelected(r)) rows.append(r);
    if (rows.isEmpty())
        for (int r = 0; r < rowCount; ++r) rows.append(r);

    t.rows.reserve(rows.size());
    for (int r : rows) {
        // The progress task is told how many rows are done so far. A false answer means cancel and
        // leaves *out holding only the rows taken until then.
        if (progress && !progress->step(int(t.rows.size()))) return false;
        QVector<ExportCell> line;
        line.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i) {
            ExportCell cell;
            cell.text = grid->cellText(r, cols[i]);
            if (numeric[i]) {
                // A numeric cell's display text is parsed back. For example, "1,234.50" is
                // trimmed, loses its commas and reads as 1234.5 with 2 decimals. Text that does
                // not parse stays a text-only cell.
                QString plain = cell.text.trimmed();
                plain.remove(QLatin1Char(','));
                bool ok = false;
                const double v = plain.toDouble(&ok);
                if (ok && !plain.isEmpty()) {
                    cell.isNumber = true;
                    cell.number = v;
                    cell.decimals = decimalsShown(plain);
                    // An amount is written from its exact value at the decimals shown (the double
                    // nearest that decimal), never from a sum or product done in doubles.
                    if (amountField[i] >= 0 && cell.decimals <= Money::Decimals) {
                        // When the dataset reports an exact stored amount for this record, that
                        // amount, rounded to the shown decimals, replaces the parsed double.
                        // Otherwise the parsed value stays.
                        bool exact = false;
                        const qint64 raw = ds->recordCurrencyRaw(ds->recordAt(r), amountField[i], &exact);
                        if (exact) cell.number = Money::fromRaw(raw).rounded(cell.decimals).toDouble();
                    }
                }
            }
            line.append(cell);
        }
        t.rows.append(line);
    }
    return true;
}

QStringList exportFilterList() {
    QStringList list;
    for (const KindInfo& k : kKinds) list << filterEntry(k);
    return list;
}

// Joined with ";;", the separator Qt file dialogs use between filters.
QString exportFilters() { return exportFilterList().join(QStringLiteral(";;")); }

// Returns the Latin-1 extension with its dot, or an empty string for a kind missing from kKinds.
QString exportExtension(ExportKind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind) return QString::fromLatin1(k.extension);
    return QString();
}

bool writeExportFile(ExportKind kind, const ExportTable& table, const QString& path, QString* error) {
    // Every failure passes through here, so the caller's error text, when one is asked for, holds
    // the reason.
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const std::unique_ptr<ExportWriter> writer = exportWriterFor(kind);
    if (!writer) return fail(QStringLiteral("no writer for this kind"));
    const QFileInfo target(path);
    // The temporary file sits beside the target, so the rename stays on one file system.
    QTemporaryFile tmp(target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    // Opening creates the file and fixes its unique name, which replaces the "XXXXXX" tail. It is
    // closed again because the writer opens the path itself.
    if (!tmp.open()) return fail(tmp.errorString());
    const QString tmpPath = tmp.fileName();
    tmp.close();
    QString why;
    if (!writer->write(table, tmpPath, &why)) return fail(why);
    // Sets owner read-write and read for group and others on the temporary file before it takes
    // the target's name.
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther);
    std::error_code ec;
    // The rename replaces an existing target in one step. Paths are passed in the local 8-bit file
    // name encoding.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(tmpPath).toStdString()),
                            std::filesystem::path(QFile::encodeName(target.absoluteFilePath()).toStdString()), ec);
    if (ec) return fail(QString::fromStdString(ec.message()));
    // Auto-removal is turned off only after a successful rename. On each earlier return the
    // temporary file is deleted when tmp leaves scope, so no partial file remains.
    tmp.setAutoRemove(false);
    return true;
}

void ExportGrid(DataGrid* grid) {
    QWidget* parent = grid ? grid->window() : nullptr;
    if (!grid) {
        notice(parent, QStringLiteral("当前内容不支持输出功能！"), MsgIcon::Warning);
        return;
    }
    const ClientDataSet* ds = grid->dataSet();
    // A closed or empty dataset stops here with a notice, before any dialog opens.
    if (!ds || !ds->isActive() || ds->isEmpty()) {
        notice(parent, QStringLiteral("当前没有数据导出！"), MsgIcon::Warning);
        return;
    }
    try {
        QString chosenFilter;
        // chosenFilter receives the filter the user picked. An empty name means the dialog was
        // cancelled.
        QString name = ui().saveFileName(parent, QStringLiteral("数据输出至..."), QString(), exportFilters(), &chosenFilter);
        if (name.isEmpty()) return;
        const ExportKind kind = kindOfChoice(chosenFilter, name);
        if (kind == ExportKind::Dbf || kind == ExportKind::Paradox) return;
        // Only the file's own name tells whether it has an extension (folders may hold dots).
        if (!QFileInfo(name).fileName().contains(QLatin1Char('.'))) name += exportExtension(kind);
        // The overwrite question comes after the extension is added, so it asks about the file
        // that will really be replaced. Any answer but OK ends the command.
        if (QFileInfo::exists(name) &&
            ui().messageBox(parent, QStringLiteral("该文件已存在，要覆盖吗？"), kCaption, MsgIcon::Question,
                            MbOk | MbCancel) != MbOk)
            return;
        ExportTable table;
        {
            // The braces end the progress task's life once the table is built, before the file is
            // written. Its step total is the model's row count.
            ProgressTask progress(parent, QStringLiteral("正在输出数据……"), grid->model() ? grid->model()->rowCount() : 0);
            if (!gridExportTable(grid, &table, &progress)) return;  // cancelled: no file written
        }
        if (!writeExportFile(kind, table, name)) {
            notice(parent, QStringLiteral("数据输出失败！"), MsgIcon::Error);
            return;
        }
        notice(parent, QStringLiteral("数据已输出至") + name, MsgIcon::Information);
    } catch (const std::exception&) {
        // Any standard exception from the dialog, the table building or the writing is reported as
        // the same failure notice.
        notice(parent, QStringLiteral("数据输出失败！"), MsgIcon::Error);
    }
}

}  // namespace arap::client
