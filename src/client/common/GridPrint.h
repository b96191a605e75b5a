#pragma once
// List printing: the list grids' "print" and "preview" commands print a grid as the user sees it
// (visible columns in the order shown, titles, cell texts, current filter and sort, footers), with
// the title row repeated on every page, a centred page header, optional texts before and after
// the grid, and "制表：" and the operator's name at the right of every page footer.

#include <QString>

class QPainter;
class QPrinter;

namespace arap::client {

class DataGrid;

// Prints (printNow) or previews a grid through the UI seam; without a printer only a notice shows,
// and a print that failed is reported in a box. A long list shows its progress; a cancel stops
// the print run (aborted on the printer) and says nothing more.
// Blank title, textBefore or textAfter (after trimming) are left out.
void PrintList(DataGrid* grid, const QString& title, const QString& textBefore = QString(),
               const QString& textAfter = QString(), bool printNow = true);

class ProgressTask;

// Lays the pages of a grid out on a printer (what PrintList hands the UI seam to render); false
// when the printer could not be painted on, or when `progress` (told of every row) was cancelled:
// then the print run is aborted.
bool renderGridPages(const DataGrid* grid, const QString& title, const QString& textBefore,
                     const QString& textAfter, QPrinter& printer, ProgressTask* progress = nullptr);

}  // namespace arap::client
