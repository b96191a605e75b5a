// ClientDataSet: rows, cursor, filters, sorting, editing and the selection list.

#include "core/ClientDataSet.h"

#include "core/DataSetValues.h"
#include "core/FilterProgram.h"
#include "core/Money.h"
#include "core/NumberPicture.h"

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cmath>
#include <limits>

namespace arap {

using namespace detail;

// The message is kept as the exception's what() text, converted with QString::toStdString.
DataSetError::DataSetError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// An invalid QVariant, which this file treats as a null cell.
const QVariant kNull;
// Rows from which a load gives the memory of its packet back at once.
constexpr int kLargeLoad = 20000;

// The default display width in characters. Sized text is capped at 40, so size 8 gives 8 and size
// 100 gives 40; unsized text gives 20.
int defaultWidth(FieldType t, int size) {
    switch (t) {
    case FieldType::Text: return size > 0 ? qMin(size, 40) : 20;
    case FieldType::SmallInt: return 6;
    case FieldType::Integer: return 11;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Date: return 10;
    case FieldType::DateTime: return 19;
    case FieldType::Boolean: return 5;
    }
    return 10;
}

}  // namespace

// ================================================================================================
// Field

Field::Field(ClientDataSet* owner, int index, const FieldDef& def)
    : m_owner(owner), m_index(index), m_name(def.name), m_type(def.type), m_size(def.size),
      m_width(defaultWidth(def.type, def.size)) {}

bool Field::isNumeric() const { return isNumericType(m_type); }

// Every attribute setter returns early when the value is unchanged, so only real changes reach the
// owner, which emits fieldChanged unless signals are held back.
void Field::changed() {
    if (m_owner) m_owner->fieldAttributeChanged(m_index);
}

void Field::setDisplayLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    changed();
}

void Field::setDisplayWidth(int chars) {
    if (chars == m_width) return;
    m_width = chars;
    changed();
}

void Field::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    changed();
}

void Field::setReadOnly(bool readOnly) {
    if (readOnly == m_readOnly) return;
    m_readOnly = readOnly;
    changed();
}

// All three parsed forms are reset first, so only the one matching the field's type is set, and an
// empty format clears them all. For Boolean, "Yes;No" gives "Yes" for true and "No" for false.
void Field::setDisplayFormat(const QString& format) {
    if (format == m_format) return;
    m_format = format;
    m_picture = detail::NumberPicture();
    m_dateFormat.clear();
    m_boolTexts.clear();
    if (!format.isEmpty()) {
        if (isNumeric()) m_picture = parsePicture(format);
        else if (m_type == FieldType::Date || m_type == FieldType::DateTime) m_dateFormat = qtDateFormat(format);
        else if (m_type == FieldType::Boolean) m_boolTexts = format.split(QLatin1Char(';'));
    }
    changed();
}

QString Field::plainText(const QVariant& v) const {
    if (!v.isValid()) return QString();
    // A value not in the field's stored form (for example, one kept as typed after a failed
    // conversion) is shown through textOfAny instead of the typed branches below.
    if (!isCanonical(m_type, v)) return textOfAny(v);
    switch (m_type) {
    case FieldType::Text: return strOf(v);
    case FieldType::SmallInt:
    case FieldType::Integer: return QString::number(i64Of(v));
    case FieldType::Float: return QString::number(dblOf(v), 'g', 15);
    // Currency is stored as a raw integer scaled by Money; Money renders it as a SQL literal.
    case FieldType::Currency: return Money::fromRaw(i64Of(v)).toSqlLiteral();
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Boolean: return textOfAny(v);
    }
    return QString();
}

QString Field::displayText(const QVariant& v) const {
    if (!v.isValid()) return QString();
    // The order is: number picture, then date format, then boolean texts. If formatNumber returns
    // a null string, the plain text is used instead.
    if (m_picture.valid && isCanonical(m_type, v)) {
        const QString s = formatNumber(m_picture, m_type, v);
        if (!s.isNull()) return s;
    } else if (!m_dateFormat.isEmpty() && isCanonical(m_type, v)) {
        return m_type == FieldType::Date ? v.toDate().toString(m_dateFormat) : v.toDateTime().toString(m_dateFormat);
    } else if (!m_boolTexts.isEmpty() && v.typeId() == QMetaType::Bool) {
        // With a format that has no ';', false maps to value(1), which is an empty string.
        return v.toBool() ? m_boolTexts.value(0) : m_boolTexts.value(1);
    }
    return plainText(v);
}

// ================================================================================================
// ClientDataSet

ClientDataSet::ClientDataSet(QObject* parent) : QObject(parent) {}

ClientDataSet::~ClientDataSet() = default;

// ---- fields ------------------------------------------------------------------------------------

Field* ClientDataSet::field(int index) {
    // A bad index throws instead of refusing, unlike most calls below, which return false and set
    // the error text.
    if (index < 0 || index >= fieldCount()) throw DataSetError(QStringLiteral("Field index %1 out of range").arg(index));
    return m_fields[size_t(index)].get();
}

// The const overloads share the non-const lookup; that lookup does not modify the set.
const Field* ClientDataSet::field(int index) const { return const_cast<ClientDataSet*>(this)->field(index); }

Field* ClientDataSet::fieldByName(const QString& name) {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

const Field* ClientDataSet::fieldByName(const QString& name) const {
    return const_cast<ClientDataSet*>(this)->fieldByName(name);
}

// Names are matched case-insensitively through the lowercased keys stored by setFields.
int ClientDataSet::fieldIndex(const QString& name) const { return m_fieldIndex.value(name.toLower(), -1); }

QStringList ClientDataSet::fieldNames() const {
    QStringList names;
    for (const auto& f : m_fields) names << f->name();
    return names;
}

QVector<FieldDef> ClientDataSet::fieldDefs() const {
    QVector<FieldDef> defs;
    for (const auto& f : m_fields) defs.append({f->name(), f->type(), f->size()});
    return defs;
}

// Throws when the name or index does not resolve. Because of this, value(), asString() and the
// others throw for an unknown field, whereas fieldByName returns null.
int ClientDataSet::resolve(const FieldRef& f) const {
    if (f.m_byName) {
        const int i = fieldIndex(f.m_name);
        if (i < 0) throw DataSetError(QStringLiteral("Field '%1' not found").arg(f.m_name));
        return i;
    }
    if (f.m_index < 0 || f.m_index >= fieldCount())
        throw DataSetError(QStringLiteral("Field index %1 out of range").arg(f.m_index));
    return f.m_index;
}

// The row store and the Field objects are rebuilt from the same defs, so field i is always column
// i of the store.
void ClientDataSet::setFields(const QVector<FieldDef>& defs) {
    m_rows.setFields(defs);
    m_fields.clear();
    m_fieldIndex.clear();
    for (int i = 0; i < defs.size(); ++i) {
        m_fields.push_back(std::unique_ptr<Field>(new Field(this, i, defs[i])));
        const QString key = defs[i].name.toLower();
        if (!m_fieldIndex.contains(key)) m_fieldIndex.insert(key, i);  // the first of equal names wins
    }
}

// Declared fields fix the layout, and later loads are mapped onto them by name; an empty list
// removes the declaration. m_sortName and m_filterText survive, and the next open resolves or
// compiles them again. The set is left Inactive, and signals go out only if it was open.
void ClientDataSet::defineFields(const QVector<FieldDef>& defs) {
    beginReset();
    discardEdit();
    dropRows();
    setFields(defs);
    m_declared = !defs.isEmpty();
    m_program.reset();
    m_sortField = -1;
    const bool wasActive = isActive();
    m_state = DataSetState::Inactive;
    endReset();
    if (wasActive) Q_EMIT stateChanged(m_state);
    if (wasActive) notifyCursorMoved();
}

void ClientDataSet::fieldAttributeChanged(int index) {
    if (!quiet()) Q_EMIT fieldChanged(index);
}

// ---- opening -----------------------------------------------------------------------------------

bool ClientDataSet::createDataSet() {
    // sameLayout keeps the current fields even when they are not declared, so this opens an empty
    // set with exactly those fields.
    if (m_fields.empty()) return refuse(QStringLiteral("Cannot create a dataset without fields"));
    return openWith(nullptr, nullptr, /*sameLayout=*/true, false);
}

// ---- a packet's rows stored as they come ---------------------------------------------------------

PacketLoad::PacketLoad(const ClientDataSet& target) : m_target(target) {
    // Mapping an empty column list means a load with no columns call still yields a consistent,
    // empty packet.
    columns({});  // an answer without a packet loads as an empty one
}

// In the declared case, each declared field takes the first packet column with the same name,
// ignoring case. The first missing field records a refusal and ends the mapping. Identity means
// field f reads column f and both counts match. For example, declared (a, b) with packet (b, a)
// gives map [1, 0] and no identity. Without a declaration, the packet's columns become the fields.
void PacketLoad::columns(const QVector<PacketColumn>& columns) {
    m_columns = columns;
    m_map.clear();
    m_identity = true;
    m_refusal.clear();
    m_declared = m_target.m_declared;
    if (m_declared) {
        // Which packet column feeds each declared field.
        m_fields = m_target.fieldDefs();
        m_map.resize(m_fields.size());
        for (int f = 0; f < m_fields.size(); ++f) {
            int c = -1;
            for (int i = 0; i < columns.size() && c < 0; ++i)
                if (columns[i].name.compare(m_fields[f].name, Qt::CaseInsensitive) == 0) c = i;
            if (c < 0) {
                m_refusal = QStringLiteral("Field '%1' not found in the data packet").arg(m_fields[f].name);
                break;
            }
            m_map[f] = c;
            if (c != f) m_identity = false;
        }
        if (columns.size() != m_fields.size()) m_identity = false;
    } else {
        m_fields = columns;
    }
    m_rows.setFields(m_fields);
    m_rows.beginLoad();
}

void PacketLoad::row(const PacketRow& src) {
    // The refusal itself is reported by openWith.
    if (!m_refusal.isEmpty()) return;  // refused at the end; the rest of the answer is still read
    const int row = m_rows.appendRow();
    const int nf = int(m_fields.size());
    for (int f = 0; f < nf; ++f) {
        const int c = m_identity ? f : m_map[f];
        // A short packet row leaves its trailing fields null, and an invalid value also stays
        // null.
        if (c >= src.size()) continue;
        const QVariant& v = src[c];
        if (!v.isValid()) continue;
        const FieldDef& fd = m_fields[f];
        if (isCanonical(fd.type, v)) {
            m_rows.set(row, f, v);
            continue;
        }
        // Converted to the field's stored form; one that does not convert is kept as it is.
        QVariant out;
        QString err;
        m_rows.set(row, f, convertValue(fd.type, fd.size, fd.name, v, true, &out, &err) ? out : v);
    }
}

// This overload works from a const packet, so its rows stay alive alongside the store.
bool ClientDataSet::loadPacket(const ResultSet& rs, LoadMode mode) {
    PacketLoad load(*this);
    load.columns(rs.columns);
    for (const PacketRow& r : rs.rows) load.row(r);
    return loadPacket(load, mode);
}

bool ClientDataSet::loadPacket(ResultSet&& rs, LoadMode mode) {
    PacketLoad load(*this);
    load.columns(rs.columns);
    // Rows held by nobody else are let go of as they are stored: a long list never needs its
    // packet and its compact rows in memory at once.
    const bool release = rs.rows.isDetached();
    for (qsizetype r = 0; r < rs.rows.size(); ++r) {
        load.row(std::as_const(rs.rows)[r]);
        if (release) rs.rows[r] = PacketRow();
    }
    rs.rows.clear();
    return loadPacket(load, mode);
}

// ClearFilter drops the filter text and turns filtering off before the rows are shown.
bool ClientDataSet::loadPacket(PacketLoad& load, LoadMode mode) {
    return openWith(&load, nullptr, false, mode == ClearFilter);
}

// Rows are copied in natural order, not in view order, and a pending unposted insert is skipped.
// Passing `other` to openWith carries over its field attributes, filter and sort.
void ClientDataSet::copyFrom(const ClientDataSet& other) {
    if (&other == this) return;
    PacketLoad load(*this);
    load.columns(other.fieldDefs());
    const int pending = other.m_state == DataSetState::Insert ? other.m_editRec : -1;
    for (int rec : other.m_natural)
        if (rec != pending) load.row(other.m_rows.row(rec));
    openWith(&load, &other, false, false);
}

ResultSet ClientDataSet::toResultSet(bool visibleOnly) const {
    ResultSet rs;
    rs.columns = fieldDefs();
    // visibleOnly takes the filtered and sorted view; otherwise every live record is taken, in
    // natural order.
    const QVector<int>& order = visibleOnly ? m_view : m_natural;
    rs.rows.reserve(order.size());
    const int pending = m_state == DataSetState::Insert ? m_editRec : -1;
    for (int rec : order) {
        if (rec == pending) continue;
        rs.rows.append(m_rows.row(rec));
    }
    return rs;
}

bool ClientDataSet::openWith(PacketLoad* load, const ClientDataSet* from, bool sameLayout, bool clearFilter) {
    if (load) {
        // The load must have been made for this set, with no refusal, and the declaration must not
        // have changed since the load captured it. Otherwise the column map would no longer fit
        // the fields.
        if (&load->m_target != this) return refuse(QStringLiteral("The rows were loaded for another dataset"));
        if (!load->m_refusal.isEmpty()) return refuse(load->m_refusal);
        if (load->m_declared != m_declared || (m_declared && load->m_fields != fieldDefs()))
            return refuse(QStringLiteral("The fields were declared again while the rows were loading"));
    }

    const bool wasActive = isActive();
    beginReset();
    discardEdit();
    dropRows();
    // Fields that are not declared are replaced by the packet's columns. Attributes from `from`
    // are copied by position, up to the shorter field count.
    if (!m_declared && !sameLayout) {
        setFields(load ? load->m_columns : QVector<PacketColumn>());
        if (from) {
            for (int f = 0; f < fieldCount() && f < from->fieldCount(); ++f) {
                Field& mine = *m_fields[size_t(f)];
                const Field& theirs = *from->m_fields[size_t(f)];
                mine.m_label = theirs.m_label;
                mine.m_width = theirs.m_width;
                mine.m_visible = theirs.m_visible;
                mine.m_readOnly = theirs.m_readOnly;
                mine.m_format = theirs.m_format;
                mine.m_picture = theirs.m_picture;
                mine.m_dateFormat = theirs.m_dateFormat;
                mine.m_boolTexts = theirs.m_boolTexts;
            }
        }
    }
    if (clearFilter) {
        m_filterText.clear();
        m_filtered = false;
    }
    if (from) {
        m_filterText = from->m_filterText;
        m_filtered = from->m_filtered;
        m_sortName = from->sortField();
        m_sortOrder = from->m_sortOrder;
    }

    int rows = 0;
    if (load) {
        load->m_rows.endLoad();
        // The built store moves in, and the load is left holding an empty store with the same
        // fields.
        m_rows = std::move(load->m_rows);
        load->m_rows = detail::RowStore();
        load->m_rows.setFields(load->m_fields);
        rows = m_rows.rowCount();
    }
    m_recs.resize(size_t(rows));
    // Serials continue from m_nextSerial instead of restarting, so a bookmark taken before this
    // load fails bookmarkValid's serial check against the new records.
    for (int r = 0; r < rows; ++r) m_recs[size_t(r)].serial = m_nextSerial++;
    m_natural.resize(rows);
    for (int r = 0; r < rows; ++r) m_natural[r] = r;
#ifdef __GLIBC__
    // The decoded answer was many small blocks now free: hand their pages back to the system
    // rather than keep them resident for the window's lifetime.
    if (rows >= kLargeLoad) malloc_trim(0);
#endif

    m_error.clear();
    // A filter that no longer compiles against the new fields is dropped and its error kept in
    // m_error, yet the open still succeeds.
    recompileFilter();
    // The sort is kept by name across loads. If the new fields lack that name, the sort is
    // cleared.
    m_sortField = m_sortName.isEmpty() ? -1 : fieldIndex(m_sortName);
    if (m_sortField < 0) m_sortName.clear();
    m_view = computeView();
    rebuildPositions();
    m_cur = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    m_state = DataSetState::Browse;
    endReset();
    // stateChanged is emitted only on the change from closed to open; a reload of an open set
    // emits only the reset and cursor signals.
    if (!wasActive) Q_EMIT stateChanged(m_state);
    notifyCursorMoved();
    Q_EMIT afterOpen();
    Q_EMIT afterScroll();
    return true;
}

void ClientDataSet::dropRows() {
    m_recs.clear();
    m_rows.clear();
    m_natural.clear();
    m_view.clear();
    m_pos.clear();
    m_selection.clear();
    m_cur = -1;
    m_bof = m_eof = true;
}

void ClientDataSet::discardEdit() {
    m_editRec = -1;
    m_buffer.clear();
    m_bad.clear();
    m_modified = false;
}

void ClientDataSet::close() {
    if (!isActive()) return;
    beginReset();
    discardEdit();
    dropRows();
    m_state = DataSetState::Inactive;
    endReset();
    Q_EMIT stateChanged(m_state);
    notifyCursorMoved();
}

void ClientDataSet::clear() {
    close();
    beginReset();
    setFields({});
    m_declared = false;
    m_program.reset();
    m_sortField = -1;
    m_sortName.clear();
    endReset();
}

bool ClientDataSet::emptyDataSet() {
    if (!isActive()) return refuse(QStringLiteral("Dataset not open"));
    const Snapshot before = snapshot();
    const bool wasEditing = m_state != DataSetState::Browse;
    beginReset();
    discardEdit();
    dropRows();
    m_state = DataSetState::Browse;
    endReset();
    if (wasEditing) Q_EMIT stateChanged(m_state);
    notifyCursor(before);
    return true;
}

bool ClientDataSet::refuse(const QString& message) {
    m_error = message;
    return false;
}

// ---- views -------------------------------------------------------------------------------------

QVariant ClientDataSet::cell(int rec, int field) const {
    // The record being edited is read from the edit buffer, so views show values that are not yet
    // posted.
    if (rec == m_editRec && m_editRec >= 0) return field < m_buffer.size() ? m_buffer[field] : kNull;
    return m_rows.get(rec, field);
}

bool ClientDataSet::passes(int rec) const {
    if (m_program && !m_program->eval(*this, rec)) return false;
    if (m_callback && !m_callback(*this, rec)) return false;
    return true;
}

bool ClientDataSet::recordPassesFilter(int rec) const { return recordValid(rec) && passes(rec); }

// A filter applies only when filtering is on and a program or callback exists. The record under
// edit is always kept, even if it fails the filter, until post decides where it goes.
QVector<int> ClientDataSet::computeView() const {
    QVector<int> v;
    v.reserve(m_natural.size());
    const bool filtering = m_filtered && (m_program || m_callback);
    for (int rec : m_natural)
        if (!filtering || rec == m_editRec || passes(rec)) v.append(rec);
    sortRecords(v);
    return v;
}

void ClientDataSet::sortRecords(QVector<int>& recs) const {
    if (m_sortField < 0) return;
    const int f = m_sortField;
    const FieldType t = m_fields[size_t(f)]->type();
    const bool asc = m_sortOrder == Qt::AscendingOrder;
    // Each key read once, then compared.
    std::vector<QVariant> keys(m_recs.size());
    for (int rec : std::as_const(recs)) keys[size_t(rec)] = cell(rec, f);
    std::stable_sort(recs.begin(), recs.end(), [&](int a, int b) {
        const QVariant& x = keys[size_t(a)];
        const QVariant& y = keys[size_t(b)];
        const bool nx = !x.isValid(), ny = !y.isValid();
        // When exactly one side is null: ascending puts the null first (x null gives true),
        // descending puts it last. Two nulls compare equal, and stable_sort keeps their natural
        // order.
        if (nx || ny) return nx != ny && (asc ? nx : ny);  // nulls first ascending, last descending
        const int c = compareStored(t, x, y);
        return asc ? c < 0 : c > 0;
    });
}

// m_pos maps each record to its view row, or -1 when hidden. A nonzero `from` rewrites only the
// tail after an insert or removal; a size mismatch forces a full refill.
void ClientDataSet::rebuildPositions(int from) {
    if (from == 0 || m_pos.size() != int(m_recs.size())) {
        m_pos.fill(-1, int(m_recs.size()));
        from = 0;
    }
    for (int i = from; i < m_view.size(); ++i) m_pos[m_view[i]] = i;
}

void ClientDataSet::insertIntoView(int pos, int rec) {
    if (!quiet()) Q_EMIT rowAboutToBeInserted(pos);
    m_view.insert(pos, rec);
    // A record added by addRecord has grown m_recs, so m_pos is extended before positions are
    // rewritten.
    if (m_pos.size() < int(m_recs.size())) m_pos.resize(int(m_recs.size()), -1);
    rebuildPositions(pos);
    if (!quiet()) Q_EMIT rowInserted(pos);
}

void ClientDataSet::removeFromView(int pos) {
    if (!quiet()) Q_EMIT rowAboutToBeRemoved(pos);
    const int rec = m_view[pos];
    m_view.remove(pos);
    // The removed record is marked hidden, then every later row is renumbered one lower.
    m_pos[rec] = -1;
    rebuildPositions(pos);
    if (!quiet()) Q_EMIT rowRemoved(pos);
}

bool ClientDataSet::rebuildFiltered() {
    if (!isActive()) return true;
    const Snapshot before = snapshot();
    const int curRec = currentRecord();
    beginReset();
    m_view = computeView();
    rebuildPositions();
    // The current record keeps the cursor if it still passes. Otherwise the cursor goes to the
    // first row with bof set.
    const int p = curRec >= 0 ? m_pos[curRec] : -1;
    if (p >= 0) {
        m_cur = p;
    } else {
        m_cur = m_view.isEmpty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.isEmpty();
    }
    endReset();
    notifyCursor(before);
    return true;
}

bool ClientDataSet::recompileFilter() {
    m_program.reset();
    if (m_filterText.trimmed().isEmpty()) return true;
    QString err;
    m_program = FilterProgram::compile(m_filterText, *this, &err);
    if (!m_program) {
        // A filter that no longer compiles is dropped, so the set shows all rows and m_error holds
        // the reason.
        m_filterText.clear();  // no longer fits the fields: dropped rather than hiding every row
        m_error = err;
        return false;
    }
    return true;
}

// ---- signals for views --------------------------------------------------------------------------

bool ClientDataSet::quiet() {
    if (m_disabled == 0) return false;
    if (!m_owedReset) {
        m_owedReset = true;
        Q_EMIT aboutToReset();
    }
    return true;
}

// A reset inside a disabled stretch joins the single owed reset instead of emitting its own pair.
void ClientDataSet::beginReset() {
    if (m_disabled > 0) {
        quiet();
        return;
    }
    Q_EMIT aboutToReset();
}

void ClientDataSet::endReset() {
    if (m_disabled == 0) Q_EMIT rowsReset();
}

void ClientDataSet::disableControls() { ++m_disabled; }

// Calls nest, and only the outermost enable emits anything. It always emits cursorMoved, even when
// no reset was owed.
void ClientDataSet::enableControls() {
    if (m_disabled == 0) return;
    if (--m_disabled > 0) return;
    if (m_owedReset) {
        m_owedReset = false;
        Q_EMIT rowsReset();
    }
    Q_EMIT cursorMoved(m_cur);
}

// ---- cursor ------------------------------------------------------------------------------------

ClientDataSet::Snapshot ClientDataSet::snapshot() const {
    // A record's serial plus the view row; serial 0 stands for no current record.
    const int rec = currentRecord();
    return {rec >= 0 ? m_recs[size_t(rec)].serial : 0, m_cur};
}

void ClientDataSet::notifyCursorMoved() {
    if (m_disabled == 0) Q_EMIT cursorMoved(m_cur);
}

// cursorMoved fires when the row or the record changes, but afterScroll fires only when the record
// changes. An insert above the cursor moves the row without changing the record, so it gives
// cursorMoved alone.
void ClientDataSet::notifyCursor(const Snapshot& before) {
    const Snapshot now = snapshot();
    if (now.row != before.row || now.serial != before.serial) notifyCursorMoved();
    if (now.serial != before.serial) Q_EMIT afterScroll();
}

bool ClientDataSet::checkBrowseMode() {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) return true;
    // A modified edit must post before the cursor moves. If post refuses (a bad field), the move
    // is refused too and the edit stays open.
    if (m_modified) return post();
    cancel();  // nothing was changed: an untouched new row goes away
    return true;
}

void ClientDataSet::moveTo(int row) {
    const Snapshot before = snapshot();
    m_cur = row;
    m_bof = m_eof = false;
    notifyCursor(before);
}

bool ClientDataSet::first() {
    if (!checkBrowseMode()) return false;
    const Snapshot before = snapshot();
    // first sets bof even on an empty set; eof is set only when the view is empty.
    m_cur = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    notifyCursor(before);
    return true;
}

bool ClientDataSet::last() {
    if (!checkBrowseMode()) return false;
    const Snapshot before = snapshot();
    m_cur = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.isEmpty();
    notifyCursor(before);
    return true;
}

bool ClientDataSet::next() {
    if (!checkBrowseMode()) return false;
    if (m_cur + 1 < m_view.size()) moveTo(m_cur + 1);
    else m_eof = true;
    return true;
}

bool ClientDataSet::prior() {
    if (!checkBrowseMode()) return false;
    if (m_cur > 0) moveTo(m_cur - 1);
    else m_bof = true;
    return true;
}

bool ClientDataSet::setRow(int row) {
    if (row < 0 || row >= m_view.size()) return refuse(QStringLiteral("Row %1 out of range").arg(row));
    if (row == m_cur) return true;
    // The record is taken before checkBrowseMode because posting can re-sort or filter rows. The
    // target record is then found again through m_pos, so the move lands on the record that was
    // asked for, not on the old row number.
    const int rec = m_view[row];
    if (!checkBrowseMode()) return false;
    // Posting or cancelling may have moved rows: go to the record that was asked for.
    const int p = recordValid(rec) ? m_pos[rec] : -1;
    if (p < 0) return refuse(QStringLiteral("Row %1 out of range").arg(row));
    moveTo(p);
    return true;
}

// Record numbers are 1-based, so record number 1 is view row 0.
bool ClientDataSet::setRecNo(int recNo) { return setRow(recNo - 1); }

// ---- values ------------------------------------------------------------------------------------

int ClientDataSet::recordAt(int row) const { return row >= 0 && row < m_view.size() ? m_view[row] : -1; }

// The bounds check on m_pos also covers records not yet given a position.
int ClientDataSet::rowOfRecord(int rec) const { return recordValid(rec) && rec < m_pos.size() ? m_pos[rec] : -1; }

QVariant ClientDataSet::recordRawValue(int rec, FieldRef f) const {
    const int i = resolve(f);
    return recordValid(rec) ? cell(rec, i) : QVariant();
}

QVariant ClientDataSet::recordValue(int rec, FieldRef f) const {
    const int i = resolve(f);
    return recordValid(rec) ? userForm(m_fields[size_t(i)]->type(), cell(rec, i)) : QVariant();
}

QString ClientDataSet::recordString(int rec, FieldRef f) const {
    const int i = resolve(f);
    return recordValid(rec) ? m_fields[size_t(i)]->plainText(cell(rec, i)) : QString();
}

QString ClientDataSet::recordDisplayText(int rec, FieldRef f) const {
    const int i = resolve(f);
    return recordValid(rec) ? m_fields[size_t(i)]->displayText(cell(rec, i)) : QString();
}

double ClientDataSet::recordDouble(int rec, FieldRef f, bool* ok) const {
    const int i = resolve(f);
    bool dummy = true;
    // ok always ends set, defaulting to true; a caller that passes null gets the converted value
    // without a status.
    bool* o = ok ? ok : &dummy;
    *o = true;
    return recordValid(rec) ? storedToDouble(m_fields[size_t(i)]->type(), cell(rec, i), o) : 0.0;
}

qint64 ClientDataSet::recordCurrencyRaw(int rec, FieldRef f, bool* ok) const {
    const int i = resolve(f);
    bool dummy = true;
    bool* o = ok ? ok : &dummy;
    *o = true;
    return recordValid(rec) ? storedToRaw(m_fields[size_t(i)]->type(), cell(rec, i), o) : 0;
}

bool ClientDataSet::recordIsNull(int rec, FieldRef f) const {
    const int i = resolve(f);
    return !recordValid(rec) || !cell(rec, i).isValid();
}

QVariant ClientDataSet::value(FieldRef f) const { return recordValue(currentRecord(), f); }
QVariant ClientDataSet::rawValue(FieldRef f) const { return recordRawValue(currentRecord(), f); }
QString ClientDataSet::asString(FieldRef f) const { return recordString(currentRecord(), f); }
QString ClientDataSet::displayText(FieldRef f) const { return recordDisplayText(currentRecord(), f); }
double ClientDataSet::asDouble(FieldRef f, bool* ok) const { return recordDouble(currentRecord(), f, ok); }
qint64 ClientDataSet::asCurrencyRaw(FieldRef f, bool* ok) const { return recordCurrencyRaw(currentRecord(), f, ok); }
bool ClientDataSet::isNull(FieldRef f) const { return recordIsNull(currentRecord(), f); }

qint64 ClientDataSet::asInteger(FieldRef f, bool* ok) const {
    const int i = resolve(f);
    const int rec = currentRecord();
    bool dummy = true;
    bool* o = ok ? ok : &dummy;
    *o = true;
    // Unlike the other getters, this checks only rec >= 0, not recordValid.
    return rec >= 0 ? storedToInteger(m_fields[size_t(i)]->type(), cell(rec, i), o) : 0;
}

bool ClientDataSet::asBoolean(FieldRef f) const {
    const int i = resolve(f);
    const int rec = currentRecord();
    if (rec < 0) return false;
    const QVariant v = cell(rec, i);
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        // For text, a first letter Y, T or 1 means true. Otherwise parseBool decides, and
        // otherwise any number other than zero is true. For example, "yes" is true, "0" falls
        // through to parseBool, and "abc" is false.
        const QString s = strOf(v).trimmed();
        if (s.isEmpty()) return false;
        const QChar c = s[0].toUpper();
        if (c == u'Y' || c == u'T' || c == u'1') return true;
        bool b = false;
        if (parseBool(s, &b)) return b;
        bool ok = false;
        return s.toDouble(&ok) != 0 && ok;
    }
    bool ok = false;
    return storedToDouble(m_fields[size_t(i)]->type(), v, &ok) != 0;
}

QDate ClientDataSet::asDate(FieldRef f) const {
    const QVariant v = rawValue(f);
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString) return parseDate(strOf(v));
    return QDate();
}

QDateTime ClientDataSet::asDateTime(FieldRef f) const {
    const QVariant v = rawValue(f);
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    // A date alone becomes midnight of that day.
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QString) return parseDateTime(strOf(v));
    return QDateTime();
}

// ---- locate and bookmarks ------------------------------------------------------------------------

bool ClientDataSet::locate(const QString& field, const QVariant& value, LocateOptions options) {
    return locate(QStringList{field}, QVariantList{value}, options);
}

// resolve throws for unknown names before any refusal. Keys are converted to the fields' stored
// forms first; a key that does not convert refuses the locate. Text keys are not cut to the field
// size, so a longer search text cannot match a stored prefix by accident. The search runs in view
// order and stops at the first row where every field matches.
bool ClientDataSet::locate(const QStringList& fields, const QVariantList& values, LocateOptions options) {
    if (fields.isEmpty() || fields.size() != values.size())
        return refuse(QStringLiteral("Locate needs one value for each field"));
    QVector<int> idx;
    for (const QString& name : fields) idx.append(resolve(name));
    if (!checkBrowseMode()) return false;
    // The values in the fields' stored forms.
    QVector<QVariant> keys;
    for (int k = 0; k < idx.size(); ++k) {
        const Field& fd = *m_fields[size_t(idx[k])];
        const QVariant& v = values[k];
        if (!v.isValid()) {
            keys.append(QVariant());
        } else if (fd.type() == FieldType::Text) {
            keys.append(textOfAny(v));  // never cut to the field's size
        } else {
            QVariant out;
            QString err;
            if (!convertValue(fd.type(), 0, fd.name(), v, false, &out, &err)) return refuse(err);
            keys.append(out);
        }
    }
    const Qt::CaseSensitivity cs = options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(LocateOption::PartialKey);
    for (int row = 0; row < m_view.size(); ++row) {
        const int rec = m_view[row];
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k) {
            const QVariant c = cell(rec, idx[k]);
            const QVariant& key = keys[k];
            // A null key matches only null cells, and a null cell matches only a null key.
            if (!key.isValid()) all = !c.isValid();
            else if (!c.isValid()) all = false;
            else if (key.typeId() == QMetaType::QString) {
                const QString s = m_fields[size_t(idx[k])]->plainText(c);
                // String keys compare against the cell's plain text. With PartialKey the key only
                // has to be a prefix, so "AB" matches "ABC".
                all = partial ? s.startsWith(strOf(key), cs) : s.compare(strOf(key), cs) == 0;
            } else {
                all = compareStored(m_fields[size_t(idx[k])]->type(), c, key) == 0;
            }
        }
        if (all) {
            if (row != m_cur) moveTo(row);
            else m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

Bookmark ClientDataSet::bookmarkAt(int row) const {
    const int rec = recordAt(row);
    // A bookmark pairs the record number with its serial, so it stops being valid once the set
    // reloads, even if the same record number exists again.
    return rec < 0 ? Bookmark() : Bookmark(m_recs[size_t(rec)].serial, rec);
}

Bookmark ClientDataSet::bookmark() const { return bookmarkAt(m_cur); }

bool ClientDataSet::bookmarkValid(const Bookmark& bm) const {
    return !bm.isNull() && recordValid(bm.m_rec) && m_recs[size_t(bm.m_rec)].serial == bm.m_serial;
}

// A bookmark can be valid yet filtered out; it then has no row, and gotoBookmark refuses.
int ClientDataSet::rowOfBookmark(const Bookmark& bm) const { return bookmarkValid(bm) ? m_pos[bm.m_rec] : -1; }

bool ClientDataSet::gotoBookmark(const Bookmark& bm) {
    if (!bookmarkValid(bm)) return refuse(QStringLiteral("Record not found"));
    if (!checkBrowseMode()) return false;
    const int row = rowOfBookmark(bm);
    if (row < 0) return refuse(QStringLiteral("Record not found"));
    if (row != m_cur) moveTo(row);
    return true;
}

// ---- filtering and sorting -----------------------------------------------------------------------

bool ClientDataSet::setFilter(const QString& text) {
    // The new text is compiled before anything changes, so a bad filter leaves the previous one in
    // force. When filtering is off, the text and program are only stored, ready for
    // setFiltered(true).
    std::shared_ptr<FilterProgram> prog;
    if (!text.trimmed().isEmpty()) {
        QString err;
        prog = FilterProgram::compile(text, *this, &err);
        if (!prog) return refuse(err);
    }
    if (m_filtered && !checkBrowseMode()) return false;
    m_filterText = text;
    m_program = prog;
    return m_filtered ? rebuildFiltered() : true;
}

bool ClientDataSet::setFiltered(bool on) {
    if (on == m_filtered) return true;
    if (!checkBrowseMode()) return false;
    m_filtered = on;
    return rebuildFiltered();
}

// The callback is checked together with the compiled program, and a record must pass both.
void ClientDataSet::setFilterCallback(RecordFilter callback) {
    m_callback = std::move(callback);
    if (m_filtered) rebuildFiltered();
}

bool ClientDataSet::refilter() {
    if (!checkBrowseMode()) return false;
    return rebuildFiltered();
}

QString ClientDataSet::sortField() const { return m_sortField >= 0 ? m_fields[size_t(m_sortField)]->name() : QString(); }

bool ClientDataSet::sortBy(FieldRef f, Qt::SortOrder order) {
    // An empty name clears the sort, while an unknown name throws from resolve. On a closed set
    // the sort is only stored, for the next open.
    const int i = f.m_byName && f.m_name.isEmpty() ? -1 : resolve(f);
    if (!checkBrowseMode()) return false;
    m_sortField = i;
    m_sortName = i >= 0 ? m_fields[size_t(i)]->name() : QString();
    m_sortOrder = order;
    if (!isActive()) return true;
    // Sorted from the natural order, so that equal keys keep it whatever the sort before.
    QVector<int> nv;
    nv.reserve(m_view.size());
    for (int rec : m_natural)
        if (m_pos[rec] >= 0) nv.append(rec);
    sortRecords(nv);
    const Snapshot before = snapshot();
    const int curRec = currentRecord();
    if (!quiet()) Q_EMIT layoutAboutToChange();
    m_view = std::move(nv);
    rebuildPositions();
    // The cursor follows its record to that record's new row.
    if (curRec >= 0) m_cur = m_pos[curRec];
    if (!quiet()) Q_EMIT layoutChanged();
    notifyCursor(before);
    return true;
}

bool ClientDataSet::clearSort() { return sortBy(QString()); }

// ---- editing -----------------------------------------------------------------------------------

void ClientDataSet::setState(DataSetState s) {
    if (s == m_state) return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

bool ClientDataSet::checkWritable() {
    if (!isActive()) return refuse(QStringLiteral("Dataset not open"));
    if (m_readOnly) return refuse(QStringLiteral("Cannot modify a read-only dataset"));
    return true;
}

bool ClientDataSet::addRecord(bool atEnd) {
    if (!checkWritable()) return false;
    if (!checkBrowseMode()) return false;
    const Snapshot before = snapshot();
    // Remembered so that cancelling the insert returns the cursor to the row it was on before.
    m_beforeInsert = bookmark();
    Rec r;
    r.serial = m_nextSerial++;
    m_recs.push_back(r);
    // The new record goes at the end of the store. m_natural and m_view decide where it shows:
    // before the current row for insert, at the end for append (or when there is no current row).
    m_rows.appendRow();
    const int rec = int(m_recs.size()) - 1;
    m_pos.append(-1);
    int natPos = int(m_natural.size());
    int viewPos = int(m_view.size());
    if (!atEnd && m_cur >= 0) {
        natPos = int(m_natural.indexOf(m_view[m_cur]));
        viewPos = m_cur;
    }
    m_natural.insert(natPos, rec);
    m_editRec = rec;
    // The buffer starts all null, with no field errors and not modified. checkBrowseMode will
    // therefore cancel the new row if it is left untouched.
    m_buffer = PacketRow(fieldCount());
    m_bad = QVector<QString>(fieldCount());
    m_modified = false;
    insertIntoView(viewPos, rec);
    m_cur = viewPos;
    m_bof = m_eof = false;
    setState(DataSetState::Insert);
    notifyCursor(before);
    return true;
}

bool ClientDataSet::append() { return addRecord(true); }
bool ClientDataSet::insert() { return addRecord(false); }

bool ClientDataSet::edit() {
    if (!checkWritable()) return false;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) return true;
    // Editing an empty set starts an append instead.
    if (m_view.isEmpty()) return append();
    m_editRec = m_view[m_cur];
    m_buffer = m_rows.row(m_editRec);
    m_bad = QVector<QString>(fieldCount());
    m_modified = false;
    setState(DataSetState::Edit);
    return true;
}

bool ClientDataSet::setValue(FieldRef f, const QVariant& value) {
    const int i = resolve(f);
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return refuse(QStringLiteral("Dataset not in edit or insert mode"));
    // resolve throws for an unknown field before the state is checked.
    const Field& fd = *m_fields[size_t(i)];
    if (fd.isReadOnly()) return refuse(QStringLiteral("Field '%1' cannot be modified").arg(fd.name()));
    QVariant out;
    QString err;
    if (convertValue(fd.type(), fd.size(), fd.name(), value, false, &out, &err)) {
        m_buffer[i] = out;
        m_bad[i].clear();
    } else {
        // The cell still shows the raw value, but post refuses as long as any field has an error.
        m_buffer[i] = value;  // kept as typed; post refuses it
        m_bad[i] = err;
    }
    m_modified = true;
    if (!quiet()) Q_EMIT dataChanged(m_cur);
    return true;
}

bool ClientDataSet::setCurrencyRaw(FieldRef f, qint64 tenThousandths) {
    const int i = resolve(f);
    if (m_fields[size_t(i)]->type() != FieldType::Currency)
        return setValue(i, QVariant(double(tenThousandths) / double(Money::Scale)));
    // Setting null first runs the state and read-only checks and clears an earlier error on the
    // field. The raw integer then replaces the null.
    if (!setValue(i, QVariant()))  // checks state and read-only
        return false;
    m_buffer[i] = QVariant::fromValue<qint64>(tenThousandths);
    if (!quiet()) Q_EMIT dataChanged(m_cur);
    return true;
}

bool ClientDataSet::post() {
    if (m_state == DataSetState::Inactive) return refuse(QStringLiteral("Dataset not open"));
    if (m_state == DataSetState::Browse) return true;
    // The first field with a conversion error refuses the post, and the dataset stays in Edit or
    // Insert.
    for (int f = 0; f < m_bad.size(); ++f)
        if (!m_bad[f].isEmpty()) return refuse(m_bad[f]);
    const int rec = m_editRec;
    m_rows.setRow(rec, m_buffer);
    discardEdit();
    const Snapshot before = snapshot();
    setState(DataSetState::Browse);
    // The record's row is read before the view is recomputed, because computeView can move it.
    const int oldPos = m_pos[rec];
    const bool filtering = m_filtered && (m_program || m_callback);
    // Without an active filter or sort, the posted row cannot move, so only its row is redrawn.
    if (!filtering && m_sortField < 0) {
        if (!quiet()) Q_EMIT dataChanged(oldPos);
        return true;
    }
    // The posted row may leave the filter or move in the sort order.
    QVector<int> nv = computeView();
    const int newPos = int(nv.indexOf(rec));
    QVector<int> restOld = m_view, restNew = nv;
    restOld.remove(oldPos);
    if (newPos >= 0) restNew.remove(newPos);
    // The old and new views are compared with the posted record taken out of both. If anything
    // else differs, the view is rebuilt with a full reset. Otherwise only the posted row leaves
    // the view, stays in place, or moves.
    if (restOld != restNew) {
        // Other rows changed their filter answer too: start over.
        beginReset();
        m_view = std::move(nv);
        rebuildPositions();
        // If the record was filtered out, the cursor stays at its old row, clamped. For example,
        // posting row 4 of 5 so that it leaves the view puts the cursor on row 3... no, on row 4
        // of the remaining 4 rows, clamped to index 3.
        m_cur = newPos >= 0 ? newPos : qMin(oldPos, int(m_view.size()) - 1);
        endReset();
    } else if (newPos < 0) {
        removeFromView(oldPos);
        m_cur = qMin(oldPos, int(m_view.size()) - 1);
    } else if (newPos == oldPos) {
        if (!quiet()) Q_EMIT dataChanged(oldPos);
    } else {
        if (!quiet()) Q_EMIT layoutAboutToChange();
        m_view = std::move(nv);
        rebuildPositions();
        m_cur = newPos;
        if (!quiet()) Q_EMIT layoutChanged();
    }
    // After a post, bof and eof both simply mirror whether the view is empty.
    m_bof = m_view.isEmpty();
    m_eof = m_view.isEmpty();
    notifyCursor(before);
    return true;
}

void ClientDataSet::cancel() {
    // Cancelling an edit throws the buffer away, and the row is redrawn from the stored values.
    if (m_state == DataSetState::Edit) {
        discardEdit();
        setState(DataSetState::Browse);
        if (!quiet()) Q_EMIT dataChanged(m_cur);
        return;
    }
    if (m_state != DataSetState::Insert) return;
    const Snapshot before = snapshot();
    const int rec = m_editRec;
    discardEdit();
    setState(DataSetState::Browse);
    const int pos = m_pos[rec];
    const bool wasSelected = unselect(rec);
    // The cancelled new record is marked deleted and emptied but keeps its slot in m_recs, so
    // other record numbers and their bookmarks stay valid.
    m_recs[size_t(rec)].deleted = true;
    m_rows.clearRow(rec);
    m_natural.removeOne(rec);
    removeFromView(pos);
    if (wasSelected && !quiet()) Q_EMIT selectionChanged();
    const int back = rowOfBookmark(m_beforeInsert);
    // The cursor goes back to the row that was current before the insert. If that row is gone, it
    // goes to the nearest remaining row.
    m_cur = back >= 0 ? back : qMin(pos, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.isEmpty();
    notifyCursor(before);
}

bool ClientDataSet::deleteRecord() {
    if (!checkWritable()) return false;
    // Deleting an unposted new row is the same as cancelling it.
    if (m_state == DataSetState::Insert) {
        cancel();
        return true;
    }
    // An open edit is cancelled first, so its changes are lost, not posted.
    if (m_state == DataSetState::Edit) cancel();
    if (m_view.isEmpty()) return refuse(QStringLiteral("Cannot delete from an empty dataset"));
    const Snapshot before = snapshot();
    const int pos = m_cur;
    const int rec = m_view[pos];
    const bool wasSelected = unselect(rec);
    m_recs[size_t(rec)].deleted = true;
    m_rows.clearRow(rec);
    m_natural.removeOne(rec);
    removeFromView(pos);
    // After a delete, the cursor stays at the same index, clamped to the new last row; it is -1
    // when the view becomes empty.
    m_cur = qMin(pos, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.isEmpty();
    notifyCursor(before);
    if (wasSelected && !quiet()) Q_EMIT selectionChanged();
    return true;
}

// ---- selection ---------------------------------------------------------------------------------

void ClientDataSet::setSelected(const Bookmark& bm, bool selected) {
    if (!bookmarkValid(bm)) return;
    Rec& r = m_recs[size_t(bm.m_rec)];
    if (r.selected == selected) return;
    r.selected = selected;
    // m_selection keeps bookmarks in the order they were selected, and Rec::selected mirrors
    // membership so tests do not scan the list.
    if (selected) m_selection.append(bm);
    else m_selection.removeOne(bm);
    if (!quiet()) Q_EMIT selectionChanged();
}

bool ClientDataSet::unselect(int rec) {
    Rec& r = m_recs[size_t(rec)];
    if (!r.selected) return false;
    r.selected = false;
    m_selection.removeOne(Bookmark(r.serial, rec));
    return true;
}

void ClientDataSet::setRowSelected(int row, bool selected) { setSelected(bookmarkAt(row), selected); }

bool ClientDataSet::isSelected(const Bookmark& bm) const { return bookmarkValid(bm) && m_recs[size_t(bm.m_rec)].selected; }

bool ClientDataSet::isRowSelected(int row) const { return isRecordSelected(recordAt(row)); }

bool ClientDataSet::isRecordSelected(int rec) const { return recordValid(rec) && m_recs[size_t(rec)].selected; }

void ClientDataSet::selectAll() {
    bool changed = false;
    for (int rec : std::as_const(m_view)) {
        Rec& r = m_recs[size_t(rec)];
        if (r.selected) continue;
        r.selected = true;
        m_selection.append(Bookmark(r.serial, rec));
        changed = true;
    }
    if (changed && !quiet()) Q_EMIT selectionChanged();
}

void ClientDataSet::invertSelection() {
    // Only visible records flip. Selected records hidden by the filter keep their selection.
    QVector<int> newly;
    for (int rec : std::as_const(m_view))
        if (!m_recs[size_t(rec)].selected) newly.append(rec);
    QVector<Bookmark> kept;
    for (const Bookmark& bm : std::as_const(m_selection)) {
        if (m_pos[bm.m_rec] >= 0) m_recs[size_t(bm.m_rec)].selected = false;
        else kept.append(bm);  // hidden by the filter: left as it is
    }
    for (int rec : newly) {
        m_recs[size_t(rec)].selected = true;
        kept.append(Bookmark(m_recs[size_t(rec)].serial, rec));
    }
    m_selection = std::move(kept);
    // selectionChanged is emitted whenever the view has rows, even if nothing actually changed.
    if (!m_view.isEmpty() && !quiet()) Q_EMIT selectionChanged();
}

void ClientDataSet::clearSelection() {
    if (m_selection.isEmpty()) return;
    for (const Bookmark& bm : std::as_const(m_selection)) m_recs[size_t(bm.m_rec)].selected = false;
    m_selection.clear();
    if (!quiet()) Q_EMIT selectionChanged();
}

QVector<Bookmark> ClientDataSet::selectedBookmarks() const { return m_selection; }

QStringList ClientDataSet::selectedStrings(FieldRef f) const {
    const int i = resolve(f);
    QStringList out;
    // Strings come in selection order, and bookmarks that are no longer valid are skipped.
    for (const Bookmark& bm : m_selection)
        if (bookmarkValid(bm)) out << m_fields[size_t(i)]->plainText(cell(bm.m_rec, i));
    return out;
}

// ---- aggregates --------------------------------------------------------------------------------

double ClientDataSet::sum(FieldRef f) const {
    const int i = resolve(f);
    const FieldType t = m_fields[size_t(i)]->type();
    // Currency is summed as raw integers and scaled once at the end, so many amounts add up
    // without double rounding drift.
    if (t == FieldType::Currency) return double(sumRaw(i)) / double(Money::Scale);
    double s = 0;
    // Only rows in the view are summed, so the filter applies to the total.
    for (int rec : m_view) {
        bool ok = false;
        s += storedToDouble(t, cell(rec, i), &ok);
    }
    return s;
}

qint64 ClientDataSet::sumRaw(FieldRef f) const {
    const int i = resolve(f);
    const FieldType t = m_fields[size_t(i)]->type();
    qint64 s = 0;
    for (int rec : m_view) {
        bool ok = false;
        s += storedToRaw(t, cell(rec, i), &ok);
    }
    return s;
}

int ClientDataSet::countNotNull(FieldRef f) const {
    const int i = resolve(f);
    int n = 0;
    // Only view rows count, and a cell is counted when its value is not null.
    for (int rec : m_view)
        if (cell(rec, i).isValid()) ++n;
    return n;
}

}  // namespace arap
