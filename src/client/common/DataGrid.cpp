// DataGrid: columns, footer band, row colours, cursor following, multi-select and title sort.

#include "client/common/DataGrid.h"

#include "client/common/Ui.h"
#include "core/ClientDataSet.h"
#include "core/DatasetModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cmath>

namespace arap::client {

namespace {
// kCream is the alternate row colour put into the palette; kSelectedRow is the background of rows
// the dataset marks selected in multi-select mode.
const QColor kCream(255, 255, 230);
const QColor kSelectedRow(205, 225, 250);
}  // namespace

// The grid's view of the dataset model: column titles and formats, row colours, read-only columns.
class DataGridModel : public QIdentityProxyModel {
public:
    // The grid is the proxy's parent and owns it; m_grid is used for the column mapping, formats
    // and callbacks.
    explicit DataGridModel(DataGrid* grid) : QIdentityProxyModel(grid), m_grid(grid) {}

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return QVariant();
        switch (role) {
        case Qt::DisplayRole: {
            // gridColumnOfModelColumn maps a field index to the grid column showing it, or -1; a
            // column without a display format falls through to the source's own display text.
            const int col = m_grid->gridColumnOfModelColumn(index.column());
            if (col >= 0 && !m_grid->m_columns[col].displayFormat.isEmpty())
                return m_grid->formatCell(col, QIdentityProxyModel::data(index, DatasetModel::RawValueRole));
            break;
        }
        case Qt::ForegroundRole: {
            // The callback gets the dataset and the record at the row; an invalid colour leaves
            // the default text colour.
            if (!m_grid->m_rowColor) break;
            const ClientDataSet* ds = m_grid->dataSet();
            const QColor c = ds ? m_grid->m_rowColor(*ds, ds->recordAt(index.row())) : QColor();
            return c.isValid() ? QVariant(QBrush(c)) : QVariant();
        }
        case Qt::BackgroundRole:
            // Only in multi-select mode, and only for rows the dataset flags; otherwise the
            // palette's alternating rows show.
            if (m_grid->m_multiSelect && QIdentityProxyModel::data(index, DatasetModel::SelectedRole).toBool())
                return QBrush(kSelectedRow);
            return QVariant();
        case Qt::ToolTipRole: {
            // Every cell carries the grid's own tooltip.
            const QString hint = m_grid->toolTip();
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical) {
            // The row titles are an indicator column: no numbers.
            if (role == Qt::DisplayRole) return QVariant();
            return QIdentityProxyModel::headerData(section, orientation, role);
        }
        if (role == Qt::DisplayRole) {
            const int col = m_grid->gridColumnOfModelColumn(section);
            // A field no grid column maps keeps the source's title, though its section is hidden.
            if (col >= 0) return m_grid->columnTitle(col);
        }
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        const int col = m_grid->gridColumnOfModelColumn(index.column());
        // Editing is removed when the grid is read-only, the field has no grid column, or the
        // column is read-only.
        if (m_grid->m_readOnly || col < 0 || m_grid->m_columns[col].readOnly) f &= ~Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
        // Posting runs the window's dataset handlers: what they throw goes to the exception hook.
        bool written = false;
        bool failed = true;
        guarded([&] {
            written = QIdentityProxyModel::setData(index, value, role);
            failed = false;
        });
        if (!written && !failed) m_grid->reportRefusal();
        return written;
    }

    // Tells the view the titles (or all cells) changed, after the columns were defined anew.
    void columnsRedefined() {
        const int n = columnCount();
        // With no columns there is nothing to signal; with no rows only the titles are signalled.
        if (n == 0) return;
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, n - 1);
        if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, n - 1));
    }

private:
    DataGrid* m_grid;
};

// Draws the current cell on white in the row's text colour instead of the highlight colour.
class DataGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only selected cells are changed: the highlight becomes white and its text keeps the
        // normal text colour.
        if (option->state & QStyle::State_Selected) {
            const QColor text = option->palette.color(QPalette::Text);
            option->palette.setColor(QPalette::Highlight, Qt::white);
            option->palette.setColor(QPalette::HighlightedText, text);
        }
    }
};

// The footer band under the rows: one cell per shown column, aligned with the titles.
class DataGridFooter : public QWidget {
public:
    // A child of the grid, placed and shown by DataGrid::updateGeometries.
    explicit DataGridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid) {}

    // Where x = 0 of the viewport lies in this band.
    int origin() const { return m_grid->viewport()->geometry().left() - geometry().left(); }

    QRect cellRect(int column) const {
        const int l = m_grid->modelColumn(column);
        const QHeaderView* h = m_grid->horizontalHeader();
        // An empty rect for a column with no field or a hidden section. Adding the section's
        // viewport position makes cells follow horizontal scrolling.
        if (l < 0 || h->isSectionHidden(l)) return QRect();
        return QRect(origin() + h->sectionViewportPosition(l), 0, h->sectionSize(l), height());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(rect(), m_grid->footerColor());
        const int x0 = origin();
        // The part left of the viewport, under the row titles, takes the fixed colour; the clip
        // keeps cells scrolled left from drawing over it.
        if (x0 > 0) p.fillRect(QRect(0, 0, x0, height()), m_grid->fixedColor());
        p.setClipRect(QRect(x0, 0, width() - x0, height()));
        // Recomputes the texts only when they were invalidated since the last paint.
        m_grid->computeFooter();
        const QColor line = m_grid->m_flat ? QColor(160, 160, 160) : palette().color(QPalette::Mid);
        p.setPen(line);
        p.drawLine(x0, 0, width(), 0);
        const ClientDataSet* ds = m_grid->dataSet();
        for (int c = 0; c < m_grid->gridColumnCount(); ++c) {
            const QRect r = cellRect(c);
            if (r.isEmpty() || !r.intersects(event->rect())) continue;
            p.setPen(line);
            p.drawLine(r.right(), 0, r.right(), height());
            QString text = m_grid->m_footerTexts.value(c);
            if (text.isEmpty()) continue;
            // A total narrower than its text is never cut silently: the cut side shows "…".
            const QRect textRect = r.adjusted(3, 0, -4, 0);
            // The text is inset 3 px on the left and 4 on the right. ElideLeft keeps the text's
            // right end, so a narrow sum shows like "…4,567.89".
            if (p.fontMetrics().horizontalAdvance(text) > textRect.width())
                text = p.fontMetrics().elidedText(text, Qt::ElideLeft, textRect.width());
            const int f = m_grid->modelColumn(c);
            const bool numeric = ds && f >= 0 && ds->field(f)->isNumeric();
            p.setPen(Qt::black);
            // Numeric fields align right, other fields left.
            p.drawText(textRect, Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft), text);
        }
    }

private:
    DataGrid* m_grid;
};

// The row titles: an indicator column with a mark on the dataset's current row.
class DataGridRowHeader : public QHeaderView {
public:
    explicit DataGridRowHeader(DataGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
        // The style's header drawing can leave the painter clipped to nothing: keep it apart.
        painter->save();
        // The indicator is drawn after the restore, outside any clipping the style left.
        QHeaderView::paintSection(painter, rect, logical);
        painter->restore();
        const ClientDataSet* ds = m_grid->dataSet();
        if (!ds || logical != ds->row()) return;
        // s is a third of the section's smaller side, at least 2. A 12×22 section gives s = 4 and
        // a right-pointing triangle (cx-2, cy-4), (cx-2, cy+4), (cx+3, cy).
        const int s = qMax(2, qMin(rect.width(), rect.height()) / 3);
        const QPoint c = rect.center();
        const QPolygon mark({QPoint(c.x() - s / 2, c.y() - s), QPoint(c.x() - s / 2, c.y() + s), QPoint(c.x() + s / 2 + 1, c.y())});
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawPolygon(mark);
        painter->restore();
    }

private:
    DataGrid* m_grid;
};

// ================================================================================================

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_formats(std::make_unique<ClientDataSet>()) {
    // The source model starts without a dataset and offers every field as a column; the grid's
    // proxy sits on top.
    m_source = new DatasetModel(nullptr, this);
    m_source->setColumnMode(DatasetModel::ColumnMode::AllFields);
    m_model = new DataGridModel(this);
    m_model->setSourceModel(m_source);
    setVerticalHeader(new DataGridRowHeader(this));
    setModel(m_model);
    setItemDelegate(new DataGridDelegate(this));

    // The view selects single cells; the multi-select of rows is kept as the dataset's selected
    // flags, not as view selection.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, kCream);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    setAlternatingRowColors(true);

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The row titles are only wide enough for the current-row mark.
    rows->setFixedWidth(12);
    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignCenter);

    m_fixedColor = palette().color(QPalette::Button);
    m_footerColor = palette().color(QPalette::Button);
    // The row height follows the font: its height plus 4 px.
    setRowHeight(fontMetrics().height() + 4);

    m_footer = new DataGridFooter(this);
    // Hidden until updateGeometries finds a column with a footer.
    m_footer->hide();

    connect(titles, &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    connect(titles, &QHeaderView::sectionResized, this, &DataGrid::onSectionResized);
    connect(titles, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    // A reset may bring another set of fields, so the columns are laid out again before the
    // current cell follows the dataset.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        syncCurrentFromDataSet();
    });
    // Each change of the rows puts the current cell back on the dataset's row.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &DataGrid::syncCurrentFromDataSet);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::syncCurrentFromDataSet);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::syncCurrentFromDataSet);
}

DataGrid::~DataGrid() {
    // The models and headers go with the widget's children, after this grid's members: nothing of
    // theirs may call back into it any more.
    if (ClientDataSet* ds = dataSet()) QObject::disconnect(ds, nullptr, this, nullptr);
    QObject::disconnect(m_model, nullptr, this, nullptr);
    QObject::disconnect(horizontalHeader(), nullptr, this, nullptr);
}

// ---- data ----------------------------------------------------------------------------------------

ClientDataSet* DataGrid::dataSet() const { return m_source->dataSet(); }

void DataGrid::setDataSet(ClientDataSet* ds) {
    // The old dataset's signals stop reaching the grid, and the Shift-click anchor is reset
    // because its row belongs to the old data.
    if (ClientDataSet* old = dataSet()) QObject::disconnect(old, nullptr, this, nullptr);
    m_anchorRow = -1;
    m_source->setDataSet(ds);  // resets the model: columns applied, cursor followed
    if (ds) {
        // Row changes make the footer's sums and counts stale.
        for (auto sig : {&ClientDataSet::rowsReset, &ClientDataSet::layoutChanged})
            connect(ds, sig, this, &DataGrid::invalidateFooter);
        for (auto sig : {&ClientDataSet::rowInserted, &ClientDataSet::rowRemoved, &ClientDataSet::dataChanged})
            connect(ds, sig, this, &DataGrid::invalidateFooter);
        connect(ds, &ClientDataSet::fieldChanged, this, [this] {
            // New field definitions rebuild automatic columns; explicit columns keep their layout
            // and only their formatters follow the new field types.
            if (m_autoColumns) applyColumns();
            else rebuildFormats();
            invalidateFooter();
        });
        connect(ds, &ClientDataSet::cursorMoved, this, &DataGrid::syncCurrentFromDataSet);
        connect(ds, &ClientDataSet::afterScroll, this, &DataGrid::syncCurrentFromDataSet);
    }
    applyColumns();
    syncCurrentFromDataSet();
}

// ---- columns -------------------------------------------------------------------------------------

int DataGrid::addColumn(const GridColumn& column) {
    // Columns made automatically stay in the list; the new one is appended after them and
    // automatic columns are switched off.
    m_autoColumns = false;
    m_columns.append(column);
    applyColumns();
    return int(m_columns.size()) - 1;
}

void DataGrid::setColumns(const QVector<GridColumn>& columns) {
    m_autoColumns = false;
    m_columns = columns;
    applyColumns();
}

void DataGrid::clearColumns() {
    // Back to automatic columns: applyColumns refills the list from the dataset's visible fields.
    m_autoColumns = true;
    m_columns.clear();
    applyColumns();
}

void DataGrid::setColumnsFromFields() {
    // A one-time copy of the visible fields as explicit columns, so later field changes no longer
    // rebuild them.
    QVector<GridColumn> cols;
    if (const ClientDataSet* ds = dataSet()) {
        for (int f = 0; f < ds->fieldCount(); ++f) {
            const Field* fd = ds->field(f);
            if (!fd->isVisible()) continue;
            GridColumn c;
            c.fieldName = fd->name();
            c.readOnly = fd->isReadOnly();
            cols.append(c);
        }
    }
    setColumns(cols);
}

void DataGrid::setGridColumn(int column, const GridColumn& def) {
    m_autoColumns = false;
    // `column` must be an existing index; operator[] does not check it.
    m_columns[column] = def;
    applyColumns();
}

int DataGrid::columnOfField(const QString& fieldName) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void DataGrid::setColumnVisible(int column, bool visible) {
    // Each setter below copies the column, changes one member and lays out every column again
    // through setGridColumn.
    GridColumn c = m_columns.at(column);
    c.visible = visible;
    setGridColumn(column, c);
}

void DataGrid::setColumnTitle(int column, const QString& title) {
    GridColumn c = m_columns.at(column);
    c.title = title;
    setGridColumn(column, c);
}

void DataGrid::setColumnDisplayFormat(int column, const QString& format) {
    GridColumn c = m_columns.at(column);
    c.displayFormat = format;
    setGridColumn(column, c);
}

void DataGrid::setColumnReadOnly(int column, bool readOnly) {
    GridColumn c = m_columns.at(column);
    c.readOnly = readOnly;
    setGridColumn(column, c);
}

void DataGrid::setColumnFooter(int column, FooterKind kind, const QString& text) {
    GridColumn c = m_columns.at(column);
    c.footer = kind;
    c.footerText = text;
    setGridColumn(column, c);
}

int DataGrid::modelColumn(int column) const {
    const ClientDataSet* ds = dataSet();
    if (!ds || column < 0 || column >= m_columns.size()) return -1;
    const int f = ds->fieldIndex(m_columns[column].fieldName);
    // A field is given only for the column mapped to it. A second column naming the same field, an
    // unknown field, or no dataset gives -1.
    return gridColumnOfModelColumn(f) == column ? f : -1;
}

QString DataGrid::columnTitle(int column) const {
    const GridColumn& c = m_columns.at(column);
    if (!c.title.isEmpty()) return c.title;
    const ClientDataSet* ds = dataSet();
    const Field* fd = ds ? ds->fieldByName(c.fieldName) : nullptr;
    // The column's own title, else the field's display label, else the raw field name when the
    // dataset lacks that field.
    return fd ? fd->displayLabel() : c.fieldName;
}

// Lays the model's columns out as the grid's: shown in the columns' order with their widths, every
// other field hidden; the formats and the footer follow.
void DataGrid::applyColumns() {
    // While m_applying is set, onSectionResized does not record the widths set here as user
    // widths.
    m_applying = true;
    const ClientDataSet* ds = dataSet();
    if (m_autoColumns) {
        m_columns.clear();
        if (ds) {
            for (int f = 0; f < ds->fieldCount(); ++f) {
                const Field* fd = ds->field(f);
                if (!fd->isVisible()) continue;
                GridColumn c;
                c.fieldName = fd->name();
                c.readOnly = fd->isReadOnly();
                m_columns.append(c);
            }
        }
    }
    m_gridColOfModel.clear();
    QHeaderView* h = horizontalHeader();
    const int n = m_model->columnCount();
    // Every section is hidden first, so fields that no column names stay hidden.
    for (int l = 0; l < n; ++l) h->setSectionHidden(l, true);
    int visual = 0;
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < m_columns.size() && ds; ++i) {
        const GridColumn& c = m_columns[i];
        const int l = ds->fieldIndex(c.fieldName);
        // Unknown fields and a second column on an already mapped field are skipped.
        if (l < 0 || l >= n || m_gridColOfModel.contains(l)) continue;
        m_gridColOfModel.insert(l, i);
        // Sections move into the columns' order, one visual place per mapped column.
        h->moveSection(h->visualIndex(l), visual++);
        int width = c.width;
        if (width <= 0) {
            const int chars = ds->field(l)->displayWidth();
            // An automatic width is the larger of the field's display width (at least 4
            // characters) and the title, plus 10. With average characters of 7 px, display width
            // 10 and a 40 px title: max(70, 40) + 10 = 80.
            width = qMax(fm.averageCharWidth() * qMax(chars, 4), fm.horizontalAdvance(columnTitle(i))) + 10;
        }
        h->resizeSection(l, width);
        // A hidden column keeps its mapping and place, so showing it needs no new layout.
        h->setSectionHidden(l, !c.visible);
    }
    // The sort the dataset keeps across loads shows on its title.
    const int sortCol = ds && !ds->sortField().isEmpty() ? ds->fieldIndex(ds->sortField()) : -1;
    h->setSortIndicator(sortCol, ds ? ds->sortOrder() : Qt::AscendingOrder);
    m_applying = false;
    // The formatters and footer are rebuilt after the mapping, which they read through
    // modelColumn.
    rebuildFormats();
    m_model->columnsRedefined();
    invalidateFooter();
    updateGeometries();
}

// The formatter fields: for each column one of the field's type with the column's format (cells)
// and one of currency type with the column's (else the field's) format (footer sums).
void DataGrid::rebuildFormats() {
    const ClientDataSet* ds = dataSet();
    QVector<FieldDef> defs;
    for (int i = 0; i < m_columns.size(); ++i) {
        const Field* fd = ds ? ds->fieldByName(m_columns[i].fieldName) : nullptr;
        // Two formatter fields per column: "c<i>" at 2i for cells and "f<i>" at 2i+1 for the
        // footer sum, so column 3 uses fields 6 and 7. A column whose field is missing gets a text
        // formatter.
        defs.append(FieldDef{QStringLiteral("c%1").arg(i), fd ? fd->type() : FieldType::Text, 0});
        defs.append(FieldDef{QStringLiteral("f%1").arg(i), FieldType::Currency, 0});
    }
    m_formats->defineFields(defs);
    for (int i = 0; i < m_columns.size(); ++i) {
        const Field* fd = ds ? ds->fieldByName(m_columns[i].fieldName) : nullptr;
        const QString& own = m_columns[i].displayFormat;
        m_formats->field(2 * i)->setDisplayFormat(own);
        // The footer format is the column's own when it has one or when the field is missing, else
        // the field's display format.
        m_formats->field(2 * i + 1)->setDisplayFormat(!own.isEmpty() || !fd ? own : fd->displayFormat());
    }
}

QString DataGrid::formatCell(int column, const QVariant& stored) const {
    // Formats the raw stored value with the column's cell formatter; `column` must be a grid
    // column index.
    return m_formats->field(2 * column)->displayText(stored);
}

QString DataGrid::cellText(int row, int column) const {
    const int l = modelColumn(column);
    if (l < 0) return QString();
    // Read through the proxy, so the text is the formatted one; empty for a column with no field.
    return m_model->index(row, l).data(Qt::DisplayRole).toString();
}

// ---- footer --------------------------------------------------------------------------------------

bool DataGrid::hasFooter() const {
    for (const GridColumn& c : m_columns)
        if (c.footer != FooterKind::None) return true;
    return false;
}

void DataGrid::invalidateFooter() {
    // The footer is only marked stale here; computeFooter recomputes it when it is next painted or
    // read.
    m_footerDirty = true;
    if (m_footer) m_footer->update();
    // The widths follow the new texts once the rows have settled.
    if (!m_fitPending) {
        m_fitPending = true;
        QTimer::singleShot(0, this, [this] {
            m_fitPending = false;
            fitColumnWidths();
        });
    }
}

namespace {

// Characters whose advances add up to the width of a text they stand in: Latin, digits and
// punctuation, CJK ideographs and punctuation, full-width forms. Other characters (combining
// marks, scripts whose letters join or reorder, surrogates) make a text measured whole.
bool addsUp(char16_t c) {
    // The ranges are U+0020–U+02FF, U+3000–U+303F, U+4E00–U+9FFF and U+FF01–U+FF60, all ends
    // exclusive in the code.
    return (c >= 0x20 && c < 0x300) || (c >= 0x3000 && c < 0x3040) || (c >= 0x4E00 && c < 0xA000) ||
           (c >= 0xFF01 && c < 0xFF61);
}

// The widest of many texts. Measuring a text whole (shaping it) costs microseconds, which a list
// of a hundred thousand rows would turn into most of its opening time. A text of characters that
// add up is estimated from its characters' advances instead (kept per character), and measured
// whole only when its estimate is the widest so far; the answer is the larger of the widest
// estimate and the widest text measured.
class WidestText {
public:
    explicit WidestText(const QFontMetrics& fm) : m_fm(fm), m_fmf(fm) {}
    void add(const QString& text) {
        qreal estimate = 0;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (!addsUp(c)) {
                // A text with any character outside the ranges is measured whole at once and never
                // counts towards the estimate.
                m_widest = qMax(m_widest, m_fm.horizontalAdvance(text));
                return;
            }
            auto it = m_advance.constFind(c);
            // Each character's advance is measured once with the floating-point metrics and cached
            // in m_advance.
            if (it == m_advance.constEnd()) it = m_advance.insert(c, m_fmf.horizontalAdvance(ch));
            estimate += it.value();
        }
        const int e = int(std::ceil(estimate));
        // Only a new widest estimate is measured whole. With estimates 50, 40, 60 the first and
        // third texts are shaped and the second is skipped.
        if (e <= m_widestEstimate) return;
        m_widestEstimate = e;
        m_widest = qMax(m_widest, m_fm.horizontalAdvance(text));
    }
    int widest() const { return qMax(m_widest, m_widestEstimate); }

private:
    // Held by reference: a WidestText must not outlive the QFontMetrics it was given, as the local
    // one in fitColumnWidths.
    const QFontMetrics& m_fm;
    QFontMetricsF m_fmf;
    QHash<char16_t, qreal> m_advance;
    int m_widest = 0;
    int m_widestEstimate = 0;
};

}  // namespace

// Only widens sections and never narrows them. The footer text plus 12 counts for every shown
// column; the title and every cell also count when the column has fitText. The cost grows with the
// rows times the fitText columns.
void DataGrid::fitColumnWidths() {
    const ClientDataSet* ds = dataSet();
    if (!ds) return;
    computeFooter();
    QHeaderView* h = horizontalHeader();
    const QFontMetrics fm = fontMetrics();
    // An inactive dataset fits to the footer and title alone.
    const int rows = ds->isActive() ? m_model->rowCount() : 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        const int l = modelColumn(i);
        if (l < 0 || h->isSectionHidden(l)) continue;
        int wanted = 0;
        const QString footer = m_footerTexts.value(i);
        if (!footer.isEmpty()) wanted = fm.horizontalAdvance(footer) + 12;
        if (m_columns[i].fitText) {
            wanted = qMax(wanted, fm.horizontalAdvance(columnTitle(i)) + 12);
            WidestText widest(fm);
            for (int r = 0; r < rows; ++r) widest.add(cellText(r, i));
            if (rows > 0) wanted = qMax(wanted, widest.widest() + 12);
        }
        if (wanted > h->sectionSize(l)) h->resizeSection(l, wanted);
    }
}

void DataGrid::computeFooter() const {
    // A const method that fills the mutable cache, only when invalidated.
    if (!m_footerDirty) return;
    m_footerDirty = false;
    m_footerTexts.fill(QString(), m_columns.size());
    const ClientDataSet* ds = dataSet();
    // Without an open dataset only Text footers get a text; Count and Sum stay empty.
    const bool active = ds && ds->isActive();
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn& c = m_columns[i];
        switch (c.footer) {
        case FooterKind::None: break;
        case FooterKind::Text: m_footerTexts[i] = c.footerText; break;
        case FooterKind::Count:
            if (active) m_footerTexts[i] = QString::number(ds->recordCount());
            break;
        case FooterKind::Sum: {
            const int f = modelColumn(i);
            // Sums only a numeric field mapped to this column; the raw sum is shown in the
            // column's footer format.
            if (!active || f < 0 || !ds->field(f)->isNumeric()) break;
            m_footerTexts[i] = m_formats->field(2 * i + 1)->displayText(QVariant(ds->sumRaw(f)));
            break;
        }
        }
    }
}

QString DataGrid::footerText(int column) const {
    computeFooter();
    return m_footerTexts.value(column);
}

// 0 when no column has a footer, else the larger of the row height and the font height plus 4.
int DataGrid::footerHeight() const { return hasFooter() ? qMax(m_rowHeight, fontMetrics().height() + 4) : 0; }

QRect DataGrid::footerRect(int column) const {
    if (!m_footer->isVisible()) return QRect();
    const QRect r = m_footer->cellRect(column);
    // In the grid's coordinates; empty when the band is hidden or the column is not shown.
    return r.isEmpty() ? r : r.translated(m_footer->pos());
}

// QTableView lays the viewport out with no bottom margin; the footer band takes one and the
// vertical range is set again for the viewport that is left.
void DataGrid::updateGeometries() {
    // setViewportMargins below lays the view out again, which calls back here; the flag stops that
    // second pass.
    if (m_inGeometry) return;
    m_inGeometry = true;
    QTableView::updateGeometries();
    if (m_footer) {
        const int fh = footerHeight();
        if (fh > 0) {
            const QMargins m = viewportMargins();
            setViewportMargins(m.left(), m.top(), m.right(), fh);
            const QRect vg = viewport()->geometry();
            QHeaderView* rows = verticalHeader();
            // The row titles are cut to the viewport that is left above the band.
            if (!rows->isHidden()) rows->setGeometry(vg.left() - rows->width(), vg.top(), rows->width(), vg.height());
            if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
                QScrollBar* bar = verticalScrollBar();
                bar->setPageStep(vg.height());
                // The scroll range is the rows' total length less the viewport height: 100 rows of
                // 20 px in a 300 px viewport give 0 to 1700.
                bar->setRange(0, qMax(0, rows->length() - vg.height()));
            }
            const int left = contentsRect().left();
            // The band spans from the contents' left edge, under the row titles, to the viewport's
            // right edge, just below it.
            m_footer->setGeometry(left, vg.bottom() + 1, vg.right() + 1 - left, fh);
            m_footer->show();
            m_footer->raise();
            m_footer->update();
        } else {
            m_footer->hide();
        }
    }
    m_inGeometry = false;
}

void DataGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the footer cells.
    if (dx != 0 && m_footer) m_footer->update();
}

void DataGrid::onSectionResized(int logical, int, int newSize) {
    if (m_footer) m_footer->update();
    // A width changed by the user is kept as the column's width for later layouts. It is not kept
    // while columns are being applied or with automatic columns.
    if (m_applying || m_autoColumns) return;
    const int col = gridColumnOfModelColumn(logical);
    if (col >= 0 && newSize > 0) m_columns[col].width = newSize;
}

// ---- cursor --------------------------------------------------------------------------------------

int DataGrid::firstShownModelColumn() const {
    const QHeaderView* h = horizontalHeader();
    // Searches in visual order, so the answer is the leftmost shown column.
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (!h->isSectionHidden(l)) return l;
    }
    return -1;
}

void DataGrid::syncCurrentFromDataSet() {
    // The current-row mark is repainted even when the cell does not move.
    verticalHeader()->viewport()->update();  // the indicator
    const ClientDataSet* ds = dataSet();
    // While the dataset's controls are off the rows shown are stale; it resets them when back on.
    if (!ds || m_syncing || ds->controlsDisabled()) return;
    // The cursor is followed only when the dataset's row exists in the model.
    const int row = ds->row();
    if (row < 0 || row >= m_model->rowCount()) return;
    const QModelIndex cur = currentIndex();
    // The current column is kept when it is still shown, else the leftmost shown column is taken.
    int col = cur.isValid() && !isColumnHidden(cur.column()) ? cur.column() : firstShownModelColumn();
    if (col < 0) return;
    // Already on that cell and selected: nothing to do. m_syncing below keeps currentChanged from
    // pushing the move back to the dataset.
    if (cur.isValid() && cur.row() == row && cur.column() == col && selectionModel()->isSelected(cur)) return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(m_model->index(row, col), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

// A row the user moved to becomes the dataset's current row (the dataset then tells its handlers).
void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    ClientDataSet* ds = dataSet();
    // Only moves made inside a mouse press or key press (m_userMove above 0) reach the dataset;
    // moves made by code do not.
    if (m_syncing || m_userMove == 0 || !ds || !current.isValid() || current.row() == ds->row()) return;
    // The move runs the window's row-change handlers: what they throw goes to the exception hook.
    m_syncing = true;
    bool moved = false;
    bool failed = true;
    guarded([&] {
        moved = ds->setRow(current.row());
        failed = false;
    });
    m_syncing = false;
    // A refused move shows the dataset's error; the sync then puts the view back on whichever row
    // the dataset holds.
    if (!moved && !failed) reportRefusal();
    syncCurrentFromDataSet();
}

void DataGrid::reportRefusal() {
    const ClientDataSet* ds = dataSet();
    const QString text = ds ? ds->errorString() : QString();
    // Shown with the title "提示"; the text is empty when there is no dataset.
    ui().messageBox(this, text, QStringLiteral("提示"), MsgIcon::Error, MbOk);
}

// ---- user input ----------------------------------------------------------------------------------

void DataGrid::mousePressEvent(QMouseEvent* event) {
    ClientDataSet* ds = dataSet();
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (m_multiSelect && ds && idx.isValid() && event->button() == Qt::LeftButton) guarded([&] {
        const int row = idx.row();
        const Qt::KeyboardModifiers mods = event->modifiers();
        // Ctrl toggles the row and makes it the anchor.
        if (mods & Qt::ControlModifier) {
            ds->setRowSelected(row, !ds->isRowSelected(row));
            m_anchorRow = row;
        } else if ((mods & Qt::ShiftModifier) && m_anchorRow >= 0 && m_anchorRow < ds->recordCount()) {
            // Shift adds the rows from the anchor to the clicked row, both included, in either
            // direction, and keeps the anchor. Anchor 2 and a Shift-click on 5 select 2, 3, 4, 5;
            // a Shift-click on 0 selects 2, 1, 0. Shift without a valid anchor acts as a plain
            // click.
            const int step = row >= m_anchorRow ? 1 : -1;
            for (int r = m_anchorRow;; r += step) {
                if (!ds->isRowSelected(r)) ds->setRowSelected(r, true);
                if (r == row) break;
            }
        } else {
            ds->clearSelection();
            m_anchorRow = row;
        }
    });
    // The selection changes before the base handler moves the current cell; the counter marks that
    // move as the user's for currentChanged.
    ++m_userMove;
    QTableView::mousePressEvent(event);
    --m_userMove;
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    // In multi-select mode Select All marks every dataset row and is used up; otherwise the key
    // goes to the view.
    if (m_multiSelect && event->matches(QKeySequence::SelectAll)) {
        if (ClientDataSet* ds = dataSet()) guarded([ds] { ds->selectAll(); });
        event->accept();
        return;
    }
    // Key moves count as the user's, as mouse presses do.
    ++m_userMove;
    QTableView::keyPressEvent(event);
    --m_userMove;
}

// The menu is not owned by the grid.
void DataGrid::setContextMenu(QMenu* menu) { m_menu = menu; }

QMenu* DataGrid::contextMenu() const { return m_menu; }

void DataGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_menu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    // Replaces the view's own context menu handling whenever a menu is set.
    m_menu->popup(event->globalPos());
    event->accept();
}

void DataGrid::onTitleClicked(int logical) {
    const int col = gridColumnOfModelColumn(logical);
    if (col < 0) return;
    ClientDataSet* ds = dataSet();
    if (m_titleSort && ds) {
        const QString name = ds->field(logical)->name();
        const bool same = ds->sortField().compare(name, Qt::CaseInsensitive) == 0;
        // Clicking the sorted field while it is ascending sorts it descending; any other click
        // sorts ascending. Amount ascending, click Amount: descending; click again: ascending.
        const Qt::SortOrder order =
            same && ds->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        guarded([&] { ds->sortBy(logical, order); });
        // The indicator shows the dataset's sort after the call, not the order asked for.
        horizontalHeader()->setSortIndicator(ds->sortField().isEmpty() ? -1 : ds->fieldIndex(ds->sortField()),
                                             ds->sortOrder());
    }
    // Emitted with the grid column index, whether or not title sorting is on.
    Q_EMIT titleClicked(col);
}

// ---- look ----------------------------------------------------------------------------------------

void DataGrid::setRowColor(RowColorFunc callback) {
    m_rowColor = std::move(callback);
    // The new colours show at the next paint, which the update asks for.
    viewport()->update();
}

QColor DataGrid::rowTextColor(int row) const {
    const ClientDataSet* ds = dataSet();
    if (m_rowColor && ds) {
        // Used outside the model; it gives the same colour the ForegroundRole gives, or the
        // palette's text colour.
        const QColor c = m_rowColor(*ds, ds->recordAt(row));
        if (c.isValid()) return c;
    }
    return palette().color(QPalette::Text);
}

void DataGrid::setMultiSelect(bool on) {
    m_multiSelect = on;
    // The anchor is reset, so the next Shift-click acts as a plain click.
    m_anchorRow = -1;
    viewport()->update();
}

void DataGrid::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    if (readOnly && state() == QAbstractItemView::EditingState) {
        // An open editor is closed with its typed value dropped.
        if (QWidget* editor = indexWidget(currentIndex())) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

void DataGrid::setFixedColor(const QColor& color) {
    m_fixedColor = color;
    // The title and row-title palettes take the colour, and the footer repaints its part under the
    // row titles.
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
        QPalette p = h->palette();
        p.setColor(QPalette::Button, color);
        p.setColor(QPalette::Window, color);
        h->setPalette(p);
    }
    m_footer->update();
}

void DataGrid::setFooterColor(const QColor& color) {
    m_footerColor = color;
    m_footer->update();
}

void DataGrid::setFlat(bool flat) {
    m_flat = flat;
    m_footer->update();
}

void DataGrid::setMultiLineTitles(bool on) {
    m_multiLineTitles = on;
    // Word wrap lets long titles break onto more lines within the title row.
    horizontalHeader()->setDefaultAlignment(on ? Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap) : Qt::Alignment(Qt::AlignCenter));
}

void DataGrid::setRowHeight(int pixels) {
    // Zero or negative heights are ignored.
    if (pixels <= 0) return;
    m_rowHeight = pixels;
    QHeaderView* rows = verticalHeader();
    // The minimum section size is lowered when needed, so heights below the style's minimum are
    // accepted; the footer height then follows.
    rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), pixels));
    rows->setDefaultSectionSize(pixels);
    updateGeometries();
}

QColor DataGrid::alternateRowColor() const { return palette().color(QPalette::AlternateBase); }

void DataGrid::setAlternateRowColor(const QColor& color) {
    QPalette p = palette();
    // The colour of every second row, set in the same palette role as kCream at construction.
    p.setColor(QPalette::AlternateBase, color);
    setPalette(p);
}

}  // namespace arap::client
