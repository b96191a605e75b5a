#pragma once
// DatasetModel: a ClientDataSet seen through Qt's model/view, for grids.
//
// Rows are the dataset's visible rows (filtered, in sort order); row r is dataset row r. Columns are
// the visible fields in field order (ColumnMode::VisibleFields, the default) or every field
// (ColumnMode::AllFields, for a grid that hides columns itself); fieldIndex(column) and
// columnOfField(...) map between the two. Showing or hiding a field resets the model's columns.
//
// Roles: DisplayRole is the field's display text (its display format applied); EditRole is the
// plain text (no format) so that editors are line edits; TextAlignmentRole puts numbers on the
// right; ValueRole and RawValueRole give the value in user and stored form (see ClientDataSet),
// RecordRole the record handle, SelectedRole whether the row is in the dataset's selection list.
// Horizontal header: DisplayRole the display label, FieldNameRole the field name, DisplayWidthRole
// the width in characters, FieldIndexRole the field's index.
//
// setData(EditRole) writes through the dataset: it moves the cursor to the row, edits, sets the value
// and posts. A refused post (a text that is not a number in a numeric field ...) puts the row back
// as it was and answers false; the dataset's errorString() says why. When the dataset was already
// inserting or editing that row, the value joins that edit and is posted with it.
// sort(column, order) sorts the dataset locally by the column's field.

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

namespace arap {

class ClientDataSet;
class Field;

// Qt table model over a ClientDataSet: its visible rows, one column per (visible) field.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ValueRole = Qt::UserRole + 1,
        RawValueRole,
        RecordRole,
        SelectedRole,
        FieldNameRole,
        FieldIndexRole,
        DisplayWidthRole,
    };
    enum class ColumnMode { VisibleFields, AllFields };

    explicit DatasetModel(ClientDataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~DatasetModel() override;

    void setDataSet(ClientDataSet* dataSet);
    ClientDataSet* dataSet() const { return m_ds; }

    void setColumnMode(ColumnMode mode);
    ColumnMode columnMode() const { return m_mode; }
    // A read-only model offers no editable cells (the dataset itself is left as it is).
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    int fieldIndex(int column) const;               // -1 when out of range
    int columnOfField(int fieldIndex) const;        // -1 when hidden
    int columnOfField(const QString& name) const;   // -1 when absent or hidden
    Field* fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void connectDataSet();
    void computeColumns();
    void onAboutToReset();
    void onReset();
    void onLayoutAboutToChange();
    void onLayoutChanged();
    void onRowChanged(int row);
    void onFieldChanged(int field);
    void onSelectionChanged();

    QPointer<ClientDataSet> m_ds;
    ColumnMode m_mode = ColumnMode::VisibleFields;
    bool m_readOnly = false;
    bool m_resetting = false;
    QVector<int> m_columns;  // column -> field index
    QModelIndexList m_layoutIndexes;
    QVector<int> m_layoutRecords;
};

}  // namespace arap
