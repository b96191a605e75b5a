/*
 * Implements the server's database connection on SQLite and the file-level jobs of creating,
 * upgrading and scripting a database. A query goes through execute: prepare looks the text up in a
 * small cache or compiles it while the authorizer records refusals and writes, then bindParam
 * fills the parameters and step walks the rows. Column types come from typeFromDecl, or from up to
 * kTypeProbeRows held rows, before readCell and writeCells hand values to the sink. The connection
 * tracks its open transaction, the procedure savepoint and the session's temporary tables, and
 * restores the table list when SQLite rolls work back. Work done inside an Internal guard skips
 * the session's refusals and stop checks.
 */
#include "server/sqlite/SqliteBackend.h"

#include "server/sqlite/SqlFunctions.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QRegularExpression>
#include <sqlite3.h>

#include <cctype>
#include <list>

// Schema scripts are compiled into this static library; register them before first use.
static void initSchemaResources() { Q_INIT_RESOURCE(schema); }

namespace arap::server {

namespace {

// Gives the message SQLite keeps for the latest failure on this handle.
QString lastError(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// Maps a declared column type to the packet's field type; false when the type says nothing.
bool typeFromDecl(const char* decl, FieldType* type, int* size) {
    // An expression column or one declared without a type has no decl, so the caller learns its
    // type from rows instead.
    if (!decl || !*decl) return false;
    // Lower-cased so the tests ignore case, and their order decides overlaps: "tinyint" must hit
    // SmallInt before the general "int" test and "datetime" before the exact "date" test.
    const QString d = QString::fromUtf8(decl).toLower();
    *size = 0;
    // Captures the first number after an opening parenthesis, e.g. "varchar(30)" gives 30; only
    // text types use it.
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    if (d.contains(QLatin1String("char")) || d.contains(QLatin1String("text")) || d.contains(QLatin1String("clob")) ||
        d.contains(QLatin1String("uniqueidentifier"))) {
        *type = FieldType::Text;
        auto m = sizeRe.match(d);
        if (m.hasMatch()) *size = m.captured(1).toInt();
        // A uniqueidentifier column always reports 40, whatever its declaration says.
        if (d.contains(QLatin1String("uniqueidentifier"))) *size = 40;
        return true;
    }
    if (d.contains(QLatin1String("money")) || d.contains(QLatin1String("decimal")) || d.contains(QLatin1String("numeric"))) {
        *type = FieldType::Currency;
        return true;
    }
    if (d.contains(QLatin1String("smallint")) || d.contains(QLatin1String("tinyint"))) {
        *type = FieldType::SmallInt;
        return true;
    }
    // Only the bare word "bit" counts, while any type naming "bool" does.
    if (d == QLatin1String("bit") || d.contains(QLatin1String("bool"))) {
        *type = FieldType::Boolean;
        return true;
    }
    // Reached only after the small integer test, so "int", "integer" and "bigint" land here.
    if (d.contains(QLatin1String("int"))) {
        *type = FieldType::Integer;
        return true;
    }
    if (d.contains(QLatin1String("float")) || d.contains(QLatin1String("real")) || d.contains(QLatin1String("double"))) {
        *type = FieldType::Float;
        return true;
    }
    if (d.contains(QLatin1String("datetime")) || d.contains(QLatin1String("timestamp"))) {
        *type = FieldType::DateTime;
        return true;
    }
    if (d == QLatin1String("date")) {
        *type = FieldType::Date;
        return true;
    }
    // Anything else, e.g. "blob", counts as undeclared and is probed from rows.
    return false;
}

// Turns one column of the current row into a QVariant for the packet type, led by the value's
// storage class: SQL NULL always gives an invalid QVariant, and a value that does not fit the type
// falls to the generic conversions at the end.
QVariant readCell(sqlite3_stmt* st, int i, FieldType type) {
    const int storage = sqlite3_column_type(st, i);
    if (storage == SQLITE_NULL) return QVariant();
    switch (type) {
    case FieldType::Currency:
    case FieldType::Float:
        // Numbers stored as text are parsed after trimming, e.g. " 12.5 " gives 12.5; text that
        // does not parse is passed on unchanged as a string.
        if (storage == SQLITE_TEXT) {
            bool ok = false;
            double d = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))).trimmed().toDouble(&ok);
            if (!ok) return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            return d;
        }
        return sqlite3_column_double(st, i);
    case FieldType::SmallInt:
    case FieldType::Integer:
        // A real value in an integer column keeps its fraction rather than being truncated.
        if (storage == SQLITE_FLOAT) return sqlite3_column_double(st, i);
        if (storage == SQLITE_TEXT) break;
        return QVariant::fromValue<qint64>(sqlite3_column_int64(st, i));
    case FieldType::Boolean:
        if (storage == SQLITE_INTEGER) return sqlite3_column_int64(st, i) != 0;
        break;
    case FieldType::DateTime:
    case FieldType::Date: {
        // Any storage is read as text here, so a number in a date column is parsed from its text
        // and, failing that, returned as that text.
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        if (type == FieldType::Date) {
            // Only the first ten characters count, so a stored value with a time part still yields
            // its date.
            QDate dt = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
            if (dt.isValid()) return dt;
        } else {
            QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // A value holding only a date becomes a QDateTime at midnight of that day.
            if (!dt.isValid()) dt = QDateTime::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
            if (dt.isValid()) return dt;
        }
        return s;
    }
    case FieldType::Text:
        break;
    }
    // Non-text columns keep the number kind SQLite stored; text columns get SQLite's text form of
    // the number.
    if (storage == SQLITE_INTEGER && type != FieldType::Text) return QVariant::fromValue<qint64>(sqlite3_column_int64(st, i));
    if (storage == SQLITE_FLOAT && type != FieldType::Text) return sqlite3_column_double(st, i);
    // A blob comes back as raw bytes whatever the packet type.
    if (storage == SQLITE_BLOB)
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    // The length comes from the byte count, so text with embedded zero bytes is not cut short.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

// Binds one value at the 1-based index idx; an invalid or null QVariant becomes SQL NULL, and any
// bind failure throws DbError with SQLite's message.
void bindParam(sqlite3* db, sqlite3_stmt* st, int idx, const QVariant& v) {
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(st, idx);
    } else {
        switch (v.typeId()) {
        // Booleans are stored as 0 or 1.
        case QMetaType::Bool: rc = sqlite3_bind_int(st, idx, v.toBool() ? 1 : 0); break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::LongLong: rc = sqlite3_bind_int64(st, idx, v.toLongLong()); break;
        case QMetaType::ULongLong: rc = sqlite3_bind_int64(st, idx, qint64(v.toULongLong())); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(st, idx, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed
            // at the end of this block.
            rc = sqlite3_bind_blob64(st, idx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            // Dates and date-times go in as the same ISO text that readCell parses back.
            const QByteArray b = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            rc = sqlite3_bind_text64(st, idx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray b = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            rc = sqlite3_bind_text64(st, idx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        // Every other type, strings included, is bound as the text of QVariant::toString.
        default: {
            const QByteArray b = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st, idx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK) throw DbError(lastError(db));
}

// The same values readCell gives, handed over without QVariant where the storage allows.
void writeCells(sqlite3_stmt* st, const QVector<PacketColumn>& cols, CellWriter& cw) {
    cw.beginRow();
    for (int i = 0; i < cols.size(); ++i) {
        const FieldType type = cols[i].type;
        switch (sqlite3_column_type(st, i)) {
        // Each continue skips the readCell fallback after the switch.
        case SQLITE_NULL: cw.nullCell(); continue;
        case SQLITE_TEXT:
            if (type == FieldType::Text) {
                cw.textCell(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                continue;
            }
            break;
        case SQLITE_INTEGER:
            if (type == FieldType::Integer || type == FieldType::SmallInt || type == FieldType::Currency) {
                cw.intCell(sqlite3_column_int64(st, i));
                continue;
            }
            if (type == FieldType::Float) {
                // An integer in a float column is written as a real so the column stays one kind.
                cw.realCell(double(sqlite3_column_int64(st, i)));
                continue;
            }
            break;
        case SQLITE_FLOAT:
            if (type == FieldType::Float || type == FieldType::Currency || type == FieldType::Integer ||
                type == FieldType::SmallInt) {
                cw.realCell(sqlite3_column_double(st, i));
                continue;
            }
            break;
        default: break;
        }
        cw.variantCell(readCell(st, i, type));
    }
    cw.endRow();
}

// Rows kept back to learn the types of columns the statement declares nothing about.
constexpr int kTypeProbeRows = 64;

// The first keyword of a statement (after an EXPLAIN prefix), upper-cased; comments skipped.
QByteArray leadingKeyword(const QByteArray& sql) {
    int i = 0;
    const int n = int(sql.size());
    QByteArray word;
    for (;;) {
        while (i < n && (isspace(uchar(sql[i])) || sql[i] == ';')) ++i;
        // A line comment runs to the newline, which the blank-skipping loop then consumes.
        if (i + 1 < n && sql[i] == '-' && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            continue;
        }
        if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') {
            const int end = sql.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        const int start = i;
        while (i < n && (isalpha(uchar(sql[i])) || sql[i] == '_')) ++i;
        word = sql.mid(start, i - start).toUpper();
        // Each prefix word has already advanced i, so the loop always moves forward and ends.
        if (word == "EXPLAIN" || word == "QUERY" || word == "PLAN") continue;
        return word;
    }
}

// Authorizer action codes that change a database.
bool changesDatabase(int action) {
    switch (action) {
    case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE: case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE: case SQLITE_REINDEX: case SQLITE_ANALYZE:
    case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE:
        return true;
    default: return false;
    }
}

// Owns the sqlite3 handle and every statement in its cache, and closes them in its destructor; a
// handle must be used from one thread at a time since it is opened without a mutex.
class SqliteConnection final : public DbConnection {
public:
    // A guarded connection is a session's: it refuses what a client may not run (see connect()).
    explicit SqliteConnection(sqlite3* db, bool guarded = false, SqliteOptions opts = {}) : m_db(db), m_opts(std::move(opts)) {
        // SQLite calls the authorizer while a statement is prepared, so prepare() reads its
        // findings from m_prep right after sqlite3_prepare_v3 returns.
        if (guarded) sqlite3_set_authorizer(m_db, &SqliteConnection::authorizeCb, this);
        // Installed only when there is something to check; the handler runs about every 1000
        // virtual machine steps, and a nonzero return makes the step fail with SQLITE_INTERRUPT.
        if (m_opts.statementTimeoutMs > 0 || m_opts.stopReason) sqlite3_progress_handler(m_db, 1000, &SqliteConnection::progressCb, this);
    }
    ~SqliteConnection() override {
        // Any open transaction is rolled back and every cached statement finalized before the
        // handle is closed.
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (auto& e : m_cache) sqlite3_finalize(e.st);
        sqlite3_close_v2(m_db);
    }

    // IMMEDIATE takes the write lock at once, so a later write in the transaction cannot fail on a
    // lock upgrade; the temporary table list is saved for rollback.
    void begin() override {
        if (inTransaction()) throw DbError(QStringLiteral("a transaction is already open on this connection"));
        exec("BEGIN IMMEDIATE");
        m_snapshot = false;
        m_open = true;
        m_tempAtBegin = m_temp;
    }
    // A DEFERRED transaction that only reads; execute throws WriteLockNeeded for any statement
    // that would write the main database while it is open.
    void beginSnapshot() override {
        if (inTransaction()) throw DbError(QStringLiteral("a transaction is already open on this connection"));
        exec("BEGIN DEFERRED");
        m_snapshot = true;
        m_open = true;
        m_tempAtBegin = m_temp;
    }
    // If COMMIT fails, exec throws before the flags are cleared, so they still describe the open
    // transaction.
    void commit() override {
        if (!inTransaction()) throw DbError(QStringLiteral("no transaction is open on this connection"));
        exec("COMMIT");
        m_snapshot = false;
        m_open = false;
        m_scoped = false;
    }
    // Callable with no transaction open, in which case it only clears the flags.
    void rollback() override {
        if (inTransaction()) exec("ROLLBACK");
        // also when SQLite already rolled the transaction back by itself
        if (m_open) m_temp = m_tempAtBegin;  // the temporary tables are back as they were
        m_snapshot = false;
        m_open = false;
        m_scoped = false;
    }

    // An empty column list removes the table; names are stored lower-cased so lookups ignore case.
    void noteTemporaryTable(const QString& name, const QVector<QPair<QString, QString>>& columns) override {
        if (columns.isEmpty()) m_temp.remove(name.toLower());
        else m_temp.insert(name.toLower(), columns);
    }
    QVector<QPair<QString, QString>> temporaryTable(const QString& name) const override {
        return m_temp.value(name.toLower());
    }
    // Asks SQLite rather than m_open, so a transaction SQLite ended by itself reads as closed.
    bool inTransaction() const override { return !sqlite3_get_autocommit(m_db); }

    // Goes through execute, and so through the authorizer, which lets this savepoint pass only
    // because of its arap_ prefix.
    void beginScope() override {
        execute(QStringLiteral("SAVEPOINT arap_proc"), {}, nullptr);
        m_tempAtScope = m_temp;
        m_scoped = true;
    }
    // ROLLBACK TO undoes the scope's work but leaves the savepoint in place, so RELEASE runs
    // whether or not the work is kept.
    void endScope(bool keep) override {
        if (!keep) {
            execute(QStringLiteral("ROLLBACK TO arap_proc"), {}, nullptr);
            if (m_scoped) m_temp = m_tempAtScope;
        }
        m_scoped = false;
        execute(QStringLiteral("RELEASE arap_proc"), {}, nullptr);
    }

    // Runs one statement: it returns the change count for statements without result columns and 0
    // for queries, whose columns and rows go to sink; a null sink still steps every row.
    qint64 execute(const QString& sql, const QVariantList& params, RowSink* sink) override {
        const Cached& entry = prepare(sql);
        // Checked before binding or stepping, so a write inside a snapshot never starts.
        if (m_snapshot && entry.writesMain) throw WriteLockNeeded();
        sqlite3_stmt* st = entry.st;
        // Clears the stop reason and restarts both timers that checkStop measures this statement
        // by.
        m_stopWhy.clear();
        m_clock.start();
        m_sinceAsked.start();
        // Resets the statement and clears its bindings on every exit, throws included, so the
        // cached statement is ready for its next use.
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{st};
        const int nParams = sqlite3_bind_parameter_count(st);
        // Extra parameters are ignored; too few throws before anything runs.
        if (nParams > params.size())
            throw DbError(QStringLiteral("statement needs %1 parameters, %2 given").arg(nParams).arg(params.size()));
        for (int i = 0; i < nParams; ++i) bindParam(m_db, st, i + 1, params[i]);

        if (sqlite3_column_count(st) == 0) {
            stepAll(st);
            return sqlite3_changes64(m_db);
        }
        // The first step comes before the columns are read: a statement cached before the batch
        // made its temporary table again (other columns, same name) is prepared anew by it, and
        // only then do its column names and types describe what it answers.
        bool have = step(st);
        const int nCols = sqlite3_column_count(st);
        QVector<PacketColumn> cols(nCols);
        QVector<bool> known(nCols, false);
        bool allKnown = true;
        for (int i = 0; i < nCols; ++i) {
            cols[i].name = QString::fromUtf8(sqlite3_column_name(st, i));
            // Columns typeFromDecl cannot place keep known false and are typed from the rows
            // below.
            known[i] = typeFromDecl(sqlite3_column_decltype(st, i), &cols[i].type, &cols[i].size);
            allKnown = allKnown && known[i];
        }
        // Columns without a declared type (expressions): learn from the first rows.
        QVector<PacketRow> held;
        if (!allKnown) {
            // Holds the strongest storage class seen so far: FLOAT beats all, INTEGER replaces
            // only NULL, TEXT replaces only NULL. E.g. 1, 'a', 2.5 gives FLOAT, while 'a', 1 stays
            // TEXT, and a column of only NULLs or blobs ends up Text.
            QVector<int> seen(nCols, SQLITE_NULL);
            while (have && held.size() < kTypeProbeRows) {
                PacketRow raw(nCols);
                for (int i = 0; i < nCols; ++i) {
                    if (known[i]) {
                        raw[i] = readCell(st, i, cols[i].type);
                        continue;
                    }
                    const int sc = sqlite3_column_type(st, i);
                    if (sc == SQLITE_FLOAT || (sc == SQLITE_INTEGER && seen[i] != SQLITE_FLOAT && seen[i] != SQLITE_TEXT) ||
                        (sc == SQLITE_TEXT && seen[i] == SQLITE_NULL))
                        seen[i] = sc;
                    // Held cells are read by their own storage class, so a held integer may sit in
                    // a column later typed Float.
                    raw[i] = readCell(st, i, sc == SQLITE_INTEGER ? FieldType::Integer
                                             : sc == SQLITE_FLOAT ? FieldType::Float
                                                                  : FieldType::Text);
                }
                held.append(std::move(raw));
                have = step(st);
            }
            for (int i = 0; i < nCols; ++i) {
                if (known[i]) continue;
                cols[i].type = seen[i] == SQLITE_INTEGER ? FieldType::Integer
                             : seen[i] == SQLITE_FLOAT   ? FieldType::Float
                                                         : FieldType::Text;
                // Held integers become doubles, matching the later rows that readCell reads as
                // doubles for a Float column.
                if (cols[i].type == FieldType::Float) {
                    for (PacketRow& r : held)
                        if (r[i].typeId() == QMetaType::LongLong) r[i] = double(r[i].toLongLong());
                }
            }
        }
        // The sink gets the column list before any row, then the held rows in their original
        // order.
        if (sink) {
            sink->columns(cols);
            for (const PacketRow& r : held) sink->row(r);
        }
        // From here on the statement stands on a row not yet passed on, while `have`.
        if (CellWriter* cw = sink ? sink->cellWriter() : nullptr) {
            // The typed fast path; writeCells reads the current row before each step moves on.
            for (; have; have = step(st)) writeCells(st, cols, *cw);
            return 0;
        }
        // One row buffer is refilled for every row.
        PacketRow row(nCols);
        for (; have; have = step(st)) {
            if (!sink) continue;
            for (int i = 0; i < nCols; ++i) row[i] = readCell(st, i, cols[i].type);
            sink->row(row);
        }
        return 0;
    }

    // The catalogue is loaded on first use; a name counts as text only when every table having it
    // declares a char or text type, and unknown names answer false.
    bool isTextColumn(const QString& name) const override {
        if (m_textColumns.isEmpty()) loadColumnKinds();
        return m_textColumns.value(name.toLower(), false);
    }

    QVector<QPair<QString, QString>> tableColumns(const QString& table) const override {
        if (m_textColumns.isEmpty()) loadColumnKinds();
        return m_tableColumns.value(table.toLower());
    }

    // With no table, the bare-name entry answers, present only when all tables with that column
    // declare the same non-empty type.
    QString columnDecl(const QString& table, const QString& column) const override {
        if (m_textColumns.isEmpty()) loadColumnKinds();
        if (table.isEmpty()) return m_columnDecls.value(column.toLower());
        return m_columnDecls.value(table.toLower() + QLatin1Char('.') + column.toLower());
    }

    // Server-internal statements: not subject to the session's refusals or interruption.
    void exec(const char* sql) {
        Internal internal(*this);
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            QString text = err ? QString::fromUtf8(err) : lastError(m_db);
            sqlite3_free(err);
            throw DbError(text);
        }
    }

    sqlite3* handle() const { return m_db; }

    // Marks server-internal work (setup, scripts, the catalogue) for as long as it lives.
    struct Internal {
        SqliteConnection& c;
        explicit Internal(SqliteConnection& conn) : c(conn) { ++c.m_internal; }
        ~Internal() { --c.m_internal; }
    };

private:
    // The SQL text is kept so eviction can remove the matching m_index entry.
    struct Cached {
        QString sql;
        sqlite3_stmt* st;
        bool writesMain;  // changes the company database (not only temporary tables)
    };

    // A cache kept in use order: m_index maps the SQL text to its list node, a hit is spliced to
    // the front (list iterators stay valid), and a miss compiles the statement and may evict the
    // least recently used one.
    const Cached& prepare(const QString& sql) {
        auto it = m_index.find(sql);
        if (it != m_index.end()) {
            m_cache.splice(m_cache.begin(), m_cache, it.value());
            return *it.value();
        }
        const QByteArray utf8 = sql.toUtf8();
        const QByteArray keyword = leadingKeyword(utf8);
        // Also catches "EXPLAIN VACUUM", since leadingKeyword skips the prefix; internal work may
        // vacuum.
        if (keyword == "VACUUM" && !m_internal)
            throw DbError(QStringLiteral("VACUUM is refused: the server looks after the database file itself"));
        // m_prep starts empty so it holds only what the authorizer reports during this one
        // prepare, and is emptied again once copied.
        m_prep = PrepareState{};
        m_prep.pragmaStatement = keyword == "PRAGMA";
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        // PERSISTENT tells SQLite the statement will be kept and reused.
        const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
        const PrepareState seen = m_prep;
        m_prep = PrepareState{};
        // A denial makes the prepare fail, and the recorded reason replaces SQLite's generic
        // authorization message.
        if (rc != SQLITE_OK) throw DbError(seen.refusal.isEmpty() ? lastError(m_db) : seen.refusal);
        // Text holding only blanks or comments compiles to no statement.
        if (!st) throw DbError(QStringLiteral("empty statement"));
        // Any leftover besides blanks or one semicolon is refused, a trailing comment included.
        if (tail && QByteArray(tail).trimmed().size() > 0 && QByteArray(tail).trimmed() != ";") {
            sqlite3_finalize(st);
            throw DbError(QStringLiteral("several statements in one call"));
        }
        m_cache.push_front(Cached{sql, st, seen.writesMain});
        m_index.insert(sql, m_cache.begin());
        // Eviction finalizes the least recently used statement once the cache passes kCacheSize.
        if (m_cache.size() > kCacheSize) {
            m_index.remove(m_cache.back().sql);
            sqlite3_finalize(m_cache.back().st);
            m_cache.pop_back();
        }
        return m_cache.front();
    }

    // Returns true on a row and false when done, and throws otherwise; the primary code is the low
    // byte because extended result codes are on, and an interrupt caused by checkStop reports its
    // reason.
    bool step(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        const QString error = (rc & 0xff) == SQLITE_INTERRUPT && !m_stopWhy.isEmpty() ? m_stopWhy : lastError(m_db);
        // Some failures (a full disk, RAISE(ROLLBACK)) end the whole transaction, not only the
        // statement: the #tables made or dropped in it are then back as they were too.
        if (m_open && sqlite3_get_autocommit(m_db)) {
            m_temp = m_tempAtBegin;
            m_open = false;
            m_snapshot = false;
            m_scoped = false;
        }
        throw DbError(error);
    }

    // Passes the call to the connection and drops the last argument, the trigger or view name.
    static int authorizeCb(void* self, int action, const char* a1, const char* a2, const char* dbName, const char*) {
        return static_cast<SqliteConnection*>(self)->authorize(action, a1, a2, dbName);
    }
    // Internal work is allowed everything; otherwise the first refusal reason is kept and
    // SQLITE_DENY returned, and writes to the main database are noted.
    int authorize(int action, const char* a1, const char* a2, const char* dbName) {
        if (m_internal) return SQLITE_OK;
        auto refuse = [&](const QString& why) {
            if (m_prep.refusal.isEmpty()) m_prep.refusal = why;
            return SQLITE_DENY;
        };
        const QString arg1 = QString::fromUtf8(a1 ? a1 : "");
        switch (action) {
        case SQLITE_ATTACH:
            return refuse(QStringLiteral("ATTACH is refused: a session works on the company database only"));
        case SQLITE_DETACH:
            return refuse(QStringLiteral("DETACH is refused: a session works on the company database only"));
        case SQLITE_PRAGMA:
            // The catalogue's table-valued functions (pragma_table_info(...)) only read; a PRAGMA
            // statement would change how the server's connection works.
            if (m_prep.pragmaStatement)
                return refuse(QStringLiteral("PRAGMA %1 is refused: the server sets up its connections itself").arg(arg1));
            return SQLITE_OK;
        case SQLITE_TRANSACTION:
            return refuse(QStringLiteral("%1 TRANSACTION is refused inside a batch: transactions are opened and closed "
                                         "with BeginTrans, CommitTrans and RollbackTrans").arg(arg1));
        case SQLITE_SAVEPOINT:
            // The prefix is compared without regard to case.
            if (a2 && qstrnicmp(a2, "arap_", 5) == 0) return SQLITE_OK;  // the procedures' own write scopes
            return refuse(QStringLiteral("SAVEPOINT is refused inside a batch: transactions are opened and closed "
                                         "with BeginTrans, CommitTrans and RollbackTrans"));
        case SQLITE_FUNCTION:
            // Only load_extension is refused; every other function passes.
            if (a2 && qstricmp(a2, "load_extension") == 0)
                return refuse(QStringLiteral("load_extension is refused: the server loads no code on a client's request"));
            return SQLITE_OK;
        default: break;
        }
        // Any changing action on a database other than temp marks the statement as a main-database
        // write, so writing a temporary table still works inside a snapshot.
        if (changesDatabase(action) && !(dbName && qstricmp(dbName, "temp") == 0)) m_prep.writesMain = true;
        return SQLITE_OK;
    }

    static int progressCb(void* self) { return static_cast<SqliteConnection*>(self)->checkStop(); }
    // Internal work is never stopped. The timeout counts from the start of execute, e.g. 2500 ms
    // reads "2.5 s"; stopReason is asked at most every 50 ms, and a non-empty answer stops the
    // statement.
    int checkStop() {
        if (m_internal) return 0;
        if (m_opts.statementTimeoutMs > 0 && m_clock.isValid() && m_clock.elapsed() > m_opts.statementTimeoutMs) {
            m_stopWhy = QStringLiteral("the statement was stopped: it ran longer than the server's limit of %1 s")
                            .arg(m_opts.statementTimeoutMs / 1000.0);
            return 1;
        }
        if (m_opts.stopReason && m_sinceAsked.isValid() && m_sinceAsked.elapsed() >= 50) {
            m_sinceAsked.restart();
            const QString why = m_opts.stopReason();
            if (!why.isEmpty()) {
                m_stopWhy = QStringLiteral("the statement was stopped: ") + why;
                return 1;
            }
        }
        return 0;
    }
    void stepAll(sqlite3_stmt* st) {
        while (step(st)) {
        }
    }

    void loadColumnKinds() const {
        Internal internal(const_cast<SqliteConnection&>(*this));
        sqlite3_stmt* st = nullptr;
        const char* q =
            "select lower(p.name), max(case when lower(p.type) like '%char%' or lower(p.type) like '%text%' then 0 else 1 end) "
            "from sqlite_schema m join pragma_table_info(m.name) p where m.type='table' group by lower(p.name)";
        // A failed prepare leaves the map empty, so the next call tries again.
        if (sqlite3_prepare_v2(m_db, q, -1, &st, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(st) == SQLITE_ROW)
            m_textColumns.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                 sqlite3_column_int(st, 1) == 0);
        sqlite3_finalize(st);
        // An entry with an empty key keeps a database without tables from being loaded again on
        // every call.
        if (m_textColumns.isEmpty()) m_textColumns.insert(QString(), false);
        // the declared type of each table's columns ("table.column"), and of each column name
        // that every table having it declares alike (a bare name)
        const char* d =
            "select lower(m.name), lower(p.name), lower(p.type) from sqlite_schema m "
            "join pragma_table_info(m.name) p where m.type='table' order by m.name, p.cid";
        // Failing here leaves the declared types and table columns empty while the text kinds stay
        // loaded.
        if (sqlite3_prepare_v2(m_db, d, -1, &st, nullptr) != SQLITE_OK) return;
        QHash<QString, QString> byName;
        QSet<QString> mixed;
        auto text = [&st](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString column = text(1), type = text(2);
            m_columnDecls.insert(text(0) + QLatin1Char('.') + column, type);
            m_tableColumns[text(0)].append({column, type});
            const auto it = byName.constFind(column);
            // The first type seen for a name stands until another table declares it differently,
            // e.g. "money" in one table and "real" in another drops the bare entry and keeps only
            // the table-qualified ones.
            if (it == byName.constEnd()) byName.insert(column, type);
            else if (*it != type) mixed.insert(column);
        }
        sqlite3_finalize(st);
        for (auto it = byName.cbegin(); it != byName.cend(); ++it)
            if (!mixed.contains(it.key()) && !it.value().isEmpty()) m_columnDecls.insert(it.key(), it.value());
    }

    // Filled by authorize while one statement is prepared.
    struct PrepareState {
        bool pragmaStatement = false;
        bool writesMain = false;
        QString refusal;
    };

    static constexpr size_t kCacheSize = 256;
    sqlite3* m_db;
    SqliteOptions m_opts;
    std::list<Cached> m_cache;
    QHash<QString, std::list<Cached>::iterator> m_index;
    // Mutable because the const accessors fill the catalogue on demand.
    mutable QHash<QString, bool> m_textColumns;
    // Number of Internal guards now alive.
    int m_internal = 0;
    bool m_snapshot = false;
    PrepareState m_prep;
    QElapsedTimer m_clock, m_sinceAsked;  // since the running statement started; since stopReason was asked
    QString m_stopWhy;
    mutable QHash<QString, QString> m_columnDecls;
    mutable QHash<QString, QVector<QPair<QString, QString>>> m_tableColumns;  // by lower-cased table, in order
    // The session's #tables and their typed columns; as they were when the open transaction began
    // (while m_open) and when the procedure's scope began (while m_scoped).
    QHash<QString, QVector<QPair<QString, QString>>> m_temp, m_tempAtBegin, m_tempAtScope;
    bool m_open = false, m_scoped = false;
};

// Opens without a per-connection mutex, sets the busy wait in milliseconds, turns on extended
// result codes (which step's interrupt test relies on) and registers the dialect functions.
sqlite3* openHandle(const QString& path, int flags, int busyMs) {
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    if (sqlite3_open_v2(p.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, which must still be closed; no
        // handle at all means memory ran out.
        QString text = db ? lastError(db) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("cannot open database %1: %2").arg(path, text));
    }
    sqlite3_busy_timeout(db, busyMs);
    sqlite3_extended_result_codes(db, 1);
    registerDialectFunctions(db);
    return db;
}

// Money and quantity columns are REAL in SQLite. Every value stored in one is kept at the double
// nearest to its four-decimal amount, so that 0.1 + 0.2 stored equals 0.3 stored and comparisons
// such as "mny<>isnull(balamny,0)" see the amounts a bookkeeper sees.
void installMoneyRounding(SqliteConnection& conn) {
    const ResultSet cols = static_cast<DbConnection&>(conn).query(QStringLiteral(
        "select m.name, p.name from sqlite_schema m join pragma_table_info(m.name) p "
        "where m.type='table' and (lower(p.type) like '%money%' or lower(p.type) like '%decimal%' or lower(p.type) like '%numeric%') "
        "order by m.name, p.cid"));
    QMap<QString, QStringList> byTable;
    for (const PacketRow& r : cols.rows) byTable[r[0].toString()] << r[1].toString();
    // Quotes an identifier and doubles any quote inside it, e.g. a"b becomes "a""b".
    auto q = [](const QString& id) { return QLatin1Char('"') + QString(id).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
        QStringList sets, differs;
        for (const QString& c : it.value()) {
            sets << q(c) + QStringLiteral("=round(") + q(c) + QStringLiteral(",4)");
            differs << q(c) + QStringLiteral("<>round(") + q(c) + QStringLiteral(",4)");
        }
        const QString body = QStringLiteral(" BEGIN UPDATE ") + q(it.key()) + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                             QStringLiteral(" WHERE rowid=NEW.rowid AND (") + differs.join(QStringLiteral(" OR ")) + QStringLiteral("); END");
        for (const char* when : {"INSERT", "UPDATE"}) {
            // Names such as round_money_update_ledger for a table called ledger.
            const QString name = q(QStringLiteral("round_money_%1_%2").arg(QString::fromLatin1(when).toLower(), it.key()));
            const QString ev = QString::fromLatin1(when) == QLatin1String("UPDATE")
                                   ? QStringLiteral("UPDATE OF ") + [&] { QStringList l; for (const QString& c : it.value()) l << q(c); return l.join(QLatin1Char(',')); }()
                                   : QStringLiteral("INSERT");
            conn.execute(QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" AFTER ") + ev + QStringLiteral(" ON ") + q(it.key()) + body, {}, nullptr);
        }
    }
}

// Reads a compiled-in resource as UTF-8, which needs initSchemaResources to have run; a missing
// resource throws.
QString resourceText(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("missing schema resource %1").arg(name));
    return QString::fromUtf8(f.readAll());
}

}  // namespace

std::unique_ptr<DbConnection> SqliteDatabase::connect(const QString& path, const SqliteOptions& opts) {
    if (!QFile::exists(path)) throw DbError(QStringLiteral("database file %1 does not exist").arg(path));
    sqlite3* db = openHandle(path, SQLITE_OPEN_READWRITE, opts.busyTimeoutMs);
    auto conn = std::make_unique<SqliteConnection>(db, true, opts);
    // Durable commits: a record the user was told is saved survives a power cut.
    conn->exec("PRAGMA synchronous=FULL");
    conn->exec("PRAGMA foreign_keys=OFF");
    return conn;
}

// The file format version kept in the database header (PRAGMA user_version). 1: indexes of text
// columns ordered by the NOCASE collation that ignores trailing blanks (registered by
// registerDialectFunctions); SQLite's own NOCASE, which earlier files were indexed with, counts them.
constexpr int kFormatVersion = 1;

// Returns an empty string when the file is current or was brought up to kFormatVersion, and a
// warning when the rebuild failed; failures to open or read the version still throw.
QString SqliteDatabase::upgrade(const QString& path) {
    if (!QFile::exists(path)) throw DbError(QStringLiteral("database file %1 does not exist").arg(path));
    // A long busy wait because the rebuild needs the write lock.
    sqlite3* db = openHandle(path, SQLITE_OPEN_READWRITE, 15000);
    SqliteConnection conn(db);
    const ResultSet v = static_cast<DbConnection&>(conn).query(QStringLiteral("PRAGMA user_version"));
    // A file at this version or newer is left alone.
    if (!v.rows.isEmpty() && v.rows.first().value(0).toInt() >= kFormatVersion) return {};
    try {
        conn.exec("BEGIN IMMEDIATE");
        conn.exec("REINDEX NOCASE");
        // Written in the same transaction as the rebuild, so a failed rebuild keeps the old
        // version and is tried again on the next upgrade.
        conn.exec(QByteArray("PRAGMA user_version=" + QByteArray::number(kFormatVersion)).constData());
        conn.exec("COMMIT");
    } catch (const DbError& e) {
        // A failed step may already have ended the transaction, so a failing ROLLBACK is ignored.
        try { conn.exec("ROLLBACK"); } catch (const DbError&) {}
        return QStringLiteral("indexes of %1 not rebuilt for the text comparison that ignores trailing blanks (%2); "
                              "two keys may differ only in trailing blanks")
            .arg(path, e.text());
    }
    return {};
}

// Runs a script of many statements one after another through the raw handle under an Internal
// guard, discarding any rows; errors quote up to 200 characters of the unparsed text or 300 of the
// failing statement.
void SqliteDatabase::runScript(DbConnection& db, const QString& script) {
    auto* conn = dynamic_cast<SqliteConnection*>(&db);
    if (!conn) throw DbError(QStringLiteral("not an SQLite connection"));
    SqliteConnection::Internal internal(*conn);
    const QByteArray utf8 = script.toUtf8();
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    while (p < end) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(conn->handle(), p, int(end - p), &st, &tail) != SQLITE_OK) {
            QString text = lastError(conn->handle());
            throw DbError(QStringLiteral("%1 in: %2").arg(text, QString::fromUtf8(p, int(qMin<qint64>(200, end - p))).trimmed()));
        }
        // Pieces holding only blanks or comments compile to no statement and are skipped.
        if (st) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                QString text = lastError(conn->handle());
                QString stmt = QString::fromUtf8(sqlite3_sql(st));
                sqlite3_finalize(st);
                throw DbError(QStringLiteral("%1 in: %2").arg(text, stmt.left(300)));
            }
            sqlite3_finalize(st);
        }
        // Stops when the tail no longer moves forward.
        if (!tail || tail == p) break;
        p = tail;
    }
}

// Builds the database under a temporary name and renames it into place at the end, so the target
// path appears only once the build has committed.
void SqliteDatabase::create(const QString& path, bool demo) {
    if (QFile::exists(path)) throw DbError(QStringLiteral("database file %1 already exists").arg(path));
    initSchemaResources();
    const QString work = path + QStringLiteral(".creating");
    // A leftover file from an earlier failed build is removed first.
    QFile::remove(work);
    try {
        {
            // The inner block closes the connection before the rename.
            sqlite3* h = openHandle(work, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 5000);
            SqliteConnection conn(h);
            conn.exec("PRAGMA journal_mode=WAL");
            conn.exec("BEGIN");
            runScript(conn, resourceText(QStringLiteral(":/schema/schema.sql")));
            // Installed after the schema exists and before reference and demo data are inserted,
            // so that data is rounded too.
            installMoneyRounding(conn);
            runScript(conn, resourceText(QStringLiteral(":/schema/refdefs.sql")));
            if (demo) runScript(conn, resourceText(QStringLiteral(":/schema/demo.sql")));
            conn.exec(QByteArray("PRAGMA user_version=" + QByteArray::number(kFormatVersion)).constData());
            conn.exec("COMMIT");
        }
        // QFile::rename fails when the target exists, e.g. if another process created it
        // meanwhile.
        if (!QFile::rename(work, path)) throw DbError(QStringLiteral("cannot create database file %1").arg(path));
    } catch (...) {
        // The work file and its WAL companions are removed before the error is passed on.
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-wal"));
        QFile::remove(work + QStringLiteral("-shm"));
        throw;
    }
}

}  // namespace arap::server
