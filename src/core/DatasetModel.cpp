// DatasetModel: adapts a ClientDataSet's visible rows and fields to QAbstractTableModel.

#include "core/DatasetModel.h"

#include "core/ClientDataSet.h"

namespace arap {

// The constructor goes through setDataSet so that columns and connections are set up exactly as
// for a later change. m_ds starts null, so passing null returns early with no reset.
DatasetModel::DatasetModel(ClientDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
    setDataSet(dataSet);
}

DatasetModel::~DatasetModel() = default;

// The switch happens inside a model reset. The old dataset's connections are dropped before m_ds
// changes, m_resetting is cleared in case the old dataset was part way through its own reset, and
// the columns are rebuilt before endResetModel so views read the new column count.
void DatasetModel::setDataSet(ClientDataSet* dataSet) {
    if (dataSet == m_ds) return;
    beginResetModel();
    if (m_ds) QObject::disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataSet;
    m_resetting = false;
    computeColumns();
    if (m_ds) connectDataSet();
    endResetModel();
}

// The same reset pattern as setDataSet. AllFields takes every field; VisibleFields takes only
// those whose isVisible is true.
void DatasetModel::setColumnMode(ColumnMode mode) {
    if (mode == m_mode) return;
    beginResetModel();
    m_mode = mode;
    computeColumns();
    endResetModel();
}

// Each single-row signal maps onto one half of Qt's begin/end insert or remove pair. The dataset
// must therefore emit every about-to signal before its change and the matching done signal after
// it, or the pairs fall out of step.
void DatasetModel::connectDataSet() {
    ClientDataSet* ds = m_ds;
    connect(ds, &ClientDataSet::aboutToReset, this, &DatasetModel::onAboutToReset);
    connect(ds, &ClientDataSet::rowsReset, this, &DatasetModel::onReset);
    connect(ds, &ClientDataSet::rowAboutToBeInserted, this, [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(ds, &ClientDataSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(ds, &ClientDataSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(ds, &ClientDataSet::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(ds, &ClientDataSet::layoutAboutToChange, this, &DatasetModel::onLayoutAboutToChange);
    connect(ds, &ClientDataSet::layoutChanged, this, &DatasetModel::onLayoutChanged);
    connect(ds, &ClientDataSet::dataChanged, this, &DatasetModel::onRowChanged);
    connect(ds, &ClientDataSet::fieldChanged, this, &DatasetModel::onFieldChanged);
    connect(ds, &ClientDataSet::selectionChanged, this, &DatasetModel::onSelectionChanged);
    connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_columns.clear();
        m_resetting = false;
        endResetModel();
    });
}

// m_columns maps each column to a field index, in field order. It emits nothing itself, so each
// caller either wraps it in a reset or compares the lists before and after, as onFieldChanged
// does.
void DatasetModel::computeColumns() {
    m_columns.clear();
    if (!m_ds) return;
    for (int f = 0; f < m_ds->fieldCount(); ++f)
        if (m_mode == ColumnMode::AllFields || m_ds->field(f)->isVisible()) m_columns.append(f);
}

int DatasetModel::fieldIndex(int column) const { return m_columns.value(column, -1); }

// indexOf gives -1 for a hidden field and also for -1, the index an unknown name yields.
int DatasetModel::columnOfField(int fieldIndex) const { return int(m_columns.indexOf(fieldIndex)); }

int DatasetModel::columnOfField(const QString& name) const {
    return m_ds ? columnOfField(m_ds->fieldIndex(name)) : -1;
}

Field* DatasetModel::fieldAt(int column) const {
    const int f = fieldIndex(column);
    return f >= 0 && m_ds ? m_ds->field(f) : nullptr;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_ds ? 0 : m_ds->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

// The view row becomes a record handle through recordAt. Each role then reads by record and field
// index, and an out-of-range row or column gives an invalid QVariant.
QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!m_ds || !index.isValid()) return QVariant();
    const int rec = m_ds->recordAt(index.row());
    const int f = fieldIndex(index.column());
    if (rec < 0 || f < 0) return QVariant();
    switch (role) {
    case Qt::DisplayRole: return m_ds->recordDisplayText(rec, f);
    case Qt::EditRole: return m_ds->recordString(rec, f);
    case Qt::TextAlignmentRole:
        return int(m_ds->field(f)->isNumeric() ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    case ValueRole: return m_ds->recordValue(rec, f);
    case RawValueRole: return m_ds->recordRawValue(rec, f);
    case RecordRole: return rec;
    case SelectedRole: return m_ds->isRecordSelected(rec);
    default: return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!m_ds) return QVariant();
    if (orientation == Qt::Vertical) {
        // Vertical headers are 1-based row numbers.
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount()) return section + 1;
        return QVariant();
    }
    const Field* fd = fieldAt(section);
    if (!fd) return QVariant();
    switch (role) {
    case Qt::DisplayRole: return fd->displayLabel();
    case FieldNameRole: return fd->name();
    case FieldIndexRole: return fd->index();
    case DisplayWidthRole: return fd->displayWidth();
    default: return QVariant();
    }
}

// A cell is editable only when the model, the dataset and the field are all writable. fieldAt
// returns null without a dataset, so m_ds is set whenever fd is.
Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const Field* fd = fieldAt(index.column());
    if (fd && !m_readOnly && !m_ds->isReadOnly() && !fd->isReadOnly()) fl |= Qt::ItemIsEditable;
    return fl;
}

// Unless the dataset is already inserting or editing this very record (joining), the cursor moves
// to the row and an edit begins. Checking currentRecord after setRow makes sure the cursor landed
// on the record the index named. A value refused by setValue cancels only an edit that this call
// began.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !m_ds || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
    ClientDataSet& ds = *m_ds;
    const int f = fieldIndex(index.column());
    const int rec = ds.recordAt(index.row());
    if (rec < 0) return false;
    const bool joining = ds.state() != DataSetState::Browse && ds.currentRecord() == rec;
    if (!joining) {
        if (!ds.setRow(index.row()) || ds.currentRecord() != rec || !ds.edit()) return false;
    }
    // before is the stored form. A currency value is therefore put back through setCurrencyRaw as
    // ten-thousandths rather than passed to setValue as a plain number.
    const QVariant before = ds.rawValue(f);
    if (!ds.setValue(f, value)) {
        if (!joining) ds.cancel();
        return false;
    }
    if (ds.post()) return true;
    // Refused: errorString() keeps the reason; the row goes back to what it was.
    if (joining) {
        // Put back the value the edit had; the rest of the edit stays.
        if (ds.field(f)->type() == FieldType::Currency && before.typeId() == QMetaType::LongLong)
            ds.setCurrencyRaw(f, before.toLongLong());
        else
            ds.setValue(f, before);
    } else {
        ds.cancel();
    }
    return false;
}

// A column out of range gives a field index of -1, which clears the dataset's sort instead of
// sorting.
void DatasetModel::sort(int column, Qt::SortOrder order) {
    const int f = fieldIndex(column);
    if (!m_ds) return;
    if (f < 0) m_ds->clearSort();
    else m_ds->sortBy(f, order);
}

// Only the cell roles are named; the header roles FieldNameRole, FieldIndexRole and
// DisplayWidthRole are not added.
QHash<int, QByteArray> DatasetModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(ValueRole, "value");
    names.insert(RawValueRole, "rawValue");
    names.insert(RecordRole, "record");
    names.insert(SelectedRole, "selected");
    return names;
}

// m_resetting keeps Qt's begin and end calls balanced. A repeated aboutToReset is ignored, and
// onReset opens the reset itself when no aboutToReset came, so each rowsReset closes exactly one
// beginResetModel.
void DatasetModel::onAboutToReset() {
    if (m_resetting) return;
    m_resetting = true;
    beginResetModel();
}

void DatasetModel::onReset() {
    if (!m_resetting) beginResetModel();
    m_resetting = false;
    computeColumns();
    endResetModel();
}

// Row numbers shift when the dataset reorders. So each persistent index, such as a selection or
// the current cell, is remembered by its record handle, and onLayoutChanged looks up that record's
// new row.
void DatasetModel::onLayoutAboutToChange() {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_layoutIndexes = persistentIndexList();
    m_layoutRecords.clear();
    m_layoutRecords.reserve(m_layoutIndexes.size());
    for (const QModelIndex& i : std::as_const(m_layoutIndexes)) m_layoutRecords.append(m_ds->recordAt(i.row()));
}

void DatasetModel::onLayoutChanged() {
    QModelIndexList moved;
    moved.reserve(m_layoutIndexes.size());
    for (int k = 0; k < m_layoutIndexes.size(); ++k) {
        const int row = m_ds->rowOfRecord(m_layoutRecords[k]);
        // A record that is no longer visible maps to an invalid index, which drops that persistent
        // index.
        moved.append(row >= 0 ? index(row, m_layoutIndexes[k].column()) : QModelIndex());
    }
    changePersistentIndexList(m_layoutIndexes, moved);
    m_layoutIndexes.clear();
    m_layoutRecords.clear();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DatasetModel::onRowChanged(int row) {
    if (m_columns.isEmpty() || row < 0 || row >= rowCount()) return;
    // The whole row is reported as changed, across every column.
    Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

// When a field is shown or hidden, beginResetModel must see the old layout. So m_columns is
// swapped back to the old list for that call and to the new one before endResetModel. Otherwise
// only that field's header and its cells are refreshed, and a hidden field emits nothing.
void DatasetModel::onFieldChanged(int field) {
    QVector<int> old = m_columns;
    computeColumns();
    if (m_columns != old) {
        // A field was shown or hidden: the columns are laid out again.
        std::swap(m_columns, old);
        beginResetModel();
        std::swap(m_columns, old);
        endResetModel();
        return;
    }
    const int col = columnOfField(field);
    if (col < 0) return;
    Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col));
}

void DatasetModel::onSelectionChanged() {
    if (rowCount() == 0 || m_columns.isEmpty()) return;
    // The dataset does not say which rows changed, so every cell is reported, limited to
    // SelectedRole.
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, int(m_columns.size()) - 1), {SelectedRole});
}

}  // namespace arap
