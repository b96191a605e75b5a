#pragma once
// ClientDataSet: the in-memory table of rows every voucher window loads, filters, locates and edits.
//
// Words used below:
//   row     a position among the visible rows (filtered, in sort order), 0-based; what grids show.
//   record  a handle (int) on one stored row whatever the filter and sort; the record filter
//           callback and the record... accessors take it; recordAt(row) gives it for a row.
//   recNo   the 1-based position of the cursor among the visible rows (0 when empty).
//
// Values come in two forms. The stored form is what data packets carry (currency as qint64
// ten-thousandths). The user form, given by value() and taken by setValue(), has currency as a
// double in whole units; integers as qint64, floats as double, dates as QDate, date-times as
// QDateTime, booleans as bool, texts as QString. A null is an invalid QVariant.
//
// Errors: operations that can be refused (post, filter text, loading a packet into declared fields,
// editing a read-only dataset ...) return false and leave a message in errorString(). Naming a field
// that does not exist (or an index out of range) is a programming error and throws DataSetError,
// the way "Field 'x' not found" stops a statement.

#include "core/ClientDataSetRows.h"
#include "core/DataPacket.h"
#include "core/NumberPicture.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace arap {

class ClientDataSet;
class FilterProgram;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// The definition of a field a window declares itself: name, type and (text only) size.
using FieldDef = PacketColumn;

// A programming error against a dataset: an unknown field name or a field index out of range.
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// A field named or numbered: ds.value("mny"), ds.value(3). Names are matched without regard to case.
class FieldRef {
public:
    FieldRef(int index) : m_index(index) {}
    FieldRef(const QString& name) : m_name(name), m_byName(true) {}
    FieldRef(const char* name) : m_name(QString::fromUtf8(name)), m_byName(true) {}
    FieldRef(QLatin1String name) : m_name(name), m_byName(true) {}

private:
    friend class ClientDataSet;
    int m_index = -1;
    QString m_name;
    bool m_byName = false;
};

// A token for one record that stays valid across filter changes and sorts while the record exists.
class Bookmark {
public:
    Bookmark() = default;
    bool isNull() const { return m_serial == 0; }
    friend bool operator==(const Bookmark&, const Bookmark&) = default;

private:
    friend class ClientDataSet;
    Bookmark(quint64 serial, int rec) : m_serial(serial), m_rec(rec) {}
    quint64 m_serial = 0;
    int m_rec = -1;
};

// One column of a dataset: its name and type, and how grids show it (title, width, format).
class Field {
public:
    const QString& name() const { return m_name; }
    FieldType type() const { return m_type; }
    int size() const { return m_size; }  // texts: characters kept (0 = unbounded)
    int index() const { return m_index; }
    bool isNumeric() const;

    // The column title; the field name until set.
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label);
    // Width in characters (texts default to their size, capped at 40).
    int displayWidth() const { return m_width; }
    void setDisplayWidth(int chars);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // A read-only field refuses setValue (the dataset's rows stay editable otherwise).
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Numbers: a picture like "0.00" or "#,##0.00" ("0" a digit always shown, "#" a digit shown when
    // significant, "," thousands grouping, ";" separates the negative and zero forms; halves are
    // rounded away from zero, exactly for currency). Dates and date-times: "yyyy-mm-dd hh:nn:ss" style
    // ("mm" after an hour means minutes, "nn" minutes too). Booleans: "yes;no" texts. Empty: the plain
    // text of asString.
    const QString& displayFormat() const { return m_format; }
    void setDisplayFormat(const QString& format);

    // The text a grid shows for a value of this field in its stored form (empty for null).
    QString displayText(const QVariant& stored) const;
    // The plain text of a value in its stored form: numbers without format ("12.5"), dates
    // "yyyy-MM-dd", date-times "yyyy-MM-dd hh:mm:ss", booleans "True"/"False", null "".
    QString plainText(const QVariant& stored) const;

private:
    friend class ClientDataSet;
    Field(ClientDataSet* owner, int index, const FieldDef& def);
    void changed();

    ClientDataSet* m_owner;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    QString m_label;
    int m_width;
    bool m_visible = true;
    bool m_readOnly = false;
    QString m_format;
    detail::NumberPicture m_picture;  // numbers
    QString m_dateFormat;             // dates, in Qt's notation
    QStringList m_boolTexts;          // booleans
};

// The rows of one packet stored in a dataset's own form as they are decoded (a RowSink), for the
// dataset to open with once the whole packet has come: a long answer never exists as values. The
// dataset keeps what it had until loadPacket(load), so a load that stops half way (the answer
// failed, the connection dropped) never shows part of a list as if it were all of it.
//   PacketLoad load(ds);
//   const Answer a = client.call(op, args, timeout, &load);
//   if (a.ok) ds.loadPacket(load, ClientDataSet::ClearFilter);   // else the rows are dropped
// The fields are those the dataset would take (declared, or the packet's columns); declaring
// other fields before loadPacket(load) makes it refuse the load.
class PacketLoad : public RowSink {
public:
    explicit PacketLoad(const ClientDataSet& target);
    void columns(const QVector<PacketColumn>& columns) override;
    void row(const PacketRow& values) override;
    int rowCount() const { return m_rows.rowCount(); }

private:
    friend class ClientDataSet;
    const ClientDataSet& m_target;
    QVector<PacketColumn> m_columns;  // the packet's
    QVector<FieldDef> m_fields;       // the fields the rows are stored for
    QVector<int> m_map;               // the packet column of each field
    bool m_identity = true;
    bool m_declared = false;          // the dataset's fields were declared when the columns came
    QString m_refusal;                // why the dataset cannot take this packet ("" = it can)
    detail::RowStore m_rows;
};

// The in-memory table: typed fields, rows, a cursor, filters, sorting, editing and a selection list.
class ClientDataSet : public QObject {
    Q_OBJECT
public:
    // Record filter: true keeps the record. It runs when filtering is on, after the filter text.
    using RecordFilter = std::function<bool(const ClientDataSet&, int rec)>;

    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    // ---- fields ------------------------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int index);  // throws DataSetError when out of range
    const Field* field(int index) const;
    Field* fieldByName(const QString& name);  // nullptr when absent
    const Field* fieldByName(const QString& name) const;
    int fieldIndex(const QString& name) const;  // -1 when absent
    QStringList fieldNames() const;
    QVector<FieldDef> fieldDefs() const;

    // Declared fields: the window names its fields; they (and the titles, widths and formats set on
    // them) stay across loads. loadPacket then takes the packet's columns of those names (any
    // order, other columns ignored, a missing one refuses the load) and converts values to the
    // declared types. Declaring closes an open dataset. An empty list goes back to taking the
    // fields from each packet.
    void defineFields(const QVector<FieldDef>& defs);
    bool hasDeclaredFields() const { return m_declared; }
    // Opens the dataset empty with its current fields (declared, or those of the last packet).
    bool createDataSet();

    // ---- opening -----------------------------------------------------------------------------
    // Replaces the rows (and, without declared fields, the fields with fresh titles and formats)
    // with the packet's; the cursor goes to the first row; the selection is emptied; one reset, one
    // afterOpen, one afterScroll. The record filter always stays. KeepFilter keeps the filter text and
    // filtered state; ClearFilter clears the text and switches filtering off in the same step, which
    // is what OpenSQL asks for (every row of the new packet shows). A kept filter text that no longer
    // fits the new fields is dropped (errorString says why). Currency cells are taken as qint64
    // ten-thousandths; other integers, doubles and texts as whole units. Values are converted to
    // their field's type where they are not already (a value that does not convert is kept as is).
    enum LoadMode { KeepFilter, ClearFilter };
    bool loadPacket(const ResultSet& rs, LoadMode mode = KeepFilter);
    bool loadPacket(ResultSet&& rs, LoadMode mode = KeepFilter);
    // The same with rows already stored by a PacketLoad for this dataset; the load is left empty.
    bool loadPacket(PacketLoad& load, LoadMode mode = KeepFilter);
    // Makes this dataset a copy of another: its posted rows (all, in their natural order), fields
    // with titles, widths, visibility and formats (own attributes kept when fields are declared),
    // filter text, filtered state and sort. Not copied: the record filter, the selection, the
    // read-only flag. The cursor goes to the first row; one reset, one afterOpen, one afterScroll.
    void copyFrom(const ClientDataSet& other);
    // The posted rows as a packet: all in natural order, or the visible ones in view order.
    ResultSet toResultSet(bool visibleOnly = false) const;

    void close();          // inactive; rows dropped, fields kept
    void clear();          // inactive; rows, fields and declarations dropped (filter settings kept)
    bool emptyDataSet();   // all rows dropped, still open
    bool isActive() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    // A dataset-wide read-only flag: append, insert, edit and delete are refused.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    QString errorString() const { return m_error; }

    // ---- cursor ------------------------------------------------------------------------------
    // Moving (here, setRow, locate, gotoBookmark) first ends a pending edit: it is posted when a
    // value was set, cancelled when nothing was (an untouched new row goes away). When that post is
    // refused the cursor stays and the call answers false.
    bool first();
    bool last();
    bool next();   // on the last row: eof() becomes true, the cursor stays
    bool prior();  // on the first row: bof() becomes true, the cursor stays
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recNo() const { return m_cur + 1; }  // 1-based; 0 when empty
    bool setRecNo(int recNo);
    int row() const { return m_cur; }  // 0-based; -1 when empty
    bool setRow(int row);
    int recordCount() const { return int(m_view.size()); }  // visible rows
    bool isEmpty() const { return m_view.isEmpty(); }

    // ---- values of the current row (the edit buffer while editing) ----------------------------
    QVariant value(FieldRef f) const;   // user form; null when there is no current row
    QVariant rawValue(FieldRef f) const; // stored form
    QString asString(FieldRef f) const; // plain text; null -> ""
    QString displayText(FieldRef f) const;
    double asDouble(FieldRef f, bool* ok = nullptr) const;       // null -> 0; currency in units
    qint64 asInteger(FieldRef f, bool* ok = nullptr) const;      // null -> 0; fractions rounded
    qint64 asCurrencyRaw(FieldRef f, bool* ok = nullptr) const;  // ten-thousandths; null -> 0
    bool asBoolean(FieldRef f) const;  // "Y", "T", "1", "true", "yes" or a non-zero number
    QDate asDate(FieldRef f) const;
    QDateTime asDateTime(FieldRef f) const;
    bool isNull(FieldRef f) const;

    // ---- records (handles from recordAt, currentRecord or the record filter) ------------------
    int recordAt(int row) const;         // -1 when out of range
    int rowOfRecord(int rec) const;      // -1 when hidden or gone
    int currentRecord() const { return recordAt(m_cur); }
    QVariant recordValue(int rec, FieldRef f) const;
    QVariant recordRawValue(int rec, FieldRef f) const;
    QString recordString(int rec, FieldRef f) const;
    QString recordDisplayText(int rec, FieldRef f) const;
    double recordDouble(int rec, FieldRef f, bool* ok = nullptr) const;
    qint64 recordCurrencyRaw(int rec, FieldRef f, bool* ok = nullptr) const;
    bool recordIsNull(int rec, FieldRef f) const;

    // ---- locate and bookmarks ----------------------------------------------------------------
    // Searches the visible rows from the first; on a match moves the cursor there. Texts: equal, or
    // beginning with the value with PartialKey; CaseInsensitive for texts. A null value finds a null.
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions options = {});
    Bookmark bookmark() const;  // of the current row; null when empty
    Bookmark bookmarkAt(int row) const;
    bool bookmarkValid(const Bookmark& bm) const;  // the record still exists (visible or not)
    int rowOfBookmark(const Bookmark& bm) const;   // -1 when gone or hidden by the filter
    bool gotoBookmark(const Bookmark& bm);         // false when gone or hidden

    // ---- filtering ---------------------------------------------------------------------------
    // Filter text: comparisons field op value with = <> != < > <= >=, texts in single quotes
    // (compared without regard to case; 'ab*' after = or <> is a prefix match, on any field's plain
    // text), numbers unquoted (a text field against a number compares numerically when its text
    // reads as one), dates as 'yyyy-mm-dd', two fields against each other, "is [not] null" (also
    // "= null", "<> null"), and, or, not, parentheses; a boolean field alone means "= true". Field
    // names may stand in [brackets]. A null satisfies no comparison, as in SQL. A bad text (syntax,
    // unknown field, a value that does not fit the field) is refused: false, errorString names the
    // text and the fault, and the previous filter stays. Changing filters keeps the cursor on its
    // record when it stays visible, else puts it on the first row; a row being edited stays visible.
    QString filter() const { return m_filterText; }
    bool setFilter(const QString& text);
    bool isFiltered() const { return m_filtered; }
    bool setFiltered(bool on);
    void setFilterCallback(RecordFilter callback);  // takes effect at once when filtering is on
    RecordFilter filterCallback() const { return m_callback; }
    bool refilter();  // applies the filters again (after the record filter's inputs changed)
    // Whether a record passes the filter text and the record filter (filtering on or not).
    bool recordPassesFilter(int rec) const;

    // ---- sorting (local) ---------------------------------------------------------------------
    // Stable sort of the visible rows by one field; nulls first when ascending, last when descending;
    // texts without regard to case (by character code, no collation). The cursor stays on its record
    // (no afterScroll). The sort is kept by field name across loads. An empty name goes back to the
    // natural order (load order, with inserted rows where they were inserted).
    bool sortBy(FieldRef f, Qt::SortOrder order = Qt::AscendingOrder);
    bool clearSort();
    QString sortField() const;  // "" when unsorted
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // ---- editing -----------------------------------------------------------------------------
    bool append();  // a new blank row at the end; state Insert
    bool insert();  // a new blank row before the current one; state Insert
    bool edit();    // state Edit on the current row (on an empty dataset: append)
    // Writes the edit buffer into the row. Refused, with the edit kept, when a value set in this
    // edit is not of the field's type (errorString names the field and the text). A posted row that
    // the filter now rejects leaves the view (the cursor takes the row after it); in a sorted
    // dataset it moves to its place in the sort order and the cursor goes with it.
    bool post();
    void cancel();  // drops the edit buffer; a row being inserted disappears
    bool deleteRecord();
    // Sets a field of the edit buffer from its user form (currency in units; a text is converted;
    // an empty text makes a number or date null; a text longer than a text field's size is cut).
    // A value that does not convert is kept as given and refused at post. Refused outside
    // Edit/Insert or on a read-only field.
    bool setValue(FieldRef f, const QVariant& value);
    bool setCurrencyRaw(FieldRef f, qint64 tenThousandths);
    bool isModified() const { return m_modified; }

    // ---- selection list (multi-select grids) ------------------------------------------------
    void setSelected(const Bookmark& bm, bool selected);
    void setRowSelected(int row, bool selected);
    bool isSelected(const Bookmark& bm) const;
    bool isRowSelected(int row) const;
    bool isRecordSelected(int rec) const;
    void selectAll();        // visible rows not yet selected join the list in view order
    void invertSelection();  // visible rows flip; newly selected ones join in view order
    void clearSelection();
    QVector<Bookmark> selectedBookmarks() const;  // in the order they were selected
    int selectedCount() const { return int(m_selection.size()); }
    QStringList selectedStrings(FieldRef f) const;  // plain texts of the selected rows, in order

    // ---- aggregates over the visible rows ----------------------------------------------------
    double sum(FieldRef f) const;      // currency summed exactly, then in units
    qint64 sumRaw(FieldRef f) const;   // in ten-thousandths (currency exact)
    int countNotNull(FieldRef f) const;

    // ---- controls ----------------------------------------------------------------------------
    // While disabled, views get no row-level signals; enabling again sends one reset and one
    // cursorMoved. afterScroll, afterOpen and stateChanged still come (windows rely on them).
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // All signals are emitted synchronously, once per change. To keep a handler from running during
    // a refresh, disconnect it (and connect again after): never blockSignals()/QSignalBlocker on a
    // dataset that a DatasetModel shows, which would leave the model out of step.
Q_SIGNALS:
    void afterOpen();                    // rows loaded, copied or created
    void afterScroll();                  // the cursor is on another record (or none)
    void stateChanged(arap::DataSetState state);
    // For views (DatasetModel), each pair around the change:
    void aboutToReset();
    void rowsReset();                    // rows, fields, filter or everything changed
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void layoutAboutToChange();
    void layoutChanged();                // same rows, another order
    void dataChanged(int row);           // values of that row changed (post, edit buffer)
    void fieldChanged(int field);        // a field's title, width, visibility or format changed
    void cursorMoved(int row);           // the current row's position changed
    void selectionChanged();

private:
    friend class Field;
    friend class FilterProgram;
    friend class PacketLoad;
    struct Rec {
        quint64 serial = 0;
        bool deleted = false;
        bool selected = false;
    };
    struct Snapshot {
        quint64 serial;
        int row;
    };

    int resolve(const FieldRef& f) const;
    void setFields(const QVector<FieldDef>& defs);
    // Opens with the rows of a load (none: empty); from: a dataset copied.
    bool openWith(PacketLoad* load, const ClientDataSet* from, bool sameLayout, bool clearFilter);
    bool unselect(int rec);  // true when it was selected
    void dropRows();
    void discardEdit();
    QVariant cell(int rec, int field) const;
    bool recordValid(int rec) const { return rec >= 0 && rec < int(m_recs.size()) && !m_recs[size_t(rec)].deleted; }
    bool passes(int rec) const;
    QVector<int> computeView() const;
    void sortRecords(QVector<int>& recs) const;
    void rebuildPositions(int from = 0);
    void insertIntoView(int pos, int rec);
    void removeFromView(int pos);
    bool rebuildFiltered();
    bool recompileFilter();
    bool checkBrowseMode();
    bool checkWritable();
    bool addRecord(bool atEnd);
    Snapshot snapshot() const;
    void notifyCursor(const Snapshot& before);
    void notifyCursorMoved();
    void moveTo(int row);
    void setState(DataSetState s);
    bool refuse(const QString& message);
    // Signals for views: quiet() is true while controls are disabled (a reset is then owed).
    bool quiet();
    void beginReset();
    void endReset();
    void fieldAttributeChanged(int index);

    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex;  // lower-case name -> index
    bool m_declared = false;

    std::vector<Rec> m_recs;      // one per stored row: its serial and flags
    detail::RowStore m_rows;      // the values, row for row with m_recs
    QVector<int> m_natural;  // live records in natural order
    QVector<int> m_view;     // visible records in view order
    QVector<int> m_pos;      // record -> row, -1 when hidden
    quint64 m_nextSerial = 1;

    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;
    DataSetState m_state = DataSetState::Inactive;
    bool m_readOnly = false;
    QString m_error;

    // editing
    int m_editRec = -1;
    PacketRow m_buffer;
    QVector<QString> m_bad;  // per field: why the buffer value is refused ("" = fine)
    Bookmark m_beforeInsert;  // the current row when a row was inserted; cancel goes back to it
    bool m_modified = false;

    // filtering and sorting
    QString m_filterText;
    std::shared_ptr<FilterProgram> m_program;
    bool m_filtered = false;
    RecordFilter m_callback;
    int m_sortField = -1;
    QString m_sortName;  // kept by name across loads
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    QVector<Bookmark> m_selection;

    int m_disabled = 0;
    bool m_owedReset = false;
};

}  // namespace arap

Q_DECLARE_OPERATORS_FOR_FLAGS(arap::LocateOptions)
