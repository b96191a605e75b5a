// The SQL Server dialect translator: what each statement the windows send becomes, and what the
// translation answers when it runs on SQLite with the dialect's functions (and, with ARAP_TEST_PG
// set, on PostgreSQL with its writer and functions).

#include "server/postgres/PgBackend.h"
#include "server/postgres/PgWriter.h"
#include "server/sqlite/SqlFunctions.h"
#include "server/sqlite/SqliteWriter.h"
#include "server/tsql/Compiler.h"
#include "server/tsql/Translator.h"

#include <QDate>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "support/PgTestDatabase.h"

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace arap::server;
using namespace arap::server::tsql;

namespace {

// Reads a UTF-8 C string into a QString, so the Chinese literals in the statements and expected
// rows arrive as the same characters the database stores. Every test row passes its texts through
// it.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A small company database: the columns the statements below use, text columns without regard
// to letter case, as the real schema declares them.
const char* const kSchema = R"(
CREATE TABLE pr_ar_ar (pk_ar_ar varchar(40) COLLATE NOCASE PRIMARY KEY, pk_corp varchar(10) COLLATE NOCASE,
  recpcode varchar(30) COLLATE NOCASE, recpdate char(10) COLLATE NOCASE, pk_vc varchar(40) COLLATE NOCASE,
  mny money, balamny money, discount money, status smallint, operator varchar(25) COLLATE NOCASE);
CREATE INDEX pr_ar_ar_corp ON pr_ar_ar (pk_corp, recpcode);
CREATE TABLE bd_vendorclient (pk_vc varchar(40) COLLATE NOCASE, vccode varchar(20) COLLATE NOCASE,
  vcname varchar(100) COLLATE NOCASE);
CREATE TABLE bd_dept (pk_dept varchar(40) COLLATE NOCASE, deptname varchar(60) COLLATE NOCASE,
  pk_corp varchar(10) COLLATE NOCASE, sealflag char(1) COLLATE NOCASE);
CREATE TABLE pub_operator (operatorid varchar(25) COLLATE NOCASE, name varchar(40) COLLATE NOCASE);
CREATE TABLE sys_productjoinfun (pk_product varchar(20) COLLATE NOCASE, funid varchar(20) COLLATE NOCASE,
  fun_name varchar(60) COLLATE NOCASE);
CREATE TABLE ic_consign (recpid varchar(40) COLLATE NOCASE, recpcode varchar(30) COLLATE NOCASE,
  pk_corp varchar(10) COLLATE NOCASE, pk_dept varchar(40) COLLATE NOCASE, consigndate char(10) COLLATE NOCASE,
  invailddate char(10) COLLATE NOCASE);
CREATE TABLE ic_consigndetail (jcdmxid varchar(40) COLLATE NOCASE, recpid varchar(40) COLLATE NOCASE,
  consname varchar(60) COLLATE NOCASE, number decimal(19,4), lqnumber decimal(19,4));
CREATE TABLE so_consume_his (pk_consume varchar(40) COLLATE NOCASE, pk_consume_account varchar(40) COLLATE NOCASE,
  consource varchar(10) COLLATE NOCASE, summomney money);
CREATE TABLE pr_gather_ar (id varchar(40) COLLATE NOCASE PRIMARY KEY, pk_gathering varchar(40) COLLATE NOCASE,
  pk_ar_ar varchar(40) COLLATE NOCASE, mny money);
CREATE TABLE ic_yj (endrq char(19) COLLATE NOCASE, pk_corp varchar(10) COLLATE NOCASE);
INSERT INTO bd_vendorclient VALUES ('V1', 'C01', 'Acme'), ('V2', 'C02', '北方公司');
INSERT INTO bd_dept VALUES ('D1', '销售部', '0001', 'N'), ('D2', '财务部', '0001', 'n'), ('D3', '旧部门', '0001', 'Y');
INSERT INTO pub_operator VALUES ('u1', '张三');
INSERT INTO pr_ar_ar VALUES
  ('K1', '0001', 'YS001', '2026-01-05', 'V1', 100, 40, 0, 2, 'u1'),
  ('K2', '0001', 'YS002', '2026-01-03', 'V2', 250.5, NULL, 10, NULL, 'u1'),
  ('K3', '0001', 'ys003', '2026-01-04', 'V1', 80, 80, 0, 2, 'u1'),
  ('K4', '0002', 'YS001', '2026-01-01', 'V1', 999, 0, 0, 0, 'u1');
INSERT INTO pr_ar_ar VALUES ('K5', '0003', 'ZS005', '2026-01-06', 'V3', 0.30, 0.10, 0.20, 2, 'u1');
INSERT INTO so_consume_his VALUES ('C1', 'A1', '10', 50), ('C2', 'A1', '14', 20), ('C3', 'A1', '25', 5), ('C4', 'A2', '4', 7);
)";

// The writer of the backend the tests run against.
const DialectWriter& backendWriter() {
    // Picked on each call from the test mode. m_tr takes it once, when the test object is built,
    // so every translation in one run is written for one backend.
    return arap::testing::pgTestMode() ? postgresWriter() : sqliteWriter();
}

// The text columns of the schema above, as the server's catalogue probe answers them.
bool isTextColumn(const QString& column) {
    // Built once on first call. The lookup lower-cases its argument, so "PK_CORP" and "Mny" are
    // matched by their lower-case names. The set ignores the table: a name listed here counts as
    // text in every table, including tables that are not in kSchema.
    static const QSet<QString> text = {
        "pk_ar_ar", "pk_corp", "recpcode", "recpdate", "pk_vc", "operator", "vccode", "vcname", "pk_dept",
        "deptname", "sealflag", "operatorid", "name", "pk_product", "funid", "fun_name", "recpid", "consigndate",
        "invailddate", "jcdmxid", "consname", "pk_consume", "pk_consume_account", "consource", "id",
        "pk_gathering", "endrq"};
    return text.contains(column.toLower());
}

// The declared types of the schema above, as the server's catalogue probe answers them.
ColumnType columnType(const QString&, const QString& column) {
    // Every text column answers as varchar(40), whatever length the schema declares, and the table
    // argument is never read. A name that is neither a text column nor in the list below (the a, b
    // and x of the made-up tables t and u) gets whatever columnTypeOf answers for an empty
    // declaration. gatheringmny is declared money here, so the update row of translation_data
    // rounds it, although kSchema has no such column.
    if (isTextColumn(column)) return columnTypeOf(QStringLiteral("varchar(40)"));
    static const QHash<QString, QString> declared = {
        {"mny", "money"},          {"balamny", "money"},          {"discount", "money"}, {"summomney", "money"},
        {"gatheringmny", "money"},
        {"number", "decimal(19,4)"}, {"lqnumber", "decimal(19,4)"}, {"status", "smallint"}};
    return columnTypeOf(declared.value(column.toLower()));
}

// The columns of each table of the schema above in their order, as the server's catalogue probe
// answers them.
QVector<QPair<QString, QString>> tableColumns(const QString& table) {
    // Built once, the first time any table is asked for. It loads kSchema into a private in-memory
    // SQLite database and reads each table's columns back. The result is keyed by lower-case table
    // name; a table that is not there answers an empty vector.
    static const QHash<QString, QVector<QPair<QString, QString>>> tables = [] {
        QHash<QString, QVector<QPair<QString, QString>>> all;
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select lower(m.name), lower(p.name), lower(p.type) from sqlite_schema m "
                               "join pragma_table_info(m.name) p where m.type = 'table' order by m.name, p.cid",
                           -1, &st, nullptr);
        // Reads column i of the current row as UTF-8; the lambda reads st at the moment of each
        // call, so it always sees the row just stepped to.
        auto text = [&st](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
        while (sqlite3_step(st) == SQLITE_ROW) all[text(0)].append({text(1), text(2)});
        sqlite3_finalize(st);
        sqlite3_close(db);
        return all;
    }();
    return tables.value(table.toLower());
}

// One result as the tests compare it. Each row is a single string, so a whole row is checked
// against one literal such as "'YS002'|240.5".
struct Answer {
    QStringList columns;
    QStringList rows;  // cells joined by "|": texts in single quotes, numbers bare, NULL
};

// The small company database above on PostgreSQL, copied once per test program from an
// embedded file holding it. A Db works on that copy in a transaction of its own that is rolled
// back; a second Db alive at the same time (a second session) gets a copy of its own.
class PgSchema {
public:
    // Built on first use, which is the first Db made on PostgreSQL, and kept until the program
    // ends. The PostgreSQL copy of the schema is therefore made once per test program, not once
    // per test.
    static const PgSchema& instance() {
        static const PgSchema schema;
        return schema;
    }
    QString connInfo() const { return m_db->connInfo(); }
    // A separate fresh PostgreSQL database made from the same SQLite file. Db uses it for a second
    // session that is alive at the same time.
    std::unique_ptr<arap::testing::PgTestDatabase> another() const { return arap::testing::PgTestDatabase::copyOf(m_path); }

private:
    // Writes kSchema into a SQLite file in the temporary directory, then has PgTestDatabase copy
    // that file to PostgreSQL. Any failure to open or seed the file ends the program through
    // qFatal. The file stays on disk for later calls to another().
    PgSchema() {
        m_path = m_dir.filePath(QStringLiteral("schema.db"));
        sqlite3* db = nullptr;
        if (sqlite3_open(m_path.toUtf8().constData(), &db) != SQLITE_OK ||
            sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("cannot write the test schema: %s", sqlite3_errmsg(db));
        sqlite3_close(db);
        m_db = arap::testing::PgTestDatabase::copyOf(m_path);
    }
    // Declared before m_path and m_db, so the directory exists when the constructor body asks it
    // for a file path. It is destroyed last, after the PostgreSQL copy.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<arap::testing::PgTestDatabase> m_db;
};

// The statements of a seed text, split at the semicolons outside quotes.
QStringList statementsOf(const QString& text) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (const QChar c : text) {
        // The quote itself still falls through to the else branch and is kept in the statement.
        if (c == u'\'') quoted = !quoted;
        if (c == u';' && !quoted) {
            if (!cur.trimmed().isEmpty()) out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last statement needs no closing semicolon.
    if (!cur.trimmed().isEmpty()) out << cur;
    return out;
}

// A cell as the answers below write it: texts in single quotes, numbers bare, NULL.
QString cellText(const QVariant& v) {
    // An invalid QVariant and a null one both read as NULL.
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return QString::number(v.toLongLong());
    // FloatingPointShortest prints 0.3 as "0.3". A sum slightly off, such as 0.30000000000000004,
    // prints every digit, so the comparison fails visibly.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate: return QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
    default: return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
}

// The schema above, on the backend the tests run against: an in-memory SQLite database with the
// dialect's functions, or (ARAP_TEST_PG set) the PostgreSQL backend's own connection.
class Db {
public:
    // On PostgreSQL, the first Db alive (s_open still 0 before the increment) works on the shared
    // copy inside a transaction begun here; the destructor rolls it back, so each test starts from
    // the seeded rows. A Db made while another is alive gets a database copy of its own, and only
    // the first one calls begin(). Both paths count in s_open.
    Db() {
        if (arap::testing::pgTestMode()) {
            if (s_open++ == 0) {
                m_pg = PgDatabase::connect(PgSchema::instance().connInfo());
                m_pg->begin();
            } else {
                m_own = PgSchema::instance().another();
                m_pg = PgDatabase::connect(m_own->connInfo());
            }
            return;
        }
        // On SQLite each Db is a new in-memory database. The dialect's functions (tsql_dround,
        // tsql_div and the rest) must be registered before the schema and any translated statement
        // run.
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK) throw std::runtime_error("cannot open");
        registerDialectFunctions(m_db);
        exec(kSchema);
    }
    // Rolls back the shared copy's transaction, then closes the connection before s_open drops.
    // The next Db can then take the shared copy again. Resetting m_pg here also closes it before
    // m_own's database copy is released.
    ~Db() {
        if (m_pg) {
            m_pg->rollback();
            m_pg.reset();
            --s_open;
        }
        if (m_db) sqlite3_close(m_db);
    }
    sqlite3* handle() const { return m_db; }

    // Runs raw SQL with no translation, for seeding rows. PostgreSQL gets the text one statement
    // at a time through statementsOf. sqlite3_exec runs the whole script itself. Its error text is
    // copied into a std::string before sqlite3_free, then thrown; "?" stands in when SQLite gave
    // no message.
    void exec(const char* sql) {
        if (m_pg) {
            for (const QString& statement : statementsOf(QString::fromUtf8(sql))) m_pg->execute(statement);
            return;
        }
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string text = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(text);
        }
    }

    // Runs the Sql steps in order, as the server does; the answer is that of the last step that
    // returns rows.
    Answer run(const Batch& batch) {
        Answer answer;
        for (const Step& s : batch.steps) {
            // Declare, Exec and SelectVars steps are skipped: this Db runs no procedures and holds
            // no variables. A batch made only of those answers an empty Answer.
            if (s.kind != Step::Kind::Sql) continue;
            Answer a = step(s);
            // Each step that returns rows replaces the answer; inserts and drops leave it as it
            // was. For "select ... into #t select c + n from #t drop table #t" the answer is that
            // of the middle select.
            if (s.returnsRows) answer = a;
        }
        return answer;
    }

    // Prepares and runs one translated statement. The check against sqlite3_bind_parameter_count
    // (the highest parameter number in the text) makes a translation that writes ?3 but carries
    // two values fail loudly instead of binding a null.
    Answer step(const Step& s) {
        if (m_pg) return pgStep(s);
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = s.sql.toUtf8();
        // The error carries the SQL text, so a row's failure shows what the translation wrote.
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(m_db)) + " in: " + sql.toStdString());
        if (sqlite3_bind_parameter_count(st) != s.params.size()) {
            sqlite3_finalize(st);
            throw std::runtime_error("parameter count differs in: " + sql.toStdString());
        }
        // Values bind to 1-based positions, so params[0] fills ?1. Null binds as null, LongLong as
        // an integer and Double as a real. Every other type binds as its text form.
        // SQLITE_TRANSIENT makes SQLite copy t before t goes out of scope at the end of the
        // iteration.
        for (int i = 0; i < s.params.size(); ++i) {
            const QVariant& v = s.params[i];
            if (v.isNull()) {
                sqlite3_bind_null(st, i + 1);
            } else if (v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(st, i + 1, v.toDouble());
            } else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            }
        }
        Answer a;
        // Column names can be read right after prepare, before any row is stepped.
        for (int c = 0; c < sqlite3_column_count(st); ++c) a.columns << QString::fromUtf8(sqlite3_column_name(st, c));
        int rc;
        // Each cell is written by its storage class in that row, so one column can mix numbers and
        // texts across rows.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: cells << QStringLiteral("NULL"); break;
                case SQLITE_INTEGER: cells << QString::number(sqlite3_column_int64(st, c)); break;
                // the shortest text that reads back as the same double: an amount a bit off shows
                case SQLITE_FLOAT: cells << QString::number(sqlite3_column_double(st, c), 'g', QLocale::FloatingPointShortest); break;
                // Text and blob cells are quoted without escaping, so a stored "it's" shows as
                // 'it's'.
                default:
                    cells << QLatin1Char('\'') +
                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) +
                                 QLatin1Char('\'');
                }
            }
            a.rows << cells.join(u'|');
        }
        // The loop ending on anything but SQLITE_DONE is how run-time errors raised by the
        // dialect's functions ("Divide by zero", "Conversion failed") reach the caller.
        // runtimeErrors looks for those words in the thrown text. The statement is finalized
        // before the throw.
        if (rc != SQLITE_DONE) {
            const std::string err = sqlite3_errmsg(m_db);
            sqlite3_finalize(st);
            throw std::runtime_error(err);
        }
        sqlite3_finalize(st);
        return a;
    }

private:
    // The PostgreSQL path: the connection binds s.params itself and fills a ResultSetSink. Column
    // names come from the packet, and each value is written through cellText.
    Answer pgStep(const Step& s) {
        ResultSetSink sink;
        m_pg->execute(s.sql, s.params, &sink);
        Answer a;
        for (const arap::PacketColumn& c : sink.rs.columns) a.columns << c.name;
        for (const arap::PacketRow& r : sink.rs.rows) {
            QStringList cells;
            for (const QVariant& v : r) cells << cellText(v);
            a.rows << cells.join(u'|');
        }
        return a;
    }

    // Shared by all Db objects, and incremented for both kinds of Db made on PostgreSQL. It
    // decides whether a new Db may use the shared copy or needs its own.
    static inline int s_open = 0;  // Db objects alive on PostgreSQL
    // Stays null on PostgreSQL; the destructor closes it only when it is set.
    sqlite3* m_db = nullptr;
    std::unique_ptr<arap::testing::PgTestDatabase> m_own;  // declared first: dropped after the connection
    std::unique_ptr<DbConnection> m_pg;
};

// One session: its connection and the #tables its batches made, as the server keeps them.
class SessionDb {
public:
    // Keeps only a reference to the translator, which must outlive the session. Each session has
    // its own Db, so two sessions on PostgreSQL work on separate database copies.
    explicit SessionDb(const Translator& tr) : m_tr(tr) {}
    Db db;

    // The lookup hands the translator the columns this session noted for a #table, by lower-case
    // name. A table never noted answers an empty vector, the same as a translation without any
    // lookup.
    Batch translate(const QString& tsql) const {
        return m_tr.translate(tsql, [this](const QString& table) { return m_tables.value(table.toLower()); });
    }
    // Like Db::run, but after each step that succeeds it records what the step did to #tables.
    // Made stores the table's columns and types; Dropped forgets them. Within one batch the order
    // matters: for "drop table #u select 'x' m, 2 b into #u" the drop first removes the old types
    // and the select then stores the new ones, which the next batch translates with. A step that
    // throws records nothing.
    Answer run(const QString& tsql) {
        const Batch b = translate(tsql);
        Answer answer;
        for (const Step& s : b.steps) {
            if (s.kind != Step::Kind::Sql) continue;
            Answer a = db.step(s);
            if (s.returnsRows) answer = a;
            if (s.tableChange == Step::TableChange::Made) m_tables.insert(s.table.toLower(), s.tableColumns);
            if (s.tableChange == Step::TableChange::Dropped) m_tables.remove(s.table.toLower());
        }
        return answer;
    }

private:
    const Translator& m_tr;
    // Keyed by lower-case #table name. Each entry holds (column name, declared type) pairs in
    // column order, as the Made step reports them.
    QHash<QString, QVector<QPair<QString, QString>>> m_tables;
};

// The kinds of all steps in order, e.g. "Declare,Exec,SelectVars" for a bill number batch.
QString kindsOf(const Batch& b) {
    QStringList k;
    for (const Step& s : b.steps) {
        switch (s.kind) {
        case Step::Kind::Sql: k << QStringLiteral("Sql"); break;
        case Step::Kind::Declare: k << QStringLiteral("Declare"); break;
        case Step::Kind::Exec: k << QStringLiteral("Exec"); break;
        case Step::Kind::SelectVars: k << QStringLiteral("SelectVars"); break;
        }
    }
    return k.join(u',');
}

// Only the Sql steps, one per line. The two-table drop row expects both DROP statements with "\n"
// between them.
QString sqlOf(const Batch& b) {
    QStringList l;
    for (const Step& s : b.steps)
        if (s.kind == Step::Kind::Sql) l << s.sql;
    return l.join(u'\n');
}

// The parameters of every step in order, joined by "|". Texts are quoted and numbers are written
// bare, so "0|12.5" shows literals bound as numbers, while "'0001'" shows one bound as text.
QString paramsOf(const Batch& b) {
    QStringList l;
    for (const Step& s : b.steps)
        for (const QVariant& v : s.params) l << (v.typeId() == QMetaType::QString ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'') : v.toString());
    return l.join(u'|');
}

// Variables are written by name, plus " output" when flagged; the source's "out" and "output" both
// give that flag. Null literals are written NULL, texts quoted, and other values by toString, e.g.
// -2 or 3.5.
QString argsOf(const Step& s) {
    QStringList l;
    for (const CallArg& a : s.args) {
        if (!a.var.isEmpty()) l << a.var + (a.output ? QStringLiteral(" output") : QString());
        else if (a.literal.isNull()) l << QStringLiteral("NULL");
        else if (a.literal.typeId() == QMetaType::QString) l << QLatin1Char('\'') + a.literal.toString() + QLatin1Char('\'');
        else l << a.literal.toString();
    }
    return l.join(u',');
}

}  // namespace

// All rows and functions of one test object share m_tr, and with it its cache. The cache tests
// build their own translators to start empty.
class TstTsql : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void translation_data();
    void translation();
    void procedureBatches_data();
    void procedureBatches();
    void execution_data();
    void execution();
    void dialectAnswers_data();
    void dialectAnswers();
    void sumOfManySmallAmounts();
    void joinsIgnoreTrailingBlanks();
    void columnsOfAnEarlierBatchsTable();
    void temporaryTablesOfEarlierBatches_data();
    void temporaryTablesOfEarlierBatches();
    void temporaryTableTypesKeepTranslationsApart();
    void openListSweep();
    void columnNames_data();
    void columnNames();
    void everyRule_data();
    void everyRule();
    void everyRuleHasARow();
    void consignListBatch();
    void statementsWithoutSeparators();
    void catalogueAnswersPkCorpColumn_data();
    void catalogueAnswersPkCorpColumn();
    void literalsNeverReachTheText();
    void keyLookupsKeepTheirIndex();
    void runtimeErrors_data();
    void runtimeErrors();
    void errors_data();
    void errors();
    void cacheSameShapeDifferentLiterals();
    void cacheKeepsInlinedNumbersApart();
    void cacheFromSeveralThreads();
    void cacheNeverSharesAcrossInputs_data();
    void cacheNeverSharesAcrossInputs();
    void cacheBoundedByBytes();
    void writerSpellsTheStatement();

private:
    // Catalogue callbacks: columnType for declared types and tableColumns for "*" expansion, the
    // backend's writer, and the default cache budget.
    Translator m_tr{columnType, backendWriter(), Translator::kDefaultCacheBytes, tableColumns};
};

// Rows PostgreSQL answers otherwise, for a reason that is no fault of the backend.
struct PgDifference {
    // The test function's name, the data tag of the row to skip, and the reason QSKIP reports.
    const char* function;
    const char* row;
    const char* reason;
};
// Read by init before each row on PostgreSQL. A row is skipped only when its data tag matches
// exactly (qstrcmp), so a row renamed in its _data function runs on PostgreSQL again until the tag
// here changes too.
const PgDifference kPgDifferences[] = {
    {"dialectAnswers", "a temporary table's money columns subtract exactly",
     "PostgreSQL refuses a column outside the aggregates without GROUP BY, as the dialect does"},
    {"dialectAnswers", "unnamed columns have no name; aliases and letter case kept",
     "PostgreSQL answers unquoted names in lower case; the clients look columns up without regard to case"},
    {"columnNames", "aliases of every form",
     "PostgreSQL answers unquoted names in lower case; the clients look columns up without regard to case"},
    {"everyRule", "ltrim", "a text parameter loses its trailing blanks on PostgreSQL (stored texts carry none)"},
    {"runtimeErrors", "dropping a table that is not there", "PostgreSQL's own message names the missing table"},
    {"runtimeErrors", "misspelt quoted column", "PostgreSQL's own message names the missing column"},
};

// On PostgreSQL the tests that run translations run again; those about the SQLite writer's text
// and plans, and the translator's own decisions (the same for every writer), ran on SQLite.
void TstTsql::init() {
    // Qt Test calls init before each test function, and again before each of its data rows. On
    // SQLite it skips nothing.
    if (!arap::testing::pgTestMode()) return;
    static const QSet<QString> sqliteOnly = {
        "translation", "procedureBatches", "errors", "keyLookupsKeepTheirIndex", "everyRuleHasARow",
        "cacheKeepsInlinedNumbersApart", "cacheFromSeveralThreads", "cacheBoundedByBytes", "writerSpellsTheStatement"};
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (sqliteOnly.contains(function)) QSKIP("about the translator and the SQLite writer: runs on SQLite");
    // Null for functions without data rows; the row && test keeps qstrcmp from reading a null tag.
    const char* row = QTest::currentDataTag();
    for (const PgDifference& d : kPgDifferences)
        if (function == QLatin1String(d.function) && row && qstrcmp(row, d.row) == 0) QSKIP(d.reason);
}

// ---------------------------------------------------------------------------------------------
// What statements become

void TstTsql::translation_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("kinds");
    // Present fragments are matched with letter case; absent ones are checked without it (see
    // translation()).
    QTest::addColumn<QStringList>("present");  // fragments of the SQLite text
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("params");  // empty: not checked

    // A literal compared with a text column of the schema gets COLLATE NOCASE, so the key matches
    // stored values in any letter case. The literal is bound as ?1.
    QTest::newRow("delete without from")
        << S("delete pr_ar_ar where pk_ar_ar='K1'") << "Sql"
        << QStringList{"DELETE FROM pr_ar_ar WHERE pk_ar_ar = ?1 COLLATE NOCASE"} << QStringList{} << "'K1'";
    // so_shopping_b is not in the schema, and the fragment ends at ?1, so whatever follows the
    // parameter is not checked.
    QTest::newRow("delete with a leading blank")
        << S(" Delete so_shopping_b where pk_cash_b='B1'") << "Sql"
        << QStringList{"DELETE FROM so_shopping_b WHERE pk_cash_b = ?1"} << QStringList{} << "'B1'";
    QTest::newRow("delete from stays")
        << S("delete from pr_ar_ardetail where pk_recp='K1'") << "Sql"
        << QStringList{"DELETE FROM pr_ar_ardetail WHERE pk_recp = ?1"} << QStringList{} << "'K1'";
    // TOP becomes LIMIT at the end, the system_tav.. prefix goes, and each plain column gets an
    // alias of its own name. Both literals become parameters, in order.
    QTest::newRow("top 1 with a database prefix")
        << S(" select top 1 fun_name from system_tav..sys_productjoinfun  where pk_product='P1' and funid='F1'")
        << "Sql"
        << QStringList{"SELECT fun_name AS fun_name FROM sys_productjoinfun WHERE pk_product = ?1 COLLATE NOCASE AND funid = ?2 COLLATE NOCASE LIMIT 1"}
        << QStringList{"system_tav", "TOP"} << "'P1'|'F1'";
    QTest::newRow("prefix in upper case, many joins")
        << S("select a.pk_consume from so_consume_his a left join SYSTEM_TAV..pub_operator d on  d.operatorid=a.pk_record_order  left join SYSTEM_TAV..pub_operator e on  e.operatorid=a.pk_record_cancel where a.pk_consume_account in ('A1','A2')")
        << "Sql" << QStringList{"LEFT JOIN pub_operator AS d ON", "LEFT JOIN pub_operator AS e ON", "IN (?1, ?2)"}
        << QStringList{"SYSTEM_TAV", ".."} << "'A1'|'A2'";
    // LIMIT is written after the whole ORDER BY, where SQLite needs it.
    QTest::newRow("top goes after order by")
        << S("select top 3 recpcode from pr_ar_ar order by recpdate desc, 1") << "Sql"
        << QStringList{"SELECT recpcode AS recpcode FROM pr_ar_ar ORDER BY recpdate DESC, 1 LIMIT 3"} << QStringList{} << "";
    // The subquery's LIMIT stays inside its parentheses. The absent fragment "LIMIT 5 ORDER"
    // checks it did not land before the outer ORDER BY.
    QTest::newRow("top inside a subquery")
        << S("select a from t where k in (select top 5 k from u order by d) order by a") << "Sql"
        << QStringList{"IN (SELECT k FROM u ORDER BY d LIMIT 5) ORDER BY a"} << QStringList{"LIMIT 5 ORDER"} << "";
    QTest::newRow("top in parentheses")
        << S("select top (2) a from t") << "Sql" << QStringList{"SELECT a AS a FROM t LIMIT 2"} << QStringList{} << "";
    // Brackets become double quotes, the "[alias]= expression" form becomes "expression AS alias",
    // and LEFT OUTER JOIN is written LEFT JOIN.
    QTest::newRow("bracketed aliases and names")
        << S("select [DEPTNAME]= [部门档案].DEPTNAME, [VCNAME]=[业务伙伴].VCNAME from BD_DEPT [部门档案] LEFT OUTER JOIN BD_VENDORCLIENT [业务伙伴] ON [部门档案].PK_DEPT=[业务伙伴].PK_VC")
        << "Sql"
        << QStringList{S("\"部门档案\".DEPTNAME AS DEPTNAME"), S("\"业务伙伴\".VCNAME AS VCNAME"),
                       S("FROM BD_DEPT AS \"部门档案\" LEFT JOIN BD_VENDORCLIENT AS \"业务伙伴\"")}
        << QStringList{"[", "]"} << "";
    // columnType ignores the table, so mny of t is money: the sum is rounded to four decimals. The
    // constants 0 and 1 become numeric parameters.
    QTest::newRow("alias = expression without brackets")
        << S("select total = isnull(mny,0) + 1 from t") << "Sql"
        << QStringList{"SELECT tsql_dround(ifnull(mny, ?1) + ?2, 4) AS total FROM t"} << QStringList{} << "0|1";
    QTest::newRow("unquoted Chinese alias")
        << S("select a.recpcode 单据号, a.mny as 金额 from pr_ar_ar a") << "Sql"
        << QStringList{S("a.recpcode AS \"单据号\""), S("a.mny AS \"金额\"")} << QStringList{} << "";
    // An expression without an alias is named "" in the SQL, matching the dialect's unnamed
    // column.
    QTest::newRow("isnull becomes ifnull")
        << S("select isnull(max(endrq),'1899-01-01 00:00:00') from ic_yj where pk_corp='0001'") << "Sql"
        << QStringList{"SELECT ifnull(max(endrq), ?1) AS \"\" FROM ic_yj WHERE pk_corp = ?2 COLLATE NOCASE"}
        << QStringList{"isnull"} << "'1899-01-01 00:00:00'|'0001'";
    QTest::newRow("constant column is a parameter without a name")
        << S("select  pk_itemtype,itemtypecode,itemtypename,0,parentitemtype  from bd_itemType where pk_corp='0001' order by itemtypecode ,itemtypelev")
        << "Sql" << QStringList{"SELECT pk_itemtype AS pk_itemtype, itemtypecode AS itemtypecode, itemtypename AS itemtypename, ?1 AS \"\", parentitemtype AS parentitemtype FROM bd_itemType"}
        << QStringList{} << "0|'0001'";
    // Text plus text becomes ||, money plus money is rounded, and two literals concatenate: "'x' +
    // N'y'" gives ?2 || ?3.
    QTest::newRow("text column concatenation")
        << S("select vccode + '-' + vcname, mny + balamny, 'x' + N'y' from t") << "Sql"
        << QStringList{"vccode || ?1 || vcname", "tsql_dround(mny + balamny, 4)", "?2 || ?3"} << QStringList{} << "'-'|'x'|'y'";
    // The product makes "+" arithmetic, so the text literal on either side is wrapped in tsql_num.
    // The absent "||" checks that nothing was concatenated.
    QTest::newRow("a text and a product add as numbers, in the dialect's grouping")
        << S("select 'n' + a * b, a * b + 'n' from t") << "Sql"
        << QStringList{"tsql_num(?1) + a * b", "a * b + tsql_num(?2)"} << QStringList{"||"} << "";
    // The #table is unknown to this translation, so neither side has a type; tsql_add decides at
    // run time from the values.
    QTest::newRow("values of unknown type add by their own types")
        << S("select x + y, x + 'a', 1 + y from #made_by_an_earlier_batch") << "Sql"
        << QStringList{"tsql_add(x, y)", "tsql_add(x, ?1)", "tsql_add(?2, y)"} << QStringList{"||"} << "";
    // One tsql_dround wraps the whole subtraction chain, not each operator. sum becomes tsql_dsum,
    // and money division goes through tsql_div with 0 as its last argument.
    QTest::newRow("money arithmetic is rounded to four decimals once per chain")
        << S("select a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, sum(mny), mny * 3, mny / 3 from pr_ar_ar a") << "Sql"
        << QStringList{"tsql_dround(a.mny - ifnull(a.balamny, ?1) - ifnull(a.discount, ?2), 4) AS ye",
                       "tsql_dsum(mny, 4)", "tsql_dround(mny * ?3, 4)", "tsql_dround(tsql_div(mny, ?4, 0), 4)"}
        << QStringList{} << "0|0|3|3";
    // Convert lengths, styles and datediff units are written into the text, not bound; the absent
    // "?" checks that the SQL has no parameter at all. A convert without a style passes NULL.
    QTest::newRow("convert with style and datediff units stay literal")
        << S("select convert(varchar(10), getdate(), 120), convert(varchar(10),datediff(day,getdate(),invailddate)), datediff(minute,a.begintime,getdate()) from t a")
        << "Sql"
        << QStringList{"tsql_str(getdate(), 10, 0, 120)", "tsql_str(tsql_datediff('day', getdate(), invailddate), 10, 0, NULL)",
                       "tsql_datediff('minute', a.begintime, getdate())"}
        << QStringList{"?"} << "";
    // Parameters are numbered in text order: the two isnull zeros are ?1 and ?2, 'A' is ?3, and
    // right's 1 and the compared 4 are ?4 and ?5. right() on a text compared with a number goes
    // through tsql_num.
    QTest::newRow("right compared with a number")
        << S("update so_consume_account_his set premoney=  (select isnull(sum(isnull(summomney,0)),0) summomney from so_consume_his where pk_consume_account='A' and   (right(consource,1)=4 or right(consource,1)=5)) where pk_consume_account='A'")
        << "Sql"
        << QStringList{"UPDATE so_consume_account_his SET premoney = (SELECT",
                       "tsql_num(tsql_right(consource, ?4)) = ?5 OR tsql_num(tsql_right(consource, ?6)) = ?7"}
        << QStringList{} << "0|0|'A'|1|4|1|5|'A'";
    // newid() stays a function call in the text; only the literals become ?1 to ?5.
    QTest::newRow("newid in insert")
        << S("insert into pr_gather_ar (bizcode,recpdate,pk_gathering,pk_ar_ar,mny,id) values('B','2026-01-01','G1','K1',12.5,newid())")
        << "Sql"
        << QStringList{"INSERT INTO pr_gather_ar (bizcode, recpdate, pk_gathering, pk_ar_ar, mny, id) VALUES (?1, ?2, ?3, ?4, ?5, newid())"}
        << QStringList{} << "'B'|'2026-01-01'|'G1'|'K1'|12.5";
    // Each money assignment is rounded on its own. The plain zeros of balamnyone and
    // gatheringmnyone become parameters too.
    QTest::newRow("update with isnull and amounts")
        << S("update pr_ar_ar set balamny=isnull(balamny,0)-(12.5),gatheringmny=isnull(gatheringmny,0)-(12.5),balamnyone=0,gatheringmnyone=0 where pk_ar_ar='K1'")
        << "Sql"
        << QStringList{"UPDATE pr_ar_ar SET balamny = tsql_dround(ifnull(balamny, ?1) - (?2), 4), gatheringmny = tsql_dround(ifnull(gatheringmny, ?3) - (?4), 4), balamnyone = ?5"}
        << QStringList{} << "0|12.5|0|12.5|0|0|'K1'";
    // Carriage returns read as blanks, and the doubled quote of 'it''s' reaches the parameter as a
    // single quote.
    QTest::newRow("operation log insert over several lines")
        << S("Insert Into sys_operatelog(pk_corp,accountid,operatedate,operator,operatetype,\roperatemoduleid,operatemodulename,operatememo,usemachine)\rValues('0001','A','2026-01-01 00:00:00','U','删除','M','N','it''s','PC')")
        << "Sql"
        << QStringList{"INSERT INTO sys_operatelog (pk_corp, accountid, operatedate, operator, operatetype, operatemoduleid, operatemodulename, operatememo, usemachine) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"}
        << QStringList{} << S("'0001'|'A'|'2026-01-01 00:00:00'|'U'|'删除'|'M'|'N'|'it's'|'PC'");
    QTest::newRow("insert select is one statement")
        << S("insert into t (a, b) select x, y from u where z = 1") << "Sql"
        << QStringList{"INSERT INTO t (a, b) SELECT x AS x, y AS y FROM u WHERE"} << QStringList{} << "";
    QTest::newRow("union select is one statement")
        << S("select a from t union select b from u union all select c from v order by 1") << "Sql"
        << QStringList{"SELECT a AS a FROM t UNION SELECT b AS b FROM u UNION ALL SELECT c AS c FROM v ORDER BY 1"} << QStringList{} << "";
    // A TOP in a union member is wrapped as a derived table; SQLite takes no LIMIT on a member of
    // a compound select.
    QTest::newRow("top in a member of a union")
        << S("select top 1 a from t union all select b from u") << "Sql"
        << QStringList{"SELECT * FROM (SELECT a AS a FROM t LIMIT 1) UNION ALL SELECT b AS b FROM u"} << QStringList{} << "";
    // Nested block comments and line comments are dropped. Quotes inside them do not open a
    // string.
    QTest::newRow("comments are dropped")
        << S("select a /* it's a 'comment' /* nested */ still */ from t -- end ' quote\n where b = 'x'") << "Sql"
        << QStringList{"SELECT a AS a FROM t WHERE b = ?1"} << QStringList{"comment", "quote"} << "'x'";
    // The selected constant 1 takes ?1, so isnull's 'N' is ?2 and the compared 'N' is ?3; only the
    // comparison gets COLLATE NOCASE.
    QTest::newRow("text compared without regard to case")
        << S("select 1 from bd_vcType where isnull(sealflag,'N')='N'") << "Sql"
        << QStringList{"ifnull(sealflag, ?2) = ?3 COLLATE NOCASE"} << QStringList{} << "1|'N'|'N'";
    // Two columns compare with no added COLLATE, so SQLite applies the NOCASE the schema declares.
    // Both are texts, so there is no tsql_num.
    QTest::newRow("two columns compare by their own collation")
        << S("select 1 from a, b where a.pk_vc=b.pk_vc") << "Sql" << QStringList{"WHERE a.pk_vc = b.pk_vc"}
        << QStringList{"COLLATE", "tsql_num"} << "";
    // A pattern without brackets keeps SQLite's LIKE. One with a character class goes through
    // tsql_like, and NOT stays outside the call.
    QTest::newRow("like keeps like, classes use the dialect's")
        << S("select 1 from t where a like '%ab%' and b not like 'x[0-9]%'") << "Sql"
        << QStringList{"a LIKE ?2", "NOT tsql_like(b, ?3)"} << QStringList{} << "1|'%ab%'|'x[0-9]%'";
    QTest::newRow("is null and not in")
        << S("select 1 from t where a is not null and b not in (select c from u) and d is null") << "Sql"
        << QStringList{"a IS NOT NULL AND b NOT IN (SELECT c FROM u) AND d IS NULL"} << QStringList{} << "";
    QTest::newRow("table hint nolock is dropped")
        << S("select a from t with (nolock) where b = 1") << "Sql" << QStringList{"SELECT a AS a FROM t WHERE"}
        << QStringList{"nolock"} << "";
    // The old form "(nolock)" is dropped both right after a table and after its alias.
    QTest::newRow("old-style nolock after the table and its alias")
        << S("select a from t (nolock), u x (nolock) where t.b = x.b") << "Sql" << QStringList{"FROM t, u AS x WHERE"}
        << QStringList{"nolock"} << "";
    QTest::newRow("dbo schema is dropped")
        << S("select a from dbo.t x inner join master.dbo.u on x.a = u.a") << "Sql"
        << QStringList{"FROM t AS x INNER JOIN u ON"} << QStringList{"dbo", "master"} << "";
    // A double quote inside a name is doubled, and "]]" inside brackets stands for one "]".
    QTest::newRow("quoted names are escaped")
        << S("select [a\"b], [x]]y], \"q\"\"r\" from [t t]") << "Sql"
        << QStringList{"SELECT \"a\"\"b\" AS \"a\"\"b\", \"x]y\" AS \"x]y\", \"q\"\"r\" AS \"q\"\"r\" FROM \"t t\""} << QStringList{} << "";
    // Names that are SQLite keywords are quoted. So is rowid, so it means a column of that name
    // and not SQLite's own row number.
    QTest::newRow("names spelled like SQLite keywords are quoted")
        << S("select [order], t.[index], rowid from [group] t") << "Sql"
        << QStringList{"SELECT \"order\" AS \"order\", t.\"index\" AS \"index\", \"rowid\" AS \"rowid\" FROM \"group\" AS t"} << QStringList{} << "";
    // tsql_div's last argument is 1 only when both sides are whole-number literals (7/2); 500.00
    // is not, so that division passes 0. The double 500.00 is listed as 500 by paramsOf.
    QTest::newRow("division divides exactly unless both are whole numbers")
        << S("select (500.00-sum(isnull(othmoney,0)))/3, 7/2 from so_consume_account_his") << "Sql"
        << QStringList{"tsql_div((?1 - sum(ifnull(othmoney, ?2))), ?3, 0)", "tsql_div(?4, ?5, 1)"} << QStringList{}
        << "500|0|3|7|2";
    QTest::newRow("set nocount on is dropped")
        << S("set nocount on select a from t") << "Sql" << QStringList{"SELECT a AS a FROM t"} << QStringList{"nocount"} << "";
    // Each listed table gets its own step in the temp schema, with its #name quoted.
    QTest::newRow("drop of two tables, if they exist: a step each")
        << S("drop table if exists #a, #b") << "Sql,Sql"
        << QStringList{"DROP TABLE IF EXISTS temp.\"#a\"\nDROP TABLE IF EXISTS temp.\"#b\""} << QStringList{} << "";
    // NOT NULL is kept, NULL is dropped, and the varchar gets NOCASE. The next statement of the
    // same batch already reckons by the declared types: a money is rounded, and b, a varchar, adds
    // to 1 through tsql_num.
    QTest::newRow("a #table made by create is typed by its declared columns")
        << S("create table #t (a money not null, b varchar(10) null) select a + 0.1, b + 1 from #t") << "Sql,Sql"
        << QStringList{"(a money NOT NULL, b varchar(10) COLLATE NOCASE)", "tsql_dround(a + ?1, 4)", "tsql_num(b) + ?2"}
        << QStringList{} << "0.1|1";
}

void TstTsql::translation() {
    QFETCH(QString, tsql);
    QFETCH(QString, kinds);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QString, params);
    // Translated without a #table lookup, as a first batch of a session would be.
    const Batch b = m_tr.translate(tsql);
    QCOMPARE(kindsOf(b), kinds);
    const QString sql = sqlOf(b);
    for (const QString& f : present) QVERIFY2(sql.contains(f), qPrintable(sql + QStringLiteral("\n  lacks: ") + f));
    for (const QString& f : absent)
        QVERIFY2(!sql.contains(f, Qt::CaseInsensitive), qPrintable(sql + QStringLiteral("\n  has: ") + f));
    // Rows with an empty params text skip the parameter check.
    if (!params.isEmpty()) QCOMPARE(paramsOf(b), params);
}

void TstTsql::procedureBatches_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("proc");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QStringList>("vars");
    QTest::addColumn<QStringList>("names");

    // The variable every bill-number and audit batch returns through.
    const QStringList tmp{"@tmp"};
    // "select @tmp" answers one column with an empty name.
    const QStringList unnamed{""};
    QTest::newRow("bill number: two blanks before select")
        << S("declare @tmp varchar(200) exec bs_getbillno 'Y', 'R3', '0001', 'U1', '', 'HOST', '', '', '', '', @tmp output  select @tmp")
        << "Declare,Exec,SelectVars" << "bs_getbillno" << "'Y','R3','0001','U1','','HOST','','','','',@tmp output" << tmp << unnamed;
    QTest::newRow("audit check")
        << S("declare @tmp varchar(200) exec bs_pr_r3_check 'K1', '张三', '2026-12-12', '2026-12-12 10:00:00', @tmp output  select @tmp")
        << "Declare,Exec,SelectVars" << "bs_pr_r3_check" << S("'K1','张三','2026-12-12','2026-12-12 10:00:00',@tmp output")
        << tmp << unnamed;
    QTest::newRow("line break before select")
        << S("declare @tmp varchar(200) exec bs_ic_recp_uncheck_arap 'R1', 'u', '2026-12-12', '2026-12-12 10:00:00', @tmp output \r\nselect @tmp")
        << "Declare,Exec,SelectVars" << "bs_ic_recp_uncheck_arap" << "'R1','u','2026-12-12','2026-12-12 10:00:00',@tmp output"
        << tmp << unnamed;
    QTest::newRow("procedure name case as written")
        << S("declare @tmp varchar(200) exec bs_pr_R5_check 'G1', 'u', 'd', 't', @tmp output  select @tmp")
        << "Declare,Exec,SelectVars" << "bs_pr_R5_check" << "'G1','u','d','t',@tmp output" << tmp << unnamed;
    QTest::newRow("unit conversion: literal arguments, its rows answer")
        << S("exec bs_ic_get_unitchanged 'u1','u2',3.5,'0001'") << "Exec" << "bs_ic_get_unitchanged" << "'u1','u2',3.5,'0001'"
        << QStringList{} << QStringList{};
    // The dbo. prefix is dropped from the procedure name, EXECUTE works like EXEC, and N'…' reads
    // as a plain text.
    QTest::newRow("negative and whole numbers, null, execute")
        << S("execute dbo.p -2, 7, NULL, N'中'") << "Exec" << "p" << S("-2,7,NULL,'中'") << QStringList{} << QStringList{};
    // Both "out" and "output" mark an output argument. The two alias forms name the SelectVars
    // columns.
    QTest::newRow("named variable column")
        << S("declare @a int, @b varchar(10) exec p @a out, @b output select @a as first, second = @b")
        << "Declare,Declare,Exec,SelectVars" << "p" << "@a output,@b output" << QStringList{"@a", "@b"}
        << QStringList{"first", "second"};
}

void TstTsql::procedureBatches() {
    QFETCH(QString, tsql);
    QFETCH(QString, kinds);
    QFETCH(QString, proc);
    QFETCH(QString, args);
    QFETCH(QStringList, vars);
    QFETCH(QStringList, names);
    const Batch b = m_tr.translate(tsql);
    QCOMPARE(kindsOf(b), kinds);
    for (const Step& s : b.steps) {
        if (s.kind == Step::Kind::Declare) {
            QVERIFY(s.var.startsWith(u'@'));
            // The declared type is kept as written.
            if (s.var == QLatin1String("@tmp")) QCOMPARE(s.varType, QStringLiteral("varchar(200)"));
        }
        if (s.kind == Step::Kind::Exec) {
            QCOMPARE(s.proc, proc);
            QCOMPARE(argsOf(s), args);
        }
        if (s.kind == Step::Kind::SelectVars) {
            QCOMPARE(s.vars, vars);
            QCOMPARE(s.columnNames, names);
        }
    }
    // literal arguments keep their type: numbers stay numbers
    for (const Step& s : b.steps)
        if (s.kind == Step::Kind::Exec && proc == QLatin1String("bs_ic_get_unitchanged"))
            QCOMPARE(s.args[2].literal.typeId(), int(QMetaType::Double));
}

// ---------------------------------------------------------------------------------------------
// What translations answer

void TstTsql::execution_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QStringList>("rows");

    // Both are computed from the clock, so the clock row expects 5 and 0 whatever day the test
    // runs.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString in5 = QDate::currentDate().addDays(5).toString(Qt::ISODate);

    // Of company 0001, K1 and K3 have the two latest recpdate values; recpcode keeps its stored
    // letter case ('ys003').
    QTest::newRow("top n takes the first rows of the order")
        << S("select top 2 recpcode from pr_ar_ar where pk_corp='0001' order by recpdate desc")
        << QStringList{"'YS001'", "'ys003'"};
    // The largest mny, 999 on K4, belongs to V1.
    QTest::newRow("top in a subquery")
        << S("select vcname from bd_vendorclient where pk_vc = (select top 1 pk_vc from pr_ar_ar order by mny desc)")
        << QStringList{"'Acme'"};
    QTest::newRow("key compared without regard to case")
        << S("select recpcode from pr_ar_ar where pk_corp='0001' and recpcode='YS003'") << QStringList{"'ys003'"};
    // D1's 'N' and D2's 'n' both pass; D3's 'Y' does not.
    QTest::newRow("isnull in text comparison ignores case")
        << S("select deptname from bd_dept where isnull(sealflag,'N')='N' and pk_corp='0001' order by pk_dept")
        << QStringList{S("'销售部'"), S("'财务部'")};
    // 250.5 - 0 (balamny is null) - 10 = 240.5.
    QTest::newRow("isnull in amounts")
        << S("select recpcode, a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye from pr_ar_ar a where pk_ar_ar='K2'")
        << QStringList{"'YS002'|240.5"};
    // Of company 0001, only K2, whose status is null and counts as 0, is not 2.
    QTest::newRow("status not audited counts null as entered")
        << S("select count(*) from pr_ar_ar a where a.pk_corp='0001' and isnull(a.status,0)<>2") << QStringList{"1"};
    // K1 (100 against 40 + 0) is open; K3 (80 against 80 + 0) is settled and left out.
    QTest::newRow("audited and not fully settled")
        << S("select a.recpcode from pr_ar_ar a left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where a.pk_vc='V1' and a.status=2 and a.mny<>isnull(a.balamny,0)+isnull(a.discount,0) and a.pk_corp='0001'")
        << QStringList{"'YS001'"};
    QTest::newRow("operator name through the system database")
        << S("select tt.name OPERATOR from pr_ar_ar A left join system_tav..pub_operator tt on a.operator=tt.operatorid where A.PK_AR_AR='K1'")
        << QStringList{S("'张三'")};
    // The three rows of company 0001 sort YS001, YS002, ys003 when letter case is ignored, giving
    // V1, V2, V1.
    QTest::newRow("bracketed Chinese table aliases")
        << S("SELECT [VCNAME]= [业务伙伴].VCNAME FROM PR_ar_ar A LEFT OUTER JOIN BD_VENDORCLIENT [业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC WHERE A.PK_CORP='0001' order by a.recpcode")
        << QStringList{"'Acme'", S("'北方公司'"), "'Acme'"};
    QTest::newRow("concatenation")
        << S("select vccode + '-' + vcname from bd_vendorclient where pk_vc='V1'") << QStringList{"'C01-Acme'"};
    QTest::newRow("concatenation with arithmetic inside")
        << S("select 'n=' + convert(varchar(10), 2 + 3 * 4)") << QStringList{"'n=14'"};
    // K2's balamny is null, so the whole concatenation is null.
    QTest::newRow("concatenation with null is null")
        << S("select 'a' + convert(varchar(10), balamny) from pr_ar_ar where pk_ar_ar='K2'") << QStringList{"NULL"};
    QTest::newRow("quotes and national strings")
        << S("select 'it''s' + N'中文'") << QStringList{S("'it's中文'")};
    QTest::newRow("comments")
        << S("select /* a 'quoted' comment */ vcname -- trailing\n from bd_vendorclient where pk_vc='V2'")
        << QStringList{S("'北方公司'")};
    // Of A1's sources '10', '14' and '25', the last characters 4 and 5 pick 20 and 5, which sum to
    // 25.
    QTest::newRow("right compared with a number")
        << S("select isnull(sum(isnull(summomney,0)),0) summomney from so_consume_his where pk_consume_account='A1' and   (right(consource,1)=4 or right(consource,1)=5)")
        << QStringList{"25"};
    // C4's source '4' ends in 4 like C2's, so both get the second label.
    QTest::newRow("case on right with numbers")
        << S("select pk_consume, case right(consource,1) when 0 then '点单' when 4 then '赠送' when 5 then '加赠' end consourcename from so_consume_his order by pk_consume")
        << QStringList{S("'C1'|'点单'"), S("'C2'|'赠送'"), S("'C3'|'加赠'"), S("'C4'|'赠送'")};
    QTest::newRow("case on text ignores case")
        << S("select case isnull(sealflag,'N') when 'n' then 1 else -1 end from bd_dept order by pk_dept")
        << QStringList{"1", "1", "-1"};
    // '10', '14' and '25' compare as numbers above 9; '4' does not.
    QTest::newRow("text column compared with a number compares numbers")
        << S("select count(*) from so_consume_his where consource > 9") << QStringList{"3"};
    QTest::newRow("in with numbers")
        << S("select count(*) from so_consume_his where consource in (4, 10)") << QStringList{"2"};
    QTest::newRow("between numbers")
        << S("select count(*) from so_consume_his where consource between 5 and 20") << QStringList{"2"};
    // len ignores trailing blanks (2). substring from 0 for 3 characters counts the position
    // before the text, giving 'ab'. charindex finds 'CD' at 3 without regard to case.
    QTest::newRow("left, right, len, substring, charindex")
        << S("select left('abcdef', 2), right('abcdef', 2), len('ab  '), substring('abcdef', 0, 3), charindex('CD', 'abcdef'), upper(ltrim('  x'))")
        << QStringList{"'ab'|'ef'|2|'ab'|3|'X'"};
    QTest::newRow("right on Chinese counts characters")
        << S("select right('北方公司', 2), len('北方公司')") << QStringList{S("'公司'|4")};
    // char(5) pads 'ab' to five characters. 12345 does not fit in two characters and answers '*'.
    QTest::newRow("convert to text")
        << S("select convert(varchar(3), 'abcdef'), convert(char(5), 'ab') + '|', convert(varchar(2), 12345), convert(varchar, 2.5)")
        << QStringList{"'abc'|'ab   |'|'*'|'2.5'"};
    QTest::newRow("convert dates with a style")
        << S("select convert(varchar(10), '2026-02-03 04:05:06', 120), convert(varchar(8), '2026-02-03 04:05:06', 112), convert(varchar(19), '2026-02-03 04:05:06', 120), convert(varchar(10), '2026-02-03', 23)")
        << QStringList{"'2026-02-03'|'20260203'|'2026-02-03 04:05:06'|'2026-02-03'"};
    // decimal(10,2) rounds 1.005 to 1.01; money keeps four decimals, so 1.23456 becomes 1.2346.
    QTest::newRow("convert to numbers")
        << S("select convert(int, '12') + 1, convert(decimal(10,2), 1.005), cast('2.5' as float), convert(money, 1.23456)")
        << QStringList{"13|1.01|2.5|1.2346"};
    // datediff in days counts the midnights crossed: one second across midnight gives 1, a whole
    // day within one date gives 0, an earlier end date gives -2, and a leap day is counted.
    QTest::newRow("datediff day counts midnights")
        << S("select datediff(day, '2026-01-01 23:59:59', '2026-01-02 00:00:00'), datediff(day, '2026-01-02 00:00:00', '2026-01-02 23:59:59'), datediff(day, '2026-03-01', '2026-02-27'), datediff(day, '2024-02-28', '2024-03-01')")
        << QStringList{"1|0|-2|2"};
    QTest::newRow("datediff minute counts minute boundaries")
        << S("select datediff(minute, '2026-01-01 10:00:59', '2026-01-01 10:01:00'), datediff(minute, '2026-01-01 10:00:00', '2026-01-01 10:00:59'), datediff(minute, '2026-01-01 23:59', '2026-01-02 00:01')")
        << QStringList{"1|0|2"};
    // Each pair crosses exactly one boundary of its unit, however short the interval.
    QTest::newRow("datediff of months, years, weeks, hours")
        << S("select datediff(month, '2026-01-31', '2026-02-01'), datediff(year, '2025-12-31', '2026-01-01'), datediff(week, '2026-01-03', '2026-01-04'), datediff(hh, '2026-01-01 10:59', '2026-01-01 11:00')")
        << QStringList{"1|1|1|1"};
    // len(getdate()) is 19, the length of a "yyyy-MM-dd hh:mm:ss" text.
    QTest::newRow("datediff from the server clock")
        << S("select datediff(day, getdate(), '%1'), datediff(day, getdate(), '%2'), len(getdate())").arg(in5, today)
        << QStringList{"5|0|19"};
    // Adding a month to the 31st lands on the last day of the next month; both dates answer as
    // datetime texts with a midnight time.
    QTest::newRow("dateadd and datepart")
        << S("select dateadd(month, 1, '2026-01-31'), dateadd(day, -1, '2026-03-01'), datepart(weekday, '2026-01-04'), year('2026-05-06'), month('2026-05-06'), day('2026-05-06')")
        << QStringList{"'2026-02-28 00:00:00'|'2026-02-28 00:00:00'|1|2026|5|6"};
    // newid() answers 36 characters, and two calls within one row differ.
    QTest::newRow("newid is a fresh key each time")
        << S("select len(newid()), case when newid() = newid() then 1 else 0 end") << QStringList{"36|0"};
    // ic_yj has no rows, so max is null and the fallback is answered.
    QTest::newRow("closing date with no closings")
        << S("select isnull(max(endrq),'1899-01-01 00:00:00') from ic_yj where pk_corp='0001'")
        << QStringList{"'1899-01-01 00:00:00'"};
    // mny 100 is stored as a whole number, yet mny/3 still divides exactly because the column is
    // money (33.33 after the convert); 7/2 stays whole (3).
    QTest::newRow("amount stored as a whole number divides exactly")
        << S("select convert(decimal(10,2), mny/3), 7/2, 7/2.0 from pr_ar_ar where pk_ar_ar='K1'") << QStringList{"33.33|3|3.5"};
    // The class [12] matches K1, K2 and K4 without regard to case; ys003 is left out.
    QTest::newRow("like with character classes, without regard to case")
        << S("select recpcode from pr_ar_ar where recpcode like 'ys00[12]' order by pk_ar_ar")
        << QStringList{"'YS001'", "'YS002'", "'YS001'"};
    // [^1] leaves YS002 and ys003.
    QTest::newRow("like with a negated class")
        << S("select count(*) from pr_ar_ar where recpcode like 'YS00[^1]'") << QStringList{"2"};
    QTest::newRow("union with top in a member")
        << S("select top 1 vcname from bd_vendorclient where pk_vc='V1' union all select deptname from bd_dept where pk_dept='D1'")
        << QStringList{"'Acme'", S("'销售部'")};
    // V1 has three receivables (K1, K3, K4); V2 has one and fails the having.
    QTest::newRow("group by with having, top")
        << S("select top 1 pk_vc, count(*) n from pr_ar_ar group by pk_vc having count(*) > 1 order by 2 desc")
        << QStringList{"'V1'|3"};
    // V2's K2 of 250.5 belongs to company 0001. V1's only amount above 200 is K4 of company 0002,
    // so V1 fails.
    QTest::newRow("exists and not exists")
        << S("select vcname from bd_vendorclient v where exists (select 1 from pr_ar_ar a where a.pk_vc = v.pk_vc and a.mny > 200 and a.pk_corp = '0001') and not exists (select 1 from pub_operator where name = 'x')")
        << QStringList{S("'北方公司'")};
}

void TstTsql::execution() {
    QFETCH(QString, tsql);
    QFETCH(QStringList, rows);
    // A fresh database per row, so rows never see each other's changes.
    Db db;
    // Declared outside the try so the failure message can print what was translated; when
    // translate itself throws, b is empty and no SQL is shown.
    Batch b;
    try {
        b = m_tr.translate(tsql);
        const Answer a = db.run(b);
        QCOMPARE(a.rows, rows);
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QString::fromUtf8(e.what()) + QStringLiteral("\n") + sqlOf(b)));
    }
}

// What the dialect answers where SQLite on its own would answer otherwise: exact money, whole
// number division, "+" by the dialect's types, trailing blanks, isnull's type, unnamed columns.
void TstTsql::dialectAnswers_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QStringList>("columns");  // empty: not checked
    QTest::addColumn<QStringList>("rows");

    const QStringList none;
    // 0.10 + 0.20 equals 0.30 exactly, and 0.30 - 0.10 - 0.20 is exactly 0; unnamed columns answer
    // empty names.
    QTest::newRow("0.10 + 0.20 is 0.30")
        << S("select 0.10 + 0.20, case when 0.10 + 0.20 = 0.30 then 1 else 0 end, 0.30 - 0.10 - 0.20")
        << QStringList{"", "", ""} << QStringList{"0.3|1|0"};
    // K5 of company 0003 has 0.30 against 0.10 + 0.20: settled exactly, so no rows, though the
    // columns are still named.
    QTest::newRow("a receivable settled by 0.10 with a discount of 0.20 leaves the open list")
        << S("select a.recpcode, a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye from pr_ar_ar a where a.status=2 and a.mny<>isnull(a.balamny,0)+isnull(a.discount,0) and a.pk_corp='0003'")
        << QStringList{"recpcode", "ye"} << QStringList{};
    // 0.30 - 0.10 - 0.20 = 0, 0.30 - 0.10 = 0.2 and 0.10 + 0.20 = 0.3, each with no binary
    // remainder.
    QTest::newRow("its open balance is exactly nothing")
        << S("select a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, a.mny - a.balamny, a.balamny + a.discount from pr_ar_ar a where pk_ar_ar='K5'")
        << none << QStringList{"0|0.2|0.3"};
    // 100/3 keeps four decimals (33.3333), as does a converted money 1/3 (0.3333); 100 * 0.5
    // answers 50.
    QTest::newRow("a third of money keeps four decimals")
        << S("select mny/3, convert(money, 1)/3, mny*0.5 from pr_ar_ar where pk_ar_ar='K1'") << none
        << QStringList{"33.3333|0.3333|50"};
    // Whole-number division truncates toward zero, so -7/2 is -3.
    QTest::newRow("whole numbers divide to whole numbers")
        << S("select 7/2, 7/2.0, -7/2, 7.0/2") << none << QStringList{"3|3.5|-3|3.5"};
    QTest::newRow("texts of untyped columns join")
        << S("select x + y from (select 'a' x, 'b' y) d") << QStringList{""} << QStringList{"'ab'"};
    // x + '5' is 1 + 5 = 6: the text turns into a number because the other side is one.
    QTest::newRow("numbers of untyped columns add")
        << S("select x + y, x + '5' from (select 1 x, 2.5 y) d") << none << QStringList{"3.5|6"};
    // The select into makes #t in the same batch, so c and n keep vccode's and vcname's text type;
    // the answer is the middle select's.
    QTest::newRow("a temporary table's text columns join")
        << S("select vccode c, vcname n into #t from bd_vendorclient where pk_vc='V1' select c + n from #t drop table #t")
        << QStringList{""} << QStringList{"'C01Acme'"};
    // 0.30 - 0.10 = 0.2, and sum(b) + sum(m) = 0.10 + 0.30 = 0.4.
    QTest::newRow("a temporary table's money columns subtract exactly")
        << S("select mny m, balamny b into #t from pr_ar_ar where pk_ar_ar='K5' select m - b, sum(b) + sum(m) from #t drop table #t")
        << none << QStringList{"0.2|0.4"};
    // K1's status 2 plus '1' is 3.
    QTest::newRow("a text and a number add as numbers")
        << S("select '5' + 2, 2 + '5', '1.5' + 1, status + '1' from pr_ar_ar where pk_ar_ar='K1'") << none
        << QStringList{"7|7|2.5|3"};
    // V1 matches both conditions, one with trailing blanks on each literal; a row counts once, so
    // the count is 1.
    QTest::newRow("trailing blanks do not count in = and <>")
        << S("select count(*) from bd_vendorclient where vccode = 'C01   ' or vcname = 'Acme '") << none << QStringList{"1"};
    // 'ab  ' equals 'AB' since trailing blanks and case do not count; 'ab' <> 'ab ' is false; the
    // derived 'C01  ' matches 'C01'.
    QTest::newRow("trailing blanks of both sides")
        << S("select case when 'ab  ' = 'AB' then 1 else 0 end, case when 'ab' <> 'ab ' then 1 else 0 end, count(*) from (select 'C01  ' v) d where v = 'C01'")
        << none << QStringList{"1|0|1"};
    QTest::newRow("leading blanks still count")
        << S("select count(*) from bd_vendorclient where vccode = ' C01'") << none << QStringList{"0"};
    // isnull answers the type of its first argument: a null smallint status with 2.7 answers 2, a
    // null varchar with 12 answers the text '12', and a null money balamny with 0 adds 0.25 as
    // money.
    QTest::newRow("isnull answers the type of its first argument")
        << S("select isnull(status, 2.7), isnull(cast(null as varchar(10)), 12) + 'x', isnull(balamny, 0) + 0.25 from pr_ar_ar where pk_ar_ar='K2'")
        << none << QStringList{"2|'12x'|0.25"};
    // A subquery's value reckons by its column's type: 0.20 + 0.10 - 0.30 = 0 exactly, and a text
    // subquery concatenates.
    QTest::newRow("a query's answer reckons by its type, its literals in their places")
        << S("select 0.20 + (select balamny from pr_ar_ar where pk_ar_ar='K5') - 0.30, 'a' + (select vccode from bd_vendorclient where pk_vc='V1') + 'c'")
        << none << QStringList{"0|'aC01c'"};
    // Aliases and column references keep the letter case they were written in; expressions,
    // subqueries and literals have no name.
    QTest::newRow("unnamed columns have no name; aliases and letter case kept")
        << S("select 1 + 1, mny * 2, Mny, mny AS Amount, [Total] = mny, (select 1), 'x' from pr_ar_ar where pk_ar_ar='K1'")
        << QStringList{"", "", "Mny", "Amount", "Total", "", ""} << QStringList{"2|200|100|100|100|1|'x'"};
}

void TstTsql::dialectAnswers() {
    QFETCH(QString, tsql);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    Db db;
    Batch b;
    try {
        b = m_tr.translate(tsql);
        const Answer a = db.run(b);
        // An empty column list skips the name check.
        if (!columns.isEmpty()) QCOMPARE(a.columns, columns);
        QCOMPARE(a.rows, rows);
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QString::fromUtf8(e.what()) + QStringLiteral("\n") + sqlOf(b)));
    }
}

// A temporary table made by an earlier batch: its columns' types are not in this batch's text,
// so "+" is decided by the values themselves, as the dialect decides by their types.
void TstTsql::columnsOfAnEarlierBatchsTable() {
    // A plain Db with no session: the second batch has no types for #u, so its "+" goes through
    // tsql_add on the values. m + m is 0.30 + 0.30 = 0.6, and m + '1' is 1.3.
    Db db;
    try {
        db.run(m_tr.translate(S("select v.vccode c, v.vcname n, a.mny m, v.pk_vc + '' k into #u from bd_vendorclient v, pr_ar_ar a where v.pk_vc = 'V1' and a.pk_ar_ar = 'K5'")));
        QCOMPARE(db.run(m_tr.translate(S("select c + n, m + m, k + c, m + '1' from #u"))).rows, QStringList{S("'C01Acme'|0.6|'V1C01'|1.3")});
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // #u is still in the database. Each of these must translate and then fail at run time, because
    // a text that is no number meets arithmetic; a TranslateError would mean the translator
    // refused them.
    for (const char* sql : {"select c + m from #u", "select c - 1 from #u", "select 1 - n from #u"}) {
        try {
            db.run(m_tr.translate(S(sql)));
            QFAIL(qPrintable(S(sql) + QStringLiteral(": a text that is no number was taken for one")));
        } catch (const TranslateError& e) {
            QFAIL(e.what());
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("Conversion failed")), e.what());
        }
    }
}

// A #table made by an earlier batch of the same session, by a select or by a declaration: its
// columns keep the types the session noted, so the next batches reckon with them as the dialect
// does (exact money, whole-number division, "+" by type, trailing blanks).
void TstTsql::temporaryTablesOfEarlierBatches_data() {
    // Run first in the same session, so its #tables are noted before tsql is translated.
    QTest::addColumn<QString>("made");  // the earlier batch
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QStringList>("rows");

    // "+ ''" turns pk_ar_ar into a text expression, so k is a text column of #u.
    const QString selected = S("select a.mny m, a.balamny b, a.discount d, a.status st, v.vccode c, v.vcname n, "
                               "a.pk_ar_ar + '' k into #u from pr_ar_ar a, bd_vendorclient v "
                               "where a.pk_ar_ar = 'K5' and v.pk_vc = 'V1'");
    // Two rows with declared types; note's trailing blanks and its null in the second row feed the
    // comparison rows.
    const QString declared = S("create table #c (code varchar(10) not null, amount money, qty int, rate decimal(9,2) null, "
                               "note varchar(20)) "
                               "insert into #c values ('5', 0.30, 7, 0.10, 'ab  ') insert into #c values ('6', 0.10, 2, 0.20, NULL)");
    QTest::newRow("money compares exactly") << selected
        << S("select case when m <> b + d then 1 else 0 end, case when m = b + d then 1 else 0 end from #u")
        << QStringList{"0|1"};
    QTest::newRow("a settled receivable leaves the open list") << selected
        << S("select k from #u where m <> isnull(b,0) + isnull(d,0)") << QStringList{};
    // 0.30 - 0.10 = 0.2, 0.30 - 0.10 - 0.20 = 0, 0.30/3 = 0.1 and 0.10 * 3 = 0.3, all exact.
    QTest::newRow("money differences and quotients") << selected
        << S("select m - b, m - b - d, m / 3, b * 3 from #u") << QStringList{"0.2|0|0.1|0.3"};
    // st is 2: 2/4 = 0 and 7/2 = 3 as whole numbers.
    QTest::newRow("whole numbers divide to whole numbers") << selected
        << S("select st / 4, 7 / st from #u") << QStringList{"0|3"};
    QTest::newRow("texts join, a text and a number add") << selected
        << S("select c + n, k + c, st + '1' from #u") << QStringList{"'C01Acme'|'K5C01'|3"};
    // The amounts 0.30 + 0.10 = 0.4, less 0.40 gives 0; the rates 0.10 + 0.20 = 0.3, plus 0.1
    // gives 0.4.
    QTest::newRow("declared: money sums exactly") << declared
        << S("select sum(amount), sum(amount) - 0.40, sum(rate) + 0.1, count(*) from #c") << QStringList{"0.4|0|0.4|2"};
    QTest::newRow("declared: whole number division") << declared
        << S("select qty / 2 from #c order by code") << QStringList{"3", "1"};
    // '5' + 7 = 12 and '6' + 2 = 8 add as numbers, while code + code joins texts.
    QTest::newRow("declared: a text and a number add as numbers") << declared
        << S("select code + qty, code + code from #c order by code") << QStringList{"12|'55'", "8|'66'"};
    // 'ab  ' matches 'AB'; the second row's note is null and matches nothing.
    QTest::newRow("declared: trailing blanks and letter case do not count") << declared
        << S("select count(*) from #c where note = 'AB' or note = code") << QStringList{"1"};
    // Only row '6' qualifies: 0.10 + 0.20 equals 0.30, while row '5' fails both tests.
    QTest::newRow("declared: money against a decimal") << declared
        << S("select code from #c where amount = rate + 0.10 or amount + rate = 0.30 order by code")
        << QStringList{"'6'"};
    // x = y both ways, since trailing blanks and case do not count; neither 'ABc' nor 'ab  ' is a
    // vccode, so the subquery counts 0.
    QTest::newRow("two text columns compare as the dialect compares texts")
        << S("select 'ab  ' x, 'AB' y into #v")
        << S("select case when x = y then 1 else 0 end, case when y = x then 1 else 0 end, "
             "(select count(*) from #v a, bd_vendorclient b where a.y + 'c' = b.vccode or b.vccode = a.x) from #v")
        << QStringList{"1|1|0"};
    // 'c01 ' matches C01 whichever side the #table column is on.
    QTest::newRow("a text column against a schema column")
        << S("select 'c01 ' x into #v")
        << S("select count(*) from #v a, bd_vendorclient b where a.x = b.vccode and b.vccode = a.x") << QStringList{"1"};
    // "*" stands for columns whose declared types the translation knows: the table's, the
    // derived table's or the #table's
    const QString starred = S("select * into #s from pr_ar_ar where pk_ar_ar = 'K5'");
    // Besides pr_ar_ar's own columns, #s gets vcname and a text column c.
    const QString starredJoin = S("select a.*, v.vcname, v.vccode + '' c into #s from pr_ar_ar a, bd_vendorclient v "
                                  "where a.pk_ar_ar = 'K5' and v.pk_vc = 'V1'");
    QTest::newRow("select *: money compares exactly") << starred
        << S("select case when mny <> balamny + discount then 1 else 0 end, mny - balamny - discount from #s")
        << QStringList{"0|0"};
    QTest::newRow("select *: a settled receivable leaves the open list") << starred
        << S("select pk_ar_ar from #s where mny <> isnull(balamny,0) + isnull(discount,0)") << QStringList{};
    // sum(mny) - 0.10 - 0.20 = 0, 0.30/3 = 0.1, 2/4 = 0 and 7/2 = 3.
    QTest::newRow("select *: sums, quotients and whole numbers") << starred
        << S("select sum(mny) - 0.10 - 0.20, max(mny) / 3, max(status) / 4, 7 / min(status) from #s") << QStringList{"0|0.1|0|3"};
    // status + '1' = 3, texts join, and 'zs005  ' matches ZS005.
    QTest::newRow("select *: a text and a number add, trailing blanks do not count") << starred
        << S("select status + '1', pk_corp + recpcode, case when recpcode = 'zs005  ' then 1 else 0 end from #s")
        << QStringList{"3|'0003ZS005'|1"};
    QTest::newRow("select a.*, ...: each table's own columns") << starredJoin
        << S("select mny - balamny - discount, recpcode + vcname, status / 4, c + c from #s")
        << QStringList{"0|'ZS005Acme'|0|'C01C01'"};
    // Types carry through two levels of "*": #s into #s2, and #s2 into a derived table.
    QTest::newRow("select * of a #table and of a derived table") << starred
        << S("select * into #s2 from #s select x.mny - x.balamny - x.discount, x.status / 4 from (select * from #s2) x")
        << QStringList{"0|0"};
    // No earlier batch: the #table is made and queried in one batch.
    QTest::newRow("select * into and a query in one batch") << QString()
        << S("select * into #s3 from pr_ar_ar where pk_ar_ar = 'K5' "
             "select mny - balamny - discount, case when mny = balamny + discount then 1 else 0 end from #s3")
        << QStringList{"0|1"};
    // The earlier batch drops #u and makes it again with a text m and a whole-number b; 'x' + 'x'
    // joins and 2 + 2 = 4.
    QTest::newRow("made again in a later batch: the new types count")
        << selected + S(" drop table #u select 'x' m, 2 b into #u")
        << S("select m + m, b + b from #u") << QStringList{"'xx'|4"};
}

void TstTsql::temporaryTablesOfEarlierBatches() {
    QFETCH(QString, made);
    QFETCH(QString, tsql);
    QFETCH(QStringList, rows);
    // A fresh session per row, so each row starts with no #tables noted.
    SessionDb session(m_tr);
    try {
        session.run(made);
        const Answer a = session.run(tsql);
        // On a mismatch the message shows the translation of tsql with the session's tables as
        // they are now.
        QVERIFY2(a.rows == rows, qPrintable(a.rows.join(u'/') + QStringLiteral(" from ") + sqlOf(session.translate(tsql))));
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QString::fromUtf8(e.what()) + QStringLiteral("\n") + sqlOf(session.translate(tsql))));
    }
}

// The same statement over #tables of the same name but other types, in two sessions sharing one
// translator, is translated for each session's own types.
void TstTsql::temporaryTableTypesKeepTranslationsApart() {
    // A translator of its own shared by two sessions, so the same text is translated under two
    // sets of #t types through one cache.
    Translator tr(columnType, backendWriter(), Translator::kDefaultCacheBytes, tableColumns);
    SessionDb texts(tr), amounts(tr);
    try {
        texts.run(S("create table #t (a varchar(10), b varchar(10)) insert into #t values ('1', '2')"));
        amounts.run(S("create table #t (a money, b money) insert into #t values (0.1, 0.2)"));
        const QString sum = S("select a + b, case when a + b = 0.3 then 1 else 0 end from #t");
        // '1' + '2' joins to '12', which does not equal 0.3; for the money session, 0.1 + 0.2 is
        // 0.3 exactly.
        QCOMPARE(texts.run(sum).rows, QStringList{"'12'|0"});
        QCOMPARE(amounts.run(sum).rows, QStringList{"0.3|1"});
        // Asked again after the money session, so the texts session must still get its own
        // translation and not the one cached for money.
        QCOMPARE(texts.run(sum).rows, QStringList{"'12'|0"});
        // once dropped, the table's types are gone with it
        texts.run(S("drop table #t"));
        // The new #t holds decimals: 1.5 + 2.25 = 3.75, which is not 0.3.
        texts.run(S("select 1.5 a, 2.25 b into #t"));
        QCOMPARE(texts.run(sum).rows, QStringList{"3.75|0"});
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

// A join of two tables on text columns without an index between them (SQLite then builds an
// automatic one) pairs values that differ only in trailing blanks or letter case.
void TstTsql::joinsIgnoreTrailingBlanks() {
    Db db;
    // 'V1  ' should pair with V1 and 'v2' with V2; ' V1' has a leading blank and pairs with
    // nothing.
    db.exec("INSERT INTO pr_gather_ar VALUES ('G1', 'G', 'V1  ', 1), ('G2', 'G', 'v2', 2), ('G3', 'G', ' V1', 4)");
    try {
        const Answer a = db.run(m_tr.translate(
            S("select v.vccode, g.mny from pr_gather_ar g, bd_vendorclient v where g.pk_ar_ar = v.pk_vc order by v.vccode")));
        // Ordered by vccode, G1's mny 1 comes with C01 and G2's 2 with C02.
        QCOMPARE(a.rows, QStringList({"'C01'|1", "'C02'|2"}));
        const Answer b = db.run(m_tr.translate(
            S("select count(*) from pr_gather_ar g join bd_vendorclient v on v.pk_vc = g.pk_ar_ar where g.pk_gathering = 'G'")));
        QCOMPARE(b.rows, QStringList{"2"});
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

// Ten thousand amounts of 0.01 make exactly 100.00 (binary floating point makes 100.00000000000142).
void TstTsql::sumOfManySmallAmounts() {
    Db db;
    // Ten thousand rows of 0.01, inserted without the translator through a recursive CTE.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "INSERT INTO pr_gather_ar (id, pk_gathering, pk_ar_ar, mny) SELECT 'G' || i, 'G', 'K', 0.01 FROM n");
    try {
        const Answer a = db.run(m_tr.translate(S("select sum(mny), count(*), avg(mny), sum(mny) - 100, sum(mny * 3) from pr_gather_ar where pk_gathering='G'")));
        // The sum is exactly 100, the average 0.01, the difference from 100 is 0, and the sum of
        // triples is 300.
        QCOMPARE(a.rows, QStringList{"100|10000|0.01|0|300"});
        // The having compares the sum with 100.00 exactly, so group K is kept.
        const Answer g = db.run(m_tr.translate(S("select pk_ar_ar, sum(mny) s from pr_gather_ar group by pk_ar_ar having sum(mny) = 100.00")));
        QCOMPARE(g.rows, QStringList{"'K'|100"});
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

// Amounts with up to four decimals, settled in part and discounted: the receipt window's open
// condition keeps exactly those with something left, and their balance is exact.
void TstTsql::openListSweep() {
    Db db;
    // Non-negative units only: the whole part is units / 10000 and the rest is padded to four
    // digits, so 123456 gives "12.3456" and 5 gives "0.0005".
    auto text = [](qint64 units) {  // units of 0.0001 as a decimal text
        return QStringLiteral("%1.%2").arg(units / 10000).arg(units % 10000, 4, 10, QLatin1Char('0'));
    };
    QStringList values;
    QSet<QString> open;
    QHash<QString, QString> left;
    for (int i = 1; i <= 3000; ++i) {
        // mny runs from 2 to 1000001 units, bal is below mny, and disc makes bal + disc = mny, so
        // the receivable starts out settled.
        const qint64 mny = (qint64(i) * 7919) % 1000000 + 2;
        const qint64 bal = (qint64(i) * 104729) % mny;
        qint64 disc = mny - bal;
        const QString key = QStringLiteral("S%1").arg(i);
        // Every third receivable is left open: odd i by one unit (0.0001), even i by up to 300
        // units. For i = 3 the open balance is 0.0001.
        if (i % 3 == 0) {  // something left: one unit, or a few cents
            const qint64 rest = i % 2 ? 1 : std::min<qint64>(disc, 300);
            disc -= rest;
            // Keys are kept quoted, as Answer cells show them.
            open.insert(QLatin1Char('\'') + key + QLatin1Char('\''));
            if (rest) left.insert(key, text(rest));
            else open.remove(QLatin1Char('\'') + key + QLatin1Char('\''));
        }
        // Audited (status 2) and filed under company 0009, so the seeded receivables of other
        // companies stay out of the query.
        values << QStringLiteral("('%1', '0009', '%1', '2026-01-01', 'V1', %2, %3, %4, 2, 'u1')")
                      .arg(key, text(mny), text(bal), text(disc));
    }
    // All 3000 rows go in one insert through the raw exec.
    db.exec(("INSERT INTO pr_ar_ar VALUES " + values.join(u',') + ";").toUtf8().constData());
    try {
        const Answer a = db.run(m_tr.translate(
            S("select a.pk_ar_ar, a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye from pr_ar_ar a where a.status=2 and "
              "a.mny<>isnull(a.balamny,0)+isnull(a.discount,0) and a.pk_corp='0009' order by a.pk_ar_ar")));
        QSet<QString> got;
        for (const QString& r : a.rows) {
            const QStringList cells = r.split(u'|');
            got.insert(cells[0]);
            // The quotes are stripped to find the key. The expected balance is written the way
            // doubles are printed: 1 unit as "0.0001", 300 units as "0.03".
            const QString key = cells[0].mid(1, cells[0].size() - 2);
            const QString want = QString::number(left.value(key).toDouble(), 'g', QLocale::FloatingPointShortest);
            QVERIFY2(cells[1] == want, qPrintable(r + QStringLiteral(" expected ") + want));
        }
        // Equal sizes and equal sets: no open receivable is missing and no settled one appears.
        QCOMPARE(got.size(), open.size());
        QCOMPARE(got, open);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

// One row per rule of the function and conversion tables: the rule's name, a statement using it
// and the dialect's answer.
struct RuleRow {
    // The rule's name, matched against the translator's rule names in everyRuleHasARow. It also
    // serves as the data tag, which kPgDifferences uses for "ltrim".
    const char* rule;
    const char* tsql;
    const char* answer;
};

// Worked answers in the table: round(-2.5, 0) rounds away from zero to -3, while bigint and
// tinyint casts truncate (-2.9 to -2, 3.99 to 3). charindex from position 4 finds the second 'c'
// at 6. len(' ab') keeps the leading blank (3), and a decimal(10,2) 1 divided by 3 answers
// 0.333333.
const RuleRow kRuleRows[] = {
    {"nullif", "select nullif(mny, 100), nullif(mny, 5) from pr_ar_ar where pk_ar_ar='K1'", "NULL|100"},
    {"abs", "select abs(-2.5), abs(-3), abs(0.10 - 0.30)", "2.5|3|0.2"},
    {"round", "select round(2.345, 2), round(mny/3, 1), round(-2.5, 0) from pr_ar_ar where pk_ar_ar='K1'", "2.35|33.3|-3"},
    {"upper", "select upper('ab中')", "'AB中'"},
    {"lower", "select lower('AB')", "'ab'"},
    {"ltrim", "select ltrim('  a ')", "'a '"},
    {"rtrim", "select rtrim(' a  ') + '|'", "' a|'"},
    {"len", "select len('ab  '), len(' ab')", "2|3"},
    {"left", "select left('北方公司', 2)", "'北方'"},
    {"right", "select right('abc', 2)", "'bc'"},
    {"substring", "select substring('abcdef', 2, 3)", "'bcd'"},
    {"charindex", "select charindex('c', 'abcabc', 4), charindex('x', 'abc')", "6|0"},
    {"replace", "select replace('a-b-c', '-', '+')", "'a+b+c'"},
    {"getdate", "select len(getdate())", "19"},
    {"newid", "select len(newid())", "36"},
    {"year", "select year('2026-05-06')", "2026"},
    {"month", "select month('2026-05-06')", "5"},
    {"day", "select day('2026-05-06')", "6"},
    {"varchar", "select convert(varchar(3), 'abcdef'), convert(varchar, 2.5)", "'abc'|'2.5'"},
    {"nvarchar", "select cast(12 as nvarchar(5))", "'12'"},
    {"char", "select convert(char(4), 'ab') + '|'", "'ab  |'"},
    {"nchar", "select cast('ab' as nchar(3)) + '|'", "'ab |'"},
    {"int", "select convert(int, '12') + 1, convert(int, 2.9)", "13|2"},
    {"bigint", "select cast(-2.9 as bigint)", "-2"},
    {"smallint", "select cast('-7' as smallint)", "-7"},
    {"tinyint", "select cast(3.99 as tinyint)", "3"},
    {"decimal", "select convert(decimal(10,2), 1.005), convert(decimal(10,2), 1) / 3", "1.01|0.333333"},
    {"numeric", "select cast(2.5 as numeric(5,0))", "3"},
    {"money", "select convert(money, 1.23456), convert(money, 1) / 3", "1.2346|0.3333"},
    {"smallmoney", "select cast(1.00005 as smallmoney)", "1.0001"},
    {"float", "select cast('2.5' as float)", "2.5"},
    {"real", "select cast(1 as real) / 4", "0.25"},
    {"datetime", "select convert(datetime, '2026-01-02')", "'2026-01-02 00:00:00'"},
    {"smalldatetime", "select cast('2026-01-02 10:30' as smalldatetime)", "'2026-01-02 10:30:00'"},
    {"datetime2", "select cast('2026-01-02' as datetime2)", "'2026-01-02 00:00:00'"},
    {"date", "select cast('2026-01-02 10:00' as date)", "'2026-01-02'"},
};

void TstTsql::everyRule_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QStringList>("rows");
    // One row per rule, tagged with the rule's name.
    for (const RuleRow& r : kRuleRows) QTest::newRow(r.rule) << S(r.tsql) << QStringList{S(r.answer)};
}

void TstTsql::everyRule() {
    QFETCH(QString, tsql);
    QFETCH(QStringList, rows);
    Db db;
    Batch b;
    try {
        b = m_tr.translate(tsql);
        QCOMPARE(db.run(b).rows, rows);
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QString::fromUtf8(e.what()) + QStringLiteral("\n") + sqlOf(b)));
    }
}

// A rule added to the tables without a row above fails here.
void TstTsql::everyRuleHasARow() {
    QSet<QString> covered;
    for (const RuleRow& r : kRuleRows) covered.insert(QString::fromLatin1(r.rule));
    // All function rule names and conversion type names must each have a row in kRuleRows.
    const QStringList names = detail::functionRuleNames() + detail::conversionRuleTypes();
    for (const QString& n : names) QVERIFY2(covered.contains(n), qPrintable(n + QStringLiteral(" has no test row")));
    // and every function a translation may call has its name in the SQLite writer's table
    QCOMPARE(sqliteFunctionCount(), int(Fn::ToDateTime) + 1);
    QSet<QString> named;
    // Each of those Fn values must have a SQLite name that does not start with "missing"; the
    // set's size equal to the count shows that no two values share a name.
    for (int f = 0; f <= int(Fn::ToDateTime); ++f) {
        const QString name = sqliteWriter().function(Fn(f));
        QVERIFY2(!name.startsWith(QLatin1String("missing")), qPrintable(name));
        named.insert(name);
    }
    QCOMPARE(int(named.size()), sqliteFunctionCount());
}

void TstTsql::columnNames_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QStringList>("names");
    // Aliases in bracket, bare and "=" forms are kept as written, a bare column keeps its letter
    // case (PK_CORP), and the constant 0 has no name.
    QTest::newRow("aliases of every form")
        << S("select [DEPTNAME]= d.deptname, d.pk_dept 编号, isnull(d.sealflag,'N') sealflag, d.PK_CORP, 0, total = 1 from bd_dept d")
        << QStringList{"DEPTNAME", S("编号"), "sealflag", "PK_CORP", "", "total"};
    QTest::newRow("string aliases")
        << S("select 'x' as 'first', second = 'y', third = d.deptname from bd_dept d") << QStringList{"first", "second", "third"};
}

void TstTsql::columnNames() {
    QFETCH(QString, tsql);
    QFETCH(QStringList, names);
    Db db;
    const Answer a = db.run(m_tr.translate(tsql));
    // Only the column names are checked, not the rows.
    QCOMPARE(a.columns, names);
}

// The deposit list: rows into #tmp, the days left as text, a numeric filter on them, the table
// dropped at the end; and a #tmp left over by a failed batch does not block the next one.
void TstTsql::consignListBatch() {
    Db db;
    const QDate today = QDate::currentDate();
    auto day = [&](int n) { return today.addDays(n).toString(Qt::ISODate); };
    // Relative to today, J1 and J4 expire in 10 days, J2 in 100, J3 3 days ago, J5 in 1 day
    // (company 0002) and J6 in 5. J4's lines are all picked up (4 of 4). J3's picked sum is null,
    // so its sums never compare equal.
    const QString seed =
        S("insert into ic_consign values ('J1','JC01','0001','D1','2026-01-01','%1'), ('J2','JC02','0001','D1','2026-01-02','%2'),"
          "('J3','JC03','0001','D2','2026-01-03','%3'), ('J4','JC04','0001','D1','2026-01-04','%4'),"
          "('J5','JC05','0002','D1','2026-01-05','%5'), ('J6','JC06','0001','D1','2026-01-06','%6');"
          "insert into ic_consigndetail values ('m1','J1','酒',5,2), ('m2','J2','酒',1,0), ('m3','J3','烟',2,null),"
          "('m4','J4','酒',4,4), ('m5','J5','酒',1,0), ('m6','J6','茶',3,1);")
            .arg(day(10), day(100), day(-3), day(10), day(1), day(5));
    db.exec(seed.toUtf8().constData());
    // One select into #tmp for company 0001. Its first column holds either a fixed completion
    // label or the days left written as text, followed by the department, all of ic_consign's
    // columns, and the two sums.
    const QString head =
        S("select case when (select sum(number) from ic_consigndetail where recpid=ic_consign.recpid)=(select sum(lqnumber) from ic_consigndetail where recpid=ic_consign.recpid) then '领取完毕' else convert(varchar(10),datediff(day,getdate(),invailddate)) end 领取有效期,deptname,ic_consign.*,(select sum(number) from ic_consigndetail where recpid=ic_consign.recpid) number,(select sum(lqnumber) from ic_consigndetail where recpid=ic_consign.recpid) lqnumber into #tmp from ic_consign left join bd_dept on ic_consign.pk_dept=bd_dept.pk_dept where ic_consign.pk_corp='0001'");
    const QString order = S(" order by consigndate desc,recpcode");
    // The label test drops J4. "< 30" meets a number, so the days text compares as a number and
    // J2's 100 drops out, although "100" sorts before "30" as a text.
    const QString filtered = S(" select * from #tmp where 领取有效期<>'领取完毕' and 领取有效期<30 drop table #tmp");
    const QString all = S(" select * from #tmp drop table #tmp");

    try {
        Batch b = m_tr.translate(head + order + filtered);
        // Four Sql steps: a drop before the select into (the drop writerSpellsTheStatement also
        // shows), the select into, the select, and the final drop.
        QCOMPARE(kindsOf(b), QStringLiteral("Sql,Sql,Sql,Sql"));
        Answer a = db.run(b);
        const int days = a.columns.indexOf(S("领取有效期"));
        const int code = a.columns.indexOf(QStringLiteral("recpcode"));
        QVERIFY(days >= 0 && code >= 0);
        QStringList got;
        // Builds "code=days" for each row, by the positions found above.
        for (const QString& r : a.rows) got << r.split(u'|')[code] + u'=' + r.split(u'|')[days];
        // newest first; 100 days left is not "< 30" although "100" < "30" as texts; expired stays
        QCOMPARE(got, (QStringList{"'JC06'='5'", "'JC03'='-3'", "'JC01'='10'"}));

        // the temporary table's text columns still compare without regard to case
        a = db.run(m_tr.translate(head + S(" select count(*) from #tmp where recpcode = 'jc01' or recpcode in ('jc06') or recpcode between 'jc02' and 'jc021' drop table #tmp")));
        // jc01 and jc06 match, and JC02 lies between 'jc02' and 'jc021' without regard to case,
        // giving 3.
        QCOMPARE(a.rows, QStringList{"3"});

        // the table is gone: the same batch runs again
        a = db.run(m_tr.translate(head + order + all));
        // All five company 0001 deposits, newest first; J4 shows the completion label, with both
        // sums 4.
        QCOMPARE(a.rows.size(), 5);
        QVERIFY(a.rows.first().startsWith(S("'5'|'销售部'|'J6'")));
        QVERIFY(a.rows.contains(S("'领取完毕'|'销售部'|'J4'|'JC04'|'0001'|'D1'|'2026-01-04'|'%1'|4|4").arg(day(10))));

        // a batch that failed after creating #tmp leaves it behind; the next batch still works
        db.run(m_tr.translate(head));
        a = db.run(m_tr.translate(head + all));
        QCOMPARE(a.rows.size(), 5);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

void TstTsql::statementsWithoutSeparators() {
    Db db;
    // Statements separated only by blanks or a line break still split into four steps.
    const Batch b = m_tr.translate(
        S("insert into pr_gather_ar (pk_gathering,pk_ar_ar,mny,id) values('G1','K1',5,newid()) "
          "insert into pr_gather_ar (pk_gathering,pk_ar_ar,mny,id) values('G1','K2',7.5,newid())\r\n"
          "update pr_ar_ar set balamny=isnull(balamny,0)+7.5 where pk_ar_ar='K2' "
          "select count(*), sum(mny) from pr_gather_ar where pk_gathering='g1'"));
    QCOMPARE(kindsOf(b), QStringLiteral("Sql,Sql,Sql,Sql"));
    // 5 + 7.5 = 12.5, and 'g1' matches the stored G1 without regard to case.
    QCOMPARE(db.run(b).rows, QStringList{"2|12.5"});
    // K2's null balamny counts as 0, so the update leaves 7.5.
    QCOMPARE(db.run(m_tr.translate(S("select balamny from pr_ar_ar where pk_ar_ar='K2'"))).rows, QStringList{"7.5"});
    // A semicolon also separates statements.
    const Batch d = m_tr.translate(S("delete pr_gather_ar where pk_gathering='G1'; select count(*) from pr_gather_ar"));
    QCOMPARE(kindsOf(d), QStringLiteral("Sql,Sql"));
    QCOMPARE(db.run(d).rows, QStringList{"0"});
}

void TstTsql::catalogueAnswersPkCorpColumn_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<int>("rows");
    // The catalogue query the clients send to learn whether table %2 has a pk_corp column; %1 is
    // an optional database prefix.
    const QString q = S("select a.name from %1syscolumns a,%1sysobjects b where a.id=b.id and b.xtype='U' and a.name='pk_corp' and b.name='%2'");
    QTest::newRow("table with the column") << q.arg(QString(), QStringLiteral("bd_dept")) << 1;
    QTest::newRow("table without it") << q.arg(QString(), QStringLiteral("bd_vendorclient")) << 0;
    QTest::newRow("name in another case") << q.arg(QString(), QStringLiteral("BD_DEPT")) << 1;
    QTest::newRow("no such table") << q.arg(QString(), QStringLiteral("bd_nothing")) << 0;
    QTest::newRow("database prefix, table without it") << q.arg(QStringLiteral("system_tav.."), QStringLiteral("sys_productjoinfun")) << 0;
    QTest::newRow("database prefix, table with it") << q.arg(QStringLiteral("system_tav.."), QStringLiteral("ic_yj")) << 1;
    // The join form, with the column named in upper case, must answer the same as the comma form.
    QTest::newRow("join form")
        << S("select a.name from syscolumns a inner join sysobjects b on a.id=b.id where b.xtype='U' and a.name='PK_CORP' and b.name='pr_ar_ar'")
        << 1;
}

void TstTsql::catalogueAnswersPkCorpColumn() {
    QFETCH(QString, tsql);
    QFETCH(int, rows);
    Db db;
    // Only the number of rows is checked.
    QCOMPARE(db.run(m_tr.translate(tsql)).rows.size(), rows);
}

// Text from the user (lookup values, remarks) travels as parameters, never as statement text.
void TstTsql::literalsNeverReachTheText() {
    Db db;
    // After substitution into the quoted literals, the doubled quote keeps the whole value inside
    // one string, so the statement text has no drop of its own.
    const QString evil = S("x'') ; drop table bd_vendorclient; --");
    const Batch b = m_tr.translate(S("select vcname from bd_vendorclient where vcname = '%1' or vccode like N'%1'").arg(evil));
    QVERIFY(!sqlOf(b).contains(QStringLiteral("drop"), Qt::CaseInsensitive));
    QCOMPARE(b.steps[0].params.size(), 2);
    // The doubled quote reaches the parameter as a single quote; the rest of the value is bound
    // unchanged.
    QCOMPARE(b.steps[0].params[0].toString(), S("x') ; drop table bd_vendorclient; --"));
    QCOMPARE(db.run(b).rows, QStringList{});
    // The table is still there with its two rows.
    QCOMPARE(db.run(m_tr.translate(S("select count(*) from bd_vendorclient"))).rows, QStringList{"2"});
}

// Company and number lookups must still use the (pk_corp, recpcode) index after translation.
void TstTsql::keyLookupsKeepTheirIndex() {
    Db db;
    const Batch b = m_tr.translate(S("Select 1 from pr_ar_ar where pk_corp='0001' and recpcode='YS001'"));
    // A copy of the translated step with EXPLAIN QUERY PLAN in front, marked as returning rows so
    // its plan lines come back as the answer.
    Step plan = b.steps[0];
    plan.sql = QStringLiteral("EXPLAIN QUERY PLAN ") + plan.sql;
    plan.returnsRows = true;
    const Answer a = db.step(plan);
    // The plan must use pr_ar_ar_corp with equality on both columns; the COLLATE NOCASE added to
    // each comparison matches the columns' declared collation, so SQLite can still use the index.
    QVERIFY2(a.rows.join(u'\n').contains(QStringLiteral("INDEX pr_ar_ar_corp (pk_corp=? AND recpcode=?)")),
             qPrintable(a.rows.join(u'\n')));
}

void TstTsql::runtimeErrors_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("message");
    // These must translate and fail only when they run, with the message the dialect's functions
    // or the database give.
    QTest::newRow("division by zero is an error, not a null") << S("select 1/0") << "Divide by zero";
    QTest::newRow("division of amounts by zero") << S("select mny/(mny-mny) from pr_ar_ar") << "Divide by zero";
    QTest::newRow("date that is no date") << S("select datediff(day, 'abc', '2026-01-01')") << "Conversion failed";
    QTest::newRow("impossible date") << S("select datediff(day, '2026-02-30', '2026-01-01')") << "Conversion failed";
    QTest::newRow("text that is no number to int") << S("select convert(int, 'x1')") << "Conversion failed";
    // right() with a negative length is refused at run time, not answered as an empty text.
    QTest::newRow("negative length") << S("select right('abc', -1)") << "Invalid length";
    QTest::newRow("dropping a table that is not there") << S("drop table #none") << "no such table";
    QTest::newRow("misspelt quoted column") << S("select [vc name] from bd_vendorclient") << "no such column";
    QTest::newRow("text compared with a number is no number")
        << S("select count(*) from pr_ar_ar where recpcode = 5") << "Conversion failed";
    QTest::newRow("text added to a number is no number") << S("select 'a' + 2") << "Conversion failed";
    QTest::newRow("text added to a null amount is still no number")
        << S("select 'a' + balamny from pr_ar_ar where pk_ar_ar='K2'") << "Conversion failed";
    QTest::newRow("untyped text added to a number is no number")
        << S("select x + y from (select 'a' x, 2 y) d") << "Conversion failed";
}

void TstTsql::runtimeErrors() {
    QFETCH(QString, tsql);
    QFETCH(QString, message);
    Db db;
    try {
        db.run(m_tr.translate(tsql));
        // Reached only when the statement ran without error.
        QFAIL("the statement ran");
    } catch (const TranslateError& e) {
        // A TranslateError fails the row: each of these statements must translate.
        QFAIL(e.what());
    } catch (const std::exception& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
}

void TstTsql::errors_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("message");
    // Each row must be refused by the translator itself, with a message containing the text given.
    QTest::newRow("merge") << S("MERGE t USING u ON 1=1 WHEN MATCHED THEN DELETE;") << "unsupported construct: MERGE";
    QTest::newRow("go separator") << S("select 1 from t\ngo") << "unsupported construct: GO";
    QTest::newRow("transaction in the text") << S("begin tran delete t") << "unsupported construct: BEGIN";
    QTest::newRow("if") << S("if exists (select 1 from t) delete t") << "unsupported construct: IF";
    QTest::newRow("cte") << S("with x as (select 1 a) select a from x") << "unsupported construct: WITH";
    QTest::newRow("variable inside a query") << S("declare @x int select a from t where b = @x") << "unsupported construct: variable @x";
    QTest::newRow("assignment select") << S("declare @x int select @x = a from t") << "unsupported construct: assignment to a variable";
    QTest::newRow("variable with from") << S("declare @x int select @x from t") << "unsupported construct: variable in a query";
    QTest::newRow("undeclared output variable") << S("exec p 'a', @tmp output select @tmp") << "@tmp is not declared";
    QTest::newRow("undeclared select") << S("select @tmp") << "@tmp is not declared";
    QTest::newRow("declared twice") << S("declare @a int declare @a int") << "declared twice";
    QTest::newRow("declared twice in one declare") << S("declare @a int, @A varchar(10)") << "the variable @A is declared twice";
    QTest::newRow("set of another option") << S("set ansi_nulls on") << "unsupported construct: SET ANSI_NULLS";
    QTest::newRow("set nocount without on or off") << S("set nocount 1") << "syntax error near '1'";
    QTest::newRow("drop of a #table and a real table") << S("drop table #a, pr_ar_ar") << "unsupported construct: DROP TABLE of a permanent table";
    QTest::newRow("declare with a value") << S("declare @a int = 1") << "unsupported construct: DECLARE with an initial value";
    QTest::newRow("dynamic sql") << S("exec('select 1')") << "unsupported construct: EXEC of a statement text";
    QTest::newRow("named argument") << S("declare @a int exec p @x = 1") << "unsupported construct: named procedure arguments";
    QTest::newRow("select into a real table") << S("select a into t2 from t") << "unsupported construct: SELECT INTO a permanent table";
    QTest::newRow("drop a real table") << S("drop table pr_ar_ar") << "unsupported construct: DROP TABLE of a permanent table";
    // Two columns of the same name in a select into are refused before anything runs; the "*" form
    // below expands both pk_corp columns and is refused the same way.
    QTest::newRow("select into naming a column twice") << S("select a.pk_corp, b.pk_corp into #t from pr_ar_ar a, bd_dept b")
                                                      << "Column name 'pk_corp' in table '#t' is specified more than once";
    QTest::newRow("select * into naming a column twice") << S("select * into #t from pr_ar_ar a, bd_dept b")
                                                        << "Column name 'pk_corp' in table '#t' is specified more than once";
    QTest::newRow("select into with an unnamed column") << S("select a, b + 1 into #t from t") << "column name is missing or empty";
    QTest::newRow("whole number beyond 64 bits") << S("select 99999999999999999999") << "unsupported construct: whole number beyond 64 bits (99999999999999999999)";
    QTest::newRow("drop a view") << S("drop view v") << "unsupported construct: DROP VIEW";
    QTest::newRow("create a real table") << S("create table t2 (a int)") << "unsupported construct: CREATE TABLE of a permanent table";
    QTest::newRow("create a view") << S("create view v as select 1 a") << "unsupported construct: CREATE VIEW";
    QTest::newRow("create table with a constraint") << S("create table #t (a int, primary key (a))")
                                                     << "unsupported construct: table constraint in CREATE TABLE";
    QTest::newRow("create table of an unknown type") << S("create table #t (a geography)")
                                                     << "unsupported construct: column type geography in CREATE TABLE";
    QTest::newRow("create table with a column default") << S("create table #t (a int default 0)")
                                                        << "unsupported construct: column option DEFAULT in CREATE TABLE";
    // A bracket holding other text is not taken as a type, so the text hidden inside it is never
    // written out.
    QTest::newRow("create table with a quoted type") << S("create table #t (a [money) drop table x --])") << "syntax error";
    QTest::newRow("create table naming a column twice") << S("create table #t (a int, A money)") << "more than once";
    QTest::newRow("update from") << S("update t set a = u.b from t, u where t.k = u.k") << "unsupported construct: UPDATE ... FROM";
    QTest::newRow("delete over a join") << S("delete t from t join u on t.k = u.k") << "unsupported construct: DELETE ... FROM";
    QTest::newRow("unknown function") << S("select stuff(a, 1, 2, 'x') from t") << "unsupported construct: function stuff()";
    QTest::newRow("window function") << S("select count(*) over () from t") << "unsupported construct: window function";
    QTest::newRow("top percent") << S("select top 10 percent a from t") << "unsupported construct: TOP ... PERCENT";
    QTest::newRow("top with a variable") << S("declare @n int select top (@n) a from t") << "unsupported construct: TOP that is not a whole number";
    QTest::newRow("convert style") << S("select convert(varchar(10), d, 131) from t") << "unsupported construct: CONVERT style 131";
    QTest::newRow("convert to bit") << S("select convert(bit, a) from t") << "unsupported construct: conversion to bit";
    QTest::newRow("date part") << S("select datediff(fortnight, a, b) from t") << "unsupported construct: date part fortnight";
    QTest::newRow("date arithmetic") << S("select getdate() + 1") << "unsupported construct: date arithmetic";
    QTest::newRow("linked server") << S("select a from srv.db.dbo.t") << "unsupported construct: qualified name";
    QTest::newRow("schema other than dbo") << S("select a from sales.t") << "unsupported construct: schema-qualified name";
    QTest::newRow("for xml") << S("select a from t for xml auto") << "unsupported construct: FOR XML";
    QTest::newRow("table hint other than nolock") << S("select a from t with (updlock)") << "unsupported construct: table hint UPDLOCK";
    QTest::newRow("table-valued function") << S("select a from dbo.fn_list(1)") << "unsupported construct: table-valued function";
    QTest::newRow("apply") << S("select a from t cross apply u") << "unsupported construct: CROSS APPLY";
    QTest::newRow("unterminated string") << S("select 'abc from t") << "unterminated string literal";
    QTest::newRow("unterminated bracket") << S("select [abc from t") << "unterminated quoted identifier";
    QTest::newRow("unterminated comment") << S("select 1 /* and more") << "unterminated comment";
    QTest::newRow("unknown character") << S("select a ? b from t") << "unexpected character";
    QTest::newRow("full-width comma") << S("select a，b from t") << "unexpected character";
    QTest::newRow("syntax") << S("select a from t where") << "syntax error";
    QTest::newRow("stray word") << S("select a from t x y") << "syntax error near 'y'";
    QTest::newRow("missing paren") << S("select isnull(a, 0 from t") << "syntax error";
    QTest::newRow("wrong argument count") << S("select isnull(a) from t") << "wrong number of arguments to isnull()";
    // Three hundred nested parentheses are refused as too deep.
    QTest::newRow("nested too deeply") << S("select ") + QString(300, u'(') + QStringLiteral("1") + QString(300, u')')
                                       << "nested too deeply";
}

void TstTsql::errors() {
    QFETCH(QString, tsql);
    QFETCH(QString, message);
    try {
        // Only TranslateError is caught; a translation that succeeds fails the row and shows what
        // it produced.
        const Batch b = m_tr.translate(tsql);
        QFAIL(qPrintable(QStringLiteral("translated to: ") + sqlOf(b)));
    } catch (const TranslateError& e) {
        QVERIFY2(e.text().contains(message), e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// The translation cache

void TstTsql::cacheSameShapeDifferentLiterals() {
    // A new translator with an empty cache, so the second statement is the first one's shape seen
    // again.
    Translator fresh(columnType, backendWriter());
    const Batch a = fresh.translate(S("select vcname from bd_vendorclient where pk_vc='V1' and 1=1"));
    const Batch b = fresh.translate(S("select vcname from bd_vendorclient where pk_vc='V2' and 2=2"));
    // The literals are parameters, so both statements translate to the same text and differ only
    // in their values.
    QCOMPARE(sqlOf(a), sqlOf(b));
    QCOMPARE(paramsOf(a), QStringLiteral("'V1'|1|1"));
    QCOMPARE(paramsOf(b), QStringLiteral("'V2'|2|2"));
    Db db;
    // Run with the second statement's values, the shared translation finds V2.
    QCOMPARE(db.run(b).rows, QStringList{S("'北方公司'")});

    const Batch c = fresh.translate(S("declare @tmp varchar(200) exec bs_getbillno 'Y', 'R3', 'c1', @tmp output  select @tmp"));
    const Batch d = fresh.translate(S("declare @tmp varchar(200) exec bs_getbillno 'Y', 'HL', 'c2', @tmp output  select @tmp"));
    // Procedure arguments come from each batch's own text, not from the cached first batch.
    QCOMPARE(argsOf(c.steps[1]), QStringLiteral("'Y','R3','c1',@tmp output"));
    QCOMPARE(argsOf(d.steps[1]), QStringLiteral("'Y','HL','c2',@tmp output"));
}

void TstTsql::cacheKeepsInlinedNumbersApart() {
    Translator fresh(columnType, sqliteWriter());
    // TOP, convert lengths, ORDER BY positions, LIKE patterns and declared variable types all
    // shape the written text or what the translator decides, so statements differing only in them
    // must not share a translation.
    auto limitOf = [&](int n) { return sqlOf(fresh.translate(QStringLiteral("select top %1 a from t where b = 'x'").arg(n))); };
    QVERIFY(limitOf(1).endsWith(QStringLiteral("LIMIT 1")));
    QVERIFY(limitOf(2).endsWith(QStringLiteral("LIMIT 2")));
    // Asking for 1 again after 2 checks that the entry for 1 was not replaced.
    QVERIFY(limitOf(1).endsWith(QStringLiteral("LIMIT 1")));
    QVERIFY(sqlOf(fresh.translate(QStringLiteral("select convert(varchar(10), a) from t"))).contains(QStringLiteral("tsql_str(a, 10,")));
    QVERIFY(sqlOf(fresh.translate(QStringLiteral("select convert(varchar(20), a) from t"))).contains(QStringLiteral("tsql_str(a, 20,")));
    QVERIFY(sqlOf(fresh.translate(QStringLiteral("select a from t order by 1"))).endsWith(QStringLiteral("ORDER BY 1")));
    QVERIFY(sqlOf(fresh.translate(QStringLiteral("select a from t order by 2"))).endsWith(QStringLiteral("ORDER BY 2")));
    // a pattern with classes and one without share a shape but not a translation
    QVERIFY(sqlOf(fresh.translate(QStringLiteral("select a from t where b like 'x%'"))).contains(QStringLiteral("b LIKE ?1")));
    QVERIFY(sqlOf(fresh.translate(QStringLiteral("select a from t where b like '[x]%'"))).contains(QStringLiteral("tsql_like(b, ?1)")));
    const Batch v = fresh.translate(QStringLiteral("declare @t varchar(20) select @t"));
    QCOMPARE(v.steps[0].varType, QStringLiteral("varchar(20)"));
    QCOMPARE(fresh.translate(QStringLiteral("declare @t varchar(30) select @t")).steps[0].varType, QStringLiteral("varchar(30)"));
}

void TstTsql::cacheFromSeveralThreads() {
    Translator shared(columnType, sqliteWriter());
    // Counts translations with wrong text or values; any exception counts as well.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                // top cycles through 1 to 7, and each key is unique to its thread and iteration.
                const int top = i % 7 + 1;
                const QString key = QStringLiteral("K%1-%2").arg(t).arg(i);
                try {
                    const Batch b = shared.translate(
                        QStringLiteral("select top %1 recpcode from pr_ar_ar where pk_ar_ar='%2' and mny > %3").arg(top).arg(key).arg(i));
                    const Step& s = b.steps.value(0);
                    // Each result must carry its own LIMIT, and exactly two parameters: its key
                    // and its i.
                    if (!s.sql.endsWith(QStringLiteral("LIMIT %1").arg(top)) || s.params.size() != 2 ||
                        s.params[0].toString() != key || s.params[1].toLongLong() != i)
                        ++wrong;
                } catch (...) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    QCOMPARE(wrong.load(), 0);
}

// Two statements that differ only in something the translation writes or decides by (an alias
// text, a whole or decimal number, a column's declared type) never share a translation, in
// either order.
void TstTsql::cacheNeverSharesAcrossInputs_data() {
    QTest::addColumn<QString>("first");
    // Column names joined by ",", then ";", then rows joined by "/"; ";3" is one unnamed column
    // answering 3.
    QTest::addColumn<QString>("firstAnswer");  // column names, then rows, joined by ";"
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("secondAnswer");
    QTest::newRow("string aliases") << S("select 'x' as 'first'") << "first;'x'" << S("select 'y' as 'second'") << "second;'y'";
    QTest::newRow("string aliases before =") << S("select 'first' = 'x'") << "first;'x'" << S("select 'second' = 'y'") << "second;'y'";
    QTest::newRow("string alias without as") << S("select 1 'a b'") << "a b;1" << S("select 2 'c'") << "c;2";
    QTest::newRow("whole or decimal divisor") << S("select 7/2") << ";3" << S("select 7/2.0") << ";3.5";
    QTest::newRow("whole or decimal dividend") << S("select 10/4") << ";2" << S("select 10.0/4") << ";2.5";
    // 1e0 is approximate, so the quotient is a full double, not a decimal.
    QTest::newRow("decimal or approximate") << S("select 1.5/3") << ";0.5" << S("select 1e0/3") << ";0.3333333333333333";
    // The decimal scales differ: 2.5 * 0.1 = 0.25 and 2.55 * 0.11 = 0.2805.
    QTest::newRow("scales of decimals") << S("select 2.5 * 0.1") << ";0.25" << S("select 2.55 * 0.11") << ";0.2805";
    // Same shape, different declared types: 0.30 + 0.30 = 0.6 as money, while K5's pk_vc joins to
    // 'V3V3' as text.
    QTest::newRow("declared column types")
        << S("select mny + mny from pr_ar_ar where pk_ar_ar='K5'") << ";0.6"
        << S("select pk_vc + pk_vc from pr_ar_ar where pk_ar_ar='K5'") << ";'V3V3'";
}

void TstTsql::cacheNeverSharesAcrossInputs() {
    QFETCH(QString, first);
    QFETCH(QString, firstAnswer);
    QFETCH(QString, second);
    QFETCH(QString, secondAnswer);
    // One translation run on db and written as names and rows in one string.
    auto answer = [](Translator& tr, Db& db, const QString& sql) {
        const Answer a = db.run(tr.translate(sql));
        return a.columns.join(u',') + u';' + a.rows.join(u'/');
    };
    try {
        Db db;
        // forward asks first, second, first; backward starts with second; so neither order may let
        // one answer leak into the other.
        Translator forward(columnType, backendWriter());
        QCOMPARE(answer(forward, db, first), firstAnswer);
        QCOMPARE(answer(forward, db, second), secondAnswer);
        QCOMPARE(answer(forward, db, first), firstAnswer);
        Translator backward(columnType, backendWriter());
        QCOMPARE(answer(backward, db, second), secondAnswer);
        QCOMPARE(answer(backward, db, first), firstAnswer);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // the names of variable columns too
    Translator tr(columnType, backendWriter());
    // steps[1] is the SelectVars step that follows the Declare; its string alias must not come
    // from the other statement.
    QCOMPARE(tr.translate(S("declare @a int select @a as 'first'")).steps[1].columnNames, QStringList{"first"});
    QCOMPARE(tr.translate(S("declare @a int select @a as 'second'")).steps[1].columnNames, QStringList{"second"});
}

// The cache holds at most its budget of bytes, whatever the number of statements.
void TstTsql::cacheBoundedByBytes() {
    // A 64 KiB budget. Each of the 2000 statements names a different column c0 to c1999, so none
    // is the shape of another and every one adds an entry.
    const std::size_t budget = 64 * 1024;
    Translator small(columnType, sqliteWriter(), budget);
    for (int i = 0; i < 2000; ++i) {
        const QString sql = QStringLiteral("select recpcode, mny from pr_ar_ar where pk_corp = '0001' and c%1 = 1").arg(i);
        QCOMPARE(small.translate(sql).steps.size(), 1);
        // The bound must hold after every translation, not only at the end.
        QVERIFY(small.cachedBytes() <= budget);
    }
    // More than 10 entries kept and fewer than 2000: old ones are dropped while recent ones stay.
    QVERIFY(small.cachedEntries() > 10);
    QVERIFY(small.cachedEntries() < 2000);
    // a statement seen again is still translated right after its entry was dropped
    QVERIFY(sqlOf(small.translate(QStringLiteral("select recpcode from pr_ar_ar where c0 = 1"))).contains(QStringLiteral("(c0) = ?1")));
    // one long statement larger than the budget is translated and kept alone
    QString wide = QStringLiteral("select a0");
    // Three thousand columns give a statement larger than the 1024-byte budget of the translator
    // below.
    for (int i = 1; i < 3000; ++i) wide += QStringLiteral(", a%1").arg(i);
    QCOMPARE(Translator(columnType, sqliteWriter(), 1024).translate(wide).steps.size(), 1);
}

// Another database's writer: the compiler's decisions stay, the spelling is the writer's.
void TstTsql::writerSpellsTheStatement() {
    // Every hook has a spelling of its own, so the expected text shows which writer method
    // produced each part. function() borrows the SQLite names, so tsql_num still appears.
    class NumberedWriter : public DialectWriter {
    public:
        QString function(Fn fn) const override { return sqliteWriter().function(fn); }
        QString identifier(const QString& name) const override { return QLatin1Char('[') + name + QLatin1Char(']'); }
        QString parameter(int n) const override { return QLatin1Char('$') + QString::number(n); }
        QString limited(const QString& select, const QString& rows) const override { return select + QStringLiteral(" FETCH ") + rows; }
        QString limitedMember(const QString& select, const QString& rows) const override { return limited(select, rows); }
        QString concatOperator() const override { return QStringLiteral(" ++ "); }
        QString caseInsensitive(const QString& operand) const override { return QStringLiteral("fold(") + operand + QLatin1Char(')'); }
        QString createTemporaryTable(const QString& name, const QString& query) const override { return QStringLiteral("MAKE ") + name + QLatin1Char(' ') + query; }
        QString dropTemporaryTable(const QString& name, bool) const override { return QStringLiteral("UNMAKE ") + name; }
        QString createTemporaryTable(const QString& name, const QVector<TableColumn>& columns) const override {
            QStringList defs;
            for (const TableColumn& c : columns) defs << c.name + QLatin1Char(' ') + c.declared;
            return QStringLiteral("MAKE ") + name + QStringLiteral(" OF ") + defs.join(u',');
        }
        QString catalogueView(const QString& lowerName) const override { return QStringLiteral("cat_") + lowerName; }
    } writer;
    // No table-columns callback and the default cache budget.
    Translator tr(columnType, writer);
    const QString sql = sqlOf(tr.translate(S("select top 2 vccode + vcname from bd_vendorclient where pk_vc = 'V1' and vccode = 3")));
    // vccode and vcname are texts, so they join with the writer's concat operator. pk_vc against a
    // literal gets fold() around the parameter. vccode against 3 goes through tsql_num. The
    // unnamed column is named [], and TOP 2 becomes the trailing FETCH 2.
    QCOMPARE(sql, S("SELECT [vccode] ++ [vcname] AS [] FROM [bd_vendorclient] WHERE [pk_vc] = fold($1) AND tsql_num([vccode]) = $2 FETCH 2"));
    // A select into first drops the #table and then makes it from the query; the batch's own drop
    // follows as the third statement.
    QCOMPARE(sqlOf(tr.translate(S("select a into #t from u drop table #t"))), S("UNMAKE #t\nMAKE #t SELECT [a] AS [a] FROM [u]\nUNMAKE #t"));
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TstTsql)
#include "tst_tsql.moc"
