// StringGrid: a string table model under a table view; the title row is the header.

#include "client/common/StringGrid.h"

#include "client/common/Ui.h"

#include <QAbstractTableModel>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

namespace arap::client {

// The texts of a StringGrid: titles and body rows; model row r is grid row r + 1.
class StringGridModel : public QAbstractTableModel {
public:
    // Parented to the grid, which deletes it; m_grid is used to ask about editability and to emit
    // the grid's signals.
    explicit StringGridModel(StringGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A flat table: only the root has children, and the row count is the body rows alone, so
        // the title row is never a model row.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : m_cols;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return QVariant();
        switch (role) {
        case Qt::DisplayRole:
        // Display and edit read the same text, so an editor opens on the cell's current text; a
        // cell never written reads as empty.
        case Qt::EditRole: return text(index.column(), index.row());
        case Qt::FontRole: return StringGrid::cellFont();
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case Qt::BackgroundRole: return QBrush(Qt::white);
        case Qt::ForegroundRole: return QBrush(Qt::black);
        default: return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return QVariant();
        switch (role) {
        // QStringList::value gives an empty string past the stored titles, so a column never
        // titled shows blank.
        case Qt::DisplayRole: return m_titles.value(section);
        case Qt::FontRole: return StringGrid::cellFont();
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case Qt::ForegroundRole: return QBrush(Qt::black);
        default: return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        // The model row is shifted up by one before the window's callback is asked: model row 0 is
        // grid row 1.
        if (m_grid->isCellEditable(index.column(), index.row() + 1)) f |= Qt::ItemIsEditable;
        return f;
    }

    // Only the cell editor writes here; code sets texts through setText.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        // Only edits to editable cells are taken, so a view cannot change a cell the window has
        // locked.
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
        const QString t = value.toString();
        // The text is stored before cellEdited is emitted, so a handler that reads cells() already
        // sees the new value.
        setText(index.column(), index.row(), t);
        guarded([&] { Q_EMIT m_grid->cellEdited(index.column(), index.row() + 1, t); });
        return true;
    }

    QString text(int col, int bodyRow) const {
        if (bodyRow < 0 || bodyRow >= m_rows.size()) return QString();
        return m_rows[bodyRow].value(col);
    }

    void setText(int col, int bodyRow, const QString& t) {
        // bodyRow must be a valid body row; both callers check this before calling.
        QStringList& r = m_rows[bodyRow];
        // Rows are stored ragged: a list grows only up to the column written. Writing an empty
        // text past the end stores nothing and emits nothing. A row of 2 texts written at column 4
        // with "x" is padded to 5 entries.
        if (r.size() <= col) {
            if (t.isEmpty()) return;
            while (r.size() <= col) r.append(QString());
        }
        if (r[col] == t) return;
        r[col] = t;
        const QModelIndex i = index(bodyRow, col);
        Q_EMIT dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    }

    QString title(int col) const { return m_titles.value(col); }
    void setTitle(int col, const QString& t) {
        while (m_titles.size() <= col) m_titles.append(QString());
        if (m_titles[col] == t) return;
        m_titles[col] = t;
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
    }

    // The body is resized between begin and end insert or remove calls so attached views follow,
    // and a negative count is clamped to 0. Shrinking from 5 to 3 rows drops rows 3 and 4 with
    // their texts; growing adds empty rows.
    void setBodyRows(int n) {
        n = qMax(0, n);
        const int old = int(m_rows.size());
        if (n > old) {
            beginInsertRows(QModelIndex(), old, n - 1);
            m_rows.resize(n);
            endInsertRows();
        } else if (n < old) {
            beginRemoveRows(QModelIndex(), n, old - 1);
            m_rows.resize(n);
            endRemoveRows();
        }
    }

    // Growing only stores the count, since the new cells read as empty. Shrinking trims every row
    // and the titles, so the texts of removed columns do not come back if the count grows again.
    void setCols(int n) {
        n = qMax(0, n);
        if (n > m_cols) {
            beginInsertColumns(QModelIndex(), m_cols, n - 1);
            m_cols = n;
            endInsertColumns();
        } else if (n < m_cols) {
            beginRemoveColumns(QModelIndex(), n, m_cols - 1);
            m_cols = n;
            for (QStringList& r : m_rows)
                if (r.size() > n) r.erase(r.begin() + n, r.end());
            if (m_titles.size() > n) m_titles.erase(m_titles.begin() + n, m_titles.end());
            endRemoveColumns();
        }
    }

    void clearBody() {
        if (m_rows.isEmpty()) return;
        for (QStringList& r : m_rows) r.clear();
        // One dataChanged covers the whole body instead of one per cell; row count and titles are
        // kept.
        if (m_cols > 0) Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, m_cols - 1));
    }

private:
    StringGrid* m_grid;
    int m_cols = 0;
    QStringList m_titles;
    QVector<QStringList> m_rows;
};

// Draws the current cell like the others (white, black) and hooks the cell editor to the grid.
class StringGridDelegate : public QStyledItemDelegate {
public:
    explicit StringGridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only a line editor gets centred text and live typing signals; the column and grid row
        // are captured when the editor is made for its cell.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setAlignment(Qt::AlignCenter);
            const int col = index.column();
            const int row = index.row() + 1;
            StringGrid* grid = m_grid;
            QObject::connect(line, &QLineEdit::textEdited, grid,
                             [grid, col, row](const QString& t) { guarded([&] { Q_EMIT grid->editTextChanged(col, row, t); }); });
        }
        // The grid's eventFilter then passes key presses typed inside this editor through
        // filterKey.
        if (editor) editor->installEventFilter(m_grid);
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The highlight colours are set to the normal ones, so the current cell draws like the
        // others.
        option->palette.setColor(QPalette::Highlight, Qt::white);
        option->palette.setColor(QPalette::HighlightedText, Qt::black);
    }

private:
    StringGrid* m_grid;
};

// ================================================================================================

StringGrid::StringGrid(QWidget* parent) : QTableView(parent), m_model(new StringGridModel(this)) {
    setModel(m_model);
    setItemDelegate(new StringGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key starts editing the current cell, but keyPressEvent asks the key filter first, so a
    // swallowed key never opens an editor.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    // A text too long for its cell keeps both ends (voucher numbers differ at their end).
    setTextElideMode(Qt::ElideMiddle);
    setFont(cellFont());

    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Comes after setFont, so the row height follows the cell font's metrics.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setFont(cellFont());
    QPalette hp = titles->palette();
    hp.setColor(QPalette::Button, Qt::white);
    hp.setColor(QPalette::Window, Qt::white);
    hp.setColor(QPalette::ButtonText, Qt::black);
    titles->setPalette(hp);

    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { guarded([&] { Q_EMIT cellClicked(i.column(), i.row() + 1); }); });
}

StringGrid::~StringGrid() = default;

QFont StringGrid::cellFont() {
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    return f;
}

// Adds the title row, so an empty body still gives 1; setRowCount(1) and setRowCount(0) both leave
// no body rows.
int StringGrid::rowCount() const { return m_model->rowCount() + 1; }

void StringGrid::setRowCount(int rows) { m_model->setBodyRows(rows - 1); }

int StringGrid::colCount() const { return m_model->columnCount(); }

void StringGrid::setColCount(int cols) { m_model->setCols(cols); }

QString StringGrid::cells(int col, int row) const {
    if (col < 0 || col >= colCount() || row < 0) return QString();
    // Row 0 reads the title; a body row past the end reads as empty through text()'s range check.
    return row == 0 ? m_model->title(col) : m_model->text(col, row - 1);
}

void StringGrid::setCells(int col, int row, const QString& text) {
    // Unlike reading, writing needs row < rowCount(), so setCells never creates rows.
    if (col < 0 || col >= colCount() || row < 0 || row >= rowCount()) return;
    if (row == 0) m_model->setTitle(col, text);
    else m_model->setText(col, row - 1, text);
}

void StringGrid::clearCells() { m_model->clearBody(); }

void StringGrid::setColWidth(int col, int width) {
    if (col < 0 || col >= colCount()) return;
    // A width of zero or less hides the column instead of sizing it, so colWidth answers 0 and
    // fitColWidth leaves the column alone.
    if (width <= 0) {
        setColumnHidden(col, true);
    } else {
        setColumnHidden(col, false);
        setColumnWidth(col, width);
    }
}

int StringGrid::colWidth(int col) const { return isColumnHidden(col) ? 0 : columnWidth(col); }

int StringGrid::textWidth(const QString& text) const {
    // The cell's margins and the grid line beside the text.
    return QFontMetrics(cellFont()).horizontalAdvance(text) + 12;
}

void StringGrid::fitColWidth(int col) {
    if (col < 0 || col >= colCount() || isColumnHidden(col)) return;
    int wanted = 0;
    // Every row is scanned, the title included, so the header fits too; a widest text of 80 px
    // plus the 12 px margin asks for 92.
    for (int r = 0; r < rowCount(); ++r) wanted = qMax(wanted, textWidth(cells(col, r)));
    if (wanted > columnWidth(col)) setColumnWidth(col, wanted);
}

int StringGrid::col() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

int StringGrid::row() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : -1;
}

void StringGrid::setCurrentCell(int col, int row) {
    // Row 0, or any cell outside the model, gives an invalid index and leaves the current cell
    // unchanged.
    const QModelIndex i = m_model->index(row - 1, col);
    if (i.isValid()) setCurrentIndex(i);
}

bool StringGrid::isCellEditable(int col, int row) const {
    // The range is checked first, so the callback is only asked about real body cells.
    if (row < 1 || row >= rowCount() || col < 0 || col >= colCount()) return false;
    return m_editable && m_editable(col, row);
}

void StringGrid::setMarkColumn(int col, const QString& markText) {
    m_markCol = col;
    m_markText = markText;
}

bool StringGrid::isRowMarked(int row) const {
    // An empty mark text never matches; a row counts as marked only when its cell holds exactly
    // the mark text.
    return m_markCol >= 0 && row >= 1 && !m_markText.isEmpty() && cells(m_markCol, row) == m_markText;
}

void StringGrid::setRowMarked(int row, bool marked) {
    // With no mark column there is nothing to write; setCells ignores rows past the grid.
    if (m_markCol < 0 || row < 1) return;
    setCells(m_markCol, row, marked ? m_markText : QString());
}

QVector<int> StringGrid::markedRows() const {
    QVector<int> rows;
    for (int r = 1; r < rowCount(); ++r)
        if (isRowMarked(r)) rows.append(r);
    return rows;
}

void StringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Emitted only for a valid index, so clearing the current cell emits nothing.
    if (current.isValid()) guarded([&] { Q_EMIT currentCellChanged(current.column(), current.row() + 1); });
}

// Keys that type something (a character, Backspace, Enter, Escape) go to the window's filter;
// navigation keys and shortcuts do not.
bool StringGrid::filterKey(int col, int row, QKeyEvent* event) {
    // Without a filter, without a current cell (row -1), or on the title row, the key goes on
    // unfiltered.
    if (!m_keyFilter || col < 0 || row < 1) return false;
    const int key = event->key();
    const bool typing = key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter ||
                        key == Qt::Key_Escape || (!event->text().isEmpty() && event->text().at(0).isPrint());
    // Ctrl and Alt combinations pass even when they type text, so shortcuts keep working.
    if (!typing || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    bool swallow = false;
    // swallow stays false unless the filter call completes and answers true.
    guarded([&] { swallow = m_keyFilter(col, row, event); });
    return swallow;
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    // The key is judged by the current cell, where it would land.
    if (filterKey(col(), row(), event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Only key presses of a direct child of the viewport, such as the open cell editor, are
    // filtered; the viewport itself is left out.
    if (event->type() == QEvent::KeyPress && w && w != viewport() && w->parentWidget() == viewport()) {
        if (filterKey(col(), row(), static_cast<QKeyEvent*>(event))) return true;
    }
    return QTableView::eventFilter(watched, event);
}

void StringGrid::setContextMenu(QMenu* menu) { m_menu = menu; }

QMenu* StringGrid::contextMenu() const { return m_menu; }

void StringGrid::contextMenuEvent(QContextMenuEvent* event) {
    // m_menu is a QPointer, so a menu that has been deleted counts as none and the default
    // handling runs.
    if (!m_menu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    // popup() does not block; the event is accepted so it goes no further.
    m_menu->popup(event->globalPos());
    event->accept();
}

}  // namespace arap::client
