#pragma once
// DataGrid: the grid of the voucher windows' lists and line tables, over a ClientDataSet.
//
// Columns are the window's: each names a field and carries a title, a width in pixels (0 or less:
// from the field's display width), visibility, a read-only flag, a display format (empty: the
// field's own) and a footer (none, the sum of the rows shown, their count, or a fixed text).
// Grid columns are numbered in the order the window added them; a column whose field the dataset
// lacks stays empty until a dataset with that field is shown. Without columns added, the grid
// shows the dataset's visible fields with their titles, widths and formats, and follows them
// across loads.
//
// The footer row sits under the rows, aligned with the columns (also while scrolled sideways),
// and follows everything that changes the rows shown: filters, sorts, edits, appends, deletes
// and loads. Sums are kept until the rows change (not computed per paint), are exact on the
// four-decimal grid (0.1 + 0.2 is 0.30) and are shown with the column's format.
//
// The current row is the dataset's cursor, both ways: clicking a row moves the cursor, moving
// the cursor in code selects the row; the row titles are an indicator column marking it. The current cell is drawn on white in the row's text
// colour (the row colour callback's, else black); other rows alternate white and cream. In
// multi-select mode Ctrl+click adds or removes a row from the dataset's selection list (kept in
// the order rows were selected), Shift+click adds the rows up to the clicked one, a plain click
// empties the list, Ctrl+A selects every row shown; selected rows are drawn on a pale blue.
// A click on a title sorts the dataset by that column, a second click on the same title the
// other way. Cells of editable columns (F2 or typing) write through the dataset; a value the
// dataset refuses is reported in a box through the UI seam and the row stays as it was.
// What the window's handlers throw while the grid acts for the user (moving the cursor, sorting,
// selecting, posting an edit) goes to the application's exception handling.

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <QVector>
#include <functional>
#include <memory>

class QMenu;

namespace arap {
class ClientDataSet;
class DatasetModel;
}  // namespace arap

namespace arap::client {

class DataGridFooter;
class DataGridModel;

// What the footer row shows under a column.
enum class FooterKind { None, Sum, Count, Text };

// One column of a DataGrid as the window defines it.
struct GridColumn {
    QString fieldName{};
    QString title{};        // empty: the field's display label
    int width = 0;          // pixels; 0 or less: from the field's display width
    bool visible = true;
    bool readOnly = false;
    QString displayFormat{};  // empty: the field's own format
    FooterKind footer = FooterKind::None;
    QString footerText{};     // the text of a FooterKind::Text footer
    bool fitText = false;     // a key text (voucher number, name): widened to show every cell whole
};

// The data grid of the voucher windows: columns, footer, row colours, multi-select, title sort.
class DataGrid : public QTableView {
    Q_OBJECT
    // Options of the common look (see WindowStyle.h), set by ApplyWindowStyle by these names.
    Q_PROPERTY(QColor fixedColor READ fixedColor WRITE setFixedColor)
    Q_PROPERTY(QColor footerColor READ footerColor WRITE setFooterColor)
    Q_PROPERTY(bool flat READ isFlat WRITE setFlat)
    Q_PROPERTY(bool multiLineTitles READ multiLineTitles WRITE setMultiLineTitles)
    Q_PROPERTY(int rowHeight READ rowHeight WRITE setRowHeight)
    Q_PROPERTY(bool alternateRowColors READ alternateRowColors WRITE setAlternateRowColors)
    Q_PROPERTY(bool ownPopupMenu READ ownPopupMenu WRITE setOwnPopupMenu)
    Q_PROPERTY(QColor alternateRowColor READ alternateRowColor WRITE setAlternateRowColor)
    Q_PROPERTY(bool multiSelect READ isMultiSelect WRITE setMultiSelect)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool titleSort READ titleSort WRITE setTitleSort)

public:
    // The text colour of a row (an invalid colour: the default); record is the dataset's handle.
    using RowColorFunc = std::function<QColor(const ClientDataSet&, int record)>;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // ---- data ----------------------------------------------------------------------------------
    void setDataSet(ClientDataSet* dataSet);
    ClientDataSet* dataSet() const;
    DatasetModel* datasetModel() const { return m_source; }

    // ---- columns -------------------------------------------------------------------------------
    int addColumn(const GridColumn& column);  // the new column's number
    void setColumns(const QVector<GridColumn>& columns);
    void clearColumns();  // back to the dataset's visible fields
    // Columns taken once from the dataset's fields: visible fields in field order, with their
    // display labels, widths, formats and read-only flags, no footers.
    void setColumnsFromFields();
    const QVector<GridColumn>& columns() const { return m_columns; }
    int gridColumnCount() const { return int(m_columns.size()); }
    const GridColumn& gridColumn(int column) const { return m_columns.at(column); }
    void setGridColumn(int column, const GridColumn& def);
    int columnOfField(const QString& fieldName) const;  // -1 when no column shows it
    void setColumnVisible(int column, bool visible);
    void setColumnTitle(int column, const QString& title);
    void setColumnDisplayFormat(int column, const QString& format);
    void setColumnReadOnly(int column, bool readOnly);
    void setColumnFooter(int column, FooterKind kind, const QString& text = QString());
    // The model column (the field's index) of a grid column; -1 when the dataset lacks the field.
    int modelColumn(int column) const;

    // The text a cell shows (display format applied), and the footer's text under a column.
    QString cellText(int row, int column) const;
    QString footerText(int column) const;
    bool hasFooter() const;
    // The title of a column as shown.
    QString columnTitle(int column) const;

    // ---- look and behaviour ----------------------------------------------------------------------
    void setRowColor(RowColorFunc callback);
    // The colour a row's text is drawn in (the callback's, else the palette's text colour).
    QColor rowTextColor(int row) const;

    void setMultiSelect(bool on);
    bool isMultiSelect() const { return m_multiSelect; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setTitleSort(bool on) { m_titleSort = on; }
    bool titleSort() const { return m_titleSort; }
    // The menu shown on a right click (not owned; nullptr: none).
    void setContextMenu(QMenu* menu);
    QMenu* contextMenu() const;
    // The hint shown over the cells (the widget's tool tip).
    void setHint(const QString& hint) { setToolTip(hint); }

    QColor fixedColor() const { return m_fixedColor; }
    void setFixedColor(const QColor& color);
    QColor footerColor() const { return m_footerColor; }
    void setFooterColor(const QColor& color);
    bool isFlat() const { return m_flat; }
    void setFlat(bool flat);
    bool multiLineTitles() const { return m_multiLineTitles; }
    void setMultiLineTitles(bool on);
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int pixels);
    bool alternateRowColors() const { return alternatingRowColors(); }
    void setAlternateRowColors(bool on) { setAlternatingRowColors(on); }
    QColor alternateRowColor() const;
    void setAlternateRowColor(const QColor& color);
    bool ownPopupMenu() const { return m_ownPopupMenu; }
    void setOwnPopupMenu(bool on) { m_ownPopupMenu = on; }

    // Widens the columns whose texts must be read whole: a footer wider than its column, and every
    // cell of a fitText column (never narrows a column). Runs by itself after the rows change.
    void fitColumnWidths();

    // The height of the footer band (0 without footers).
    int footerHeight() const;
    // The rectangle (grid coordinates) of the footer under a column; empty when not shown.
    QRect footerRect(int column) const;

Q_SIGNALS:
    // A title was clicked (after any sort it caused).
    void titleClicked(int column);

protected:
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class DataGridModel;
    friend class DataGridFooter;

    void applyColumns();
    void rebuildFormats();
    void invalidateFooter();
    void computeFooter() const;
    void syncCurrentFromDataSet();
    void onTitleClicked(int logical);
    void onSectionResized(int logical, int oldSize, int newSize);
    void reportRefusal();
    int gridColumnOfModelColumn(int modelColumn) const { return m_gridColOfModel.value(modelColumn, -1); }
    int firstShownModelColumn() const;
    QString formatCell(int column, const QVariant& stored) const;

    DatasetModel* m_source = nullptr;
    DataGridModel* m_model = nullptr;
    DataGridFooter* m_footer = nullptr;
    QVector<GridColumn> m_columns;
    bool m_autoColumns = true;
    QHash<int, int> m_gridColOfModel;  // model column -> grid column
    std::unique_ptr<ClientDataSet> m_formats;  // one field per column (cells) and per footer

    RowColorFunc m_rowColor;
    QPointer<QMenu> m_menu;
    bool m_multiSelect = false;
    bool m_readOnly = false;
    bool m_titleSort = true;
    int m_anchorRow = -1;
    bool m_syncing = false;
    int m_userMove = 0;  // inside a mouse or key event of the user
    bool m_inGeometry = false;
    bool m_applying = false;

    QColor m_fixedColor;
    QColor m_footerColor;
    bool m_flat = false;
    bool m_multiLineTitles = false;
    int m_rowHeight = 0;
    bool m_ownPopupMenu = true;

    bool m_fitPending = false;
    mutable QVector<QString> m_footerTexts;
    mutable bool m_footerDirty = true;
};

}  // namespace arap::client
