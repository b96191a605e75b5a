#pragma once
// The common look of the voucher windows and lists: colours and grid options set by kind of
// component when a window is shown.

#include <QColor>

class QDateEdit;
class QWidget;

namespace arap::client {

// The colours of the common look.
namespace WindowColors {
inline const QColor Surface(231, 231, 231);      // panels, bars, scroll boxes, trees, grid titles
inline const QColor Splitter(145, 155, 156);     // splitter bars and flat tab borders
inline const QColor HotTrack(255, 199, 60);      // tab under the mouse and the selected tab's bar
inline const QColor PageBackground(247, 246, 245);
inline const QColor GridFooter(192, 220, 192);
}  // namespace WindowColors

// Names of the properties ApplyWindowStyle sets on a DataGrid (declared Q_PROPERTYs of the grid
// receive them through their setters; otherwise they stay dynamic properties the grid reads).
namespace GridStyleProperty {
inline constexpr const char* FixedColor = "fixedColor";                 // QColor of titles and indicator
inline constexpr const char* FooterColor = "footerColor";               // QColor of the footer rows
inline constexpr const char* Flat = "flat";                             // bool: flat cell borders
inline constexpr const char* MultiLineTitles = "multiLineTitles";       // bool: titles may wrap
inline constexpr const char* RowHeight = "rowHeight";                   // int: pixels per data row
inline constexpr const char* AlternateRowColors = "alternateRowColors"; // bool
inline constexpr const char* OwnPopupMenu = "ownPopupMenu";             // bool: the grid's built-in menu
}  // namespace GridStyleProperty

// Gives the window the common look: walks every widget of the window (not those of windows it
// owns) and sets colours and options by the widget's exact class; a class derived from one of
// them is left alone, as are kinds not listed. Running it again changes nothing more.
void ApplyWindowStyle(QWidget* window);

// The data grid's part of the common look, for one grid: the properties above and, when the grid
// is an item view, alternating rows, scroll bars that track while dragged, title colours and the
// row height. ApplyWindowStyle runs it on every DataGrid of the window.
void ApplyDataGridStyle(QWidget* grid);

// A date box of the common look: "yyyy-MM-dd", with a calendar that names its months and days in
// Chinese.
QDateEdit* NewDatePicker(QWidget* parent, const char* name);

}  // namespace arap::client
