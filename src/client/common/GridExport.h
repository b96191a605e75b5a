#pragma once
// Grid export: the list grids' "export" command writes the rows a person sees in a grid to a file
// of the kind chosen in the file dialog (Excel 97-2003 and 2007 workbooks, rich text, tab-separated
// text, HTML, comma-separated values).
//
// The rows written are the grid's selected rows when any row shown is selected, else every row
// shown; either way in the grid's row order (its current filter and sort), not the order in which
// rows were selected. The columns are the visible ones in the order shown, with their titles and
// the texts the cells show. A number column (its field numeric) writes numbers, the value rounded
// as shown, and the spreadsheet kinds keep a plain number picture such as "0.00" as the cell format.

#include <QString>
#include <QStringList>
#include <QVector>

namespace arap::client {

class DataGrid;

// The kinds of the file dialog, numbered in the order it offers them.
enum class ExportKind { Xls = 1, Rtf = 2, Txt = 3, Dbf = 4, Paradox = 5, Htm = 6, Csv = 7, Xlsx = 8 };

// One cell to write: the text as the grid shows it and, for a number, its value.
struct ExportCell {
    QString text{};
    bool isNumber = false;
    double number = 0;
    int decimals = 0;  // digits after the point as shown
};

// One column to write: title, width as shown, whether its field is numeric, and a spreadsheet
// number format taken from the column's picture (empty: general).
struct ExportColumn {
    QString title{};
    int widthPx = 64;
    bool numeric = false;
    QString numberFormat{};
};

// The table a writer gets: columns and rows as the grid shows them.
struct ExportTable {
    QString title{};
    QVector<ExportColumn> columns{};
    QVector<QVector<ExportCell>> rows{};
};

// The grid columns a person sees, in the order shown (hidden columns and columns whose field the
// dataset lacks left out).
QVector<int> shownGridColumns(const DataGrid* grid);

class ProgressTask;

// The table of a grid: the shown columns, and the selected rows shown (else all rows shown).
ExportTable gridExportTable(const DataGrid* grid);
// The same, telling `progress` of every row taken; false (and *out incomplete) when the user
// cancelled it.
bool gridExportTable(const DataGrid* grid, ExportTable* out, ProgressTask* progress);

// The file dialog's filter list, one entry per kind in ExportKind's order ("text(*.PATTERN)").
QStringList exportFilterList();
QString exportFilters();  // the entries joined by ";;"
// The extension a kind adds to a name typed without a dot ("" for the database kinds).
QString exportExtension(ExportKind kind);

// Writes a table as one kind of file at path (replacing it), through a temporary file in the same
// folder renamed into place, so a failure leaves no file behind. False on any failure.
bool writeExportFile(ExportKind kind, const ExportTable& table, const QString& path, QString* error = nullptr);

// The "export" command of a list grid: asks for a file and a kind, then writes the grid's rows,
// telling the user the outcome in a box. A null grid, or a grid whose dataset is closed or empty,
// only shows a notice. Long exports show their progress; a cancel leaves no file (and an existing
// file of that name as it was) and says nothing more.
void ExportGrid(DataGrid* grid);

}  // namespace arap::client
