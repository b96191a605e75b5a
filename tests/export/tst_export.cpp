// Tests of grid export (every kind of file, read back by the programs a bookkeeper uses) and of
// list printing (to PDF through the scripted UI).

#include "client/common/DataGrid.h"
#include "client/common/ExportWriters.h"
#include "client/common/GridExport.h"
#include "client/common/GridPrint.h"
#include "client/common/Ui.h"
#include "client/data/LoginContext.h"
#include "core/ClientDataSet.h"
#include "support/ScriptedUi.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <unistd.h>

using namespace arap;
using namespace arap::client;

namespace {

// The scripted UI, also keeping what the save-file dialog was asked to show.
class RecordingUi : public testing::ScriptedUi {
public:
    // The latest call's title and filter list, kept for dialogOffersTheKinds.
    QString lastTitle, lastFilters;
    // Counts file dialogs, so a test can tell whether the dialog opened at all (0 in
    // noticesBeforeTheDialog).
    int fileDialogs = 0;
    QString saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                         QString* selectedFilter) override {
        ++fileDialogs;
        lastTitle = title;
        lastFilters = filters;
        // The answer itself is the one queued through answerSaveFile on the base ScriptedUi.
        return ScriptedUi::saveFileName(parent, title, dir, filters, selectedFilter);
    }
};

// Converts an amount in units to the stored integer of ten-thousandths, rounding half away from
// zero: 2.345 becomes 23450 and -20.25 becomes -202500; adding ±0.5 before truncating makes a
// product such as 23449.9999… land on 23450.
qint64 raw(double units) { return qint64(units * 10000.0 + (units >= 0 ? 0.5 : -0.5)); }

// The parsers must give this name back whole, commas and quotes included, in every kind.
const QString kNameC = QStringLiteral("丙宾馆,\"总店\"");  // a comma and quotes: CSV must quote it

// Six customers; the grid shows code, name, amount ("0.00") and quantity, hides the memo.
struct Sample {
    // ds holds the rows; grid shows them through setDataSet.
    ClientDataSet ds;
    DataGrid grid;

    Sample() {
        // Each column spec is name, field type and size; mny is stored as ten-thousandths (see
        // raw).
        ResultSet rs;
        rs.columns = {{QStringLiteral("code"), FieldType::Text, 10},
                      {QStringLiteral("name"), FieldType::Text, 40},
                      {QStringLiteral("mny"), FieldType::Currency, 0},
                      {QStringLiteral("qty"), FieldType::Integer, 0},
                      {QStringLiteral("memo"), FieldType::Text, 20}};
        const auto add = [&](const char* code, const QString& name, double mny, int qty, const QString& memo) {
            // The amount goes in as raw ten-thousandths and the quantity as qint64, matching the
            // Currency and Integer column types.
            rs.rows.append({QString::fromLatin1(code), name, QVariant(raw(mny)), QVariant(qint64(qty)), memo});
        };
        // A has quantity 1 and is the only row that the filter "qty > 1" hides.
        add("A", QStringLiteral("甲酒店"), 100.5, 1, QStringLiteral("备注甲"));
        add("B", QStringLiteral("乙餐厅"), 2.345, 2, QStringLiteral("备注乙"));
        add("C", kNameC, 5000, 3, QStringLiteral("备注丙"));
        add("D", QStringLiteral("丁公司"), 1234.5, 4, QStringLiteral("备注丁"));
        add("E", QStringLiteral("戊商行"), -20.25, 5, QStringLiteral("备注戊"));
        add("F", QStringLiteral("己单位"), 0, 2, QStringLiteral("备注己"));
        ds.loadPacket(rs);
        // Grid order puts the hidden memo third, so the four visible titles are kTitles. The code
        // column's footer shows 合计 and the amount column's footer sums.
        grid.setColumns({
            {.fieldName = "code", .title = QStringLiteral("单据号"), .width = 70, .footer = FooterKind::Text,
             .footerText = QStringLiteral("合计")},
            {.fieldName = "name", .title = QStringLiteral("客户名称"), .width = 140},
            {.fieldName = "memo", .title = QStringLiteral("备注"), .width = 80, .visible = false},
            {.fieldName = "mny", .title = QStringLiteral("金额"), .width = 90, .displayFormat = "0.00",
             .footer = FooterKind::Sum},
            {.fieldName = "qty", .title = QStringLiteral("数量"), .width = 60},
        });
        // Multi-select lets select() mark several rows.
        grid.setMultiSelect(true);
        grid.setDataSet(&ds);
        // Filter, then sort by amount descending: the rows shown are C 5000, D 1234.5, B 2.345, F
        // 0, E -20.25, the order shownRows lists.
        ds.setFilter(QStringLiteral("qty > 1"));
        ds.setFiltered(true);
        ds.sortBy("mny", Qt::DescendingOrder);
    }

    // Selects rows by code, in the order given.
    void select(const QStringList& codes) {
        for (const QString& c : codes) {
            // locate moves the cursor to the row with that code; that row's bookmark is then
            // marked selected. A code that cannot be found fails the test and stops the loop.
            QVERIFY(ds.locate(QStringLiteral("code"), c));
            ds.setSelected(ds.bookmark(), true);
        }
    }
};

// The visible column titles in grid order; the hidden memo column is not among them.
const QStringList kTitles = {QStringLiteral("单据号"), QStringLiteral("客户名称"), QStringLiteral("金额"),
                             QStringLiteral("数量")};

// The rows as the grid shows them: filtered (qty > 1), sorted by amount descending.
QVector<QStringList> shownRows() {
    // Cells as the grid shows them: B's 23450 ten-thousandths under "0.00" read "2.35", D's 1234.5
    // reads "1234.50", and quantities are plain integers.
    return {{"C", kNameC, "5000.00", "3"},
            {"D", QStringLiteral("丁公司"), "1234.50", "4"},
            {"B", QStringLiteral("乙餐厅"), "2.35", "2"},
            {"F", QStringLiteral("己单位"), "0.00", "2"},
            {"E", QStringLiteral("戊商行"), "-20.25", "5"}};
}

// E and C selected (in that order): written in the grid's order, C before E.
QVector<QStringList> selectedRows() { return {shownRows()[0], shownRows()[4]}; }

// Kind k picks entry k-1, so the kinds are numbered from 1 in the order of exportFilterList, which
// is the order dialogOffersTheKinds checks.
QString filterOf(ExportKind k) { return exportFilterList().at(int(k) - 1); }

QString readAll(const QString& path) {
    QFile f(path);
    // An empty result when the file cannot be opened, which then fails the comparisons that
    // follow.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A parsed CSV field and whether it stood in quotes.
struct CsvField {
    // A field's text with quotes removed and doubled quotes undone.
    QString text;
    // Set when the field used quotes; the CSV checks use it to tell text cells from number cells.
    bool quoted = false;
};

// RFC 4180: fields in quotes may hold commas, quotes (doubled) and line breaks.
QVector<QVector<CsvField>> parseCsv(QString s) {
    // A leading U+FEFF is dropped, so the first field compares equal to its title.
    if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
    QVector<QVector<CsvField>> rows;
    QVector<CsvField> row;
    CsvField field;
    // inQuotes: inside a quoted part. any: the current line has given something (a character, a
    // comma or a quote), so a blank line adds no row while a line holding only "" adds one empty
    // field.
    bool inQuotes = false, any = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        if (inQuotes) {
            if (ch == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one quote: "a""b" gives a"b.
                if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('"')) {
                    field.text += ch;
                    ++i;
                } else {
                    // A single quote ends the quoted part; anything after it up to the comma is
                    // added to the same field.
                    inQuotes = false;
                }
            } else {
                field.text += ch;
            }
            // Inside quotes, commas and line breaks are part of the text.
            continue;
        }
        if (ch == QLatin1Char('"')) {
            // A quote marks the field as quoted even when it opens in the middle of the field.
            inQuotes = field.quoted = any = true;
        } else if (ch == QLatin1Char(',')) {
            row.append(field);
            field = {};
            any = true;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            // CR LF counts as one break, so Windows line ends add no empty rows.
            if (ch == QLatin1Char('\r') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n')) ++i;
            // A line with nothing on it adds no row.
            if (any || !row.isEmpty()) {
                row.append(field);
                rows.append(row);
            }
            row.clear();
            field = {};
            any = false;
        } else {
            field.text += ch;
            any = true;
        }
    }
    // A last line without a final break is still kept.
    if (any || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

QVector<QStringList> texts(const QVector<QVector<CsvField>>& rows) {
    // The rows' texts only, with the quoted flags dropped, for comparing against plain expected
    // rows.
    QVector<QStringList> out;
    for (const auto& r : rows) {
        QStringList l;
        for (const CsvField& f : r) l << f.text;
        out.append(l);
    }
    return out;
}

QVector<QStringList> withTitles(const QVector<QStringList>& rows) {
    // The title row first, then the data rows, as every kind writes them.
    QVector<QStringList> all{kTitles};
    all += rows;
    return all;
}

// Numbers compared by value (a spreadsheet reading "2.35" may show "2.35" or "2.350").
bool sameCells(const QVector<QStringList>& got, const QVector<QStringList>& want, bool numbersByValue) {
    // Different numbers of rows or cells never match.
    if (got.size() != want.size()) return false;
    for (int r = 0; r < got.size(); ++r) {
        if (got[r].size() != want[r].size()) return false;
        for (int c = 0; c < got[r].size(); ++c) {
            if (got[r][c] == want[r][c]) continue;
            bool ok1 = false, ok2 = false;
            const double a = got[r][c].toDouble(&ok1), b = want[r][c].toDouble(&ok2);
            // Only data rows (r > 0) may match by value; titles must match exactly. For example
            // "2.350" matches "2.35", but "2.36" does not.
            if (!(numbersByValue && r > 0 && ok1 && ok2 && qAbs(a - b) < 1e-9)) return false;
        }
    }
    return true;
}

QString show(const QVector<QStringList>& rows) {
    // Rows as lines of cells joined with "|", for failure messages.
    QStringList out;
    for (const QStringList& r : rows) out << r.join(QLatin1Char('|'));
    return out.join(QLatin1Char('\n'));
}

// The text of a PDF (or some of its pages) by pdftotext; "" when it failed. The CJK font's glyphs
// of some ideographs are mapped back to the look-alike radicals; those are folded to ideographs.
QString pdfText(const QString& pdftotext, const QString& pdf, int page = 0, bool* ok = nullptr) {
    // -layout keeps a printed row's cells on one text line, which the row checks in
    // printsTheGridAsShown rely on.
    QStringList args{QStringLiteral("-layout")};
    // A page number above 0 limits the output to that single page; 0 gives every page.
    if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // "-" sends the text to standard output, read below.
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(pdftotext, args);
    // Counts as done only when pdftotext ends within 120 s, exits normally and returns 0;
    // printsManyPages stops its page loop on the first failure.
    const bool done = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        // A character in U+2E80–U+2FDF is replaced by its NFKC form, and only when that form is a
        // single character, so the text keeps its length and positions.
        if (u >= 0x2E80 && u <= 0x2FDF) {
            const QString folded = QString(text.at(i)).normalized(QString::NormalizationForm_KC);
            if (folded.size() == 1) text[i] = folded.at(0);
        }
    }
    return text;
}

}  // namespace

// Grid export and list printing, driven through the scripted UI.
class TestExport : public QObject {
    Q_OBJECT

private:
    // Removed with the test object, so each run starts LibreOffice with an empty profile.
    QTemporaryDir m_profile;  // LibreOffice's own settings for this run
    // Empty when soffice is not on the PATH; the LibreOffice checks are then skipped.
    QString m_soffice;

    // Converts a file with LibreOffice headless; the converted file's path, or "" when it failed.
    QString convert(const QString& file, const QString& to, const QString& outDir, const QString& inFilter = {}) {
        // The user installation is the temporary profile, given as a file URL, so conversions
        // neither read nor change a user's own settings.
        QStringList args{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(m_profile.path()).toString()};
        // An input filter lets a CSV be read with given options; without one LibreOffice picks the
        // filter itself.
        if (!inFilter.isEmpty()) args << QStringLiteral("--infilter=") + inFilter;
        // The output folder and the source file go last, after the target format.
        args << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir") << outDir << file;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_soffice, args);
        // Up to five minutes; on timeout the process is killed and reaped, and the empty path
        // reports the failure.
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            return QString();
        }
        // The output is the input's complete base name plus the part of `to` before the first
        // colon: converting "客户列表.csv" with "csv:Text …" gives "out/客户列表.csv".
        const QString out = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') +
                                                  to.section(QLatin1Char(':'), 0, 0));
        // When no output appears, LibreOffice's merged output is logged to help find out why.
        if (!QFile::exists(out)) qWarning().noquote() << "soffice:" << p.readAll();
        return QFile::exists(out) ? out : QString();
    }

    // Exports the grid to path, the file dialog answering with path and filter.
    static void exportTo(RecordingUi& u, DataGrid* grid, const QString& path, const QString& filter) {
        // The answer is queued first because ExportGrid asks the file dialog before writing.
        u.answerSaveFile(path, filter);
        ExportGrid(grid);
    }

private Q_SLOTS:
    void initTestCase() {
        // Looked up once; tests that need LibreOffice skip their spreadsheet checks when it is
        // missing.
        m_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        QVERIFY(m_profile.isValid());
        // The user name printed in each footer as "制表：张会计".
        sysInfo().UserName = QStringLiteral("张会计");
    }

    // The file dialog offers the seven kinds and the 2007 workbook, in order, under its title.
    void dialogOffersTheKinds() {
        RecordingUi u;
        Sample s;
        // An empty answer is a cancelled file dialog.
        u.answerSaveFile(QString());  // cancelled
        ExportGrid(&s.grid);
        QCOMPARE(u.fileDialogs, 1);
        QCOMPARE(u.lastTitle, QStringLiteral("数据输出至..."));
        // The eight filters in this order are the ones filterOf indexes into.
        QCOMPARE(u.lastFilters,
                 QStringLiteral("MS_EXCEL 电子表格(*.XLS);;MS_WORD 文档(*.RTF);;TEXT 文本文件(*.TXT);;"
                                "dBASE 数据库(*.DBF);;PARADOX 数据库(*.DB);;HTML 超文本格式(*.HTM);;"
                                "Comma Separated Values (*.CSV);;MS_EXCEL 2007 电子表格(*.XLSX)"));
        QVERIFY(u.boxes.isEmpty());  // cancelling says nothing
    }

    // Every kind writes the grid as shown: titles, Chinese texts, numbers as shown, the selected
    // rows in the grid's order (or every row shown), never the hidden column or filtered rows;
    // read back by LibreOffice for the office formats, directly for the others.
    void writesWhatTheGridShows_data() {
        // Every writing kind with and without a selection; dBASE and Paradox write nothing and are
        // tested in databaseKindsDoNothing.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withSelection");
        for (bool sel : {true, false}) {
            const char* tag = sel ? "selected" : "all";
            QTest::addRow("xls %s", tag) << int(ExportKind::Xls) << sel;
            QTest::addRow("xlsx %s", tag) << int(ExportKind::Xlsx) << sel;
            QTest::addRow("csv %s", tag) << int(ExportKind::Csv) << sel;
            QTest::addRow("txt %s", tag) << int(ExportKind::Txt) << sel;
            QTest::addRow("htm %s", tag) << int(ExportKind::Htm) << sel;
            QTest::addRow("rtf %s", tag) << int(ExportKind::Rtf) << sel;
        }
    }
    void writesWhatTheGridShows() {
        QFETCH(int, kind);
        QFETCH(bool, withSelection);
        const auto k = ExportKind(kind);
        RecordingUi u;
        Sample s;
        // E is selected before C, yet the file must hold C before E, in the grid's order.
        if (withSelection) s.select({"E", "C"});
        s.ds.setRow(2);  // where the cursor stands does not matter
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("客户列表"));  // no dot: the kind's extension
        // The file expected on disk: the typed name plus the kind's extension.
        const QString file = path + exportExtension(k);
        exportTo(u, &s.grid, path, filterOf(k));
        // A single notice naming the full path written.
        QCOMPARE(u.texts(), QStringList{QStringLiteral("数据已输出至") + file});
        QCOMPARE(u.lastBox()->caption, QStringLiteral("提示"));
        QCOMPARE(u.lastBox()->icon, MsgIcon::Information);
        QVERIFY(QFile::exists(file));
        // Exactly one file in the folder, hidden ones included, so a temporary file left behind
        // would be counted.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left

        const QVector<QStringList> want = withTitles(withSelection ? selectedRows() : shownRows());
        // A separate folder, because LibreOffice's CSV output takes the source's base name and
        // would otherwise replace the exported CSV file.
        const QString outDir = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(outDir);
        // One output filter string for every round trip, so each office format is compared through
        // the same CSV form.
        const QString csvOut = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true");

        switch (k) {
        case ExportKind::Txt: {
            const QByteArray bytes = readBytes(file);
            // The file must start with these three fixed bytes, which are skipped before decoding.
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            QVector<QStringList> got;
            // Lines are split on CR LF, dropping empty pieces such as the one after the final
            // break; cells are split on tabs.
            for (const QString& line : QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                got.append(line.split(QLatin1Char('\t')));
            QVERIFY2(got == want, qPrintable(show(got)));
            break;
        }
        case ExportKind::Htm: {
            const QString html = readAll(file);
            // The page declares UTF-8, so the Chinese texts read back as written.
            QVERIFY(html.contains(QStringLiteral("charset=utf-8")));
            QVector<QStringList> got;
            // Rows match lazily across line breaks; cells are th or td with or without attributes.
            static const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
            static const QRegularExpression cellRe(QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"));
            for (auto m = rowRe.globalMatch(html); m.hasNext();) {
                QStringList cells;
                for (auto c = cellRe.globalMatch(m.next().captured(1)); c.hasNext();)
                    cells << QTextDocumentFragment::fromHtml(c.next().captured(1)).toPlainText();
                got.append(cells);
            }
            QVERIFY2(got == want, qPrintable(show(got)));
            break;
        }
        case ExportKind::Csv: {
            const QByteArray bytes = readBytes(file);
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            // Rows end in CR LF.
            QVERIFY(bytes.contains("\r\n"));
            // The file itself is parsed first and compared exactly, string for string.
            const auto direct = texts(parseCsv(QString::fromUtf8(bytes)));
            QVERIFY2(direct == want, qPrintable(show(direct)));
            // The skip comes after the direct check, so the direct check still runs without
            // LibreOffice.
            if (m_soffice.isEmpty()) QSKIP("LibreOffice (soffice) is not installed: the spreadsheet check is skipped");
            // The CSV is read with explicit input options rather than left to detection.
            const QString back = convert(file, csvOut, outDir, QStringLiteral("CSV:44,34,76,1"));
            QVERIFY(!back.isEmpty());
            const auto rows = parseCsv(readAll(back));
            // Compared by value, because the spreadsheet may write a number differently from the
            // file it read.
            QVERIFY2(sameCells(texts(rows), want, true), qPrintable(show(texts(rows))));
            // The test takes an unquoted cell in the round trip as a number and a quoted one as
            // text: amounts must come back unquoted and names quoted.
            for (int r = 1; r < rows.size(); ++r) {  // the spreadsheet reads amounts as numbers
                QVERIFY(!rows[r][2].quoted);
                QVERIFY(rows[r][1].quoted);
            }
            break;
        }
        case ExportKind::Xls:
        case ExportKind::Xlsx: {
            // A workbook of the Xls kind must begin with the fixed eight bytes checked here; Xlsx
            // is checked only through LibreOffice.
            if (k == ExportKind::Xls) QVERIFY(readBytes(file).startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
            if (m_soffice.isEmpty()) QSKIP("LibreOffice (soffice) is not installed: the workbook check is skipped");
            const QString back = convert(file, csvOut, outDir);
            QVERIFY(!back.isEmpty());
            const auto rows = parseCsv(readAll(back));
            // Cells as shown: the amount keeps its "0.00" picture.
            QVERIFY2(texts(rows) == want, qPrintable(show(texts(rows))));
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows[r].size(); ++c) {
                    // Titles and the code and name columns come back quoted, amounts and
                    // quantities unquoted.
                    const bool number = r > 0 && c >= 2;  // amounts and quantities are numbers
                    QVERIFY2(rows[r][c].quoted != number, qPrintable(QStringLiteral("row %1 col %2").arg(r).arg(c)));
                }
            break;
        }
        case ExportKind::Rtf: {
            // The document starts with an RTF header, and every byte is below 0x80.
            QVERIFY(readBytes(file).startsWith("{\\rtf1"));
            const QByteArray rtf = readBytes(file);  // Chinese only as \u escapes: plain ASCII
            QVERIFY(std::all_of(rtf.begin(), rtf.end(), [](char ch) { return uchar(ch) < 0x80; }));
            if (m_soffice.isEmpty()) QSKIP("LibreOffice (soffice) is not installed: the document check is skipped");
            // Converted to UTF-8 text, so the Chinese written as escapes can be compared directly.
            const QString back = convert(file, QStringLiteral("txt:Text (encoded):UTF8"), outDir);
            QVERIFY(!back.isEmpty());
            QString text = readAll(back);
            // A U+FEFF anywhere in the text is removed before splitting.
            text.remove(QChar(0xFEFF));
            // The table's cells in reading order, nothing else.
            QStringList cells;
            // Cells are split on runs of CR, LF and tab, trimmed, with empty pieces removed, then
            // compared with want flattened row by row.
            for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n\t]+")), Qt::SkipEmptyParts))
                cells << line.trimmed();
            cells.removeAll(QString());
            QStringList wantCells;
            for (const QStringList& r : want) wantCells += r;
            QCOMPARE(cells, wantCells);
            break;
        }
        // Any other kind means a row of the data table has no case here.
        default: QFAIL("unexpected kind");
        }
    }

    // Which rows are written: the selected rows shown, in the grid's order; all rows shown when
    // no row shown is selected.
    void rowsWritten_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("written");
        // Nothing selected: every shown row is written, in the grid's order.
        QTest::newRow("none selected") << QStringList{} << QStringList{"C", "D", "B", "F", "E"};
        // F, D and E are written as D, F, E, the amount-descending order (1234.5, 0, -20.25), not
        // the order of selection.
        QTest::newRow("grid order, not selection order") << QStringList{"F", "D", "E"} << QStringList{"D", "F", "E"};
        // A selection holding only filtered-out rows counts as none, so all shown rows are
        // written.
        QTest::newRow("only a filtered-out row selected") << QStringList{"A"} << QStringList{"C", "D", "B", "F", "E"};
        // With A and B selected, only B is written, because A is not shown.
        QTest::newRow("filtered-out row left out") << QStringList{"A", "B"} << QStringList{"B"};
    }
    void rowsWritten() {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, written);
        Sample s;
        // The filter is switched off so locate can reach A, then back on before the table is
        // built.
        s.ds.setFiltered(false);  // to reach the row the filter hides
        s.select(selected);
        s.ds.setFiltered(true);
        // gridExportTable builds the table without any dialog or file, which is enough to check
        // which rows go out.
        const ExportTable t = gridExportTable(&s.grid);
        QStringList codes;
        // The first cell of a written row is the code.
        for (const auto& row : t.rows) codes << row[0].text;
        QCOMPARE(codes, written);
        // Four columns: the hidden memo column is not written.
        QCOMPARE(t.columns.size(), kTitles.size());
    }

    // A name typed without a dot gets the chosen kind's extension; one with a dot anywhere is
    // used as typed.
    void extensionRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("written");
        QTest::newRow("xls added") << "list" << int(ExportKind::Xls) << "list.xls";
        QTest::newRow("rtf added") << "list" << int(ExportKind::Rtf) << "list.rtf";
        QTest::newRow("txt added") << "list" << int(ExportKind::Txt) << "list.txt";
        QTest::newRow("htm added") << "list" << int(ExportKind::Htm) << "list.htm";
        QTest::newRow("csv added") << "list" << int(ExportKind::Csv) << "list.csv";
        QTest::newRow("xlsx added") << "list" << int(ExportKind::Xlsx) << "list.xlsx";
        // "a.b" already has a dot, so it is used as typed even though CSV was chosen.
        QTest::newRow("other dot kept") << "a.b" << int(ExportKind::Csv) << "a.b";
        QTest::newRow("other extension kept") << "list.txt" << int(ExportKind::Xls) << "list.txt";
        // A trailing dot counts as a dot: no extension is added.
        QTest::newRow("trailing dot kept") << "list." << int(ExportKind::Txt) << "list.";
        // A dot anywhere in the name counts, even one in the middle.
        QTest::newRow("dot inside kept") << "v1.2 list" << int(ExportKind::Htm) << "v1.2 list";
    }
    void extensionRule() {
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(QString, written);
        RecordingUi u;
        Sample s;
        QTemporaryDir dir;
        exportTo(u, &s.grid, dir.filePath(typed), filterOf(ExportKind(kind)));
        // Exactly one file, with the expected name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
        // The notice names the full path actually written.
        QCOMPARE(u.texts(), QStringList{QStringLiteral("数据已输出至") + dir.filePath(written)});
        // The kind chosen decides the content, whatever the name says.
        const QByteArray bytes = readBytes(dir.filePath(written));
        switch (ExportKind(kind)) {
        // The content follows the chosen kind, not the name: "list.txt" chosen as Xls still begins
        // with the workbook's leading bytes.
        case ExportKind::Xls: QVERIFY(bytes.startsWith("\xD0\xCF\x11\xE0")); break;
        case ExportKind::Xlsx: QVERIFY(bytes.startsWith("PK")); break;
        case ExportKind::Rtf: QVERIFY(bytes.startsWith("{\\rtf1")); break;
        case ExportKind::Htm: QVERIFY(bytes.contains("<table")); break;
        case ExportKind::Txt: QVERIFY(bytes.contains("\t")); break;
        case ExportKind::Csv: QVERIFY(bytes.contains(",")); break;
        default: break;
        }
    }

    // The database kinds close the dialog and do nothing at all.
    void databaseKindsDoNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("dBASE") << int(ExportKind::Dbf);
        QTest::newRow("Paradox") << int(ExportKind::Paradox);
    }
    void databaseKindsDoNothing() {
        QFETCH(int, kind);
        RecordingUi u;
        Sample s;
        QTemporaryDir dir;
        exportTo(u, &s.grid, dir.filePath(QStringLiteral("list")), filterOf(ExportKind(kind)));
        // The dialog opens once, then no box is shown and no file is made.
        QCOMPARE(u.fileDialogs, 1);
        QVERIFY(u.boxes.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // An existing file: the question, OK replaces it, Cancel keeps it and says nothing more.
    void overwriteQuestion_data() {
        QTest::addColumn<int>("answer");
        // The answer given to the overwrite question.
        QTest::newRow("OK replaces") << int(MbOk);
        QTest::newRow("Cancel keeps") << int(MbCancel);
    }
    void overwriteQuestion() {
        QFETCH(int, answer);
        RecordingUi u;
        Sample s;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.csv"));
        {
            // The file is written and closed at the end of the block, before the export runs.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old contents");
        }
        // The answer is queued for the question box.
        u.answer(answer);
        exportTo(u, &s.grid, file, filterOf(ExportKind::Csv));
        // The first box is the overwrite question, with OK and Cancel.
        QVERIFY(!u.boxes.isEmpty());
        const auto& q = u.boxes.first();
        QCOMPARE(q.text, QStringLiteral("该文件已存在，要覆盖吗？"));
        QCOMPARE(q.caption, QStringLiteral("提示"));
        QCOMPARE(q.icon, MsgIcon::Question);
        QCOMPARE(q.buttons, int(MbOk | MbCancel));
        if (answer == MbCancel) {
            // Cancel: the question is the only box and the old contents stay.
            QCOMPARE(u.boxes.size(), 1);
            QCOMPARE(readBytes(file), QByteArray("old contents"));
        } else {
            // OK: the last box is the notice, and the file now holds the rows.
            QCOMPARE(u.texts().last(), QStringLiteral("数据已输出至") + file);
            QVERIFY(readAll(file).contains(QStringLiteral("丁公司")));
        }
        // Still one file, so no temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.csv")});
    }

    // The notices before the dialog: no grid, a closed dataset, an empty one.
    void noticesBeforeTheDialog_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("text");
        // A null grid, a grid without a dataset and a dataset without rows each give a warning
        // before any file dialog.
        QTest::newRow("no grid") << "none" << QStringLiteral("当前内容不支持输出功能！");
        QTest::newRow("grid without dataset") << "nodataset" << QStringLiteral("当前没有数据导出！");
        QTest::newRow("closed dataset") << "closed" << QStringLiteral("当前没有数据导出！");
        QTest::newRow("empty dataset") << "empty" << QStringLiteral("当前没有数据导出！");
        // With "qty > 100" no row is shown, which counts as no data even though the dataset still
        // holds six rows.
        QTest::newRow("every row filtered out") << "filtered" << QStringLiteral("当前没有数据导出！");
    }
    void noticesBeforeTheDialog() {
        QFETCH(QString, situation);
        QFETCH(QString, text);
        RecordingUi u;
        Sample s;
        DataGrid bare;
        // The grid handed to the export; bare has no dataset.
        DataGrid* grid = &s.grid;
        if (situation == "none") grid = nullptr;
        if (situation == "nodataset") grid = &bare;
        if (situation == "closed") s.ds.close();
        // emptyDataSet is called inside QVERIFY, so it runs and its result is checked.
        if (situation == "empty") QVERIFY(s.ds.emptyDataSet());
        if (situation == "filtered") QVERIFY(s.ds.setFilter(QStringLiteral("qty > 100")));
        QTemporaryDir dir;
        exportTo(u, grid, dir.filePath(QStringLiteral("list")), filterOf(ExportKind::Csv));
        // No file dialog opens.
        QCOMPARE(u.fileDialogs, 0);
        // Exactly one warning, with the situation's text.
        QCOMPARE(u.boxes.size(), 1);
        QCOMPARE(u.boxes[0].text, text);
        QCOMPARE(u.boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(u.boxes[0].icon, MsgIcon::Warning);
        // Nothing is written.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A file that cannot be written: "数据输出失败！" and nothing left behind.
    void writeFailure_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("folder is a file") << "underfile";
        QTest::newRow("name of a folder") << "folder";
        QTest::newRow("read-only folder") << "readonly";
    }
    void writeFailure() {
        QFETCH(QString, situation);
        RecordingUi u;
        Sample s;
        QTemporaryDir dir;
        QString path;
        // The folder "nowhere" is never made.
        if (situation == "missing") path = dir.filePath(QStringLiteral("nowhere/list.xls"));
        if (situation == "underfile") {
            // A plain file named "plain" is made, so "plain/list.xls" needs a folder where a file
            // stands.
            QFile f(dir.filePath(QStringLiteral("plain")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            path = dir.filePath(QStringLiteral("plain/list.xls"));
        }
        if (situation == "folder") {  // exists, so the question comes first; OK cannot replace a folder
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("list.xls")));
            path = dir.filePath(QStringLiteral("list.xls"));
        }
        if (situation == "readonly") {
            if (::geteuid() == 0) QSKIP("running as root: a read-only folder is still writable");
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
            // Owner read and execute only, no write.
            QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            path = dir.filePath(QStringLiteral("ro/list.xls"));
        }
        exportTo(u, &s.grid, path, filterOf(ExportKind::Xls));
        QVERIFY(!u.boxes.isEmpty());
        QCOMPARE(u.lastBox()->text, QStringLiteral("数据输出失败！"));
        QCOMPARE(u.lastBox()->caption, QStringLiteral("提示"));
        QCOMPARE(u.lastBox()->icon, MsgIcon::Error);
        // Nothing is written at the path; in the folder case it is still a folder, not a file.
        QVERIFY(!QFileInfo(path).isFile());
        // No temporary file anywhere under the folder.
        QStringList left;
        // A recursive walk, hidden files included, so a temporary file in any subfolder is caught.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) left << it.next();
        // The test's own "plain" file is not a leftover.
        left.removeAll(dir.filePath(QStringLiteral("plain")));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        // Write permission is given back so the temporary folder can be removed.
        if (situation == "readonly")
            QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                          QFileDevice::ExeOwner);
    }

    // Long texts and many strings: the workbook's string table runs over several records and a
    // text over the record limit is split, yet every cell reads back whole.
    void largeWorkbook() {
        if (m_soffice.isEmpty()) QSKIP("LibreOffice (soffice) is not installed: the workbook check is skipped");
        ExportTable t;
        // Three columns; only the amount column has its flag set to true and a number format,
        // "#,##0.00".
        t.columns = {{QStringLiteral("编号"), 60, false, {}}, {QStringLiteral("说明"), 200, false, {}},
                     {QStringLiteral("金额"), 80, true, QStringLiteral("#,##0.00")}};
        const QString longText = QString(5000, QChar(0x4E2D)) + QStringLiteral("尾");  // over 8 KiB as UTF-16
        // 3000 rows; only row 1500 carries the long text.
        for (int i = 0; i < 3000; ++i) {
            const QString note = i == 1500 ? longText : QStringLiteral("第%1行说明").arg(i);
            // The amount cell has empty text, the number flag and the value i × 1000.5; the text
            // expected on read-back comes from that value and the column's format.
            t.rows.append({{QString::number(i), false, 0, 0}, {note, false, 0, 0},
                           {QString(), true, i * 1000.5, 2}});
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("big.xls"));
        QString why;
        // The writer is called directly; why carries its reason into the failure message.
        QVERIFY2(writeExportFile(ExportKind::Xls, t, file, &why), qPrintable(why));
        const QString back = convert(file, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true"),
                                     dir.path());
        QVERIFY(!back.isEmpty());
        const auto rows = texts(parseCsv(readAll(back)));
        // 3001 rows: the titles plus 3000.
        QCOMPARE(rows.size(), 3001);
        QCOMPARE(rows[0], (QStringList{QStringLiteral("编号"), QStringLiteral("说明"), QStringLiteral("金额")}));
        // Row 1501 is i = 1500, one down because of the title row; the 5001-character text must
        // come back whole.
        QCOMPARE(rows[1501][1], longText);
        // i = 2999: 2999 × 1000.5 = 3,000,499.5, shown with grouping as "3,000,499.50".
        QCOMPARE(rows[3000], (QStringList{"2999", QStringLiteral("第2999行说明"), "3,000,499.50"}));
        // i = 1: 1000.5 reads "1,000.50".
        QCOMPARE(rows[2][2], QStringLiteral("1,000.50"));
    }

    // Amounts go into a sheet as the double nearest the decimal the grid shows, from the exact
    // amount: halves no double holds, a large amount's half, 0.1 + 0.2 kept in a float column, a
    // picture with texts around the digits. The picture a spreadsheet can show goes with them.
    void amountsWrittenExactly() {
        ResultSet rs;
        rs.columns = {{QStringLiteral("code"), FieldType::Text, 10},
                      {QStringLiteral("mny"), FieldType::Currency, 0},
                      {QStringLiteral("yuan"), FieldType::Currency, 0},
                      {QStringLiteral("flt"), FieldType::Float, 0}};
        const double pointThree = 0.1 + 0.2;  // 0.30000000000000004
        // Raw 50 is 0.005 units, 10050 is 1.005 and 12345678902150 is 1,234,567,890.2150: each
        // sits exactly on a half cent.
        rs.rows = {{QStringLiteral("A"), QVariant(qint64(50)), QVariant(qint64(50)), pointThree},
                   {QStringLiteral("B"), QVariant(qint64(10050)), QVariant(qint64(-10050)), 1.005},
                   {QStringLiteral("C"), QVariant(qint64(12345678902150)), QVariant(qint64(12345678902150)), 2.675}};
        ClientDataSet ds;
        QVERIFY(ds.loadPacket(rs));
        DataGrid grid;
        // Two pure pictures and one with a text after the digits ("0.00元").
        grid.setColumns({{.fieldName = "code", .title = QStringLiteral("单据号")},
                         {.fieldName = "mny", .title = QStringLiteral("金额"), .displayFormat = "#,##0.00"},
                         {.fieldName = "yuan", .title = QStringLiteral("元"), .displayFormat = "0.00元"},
                         {.fieldName = "flt", .title = QStringLiteral("小数"), .displayFormat = "0.00"}});
        grid.setDataSet(&ds);
        const ExportTable t = gridExportTable(&grid);
        // A pure picture is passed on as the column's number format; "0.00元" is not, and its cells
        // stay text.
        QCOMPARE(t.columns[1].numberFormat, QStringLiteral("#,##0.00"));
        QCOMPARE(t.columns[2].numberFormat, QString());  // texts around the digits: shown as general
        QCOMPARE(t.columns[3].numberFormat, QStringLiteral("0.00"));
        struct Want {
            int row, col;
            const char* text;
            bool isNumber;
            double number;
        };
        // Halves round up from the exact amount: 0.0050 → 0.01 and 1.0050 → 1.01. The floats show
        // the decimal rounding too: 0.30000000000000004 → 0.30 and 1.005 → 1.01. The 元 cells are
        // text, not numbers.
        const Want wants[] = {{0, 1, "0.01", true, 0.01},  {1, 1, "1.01", true, 1.01},
                              {2, 1, "1,234,567,890.22", true, 1234567890.22},
                              {0, 2, "0.01元", false, 0},   {1, 2, "-1.01元", false, 0},
                              {0, 3, "0.30", true, 0.3},    {1, 3, "1.01", true, 1.01},
                              {2, 3, "2.68", true, 2.68}};
        QString why;
        // Rendered in memory, so the bytes can be searched without a file.
        const QByteArray xls = XlsExportWriter().render(t, &why);
        QVERIFY2(!xls.isEmpty(), qPrintable(why));
        for (const Want& w : wants) {
            const ExportCell& cell = t.rows[w.row][w.col];
            const QString where = QStringLiteral("row %1 col %2").arg(w.row).arg(w.col);
            QVERIFY2(cell.text == QString::fromUtf8(w.text), qPrintable(where + QStringLiteral(": ") + cell.text));
            QVERIFY2(cell.isNumber == w.isNumber, qPrintable(where));
            if (!w.isNumber) continue;
            // Exact equality of doubles; on failure the value is printed with 17 significant
            // digits.
            QVERIFY2(cell.number == w.number, qPrintable(where + QStringLiteral(": %1").arg(cell.number, 0, 'g', 17)));
            // The workbook's NUMBER record carries exactly that double.
            char bits[8];
            // The expected double's eight little-endian bytes must appear somewhere in the
            // workbook.
            qToLittleEndian(w.number, bits);
            QVERIFY2(xls.contains(QByteArray(bits, 8)), qPrintable(where));
        }
    }

    // A workbook beyond the header's room for FAT sectors still opens.
    void compoundFileWithManyFatSectors() {
        QByteArray stream;
        // 2,097,152 times four bytes: an 8 MiB stream.
        for (int i = 0; i < 8 * 1024 * 1024 / 4; ++i) stream.append("abcd", 4);
        const QByteArray cf = compoundFileWithStream(QStringLiteral("Workbook"), stream);
        // The whole file is made of 512-byte sectors.
        QCOMPARE(cf.size() % 512, 0);
        const quint32 fatSectors = qFromLittleEndian<quint32>(cf.constData() + 0x2C);
        const quint32 difatSectors = qFromLittleEndian<quint32>(cf.constData() + 0x48);
        // 8 MiB is 16,384 sectors of 512 bytes; at 128 four-byte entries per FAT sector that takes
        // at least 128 FAT sectors, more than the 109 slots the header holds, so at least one
        // DIFAT sector is needed.
        QVERIFY(fatSectors > 109);
        QVERIFY(difatSectors >= 1);
        // Follow the stream's chain through the FAT (read via header and DIFAT) and compare.
        QVector<quint32> fatList;
        // The first 109 FAT sector numbers are read from the header, starting at offset 0x4C.
        for (int i = 0; i < 109; ++i) fatList << qFromLittleEndian<quint32>(cf.constData() + 0x4C + 4 * i);
        // The chain of DIFAT sectors starts at the number read at 0x44 and ends at 0xFFFFFFFE.
        quint32 d = qFromLittleEndian<quint32>(cf.constData() + 0x44);
        while (d != 0xFFFFFFFE) {
            // Sector n starts at 512 × (n + 1), because the header takes the first 512 bytes.
            const char* sec = cf.constData() + 512 * (d + 1);
            // Each DIFAT sector gives 127 FAT sector numbers; its last word, at 508, is the next
            // DIFAT sector.
            for (int k = 0; k < 127; ++k) fatList << qFromLittleEndian<quint32>(sec + 4 * k);
            d = qFromLittleEndian<quint32>(sec + 508);
        }
        // Cut to the FAT sector count, dropping unused slots.
        fatList.resize(int(fatSectors));
        const auto fatEntry = [&](quint32 n) {
            // Entry n lives in FAT sector n / 128, slot n % 128: n = 300 is in the third FAT
            // sector (index 2), slot 44.
            return qFromLittleEndian<quint32>(cf.constData() + 512 * (fatList[int(n / 128)] + 1) + 4 * (n % 128));
        };
        const quint32 dir = qFromLittleEndian<quint32>(cf.constData() + 0x30);
        // The test takes the second 128-byte entry of the first directory sector as the stream's.
        const char* entry = cf.constData() + 512 * (dir + 1) + 128;  // the stream's entry
        // The entry's name is read as eight UTF-16 code units.
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(entry), 8), QStringLiteral("Workbook"));
        // The stream's first sector is read at 0x74 and its size at 0x78.
        quint32 sec = qFromLittleEndian<quint32>(entry + 0x74);
        QByteArray back;
        while (sec != 0xFFFFFFFE) {
            back.append(cf.constData() + 512 * (sec + 1), 512);
            sec = fatEntry(sec);
        }
        // Cut to the size in the entry before comparing with the stream written.
        back.truncate(qFromLittleEndian<quint32>(entry + 0x78));
        QVERIFY(back == stream);
    }

    // ---- printing -------------------------------------------------------------------------------

    void printWithoutPrinter_data() {
        QTest::addColumn<bool>("printNow");
        QTest::newRow("print") << true;
        QTest::newRow("preview") << false;
    }
    void printWithoutPrinter() {
        QFETCH(bool, printNow);
        RecordingUi u;
        // With no printer, neither printing nor preview gets as far as a document.
        u.printerInstalled = false;
        Sample s;
        // The arguments are grid, title, text before, text after, and print now (false opens the
        // preview).
        PrintList(&s.grid, QStringLiteral("应收单列表"), {}, {}, printNow);
        QVERIFY(u.printed.isEmpty());
        // One warning and nothing printed.
        QCOMPARE(u.boxes.size(), 1);
        QCOMPARE(u.boxes[0].text, QStringLiteral("请先安装打印机！"));
        QCOMPARE(u.boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(u.boxes[0].icon, MsgIcon::Warning);
    }

    // Printing cancelled halfway through the rows: nothing reaches the printer, nothing is said,
    // and the next print of the same list is whole.
    void cancelledPrintStopsCleanly_data() {
        QTest::addColumn<bool>("printNow");
        QTest::newRow("print") << true;
        QTest::newRow("preview") << false;
    }
    void cancelledPrintStopsCleanly() {
        QFETCH(bool, printNow);
        RecordingUi u;
        Sample s;
        // The progress is cancelled once it reaches step 2.
        u.cancelProgressAfter = 2;
        PrintList(&s.grid, QStringLiteral("应收单列表"), {}, {}, printNow);
        QVERIFY(u.printed.isEmpty());
        QVERIFY(u.boxes.isEmpty());
        QCOMPARE(u.progresses.size(), 1);
        // The last step reached is 2, and the progress is closed even though cancelled.
        QCOMPARE(u.progresses[0].steps.last(), 2);
        QVERIFY(u.progresses[0].closed);
        // -1 stops cancelling, so the second print runs whole.
        u.cancelProgressAfter = -1;
        PrintList(&s.grid, QStringLiteral("应收单列表"), {}, {}, printNow);
        // One document, and the second progress has one step per record.
        QCOMPARE(u.printed.size(), 1);
        QVERIFY(u.boxes.isEmpty());
        QCOMPARE(u.progresses[1].steps.size(), s.ds.recordCount());
    }

    // The printed list: title, texts, the grid as shown with its footer, the maker in the footer.
    void printsTheGridAsShown_data() {
        QTest::addColumn<bool>("printNow");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // A title with texts before and after, and a blank title with blank texts, where those
        // checks are skipped.
        QTest::newRow("print with texts") << true << QStringLiteral("应收单列表") << QStringLiteral("期间：2026年12月")
                                          << QStringLiteral("审核人签字");
        QTest::newRow("preview, blank title") << false << QStringLiteral("   ") << QString() << QStringLiteral("  ");
    }
    void printsTheGridAsShown() {
        QFETCH(bool, printNow);
        QFETCH(QString, title);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        RecordingUi u;
        Sample s;
        s.select({"E"});  // a selection does not narrow printing
        PrintList(&s.grid, title, before, after, printNow);
        QVERIFY(u.boxes.isEmpty());
        QCOMPARE(u.printed.size(), 1);
        // The document name is the title as given, blanks included.
        QCOMPARE(u.printed[0].preview, !printNow);
        QCOMPARE(u.printed[0].documentName, title);
        bool ok = false;
        // The whole document as text, all pages.
        const QString text = pdfText(pdftotext, u.printed[0].pdfPath, 0, &ok);
        QVERIFY(ok);
        QStringList lines;
        for (const QString& l : text.split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty()) lines << l;
        QVERIFY(!lines.isEmpty());
        // The title is the first non-blank line, checked only when the title is not blank.
        if (!title.trimmed().isEmpty()) QCOMPARE(lines.first().trimmed(), title);
        if (!before.isEmpty()) QVERIFY2(text.contains(before), qPrintable(text));
        if (!after.trimmed().isEmpty()) QVERIFY(text.contains(after));
        for (const QString& t : kTitles) QVERIFY2(text.contains(t), qPrintable(text));
        // Rows in the grid's order, one line each (names are unique).
        int at = 0;
        for (const QStringList& row : shownRows()) {
            // The search starts after the previous row's line, so the rows must appear in the
            // grid's order; the name finds the line, since names are unique.
            int line = at;
            while (line < lines.size() && !lines[line].contains(row[1])) ++line;
            QVERIFY2(line < lines.size(), qPrintable(row[1]));
            // Every cell of the row is on that one line, which -layout keeps together.
            for (const QString& cell : row) QVERIFY2(lines[line].contains(cell), qPrintable(lines[line]));
            at = line + 1;
        }
        QVERIFY(!text.contains(QStringLiteral("甲酒店")));  // filtered out
        QVERIFY(!text.contains(QStringLiteral("备注")));    // the hidden column
        QVERIFY(text.contains(QStringLiteral("合计")));
        // 5000 + 1234.5 + 2.345 + 0 − 20.25 = 6216.595, shown under "0.00" as 6216.60; A's 100.5
        // is filtered out and not added.
        QVERIFY(text.contains(QStringLiteral("6216.60")));  // the footer's sum of the rows shown
        // The maker appears once, on the last line.
        QCOMPARE(text.count(QStringLiteral("制表：张会计")), 1);
        QVERIFY(lines.last().trimmed().endsWith(QStringLiteral("制表：张会计")));
    }

    // A long list: every page repeats the page header and the title row and ends with the maker.
    void printsManyPages() {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        ClientDataSet ds;
        ResultSet rs;
        rs.columns = {{QStringLiteral("code"), FieldType::Text, 10}, {QStringLiteral("mny"), FieldType::Currency, 0}};
        // 200 rows coded R000 to R199 with amounts 0 to 199; zero padding keeps every code the
        // same length, so no code contains another.
        for (int i = 0; i < 200; ++i) rs.rows.append({QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), QVariant(raw(i))});
        ds.loadPacket(rs);
        DataGrid grid;
        grid.setColumns({{.fieldName = "code", .title = QStringLiteral("单号")},
                         {.fieldName = "mny", .title = QStringLiteral("金额"), .displayFormat = "0.00"}});
        grid.setDataSet(&ds);
        RecordingUi u;
        PrintList(&grid, QStringLiteral("寄存单列表"), {}, {}, true);
        QCOMPARE(u.printed.size(), 1);
        QStringList pages;
        // Pages are read one at a time until pdftotext fails on a page past the last, with 50
        // pages as a bound.
        for (int page = 1;; ++page) {
            bool ok = false;
            const QString pg = pdfText(pdftotext, u.printed[0].pdfPath, page, &ok);
            if (!ok || page > 50) break;
            pages << pg;
        }
        // At least three pages for 200 rows.
        QVERIFY(pages.size() >= 3);
        QString all;
        for (const QString& pg : pages) {
            QVERIFY(pg.contains(QStringLiteral("寄存单列表")));
            QVERIFY(pg.contains(QStringLiteral("单号")));
            // Each page repeats the title and the column title and ends with one maker line.
            QCOMPARE(pg.count(QStringLiteral("制表：张会计")), 1);
            all += pg;
        }
        // Each code appears exactly once over all pages, so no row is lost or repeated at a page
        // break.
        for (int i = 0; i < 200; ++i) QCOMPARE(all.count(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'))), 1);
    }

    // A dot in a folder's name is no extension: the kind's extension is still added to the file.
    void extensionAddedInAFolderWithADot_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // The dot belongs to the folder "j.doe", not to the file name, so ".xls" is still added.
        QTest::newRow("home folder with a dot") << "j.doe/list" << "j.doe/list.xls";
        QTest::newRow("two dotted folders") << "a.b/c.d/list" << "a.b/c.d/list.xls";
        // The file's own extension is kept even inside a dotted folder.
        QTest::newRow("dotted folder, own extension kept") << "j.doe/list.txt" << "j.doe/list.txt";
    }
    void extensionAddedInAFolderWithADot() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        RecordingUi u;
        Sample s;
        QTemporaryDir dir;
        // The folders in the typed path are made first.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(typed).path()));
        exportTo(u, &s.grid, dir.filePath(typed), filterOf(ExportKind::Xls));
        // On failure, the boxes' texts show what the export said.
        QVERIFY2(QFileInfo(dir.filePath(written)).isFile(), qPrintable(u.texts().join('|')));
        QCOMPARE(u.texts(), QStringList{QStringLiteral("数据已输出至") + dir.filePath(written)});
    }

    // A printer that cannot be opened: the list is not printed and the user is told so.
    void printThatCannotOpenThePrinterSaysSo_data() {
        QTest::addColumn<bool>("printNow");
        QTest::newRow("print") << true;
        QTest::newRow("preview") << false;
    }
    void printThatCannotOpenThePrinterSaysSo() {
        QFETCH(bool, printNow);
        struct UnopenablePrinter : RecordingUi {
            // Hands the render a PDF printer aimed at a folder that does not exist, so the
            // document cannot be started.
            bool printDocument(const QString&, bool, const PrintRender& render) override {
                QPrinter printer;
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x/list.pdf"));
                // The render's own result goes back to PrintList.
                return render(printer);
            }
        } u;
        Sample s;
        PrintList(&s.grid, QStringLiteral("应收单列表"), {}, {}, printNow);
        QCOMPARE(u.boxes.size(), 1);
        // One error box saying the printer could not be opened.
        QCOMPARE(u.boxes[0].text, QStringLiteral("打印失败：打印机无法打开！"));
        QCOMPARE(u.boxes[0].icon, MsgIcon::Error);
    }

    // The production seam answers what happened: a document whose pages could not be drawn failed.
    void productionSeamReportsAFailedPrint() {
        // The real seam, not the scripted one.
        ProductionUi production;
        bool called = false;
        const bool printed = production.printDocument(QStringLiteral("x"), false, [&called](QPrinter& printer) {
            called = true;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x/list.pdf"));
            QPainter p;
            // begin fails on the missing folder, so the render returns false.
            return p.begin(&printer);
        });
        // printDocument reports false when the render fails.
        QVERIFY(!printed);
        Q_UNUSED(called);
    }

    // The print preview opens at a usable size, the page fitted to its width.
    void printPreviewOpensAtAUsableSize() {
        QPrinter printer;
        QPrintPreviewDialog dlg(&printer);
        // Sizes the preview dialog before it is shown.
        SizePrintPreview(dlg);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // At least 80% of the screen's free area in each direction, in integer arithmetic.
        QVERIFY2(dlg.width() >= area.width() * 8 / 10 && dlg.height() >= area.height() * 8 / 10,
                 qPrintable(QStringLiteral("%1x%2 of %3x%4").arg(dlg.width()).arg(dlg.height()).arg(area.width()).arg(area.height())));
        auto* view = dlg.findChild<QPrintPreviewWidget*>();
        QVERIFY(view);
        // The page is fitted to the view's width.
        QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
    }

    // An export cancelled halfway writes nothing: no file (and no temporary one) where there was
    // none, and a file of that name keeps what it held.
    void cancelledExportLeavesNoFile_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("existing");
        // CSV and XLSX, each written new or over an existing file.
        for (const bool existing : {false, true}) {
            QTest::addRow("csv, %s", existing ? "over a file" : "new") << int(ExportKind::Csv) << existing;
            QTest::addRow("xlsx, %s", existing ? "over a file" : "new") << int(ExportKind::Xlsx) << existing;
        }
    }
    void cancelledExportLeavesNoFile() {
        QFETCH(int, kind);
        QFETCH(bool, existing);
        const auto k = ExportKind(kind);
        RecordingUi u;
        Sample s;
        QTemporaryDir dir;
        // The full file name with the kind's extension, so no extension is added.
        const QString file = dir.filePath(QStringLiteral("客户列表") + exportExtension(k));
        if (existing) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }
        // The progress is cancelled once it reaches step 2.
        u.cancelProgressAfter = 2;
        exportTo(u, &s.grid, file, filterOf(k));
        QCOMPARE(u.progresses.size(), 1);
        // Steps 0, 1 and 2 are reported, then the export stops and the progress is closed.
        QCOMPARE(u.progresses[0].steps, (QVector<int>{0, 1, 2}));
        QVERIFY(u.progresses[0].closed);
        // No notice and no error: the only box is the overwrite question, and only when the file
        // existed.
        QCOMPARE(u.texts(), existing ? QStringList{QStringLiteral("该文件已存在，要覆盖吗？")} : QStringList{});
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        // A new file leaves nothing behind; an existing file is still the only entry.
        QCOMPARE(left, existing ? QStringList{QFileInfo(file).fileName()} : QStringList{});
        if (existing) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The existing file still holds "kept".
            QCOMPARE(f.readAll(), QByteArray("kept"));
        }
    }
};

// QTEST_MAIN creates the application object and runs every private slot of TestExport.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
