#include "server/postgres/PgBackend.h"

#include "core/Money.h"
#include "server/sqlite/SqliteBackend.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <limits>
#include <sqlite3.h>

#include <QLocale>
#include <cmath>
#include <cstdlib>

static void initPostgresResources() { Q_INIT_RESOURCE(postgres); }

namespace arap::server {

namespace {

// Type identifiers of PostgreSQL's built-in types (pg_type.oid, fixed in every cluster).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700,
              kDate = 1082, kTimestamp = 1114;

// The advisory lock every write transaction holds (one number for the whole company database).
#define kWriterLock "7013210013"

// Serialisation failures and deadlocks: the transaction lost a race with another session's.
bool lostRace(const char* sqlstate) {
    return sqlstate && (qstrcmp(sqlstate, "40001") == 0 || qstrcmp(sqlstate, "40P01") == 0);
}

QString resultError(const PGresult* r, PGconn* c) {
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(c)).trimmed();
    if (r && lostRace(PQresultErrorField(r, PG_DIAG_SQLSTATE)))
        text = QStringLiteral("保存数据失败！另一个工作站同时修改了这些数据，请重新保存。(%1)").arg(text);
    return text;
}

struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* res) : r(res) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool ok() const {
        const auto s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_COPY_IN;
    }
};

// A statement's "?" and "?NNN" placeholders (the server's own statements write them so) as
// "$N"; quoted texts, quoted names and comments are left alone.
QByteArray numberedParameters(const QByteArray& sql) {
    if (!sql.contains('?')) return sql;
    QByteArray out;
    out.reserve(sql.size() + 16);
    int next = 1;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == '?') {
            int j = i + 1;
            while (j < n && sql[j] >= '0' && sql[j] <= '9') ++j;
            int number = j > i + 1 ? sql.mid(i + 1, j - i - 1).toInt() : next;
            next = number + 1;
            out += '$' + QByteArray::number(number);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// A parameter as the text PostgreSQL reads; false for null. Texts lose their trailing blanks:
// stored texts have none (see the schema's triggers), so comparisons ignore them.
// Whole numbers go as integer when they fit, as the dialect types a whole literal (so that they
// meet the integer arguments of functions such as round), else as bigint; other numbers as numeric written in their shortest decimal form (the
// literal 0.1 is the decimal 0.1, not the double nearest it); texts go untyped, so that PostgreSQL
// gives them the type of what they meet (citext beside a column).
bool parameterText(const QVariant& v, QByteArray* out, Oid* type) {
    *type = 0;
    if (!v.isValid() || v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Bool: *out = v.toBool() ? "1" : "0"; *type = kInt8; return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::LongLong: {
        const qint64 n = v.toLongLong();
        *out = QByteArray::number(n);
        *type = n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max() ? kInt4 : kInt8;
        return true;
    }
    case QMetaType::ULongLong: *out = QByteArray::number(v.toULongLong()); *type = kNumeric; return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) throw DbError(QStringLiteral("a number parameter is not finite"));
        *out = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        *type = kNumeric;
        return true;
    }
    case QMetaType::QDate: *out = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8(); return true;
    case QMetaType::QDateTime: *out = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(); return true;
    default: {
        QByteArray b = v.toString().toUtf8();
        int end = int(b.size());
        while (end > 0 && b[end - 1] == ' ') --end;
        b.truncate(end);
        *out = b;
        return true;
    }
    }
}

// The packet type and size of a column the schema declares in the dialect ("money", "varchar(40)").
bool typeFromDecl(const QString& declared, FieldType* type, int* size) {
    const QString d = declared.toLower();
    *size = 0;
    if (d.isEmpty()) return false;
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    if (d.contains(QLatin1String("char")) || d.contains(QLatin1String("text"))) {
        *type = FieldType::Text;
        const auto m = sizeRe.match(d);
        if (m.hasMatch()) *size = m.captured(1).toInt();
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
    if (d.contains(QLatin1String("int"))) {
        *type = FieldType::Integer;
        return true;
    }
    if (d.contains(QLatin1String("float")) || d.contains(QLatin1String("real")) || d.contains(QLatin1String("double"))) {
        *type = FieldType::Float;
        return true;
    }
    return false;
}

FieldType typeFromOid(Oid oid, int fmod) {
    switch (oid) {
    case kBool: return FieldType::Boolean;
    case kInt2: return FieldType::SmallInt;
    case kInt4:
    case kInt8: return FieldType::Integer;
    case kFloat4:
    case kFloat8: return FieldType::Float;
    case kNumeric:
        // A declared numeric of up to four decimals is an amount; a computed one (no declared
        // scale) is answered as a number, as the embedded database answers computed values.
        if (fmod >= 4 && ((fmod - 4) & 0xffff) <= 4) return FieldType::Currency;
        return FieldType::Float;
    case kDate: return FieldType::Date;
    case kTimestamp: return FieldType::DateTime;
    default: return FieldType::Text;
    }
}

struct CatalogueColumn {
    QString table, column, declared;
};

class PgConnection final : public DbConnection {
public:
    PgConnection(PGconn* c, PgOptions opts) : m_c(c), m_opts(opts) {
        run("SET client_min_messages = warning");
        if (m_opts.statementTimeoutMs > 0) run(QByteArray("SET statement_timeout = ") + QByteArray::number(m_opts.statementTimeoutMs));
        if (m_opts.lockTimeoutMs > 0) run(QByteArray("SET lock_timeout = ") + QByteArray::number(m_opts.lockTimeoutMs));
    }
    ~PgConnection() override { PQfinish(m_c); }

    void begin() override {
        if (m_inTx) throw DbError(QStringLiteral("a transaction is already open on this connection"));
        // Writers take turns, on every arap-server sharing the database, as they do on the
        // embedded database: the transaction-level advisory lock below is held until commit or
        // rollback, so a read-then-write rule (bill numbers, balances, statuses) sees the truth
        // committed before it and nothing commits between its read and its write. Readers take
        // no lock (beginSnapshot).
        Result r(PQexec(m_c, "BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock(" kWriterLock ")"));
        if (!r.ok()) {
            const QString error = resultError(r.r, m_c);
            const bool busy = qstrcmp(PQresultErrorField(r.r, PG_DIAG_SQLSTATE), "55P03") == 0;
            run("ROLLBACK");
            if (busy) throw DbError(QStringLiteral("保存数据失败！另一个工作站正在保存数据，请稍后再试。(%1)").arg(error));
            throw DbError(error);
        }
        m_inTx = true;
        m_snapshot = false;
        m_tempAtBegin = m_temp;
    }
    // One snapshot that never waits and never fails for another session's writes; a statement
    // that would write the company database is refused by PostgreSQL and answered with
    // WriteLockNeeded, so the executor runs the batch again in a write transaction.
    void beginSnapshot() override {
        if (m_inTx) throw DbError(QStringLiteral("a transaction is already open on this connection"));
        run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        m_inTx = true;
        m_snapshot = true;
        m_tempAtBegin = m_temp;
    }
    void commit() override {
        if (!m_inTx) throw DbError(QStringLiteral("no transaction is open on this connection"));
        m_inTx = false;
        m_snapshot = false;
        Result r(PQexec(m_c, "COMMIT"));
        if (!r.ok()) {
            m_temp = m_tempAtBegin;
            if (lostRace(PQresultErrorField(r.r, PG_DIAG_SQLSTATE))) throw SerializationFailure(resultError(r.r, m_c));
            throw DbError(resultError(r.r, m_c));
        }
        // COMMIT of a transaction that failed answers ROLLBACK without an error.
        if (qstrcmp(PQcmdStatus(r.r), "ROLLBACK") == 0) {
            m_temp = m_tempAtBegin;
            throw DbError(QStringLiteral("保存数据失败！the transaction was rolled back"));
        }
    }
    void rollback() override {
        if (!m_inTx) return;
        m_inTx = false;
        m_snapshot = false;
        run("ROLLBACK");
        m_temp = m_tempAtBegin;
    }
    bool inTransaction() const override { return m_inTx; }

    void noteTemporaryTable(const QString& name, const QVector<QPair<QString, QString>>& columns) override {
        if (columns.isEmpty()) m_temp.remove(name.toLower());
        else m_temp.insert(name.toLower(), columns);
    }
    QVector<QPair<QString, QString>> temporaryTable(const QString& name) const override { return m_temp.value(name.toLower()); }

    // A procedure's own scope inside the client's transaction (never asked outside one).
    void beginScope() override {
        run("SAVEPOINT arap_proc");
        m_tempAtScope = m_temp;
    }
    void endScope(bool keep) override {
        run(keep ? "RELEASE SAVEPOINT arap_proc" : "ROLLBACK TO SAVEPOINT arap_proc; RELEASE SAVEPOINT arap_proc");
        if (!keep) m_temp = m_tempAtScope;  // the #tables are back as they were when the scope began
    }

    qint64 execute(const QString& sql, const QVariantList& params, RowSink* sink) override {
        const QByteArray text = numberedParameters(sql.toUtf8());
        QVector<QByteArray> values(params.size());
        QVector<const char*> ptrs(params.size(), nullptr);
        QVector<Oid> types(params.size(), 0);
        for (int i = 0; i < params.size(); ++i)
            if (parameterText(params[i], &values[i], &types[i])) ptrs[i] = values[i].constData();
        // Inside a transaction each statement runs under a savepoint: a failing one is undone
        // alone and the transaction goes on, as it does on the embedded database; the client
        // decides whether to roll back.
        // (A read-only snapshot is the executor's own transaction and ends at the first failure.)
        const bool guard = m_inTx && !m_snapshot && !isSavepointStatement(text);
        Result r(guard ? guarded(text, ptrs, types)
                       : PQexecParams(m_c, text.constData(), int(ptrs.size()), types.constData(), ptrs.constData(), nullptr, nullptr, 0));
        if (!r.ok()) {
            const QString error = resultError(r.r, m_c);
            const char* state = r.r ? PQresultErrorField(r.r, PG_DIAG_SQLSTATE) : nullptr;
            if (m_snapshot && state && qstrcmp(state, "25006") == 0) throw WriteLockNeeded();
            if (guard) run("ROLLBACK TO SAVEPOINT arap_statement; RELEASE SAVEPOINT arap_statement");
            if (lostRace(state)) throw SerializationFailure(error);
            throw DbError(error);
        }
        if (PQresultStatus(r.r) != PGRES_TUPLES_OK) {
            const qint64 changed = QByteArray(PQcmdTuples(r.r)).toLongLong();
            const QByteArray made = tableMadeFromQuery(text);
            if (!made.isEmpty()) execute(QString::fromUtf8(textColumnsAsCitext(made)), {}, nullptr);
            return changed;
        }
        if (sink) deliver(r.r, *sink);
        return 0;
    }

    bool isTextColumn(const QString& name) const override {
        loadCatalogue();
        return m_textColumns.value(name.toLower(), false);
    }
    QVector<QPair<QString, QString>> tableColumns(const QString& table) const override {
        loadCatalogue();
        return m_tableColumns.value(table.toLower());
    }
    QString columnDecl(const QString& table, const QString& column) const override {
        loadCatalogue();
        if (table.isEmpty()) return m_columnDecls.value(column.toLower());
        return m_columnDecls.value(table.toLower() + QLatin1Char('.') + column.toLower());
    }

    void run(const QByteArray& sql) {
        Result r(PQexec(m_c, sql.constData()));
        if (!r.ok()) throw DbError(resultError(r.r, m_c));
    }
    PGconn* handle() const { return m_c; }

private:
    // The statement between a savepoint and its release, sent together in one round trip
    // (libpq's pipeline mode). Answers the statement's result; on its failure the savepoint is
    // still open and the caller rolls back to it.
    PGresult* guarded(const QByteArray& text, const QVector<const char*>& values, const QVector<Oid>& types) {
        if (!PQenterPipelineMode(m_c)) throw DbError(QString::fromUtf8(PQerrorMessage(m_c)).trimmed());
        struct Leave {
            PGconn* c;
            ~Leave() { PQexitPipelineMode(c); }
        } leave{m_c};
        const bool sent = PQsendQueryParams(m_c, "SAVEPOINT arap_statement", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
                          PQsendQueryParams(m_c, text.constData(), int(values.size()), types.constData(), values.constData(), nullptr,
                                            nullptr, 0) &&
                          PQsendQueryParams(m_c, "RELEASE SAVEPOINT arap_statement", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
                          PQpipelineSync(m_c);
        PGresult* answer = nullptr;
        QString failure = sent ? QString() : QString::fromUtf8(PQerrorMessage(m_c)).trimmed();
        // Three results (each followed by a null), then the sync.
        for (int query = 0; query < 3; ++query) {
            for (PGresult* res; (res = PQgetResult(m_c));) {
                if (query == 1 && !answer) answer = res;
                else {
                    if (query == 0 && PQresultStatus(res) == PGRES_FATAL_ERROR && failure.isEmpty())
                        failure = resultError(res, m_c);
                    PQclear(res);
                }
            }
        }
        for (PGresult* res; (res = PQgetResult(m_c));) {
            const bool sync = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
            PQclear(res);
            if (sync) break;
        }
        if (!failure.isEmpty()) {
            PQclear(answer);
            throw DbError(failure);
        }
        return answer;
    }

    // The name of the temporary table a "CREATE TEMP TABLE name AS query" statement makes (as
    // the writer spells it), or nothing for any other statement.
    static QByteArray tableMadeFromQuery(const QByteArray& sql) {
        static const QByteArray head = "CREATE TEMP TABLE ";
        if (!sql.startsWith(head)) return {};
        int i = int(head.size());
        if (i < sql.size() && sql[i] == '"') {
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != '"') continue;
                if (i + 1 < sql.size() && sql[i + 1] == '"') ++i;
                else break;
            }
            ++i;
        } else {
            while (i < sql.size() && sql[i] != ' ') ++i;
        }
        if (sql.mid(i, 4) != " AS ") return {};
        return sql.mid(int(head.size()), i - int(head.size()));
    }

    // A table made from a query takes the types of the query's values: its texts become citext
    // without trailing blanks, as every text of the schema is, so that they compare as the
    // dialect compares texts.
    static QByteArray textColumnsAsCitext(const QByteArray& name) {
        const QByteArray table = "pg_temp." + name;
        QByteArray literal = table;
        literal.replace('\'', "''");
        return "DO $arap$ DECLARE c record; changes text := ''; BEGIN "
               "FOR c IN SELECT attname FROM pg_attribute WHERE attrelid = '" + literal + "'::regclass AND attnum > 0 "
               "AND NOT attisdropped AND atttypid IN ('text'::regtype, 'varchar'::regtype, 'bpchar'::regtype) ORDER BY attnum LOOP "
               "changes := changes || CASE WHEN changes = '' THEN '' ELSE ', ' END || "
               "format('ALTER COLUMN %I TYPE citext USING rtrim(%I, '' '')', c.attname, c.attname); END LOOP; "
               "IF changes <> '' THEN EXECUTE 'ALTER TABLE " + literal + " ' || changes; END IF; END $arap$";
    }

    static bool isSavepointStatement(const QByteArray& sql) {
        const QByteArray head = sql.trimmed().left(12).toUpper();
        return head.startsWith("SAVEPOINT") || head.startsWith("RELEASE") || head.startsWith("ROLLBACK TO");
    }

    void deliver(PGresult* r, RowSink& sink) {
        loadCatalogue();
        const int nCols = PQnfields(r);
        QVector<PacketColumn> cols(nCols);
        QVector<Oid> oids(nCols);
        for (int i = 0; i < nCols; ++i) {
            cols[i].name = QString::fromUtf8(PQfname(r, i));
            if (cols[i].name == QLatin1String("?column?")) cols[i].name.clear();  // unnamed expressions answer an empty name
            oids[i] = PQftype(r, i);
            const QString declared = m_byAttribute.value(qMakePair(PQftable(r, i), PQftablecol(r, i)));
            if (!typeFromDecl(declared, &cols[i].type, &cols[i].size)) cols[i].type = typeFromOid(oids[i], PQfmod(r, i));
        }
        sink.columns(cols);
        const int nRows = PQntuples(r);
        CellWriter* cw = sink.cellWriter();
        PacketRow row(nCols);
        for (int k = 0; k < nRows; ++k) {
            if (cw) cw->beginRow();
            for (int i = 0; i < nCols; ++i) {
                if (PQgetisnull(r, k, i)) {
                    if (cw) cw->nullCell();
                    else row[i] = QVariant();
                    continue;
                }
                const char* v = PQgetvalue(r, k, i);
                const int len = PQgetlength(r, k, i);
                if (cw) writeCell(*cw, cols[i].type, oids[i], v, len);
                else row[i] = cellValue(cols[i].type, oids[i], v, len);
            }
            if (cw) cw->endRow();
            else sink.row(row);
        }
    }

    static bool numericOid(Oid o) { return o == kInt2 || o == kInt4 || o == kInt8 || o == kNumeric || o == kFloat4 || o == kFloat8; }

    // Cells go into the packet straight from libpq's text; amounts exactly, never through a double.
    static void writeCell(CellWriter& cw, FieldType type, Oid oid, const char* v, int len) {
        if (type == FieldType::Currency && numericOid(oid)) {
            qint64 raw = 0;
            bool outOfRange = false;
            if (detail::parseDecimalUnits(QString::fromLatin1(v, len), 4, true, &raw, &outOfRange)) {
                cw.variantCell(QVariant::fromValue<qint64>(raw));
                return;
            }
        }
        switch (oid) {
        case kInt2:
        case kInt4:
        case kInt8:
            if (type == FieldType::Float) cw.realCell(std::strtod(v, nullptr));
            else cw.intCell(std::strtoll(v, nullptr, 10));
            return;
        case kFloat4:
        case kFloat8:
        case kNumeric: cw.realCell(std::strtod(v, nullptr)); return;
        case kBool: cw.variantCell(v[0] == 't'); return;
        default: break;
        }
        if (type == FieldType::Text) cw.textCell(v, len);
        else cw.variantCell(QString::fromUtf8(v, len));
    }

    // The values the server's own code reads (procedures, scalar()): numbers as the embedded
    // database gives them (whole numbers as qint64, others as double).
    static QVariant cellValue(FieldType type, Oid oid, const char* v, int len) {
        Q_UNUSED(type);
        switch (oid) {
        case kInt2:
        case kInt4:
        case kInt8: return QVariant::fromValue<qint64>(std::strtoll(v, nullptr, 10));
        case kFloat4:
        case kFloat8:
        case kNumeric: return std::strtod(v, nullptr);
        case kBool: return v[0] == 't';
        case kDate: return QDate::fromString(QString::fromLatin1(v, len), QStringLiteral("yyyy-MM-dd"));
        default: return QString::fromUtf8(v, len);
        }
    }

    // The declared types of the company tables (kept as column comments by the schema), once.
    void loadCatalogue() const {
        if (m_catalogueLoaded) return;
        m_catalogueLoaded = true;
        Result r(PQexec(m_c,
                        "select c.oid, a.attnum, c.relname, a.attname, coalesce(col_description(c.oid, a.attnum), '') "
                        "from pg_class c join pg_attribute a on a.attrelid = c.oid "
                        "where c.relnamespace = current_schema()::regnamespace and c.relkind = 'r' and a.attnum > 0 "
                        "and not a.attisdropped order by c.oid, a.attnum"));
        if (!r.ok()) return;
        QHash<QString, QString> seen;  // column name -> declared type shared by every table, or "" when they differ
        QHash<QString, bool> nonText;
        for (int k = 0; k < PQntuples(r.r); ++k) {
            const Oid table = Oid(std::strtoul(PQgetvalue(r.r, k, 0), nullptr, 10));
            const int attnum = std::atoi(PQgetvalue(r.r, k, 1));
            const QString tname = QString::fromUtf8(PQgetvalue(r.r, k, 2)).toLower();
            const QString cname = QString::fromUtf8(PQgetvalue(r.r, k, 3)).toLower();
            const QString decl = QString::fromUtf8(PQgetvalue(r.r, k, 4));
            m_byAttribute.insert(qMakePair(table, attnum), decl);
            m_columnDecls.insert(tname + QLatin1Char('.') + cname, decl);
            m_tableColumns[tname].append({cname, decl});
            const QString d = decl.toLower();
            const bool text = d.contains(QLatin1String("char")) || d.contains(QLatin1String("text"));
            if (!text) nonText.insert(cname, true);
            auto it = seen.find(cname);
            if (it == seen.end()) seen.insert(cname, decl);
            else if (it->compare(decl, Qt::CaseInsensitive) != 0) it->clear();
        }
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            if (!it.value().isEmpty()) m_columnDecls.insert(it.key(), it.value());
            m_textColumns.insert(it.key(), !nonText.value(it.key(), false));
        }
    }

    PGconn* m_c;
    PgOptions m_opts;
    bool m_inTx = false;
    bool m_snapshot = false;  // the open transaction is a read-only snapshot
    QHash<QString, QVector<QPair<QString, QString>>> m_temp, m_tempAtBegin, m_tempAtScope;
    mutable bool m_catalogueLoaded = false;
    mutable QHash<QPair<Oid, int>, QString> m_byAttribute;
    mutable QHash<QString, QString> m_columnDecls;
    mutable QHash<QString, QVector<QPair<QString, QString>>> m_tableColumns;  // by lower-cased table, in order
    mutable QHash<QString, bool> m_textColumns;
};

PGconn* openConnection(const QString& conninfo) {
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        // libpq's message names host and port, never the password.
        const QString why = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        throw DbError(QStringLiteral("cannot connect to the PostgreSQL database: %1").arg(why));
    }
    PQsetClientEncoding(c, "UTF8");
    return c;
}

QString resourceText(const QString& name) {
    initPostgresResources();
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("missing resource %1").arg(name));
    return QString::fromUtf8(f.readAll());
}

// Names are made lower case, as PostgreSQL folds the unquoted names of statements.
QString quoted(const QString& id) { return QLatin1Char('"') + id.toLower().replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

QString literal(const QString& text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// An open SQLite file read with the plain library: the copy needs nothing of the session layer.
struct SqliteFile {
    sqlite3* db = nullptr;
    explicit SqliteFile(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
            sqlite3_close_v2(db);
            throw DbError(QStringLiteral("cannot open %1: %2").arg(path, why));
        }
    }
    ~SqliteFile() { sqlite3_close_v2(db); }
    QVector<QStringList> rows(const QString& sql, const QString& arg = QString()) const {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        const QByteArray a = arg.toUtf8();
        if (!arg.isNull()) sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        QVector<QStringList> out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                r << (t ? QString::fromUtf8(t) : QString());
            }
            out << r;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        return out;
    }
};

struct SourceColumn {
    QString name, declared, dflt;
    bool notNull = false;
    int pk = 0;
    bool text = false;
    int scale = -1;  // decimals of an exact column; -1 for others
};

// The PostgreSQL column type of a declared type of the embedded schema. Texts are citext
// (compared without regard to case); amounts and quantities exact numerics.
QString pgType(SourceColumn& c, bool identity) {
    const QString d = c.declared.toLower();
    static const QRegularExpression decRe(QStringLiteral("(?:decimal|numeric)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+))?\\s*\\)"));
    if (d.contains(QLatin1String("char")) || d.contains(QLatin1String("text")) || d.isEmpty()) {
        c.text = true;
        return QStringLiteral("citext");
    }
    if (d.contains(QLatin1String("money"))) {
        c.scale = 4;
        return QStringLiteral("numeric(19,4)");
    }
    const auto m = decRe.match(d);
    if (m.hasMatch()) {
        c.scale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
        return QStringLiteral("numeric(%1,%2)").arg(m.captured(1).toInt()).arg(c.scale);
    }
    if (d.contains(QLatin1String("decimal")) || d.contains(QLatin1String("numeric"))) {
        c.scale = 4;
        return QStringLiteral("numeric(19,4)");
    }
    if (identity) return QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY");
    if (d.contains(QLatin1String("smallint")) || d.contains(QLatin1String("tinyint"))) return QStringLiteral("smallint");
    if (d == QLatin1String("integer")) return QStringLiteral("bigint");
    if (d.contains(QLatin1String("int"))) return QStringLiteral("integer");
    if (d.contains(QLatin1String("float")) || d.contains(QLatin1String("real")) || d.contains(QLatin1String("double")))
        return QStringLiteral("double precision");
    c.text = true;
    return QStringLiteral("citext");
}

// The CHECK constraints written in a CREATE TABLE statement of the embedded schema.
QStringList checksOf(const QString& createSql) {
    QStringList out;
    static const QRegularExpression checkRe(QStringLiteral("\\bCHECK\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    auto it = checkRe.globalMatch(createSql);
    while (it.hasNext()) {
        const auto m = it.next();
        int depth = 1;
        int i = int(m.capturedEnd());
        const int start = i - 1;
        for (; i < createSql.size() && depth > 0; ++i) {
            if (createSql[i] == u'(') ++depth;
            else if (createSql[i] == u')') --depth;
        }
        QString expr = createSql.mid(start, i - start);
        expr.replace(QRegularExpression(QStringLiteral("\\bifnull\\s*\\("), QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("coalesce("));
        out << QStringLiteral("CHECK ") + expr;
    }
    return out;
}

// A value of the embedded file as COPY's text format writes it.
void appendCopyValue(QByteArray& out, sqlite3_stmt* st, int i, const SourceColumn& c) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: out += "\\N"; return;
    case SQLITE_INTEGER: out += QByteArray::number(sqlite3_column_int64(st, i)); return;
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(st, i);
        // Amounts are stored as the double nearest their decimal value: written at the column's
        // scale they are that decimal again.
        out += c.scale >= 0 ? QByteArray::number(d, 'f', c.scale) : QByteArray::number(d, 'g', 17);
        return;
    }
    default: break;
    }
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    const int n = sqlite3_column_bytes(st, i);
    int end = n;
    if (c.text)
        while (end > 0 && t[end - 1] == ' ') --end;  // stored texts carry no trailing blanks
    for (int k = 0; k < end; ++k) {
        const char ch = t[k];
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
}

// Copies every table of the embedded file into the open transaction of `pg`.
PgCopyReport copyTables(const SqliteFile& src, PgConnection& pg) {
    PgCopyReport report;
    pg.run(resourceText(QStringLiteral(":/postgres/functions.sql")).toUtf8());
    const auto tables = src.rows(QStringLiteral(
        "select name, sql from sqlite_schema where type = 'table' and name not like 'sqlite\\_%' escape '\\' order by rowid"));
    for (const QStringList& t : tables) {
        const QString table = t[0];
        QVector<SourceColumn> cols;
        for (const QStringList& r : src.rows(QStringLiteral("select name, type, \"notnull\", dflt_value, pk from pragma_table_info(?1)"), table)) {
            SourceColumn c;
            c.name = r[0];
            c.declared = r[1];
            c.notNull = r[2] == QLatin1String("1");
            c.dflt = r[3];
            c.pk = r[4].toInt();
            cols << c;
        }
        int pkCount = 0;
        for (const SourceColumn& c : cols) pkCount += c.pk > 0;
        QStringList defs, pk, trims;
        QVector<const SourceColumn*> byPk(pkCount, nullptr);
        for (SourceColumn& c : cols) {
            const bool identity = pkCount == 1 && c.pk == 1 && c.declared.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0;
            QString d = quoted(c.name) + QLatin1Char(' ') + pgType(c, identity);
            if (c.notNull) d += QStringLiteral(" NOT NULL");
            if (!c.dflt.isEmpty() && !identity) d += QStringLiteral(" DEFAULT ") + c.dflt;
            defs << d;
            if (c.pk > 0 && c.pk <= pkCount) byPk[c.pk - 1] = &c;
            if (c.text) trims << QStringLiteral("NEW.%1 := rtrim(NEW.%1, ' ');").arg(quoted(c.name));
        }
        for (const SourceColumn* c : byPk)
            if (c) pk << quoted(c->name);
        if (!pk.isEmpty()) defs << QStringLiteral("PRIMARY KEY (") + pk.join(QStringLiteral(", ")) + QLatin1Char(')');
        defs << checksOf(t[1]);
        pg.run((QStringLiteral("CREATE TABLE ") + quoted(table) + QStringLiteral(" (\n  ") + defs.join(QStringLiteral(",\n  ")) +
                QStringLiteral("\n)")).toUtf8());
        for (const SourceColumn& c : cols)
            pg.run((QStringLiteral("COMMENT ON COLUMN ") + quoted(table) + QLatin1Char('.') + quoted(c.name) + QStringLiteral(" IS ") +
                    literal(c.declared)).toUtf8());
        if (!trims.isEmpty()) {
            // Texts are kept without trailing blanks, so that comparisons ignore them as the
            // dialect's do (citext itself only ignores letter case).
            const QString fn = quoted(QStringLiteral("arap_trim_") + table);
            pg.run((QStringLiteral("CREATE FUNCTION ") + fn + QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN ") +
                    trims.join(QLatin1Char(' ')) + QStringLiteral(" RETURN NEW; END $fn$")).toUtf8());
            pg.run((QStringLiteral("CREATE TRIGGER arap_trim BEFORE INSERT OR UPDATE ON ") + quoted(table) +
                    QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") + fn + QStringLiteral("()")).toUtf8());
        }

        // The rows, through COPY.
        QStringList names;
        for (const SourceColumn& c : cols) names << quoted(c.name);
        sqlite3_stmt* st = nullptr;
        const QByteArray select = (QStringLiteral("select ") + names.join(QStringLiteral(", ")) + QStringLiteral(" from ") + quoted(table)).toUtf8();
        if (sqlite3_prepare_v2(src.db, select.constData(), -1, &st, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(src.db)));
        const QByteArray copy = (QStringLiteral("COPY ") + quoted(table) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                                 QStringLiteral(") FROM STDIN")).toUtf8();
        {
            Result r(PQexec(pg.handle(), copy.constData()));
            if (PQresultStatus(r.r) != PGRES_COPY_IN) {
                sqlite3_finalize(st);
                throw DbError(resultError(r.r, pg.handle()));
            }
        }
        QByteArray buf;
        qint64 rows = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < cols.size(); ++i) {
                if (i) buf += '\t';
                appendCopyValue(buf, st, i, cols[i]);
            }
            buf += '\n';
            ++rows;
            if (buf.size() > (1 << 20)) {
                PQputCopyData(pg.handle(), buf.constData(), int(buf.size()));
                buf.clear();
            }
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            PQputCopyEnd(pg.handle(), "the source could not be read");
            Result(PQgetResult(pg.handle()));
            throw DbError(QString::fromUtf8(sqlite3_errmsg(src.db)));
        }
        if (!buf.isEmpty()) PQputCopyData(pg.handle(), buf.constData(), int(buf.size()));
        PQputCopyEnd(pg.handle(), nullptr);
        for (PGresult* res; (res = PQgetResult(pg.handle()));) {
            Result r(res);
            if (!r.ok()) throw DbError(QStringLiteral("%1 (table %2)").arg(resultError(res, pg.handle()), table));
        }
        for (const SourceColumn& c : cols)
            if (pkCount == 1 && c.pk == 1 && c.declared.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
                pg.run((QStringLiteral("SELECT setval(pg_get_serial_sequence(%1, %2), coalesce(max(%3), 0) + 1, false) FROM %4")
                            .arg(literal(quoted(table)), literal(c.name.toLower()), quoted(c.name), quoted(table)))
                           .toUtf8());
        ++report.tables;
        report.rows += rows;
    }
    for (const QStringList& r : src.rows(QStringLiteral("select sql from sqlite_schema where type = 'index' and sql is not null order by rowid"))) {
        QString sql = r[0];
        sql.remove(QRegularExpression(QStringLiteral("\\s+COLLATE\\s+NOCASE"), QRegularExpression::CaseInsensitiveOption));
        pg.run(sql.toUtf8());
    }
    return report;
}

PgCopyReport copyInto(const QString& sqlitePath, const QString& conninfo) {
    const SqliteFile src(sqlitePath);
    auto conn = std::make_unique<PgConnection>(openConnection(conninfo), PgOptions{0, 0});
    if (PgDatabase::hasSchema(conninfo))
        throw DbError(QStringLiteral("the PostgreSQL database already holds a company database"));
    conn->run("BEGIN");
    try {
        PgCopyReport report = copyTables(src, *conn);
        conn->run("COMMIT");
        return report;
    } catch (...) {
        try { conn->run("ROLLBACK"); } catch (const DbError&) {}
        throw;
    }
}

}  // namespace

QString PgCopyReport::text() const { return QStringLiteral("%1 tables, %2 rows").arg(tables).arg(rows); }

bool PgDatabase::isConnInfo(const QString& text) {
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://")) ||
           text.contains(QRegularExpression(QStringLiteral("^\\s*(dbname|host|hostaddr|port|user|service)\\s*=")));
}

bool PgDatabase::hasSchema(const QString& conninfo) {
    PGconn* c = openConnection(conninfo);
    Result r(PQexec(c, "select to_regclass('sys_company') is not null"));
    const bool ok = r.ok();
    const bool has = ok && PQntuples(r.r) == 1 && PQgetvalue(r.r, 0, 0)[0] == 't';
    const QString error = ok ? QString() : resultError(r.r, c);
    PQfinish(c);
    if (!ok) throw DbError(error);
    return has;
}

void PgDatabase::create(const QString& conninfo, bool demo) {
    // The company schema is made once, by the embedded backend's own scripts, and copied over:
    // the same tables, columns, reference definitions and demo companies, by construction.
    QTemporaryDir dir;
    if (!dir.isValid()) throw DbError(QStringLiteral("cannot make a temporary folder for the new database"));
    const QString path = dir.filePath(QStringLiteral("company.db"));
    SqliteDatabase::create(path, demo);
    copyInto(path, conninfo);
}

PgCopyReport PgDatabase::migrateFrom(const QString& sqlitePath, const QString& conninfo) {
    if (!QFile::exists(sqlitePath)) throw DbError(QStringLiteral("database file %1 does not exist").arg(sqlitePath));
    return copyInto(sqlitePath, conninfo);
}

std::unique_ptr<DbConnection> PgDatabase::connect(const QString& conninfo, const PgOptions& opts) {
    return std::make_unique<PgConnection>(openConnection(conninfo), opts);
}

}  // namespace arap::server
