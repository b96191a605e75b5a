// The PostgreSQL backend: the schema it makes, amounts carried exactly, texts compared as the
// dialect compares them, a failed statement inside a transaction, two arap-servers on one
// database, and the migration of a company database file. Runs in the PostgreSQL leg
// (ARAP_TEST_PG set); skipped otherwise.

#include "server/postgres/PgBackend.h"
#include "support/TestServer.h"

#include <QSet>
#include <QtConcurrent/QtConcurrent>

using namespace arap;
using namespace arap::testing;

class TestPostgres : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!pgTestMode()) QSKIP("needs a PostgreSQL database: set ARAP_TEST_PG (scripts/test.sh does, under pg_virtualenv)");
    }
    void amountsTravelExactly();
    void textsIgnoreCaseAndTrailingBlanks();
    void failedStatementLeavesTheTransactionUsable();
    void twoServersShareOneDatabase();
    void twoServersNeverRepeatABillNumber();
    void settlementsOnTwoServersCannotOverSettle();
    void auditOnTwoServersHappensOnce();
    void readThenWriteOnTwoServers_data();
    void readThenWriteOnTwoServers();
    void migrationCopiesTheDemoCompany();
    void migrationRefusesADatabaseInUse();
};

// Amounts near the edge of a double's precision come back to the ten-thousandth, in money
// columns and in their sums, as exact ten-thousandths in the packet.
void TestPostgres::amountsTravelExactly() {
    TestServer srv;
    auto c = srv.connect();
    QVERIFY(exec(*c, QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, mny, balamny) values "
                                    "('a', '0001', 'r1', 92233720368.5477, 0.1)")));
    QVERIFY(exec(*c, QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, mny, balamny) values "
                                    "('b', '0001', 'r2', 0.0003, 0.2)")));
    const ResultSet rs = query(*c, QStringLiteral("select mny, balamny from pr_ar_ar where pk_ar_ar = 'a'"));
    QCOMPARE(rs.columns.value(0).type, FieldType::Currency);
    QCOMPARE(rs.rows.value(0).value(0).toLongLong(), Q_INT64_C(922337203685477));
    const ResultSet sum = query(*c, QStringLiteral("select sum(balamny) s, count(*) n from pr_ar_ar where pk_corp = '0001' "
                                                   "having sum(balamny) = 0.3"));
    QCOMPARE(sum.rows.size(), 1);
    const ResultSet diff = query(*c, QStringLiteral("select pk_ar_ar from pr_ar_ar where mny - 92233720368.5474 = 0.0003"));
    QCOMPARE(diff.rows.size(), 1);
    QCOMPARE(diff.rows[0][0].toString(), QStringLiteral("a"));
}

void TestPostgres::textsIgnoreCaseAndTrailingBlanks() {
    TestServer srv;
    auto c = srv.connect();
    QVERIFY(exec(*c, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'Kg  ', 'kilo')")));
    // The stored code is 'Kg' with a capital and two trailing blanks. 'kg' and 'KG   ' match only
    // when both case and trailing blanks are ignored, and 'k' does not. 'kg_' gives zero rows
    // whether the blanks are kept or dropped, because '_' takes exactly one character.
    const struct {
        const char* where;
        int rows;
    } cases[] = {{"unitcode = 'kg'", 1}, {"unitcode = 'KG   '", 1}, {"unitcode like 'k%'", 1}, {"unitcode = 'k'", 0},
                 {"unitcode like 'kg_'", 0}};
    for (const auto& k : cases) {
        const ResultSet rs = query(*c, QStringLiteral("select unitname from bd_unit where ") + QLatin1String(k.where));
        // The where clause is the failure message, so a failing case names itself.
        QVERIFY2(rs.rows.size() == k.rows, k.where);
    }
    // A key differing only in letter case or trailing blanks is the same key.
    QVERIFY(exec(*c, QStringLiteral("insert into sys_company (pk_corp, corpname) values ('Zz01', 'first')")));
    QString error;
    // 'zZ01 ' differs from 'Zz01' only in letter case and a trailing blank, so this insert must
    // fail as a duplicate key and return an error text.
    QVERIFY(!exec(*c, QStringLiteral("insert into sys_company (pk_corp, corpname) values ('zZ01 ', 'again')"), &error));
    QVERIFY(!error.isEmpty());
}

// One failed statement inside a client transaction does not cost the statements before or after
// it; the client decides.
void TestPostgres::failedStatementLeavesTheTransactionUsable() {
    TestServer srv;
    auto c = srv.connect();
    QVERIFY(exec(*c, QStringLiteral("insert into sys_company (pk_corp, corpname) values ('0001', 'first')")));
    // The transaction is begun through a protocol call, as a client does, not by SQL. The inserts
    // before and after the two failing statements must both reach the commit.
    QVERIFY(mustCall(*c, QStringLiteral("BeginTrans"), {0}).ok);
    QVERIFY(exec(*c, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u1', 'one')")));
    QString error;
    // Two kinds of failure in a row: an unknown table, then a duplicate of the company inserted
    // above. PostgreSQL itself refuses every later statement of a transaction after an error, so
    // the insert that follows checks that the backend keeps this transaction going.
    QVERIFY(!exec(*c, QStringLiteral("insert into no_such_table (x) values (1)"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!exec(*c, QStringLiteral("insert into sys_company (pk_corp) values ('0001')"), &error));  // a duplicate key
    QVERIFY(exec(*c, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u2', 'two')")));
    QVERIFY(mustCall(*c, QStringLiteral("CommitTrans"), {0}).ok);
    // A second connection sees only committed rows: u1 and u2 make two.
    auto d = srv.connect();
    QCOMPARE(query(*d, QStringLiteral("select unitcode from bd_unit where pk_corp = '0001' order by unitcode")).rows.size(), 2);

    // And a rolled-back transaction leaves nothing, failed statement or not.
    QVERIFY(mustCall(*c, QStringLiteral("BeginTrans"), {0}).ok);
    QVERIFY(exec(*c, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u3', 'three')")));
    // Division by zero fails inside the transaction. After the rollback the other connection still
    // counts two, so u3 was undone along with it.
    QVERIFY(!exec(*c, QStringLiteral("select 1/0")));
    QVERIFY(mustCall(*c, QStringLiteral("RollbackTrans"), {0}).ok);
    QCOMPARE(query(*d, QStringLiteral("select unitcode from bd_unit where pk_corp = '0001'")).rows.size(), 2);
}

void TestPostgres::twoServersShareOneDatabase() {
    TestServer a;
    // The options callback points server b at server a's database, so both servers serve one
    // PostgreSQL database.
    TestServer b(false, 3000, [&](server::ServerOptions& o) { o.pgConnInfo = a.pgConnInfo(); });
    auto ca = a.connect();
    auto cb = b.connect();
    QVERIFY(mustCall(*ca, QStringLiteral("BeginTrans"), {0}).ok);
    QVERIFY(exec(*ca, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'shared', 'x')")));
    // The insert on a is not committed yet, so b sees nothing.
    QCOMPARE(query(*cb, QStringLiteral("select * from bd_unit where unitcode = 'shared'")).rows.size(), 0);
    QVERIFY(mustCall(*ca, QStringLiteral("CommitTrans"), {0}).ok);
    // After the commit b finds the row by the upper-case 'SHARED', which also checks
    // case-insensitive comparison across servers.
    QCOMPARE(query(*cb, QStringLiteral("select * from bd_unit where unitcode = 'SHARED'")).rows.size(), 1);
}

// Two workstations on two servers draw voucher numbers at the same time: every number once.
void TestPostgres::twoServersNeverRepeatABillNumber() {
    TestServer a;
    TestServer b(false, 3000, [&](server::ServerOptions& o) { o.pgConnInfo = a.pgConnInfo(); });
    // Each draw opens its own connection and takes n numbers. Odd draws run inside a transaction
    // and even ones alone, so both paths compete for numbers. The results of BeginTrans and
    // CommitTrans are not checked; a draw that got no number shows up as an empty string.
    auto draw = [](const TestServer* srv, int n) {
        auto c = srv->connect();
        QStringList got;
        for (int i = 0; i < n; ++i) {
            const bool inTransaction = i % 2 == 1;  // as a window's save does, and alone
            if (inTransaction) c->call(QStringLiteral("BeginTrans"), {0});
            const ResultSet rs = query(*c, QStringLiteral("declare @tmp varchar(200) exec bs_getbillno 'Y', 'R3', '0001', 'demo', '', "
                                                          "'PC-01', '', '', '', '', @tmp output  select @tmp"));
            if (inTransaction) c->call(QStringLiteral("CommitTrans"), {0});
            // Blanks around the returned number are dropped before the numbers are compared.
            got << rs.rows.value(0).value(0).toString().trimmed();
        }
        return got;
    };
    // One thread on a and two on b, 25 draws each: 75 numbers in all. The set must keep all 75, so
    // no number was handed out twice, neither across servers nor between two connections on one
    // server.
    auto f1 = QtConcurrent::run(draw, &a, 25);
    auto f2 = QtConcurrent::run(draw, &b, 25);
    auto f3 = QtConcurrent::run(draw, &b, 25);
    const QStringList all = f1.result() + f2.result() + f3.result();
    const QSet<QString> distinct(all.begin(), all.end());
    QCOMPARE(distinct.size(), 75);
    // Needed beyond the size check: one failed draw gives 74 numbers plus an empty string, which
    // still makes 75 distinct entries.
    QVERIFY(!distinct.contains(QString()));
}

// Two receipts on two servers each read the open balance and settle it in full: only one may
// commit a settlement, the balance never goes beyond the amount.
void TestPostgres::settlementsOnTwoServersCannotOverSettle() {
    TestServer a;
    TestServer b(false, 3000, [&](server::ServerOptions& o) { o.pgConnInfo = a.pgConnInfo(); });
    auto k = a.connect();
    // Worked number: mny 0.05 with balamny 0 leaves 500 ten-thousandths open. Each settlement adds
    // 0.01 (100), so exactly five can succeed before nothing is open.
    QVERIFY(exec(*k, QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, mny, balamny) values ('k', '0001', 'n', 0.05, 0)")));
    auto settle = [](const TestServer* srv, int n) {
        auto c = srv->connect();
        int settled = 0;
        for (int i = 0; i < n; ++i) {
            // A transaction that cannot begin skips the iteration without counting it.
            if (!c->call(QStringLiteral("BeginTrans"), {0}).ok) continue;
            const ResultSet rs = query(*c, QStringLiteral("select mny, balamny from pr_ar_ar where pk_ar_ar = 'k'"));
            // Read with toLongLong, both columns are ten-thousandths. Two servers can read the
            // same open amount, so the expected totals hold only if the second writer cannot
            // commit on top of the first.
            const qint64 open = rs.rows.value(0).value(0).toLongLong() - rs.rows.value(0).value(1).toLongLong();
            bool ok = true;
            if (open > 0)
                ok = exec(*c, QStringLiteral("update pr_ar_ar set balamny = isnull(balamny, 0) + 0.01 where pk_ar_ar = 'k'"));
            // settled counts only committed iterations that found something open. A failed update
            // or commit is rolled back and not counted.
            if (ok && c->call(QStringLiteral("CommitTrans"), {0}).ok) settled += open > 0;
            else c->call(QStringLiteral("RollbackTrans"), {0});
        }
        return settled;
    };
    auto f1 = QtConcurrent::run(settle, &a, 20);
    auto f2 = QtConcurrent::run(settle, &b, 20);
    const int settled = f1.result() + f2.result();
    const ResultSet rs = query(*k, QStringLiteral("select balamny, mny from pr_ar_ar where pk_ar_ar = 'k'"));
    // Five settlements out of 40 tries, and balamny equal to mny, mean no update pushed the
    // balance past 0.05.
    QCOMPARE(settled, 5);
    QCOMPARE(rs.rows[0][0].toLongLong(), rs.rows[0][1].toLongLong());
}

// Two workstations on two servers audit the same receivable at the same moment: one audit
// stamps it and writes its ledger row, every other is refused as already audited.
void TestPostgres::auditOnTwoServersHappensOnce() {
    TestServer a;
    TestServer b(false, 3000, [&](server::ServerOptions& o) { o.pgConnInfo = a.pgConnInfo(); });
    auto k = a.connect();
    // The receivable starts at status 0, and the one successful audit must leave it at 2.
    QVERIFY(exec(*k, QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, mny, status) values ('twice', '0001', 'T-1', 12.34, 0)")));
    // Each audit runs the procedure under its own auditor name and returns the output text: empty
    // when the audit went through, otherwise the refusal message.
    auto audit = [](const TestServer* srv, const QString& auditor) {
        auto c = srv->connect();
        const ResultSet rs = query(*c, QStringLiteral("declare @tmp varchar(200) exec bs_pr_r3_check 'twice', '%1', '2026-12-13', "
                                                      "'2026-12-13 10:00:00', @tmp output  select @tmp").arg(auditor));
        return rs.rows.value(0).value(0).toString().trimmed();
    };
    QVector<QFuture<QString>> runs;
    // i % 2 sends the runs to b, a, b, a in turn, as auditor0 to auditor3.
    for (int i = 0; i < 4; ++i) runs << QtConcurrent::run(audit, i % 2 ? &a : &b, QStringLiteral("auditor%1").arg(i));
    QStringList answers;
    for (auto& f : runs) answers << f.result();
    // Exactly one empty answer, and the other three are the already-audited refusal.
    QCOMPARE(answers.count(QString()), 1);
    QCOMPARE(answers.count(QStringLiteral("单据已审核，不能重复审核！")), 3);
    // Only the successful audit wrote a ledger row.
    const ResultSet rows = query(*k, QStringLiteral("select count(*) from pr_ar_ardetail where pk_recp = 'twice'"));
    QCOMPARE(rows.rows.value(0).value(0).toInt(), 1);
    const ResultSet v = query(*k, QStringLiteral("select status, auditor from pr_ar_ar where pk_ar_ar = 'twice'"));
    QCOMPARE(v.rows.value(0).value(0).toInt(), 2);
    // The auditor stored on the voucher is the one whose run returned empty: index i names it as
    // auditor<i>.
    QCOMPARE(QStringLiteral("auditor%1").arg(answers.indexOf(QString())), v.rows.value(0).value(1).toString().trimmed());
}

// Saves on two servers that each read what is left (a deposit line's quantity not yet picked
// up, a receivable's or a payable's open amount) and then take a part of it, over and over: together they take
// exactly what there was, never more, and no save fails on the way.
void TestPostgres::readThenWriteOnTwoServers_data() {
    // Each row gives a seed insert and a count query that answers 1 while a part is left. It also
    // gives the statements that take one part, how many parts there are, and a check of the final
    // state.
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("left");   // answers 1 while a part is left
    QTest::addColumn<QStringList>("take");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("whole");  // answers 1 when the taken parts add up to the whole
    // Five units deposited and none picked up: five pick-ups of 1, each a pick-up line plus an
    // update of the picked-up quantity.
    QTest::newRow("pick-ups of a deposit line")
        << "insert into ic_consigndetail (recpid, jcdmxid, consname, number, lqnumber, pk_corp) values ('j', 'm1', 'wine', 5, 0, '0001')"
        << "select count(*) from ic_consigndetail where jcdmxid = 'm1' and number - isnull(lqnumber, 0) >= 1"
        << QStringList{"insert into ic_lqddetail (recpid, lqdmxid, jcdmxid, lqnumber, pk_corp) values (newid(), newid(), 'm1', 1, '0001')",
                       "update ic_consigndetail set lqnumber = isnull(lqnumber, 0) + 1 where jcdmxid = 'm1'"}
        << 5
        << "select count(*) from ic_consigndetail where jcdmxid = 'm1' and lqnumber = number "
           "and number = (select sum(lqnumber) from ic_lqddetail where jcdmxid = 'm1')";
    // Worked number: 0.07 less the 0.02 discount leaves 0.05 open, which is five receipts of 0.01.
    // whole then checks 0.05 + 0.02 = 0.07, and that the receipt lines sum to balamny.
    QTest::newRow("receipts of a receivable, with a discount")
        << "insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, mny, balamny, discount, status) values ('r', '0001', 'n', 0.07, 0, 0.02, 2)"
        << "select count(*) from pr_ar_ar where pk_ar_ar = 'r' and mny - isnull(balamny, 0) - isnull(discount, 0) >= 0.01"
        << QStringList{"insert into pr_gather_ar (pk_gathering, pk_ar_ar, mny) values (newid(), 'r', 0.01)",
                       "update pr_ar_ar set balamny = isnull(balamny, 0) + (0.01), gatheringmny = isnull(gatheringmny, 0) + (0.01) "
                       "where pk_ar_ar = 'r'"}
        << 5
        << "select count(*) from pr_ar_ar where pk_ar_ar = 'r' and balamny + discount = mny "
           "and balamny = (select sum(mny) from pr_gather_ar where pk_ar_ar = 'r')";
    // 0.05 with no discount: five payments of 0.01, after which balamny, gatheringmny and the
    // payment lines all come to 0.05.
    QTest::newRow("payments of a payable")
        << "insert into pr_ap_ap (pk_ar_ar, pk_corp, recpcode, mny, balamny, status) values ('p', '0001', 'n', 0.05, 0, 2)"
        << "select count(*) from pr_ap_ap where pk_ar_ar = 'p' and mny - isnull(balamny, 0) - isnull(discount, 0) >= 0.01"
        << QStringList{"insert into pr_gather_ap (pk_gathering, pk_ap_ap, mny) values (newid(), 'p', 0.01)",
                       "update pr_ap_ap set balamny = isnull(balamny, 0) + (0.01), gatheringmny = isnull(gatheringmny, 0) + (0.01) "
                       "where pk_ar_ar = 'p'"}
        << 5
        << "select count(*) from pr_ap_ap where pk_ar_ar = 'p' and balamny = mny and gatheringmny = mny "
           "and mny = (select sum(mny) from pr_gather_ap where pk_ap_ap = 'p')";
}

void TestPostgres::readThenWriteOnTwoServers() {
    QFETCH(QString, seed);
    QFETCH(QString, left);
    QFETCH(QStringList, take);
    QFETCH(int, parts);
    QFETCH(QString, whole);
    TestServer a;
    TestServer b(false, 3000, [&](server::ServerOptions& o) { o.pgConnInfo = a.pgConnInfo(); });
    auto k = a.connect();
    QVERIFY(exec(*k, seed));
    // taken counts committed iterations that found a part left; failure holds the first error,
    // which also ends the worker.
    struct Outcome {
        int taken = 0;
        QString failure;
    };
    // Each worker makes 20 tries on its own connection, 40 in all, far more than the parts. Most
    // tries therefore find nothing left and commit an empty transaction.
    auto work = [&](const TestServer* srv) {
        auto c = srv->connect();
        Outcome out;
        for (int i = 0; i < 20; ++i) {
            const protocol::Answer begun = c->call(QStringLiteral("BeginTrans"), {0});
            if (!begun.ok) {
                out.failure = begun.error;
                return out;
            }
            // The read and the writes share one transaction, so what the read found must still
            // hold when the take statements commit.
            const bool something = query(*c, left).rows.value(0).value(0).toInt() == 1;
            QString error;
            bool ok = true;
            for (const QString& statement : take)
                if (something && ok) ok = exec(*c, statement, &error);
            if (ok) {
                // Reached only when every statement succeeded, so the commit's error is the only
                // one left to report.
                const protocol::Answer done = c->call(QStringLiteral("CommitTrans"), {0});
                ok = done.ok;
                error = done.error;
            }
            // Any failure rolls back and stops the worker. The test requires no failure at all, so
            // any error reaching the client fails the row.
            if (!ok) {
                c->call(QStringLiteral("RollbackTrans"), {0});
                out.failure = error;
                return out;
            }
            out.taken += something;
        }
        return out;
    };
    auto f1 = QtConcurrent::run(work, &a);
    auto f2 = QtConcurrent::run(work, &b);
    const Outcome o1 = f1.result(), o2 = f2.result();
    QVERIFY2(o1.failure.isEmpty(), qPrintable(o1.failure));
    QVERIFY2(o2.failure.isEmpty(), qPrintable(o2.failure));
    // Together the workers took exactly the number of parts, and whole confirms the stored rows
    // agree with what was taken.
    QCOMPARE(o1.taken + o2.taken, parts);
    QCOMPARE(query(*k, whole).rows.value(0).value(0).toInt(), 1);
}

// The demo company file copied into PostgreSQL: every table with every row, and the ledgers
// reconcile to the ten-thousandth.
void TestPostgres::migrationCopiesTheDemoCompany() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("company.db"));
    server::SqliteDatabase::create(file, true);
    auto source = server::SqliteDatabase::connect(file);
    // The SQL value holds a quote, a backslash and a real tab, all of which a copy must carry
    // unchanged; it is checked after the migration. rowid is SQLite's implicit row id.
    QVERIFY(source->execute(QStringLiteral("update bd_unit set unitname = 'it''s a \\ tab\there' where rowid = 1")) >= 0);

    TestServer target;  // a fresh database; emptied below, as a new one would be
    {
        auto t = target.direct();
        // Dropping and recreating the public schema empties the target, since migrateFrom refuses
        // a database that already holds data. The block ends t's scope before the migration runs.
        t->execute(QStringLiteral("drop schema public cascade"));
        t->execute(QStringLiteral("create schema public"));
    }
    const server::PgCopyReport report = server::PgDatabase::migrateFrom(file, target.pgConnInfo());
    // At least 41 tables and 101 rows.
    QVERIFY(report.tables > 40);
    QVERIFY(report.rows > 100);

    auto pg = server::PgDatabase::connect(target.pgConnInfo());
    // Every user table of the SQLite file. The escape makes '_' literal, so only names starting
    // with 'sqlite_' are left out.
    const ResultSet tables = source->query(QStringLiteral(
        "select name from sqlite_schema where type = 'table' and name not like 'sqlite\\_%' escape '\\'"));
    // The report's table count equals the tables found in the source file.
    QCOMPARE(int(tables.rows.size()), report.tables);
    qint64 rows = 0;
    for (const PacketRow& t : tables.rows) {
        // The same count runs on both databases, table by table, and a failure names the table.
        const QString count = QStringLiteral("select count(*) from ") + t[0].toString();
        const qint64 n = source->scalar(count).toLongLong();
        QVERIFY2(pg->scalar(count).toLongLong() == n, qPrintable(t[0].toString()));
        rows += n;
    }
    QCOMPARE(rows, report.rows);
    // Ledgers per company and partner, to the ten-thousandth.
    const QString ledger = QStringLiteral(
        "select pk_corp, pk_vc, cast(round(sum(mny) * 10000, 0) as bigint), cast(round(sum(coalesce(balamny, 0)) * 10000, 0) as bigint) "
        "from %1 group by pk_corp, pk_vc order by pk_corp, pk_vc");
    // The sums are scaled by 10000 and rounded to a bigint, so they compare as whole
    // ten-thousandths: 12.3456 becomes 123456. coalesce counts a null balance as 0.
    for (const char* table : {"pr_ar_ar", "pr_ap_ap", "pr_ar_ardetail", "pr_ap_apdetail"}) {
        const ResultSet want = source->query(ledger.arg(QLatin1String(table)));
        const ResultSet got = pg->query(ledger.arg(QLatin1String(table)));
        QCOMPARE(got.rows.size(), want.rows.size());
        // Cells are compared as trimmed text, group by group in the same order.
        for (int i = 0; i < want.rows.size(); ++i)
            for (int j = 0; j < 4; ++j)
                QVERIFY2(got.rows[i][j].toString().trimmed() == want.rows[i][j].toString().trimmed(), table);
    }
    // The quote, the backslash and the tab come back as written.
    QCOMPARE(pg->scalar(QStringLiteral("select unitname from bd_unit where unitname like 'it%'")).toString(),
             QStringLiteral("it's a \\ tab\there"));
    // The copy works as a company database: a server on it answers the demo company.
    TestServer on(false, 3000, [&](server::ServerOptions& o) { o.pgConnInfo = target.pgConnInfo(); });
    // A server run on the migrated database must find company '0001'.
    auto c = on.connect();
    QCOMPARE(query(*c, QStringLiteral("select corpname from sys_company where pk_corp = '0001'")).rows.size(), 1);
}

void TestPostgres::migrationRefusesADatabaseInUse() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("company.db"));
    server::SqliteDatabase::create(file, false);
    TestServer target;
    auto c = target.connect();
    // The target already holds a unit row, so it counts as in use.
    QVERIFY(exec(*c, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'mine', 'kept')")));
    bool refused = false;
    // Only a DbError whose text contains "already holds" counts as the refusal; a migration that
    // returns normally leaves refused false.
    try {
        server::PgDatabase::migrateFrom(file, target.pgConnInfo());
    } catch (const server::DbError& e) {
        refused = QString::fromUtf8(e.what()).contains(QStringLiteral("already holds"));
    }
    QVERIFY(refused);
    // The existing row survives the refused migration.
    QCOMPARE(query(*c, QStringLiteral("select unitname from bd_unit where unitcode = 'mine'")).rows.size(), 1);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication; this test needs no widgets.
QTEST_GUILESS_MAIN(TestPostgres)
#include "tst_postgres.moc"
