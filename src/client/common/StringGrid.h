#pragma once
// StringGrid: the text grid of the settlement tables (sg1).
//
// Cells are texts addressed (column, row) in that order. Row 0 is the title row, shown as the
// fixed header; rows 1 .. rowCount() - 1 are the body. rowCount() counts the title row, so a grid
// of n lines and a totals row has n + 2 rows. Changing a count keeps the texts of the cells that
// remain. Every cell is drawn on white in black, font "宋体" 9 pt, centred, the current one too.
//
// The window decides what may be edited (the editability callback, asked for each body cell;
// without one nothing is editable) and which typed keys are taken (the key filter, shown every key
// that types a character, Backspace, Enter and Escape, in the grid and in its cell editor;
// navigation keys pass). A finished edit emits cellEdited; texts set from code emit nothing.
// What the window's callbacks and handlers of these signals throw goes to the application's
// exception handling.

#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVector>
#include <functional>

class QKeyEvent;
class QMenu;

namespace arap::client {

class StringGridModel;

// A text grid with a title row: cells by (column, row), window-decided editing and key filtering.
class StringGrid : public QTableView {
    Q_OBJECT
public:
    using EditableFunc = std::function<bool(int col, int row)>;
    // Returns true to swallow the key (the window beeps itself when it wants to).
    using KeyFilterFunc = std::function<bool(int col, int row, QKeyEvent* event)>;

    explicit StringGrid(QWidget* parent = nullptr);
    ~StringGrid() override;

    // Counts: rows include the title row (at least 1).
    int rowCount() const;
    void setRowCount(int rows);
    int colCount() const;
    void setColCount(int cols);

    QString cells(int col, int row) const;  // "" outside the grid
    void setCells(int col, int row, const QString& text);  // ignored outside the grid
    // Empties every body cell (titles kept).
    void clearCells();

    // Pixels; 0 or less hides the column (its texts stay).
    void setColWidth(int col, int width);
    int colWidth(int col) const;
    // Widens a column to show the whole of its widest text (never narrows it).
    void fitColWidth(int col);
    // The width a cell needs to show a text whole.
    int textWidth(const QString& text) const;

    // The current cell (column, row); row 0 is never current. -1, -1 when there is none.
    int col() const;
    int row() const;
    void setCurrentCell(int col, int row);

    void setEditable(EditableFunc callback) { m_editable = std::move(callback); }
    bool isCellEditable(int col, int row) const;
    void setKeyFilter(KeyFilterFunc filter) { m_keyFilter = std::move(filter); }

    // Selection marks: a column whose cell holds the mark text on selected rows.
    void setMarkColumn(int col, const QString& markText = QStringLiteral("√"));
    int markColumn() const { return m_markCol; }
    QString markText() const { return m_markText; }
    bool isRowMarked(int row) const;
    void setRowMarked(int row, bool marked);
    QVector<int> markedRows() const;

    // The menu shown on a right click (not owned; nullptr: none).
    void setContextMenu(QMenu* menu);
    QMenu* contextMenu() const;

    // The font of the cells.
    static QFont cellFont();

Q_SIGNALS:
    // The user finished editing a cell (the new text is in the grid).
    void cellEdited(int col, int row, const QString& text);
    // The text in a cell editor changed while typing.
    void editTextChanged(int col, int row, const QString& text);
    // A click on a body cell (after the current cell moved there).
    void cellClicked(int col, int row);
    // The current cell moved (by mouse, keys or code).
    void currentCellChanged(int col, int row);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class StringGridModel;
    friend class StringGridDelegate;
    bool filterKey(int col, int row, QKeyEvent* event);

    StringGridModel* m_model;
    EditableFunc m_editable;
    KeyFilterFunc m_keyFilter;
    QPointer<QMenu> m_menu;
    int m_markCol = -1;
    QString m_markText;
};

}  // namespace arap::client
