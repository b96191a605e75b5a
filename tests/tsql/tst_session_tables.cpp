// The #tables of a session and the column types the connection keeps for them follow the
// session's transactions: a table made in work that is undone (a client's rollback, a
// procedure's scope, a transaction the database ended by itself) is gone with its types, and one
// dropped there is back with them.

#include "server/Executor.h"
#include "server/postgres/PgWriter.h"
#include "server/sqlite/SqliteBackend.h"
#include "server/sqlite/SqliteWriter.h"
#include "support/PgTestDatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace arap;
using namespace arap::server;

namespace {

// A fresh company database with one session's connection and a translator over its schema.
class Company {
public:
    Company() {
        if (testing::pgTestMode()) {
            m_pg = std::make_unique<testing::PgTestDatabase>(false);
            db = PgDatabase::connect(m_pg->connInfo());
        } else {
            const QString path = m_dir.filePath(QStringLiteral("company.db"));
            SqliteDatabase::create(path, false);
            db = SqliteDatabase::connect(path);
        }
        DbConnection* c = db.get();
        tr = std::make_unique<tsql::Translator>(
            [c](const QString& table, const QString& column) { return tsql::columnTypeOf(c->columnDecl(table, column)); },
            testing::pgTestMode() ? tsql::postgresWriter() : sqliteWriter(), tsql::Translator::kDefaultCacheBytes,
            [c](const QString& table) { return c->tableColumns(table); });
    }

    ResultSet run(const QString& tsql) {
        ResultSetSink sink;
        BatchExecutor(*db, *tr).run(tsql, &sink);
        return std::move(sink.rs);
    }
    // The error a batch fails with; empty when it runs.
    QString failure(const QString& tsql) {
        try {
            run(tsql);
        } catch (const DbError& e) {
            return e.text();
        } catch (const tsql::TranslateError& e) {
            return e.text();
        }
        return QString();
    }
    QString typeOf(const QString& table, const QString& column) const {
        for (const auto& c : db->temporaryTable(table))
            if (c.first.compare(column, Qt::CaseInsensitive) == 0) return c.second;
        return QString();
    }

    std::unique_ptr<DbConnection> db;
    std::unique_ptr<tsql::Translator> tr;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<testing::PgTestDatabase> m_pg;
};

const QString kMoney = QStringLiteral("create table #m (a money, b money) insert into #m values (0.1, 0.2)");
const QString kExact = QStringLiteral("select a + b, case when a + b = 0.3 then 1 else 0 end from #m");

// a + b of #m answers 0.3 and compares equal to it: the columns are known as money.
void expectMoney(Company& c) {
    const ResultSet rs = c.run(kExact);
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toDouble(), 0.3);
    QCOMPARE(rs.rows[0][1].toInt(), 1);
}

}  // namespace

class TstSessionTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rolledBackTransactionForgetsTheTablesItMade();
    void rolledBackTransactionKeepsTheTablesItDropped();
    void procedureScopeFollowsItsOutcome();
    void transactionEndedByTheDatabase();
    void selectStarKeepsTheSchemaTypes();
};

void TstSessionTables::rolledBackTransactionForgetsTheTablesItMade() {
    Company c;
    c.db->begin();
    c.run(kMoney);
    QCOMPARE(c.typeOf(QStringLiteral("#m"), QStringLiteral("a")), QStringLiteral("money"));
    expectMoney(c);
    c.db->rollback();
    QVERIFY(c.db->temporaryTable(QStringLiteral("#m")).isEmpty());
    // the table is gone: the database says so
    const QString err = c.failure(kExact);
    QVERIFY2(err.contains(QLatin1String("#m")), qPrintable(err));
    // made again with texts, it answers as texts
    c.run(QStringLiteral("select 'p' a, 'q' b into #m"));
    QCOMPARE(c.run(QStringLiteral("select a + b from #m")).rows.value(0).value(0).toString(), QStringLiteral("pq"));
}

void TstSessionTables::rolledBackTransactionKeepsTheTablesItDropped() {
    Company c;
    c.run(kMoney);
    c.db->begin();
    c.run(QStringLiteral("drop table #m"));
    QVERIFY(c.db->temporaryTable(QStringLiteral("#m")).isEmpty());
    QVERIFY(!c.failure(kExact).isEmpty());
    c.db->rollback();
    QCOMPARE(c.typeOf(QStringLiteral("#m"), QStringLiteral("b")), QStringLiteral("money"));
    expectMoney(c);
}

// A procedure's scope inside the client's transaction: undone, the #tables are as they were when
// it began; kept, what it made stays (until the transaction itself rolls back).
void TstSessionTables::procedureScopeFollowsItsOutcome() {
    Company c;
    c.db->begin();
    c.run(kMoney);
    c.db->beginScope();
    c.run(QStringLiteral("drop table #m select 'x' a, 'y' b into #m select 1 n into #n"));
    QCOMPARE(c.typeOf(QStringLiteral("#m"), QStringLiteral("a")), QStringLiteral("varchar"));
    c.db->endScope(false);
    QCOMPARE(c.typeOf(QStringLiteral("#m"), QStringLiteral("a")), QStringLiteral("money"));
    QVERIFY(c.db->temporaryTable(QStringLiteral("#n")).isEmpty());
    expectMoney(c);

    c.db->beginScope();
    c.run(QStringLiteral("create table #k (q decimal(9,2))"));
    c.db->endScope(true);
    QCOMPARE(c.typeOf(QStringLiteral("#k"), QStringLiteral("q")), QStringLiteral("decimal(9,2)"));
    c.db->rollback();
    QVERIFY(c.db->temporaryTable(QStringLiteral("#k")).isEmpty());
    QVERIFY(c.db->temporaryTable(QStringLiteral("#m")).isEmpty());
}

// SQLite ends the whole transaction by itself on some failures (a full disk, RAISE(ROLLBACK));
// the session's #tables are then as they were when it began, before anyone calls rollback().
void TstSessionTables::transactionEndedByTheDatabase() {
    if (testing::pgTestMode()) QSKIP("PostgreSQL ends a transaction only when asked");
    Company c;
    c.run(kMoney);
    c.db->execute(QStringLiteral("create temp table arap_full (a int)"));
    c.db->execute(QStringLiteral("create temp trigger arap_full_insert after insert on arap_full "
                                 "begin select raise(rollback, 'database or disk is full'); end"));
    c.db->begin();
    c.run(QStringLiteral("drop table #m create table #z (a int)"));
    QVERIFY(c.db->temporaryTable(QStringLiteral("#m")).isEmpty());
    QVERIFY_THROWS_EXCEPTION(DbError, c.db->execute(QStringLiteral("insert into arap_full values (1)")));
    QVERIFY(!c.db->inTransaction());
    QCOMPARE(c.typeOf(QStringLiteral("#m"), QStringLiteral("a")), QStringLiteral("money"));
    QVERIFY(c.db->temporaryTable(QStringLiteral("#z")).isEmpty());
    expectMoney(c);
    c.db->rollback();  // nothing left to undo
    expectMoney(c);
}

// "select * into" gives the #table the declared types of the company table, as the server's own
// catalogue answers them: amounts reckon as money in the batches after it.
void TstSessionTables::selectStarKeepsTheSchemaTypes() {
    Company c;
    c.run(QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, mny, balamny, discount, status, recpdate) "
                         "values ('K5', '0001', 'R3-5', 'R3', 0.30, 0.10, 0.20, 2, '2026-12-01')"));
    c.run(QStringLiteral("select * into #r from pr_ar_ar where pk_ar_ar = 'K5'"));
    QCOMPARE(c.typeOf(QStringLiteral("#r"), QStringLiteral("mny")), QStringLiteral("money"));
    const ResultSet rs = c.run(QStringLiteral("select mny - balamny - discount, case when mny <> balamny + discount then 1 else 0 end, "
                                              "status / 4, recpcode + recptypecode from #r"));
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toDouble(), 0.0);
    QCOMPARE(rs.rows[0][1].toInt(), 0);
    QCOMPARE(rs.rows[0][2].toInt(), 0);
    QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("R3-5R3"));
    QVERIFY(c.run(QStringLiteral("select pk_ar_ar from #r where mny <> isnull(balamny,0) + isnull(discount,0)")).rows.isEmpty());
}

QTEST_GUILESS_MAIN(TstSessionTables)
#include "tst_session_tables.moc"
