// Tests of the company database scripts: schema.sql, refdefs.sql and demo.sql.
//
// The scripts are read from the source tree and run on an in-memory SQLite database with a
// few SQL functions of the server's dialect registered here (newid, getdate, datediff), so
// the statements the windows send can be prepared and run in a form close to their
// original text.

#include <QtTest>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <sqlite3.h>

namespace {

// Reads one of the company database scripts as raw bytes. A file that cannot be opened answers an
// empty array instead of failing here. loadAll reports that the same way as an empty file, naming
// the script as missing or empty.
QByteArray readScript(const char* name)
{
    // The folder is ARAP_SOURCE_DIR joined by adjacent-literal concatenation, so the macro has to
    // expand to a string literal. The scripts are therefore read from the source tree, not from a
    // copy beside the test binary.
    QFile f(QStringLiteral(ARAP_SOURCE_DIR "/src/server/schema/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The whole script is read at once; sqlite3_exec later runs all of its statements from this
    // one buffer.
    return f.readAll();
}

// Turns an argument of a registered SQL function into a QString. A SQL NULL gives a null text
// pointer, which becomes a null QString; parseStamp turns that into an invalid date, so datediff
// answers NULL for a NULL argument.
QString textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p) : QString();
}

// Returns a QString as the text result of a registered SQL function, encoded as UTF-8 with its
// byte length given explicitly.
void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. That is needed because u is a local
    // array that is gone when this function returns, before SQLite reads the result.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Reads a stamp in either of the two shapes the date columns hold: a full "yyyy-MM-dd hh:mm:ss" or
// a bare "yyyy-MM-dd", which is taken as midnight. Any other text ends as an invalid QDateTime.
QDateTime parseStamp(const QString& s)
{
    // Only the first 19 characters are parsed, so anything after the seconds is ignored rather
    // than making the parse fail.
    QDateTime t = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A bare date fails the full pattern, and its first 10 characters are then read as a date at
    // 00:00. If that fails too, the QDate is invalid and so is the resulting QDateTime.
    if (!t.isValid())
        t = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return t;
}

// The dialect's functions, as the server registers them on its connections.
void registerFunctions(sqlite3* db)
{
    // The lambdas capture nothing, so they convert to the plain function pointers
    // sqlite3_create_function needs. newid takes no argument and answers a new random UUID as text
    // on every call, in upper case and without braces.
    sqlite3_create_function(db, "newid", 0, SQLITE_UTF8, nullptr,
                            [](sqlite3_context* ctx, int, sqlite3_value**) {
                                resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
                            }, nullptr, nullptr);
    // getdate answers the local current time as "yyyy-MM-dd hh:mm:ss" text. That is the shape
    // parseStamp reads and the char(19) stamp columns hold, so text comparisons and datediff work
    // on it directly.
    sqlite3_create_function(db, "getdate", 0, SQLITE_UTF8, nullptr,
                            [](sqlite3_context* ctx, int, sqlite3_value**) {
                                resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                            }, nullptr, nullptr);
    // datediff takes three arguments (a unit, a start stamp and an end stamp) and answers end
    // minus start as an integer. sqliteForm quotes the unit, because the statements write it bare
    // as the server dialect does.
    sqlite3_create_function(db, "datediff", 3, SQLITE_UTF8, nullptr,
                            [](sqlite3_context* ctx, int, sqlite3_value** a) {
                                // The unit is lowercased so it matches however the statement
                                // spells it, for example 'DAY' or 'Minute'.
                                const QString unit = textArg(a[0]).toLower();
                                const QDateTime from = parseStamp(textArg(a[1]));
                                const QDateTime to = parseStamp(textArg(a[2]));
                                // If either stamp is NULL or cannot be parsed, the result is NULL
                                // rather than a number, so a comparison on it in a where clause is
                                // never true.
                                if (!from.isValid() || !to.isValid()) { sqlite3_result_null(ctx); return; }
                                // Minutes are whole seconds divided by 60, truncated toward zero:
                                // from 10:00:00 to 10:01:59 is 119 seconds, answered as 1. Every
                                // other unit, not only 'day', counts calendar days between the two
                                // dates and ignores the times, so 23:59 to 00:01 of the next day
                                // counts as 1.
                                if (unit == QLatin1String("minute"))
                                    sqlite3_result_int64(ctx, from.secsTo(to) / 60);
                                else
                                    sqlite3_result_int64(ctx, from.date().daysTo(to.date()));
                            }, nullptr, nullptr);
}

// The outcome of one query. Rows collected before a failing step are kept alongside the error
// text.
struct Result {
    // Empty when the statement prepared and stepped to its end; otherwise SQLite's message or a
    // text of this test's own.
    QString error;
    // Column names as SQLite reports them, which is the alias when the select gives one. Callers
    // lowercase them with lower() before comparing.
    QStringList columns;
    // Each row holds one QVariant per column, in select order; a SQL NULL is an invalid QVariant.
    QList<QVariantList> rows;
};

// A small SQLite connection for the tests.
class Db {
public:
    // Each Db opens its own private in-memory database. A second Db, as in scriptsRunWithoutDemo,
    // starts empty and shares nothing with m_db. The dialect functions are registered before any
    // script runs, because scripts and statements may call them.
    Db()
    {
        sqlite3_open(":memory:", &m_db);
        registerFunctions(m_db);
    }
    // Closing the connection discards the in-memory database along with it.
    ~Db() { sqlite3_close(m_db); }
    // Copying is deleted because the object owns the handle; a copy would close the same
    // connection a second time in its destructor.
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Gives the raw handle for calls the wrapper does not offer, such as the column metadata
    // lookup in textColumnsIgnoreCase.
    sqlite3* handle() const { return m_db; }

    // Runs a script of several statements; answers the error text, empty on success.
    QString exec(const QByteArray& sql)
    {
        // SQLite allocates the error text into err, and it must be released with sqlite3_free.
        char* err = nullptr;
        // sqlite3_exec runs every statement in the text in order and stops at the first failure.
        // Statements before the failure stay applied unless the caller rolls back, which is why
        // the tests wrap their writes in savepoints. QByteArray data always ends in a terminator,
        // as this call needs.
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &err) == SQLITE_OK)
            return {};
        // A failure without a message still answers non-empty text, because callers read an empty
        // answer as success.
        QString text = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        return text.isEmpty() ? QStringLiteral("error") : text;
    }

    // Runs one statement and collects its rows.
    Result query(const QByteArray& sql)
    {
        // Only the first statement of the text is prepared and the tail pointer is discarded, so
        // any text after the first semicolon is ignored. Scripts of several statements go through
        // exec instead.
        Result r;
        sqlite3_stmt* st = nullptr;
        // The byte length is passed, so SQLite does not rely on the terminator to find the end. A
        // prepare error, such as an unknown table or column, is reported without stepping.
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            r.error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return r;
        }
        // Prepare succeeds with a null statement when the text holds only whitespace or comments.
        // That case is reported as an error, so an empty statement never passes as a query that
        // found no rows.
        if (!st) {
            r.error = QStringLiteral("empty statement");
            return r;
        }
        // The column count is known after prepare, so names are collected even when no row comes
        // back, as with writes.
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i)
            r.columns << QString::fromUtf8(sqlite3_column_name(st, i));
        int rc;
        // A write returns SQLITE_DONE on its first step, so its rows stay empty; statementsRun
        // gives writes a row minimum of -1 for that reason.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < n; ++i) {
                // Values are converted by the storage type of each value, not by the declared
                // column type, because SQLite types values one by one. A column declared money has
                // numeric affinity, so a stored 100.00 can come back as the integer 100.
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL: row << QVariant(); break;
                case SQLITE_INTEGER: row << QVariant(qlonglong(sqlite3_column_int64(st, i))); break;
                case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(st, i)); break;
                // Text and blob values are both read through sqlite3_column_text and decoded as
                // UTF-8.
                default:
                    row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                }
            }
            r.rows << row;
        }
        // Any end other than SQLITE_DONE is a failed step, for instance a constraint failure
        // during a write. The rows read before it stay in r.
        if (rc != SQLITE_DONE)
            r.error = QString::fromUtf8(sqlite3_errmsg(m_db));
        // The statement is finalized on every path that prepared one, before r is returned.
        sqlite3_finalize(st);
        return r;
    }

    // Answers the first column of the first row. An error, an empty result or a row without
    // columns all give an invalid QVariant, whose toInt() is 0. Callers that must tell a failure
    // from a count of zero check isValid first, as demoStates does.
    QVariant scalar(const QByteArray& sql)
    {
        const Result r = query(sql);
        if (!r.error.isEmpty() || r.rows.isEmpty() || r.rows.first().isEmpty())
            return {};
        return r.rows.first().first();
    }

private:
    // Owned by this object: opened in the constructor, closed in the destructor.
    sqlite3* m_db = nullptr;
};

// Lowercases every name. Column names come back in the case the select wrote them, for example
// upper case in the list statements, so references compares its needed columns in lowercase.
QStringList lower(const QStringList& l)
{
    QStringList out;
    for (const QString& s : l)
        out << s.toLower();
    return out;
}

// The dialect differences between the windows' statements and SQLite, for the statements
// of this test only (the server's translator does this in general).
QByteArray sqliteForm(QByteArray sql)
{
    // Works on a QString so the regular expressions see the Chinese aliases as characters, not as
    // UTF-8 bytes.
    QString s = QString::fromUtf8(sql);
    // Drops the system database prefix in any letter case, so "left join SYSTEM_TAV..pub_operator
    // d" becomes "left join pub_operator d". In this test the system tables live in the same
    // database as the company's.
    s.remove(QRegularExpression(QStringLiteral("system_tav\\.\\."), QRegularExpression::CaseInsensitiveOption));
    // ISNULL is an operator keyword in SQLite, so the function goes by its other name.
    s.replace(QRegularExpression(QStringLiteral("\\bisnull\\s*\\("), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("ifnull("));
    // RIGHT is a join keyword in SQLite.
    s.replace(QRegularExpression(QStringLiteral("\\bright\\(([^,()]+),\\s*(\\d+)\\)"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("substr(\\1,-\\2)"));
    // Rewrites the dialect's alias-first form into the standard one: "[X]= [t].col" becomes
    // "[t].col AS [X]". Only a bracketed qualifier followed by a plain column name is matched.
    s.replace(QRegularExpression(QStringLiteral("\\[([^\\]]+)\\]=\\s*(\\[[^\\]]+\\]\\.\\w+)")),
              QStringLiteral("\\2 AS [\\1]"));
    // Adds the FROM that the dialect lets a delete omit: "delete pr_ar_ar where ..." becomes
    // "delete from pr_ar_ar where ...". The lookahead leaves an existing "delete from" alone, and
    // only a single word followed directly by where is rewritten.
    s.replace(QRegularExpression(QStringLiteral("\\bdelete\\s+(?!from\\b)(\\w+)\\s+where\\b"),
                                 QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("delete from \\1 where"));
    // Quotes the unit, so datediff(day,a,b) becomes datediff('day',a,b) and the registered
    // function receives text instead of SQLite looking for a column named day. Only the day and
    // minute units are rewritten.
    s.replace(QRegularExpression(QStringLiteral("datediff\\((day|minute),"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("datediff('\\1',"));
    // An exact text match for the one conversion the deposit lists use. It runs after the unit
    // quoting above, which is why it expects 'day' already quoted. Any change of spacing or case
    // in that statement stops it from matching.
    s.replace(QStringLiteral("convert(varchar(10),datediff('day',getdate(),invailddate))"),
              QStringLiteral("cast(datediff('day',getdate(),invailddate) as text)"));
    // Removes the temporary-table target, so the deposit list selects return their rows instead of
    // creating a table. The match is literal and case-sensitive.
    s.remove(QStringLiteral(" into #tmp"));
    // Only a "top 1" at the very start of the text is handled, after optional whitespace; a top
    // inside a subquery or in a later position is left as it is.
    const QRegularExpression top(QStringLiteral("^\\s*select\\s+top\\s+1\\s+"), QRegularExpression::CaseInsensitiveOption);
    if (s.contains(top)) {
        // For example " select top 1 fun_name from t where x" becomes "select fun_name from t
        // where x limit 1". The limit goes at the very end, after any order by, which is where
        // SQLite requires it.
        s.replace(top, QStringLiteral("select "));
        s += QStringLiteral(" limit 1");
    }
    return s.toUtf8();
}

// Tells key columns by name: a pk_ prefix, or the one key without it, pkcons. For example pk_vc
// and pk_record are keys, while vcname and unitcode are not; references requires key columns to
// carry the key title.
bool isKeyColumn(const QString& c)
{
    return c.startsWith(QLatin1String("pk_")) || c == QLatin1String("pkcons");
}

// The reference tables whose titles come from ref_columninfo instead of ref_columnDetail.
// QStringList::contains compares case-sensitively by default, so refTable must be spelled in
// lowercase exactly as here to be found.
const QStringList kColumnInfoTables = {QStringLiteral("bd_cons"), QStringLiteral("bd_item"),
                                       QStringLiteral("bd_vendorclient"), QStringLiteral("bd_whs"),
                                       QStringLiteral("bd_dept"), QStringLiteral("bd_employee")};

} // namespace

// Checks the database scripts: they run, they hold every table and column the windows'
// statements use, keys and case rules hold, references answer the lookups' columns, and
// the demo data is complete and consistent.
class TestSchema : public QObject {
    Q_OBJECT

private:
    // Shared by every test function and loaded once in initTestCase. Tests that write do so inside
    // a savepoint they roll back, so each later test sees the same demo data.
    Db m_db; // the three scripts, demo included
    // Maps voucher key to voucher number. It is filled from seven voucher tables in initTestCase
    // and used by resolve for {key} placeholders.
    QHash<QString, QString> m_codes;

    // Replaces each {key} in a statement with that voucher's number from m_codes; for example
    // recpcode='{0001AR01}' gets the number stored for key 0001AR01. An unknown key becomes "?",
    // so the statement still runs but finds no voucher, and its row minimum then fails.
    QByteArray resolve(QByteArray sql)
    {
        // {key} stands for the voucher number of the voucher with that key.
        static const QRegularExpression ph(QStringLiteral("\\{(\\w+)\\}"));
        QString s = QString::fromUtf8(sql);
        QRegularExpressionMatch m;
        // Each pass searches from the start of the text already changed and replaces the first
        // placeholder found, until none is left.
        while ((m = ph.match(s)).hasMatch())
            s.replace(m.capturedStart(), m.capturedLength(), m_codes.value(m.captured(1), QStringLiteral("?")));
        return s.toUtf8();
    }

    // Loads the scripts into db inside one transaction: schema.sql, refdefs.sql, then demo.sql
    // unless demo is false. Answers empty text on success; otherwise the failing script's name
    // with SQLite's message, for example "refdefs.sql: no such table: x".
    static QString loadAll(Db& db, bool demo)
    {
        QString err = db.exec("BEGIN");
        // The order matters, because the reference definitions and the demo insert into tables
        // that schema.sql creates.
        for (const char* name : {"schema.sql", "refdefs.sql", "demo.sql"}) {
            // demo.sql is the last name, so breaking here skips only that script.
            if (!demo && qstrcmp(name, "demo.sql") == 0)
                break;
            const QByteArray text = readScript(name);
            // An empty file is treated like a missing one, since running it would succeed and hide
            // that nothing was read.
            if (text.isEmpty())
                return QStringLiteral("%1 is missing or empty").arg(QLatin1String(name));
            err = db.exec(text);
            if (!err.isEmpty())
                return QStringLiteral("%1: %2").arg(QLatin1String(name), err);
        }
        // Reached only when every script ran, so the answer of COMMIT is the answer of the whole
        // load.
        return db.exec("COMMIT");
    }

    QStringList columnsOf(const QString& table)
    {
        const Result r = m_db.query("select name from pragma_table_info('" + table.toUtf8() + "')");
        QStringList out;
        for (const auto& row : r.rows)
            out << row.first().toString().toLower();
        return out;
    }

private Q_SLOTS:
    // Runs once before the other tests. The full load goes into m_db. Then the keys and numbers of
    // every voucher kind are read, so statements can name vouchers by key while the tables are
    // searched by number.
    void initTestCase()
    {
        const QString err = loadAll(m_db, true);
        // A failure in initTestCase stops QtTest from running any test function, so a broken
        // script is reported once, here, with its message.
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // The seven key and number pairs are gathered with union all. A key found in two tables
        // keeps the number read last, since QHash::insert replaces.
        const Result r = m_db.query(
            "select k, recpcode from (select pk_ar_ar k, recpcode from pr_ar_ar union all "
            "select pk_gathering, recpcode from pr_ar_gathering union all select pk_ar_ar, recpcode from pr_ap_ap union all "
            "select pk_gathering, recpcode from pr_ap_gathering union all select recpid, recpcode from ic_recp union all "
            "select recpid, recpcode from ic_consign union all select recpid, recpcode from ic_lqd)");
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        for (const auto& row : r.rows)
            m_codes.insert(row.at(0).toString(), row.at(1).toString());
    }

    // ---------------------------------------------------------------------------------
    // Scripts
    // ---------------------------------------------------------------------------------

    // Every script runs inside the loader's one transaction, and a database without the
    // demo holds no company data (the reference definitions are the same for all).
    void scriptsRunWithoutDemo()
    {
        // A separate Db, so this load leaves m_db untouched.
        Db db;
        const QString err = loadAll(db, false);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // Company data tables from every area must be empty when the demo is left out.
        for (const char* table : {"pr_ar_ar", "pr_ap_ap", "ic_consign", "bd_vendorclient", "bd_dept", "pub_sysinit",
                                  "pub_operator", "sys_company", "so_shopping"})
            QCOMPARE(db.scalar(QByteArray("select count(*) from ") + table).toInt(), 0);
        // The chain flag table is not company data: the scripts before the demo put exactly one
        // row in it, with the value 'N'.
        QCOMPARE(db.scalar("select count(*) from bd_ischain").toInt(), 1);
        QCOMPARE(db.scalar("select ischaincorp from bd_ischain").toString(), QStringLiteral("N"));
        // At least nine reference names are defined, the same number references_data covers.
        QVERIFY(db.scalar("select count(*) from ref_column").toInt() >= 9);
    }

    // ---------------------------------------------------------------------------------
    // Tables and columns the statements use
    // ---------------------------------------------------------------------------------

    void columnsExist_data()
    {
        // Each row names a table and the space-separated columns that the windows' statements use.
        // Case does not matter because columnsExist compares in lowercase, so upper-case names
        // such as VCDEF1 stand as the statements write them.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");

        // Ledgers
        QTest::newRow("pr_ar_ar") << "pr_ar_ar"
            << "pk_ar_ar pk_corp recpcode recptypecode bizcode pk_vc pk_dept pk_employee recpdate mny maturedate "
               "factrecpcode operator operatordate status auditor auditordate remarks balamny gatheringmny balamnyone "
               "gatheringmnyone discount write_record assure_record buy_record VCDEF1 VCDEF2 VCDEF3 VCDEF4 VCDEF5";
        // Receipts carry ARSUM where payments carry APSUM. The gatheringList statement below picks
        // one of the two by replacing its %SUM placeholder.
        QTest::newRow("pr_ar_gathering") << "pr_ar_gathering"
            << "pk_gathering pk_corp recpcode vccptypecode pk_vc pk_dept pk_employee recpdate mny pk_payment "
               "factrecpcode operator operatordate status auditor auditordate remarks BALAMNY BEFOREHANDMNY BEFOREFLAG "
               "BEFORESUM BEFORESUMBALA ARSUM VCDEF1 VCDEF2 VCDEF3 VCDEF4 VCDEF5";
        // Receivable settlements carry their own business code and date, which the payment
        // settlements in pr_gather_ap do not.
        QTest::newRow("pr_gather_ar") << "pr_gather_ar" << "id pk_gathering pk_ar_ar mny bizcode recpdate";
        // pr_ar_ardetail is keyed by pk_recp, which holds either a receivable's key or a receipt's
        // key, as the detail invariants in demoInvariants_data check.
        QTest::newRow("pr_ar_ardetail") << "pr_ar_ardetail"
            << "pk_recp balamny discount pk_corp pk_vc recpdate mny recptypecode";
        QTest::newRow("pr_ap_ap") << "pr_ap_ap"
            << "pk_ar_ar pk_corp recpcode recptypecode pk_vc pk_dept pk_employee recpdate mny maturedate factrecpcode "
               "operator operatordate status auditor auditordate remarks balamny gatheringmny balamnyone gatheringmnyone "
               "discount VCDEF1 VCDEF2 VCDEF3 VCDEF4 VCDEF5";
        QTest::newRow("pr_ap_gathering") << "pr_ap_gathering"
            << "pk_gathering pk_corp recpcode vccptypecode pk_vc pk_dept pk_employee recpdate mny pk_payment "
               "factrecpcode operator operatordate status auditor auditordate remarks BALAMNY BEFOREHANDMNY BEFOREFLAG "
               "BEFORESUM BEFORESUMBALA APSUM VCDEF1 VCDEF2 VCDEF3 VCDEF4 VCDEF5";
        QTest::newRow("pr_gather_ap") << "pr_gather_ap" << "pk_gathering pk_ap_ap mny id";
        QTest::newRow("pr_ap_apdetail") << "pr_ap_apdetail"
            << "pk_recp recptypecode balamny discount pk_corp pk_vc recpdate mny";

        // Deposits and pick-ups
        QTest::newRow("ic_consign") << "ic_consign"
            << "recpid recpcode vcid vcname vipid lxfs consigndate pk_dept cfwz operator remark pk_corp invailddate";
        QTest::newRow("ic_consigndetail") << "ic_consigndetail"
            << "recpid jcdmxid pk_cons consname wpfl number unitcode remark pk_corp lqnumber unitcode2 lqdmxid ischoose";
        QTest::newRow("ic_lqd") << "ic_lqd" << "recpid recpcode consignrecpid lqrq jbr operator remark pk_corp lqr";
        QTest::newRow("ic_lqddetail") << "ic_lqddetail" << "recpid lqdmxid jcdmxid lqnumber remark pk_corp";

        // Purchase inbound vouchers and stock
        QTest::newRow("ic_recp") << "ic_recp"
            << "recpid pk_corp biztype recptypecode recpcode recpdate pk_whscode pk_deptcode employeecode pk_vcid "
               "pk_payment invtype operator operatordate auditor auditordate register accountdate status transflag rdflag "
               "invno discount taxrate taxmny taxpricemny paydate billno paymny freecustflag directnessincflag remarks "
               "sourrecpid";
        QTest::newRow("ic_recpdetail") << "ic_recpdetail"
            << "recpid maxcgprice ts orderdetailid pk_item validate asunitcode innum inassnum price mny islargess "
               "rowremarks rowno itemdisrate taxrate taxprice taxmny summny discountmny price2 mny2 orderno difmny "
               "pk_whscode batch";
        QTest::newRow("ic_whsnumber_fact") << "ic_whsnumber_fact" << "number pk_whscode pk_item pk_corp batchid";
        QTest::newRow("pub_columnvalues") << "pub_columnvalues" << "columnname columncode columnclass";
        QTest::newRow("po_orderdetail") << "po_orderdetail" << "purorderdetailid";
        QTest::newRow("scm_vouchprintflag") << "scm_vouchprintflag"
            << "pk_corp pk_vouchprintflag recptypecode primaryvalue1 primaryvalue2 primaryvalue3 printdate printpsn";

        // Restaurant checkouts
        QTest::newRow("so_shopping") << "so_shopping"
            << "pk_cash cashnum invaddmoney guestname conmoney discount premoney dismant accmoney serfeemoney othmoney resmoney";
        QTest::newRow("so_shopping_b") << "so_shopping_b" << "pk_cash_b pk_cash paymentcode money cardno bank accounts";
        QTest::newRow("so_consume_account_his") << "so_consume_account_his"
            << "pk_consume_account pk_cash conmoney resmoney premoney serfeemoney dismantissa othmoney dismoney paymoney "
               "earnest guestcou pk_guest guestname pk_record_sale pk_record_waiter remarks consume_accountnum pk_res "
               "handbrand isengage ismainaccount pk_mainaccount pk_engage pk_record opentime stacode pk_record_enter "
               "pk_record_discount pk_record_close closetime clostacode pk_record_cash cashtime cashsta pk_record_cancel "
               "pk_record_cancashope canacctime cancashtime canaccreason cancashreason accstate acctype discount "
               "pk_disscheme isaccserfee mantissamoney ishand clscode invnumber invmoney invaddmoney pk_guesttype pk_corp "
               "def1 def2 def3 def4 def5 def6 def7 def8 def9 def10 isprint bizcode cardno";
        QTest::newRow("so_consume_his") << "so_consume_his"
            << "pk_consume pk_consume_account summomney consource discount pk_grcons grname consumenum amount canamount "
               "pk_soures pkcons price unitcode remarks ordtime pk_record_order ordsta pk_record pk_res issp serfeemoney "
               "addmoney isshare isover oveamount canreason pk_record_cancel pk_record_present pk_record_updamount "
               "conamount isaccupdprice pk_record_updprice isprint ismend mendegree istransfer pk_record_tran "
               "pk_consume_account_sou prtcode istitleprint timeaffirm pk_record_can contime isselect begintime";
        QTest::newRow("so_engage") << "so_engage" << "pk_engage engage_code";
        QTest::newRow("bd_res") << "bd_res" << "pk_res rescode resname pk_restype";
        QTest::newRow("bd_prt") << "bd_prt" << "prtcode prtname pk_corp";
        QTest::newRow("bd_cashcls") << "bd_cashcls" << "clscode clsname pk_corp";

        // Master data
        QTest::newRow("bd_vendorclient") << "bd_vendorclient" << "pk_vc vccode vcname pk_corp";
        QTest::newRow("bd_vctype") << "bd_vctype" << "pk_vctype vctypecode vctypename fathervctypecode sealflag pk_corp";
        QTest::newRow("bd_dept") << "bd_dept" << "pk_dept deptcode deptname pk_corp";
        QTest::newRow("bd_depttype") << "bd_depttype"
            << "pk_depttype depttypecode depttypename fatherdepttypecode sealflag pk_corp";
        // Employees are keyed by pk_record; the ledgers' pk_employee column joins to it.
        QTest::newRow("bd_employee") << "bd_employee" << "pk_record code name pk_corp";
        QTest::newRow("bd_employeetype") << "bd_employeetype" << "pk_corp";
        QTest::newRow("bd_payment") << "bd_payment" << "paymentcode paymentname paymenttype pk_corp";
        QTest::newRow("bd_unit") << "bd_unit" << "unitcode pk_corp unitname scalefactor propertygroup unitrule timelength";
        QTest::newRow("bd_unitchange") << "bd_unitchange" << "pk_corp unitcode unitcode2 rate";
        QTest::newRow("bd_item") << "bd_item"
            << "pk_item pk_corp unitcode itemcode itemmnecode itemname itemsp codebars MaxLevel MinLevel planprice "
               "isnegallowed isnoconallowed";
        QTest::newRow("bd_itemType") << "bd_itemType"
            << "pk_itemtype itemtypecode itemtypename parentitemtype itemtypelev pk_corp";
        QTest::newRow("bd_whs") << "bd_whs" << "pk_whs whsname whscode sealflag pk_corp";
        QTest::newRow("bd_whstype") << "bd_whstype"
            << "pk_WhsType whsTypeCode whsTypeName fatherWhstypecode sealflag pk_corp";
        QTest::newRow("bd_cons") << "bd_cons"
            << "pkcons conscode consname consmnecode unitcode pk_corp pk_constype ispresent ismodiprice isreququantity "
               "isservicefee isgrpcons ismodigrpprice isrelatedcons isconsme isspp isseason maxdiscount assistunit";
        QTest::newRow("bd_constype") << "bd_constype" << "pk_constype constypename constypecode pk_corp";
        QTest::newRow("bd_guest") << "bd_guest" << "pk_guest guestname guestcode pk_corp";
        QTest::newRow("vip_cardvip") << "vip_cardvip" << "pk_guest cardno portnum";
        QTest::newRow("bd_billtype") << "bd_billtype" << "pk_billtypecode billtypename";

        // Common services and the system database
        QTest::newRow("bd_ischain") << "bd_ischain" << "ischaincorp";
        QTest::newRow("pub_sysinit") << "pub_sysinit" << "initcode pk_corp initvalue";
        QTest::newRow("ic_yj") << "ic_yj" << "endrq pk_corp";
        QTest::newRow("pub_billno") << "pub_billno" << "pk_corp billtype billdate lastno";
        QTest::newRow("sys_operatelog") << "sys_operatelog"
            << "pk_corp accountid operatedate operator operatetype operatemoduleid operatemodulename operatememo usemachine";
        QTest::newRow("pub_operator") << "pub_operator" << "operatorid name";
        QTest::newRow("sys_productjoinfun") << "sys_productjoinfun" << "fun_name pk_product funid";
        QTest::newRow("sys_company") << "sys_company" << "pk_corp";

        // Reference definitions
        QTest::newRow("ref_column") << "ref_column" << "refname RefTable JoinFunID";
        // pub_tableinfo holds a ready-made lookup statement per table, which references runs in
        // place of the statement built from the column definitions.
        QTest::newRow("pub_tableinfo") << "pub_tableinfo" << "TableName tsql";
        QTest::newRow("ref_columnDetail") << "ref_columnDetail"
            << "RefName RefTable ColumnAlias ColumnName ColumnTitle ColumnWidht ColumnVisible ColumnIndex";
        QTest::newRow("ref_columninfo") << "ref_columninfo" << "tableName ColumnAlias ColumnTitle ColumnWidht ColumnVisible";
        // syscolumns and sysobjects are ordinary tables here. The lookups query them to learn
        // whether a table has a pk_corp column.
        QTest::newRow("syscolumns") << "syscolumns" << "id name";
        QTest::newRow("sysobjects") << "sysobjects" << "id name xtype";
    }

    void columnsExist()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        const QStringList have = columnsOf(table);
        // An empty column list means the table itself is missing. That is reported on its own
        // rather than as every column missing.
        QVERIFY2(!have.isEmpty(), qPrintable(QStringLiteral("table %1 is missing").arg(table)));
        QStringList missing;
        // SkipEmptyParts lets a row contain double spaces without producing an empty column name.
        for (const QString& c : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!have.contains(c.toLower()))
                missing << c;
        // All missing columns of the table are named in one message, so a single run shows every
        // gap.
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 lacks %2").arg(table, missing.join(QLatin1Char(',')))));
    }

    // The statements the windows send (with this test's keys filled in) find their tables
    // and columns without ambiguity, and the reads find the demo rows they should.
    void statementsRun_data()
    {
        // The statement as a window sends it, before placeholders are filled and the dialect is
        // rewritten.
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<int>("minRows"); // -1: a write, or any number of rows

        // The receivable list statement in the server dialect. It ends at "WHERE A.PK_CORP=", so
        // each row appends the quoted company and its own conditions. It uses isnull, the
        // alias-first bracket form and the system database prefix, all of which sqliteForm
        // rewrites before the run.
        const QByteArray arList =
            "SELECT  a.write_record,a.buy_record,a.assure_record,isnull(a.discount,0) discount,A.STATUS, A.PK_CORP, A.PK_AR_AR, A.RECPTYPECODE, isnull(A.BALAMNY,0) balamny,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, A.RECPCODE, A.RECPDATE,[DEPTNAME]= [部门档案].DEPTNAME,[DEPTCODE]= [部门档案].DEPTCODE, A.PK_DEPT,[CODE]= [员工档案].CODE,[NAME]= [员工档案].NAME, A.PK_EMPLOYEE,[VCCODE]= [业务伙伴].VCCODE,[VCNAME]= [业务伙伴].VCNAME, A.PK_VC, A.FACTRECPCODE, A.MNY, A.MATUREDATE, tt.name OPERATOR, A.OPERATORDATE, A.AUDITOR, A.AUDITORDATE, A.REMARKS, A.VCDEF1, A.VCDEF2, A.VCDEF3, A.VCDEF4, A.VCDEF5 FROM PR_ar_ar A  LEFT OUTER JOIN BD_DEPT [部门档案]  ON A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP  LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON A.PK_EMPLOYEE =[员工档案].PK_RECORD AND A.PK_CORP=[员工档案].PK_CORP left join system_tav..pub_operator tt on a.operator=tt.operatorid  LEFT OUTER JOIN BD_VENDORCLIENT [业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC  WHERE A.PK_CORP=";
        // The payable list differs from the receivable list in reading the maker straight from
        // A.OPERATOR instead of joining the operator table.
        const QByteArray apList =
            "SELECT  isnull(a.discount,0) discount,A.STATUS, A.PK_CORP, A.PK_AR_AR, A.RECPTYPECODE, isnull(A.BALAMNY,0) balamny,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, A.RECPCODE, A.RECPDATE,[DEPTNAME]= [部门档案].DEPTNAME,[DEPTCODE]= [部门档案].DEPTCODE, A.PK_DEPT,[CODE]= [员工档案].CODE,[NAME]= [员工档案].NAME, A.PK_EMPLOYEE,[VCCODE]= [业务伙伴].VCCODE,[VCNAME]= [业务伙伴].VCNAME, A.PK_VC, A.FACTRECPCODE, A.MNY, A.MATUREDATE, A.OPERATOR, A.OPERATORDATE, A.AUDITOR, A.AUDITORDATE, A.REMARKS, A.VCDEF1, A.VCDEF2, A.VCDEF3, A.VCDEF4, A.VCDEF5 FROM PR_AP_AP A  LEFT OUTER JOIN BD_DEPT [部门档案]  ON A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP  LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON A.PK_EMPLOYEE =[员工档案].PK_RECORD AND A.PK_CORP=[员工档案].PK_CORP  LEFT OUTER JOIN BD_VENDORCLIENT [业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC  WHERE A.PK_CORP=";
        // Shared by the receipt and payment lists, with %SUM and %GATHERING replaced per row. Each
        // row copies it first with QByteArray(gatheringList), because replace changes the array it
        // is called on.
        const QByteArray gatheringList =
            "SELECT  A.PK_VC, A.PK_DEPT, A.PK_EMPLOYEE, A.VCCPTYPECODE, A.VCDEF4, A.PK_PAYMENT, A.PK_CORP, A.STATUS, A.VCDEF5, A.VCDEF1, A.VCDEF3,  A.VCDEF2, A.BEFOREHANDMNY, A.PK_GATHERING, A.BALAMNY, A.RECPCODE, A.RECPDATE,[VCNAME]= [业务伙伴].VCNAME,[DEPTNAME]= [部门档案].DEPTNAME, [NAME]= [员工档案].NAME,[PAYMENTNAME]= [付款方式].PAYMENTNAME, A.MNY, A.FACTRECPCODE, A.BEFOREFLAG, A.BEFORESUM, A.BEFORESUMBALA, A.%SUM,  A.OPERATOR, A.OPERATORDATE, A.AUDITOR,A.AUDITORDATE, A.REMARKS FROM %GATHERING A  LEFT OUTER JOIN BD_VENDORCLIENT [业务伙伴] ON A.PK_VC =[业务伙伴].PK_VC LEFT OUTER JOIN BD_DEPT [部门档案]  ON A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON A.PK_EMPLOYEE =[员工档案].PK_RECORD AND A.PK_CORP=[员工档案].PK_CORP LEFT OUTER JOIN BD_PAYMENT [付款方式]  ON A.PK_PAYMENT =[付款方式].PAYMENTCODE AND A.PK_CORP=[付款方式].PK_CORP   WHERE A.PK_CORP=";
        // A date range wide enough to hold every demo voucher, so the list counts depend only on
        // company and status.
        const QByteArray dates = " and a.recpdate between '2000-01-01' and '2999-12-31'";
        // The list order by date and then number, which the index test below also covers for
        // receivables.
        const QByteArray order = " order by a.recpdate,a.recpcode";

        // Receivables
        QTest::newRow("ar list") << arList + "'0001'" + dates + order << 9;
        // Filters by making date and audited status, so at least six audited receivables must
        // exist.
        QTest::newRow("ar list by making date, audited") << arList + "'0001' and a.operatordate between '2000-01-01' and '2999-12-31' and a.status=2" + order << 6;
        // Combines a partner name match, a settled amount over 100, the maker's name from the
        // joined operator table and a number pattern. The demo must hold at least one receivable
        // meeting all of them at once.
        QTest::newRow("ar list advanced query")
            << arList + "'0001' AND [业务伙伴].VCNAME like '%华远%' AND isnull(a.balamny,0) > 100 AND tt.name = '演示用户' AND (a.mny-isnull(a.balamny,0)) >= 0 AND a.RECPCODE like '%R3%'" + dates + order << 1;
        // Lists the receipts that settled receivable 0001AR01; the demo gives it at least two.
        QTest::newRow("ar settlements")
            << QByteArray("select b.vcname,d.recpcode,d.recpdate,isnull(d.auditor,'') auditor,c.mny bcfk from pr_gather_ar c left join pr_ar_ar a on c.pk_ar_ar=a.pk_ar_ar left join pr_ar_gathering d on d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where c.pk_ar_ar='0001AR01' order by d.recpdate,d.recpcode") << 2;
        // Looks the number up through the {key} placeholder, so the check follows whatever number
        // the demo gives that voucher.
        QTest::newRow("ar number check") << QByteArray("Select 1 from pr_ar_ar where pk_corp='0001' and recpcode='{0001AR01}'") << 1;
        // A write with a negative amount. Like every write here, it runs inside the savepoint that
        // statementsRun rolls back, so later rows and tests still see the demo unchanged.
        QTest::newRow("ar insert")
            << QByteArray("insert into pr_ar_ar (bizcode,pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,maturedate,factrecpcode,operator,operatordate,status,remarks) values('','T-AR','0001','T-R3-1','R3','0001VC01','0001DP01','0001EM02','2026-01-02',-12.5,'2026-02-02','FP1','demo','2026-01-02','0','备注')") << -1;
        QTest::newRow("ar update") << QByteArray("update pr_ar_ar set pk_vc='0001VC02',recpcode='X1',pk_dept='0001DP01',pk_employee='0001EM01',mny=99.5,FACTRECPCODE='F',remarks='r' where pk_ar_ar='0001AR06'") << -1;
        // The dialect's delete without FROM, which sqliteForm rewrites.
        QTest::newRow("ar delete") << QByteArray("delete pr_ar_ar where pk_ar_ar='0001AR06'") << -1;
        // Unauditing clears the stamps and zeroes all four settled and received amounts in one
        // statement.
        QTest::newRow("ar unaudit") << QByteArray("update pr_ar_ar set Status=0,Auditor=null,auditorDate=null,balamny=0,gatheringmny=0,gatheringmnyone=0,balamnyone=0 where pk_ar_ar='0001AR03'") << -1;
        QTest::newRow("ar unaudit detail") << QByteArray("delete from pr_ar_ardetail where pk_recp='0001AR03'") << -1;
        QTest::newRow("ar discount") << QByteArray("update pr_ar_ar set discount=100.25 where pk_ar_ar='0001AR03'") << -1;
        QTest::newRow("ar discount detail") << QByteArray("update pr_ar_ardetail set discount=100.25 where pk_recp='0001AR03'") << -1;

        // Receipts
        const QByteArray s = "select a.bizcode,write_record,b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,isnull(a.balamny,0) balamny,isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) bcfk,a.pk_ar_ar from pr_ar_ar a left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc";
        // Open means audited and not fully settled, that is, mny differs from settled plus
        // discount. The text begins with " and", so it follows a where clause, and it ends at the
        // company so the row appends the quoted code.
        const QByteArray w = " and a.status=2 and a.mny<>isnull(a.balamny,0)+isnull(a.discount,0) and a.pk_corp=";
        QTest::newRow("receipt list") << QByteArray(gatheringList).replace("%SUM", "ARSUM").replace("%GATHERING", "pr_ar_GATHERING") + "'0001'" + dates + order << 6;
        // The audited receipt list, filtered by payment name and amount. The payment table is
        // joined on both code and company.
        QTest::newRow("receipt list audited") << QByteArray(gatheringList).replace("%SUM", "ARSUM").replace("%GATHERING", "pr_ar_GATHERING") + "'0001' AND [付款方式].PAYMENTNAME = '支票' AND a.MNY > 10 and a.auditordate between '2000-01-01' and '2999-12-31' and a.status=2" + order << 1;
        QTest::newRow("receipt open receivables") << s + " where a.pk_vc='0001VC02'" + w + "'0001' order by a.recpdate,a.recpcode" << 1;
        QTest::newRow("receipt one receivable") << s + " where a.pk_ar_ar='0001AR03'" + w + "'0001' order by a.recpdate,a.recpcode" << 1;
        QTest::newRow("receipt fully settled not offered") << s + " where a.pk_vc='0001VC04'" + w + "'0001' order by a.recpdate,a.recpcode" << 1;
        // Settlements of one receipt read the amount settled on each receivable from c.mny instead
        // of from the receivable's balance.
        QTest::newRow("receipt settlements")
            << QByteArray("select a.bizcode,write_record,b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,isnull(a.balamny,0) balamny,isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,c.mny bcfk,a.pk_ar_ar from pr_gather_ar c left join pr_ar_ar a on c.pk_ar_ar=a.pk_ar_ar left join pr_ar_gathering d on d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where c.pk_gathering='0001SK01' order by a.recpdate,a.recpcode") << 1;
        QTest::newRow("receipt insert")
            << QByteArray("insert into pr_ar_gathering (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,pk_payment,factrecpcode,operator,operatordate,status,remarks) values('T-SK','0001','T-R5','R5','0001VC03','0001DP04','0001EM01','2026-01-03',100,'01','','演示用户','2026-01-03','0','')") << -1;
        QTest::newRow("receipt settlement insert")
            << QByteArray("insert into pr_gather_ar (bizcode,recpdate,pk_gathering,pk_ar_ar,mny,id) values('','2026-01-03','T-SK','0001AR03',100,newid())") << -1;
        // Saving a receipt raises the receivable's settled and received totals by the same amount
        // and sets the single-settlement pair to it.
        QTest::newRow("receipt raises receivable")
            << QByteArray("update pr_ar_ar set balamny=isnull(balamny,0)+100,gatheringmny=isnull(gatheringmny,0)+100,balamnyone=100,gatheringmnyone=100 where pk_ar_ar='0001AR03'") << -1;
        QTest::newRow("receipt update")
            << QByteArray("update pr_ar_gathering set recpcode='x',pk_dept='0001DP04',pk_employee='0001EM01',pk_payment='02',FACTRECPCODE='f',remarks='r' where pk_gathering='0001SK04'") << -1;
        QTest::newRow("receipt settlement amounts") << QByteArray("select pk_ar_ar,mny from pr_gather_ar where pk_gathering='0001SK04'") << 1;
        QTest::newRow("receipt delete") << QByteArray("delete pr_ar_gathering where pk_gathering='0001SK04'") << -1;
        // Deleting a receipt lowers the totals by the amount it had settled and zeroes the
        // single-settlement pair.
        QTest::newRow("receipt delete lowers") << QByteArray("update pr_ar_ar set balamny=isnull(balamny,0)-(2000),gatheringmny=isnull(gatheringmny,0)-(2000),balamnyone=0,gatheringmnyone=0 where pk_ar_ar='0001AR02'") << -1;
        QTest::newRow("receipt delete settlements") << QByteArray("delete pr_gather_ar where pk_gathering='0001SK04'") << -1;
        QTest::newRow("receipt audit detail") << QByteArray("update pr_ar_ardetail set balamny=isnull(balamny,0)+2000.0000 where pk_recp='0001AR02'") << -1;
        QTest::newRow("receipt unaudit") << QByteArray("update pr_ar_gathering set Status=0,Auditor=null,auditorDate=null where pk_gathering='0001SK01'") << -1;
        QTest::newRow("receipt unaudit detail") << QByteArray("update pr_ar_ardetail set balamny=isnull(balamny,0)-(3000.0000) where pk_recp='0001AR01'") << -1;

        // Payables and payments
        QTest::newRow("ap list") << apList + "'0001'" + dates + order << 9;
        QTest::newRow("ap settlements")
            << QByteArray("select b.vcname,d.recpcode,d.recpdate,isnull(d.auditor,'') auditor,c.mny bcfk from pr_gather_ap c left join pr_ap_ap a on c.pk_ap_ap=a.pk_ar_ar left join pr_ap_gathering d on d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where c.pk_ap_ap='0001YF01' order by d.recpdate,d.recpcode") << 1;
        QTest::newRow("ap number check") << QByteArray("Select 1 from pr_ap_ap where pk_corp='0001' and recpcode='{0001YF01}'") << 1;
        QTest::newRow("ap insert")
            << QByteArray("insert into pr_ap_ap (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,maturedate,factrecpcode,operator,operatordate,status,remarks) values('T-AP','0001','T-R4','R4','0001VC05','0001DP05','0001EM04','2026-01-02',300,'2026-02-02','','演示用户','2026-01-02','0','')") << -1;
        QTest::newRow("ap update") << QByteArray("update pr_ap_ap set recpcode='x',pk_dept='0001DP05',pk_employee='0001EM04',mny=5,FACTRECPCODE='f',remarks='r' where pk_ar_ar='0001YF06'") << -1;
        QTest::newRow("ap delete") << QByteArray("delete pr_ap_ap where pk_ar_ar='0001YF06'") << -1;
        QTest::newRow("ap unaudit") << QByteArray("update pr_ap_ap set Status=0,Auditor=null,auditorDate=null,balamny=0,gatheringmny=0,gatheringmnyone=0,balamnyone=0 where pk_ar_ar='0001YF08'") << -1;
        QTest::newRow("ap discount detail") << QByteArray("update pr_ap_apdetail set discount=50 where pk_recp='0001YF03'") << -1;
        // The "top 1" form at the start is rewritten by sqliteForm into a trailing limit 1.
        QTest::newRow("ap inbound voucher") << QByteArray("select top 1 recpcode from ic_recp where recpcode='{0001RK02}'") << 1;
        QTest::newRow("payment list") << QByteArray(gatheringList).replace("%SUM", "APSUM").replace("%GATHERING", "PR_AP_GATHERING") + "'0001'" + dates + order << 4;
        QTest::newRow("payment open payables")
            << QByteArray("select b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,isnull(a.balamny,0) balamny,isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) bcfk,a.pk_ar_ar from pr_ap_ap a left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where a.pk_vc='0001VC06' and a.status=2 and a.mny<>isnull(a.balamny,0)+isnull(a.discount,0) and a.pk_corp='0001'") << 2;
        QTest::newRow("payment settlements")
            << QByteArray("select b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,isnull(a.balamny,0) balamny,isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,c.mny bcfk,a.pk_ar_ar from pr_gather_ap c left join pr_ap_ap a on c.pk_ap_ap=a.pk_ar_ar left join pr_ap_gathering d on d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where c.pk_gathering='0001FK02'") << 1;
        QTest::newRow("payment insert")
            << QByteArray("insert into pr_ap_gathering (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,pk_payment,factrecpcode,operator,operatordate,status,remarks) values('T-FK','0001','T-R6','R6','0001VC07','0001DP04','0001EM01','2026-01-03',10,'01','','演示用户','2026-01-03','0','')") << -1;
        QTest::newRow("payment settlement insert") << QByteArray("insert into pr_gather_ap (pk_gathering,pk_ap_ap,mny,id) values('T-FK','0001YF03',10,newid())") << -1;
        QTest::newRow("payment unaudit detail") << QByteArray("delete from pr_ap_apdetail where pk_recp='0001FK01' and recptypecode='R6'") << -1;
        QTest::newRow("payment settlement amounts") << QByteArray("select pk_ap_ap,mny from pr_gather_ap where pk_gathering='0001FK03'") << 1;

        // Purchase inbound voucher
        QTest::newRow("inbound voucher")
            << QByteArray("SELECT top 1 recpid,a.pk_corp,biztype,recptypecode,recpcode,recpdate,b.whsname,g.columnname,c.deptname,d.name,e.vcname,f.paymentname,a.pk_whscode,a.pk_deptcode,a.operator,operatordate,register,accountdate,auditor,auditordate,a.pk_vcid,a.employeecode,a.status,transflag,rdflag,invno,invtype,a.discount,taxrate,taxmny,taxpricemny,pk_payment,paydate,billno,paymny,freecustflag,directnessincflag,a.remarks FROM ic_recp a left join bd_whs b on a.pk_whscode=b.pk_whs left join bd_dept c on a.pk_deptcode=c.pk_dept left join bd_employee d on a.employeecode=d.pk_record left join bd_vendorclient e on a.pk_vcid=e.pk_vc left join bd_payment f on a.pk_payment=f.paymentcode and a.pk_corp=f.pk_corp left join pub_columnvalues g on a.invtype=g.columncode and g.columnclass='采购发票类型' where  recpcode='{0001RK02}' and a.recptypecode='H4' and a.pk_corp='0001'") << 1;
        QTest::newRow("inbound list")
            << QByteArray("SELECT recpid,a.pk_corp,biztype,recptypecode,recpcode,recpdate,b.whsname,g.columnname,c.deptname,d.name,e.vcname,f.paymentname,a.pk_whscode,a.pk_deptcode,a.operator,operatordate,register,accountdate,auditor,auditordate,a.pk_vcid,a.employeecode,a.status,transflag,rdflag,invno,invtype,a.discount,taxrate,taxmny,taxpricemny,pk_payment,paydate,billno,paymny,freecustflag,directnessincflag,a.remarks FROM ic_recp a left join bd_whs b on a.pk_whscode=b.pk_whs left join bd_dept c on a.pk_deptcode=c.pk_dept left join bd_employee d on a.employeecode=d.pk_record left join bd_vendorclient e on a.pk_vcid=e.pk_vc left join bd_payment f on a.pk_payment=f.paymentcode and a.pk_corp=f.pk_corp left join pub_columnvalues g on a.invtype=g.columncode and g.columnclass='采购发票类型' where  accountdate  between '2000-01-01' and '2999-12-31' and a.recptypecode='H4' and a.pk_corp='0001' and a.accountdate is not null  order by a.recpdate,a.recpcode") << 3;
        QTest::newRow("inbound lines")
            << QByteArray("select maxcgprice,ts,orderdetailid,b.itemmnecode,b.itemcode,b.itemname,b.itemsp,b.codebars,c.unitname,a.pk_item,validate,asunitcode,innum,inassnum,price,mny,islargess,rowremarks,rowno,itemdisrate,a.taxrate,taxprice,taxmny,summny,discountmny,price2,mny2,orderno, difmny from ic_recpdetail a left join bd_item b on a.pk_item=b.pk_item left join bd_unit c on a.asunitcode=c.unitcode and a.pk_corp=c.pk_corp where a.recpid='0001RK02' order by a.rowno") << 3;
        // The missing space before "and" still parses, because SQLite ends the string token at the
        // closing quote.
        QTest::newRow("inbound print counter")
            << QByteArray("select count(primaryvalue1) from scm_vouchprintflag where primaryvalue1 ='0001RK02'and primaryvalue3 =  '0'  and pk_corp='0001'") << 1;
        QTest::newRow("inbound stock") << QByteArray("select sum(isnull(number, 0)) from ic_whsnumber_fact where pk_whscode='0001WH01' and pk_item='0001IM01'") << 1;
        QTest::newRow("inbound item levels") << QByteArray("select MaxLevel, MinLevel, planprice from bd_item where pk_item='0001IM01'") << 1;
        // Finds items whose stock plus the voucher line's quantity falls below -0.001 while
        // isnegallowed is empty and isnoconallowed is not 'Y'. A line with no stock row counts as
        // zero, and a NULL batch compares as empty text. Voucher 0001RK06 must produce such a row.
        QTest::newRow("inbound red voucher stock check")
            << QByteArray("select h.itemname from ic_recp z inner join ic_recpdetail x on x.recpid=z.recpid inner join bd_item h on h.pk_item=x.pk_item left join ic_whsnumber_fact k on k.pk_corp='0001' and k.pk_whscode=x.pk_whscode and k.pk_item=x.pk_item and isnull(k.batchid, '')=isnull(x.batch, '') where z.recpid='0001RK06' and isnull(k.number, 0)+isnull(x.innum,0)<-0.001 and isnull(h.isnegallowed, '')='' and isnull(h.isnoconallowed,'N')<>'Y'") << 1;
        // A row minimum of 0 demands no rows at all: voucher 0001RK02 must have no linked voucher
        // of type H6.
        QTest::newRow("inbound linked voucher") << QByteArray("select recpid from ic_recp where recptypecode='H6' and sourrecpid='0001RK02'") << 0;
        QTest::newRow("inbound order lines")
            << QByteArray("select * from po_orderdetail where purorderdetailid in (select orderdetailid from ic_recpdetail where recpid='0001RK02')") << 3;
        QTest::newRow("inbound print mark")
            << QByteArray("insert into scm_vouchprintflag (pk_corp,pk_vouchprintflag,recptypecode,primaryvalue1,primaryvalue2,primaryvalue3,printdate,printpsn)             values ('0001','T-PF','H4','0001RK02','x','0','2026-01-01','演示用户')") << -1;

        // Consumption detail
        const QByteArray accounts = "'0001AC02','0001AC03'";
        // like without a wildcard matches the whole number only.
        QTest::newRow("checkout find") << QByteArray("select pk_cash from so_shopping where  cashnum like '{0001AR05}'") << 1;
        QTest::newRow("checkout accounts") << QByteArray("select pk_consume_account from so_consume_account_his where pk_cash='0001CA02'") << 2;
        // The system database prefix is in upper case here; the rewrite removes it in any case.
        QTest::newRow("checkout header")
            << "select a.pk_consume_account,a.resmoney,a.premoney,a.consume_accountnum,a.pk_res,a.handbrand,a.isengage,a.ismainaccount,a.pk_mainaccount, a.pk_engage,l.engage_code,a.pk_guest,a.earnest,a.guestcou,a.pk_record,a.opentime,a.stacode,a.pk_record_enter,a.pk_record_discount, a.pk_record_close,a.closetime,a.clostacode,a.pk_record_cash,a.cashtime,a.cashsta,a.pk_record_cancel,a.pk_record_cancashope, a.canacctime,a.cancashtime,a.canaccreason,a.cancashreason,a.accstate,a.acctype,a.discount,a.pk_disscheme,a.dismoney, a.dismantissa,a.isaccserfee,a.serfeemoney,a.conmoney,a.paymoney,a.mantissamoney,a.ishand,a.clscode,a.invnumber,a.invmoney, a.invaddmoney,a.othmoney,a.pk_guesttype,a.pk_corp,a.pk_record_sale,a.pk_record_waiter,a.remarks,a.def1,a.def2,a.def3,a.def4,a.def5,a.def6,a.def7,a.def8,a.def9,a.def10, b.rescode,b.resname,c.guestcode,a.guestname,d.name recordname,e.name entername,f.name discountname,g.name closename,h.name cancelname, a.isprint,b.pk_restype,i.name cancashopename,k.name salename,j.name waitername,a.pk_cash,a.bizcode,a.cardno,m.name cashname,n.clsname from so_consume_account_his a  left join bd_res b                   on a.pk_res=b.pk_res  left join bd_guest c                 on a.pk_guest=c.pk_guest  left join SYSTEM_TAV..pub_operator d on  d.operatorid=a.pk_record   left join SYSTEM_TAV..pub_operator e on  e.operatorid=a.pk_record_enter  left join SYSTEM_TAV..pub_operator f on  f.operatorid=a.pk_record_discount   left join SYSTEM_TAV..pub_operator g on  g.operatorid=a.pk_record_close   left join SYSTEM_TAV..pub_operator h on  h.operatorid=a.pk_record_cancel  left join SYSTEM_TAV..pub_operator i on  i.operatorid=a.pk_record_cancashope left join bd_employee k              on  k.pk_record=a.pk_record_sale   left join bd_employee j              on  j.pk_record=a.pk_record_waiter  left join so_engage   l              on  l.pk_engage=a.pk_engage  left join SYSTEM_TAV..pub_operator m on  m.operatorid=a.pk_record_cash  left join bd_cashcls  n              on  n.clscode=a.clscode and n.pk_corp=a.pk_corp  where a.pk_consume_account in ("
               + accounts + ")" << 2;
        // Exercises the rest of the dialect handling on eight or more items: right(a.consource,1)
        // becomes substr, datediff(minute,...) gets a quoted unit, and getdate runs the registered
        // function.
        QTest::newRow("checkout items")
            << "select a.pk_consume,a.discount,a.pk_grcons,a.grname,a.consumenum,isnull(a.amount,0)-isnull(a.canamount,0) realamount,a.pk_consume_account,a.pk_soures,a.pkcons,a.amount,a.price,a.unitcode,a.remarks,a.ordtime,a.pk_record_order,a.ordsta,a.pk_record,a.pk_res,a.issp,a.serfeemoney,a.addmoney,a.summomney,a.isshare,a.isover,a.oveamount,a.canamount,a.canreason,a.pk_record_cancel,a.pk_record_present,a.pk_record_updamount,a.conamount,a.isaccupdprice,a.pk_record_updprice,a.isprint,a.ismend,a.mendegree,a.istransfer,a.pk_record_tran,a.consource,case right(a.consource,1) when 0 then '点单' when 1 then '加单' when 2 then '退单' when 4 then '赠送' when 5 then '加赠' end consourcename,a.pk_consume_account_sou,a.prtcode,d.name ordername,e.name cancelname,f.name presentname,g.name updamountname,h.name updpricename,i.name tranname,j.conscode,j.consname,j.ispresent,j.ismodiprice,j.isreququantity,j.isservicefee,j.isgrpcons,j.ismodigrpprice,j.isrelatedcons,j.isconsme,j.isspp,j.isseason,k.unitname,l.prtname,n.name recordname,m.resname,m.rescode,k.scalefactor,a.istitleprint,k.propertygroup,case isnull(k.unitrule,'N') when 'Y' then k.timelength else -1 end valinterval,timeaffirm,pk_record_can,contime,p.name canname,isselect,case when isnull(k.unitrule,'N')<>'Y' or isnull(a.timeaffirm,'')='Y' then 0 else k.timelength-datediff(minute,a.begintime,getdate()) end consumetime,case isnull(r.maxdiscount,0) when 100 then '不打折' else '' end disname,j.assistunit,k.propertygroup,k.scalefactor from so_consume_his a left join so_consume_account_his b  on  b.pk_consume_account=a.pk_consume_account left join SYSTEM_TAV..pub_operator d on  d.operatorid=a.pk_record_order  left join SYSTEM_TAV..pub_operator e on  e.operatorid=a.pk_record_cancel left join SYSTEM_TAV..pub_operator f on  f.operatorid=a.pk_record_present left join SYSTEM_TAV..pub_operator g on  g.operatorid=a.pk_record_updamount left join SYSTEM_TAV..pub_operator h on  h.operatorid=a.pk_record_updprice left join SYSTEM_TAV..pub_operator i on  i.operatorid=a.pk_record_tran left join SYSTEM_TAV..pub_operator p on  p.operatorid=a.pk_record_can left join bd_cons  j on j.pkcons=a.pkcons left join bd_unit  k on k.unitcode=a.unitcode   and b.pk_corp=k.pk_corp left join bd_prt   l on l.prtcode=a.prtcode  and b.pk_corp=l.pk_corp left join bd_employee n   on  n.pk_record=a.pk_record left join bd_res  m   on  m.pk_res=a.pk_res  left join bd_cons r on r.pkcons=a.pkcons where a.pk_consume_account in ("
               + accounts + ") order by a.ordtime" << 8;
        // The older comma join, with the join condition written in the where clause.
        QTest::newRow("checkout payments")
            << QByteArray("select pk_cash,pk_cash_b,b.paymentcode,b.paymentname,a.money,a.cardno,a.bank,a.accounts from so_shopping_b a,bd_payment b where a.pk_cash in  (select pk_cash from so_shopping where pk_cash='0001CA02') and  a.paymentcode=b.paymentcode and b.pk_corp='0001'") << 2;
        QTest::newRow("checkout payment total") << QByteArray(" select sum(money) from so_shopping_b where pk_cash='0001CA02'") << 1;
        QTest::newRow("checkout tax") << QByteArray("select isnull(invaddmoney,0) invaddmoney from so_shopping where pk_cash='0001CA02'") << 1;
        QTest::newRow("checkout number") << QByteArray("select cashnum from so_shopping where pk_cash='0001CA02'") << 1;
        QTest::newRow("checkout totals")
            << "select isnull(sum(isnull(conmoney,0)),0) conmoney,isnull(sum(isnull(resmoney,0)),0) resmoney,isnull(sum(isnull(premoney,0)),0) premoney,isnull(sum(isnull(serfeemoney,0)),0) serfeemoney,isnull(sum(isnull(dismantissa,0)),0) dismantissa,isnull(sum(isnull(othmoney,0)),0) othmoney,isnull(sum(isnull(dismoney,0)),0) dismoney,isnull(sum(isnull(paymoney,0)),0) paymoney from so_consume_account_his where pk_consume_account in ("
               + accounts + ")" << 1;
        QTest::newRow("checkout guest") << "update so_consume_account_his set pk_guest='0001GU02',guestname='周晓梅' where pk_consume_account in (" + accounts + ")" << -1;
        QTest::newRow("checkout guest name") << QByteArray(" update so_shopping set guestname='周晓梅' where pk_cash='0001CA02'") << -1;
        QTest::newRow("checkout salesperson") << "update so_consume_account_his set pk_record_sale='0001EM03' where pk_consume_account in (" + accounts + ")" << -1;
        QTest::newRow("checkout waiter") << "update so_consume_account_his set pk_record_waiter='0001EM03' where pk_consume_account in (" + accounts + ")" << -1;
        QTest::newRow("checkout delete payment") << QByteArray(" Delete so_shopping_b where pk_cash_b='0001CA02B2'") << -1;
        QTest::newRow("checkout delete item") << QByteArray(" delete so_consume_his where pk_consume='0001CO10'") << -1;
        QTest::newRow("checkout recompute consumption")
            << QByteArray("update so_consume_account_his set conmoney=  (select isnull(sum(isnull(summomney,0)),0) summomney from so_consume_his   where pk_consume_account='0001AC02') where pk_consume_account='0001AC02'") << -1;
        QTest::newRow("checkout recompute gifts")
            << QByteArray(" update so_consume_account_his set premoney=  (select isnull(sum(isnull(summomney,0)),0) summomney from so_consume_his where pk_consume_account='0001AC02' and   (right(consource,1)=4 or right(consource,1)=5)) where pk_consume_account='0001AC02'") << -1;
        QTest::newRow("checkout recompute to pay")
            << QByteArray(" update so_consume_account_his set paymoney=isnull(conmoney,0)-isnull(premoney,0)+isnull(othmoney,0)+isnull(resmoney,0)+isnull(serfeemoney,0)-isnull(dismoney,0)+isnull(dismantissa,0)   where pk_consume_account='0001AC02'") << -1;
        // Shares the rest of a total of 20.00 over the two accounts: 20.00 minus their other
        // amounts, divided by 2.
        QTest::newRow("checkout share other") << "select (20.00-sum(isnull(othmoney,0)))/2 from so_consume_account_his where pk_consume_account in (" + accounts + ")" << 1;
        // The padding inside the numbers is whitespace to SQL, so both additions read as zero.
        QTest::newRow("checkout share other update")
            << "update so_consume_account_his set paymoney=paymoney+          0.00000000,othmoney=othmoney+          0.00000000 where pk_consume_account in (" + accounts + ")" << -1;
        QTest::newRow("checkout settle read")
            << "select isnull(sum(isnull(othmoney,0)),0) othmoney,isnull(sum(isnull(paymoney,0)),0) paymoney from so_consume_account_his where pk_consume_account in (" + accounts + ")" << 1;
        // Writes the checkout totals back onto so_shopping, one amount per column.
        QTest::newRow("checkout settle update")
            << QByteArray("update so_shopping set conmoney=       3198.00000000,discount=          0.00000000,premoney=         18.00000000,dismant=          0.00000000,accmoney=       3510.00000000,serfeemoney=         50.00000000,othmoney=         20.00000000,resmoney=        200.00000000 where pk_cash='0001CA02'") << -1;

        // Deposits
        QTest::newRow("deposit lines empty")
            << QByteArray("select a.*,u.unitname,c.conscode from ic_consigndetail a left join bd_unit u on a.unitcode=u.unitcode and a.pk_corp=u.pk_corp left join bd_cons c on a.pk_cons=c.pkcons where 1<>1") << 0;
        QTest::newRow("deposit print header") << QByteArray("select a.*,b.deptname from ic_consign a left join bd_dept b on a.pk_dept=b.pk_dept where recpid='0001JC01'") << 1;
        // Deposit 0001JC01 must have at least two pick-ups.
        QTest::newRow("deposit picked up check") << QByteArray("select 1 from ic_lqd where consignrecpid='0001JC01'") << 2;
        QTest::newRow("deposit guest card") << QByteArray("select top 1 cardno,portnum from vip_cardvip a left join bd_guest b on a.pk_guest=b.pk_guest where b.pk_guest='0001GU01'") << 1;
        QTest::newRow("deposit card guest") << QByteArray("select a.guestname from bd_guest a left join vip_cardvip b on a.pk_guest=b.pk_guest where b.cardno='VIP0002'") << 1;
        QTest::newRow("deposit item category") << QByteArray("select constypename from bd_constype a left join bd_cons b on a.pk_constype=b.pk_constype where b.pkcons='0001CS01'") << 1;
        QTest::newRow("deposit unit name") << QByteArray("select unitname from bd_unit where unitcode='02' and pk_corp='0001'") << 1;
        QTest::newRow("deposit insert")
            << QByteArray("insert into ic_consign (recpid,recpcode,vcid,vcname,vipid,lxfs,consigndate,pk_dept,cfwz,operator,remark,pk_corp,invailddate) values('T-JC','T-HL','张丽','刘德明','VIP0001','','2026-01-01','0001DP01','中餐厅','演示用户','','0001','2026-02-01')") << -1;
        QTest::newRow("deposit line insert")
            << QByteArray("insert into ic_consigndetail (wpfl,recpid,jcdmxid,pk_cons,consname,number,unitcode,remark,pk_corp) values('白酒','T-JC','T-JD','0001CS01','五粮液',2.5,'02','','0001')") << -1;
        QTest::newRow("deposit delete") << QByteArray("delete from ic_consign where recpid='0001JC02'") << -1;
        QTest::newRow("deposit delete lines") << QByteArray("delete from ic_consigndetail where recpid='0001JC02'") << -1;
        QTest::newRow("deposit current lines")
            << QByteArray("select a.number-isnull(a.lqnumber,0) 结存数量,a.*,u.unitname,c.conscode from ic_consigndetail a left join bd_unit u on a.unitcode=u.unitcode and a.pk_corp=u.pk_corp left join bd_cons c on a.pk_cons=c.pkcons where a.recpid='0001JC01'") << 2;
        QTest::newRow("deposit fully picked up") << QByteArray("select top 1 recpid from ic_consigndetail where recpid='0001JC03' group by recpid having sum(number)-sum(isnull(lqnumber,0))=0") << 1;
        QTest::newRow("deposit for pick-up")
            << QByteArray("select recpid,recpcode,vcname,vipid,lxfs,consigndate,cfwz,remark,invailddate,deptname from ic_consign left join bd_dept on ic_consign.pk_dept=bd_dept.pk_dept where recpid='0001JC01'") << 1;
        QTest::newRow("deposit lines remaining")
            << QByteArray("select ischoose,jcdmxid,consname,unitname,number,isnull(lqnumber,0) lqnumber,number-isnull(lqnumber,0) remainnumber,remark from ic_consigndetail left join bd_unit on ic_consigndetail.unitcode=bd_unit.unitcode and ic_consigndetail.pk_corp=bd_unit.pk_corp where recpid='0001JC01' and number-isnull(lqnumber,0)<>0") << 1;

        // The deposit list. A case yields the finished text when every line is picked up;
        // otherwise it yields the days left as text, through the convert rewrite. The text ends
        // with "and ", so each row appends a column condition, and sqliteForm removes the into
        // #tmp part.
        const QByteArray depositVouchers =
            "select case when (select sum(number) from ic_consigndetail where recpid=ic_consign.recpid)=(select sum(lqnumber) from ic_consigndetail where recpid=ic_consign.recpid) then '领取完毕' else convert(varchar(10),datediff(day,getdate(),invailddate)) end 领取有效期,deptname,ic_consign.*,(select sum(number) from ic_consigndetail where recpid=ic_consign.recpid) number,(select sum(lqnumber) from ic_consigndetail where recpid=ic_consign.recpid) lqnumber into #tmp from ic_consign left join bd_dept on ic_consign.pk_dept=bd_dept.pk_dept where ic_consign.pk_corp='0001' and ";
        // The line-level variant joins deposit lines and units. The finished status still comes
        // from sums over the whole voucher, while each result row is one line.
        const QByteArray depositLines =
            "select c.number-isnull(c.lqnumber,0) 结存数量,case when (select sum(number) from ic_consigndetail where recpid=a.recpid)=(select sum(lqnumber) from ic_consigndetail where recpid=a.recpid) then '领取完毕' else convert(varchar(10),datediff(day,getdate(),invailddate)) end 领取有效期,a.*,c.wpfl,c.consname,c.number,c.lqnumber,u.unitname,c.remark remark1,b.deptname into #tmp from ic_consign a left join bd_dept b on a.pk_dept=b.pk_dept left join ic_consigndetail c on a.recpid=c.recpid left join bd_unit u on c.unitcode=u.unitcode and a.pk_corp=u.pk_corp where a.pk_corp='0001' and ";
        // One row per filter column. like '%%' matches any non-null value, so each row checks that
        // the column resolves without ambiguity and that at least one deposit has a value in it; a
        // NULL never matches.
        for (const char* col : {"recpcode", "consigndate", "vcname", "vipid", "lxfs", "invailddate", "deptname", "remark", "vcid"})
            QTest::newRow(QByteArray("deposit list by ").append(col).constData())
                << depositVouchers + col + " like '%%' order by consigndate desc,recpcode" << 1;
        // Both joined tables have a remark column, so it is named a.remark or c.remark; a bare
        // remark would be ambiguous and fail to prepare.
        for (const char* col : {"recpcode", "consigndate", "vcname", "vipid", "lxfs", "invailddate", "deptname", "a.remark",
                                "vcid", "consname", "c.remark", "wpfl"})
            QTest::newRow(QByteArray("deposit line list by ").append(col).constData())
                << depositLines + col + " like '%%' order by consigndate desc,recpcode" << 1;
        // Wraps the list in a subquery, drops finished deposits and casts the days-left text to an
        // integer below 30. The days depend on today's date through getdate, so the count follows
        // the dates the demo stores relative to the load day.
        QTest::newRow("deposit list days left")
            << QByteArray("select * from (") + depositVouchers + "recpcode like '%%') where 领取有效期<>'领取完毕' and cast(领取有效期 as integer)<30" << 2;

        // The pick-up chooser offers deposits not yet fully picked up. A deposit whose line totals
        // of number and picked-up quantity are equal is excluded. The text ends with a space, so
        // either an order by or " and" with a condition follows.
        const QByteArray chooser =
            "select recpid,recpcode,vcname,vipid,lxfs,consigndate,cfwz,remark,invailddate,deptname from ic_consign left join bd_dept on ic_consign.pk_dept=bd_dept.pk_dept where ic_consign.pk_corp='0001' and recpid not in (select recpid from ic_consigndetail group by recpid having sum(number)-sum(isnull(lqnumber,0))=0) ";
        // At least four deposits remain to choose from.
        QTest::newRow("deposit chooser") << chooser + "order by consigndate,recpcode" << 4;
        for (const char* col : {"recpcode", "consigndate", "vcname", "vipid", "lxfs", "invailddate", "deptname", "remark"})
            QTest::newRow(QByteArray("deposit chooser by ").append(col).constData())
                << chooser + " and " + col + " like '%%' order by consigndate,recpcode" << 1;
        // The chooser's lines for deposit 0001JC03, which "deposit fully picked up" expects to be
        // fully picked up. Its lines are still listed, because this statement has no
        // remaining-quantity filter.
        QTest::newRow("deposit line chooser")
            << QByteArray("select ischoose,jcdmxid,consname,unitname,number,isnull(lqnumber,0) lqnumber,number-isnull(lqnumber,0) remainnumber,remark from ic_consigndetail left join bd_unit on ic_consigndetail.unitcode=bd_unit.unitcode and ic_consigndetail.pk_corp=bd_unit.pk_corp where recpid='0001JC03'") << 2;

        // Pick-ups
        QTest::newRow("pick-up lines empty")
            << QByteArray("select jcdmxid,consname,unitname,number,lqnumber,remark from ic_consigndetail left join bd_unit on ic_consigndetail.unitcode=bd_unit.unitcode and ic_consigndetail.pk_corp=bd_unit.pk_corp where 1<>1") << 0;
        QTest::newRow("pick-up print header")
            << QByteArray("select a.*,b.recpcode,b.consigndate,b.vipid,b.lxfs,d.deptname,b.vcname from ic_lqd a left join ic_consign b on a.consignrecpid=b.recpid left join bd_dept d on b.pk_dept=d.pk_dept where a.recpid='0001LQ01'") << 1;
        // Pick-up 0001LQ02 holds at least two lines.
        QTest::newRow("pick-up stored lines") << QByteArray("select jcdmxid,lqnumber from ic_lqddetail where recpid='0001LQ02'") << 2;
        // Release and add are relative updates of the picked-up quantity.
        // pickUpCannotExceedDeposit tests this same form against the deposited quantity.
        QTest::newRow("pick-up release") << QByteArray("update ic_consigndetail set lqnumber=isnull(lqnumber,0)-1 where jcdmxid='0001JD0101'") << -1;
        QTest::newRow("pick-up add") << QByteArray("update ic_consigndetail set lqnumber=isnull(lqnumber,0)+1.5 where jcdmxid='0001JD0102'") << -1;
        // The pick-up expiry parameter must be set for company 0001.
        QTest::newRow("pick-up expiry parameter") << QByteArray("select initvalue from pub_sysinit where initcode='ARAP_CanOutLq' and pk_corp='0001'") << 1;
        QTest::newRow("pick-up remaining") << QByteArray("select number-isnull(lqnumber,0) from ic_consigndetail where jcdmxid='0001JD0102'") << 1;
        QTest::newRow("pick-up insert")
            << QByteArray("insert into ic_lqd (jbr,recpid,recpcode,consignrecpid,lqrq,operator,remark,pk_corp) values('张丽','T-LQ','T-HK','0001JC04','2026-01-01','演示用户','','0001')") << -1;
        QTest::newRow("pick-up line insert")
            << QByteArray("insert into ic_lqddetail (recpid,lqdmxid,jcdmxid,lqnumber,remark,pk_corp) values('T-LQ','T-LD','0001JD0401',1,'','0001')") << -1;
        QTest::newRow("pick-up delete") << QByteArray("delete from ic_lqd where recpid='0001LQ03'") << -1;
        QTest::newRow("pick-up delete lines") << QByteArray("delete from ic_lqddetail where recpid='0001LQ03'") << -1;
        QTest::newRow("pick-up current lines")
            << QByteArray("select a.jcdmxid,consname,unitname,number,a.lqnumber,a.remark from ic_lqddetail a left join ic_consigndetail b on a.jcdmxid=b.jcdmxid left join bd_unit u on b.unitcode=u.unitcode and a.pk_corp=u.pk_corp where a.recpid='0001LQ02'") << 2;
        QTest::newRow("pick-up exists") << QByteArray("select 1 from ic_lqd where recpid='0001LQ01'") << 1;
        // The pick-up list: a.recpcode is the pick-up's own number and b.recpcode its deposit's
        // number, so both must be qualified.
        const QByteArray pickupVouchers =
            "select a.*,b.recpcode,b.consigndate,b.vipid,b.lxfs,d.deptname,b.vcname from ic_lqd a left join ic_consign b on a.consignrecpid=b.recpid left join bd_dept d on b.pk_dept=d.pk_dept where a.pk_corp='0001' and ";
        // The line variant adds pick-up lines, deposit lines and units; c.lqnumber and c.remark
        // come from the pick-up lines.
        const QByteArray pickupLines =
            "select a.*,consname,unitname,number,c.lqnumber,c.remark,b.recpcode,b.consigndate,b.vipid,b.lxfs,d.deptname,b.vcname from ic_lqd a left join ic_consign b on a.consignrecpid=b.recpid left join bd_dept d on b.pk_dept=d.pk_dept left join ic_lqddetail c on a.recpid=c.recpid left join ic_consigndetail e on c.jcdmxid=e.jcdmxid left join bd_unit u on e.unitcode=u.unitcode and a.pk_corp=u.pk_corp where a.pk_corp='0001' and ";
        // Same pattern as the deposit rows: each column must resolve and hold a value in at least
        // one pick-up.
        for (const char* col : {"a.recpcode", "lqrq", "b.recpcode", "consigndate", "deptname", "vcname", "a.remark", "jbr"})
            QTest::newRow(QByteArray("pick-up list by ").append(col).constData())
                << pickupVouchers + col + " like '%%' order by a.lqrq desc,a.recpcode" << 1;
        for (const char* col : {"a.recpcode", "lqrq", "b.recpcode", "consigndate", "deptname", "vcname", "a.remark", "jbr",
                                "consname", "c.remark"})
            QTest::newRow(QByteArray("pick-up line list by ").append(col).constData())
                << pickupLines + col + " like '%%' order by a.lqrq desc,a.recpcode" << 1;

        // Lookups, condition builder, common services
        QTest::newRow("ref column") << QByteArray("select * from ref_column where refname='业务伙伴'") << 1;
        // The ready-made statement for the partner table must exist.
        QTest::newRow("ref statement") << QByteArray("select * from pub_tableinfo where TableName='bd_vendorclient'") << 1;
        // Only the payment reference's visible detail rows, in the lookup's order; there must be
        // at least two.
        QTest::newRow("ref details") << QByteArray("select * from ref_columnDetail where RefName='付款方式' and ColumnVisible=1 order by ColumnIndex, ColumnName") << 2;
        // At least five title rows for the material table.
        QTest::newRow("ref titles") << QByteArray("select * from ref_columninfo where tableName='bd_item'") << 5;
        // The lookup asks the catalogue whether a table has a pk_corp column, and for bd_payment
        // it must find one.
        QTest::newRow("ref has company column")
            << QByteArray("select a.name from syscolumns a,sysobjects b where a.id=b.id and b.xtype='U' and a.name='pk_corp' and b.name='bd_payment'") << 1;
        // The same question for the operator table must find no row, so lookups on it get no
        // company filter; columnsExist lists only operatorid and name for pub_operator.
        QTest::newRow("ref has company column, system database")
            << QByteArray("select a.name from system_tav..syscolumns a,system_tav..sysobjects b where a.id=b.id and b.xtype='U' and a.name='pk_corp' and b.name='pub_operator'") << 0;
        // The tree statements select key, code, name, a constant 0 and the parent: the five
        // columns typeTrees requires too.
        QTest::newRow("tree materials")
            << QByteArray("select  pk_itemtype,itemtypecode,itemtypename,0,parentitemtype  from bd_itemType where pk_corp='0001' order by itemtypecode ,itemtypelev") << 7;
        QTest::newRow("tree partners")
            << QByteArray("select  pk_vctype,vctypecode,vctypename,0,fathervctypecode from bd_vcType   where isnull(sealflag,'N')='N' and pk_corp='0001' order by vctypecode") << 6;
        QTest::newRow("tree warehouses")
            << QByteArray("select pk_WhsType,whsTypeCode,whsTypeName,0,fatherWhstypecode  from bd_whstype  where isnull(sealflag,'N')='N' and pk_corp='0001' order by whsTypeCode") << 2;
        QTest::newRow("tree departments")
            << QByteArray("select pk_depttype,depttypecode,depttypename,0,fatherdepttypecode from bd_depttype  where isnull(sealflag,'N')='N' and pk_corp='0001' order by deptTypeCode, fatherdepttypecode") << 4;
        // The fixed consumption item statement. references uses the same text for its consumption
        // item reference.
        QTest::newRow("consumption items")
            << QByteArray("select z.* from (select  a.pk_corp,a.pkcons,a.consmnecode,a.conscode,a.consname,c.unitcode,c.unitname  from bd_cons a left join bd_unit c on a.unitcode=c.unitcode and a.pk_corp=c.pk_corp) z where (1=1) and (pk_corp='0001')") << 9;
        QTest::newRow("values departments") << QByteArray("select deptname from bd_dept where pk_corp='0001'") << 5;
        QTest::newRow("values payments") << QByteArray("select paymentname from bd_payment where pk_corp='0001'") << 8;
        QTest::newRow("values employees") << QByteArray("select name from bd_employee where pk_corp='0001'") << 5;
        QTest::newRow("values partners") << QByteArray("select vcname from bd_vendorclient where pk_corp='0001'") << 8;
        QTest::newRow("values warehouses") << QByteArray("select whsname from bd_whs where pk_corp='0001'") << 3;
        QTest::newRow("chain flag") << QByteArray("select isnull(ischaincorp,'N') from bd_ischain") << 1;
        // The latest closed period of the company, or a far-past stamp when there is none, so a
        // comparison against it always has a value.
        QTest::newRow("closed period") << QByteArray("select isnull(max(endrq),'1899-01-01 00:00:00') from ic_yj where pk_corp='0001'") << 1;
        QTest::newRow("system parameter") << QByteArray("select initvalue from pub_sysinit where initcode='ARAP_AUTOACC' and pk_corp='0001'") << 1;
        QTest::newRow("item base unit") << QByteArray("select unitcode from bd_item where pk_item='0001IM06'") << 1;
        // A leading space and top 1 together; the ^\s* in sqliteForm still finds the top.
        QTest::newRow("function name")
            << QByteArray(" select top 1 fun_name from system_tav..sys_productjoinfun  where pk_product='ARAP' and funid='70300505'") << 1;
        // The carriage returns inside the statement are whitespace to SQLite, so it prepares as a
        // one-line statement would.
        QTest::newRow("operation log")
            << QByteArray("Insert Into sys_operatelog(pk_corp,accountid,operatedate,operator,operatetype,\roperatemoduleid,operatemodulename,operatememo,usemachine)\rValues('0001','001','2026-01-01 10:00:00','demo','审核','BUSINESS_TAV','应收单','审核单据R3','PC-1')") << -1;
    }

    void statementsRun()
    {
        QFETCH(QByteArray, sql);
        QFETCH(int, minRows);
        // Placeholders are filled first and the dialect is rewritten second; the result is also
        // what an error message shows.
        const QByteArray text = sqliteForm(resolve(sql));
        // A savepoint opened outside a transaction starts one, so the statement's writes can be
        // undone afterwards.
        QCOMPARE(m_db.exec("SAVEPOINT stmt"), QString());
        const Result r = m_db.query(text);
        // Rolled back and released before any check. A failing QVERIFY returns from the function
        // and would otherwise leave a write in m_db for the tests that follow.
        m_db.exec("ROLLBACK TO stmt; RELEASE stmt");
        // The message carries the rewritten text, so a failure shows exactly what SQLite prepared.
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error + QStringLiteral("\n") + QString::fromUtf8(text)));
        // The row minimum means: 0 demands exactly no rows, a positive value demands at least that
        // many, and -1 accepts any count.
        if (minRows == 0)
            QCOMPARE(r.rows.size(), 0);
        else if (minRows > 0)
            QVERIFY2(r.rows.size() >= minRows,
                     qPrintable(QStringLiteral("%1 rows, expected at least %2").arg(r.rows.size()).arg(minRows)));
    }

    // The list and lookup queries find their rows through an index, never by reading a
    // whole voucher table (10,000 receivables must list quickly).
    void listQueriesUseIndexes_data()
    {
        // Each row is a statement whose plan is checked. The 'x' values need not exist, since only
        // the plan is read and the statement is not run.
        QTest::addColumn<QByteArray>("sql");
        QTest::newRow("receivables by date")
            << QByteArray("select * from pr_ar_ar a where a.pk_corp='0001' and a.recpdate between '2026-01-01' and '2026-01-31' order by a.recpdate,a.recpcode");
        QTest::newRow("receivables by making date")
            << QByteArray("select * from pr_ar_ar a where a.pk_corp='0001' and a.operatordate between '2026-01-01' and '2026-01-31'");
        QTest::newRow("receipts by date")
            << QByteArray("select * from pr_ar_gathering a where a.pk_corp='0001' and a.recpdate between '2026-01-01' and '2026-01-31'");
        QTest::newRow("payables by date")
            << QByteArray("select * from pr_ap_ap a where a.pk_corp='0001' and a.recpdate between '2026-01-01' and '2026-01-31'");
        QTest::newRow("payments by date")
            << QByteArray("select * from pr_ap_gathering a where a.pk_corp='0001' and a.operatordate between '2026-01-01' and '2026-01-31'");
        QTest::newRow("open receivables of a partner")
            << QByteArray("select * from pr_ar_ar a where a.pk_vc='x' and a.status=2 and a.pk_corp='0001'");
        QTest::newRow("open payables of a partner")
            << QByteArray("select * from pr_ap_ap a where a.pk_vc='x' and a.status=2 and a.pk_corp='0001'");
        QTest::newRow("settlements of a receivable") << QByteArray("select * from pr_gather_ar where pk_ar_ar='x'");
        QTest::newRow("settlements of a receipt") << QByteArray("select * from pr_gather_ar where pk_gathering='x'");
        QTest::newRow("settlements of a payable") << QByteArray("select * from pr_gather_ap where pk_ap_ap='x'");
        QTest::newRow("settlements of a payment") << QByteArray("select * from pr_gather_ap where pk_gathering='x'");
        QTest::newRow("receivable detail") << QByteArray("update pr_ar_ardetail set balamny=1 where pk_recp='x'");
        QTest::newRow("payable detail") << QByteArray("update pr_ap_apdetail set balamny=1 where pk_recp='x'");
        QTest::newRow("number check") << QByteArray("select 1 from pr_ar_ar where pk_corp='0001' and recpcode='x'");
        QTest::newRow("deposit lines") << QByteArray("select * from ic_consigndetail where recpid='x'");
        QTest::newRow("deposit line") << QByteArray("update ic_consigndetail set lqnumber=1 where jcdmxid='x'");
        QTest::newRow("pick-ups of a deposit") << QByteArray("select 1 from ic_lqd where consignrecpid='x'");
        QTest::newRow("pick-up lines") << QByteArray("select * from ic_lqddetail where recpid='x'");
        QTest::newRow("deposits by date") << QByteArray("select * from ic_consign where pk_corp='0001' and consigndate>'2026-01-01'");
        QTest::newRow("inbound by number") << QByteArray("select recpcode from ic_recp where recpcode='x'");
        QTest::newRow("inbound lines") << QByteArray("select * from ic_recpdetail a where a.recpid='x' order by a.rowno");
        QTest::newRow("checkout by number") << QByteArray("select pk_cash from so_shopping where cashnum='x'");
        QTest::newRow("checkout accounts") << QByteArray("select * from so_consume_account_his where pk_cash='x'");
        QTest::newRow("checkout items") << QByteArray("select * from so_consume_his where pk_consume_account in ('x','y')");
        QTest::newRow("checkout payments") << QByteArray("select * from so_shopping_b where pk_cash='x'");
        QTest::newRow("print counter")
            << QByteArray("select count(primaryvalue1) from scm_vouchprintflag where primaryvalue1='x' and primaryvalue3='0' and pk_corp='0001'");
    }

    void listQueriesUseIndexes()
    {
        QFETCH(QByteArray, sql);
        // EXPLAIN QUERY PLAN answers one row per step, with the readable detail in the last
        // column.
        const Result r = m_db.query("explain query plan " + sql);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        for (const auto& row : r.rows) {
            const QString detail = row.last().toString();
            // A step fails when it starts with "SCAN " and has no "USING". "SCAN a" reads a whole
            // table and fails; "SCAN a USING INDEX ..." and any "SEARCH ..." step pass. Steps such
            // as a temporary B-tree for order by do not start with SCAN, so they pass as well.
            QVERIFY2(!(detail.startsWith(QLatin1String("SCAN ")) && !detail.contains(QLatin1String("USING"))),
                     qPrintable(detail));
        }
    }

    // ---------------------------------------------------------------------------------
    // Keys, case and column types
    // ---------------------------------------------------------------------------------

    void voucherNumbersUniquePerCompany_data()
    {
        // Each voucher table with its key column; the same insert sequence runs on all of them.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::newRow("receivables") << "pr_ar_ar" << "pk_ar_ar";
        QTest::newRow("receipts") << "pr_ar_gathering" << "pk_gathering";
        QTest::newRow("payables") << "pr_ap_ap" << "pk_ar_ar";
        QTest::newRow("payments") << "pr_ap_gathering" << "pk_gathering";
        QTest::newRow("deposits") << "ic_consign" << "recpid";
        QTest::newRow("pick-ups") << "ic_lqd" << "recpid";
    }

    void voucherNumbersUniquePerCompany()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        // Inserts a row with only key, company and number, so every other column of these tables
        // must accept a missing value. Answers the error text, empty on success.
        const auto insert = [&](const char* k, const char* corp, const char* number) {
            return m_db.exec(QStringLiteral("insert into %1 (%2, pk_corp, recpcode) values ('%3', '%4', '%5')")
                                 .arg(table, key, QLatin1String(k), QLatin1String(corp), QLatin1String(number))
                                 .toUtf8());
        };
        // The five rows exist only inside this savepoint.
        QCOMPARE(m_db.exec("SAVEPOINT uniq"), QString());
        // The inserts run in this order: the first row, the same number in the same company, the
        // same number in lowercase, the same number in another company, and another number. A
        // rejected insert adds no row, so each later insert can collide only with U1.
        const QString first = insert("U1", "0009", "NO-0001");
        const QString sameCompany = insert("U2", "0009", "NO-0001");
        const QString otherCase = insert("U3", "0009", "no-0001");
        const QString otherCompany = insert("U4", "0008", "NO-0001");
        const QString otherNumber = insert("U5", "0009", "NO-0002");
        // Undone before any check, so a failing comparison cannot leave the rows in m_db.
        m_db.exec("ROLLBACK TO uniq; RELEASE uniq");
        QCOMPARE(first, QString());
        // The message must name a UNIQUE constraint, as SQLite's uniqueness failures do, so a
        // rejection for another reason, such as a NOT NULL column, does not pass.
        QVERIFY2(sameCompany.contains(QLatin1String("UNIQUE")), qPrintable(sameCompany));
        // The lowercase number collides as well, because voucher numbers compare without regard to
        // case.
        QVERIFY2(otherCase.contains(QLatin1String("UNIQUE")), qPrintable(otherCase));
        QCOMPARE(otherCompany, QString());
        QCOMPARE(otherNumber, QString());
    }

    // Every text column compares without regard to letter case.
    void textColumnsIgnoreCase()
    {
        // Lists every table the scripts made, leaving out SQLite's own sqlite_ tables.
        const Result tables = m_db.query("select name from sqlite_master where type='table' and name not like 'sqlite%'");
        // Requiring more than 40 tables guards against a check that passes because nothing was
        // loaded.
        QVERIFY(tables.rows.size() > 40);
        QStringList wrong;
        for (const auto& t : tables.rows) {
            const QByteArray table = t.first().toString().toUtf8();
            const Result cols = m_db.query("select name, type from pragma_table_info('" + table + "')");
            for (const auto& c : cols.rows) {
                // Only columns whose declared type contains char or text are checked, which covers
                // char, varchar, nchar and text.
                const QString type = c.at(1).toString().toLower();
                if (!type.contains(QLatin1String("char")) && !type.contains(QLatin1String("text")))
                    continue;
                const QByteArray col = c.at(0).toString().toUtf8();
                const char* collation = nullptr;
                // sqlite3_table_column_metadata reports the declared collation, BINARY when none
                // is declared, and qstricmp accepts NOCASE in any letter case. A failed lookup
                // also counts the column as wrong.
                if (sqlite3_table_column_metadata(m_db.handle(), "main", table.constData(), col.constData(), nullptr,
                                                  &collation, nullptr, nullptr, nullptr) != SQLITE_OK
                    || qstricmp(collation, "NOCASE") != 0)
                    wrong << QString::fromUtf8(table + "." + col);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    }

    void comparisonsIgnoreCase_data()
    {
        // Each statement compares values that differ only in case from the stored ones and counts
        // the matches; the expected count is what the demo gives when case is ignored.
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<int>("expected");
        QTest::newRow("parameter code") << QByteArray("select count(*) from pub_sysinit where initcode='arap_canoutlq' and pk_corp='0001'") << 1;
        QTest::newRow("bill type") << QByteArray("select count(*) from bd_billtype where pk_billtypecode='r6'") << 1;
        QTest::newRow("mnemonic code") << QByteArray("select count(*) from bd_vendorclient where vcmnecode='hykj'") << 1;
        QTest::newRow("source table") << QByteArray("select count(*) from ref_column where RefTable='BD_VENDORCLIENT'") << 1;
        // The number is lowercased before comparing. It still matches, because the comparison
        // takes recpcode's collation as the left-hand column.
        QTest::newRow("voucher number") << QByteArray("select count(*) from pr_ar_ar a where a.recpcode=lower('{0001AR01}') and a.pk_corp='0001'") << 1;
        // upper(a.operator) is an expression without a collation, so the comparison takes
        // operatorid's, and the join still finds the maker.
        QTest::newRow("operator join") << QByteArray("select count(*) from pr_ar_ar a join pub_operator o on upper(a.operator)=o.operatorid where a.pk_ar_ar='0001AR01'") << 1;
        // The upper-case table name must still find its catalogue row.
        QTest::newRow("catalogue table name") << QByteArray("select count(*) from sysobjects where name='PR_AR_AR' and xtype='U'") << 1;
        QTest::newRow("catalogue column name") << QByteArray("select count(*) from syscolumns a, sysobjects b where a.id=b.id and a.name='PK_CORP' and b.name='Bd_Unit'") << 1;
        // The union puts each type code next to its lowercased copy. count(distinct) answers 2
        // only if the copies fold into their originals under the column's case rule and
        // pr_ar_ardetail holds two distinct codes.
        QTest::newRow("distinct") << QByteArray("select count(distinct recptypecode) from (select recptypecode from pr_ar_ardetail union all select lower(recptypecode) from pr_ar_ardetail)") << 2;
    }

    void comparisonsIgnoreCase()
    {
        QFETCH(QByteArray, sql);
        QFETCH(int, expected);
        // The count is compared as an integer; a failing statement gives an invalid value, which
        // reads as 0.
        QCOMPARE(m_db.scalar(sqliteForm(resolve(sql))).toInt(), expected);
    }

    // The declared types the server maps to packet column types follow one rule each.
    void columnTypesFollowConventions()
    {
        const Result cols = m_db.query(
            "select m.name, p.name, lower(p.type) from sqlite_master m, pragma_table_info(m.name) p "
            "where m.type='table' and m.name not like 'sqlite%'");
        QVERIFY(cols.error.isEmpty());
        QStringList wrong;
        for (const auto& c : cols.rows) {
            // Column names are lowercased for matching; the type was already lowercased in the
            // query.
            const QString table = c.at(0).toString(), col = c.at(1).toString().toLower(), type = c.at(2).toString();
            // A report names table, column and declared type together, so one message shows every
            // column that breaks a rule.
            const QString where = table + QLatin1Char('.') + col + QLatin1Char(' ') + type;
            // Each branch tests a name pattern and a wrong type together, so a column is reported
            // by the first rule whose name it matches and whose type it breaks. pk_record_updprice
            // ends with price but starts with pk_, so the price test skips it and it must be
            // varchar(40). mny2, balamnyone and gatheringmnyone are named one by one because they
            // do not end with mny or money.
            if (col == QLatin1String("pk_corp") && type != QLatin1String("char(4)"))
                wrong << where;
            else if (col.endsWith(QLatin1String("date")) && type != QLatin1String("char(10)") && type != QLatin1String("char(19)"))
                wrong << where;
            else if (col.endsWith(QLatin1String("time")) && type != QLatin1String("char(19)"))
                wrong << where;
            else if ((col.endsWith(QLatin1String("mny")) || col.endsWith(QLatin1String("money"))
                      || col == QLatin1String("mny2") || col == QLatin1String("balamnyone")
                      || col == QLatin1String("gatheringmnyone"))
                     && type != QLatin1String("money"))
                wrong << where;
            else if (col == QLatin1String("status") && type != QLatin1String("smallint"))
                wrong << where;
            else if ((col == QLatin1String("number") || col == QLatin1String("lqnumber") || col == QLatin1String("innum")
                      || col == QLatin1String("inassnum")
                      || (col.endsWith(QLatin1String("price")) && !col.startsWith(QLatin1String("is"))
                          && !col.startsWith(QLatin1String("pk_"))))
                     && type != QLatin1String("decimal(19,4)"))
                wrong << where;
            else if (col.startsWith(QLatin1String("pk_")) && col != QLatin1String("pk_corp") && col != QLatin1String("pk_headcorp")
                     && col != QLatin1String("pk_billtypecode") && col != QLatin1String("pk_operatelog")
                     && type != QLatin1String("varchar(40)"))
                wrong << where;
        }
        // All offending columns are listed in one message.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String(", "))));
        // Amounts the windows read as discount or settled amount are money as well.
        for (const char* q : {"select type from pragma_table_info('pr_ar_ar') where name='discount'",
                              "select type from pragma_table_info('pr_gather_ar') where name='mny'",
                              "select type from pragma_table_info('pr_ar_gathering') where name='ARSUM'"})
            QCOMPARE(m_db.scalar(q).toString().toLower(), QStringLiteral("money"));
    }

    // ---------------------------------------------------------------------------------
    // Constraints that keep data sound
    // ---------------------------------------------------------------------------------

    void settlementRowsGetFreshKeys()
    {
        // The inserted rows exist only inside this savepoint.
        QCOMPARE(m_db.exec("SAVEPOINT k"), QString());
        // Inserts settlement and detail rows without an id or other columns, so the schema has to
        // fill id by itself.
        const QString err = m_db.exec(
            "insert into pr_gather_ar (pk_gathering, pk_ar_ar, mny) values ('G', 'A', 1), ('G', 'B', 2);"
            "insert into pr_gather_ap (pk_gathering, pk_ap_ap, mny) values ('G', 'A', 1);"
            "insert into pr_ar_ardetail (pk_recp, balamny) values ('A', 0);"
            "insert into pr_ap_apdetail (pk_recp, balamny) values ('A', 0)");
        // The two rows of the same receipt must get two different ids.
        const int distinctIds = m_db.scalar("select count(distinct id) from pr_gather_ar where pk_gathering='G'").toInt();
        // No settlement row in either table may be left with a null or empty id.
        const int emptyIds = m_db.scalar("select count(*) from pr_gather_ar where id is null or id=''").toInt()
                             + m_db.scalar("select count(*) from pr_gather_ap where id is null or id=''").toInt();
        // Rolled back before the checks, so the rows do not remain if a comparison fails.
        m_db.exec("ROLLBACK TO k; RELEASE k");
        QCOMPARE(err, QString());
        QCOMPARE(distinctIds, 2);
        QCOMPARE(emptyIds, 0);
    }

    // A deposit line never gives out more than was deposited; the relative update that
    // would do so fails, so its pick-up's save rolls back.
    void pickUpCannotExceedDeposit_data()
    {
        // Each row is one statement and whether it must succeed. The first five are relative
        // updates of a line's picked-up quantity; the rest check other constraints of the scripts.
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<bool>("ok");
        QTest::newRow("up to the deposited quantity") << QByteArray("update ic_consigndetail set lqnumber=isnull(lqnumber,0)+2 where jcdmxid='0001JD0102'") << true;
        QTest::newRow("beyond it") << QByteArray("update ic_consigndetail set lqnumber=isnull(lqnumber,0)+2.5 where jcdmxid='0001JD0102'") << false;
        QTest::newRow("first pick-up beyond it") << QByteArray("update ic_consigndetail set lqnumber=isnull(lqnumber,0)+3 where jcdmxid='0001JD0201'") << false;
        // A line picked up in full refuses even 0.01 more.
        QTest::newRow("fully picked up line") << QByteArray("update ic_consigndetail set lqnumber=isnull(lqnumber,0)+0.01 where jcdmxid='0001JD0101'") << false;
        // Lowering the picked-up quantity of that full line by 1 must succeed.
        QTest::newRow("release") << QByteArray("update ic_consigndetail set lqnumber=isnull(lqnumber,0)-1 where jcdmxid='0001JD0101'") << true;
        // A pick-up may name a deposit line only once, so a second line for 0001JD0101 on 0001LQ02
        // is refused.
        QTest::newRow("same line twice on one pick-up")
            << QByteArray("insert into ic_lqddetail (recpid,lqdmxid,jcdmxid,lqnumber,remark,pk_corp) values('0001LQ02','T-LD','0001JD0101',1,'','0001')") << false;
        QTest::newRow("same line on another pick-up")
            << QByteArray("insert into ic_lqddetail (recpid,lqdmxid,jcdmxid,lqnumber,remark,pk_corp) values('T-LQ','T-LD','0001JD0102',1,'','0001')") << true;
        // The chain flag table holds one row, and a second one is refused.
        QTest::newRow("second chain flag row") << QByteArray("insert into bd_ischain (ischaincorp) values ('Y')") << false;
        // Two counters whose bill types differ only in case count as duplicates, so the two-row
        // insert fails as a whole.
        QTest::newRow("bill number counter, other case")
            << QByteArray("insert into pub_billno (pk_corp,billtype,billdate,lastno) values ('0001','R6','2026-01-01',1),('0001','r6','2026-01-01',2)") << false;
    }

    void pickUpCannotExceedDeposit()
    {
        QFETCH(QByteArray, sql);
        QFETCH(bool, ok);
        QCOMPARE(m_db.exec("SAVEPOINT c"), QString());
        // Rewritten because the statements use isnull, which SQLite would read as its ISNULL
        // operator.
        const QString err = m_db.exec(sqliteForm(sql));
        // Undone before the comparison, so an accepted write does not remain.
        m_db.exec("ROLLBACK TO c; RELEASE c");
        // The row passes when the statement's success matches ok; any non-empty error text counts
        // as a rejection.
        QCOMPARE(err.isEmpty(), ok);
    }

    // ---------------------------------------------------------------------------------
    // Reference definitions
    // ---------------------------------------------------------------------------------

    void references_data()
    {
        // The reference's name as stored in ref_column.
        QTest::addColumn<QString>("refName");
        // The columns the calling windows read back from a chosen row.
        QTest::addColumn<QStringList>("readBack");
        // The column the type tree filters by; empty when the reference has no tree.
        QTest::addColumn<QString>("typeField");
        // The condition a calling window appends, starting with " and"; empty when callers add
        // none.
        QTest::addColumn<QString>("callerCondition");
        QTest::newRow("业务伙伴") << "业务伙伴" << QStringList{"pk_vc", "vcname", "vccode"} << "vctypecode" << "";
        QTest::newRow("部门档案") << "部门档案" << QStringList{"pk_dept", "deptname", "deptcode"} << "depttypecode" << "";
        QTest::newRow("员工档案") << "员工档案" << QStringList{"pk_record", "name", "code"} << "" << "";
        // The receipt and payment windows hide payment types 2, 6 and 11 with this condition, as
        // paymentLookupHidesTypes also checks.
        QTest::newRow("付款方式") << "付款方式" << QStringList{"paymentcode", "paymentname"} << ""
                               << " and (paymenttype not in (2,6,11))";
        // Callers of the warehouse lookup bring their own sealed-flag and company filter.
        QTest::newRow("仓库档案") << "仓库档案" << QStringList{"pk_whs", "whsname", "whscode"} << "whstypecode"
                               << " and sealflag='N' and pk_corp='0001'";
        QTest::newRow("物料档案") << "物料档案"
                               << QStringList{"pk_item", "itemcode", "itemmnecode", "itemname", "itemsp"} << "itemtypecode" << "";
        QTest::newRow("计量单位") << "计量单位" << QStringList{"unitcode", "unitname"} << "" << "";
        QTest::newRow("项目档案") << "项目档案" << QStringList{"pkcons", "consname", "unitcode", "unitname"} << "" << "";
        QTest::newRow("宾客档案") << "宾客档案" << QStringList{"pk_guest", "guestname1"} << "" << "";
    }

    // Each reference yields the columns its callers read back, through the statement the
    // lookup runs (ready-made or built from its columns) and through the built statement
    // alone; titles come from where the lookup takes them, keys carry "主键".
    void references()
    {
        QFETCH(QString, refName);
        QFETCH(QStringList, readBack);
        QFETCH(QString, typeField);
        QFETCH(QString, callerCondition);
        const QByteArray name = refName.toUtf8();

        // Each reference name must have exactly one ref_column row naming its table.
        const Result ref = m_db.query("select RefTable from ref_column where refname='" + name + "'");
        QCOMPARE(ref.rows.size(), 1);
        const QString refTable = ref.rows.first().first().toString();
        // The table without the system database prefix, used for the catalogue lookup and the FROM
        // of the built statement. refTable keeps the prefix for matching pub_tableinfo and the
        // detail rows.
        const QString table = QString(refTable).remove(QStringLiteral("system_tav.."), Qt::CaseInsensitive);

        // The statement built from the visible detail rows, as the lookup builds it.
        const Result details = m_db.query("select ColumnAlias, ColumnName, RefTable from ref_columnDetail where RefName='"
                                          + name + "' and ColumnVisible=1 order by ColumnIndex, ColumnName");
        // A reference without visible detail rows could not build a statement at all.
        QVERIFY2(!details.rows.isEmpty(), "no visible detail rows");
        QStringList select;
        for (const auto& d : details.rows) {
            // Every detail row must name the same table text as ref_column, compared exactly.
            QCOMPARE(d.at(2).toString(), refTable);
            // Each visible detail becomes "ColumnName AS [ColumnAlias]", in order of ColumnIndex
            // and then ColumnName.
            select << d.at(1).toString() + QStringLiteral(" AS [") + d.at(0).toString() + QLatin1Char(']');
        }
        // The catalogue tells whether the table has pk_corp, and only then is the company
        // condition added.
        const bool hasCorp = m_db.query("select a.name from syscolumns a,sysobjects b where a.id=b.id and b.xtype='U' "
                                        "and a.name='pk_corp' and b.name='" + table.toUtf8() + "'").rows.size() > 0;
        const QString company = hasCorp ? QStringLiteral(" and (pk_corp='0001')") : QString();
        // The result reads like "select code AS [code],name AS [name] from t where (1=1)",
        // followed by the caller's condition and, for tables with pk_corp, " and
        // (pk_corp='0001')".
        const QString built = QStringLiteral("select ") + select.join(QLatin1Char(',')) + QStringLiteral(" from ") + table
                              + QStringLiteral(" where (1=1)") + callerCondition + company;

        // The statement the lookup runs: the consumption items' fixed one, a ready-made one,
        // or the built one.
        QString effective = built;
        // The ready-made statement for the table, trimmed. It is empty when pub_tableinfo has
        // none, because scalar's invalid value converts to an empty string.
        const QString tsql = m_db.scalar("select tsql from pub_tableinfo where TableName='" + refTable.toUtf8() + "'")
                                 .toString().trimmed();
        // This reference has a fixed statement, the same text statementsRun checks as "consumption
        // items".
        if (refName == QLatin1String("项目档案")) {
            effective = QStringLiteral("select z.* from (select  a.pk_corp,a.pkcons,a.consmnecode,a.conscode,a.consname,c.unitcode,c.unitname  from bd_cons a left join bd_unit c on a.unitcode=c.unitcode and a.pk_corp=c.pk_corp) z where (1=1) and (pk_corp='0001')");
        } else if (!tsql.isEmpty()) {
            // A ready-made statement must end with "where (1=1)", so that appending " and ..."
            // conditions gives valid SQL.
            QVERIFY2(tsql.endsWith(QLatin1String("where (1=1)")), qPrintable(tsql));
            // The company condition is appended to a ready-made statement whether or not its table
            // has pk_corp.
            effective = tsql + callerCondition + QStringLiteral(" and (pk_corp='0001')");
        }

        // The needed columns are the read-back ones, plus the type field when the reference has a
        // tree.
        QStringList need = readBack;
        if (!typeField.isEmpty())
            need << typeField;
        // Both the statement the lookup runs and the built one must prepare, return rows and hold
        // every needed column.
        for (const QString& sql : {effective, built}) {
            const Result r = m_db.query(sql.toUtf8());
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error + QStringLiteral("\n") + sql));
            QVERIFY2(!r.rows.isEmpty(), qPrintable(sql));
            // Compared in lowercase, since SQLite answers names in the case the select wrote them.
            const QStringList cols = lower(r.columns);
            for (const QString& c : need)
                QVERIFY2(cols.contains(c), qPrintable(QStringLiteral("%1 lacks %2 in: %3").arg(refName, c, sql)));
            // Only the company's own rows (the other company has rows too).
            const int corpAt = cols.indexOf(QStringLiteral("pk_corp"));
            // When the statement exposes pk_corp, every row must belong to company 0001. The demo
            // has rows of 0002 as well, so a missing company filter shows up here; statements that
            // do not expose pk_corp skip this check.
            for (const auto& row : r.rows)
                if (corpAt >= 0)
                    QCOMPARE(row.at(corpAt).toString(), QStringLiteral("0001"));
            // The tree filters by type code: every row has one.
            if (!typeField.isEmpty())
                for (const auto& row : r.rows)
                    QVERIFY2(!row.at(cols.indexOf(typeField)).toString().isEmpty(), qPrintable(refName));
        }
        // Swapping the quoted company code checks only that the statement still runs for another
        // company; its rows are not examined.
        const Result other = m_db.query(QString(effective).replace(QStringLiteral("'0001'"), QStringLiteral("'0002'")).toUtf8());
        QVERIFY(other.error.isEmpty());

        // Titles: from ref_columninfo for the six main tables, else from ref_columnDetail.
        const Result defs = kColumnInfoTables.contains(refTable)
            ? m_db.query("select ColumnAlias, ColumnTitle, ColumnVisible from ref_columninfo where tableName='" + refTable.toUtf8() + "'")
            : m_db.query("select ColumnAlias, ColumnTitle, ColumnVisible from ref_columnDetail where RefName='" + name
                         + "' and ColumnVisible=1 order by ColumnIndex, ColumnName");
        // Titles and visibility are keyed by lowercased alias, so they match the lowercased needed
        // columns.
        QHash<QString, QString> titles;
        QHash<QString, QString> visible;
        for (const auto& d : defs.rows) {
            titles.insert(d.at(0).toString().toLower(), d.at(1).toString());
            // ColumnVisible is read as text, so an integer 1 compares equal to "1" below.
            visible.insert(d.at(0).toString().toLower(), d.at(2).toString());
        }
        // hasName is set by the loop over all titles further down, not only over the needed
        // columns.
        bool hasName = false;
        // A key column needs a title containing the key marker. Any other needed column except
        // unitcode needs a non-empty title without the marker and must be visible.
        for (const QString& c : need) {
            const QString title = titles.value(c);
            if (isKeyColumn(c)) {
                QVERIFY2(title.contains(QStringLiteral("主键")), qPrintable(QStringLiteral("%1.%2: %3").arg(refName, c, title)));
            } else if (c != QLatin1String("unitcode")) {
                QVERIFY2(!title.isEmpty() && !title.contains(QStringLiteral("主键")),
                         qPrintable(QStringLiteral("%1.%2 has no title").arg(refName, c)));
                QCOMPARE(visible.value(c), QStringLiteral("1"));
            }
        }
        // A title counts as a name column if it contains either of the two name words, except the
        // one exact title the condition excludes. Without such a column the lookup has nothing to
        // locate by.
        for (auto it = titles.cbegin(); it != titles.cend(); ++it)
            if ((it->contains(QStringLiteral("名称")) && *it != QStringLiteral("分类名称")) || it->contains(QStringLiteral("姓名")))
                hasName = true;
        QVERIFY2(hasName, "no name column for the locate preference");
        // The type field's title must equal the given text exactly.
        if (!typeField.isEmpty())
            QCOMPARE(titles.value(typeField), QStringLiteral("分类编码"));
    }

    // Payment methods of types 2, 6 and 11 are hidden by the receipt and payment windows'
    // filter; the others stay.
    void paymentLookupHidesTypes()
    {
        // The statement the payment lookup builds for the receipt and payment windows. The filter
        // hides types 2, 6 and 11, and the result must be exactly these five codes in code order,
        // so adding any other visible payment to the demo changes the list.
        const Result r = m_db.query(
            "select paymentcode from bd_payment where (1=1) and (paymenttype not in (2,6,11)) and (pk_corp='0001') order by paymentcode");
        QStringList codes;
        for (const auto& row : r.rows)
            codes << row.first().toString();
        QCOMPARE(codes, (QStringList{"01", "02", "03", "07", "08"}));
    }

    // Sealed warehouses and partners are not offered.
    void sealedMasterDataHidden()
    {
        // The ready-made warehouse statement, ending in "where (1=1)", is wrapped as "select
        // count(*) from (" + statement + " and sealflag='N' and pk_corp='0001')". Three unsealed
        // warehouses of the company must remain.
        const QString whs = m_db.scalar("select tsql from pub_tableinfo where TableName='bd_whs'").toString();
        QCOMPARE(m_db.scalar((QStringLiteral("select count(*) from (") + whs
                              + QStringLiteral(" and sealflag='N' and pk_corp='0001')")).toUtf8()).toInt(), 3);
        // The partner statement gets only the company condition here, so any hiding of sealed
        // partners has to come from its ready-made text; eight partners of the company must
        // remain.
        const QString vc = m_db.scalar("select tsql from pub_tableinfo where TableName='bd_vendorclient'").toString();
        QCOMPARE(m_db.scalar((QStringLiteral("select count(*) from (") + vc + QStringLiteral(" and (pk_corp='0001'))"))
                                 .toUtf8()).toInt(), 8);
    }

    // The type trees of the server procedure "type": five columns, parents within the tree,
    // children's codes under their parent's code.
    void typeTrees_data()
    {
        // kind selects a row of pub_typetree; rows is the exact row count expected for company
        // 0001.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("departments") << 4 << 4;
        QTest::newRow("consumption item categories") << 8 << 8;
        QTest::newRow("materials") << 11000 << 7;
        QTest::newRow("partners") << 11001 << 6;
        QTest::newRow("warehouses") << 12000 << 2;
    }

    void typeTrees()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        // The tree statement is read from pub_typetree by kind, and it must exist.
        const QString tsql = m_db.scalar("select tsql from pub_typetree where kind=" + QByteArray::number(kind)).toString();
        QVERIFY(!tsql.isEmpty());
        // The :corp placeholder is replaced by the quoted company code as plain text.
        const Result r = m_db.query(QString(tsql).replace(QStringLiteral(":corp"), QStringLiteral("'0001'")).toUtf8());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // Five columns: key, code, name, a fourth column and the parent key, as the tree
        // statements in statementsRun select them.
        QCOMPARE(r.columns.size(), 5);
        QCOMPARE(r.rows.size(), rows);
        // Maps the key of every row to its code, so parents can be looked up within the same
        // result.
        QHash<QString, QString> codeOfKey;
        for (const auto& row : r.rows)
            codeOfKey.insert(row.at(0).toString(), row.at(1).toString());
        // A row with a parent must find that parent in the same result, and its code must begin
        // with the parent's code, for example a child coded 0101 under a parent coded 01. Rows
        // with an empty parent are roots.
        for (const auto& row : r.rows) {
            const QString parent = row.at(4).toString();
            if (parent.isEmpty())
                continue;
            QVERIFY2(codeOfKey.contains(parent), qPrintable(parent));
            QVERIFY(row.at(1).toString().startsWith(codeOfKey.value(parent)));
        }
        // Another company gets no rows, which shows the statement filters by company.
        const Result none = m_db.query(QString(tsql).replace(QStringLiteral(":corp"), QStringLiteral("'0009'")).toUtf8());
        QCOMPARE(none.rows.size(), 0);
    }

    // ---------------------------------------------------------------------------------
    // Demo data
    // ---------------------------------------------------------------------------------

    // Each voucher kind is there in each state a user wants to try.
    void demoStates_data()
    {
        // Each row counts demo rows in one state, and demoStates needs more than zero of each.
        QTest::addColumn<QByteArray>("sql");
        QTest::newRow("receivable entered") << QByteArray("select count(*) from pr_ar_ar where pk_corp='0001' and isnull(status,0)<>2");
        QTest::newRow("receivable audited, open") << QByteArray("select count(*) from pr_ar_ar where pk_corp='0001' and status=2 and isnull(balamny,0)=0 and isnull(discount,0)=0");
        // Partly received means audited, with something settled and more than 0.001 still open
        // after settlement and discount.
        QTest::newRow("receivable partly received") << QByteArray("select count(*) from pr_ar_ar where pk_corp='0001' and status=2 and balamny>0 and mny-balamny-isnull(discount,0)>0.001");
        // Fully received means the open amount is within 0.001 of zero, so rounding in stored
        // amounts does not move a voucher between the two states.
        QTest::newRow("receivable fully received") << QByteArray("select count(*) from pr_ar_ar where pk_corp='0001' and status=2 and balamny>0 and abs(mny-balamny-isnull(discount,0))<=0.001");
        QTest::newRow("receivable with discount") << QByteArray("select count(*) from pr_ar_ar where pk_corp='0001' and discount>0");
        // A receivable made from a checkout shares its number with the checkout, in the same
        // company.
        QTest::newRow("receivable from a checkout") << QByteArray("select count(*) from pr_ar_ar a join so_shopping s on s.cashnum=a.recpcode and s.pk_corp=a.pk_corp where a.pk_corp='0001'");
        // Compared with SQLite's current local date, so the demo must stamp this receivable with
        // the day of the load.
        QTest::newRow("receivable made today") << QByteArray("select count(*) from pr_ar_ar where pk_corp='0001' and operatordate=date('now','localtime')");
        QTest::newRow("receipt entered") << QByteArray("select count(*) from pr_ar_gathering where pk_corp='0001' and isnull(status,0)<>2");
        QTest::newRow("receipt audited") << QByteArray("select count(*) from pr_ar_gathering where pk_corp='0001' and status=2");
        // A receivable settled by more than one receipt.
        QTest::newRow("receipt settling a receivable another receipt settled") << QByteArray("select count(*) from (select pk_ar_ar from pr_gather_ar group by pk_ar_ar having count(*)>1)");
        QTest::newRow("payable entered") << QByteArray("select count(*) from pr_ap_ap where pk_corp='0001' and isnull(status,0)<>2");
        QTest::newRow("payable audited, open") << QByteArray("select count(*) from pr_ap_ap where pk_corp='0001' and status=2 and isnull(balamny,0)=0");
        QTest::newRow("payable partly paid") << QByteArray("select count(*) from pr_ap_ap where pk_corp='0001' and status=2 and balamny>0 and mny-balamny-isnull(discount,0)>0.001");
        QTest::newRow("payable fully paid") << QByteArray("select count(*) from pr_ap_ap where pk_corp='0001' and status=2 and balamny>0 and abs(mny-balamny-isnull(discount,0))<=0.001");
        // A payable generated from an inbound voucher has a type other than R4 and shares the
        // voucher's number.
        QTest::newRow("payable from an inbound voucher") << QByteArray("select count(*) from pr_ap_ap a join ic_recp r on r.recpcode=a.recpcode and r.pk_corp=a.pk_corp where a.recptypecode<>'R4'");
        QTest::newRow("payment entered") << QByteArray("select count(*) from pr_ap_gathering where pk_corp='0001' and isnull(status,0)<>2");
        QTest::newRow("payment audited") << QByteArray("select count(*) from pr_ap_gathering where pk_corp='0001' and status=2");
        QTest::newRow("inbound entered") << QByteArray("select count(*) from ic_recp where pk_corp='0001' and status<=2");
        QTest::newRow("inbound signed") << QByteArray("select count(*) from ic_recp where pk_corp='0001' and status=3");
        QTest::newRow("inbound audited") << QByteArray("select count(*) from ic_recp where pk_corp='0001' and status=4");
        // An audited inbound voucher dated within the last closed period, with a payable sharing
        // its number.
        QTest::newRow("inbound in the closed month") << QByteArray("select count(*) from ic_recp r join pr_ap_ap a on a.recpcode=r.recpcode where r.status=4 and r.recpdate<=(select substr(max(endrq),1,10) from ic_yj where pk_corp='0001')");
        QTest::newRow("inbound red voucher") << QByteArray("select count(*) from ic_recp r join pr_ap_ap a on a.recpcode=r.recpcode where r.transflag='Y'");
        QTest::newRow("deposit untouched") << QByteArray("select count(*) from ic_consign c where pk_corp='0001' and not exists (select 1 from ic_lqd l where l.consignrecpid=c.recpid)");
        QTest::newRow("deposit partly picked up") << QByteArray("select count(*) from (select recpid from ic_consigndetail where pk_corp='0001' group by recpid having sum(isnull(lqnumber,0))>0 and sum(number)>sum(isnull(lqnumber,0)))");
        QTest::newRow("deposit fully picked up") << QByteArray("select count(*) from (select recpid from ic_consigndetail where pk_corp='0001' group by recpid having sum(number)=sum(isnull(lqnumber,0)))");
        QTest::newRow("deposit expired") << QByteArray("select count(*) from ic_consign where pk_corp='0001' and invailddate<date('now','localtime')");
        // Expired one day before the load and already partly picked up, both relative to today.
        QTest::newRow("deposit expired yesterday, partly picked up") << QByteArray("select count(*) from ic_consign c where pk_corp='0001' and invailddate=date('now','localtime','-1 day') and exists (select 1 from ic_lqd l where l.consignrecpid=c.recpid)");
        QTest::newRow("deposit valid until today") << QByteArray("select count(*) from ic_consign where pk_corp='0001' and invailddate=date('now','localtime')");
        // A deposit line typed by hand, without a consumption item key.
        QTest::newRow("deposit with typed item") << QByteArray("select count(*) from ic_consigndetail where pk_corp='0001' and isnull(pk_cons,'')=''");
        QTest::newRow("pick-up") << QByteArray("select count(*) from ic_lqd where pk_corp='0001'");
        QTest::newRow("checkout with two accounts") << QByteArray("select count(*) from (select pk_cash from so_consume_account_his group by pk_cash having count(*)>1)");
        QTest::newRow("checkout gift item") << QByteArray("select count(*) from so_consume_his where substr(consource,-1) in ('4','5')");
        QTest::newRow("second company vouchers") << QByteArray("select count(*) from pr_ar_ar where pk_corp='0002'");
        QTest::newRow("number shared by both companies") << QByteArray("select count(*) from pr_ar_ar a join pr_ar_ar b on a.recpcode=b.recpcode and a.pk_corp='0001' and b.pk_corp='0002'");
        QTest::newRow("demo operator") << QByteArray("select count(*) from pub_operator where operatorid='demo' and name='演示用户'");
        QTest::newRow("second operator") << QByteArray("select count(*) from pub_operator where operatorid<>'demo'");
        // At least one of the three hidden payment types is present, so the lookup filter has
        // something to hide.
        QTest::newRow("hidden payment types") << QByteArray("select count(distinct paymenttype) from bd_payment where pk_corp='0001' and paymenttype in (2,6,11)");
        QTest::newRow("ordinary payment types") << QByteArray("select count(*) from bd_payment where pk_corp='0001' and paymenttype not in (2,6,11)");
        QTest::newRow("unit conversions") << QByteArray("select count(*) from bd_unitchange where pk_corp='0001'");
        QTest::newRow("guest with card") << QByteArray("select count(*) from bd_guest g join vip_cardvip v on v.pk_guest=g.pk_guest where g.pk_corp='0001'");
        QTest::newRow("guest without card") << QByteArray("select count(*) from bd_guest g where pk_corp='0001' and not exists (select 1 from vip_cardvip v where v.pk_guest=g.pk_guest)");
        // The closed period must end on the last day of the month before last: start of this
        // month, back one month, back one day.
        QTest::newRow("closed month") << QByteArray("select count(*) from ic_yj where pk_corp='0001' and substr(endrq,1,10)=date('now','localtime','start of month','-1 month','-1 day')");
        QTest::newRow("companies") << QByteArray("select count(*) from sys_company where pk_corp in ('0001','0002')");
        QTest::newRow("product functions") << QByteArray("select count(*) from sys_productjoinfun");
        QTest::newRow("print mark") << QByteArray("select count(*) from scm_vouchprintflag");
    }

    void demoStates()
    {
        QFETCH(QByteArray, sql);
        // Rewritten for isnull, which several of the counts use.
        sql = sqliteForm(sql);
        const QVariant n = m_db.scalar(sql);
        // An invalid value means the statement failed or gave no row; the query is run again only
        // to show its error text.
        QVERIFY2(n.isValid(), qPrintable(m_db.query(sql).error));
        QVERIFY2(n.toInt() > 0, "no demo row in this state");
    }

    // Each query counts the demo rows that break one ledger rule; none may.
    void demoInvariants_data()
    {
        // Each statement counts the rows that break one rule and must answer 0. Amount comparisons
        // allow 0.00005 for rounding in stored money values.
        QTest::addColumn<QByteArray>("sql");
        // Receivables
        QTest::newRow("receivable settled = its settlements")
            << QByteArray("select count(*) from pr_ar_ar a where abs(isnull(a.balamny,0)-(select isnull(sum(g.mny),0) from pr_gather_ar g where g.pk_ar_ar=a.pk_ar_ar))>0.00005");
        // The received amount mirrors the settled one, and the two single-settlement amounts
        // mirror each other too.
        QTest::newRow("receivable received = settled")
            << QByteArray("select count(*) from pr_ar_ar where abs(isnull(balamny,0)-isnull(gatheringmny,0))>0.00005 or abs(isnull(balamnyone,0)-isnull(gatheringmnyone,0))>0.00005");
        // balamnyone holds the amount of the latest settlement, latest by receipt date and then by
        // id.
        QTest::newRow("receivable last settlement")
            << QByteArray("select count(*) from pr_ar_ar a where exists (select 1 from pr_gather_ar g where g.pk_ar_ar=a.pk_ar_ar) and isnull(a.balamnyone,0)<>(select g.mny from pr_gather_ar g where g.pk_ar_ar=a.pk_ar_ar order by g.recpdate desc, g.id desc limit 1)");
        // Settled plus discount never exceeds the amount.
        QTest::newRow("receivable not over-settled")
            << QByteArray("select count(*) from pr_ar_ar where isnull(balamny,0)+isnull(discount,0)>mny+0.00005");
        QTest::newRow("receipt amount = its settlements")
            << QByteArray("select count(*) from pr_ar_gathering r where abs(r.mny-(select isnull(sum(g.mny),0) from pr_gather_ar g where g.pk_gathering=r.pk_gathering))>0.00005");
        // Every receipt has at least one settlement row.
        QTest::newRow("receipt has settlements")
            << QByteArray("select count(*) from pr_ar_gathering r where not exists (select 1 from pr_gather_ar g where g.pk_gathering=r.pk_gathering)");
        // The left joins catch settlements whose receivable or receipt is gone. The remaining ones
        // must settle an audited receivable of the receipt's partner and company, with a non-zero
        // amount.
        QTest::newRow("settlements of audited receivables, same partner and company")
            << QByteArray("select count(*) from pr_gather_ar g left join pr_ar_ar a on a.pk_ar_ar=g.pk_ar_ar left join pr_ar_gathering r on r.pk_gathering=g.pk_gathering where a.pk_ar_ar is null or r.pk_gathering is null or a.status<>2 or a.pk_vc<>r.pk_vc or a.pk_corp<>r.pk_corp or g.mny=0");
        // A settlement copies the receipt's date and the receivable's business code, with NULL and
        // empty counting as equal.
        QTest::newRow("settlement carries receipt date and business code")
            << QByteArray("select count(*) from pr_gather_ar g join pr_ar_ar a on a.pk_ar_ar=g.pk_ar_ar join pr_ar_gathering r on r.pk_gathering=g.pk_gathering where g.recpdate<>r.recpdate or isnull(g.bizcode,'')<>isnull(a.bizcode,'')");
        // Each side of <> is 0 or 1, so a receivable is audited exactly when it has precisely one
        // detail row.
        QTest::newRow("receivable detail row iff audited")
            << QByteArray("select count(*) from pr_ar_ar a where (a.status=2) <> ((select count(*) from pr_ar_ardetail d where d.pk_recp=a.pk_ar_ar)=1)");
        // A receipt has detail rows, keyed by its own key, exactly when it is audited.
        QTest::newRow("receipt detail row iff audited")
            << QByteArray("select count(*) from pr_ar_gathering r where (r.status=2) <> exists (select 1 from pr_ar_ardetail d where d.pk_recp=r.pk_gathering)");
        // The detail's settled amount counts only settlements of audited receipts, so it may lag
        // the receivable's own balamny while a receipt is unaudited.
        QTest::newRow("receivable detail counts audited receipts only")
            << QByteArray("select count(*) from pr_ar_ardetail d join pr_ar_ar a on a.pk_ar_ar=d.pk_recp where abs(isnull(d.balamny,0)-(select isnull(sum(g.mny),0) from pr_gather_ar g join pr_ar_gathering r on r.pk_gathering=g.pk_gathering where g.pk_ar_ar=a.pk_ar_ar and r.status=2))>0.00005");
        QTest::newRow("receivable detail discount")
            << QByteArray("select count(*) from pr_ar_ardetail d join pr_ar_ar a on a.pk_ar_ar=d.pk_recp where abs(isnull(d.discount,0)-isnull(a.discount,0))>0.00005");
        // Payables
        QTest::newRow("payable settled = its settlements")
            << QByteArray("select count(*) from pr_ap_ap a where abs(isnull(a.balamny,0)-(select isnull(sum(g.mny),0) from pr_gather_ap g where g.pk_ap_ap=a.pk_ar_ar))>0.00005");
        QTest::newRow("payable paid = settled")
            << QByteArray("select count(*) from pr_ap_ap where abs(isnull(balamny,0)-isnull(gatheringmny,0))>0.00005 or abs(isnull(balamnyone,0)-isnull(gatheringmnyone,0))>0.00005");
        // Only payables with a positive amount are checked against over-settlement.
        QTest::newRow("payable not over-settled")
            << QByteArray("select count(*) from pr_ap_ap where mny>0 and isnull(balamny,0)+isnull(discount,0)>mny+0.00005");
        QTest::newRow("payment amount = its settlements")
            << QByteArray("select count(*) from pr_ap_gathering r where abs(r.mny-(select isnull(sum(g.mny),0) from pr_gather_ap g where g.pk_gathering=r.pk_gathering))>0.00005");
        QTest::newRow("settlements of audited payables, same partner and company")
            << QByteArray("select count(*) from pr_gather_ap g left join pr_ap_ap a on a.pk_ar_ar=g.pk_ap_ap left join pr_ap_gathering r on r.pk_gathering=g.pk_gathering where a.pk_ar_ar is null or r.pk_gathering is null or a.status<>2 or a.pk_vc<>r.pk_vc or a.pk_corp<>r.pk_corp or g.mny=0");
        QTest::newRow("payable detail row iff audited")
            << QByteArray("select count(*) from pr_ap_ap a where (a.status=2) <> ((select count(*) from pr_ap_apdetail d where d.pk_recp=a.pk_ar_ar)=1)");
        // A payment's detail rows carry type R6.
        QTest::newRow("payment detail rows iff audited, type R6")
            << QByteArray("select count(*) from pr_ap_gathering r where (r.status=2) <> exists (select 1 from pr_ap_apdetail d where d.pk_recp=r.pk_gathering and d.recptypecode='R6')");
        QTest::newRow("payable detail counts audited payments only")
            << QByteArray("select count(*) from pr_ap_apdetail d join pr_ap_ap a on a.pk_ar_ar=d.pk_recp where abs(isnull(d.balamny,0)-(select isnull(sum(g.mny),0) from pr_gather_ap g join pr_ap_gathering r on r.pk_gathering=g.pk_gathering where g.pk_ap_ap=a.pk_ar_ar and r.status=2))>0.00005 or abs(isnull(d.discount,0)-isnull(a.discount,0))>0.00005");
        // A generated payable needs an H4 inbound voucher with the same number and company, an
        // amount equal to that voucher's taxed total, and the same partner.
        QTest::newRow("generated payable matches its inbound voucher")
            << QByteArray("select count(*) from pr_ap_ap a left join ic_recp r on r.recpcode=a.recpcode and r.pk_corp=a.pk_corp and r.recptypecode='H4' where a.recptypecode<>'R4' and (r.recpid is null or abs(a.mny-r.taxpricemny)>0.00005 or a.pk_vc<>r.pk_vcid)");
        // Audit stamps of all four ledgers
        QTest::newRow("audit stamps")
            << QByteArray("select count(*) from (select status, auditor, auditordate from pr_ar_ar union all select status, auditor, auditordate from pr_ar_gathering union all select status, auditor, auditordate from pr_ap_ap union all select status, auditor, auditordate from pr_ap_gathering) where (status=2) <> (auditor is not null and auditordate is not null)");
        // Receivables store the maker as an operator code, which the receivable list joins to
        // pub_operator. The other three ledgers store the name, which their lists read directly.
        QTest::newRow("maker of receivables is an operator code")
            << QByteArray("select count(*) from pr_ar_ar a where not exists (select 1 from pub_operator o where o.operatorid=a.operator)");
        QTest::newRow("maker of receipts, payables, payments is a name")
            << QByteArray("select count(*) from (select operator from pr_ar_gathering union all select operator from pr_ap_ap union all select operator from pr_ap_gathering) v where not exists (select 1 from pub_operator o where o.name=v.operator)");
        // Every partner, department, employee and, where present, payment method that a voucher
        // names belongs to the voucher's company, and that payment method is not of a hidden type.
        QTest::newRow("partners, departments, employees, payments of the same company")
            << QByteArray("select count(*) from (select pk_corp, pk_vc, pk_dept, pk_employee, null pk_payment from pr_ar_ar union all select pk_corp, pk_vc, pk_dept, pk_employee, pk_payment from pr_ar_gathering union all select pk_corp, pk_vc, pk_dept, pk_employee, null from pr_ap_ap union all select pk_corp, pk_vc, pk_dept, pk_employee, pk_payment from pr_ap_gathering) v where not exists (select 1 from bd_vendorclient x where x.pk_vc=v.pk_vc and x.pk_corp=v.pk_corp) or not exists (select 1 from bd_dept x where x.pk_dept=v.pk_dept and x.pk_corp=v.pk_corp) or not exists (select 1 from bd_employee x where x.pk_record=v.pk_employee and x.pk_corp=v.pk_corp) or (v.pk_payment is not null and not exists (select 1 from bd_payment x where x.paymentcode=v.pk_payment and x.pk_corp=v.pk_corp and x.paymenttype not in (2,6,11)))");
        // A date must be a ten-character text that SQLite's date() gives back unchanged, which
        // proves its format. It must also fall within the last 100 days and never after today.
        QTest::newRow("dates are recent yyyy-mm-dd texts")
            << QByteArray("select count(*) from (select recpdate d from pr_ar_ar union all select recpdate from pr_ar_gathering union all select recpdate from pr_ap_ap union all select recpdate from pr_ap_gathering union all select consigndate from ic_consign union all select lqrq from ic_lqd union all select recpdate from ic_recp) where d is null or length(d)<>10 or date(d)<>d or d>date('now','localtime') or d<date('now','localtime','-100 day')");
        // No ledger voucher falls within the closed period, except the one whose number matches
        // inbound voucher 0001RK05.
        QTest::newRow("ledger vouchers after the closed month, but the one meant to be in it")
            << QByteArray("select count(*) from (select recpdate, recpcode from pr_ar_ar union all select recpdate, recpcode from pr_ar_gathering union all select recpdate, recpcode from pr_ap_ap union all select recpdate, recpcode from pr_ap_gathering) v where v.recpdate<=(select substr(max(endrq),1,10) from ic_yj where pk_corp='0001') and v.recpcode not in (select recpcode from ic_recp where recpid='0001RK05')");
        // Deposits and pick-ups
        QTest::newRow("picked-up quantity = sum of pick-up lines")
            << QByteArray("select count(*) from ic_consigndetail c where (c.lqnumber is null) <> not exists (select 1 from ic_lqddetail d where d.jcdmxid=c.jcdmxid) or abs(isnull(c.lqnumber,0)-(select isnull(sum(d.lqnumber),0) from ic_lqddetail d where d.jcdmxid=c.jcdmxid))>0.00005");
        // A pick-up line draws on a line of its own pick-up's deposit, in the same company, with a
        // positive quantity.
        QTest::newRow("pick-up lines draw on their own deposit")
            << QByteArray("select count(*) from ic_lqddetail d join ic_lqd l on l.recpid=d.recpid left join ic_consigndetail c on c.jcdmxid=d.jcdmxid where c.recpid is null or c.recpid<>l.consignrecpid or d.lqnumber<=0 or c.pk_corp<>l.pk_corp");
        // A deposit's expiry date is not before its deposit date. It has at least one line, and
        // each line has a positive quantity and a name.
        QTest::newRow("deposit valid after its date, lines positive")
            << QByteArray("select count(*) from ic_consign c where invailddate<consigndate or not exists (select 1 from ic_consigndetail d where d.recpid=c.recpid) or exists (select 1 from ic_consigndetail d where d.recpid=c.recpid and (d.number<=0 or isnull(d.consname,'')=''))");
        // The deposit's place text equals its department's name, in the same company.
        QTest::newRow("deposit department name")
            << QByteArray("select count(*) from ic_consign c left join bd_dept d on d.pk_dept=c.pk_dept where d.deptname is null or d.deptname<>c.cfwz or d.pk_corp<>c.pk_corp");
        // A deposit with a VIP number names a card whose guest has the deposit's name.
        QTest::newRow("deposit VIP cards exist")
            << QByteArray("select count(*) from ic_consign c where isnull(c.vipid,'')<>'' and not exists (select 1 from vip_cardvip v join bd_guest g on g.pk_guest=v.pk_guest where v.cardno=c.vipid and g.guestname=c.vcname)");
        // Checkouts
        QTest::newRow("account consumption = its items")
            << QByteArray("select count(*) from so_consume_account_his a where abs(isnull(a.conmoney,0)-(select isnull(sum(c.summomney),0) from so_consume_his c where c.pk_consume_account=a.pk_consume_account))>0.00005 or abs(isnull(a.premoney,0)-(select isnull(sum(c.summomney),0) from so_consume_his c where c.pk_consume_account=a.pk_consume_account and substr(c.consource,-1) in ('4','5')))>0.00005");
        // The amount to pay follows the same formula as the recompute statement in statementsRun.
        QTest::newRow("account amount to pay")
            << QByteArray("select count(*) from so_consume_account_his where abs(paymoney-(isnull(conmoney,0)-isnull(premoney,0)+isnull(othmoney,0)+isnull(resmoney,0)+isnull(serfeemoney,0)-isnull(dismoney,0)+isnull(dismantissa,0)))>0.00005");
        // The payment lines add up both to the accounts' amounts to pay plus tax and to the
        // checkout's closing amount.
        QTest::newRow("checkout close amount = payment lines")
            << QByteArray("select count(*) from so_shopping s where abs((select sum(a.paymoney) from so_consume_account_his a where a.pk_cash=s.pk_cash)+isnull(s.invaddmoney,0)-(select isnull(sum(b.money),0) from so_shopping_b b where b.pk_cash=s.pk_cash))>0.00005 or abs(s.accmoney-(select isnull(sum(b.money),0) from so_shopping_b b where b.pk_cash=s.pk_cash))>0.00005");
        QTest::newRow("checkout totals = its accounts")
            << QByteArray("select count(*) from so_shopping s where abs(s.conmoney-(select sum(conmoney) from so_consume_account_his a where a.pk_cash=s.pk_cash))>0.00005 or abs(s.premoney-(select sum(premoney) from so_consume_account_his a where a.pk_cash=s.pk_cash))>0.00005 or abs(s.resmoney-(select sum(resmoney) from so_consume_account_his a where a.pk_cash=s.pk_cash))>0.00005");
        QTest::newRow("checkout payment methods exist")
            << QByteArray("select count(*) from so_shopping_b b join so_shopping s on s.pk_cash=b.pk_cash where not exists (select 1 from bd_payment p where p.paymentcode=b.paymentcode and p.pk_corp=s.pk_corp)");
        // Every checkout has a receivable with the same number and company.
        QTest::newRow("checkout behind a receivable")
            << QByteArray("select count(*) from so_shopping s where not exists (select 1 from pr_ar_ar a where a.recpcode=s.cashnum and a.pk_corp=s.pk_corp)");
        // Inbound vouchers
        QTest::newRow("inbound totals = its lines")
            << QByteArray("select count(*) from ic_recp r where abs(r.taxpricemny-(select sum(summny) from ic_recpdetail d where d.recpid=r.recpid))>0.00005 or abs(r.taxmny-(select sum(taxmny) from ic_recpdetail d where d.recpid=r.recpid))>0.00005");
        // A line's total is its net amount plus tax within 0.00005. It also equals quantity times
        // taxed price within the looser 0.005, which leaves room for the price's rounding.
        QTest::newRow("inbound line amounts")
            << QByteArray("select count(*) from ic_recpdetail where abs(summny-mny-taxmny)>0.00005 or abs(summny-inassnum*taxprice)>0.005");
        // Status 3 and above carries an auditor; status 4, and only status 4, carries a register
        // and an accounting date.
        QTest::newRow("inbound stamps by status")
            << QByteArray("select count(*) from ic_recp where (status>=3) <> (auditor is not null) or (status=4) <> (register is not null and accountdate is not null)");
        // Common
        QTest::newRow("one chain flag row") << QByteArray("select count(*)-1 from bd_ischain where ischaincorp='N'");
        // Eight parameter codes for two companies make 16 rows, so any missing or extra row gives
        // a non-zero result.
        QTest::newRow("parameters of both companies")
            << QByteArray("select 16-count(*) from pub_sysinit where pk_corp in ('0001','0002') and initcode in ('ARAP_AUTOACC','ARAP_AUTOCHECK','ARAP_IscgPrice','ARAP_H4_CGANDTH','ARAP_Showts','ARAP_outwhshint','SCM_IC_whsnumber_fact','ARAP_CanOutLq')");
    }

    void demoInvariants()
    {
        QFETCH(QByteArray, sql);
        // Rewritten for isnull before running.
        const Result r = m_db.query(sqliteForm(sql));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // count(*) always yields one row, so the first value is the violation count; an error has
        // already been caught just above.
        QCOMPARE(r.rows.value(0).value(0).toInt(), 0);
    }
};

// Builds a main with a QCoreApplication and no GUI, since these tests touch only SQL. QtTest runs
// initTestCase first, then each private slot in declaration order.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
