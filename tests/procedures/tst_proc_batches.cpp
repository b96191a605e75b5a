// The procedures called with the clients' own batch texts, through the session's batch
// executor: arguments, output variables and answers arrive as the windows expect them.

#include "procedures/ProcTestDb.h"

#include "server/Executor.h"

#include <QDate>

using namespace arap;
using namespace arap::testing;

namespace {

// The corporation code bound as pk_corp in every inserted row; the batches name the same code as a
// literal ('1001'), so the procedures find these rows.
const QString kCorp = QStringLiteral("1001");

// Builds a translator whose column-type lookup asks the live connection for each column's
// declaration, so the batch is typed from the test database's actual schema. It then runs the
// whole batch text through BatchExecutor and returns what the sink collected; the tests read the
// closing `select @tmp` from it.
ResultSet runBatch(server::DbConnection& db, const QString& text)
{
    const server::tsql::Translator tr(
        [&db](const QString& t, const QString& c) { return server::tsql::columnTypeOf(db.columnDecl(t, c)); },
        backendWriter());
    server::BatchExecutor ex(db, tr);
    server::ResultSetSink sink;
    ex.run(text, &sink);
    return sink.rs;
}

// The first column of the first row, trimmed: how the windows read a procedure's answer.
QString answerOf(const ResultSet& rs)
{
    // No row, or a row with no columns, gives a null QString. A null string and a blank trimmed
    // answer both compare equal to QString(), which is how a success is checked.
    return rs.rows.isEmpty() || rs.rows[0].isEmpty() ? QString() : rs.rows[0][0].toString().trimmed();
}

}  // namespace

class TestProcBatches : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void billNumberBatch();
    void auditBatches_data();
    void auditBatches();
    void refusalInsideClientTransaction();
    void unitConversionBatch();
};

void TestProcBatches::billNumberBatch()
{
    // The prefix is the upper-cased bill type ('r6' becomes R6), followed by today's date as
    // yyyyMMdd and a four-digit sequence.
    ProcTestDb t;
    // Outside a client transaction the batch runs in one of its own.
    const QString batch = QStringLiteral(
        "declare @tmp varchar(200) exec bs_getbillno 'Y', 'r6', '1001', '01', '', 'PC-01', '', '', '', '', @tmp output  select @tmp");
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QCOMPARE(answerOf(runBatch(*t.db, batch)), QStringLiteral("R6") + day + QStringLiteral("0001"));
    // 0002 on the second run shows that the first run's counter increment was kept after its own
    // transaction ended.
    QCOMPARE(answerOf(runBatch(*t.db, batch)), QStringLiteral("R6") + day + QStringLiteral("0002"));
    // The batch's own transaction must not be left open on the session.
    QVERIFY(!t.db->inTransaction());
}

void TestProcBatches::auditBatches_data()
{
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("check");   // statement answering the changed status
    QTest::addColumn<int>("status");
    // Shared trailing arguments: operator, audit date, audit time and the output variable that
    // receives the answer.
    const QString tail = QStringLiteral("'张三', '2026-12-12', '2026-12-12 10:00:00', @tmp output ");
    QTest::newRow("receivable") << QStringLiteral("declare @tmp varchar(200) exec bs_pr_r3_check 'AR1', ") + tail + QStringLiteral(" select @tmp")
                                << "select status from pr_ar_ar where pk_ar_ar='AR1'" << 2;
    QTest::newRow("receipt") << QStringLiteral("declare @tmp varchar(200) exec bs_pr_R5_check 'G1', ") + tail + QStringLiteral(" select @tmp")
                             << "select status from pr_ar_gathering where pk_gathering='G1'" << 2;
    QTest::newRow("payable") << QStringLiteral("declare @tmp varchar(200) exec bs_pr_r4_check 'AP1', ") + tail + QStringLiteral(" select @tmp")
                             << "select status from pr_ap_ap where pk_ar_ar='AP1'" << 2;
    QTest::newRow("payment") << QStringLiteral("declare @tmp varchar(200) exec bs_pr_r6_check 'P1', ") + tail + QStringLiteral(" select @tmp")
                             << "select status from pr_ap_gathering where pk_gathering='P1'" << 2;
    QTest::newRow("inbound sign") << QStringLiteral("declare @tmp varchar(200) exec bs_ic_recp_check_arap 'IN1', ") + tail + QStringLiteral(" select @tmp")
                                  << "select status from ic_recp where recpid='IN1'" << 3;
    // This row separates the last statement with "\r\n" instead of spaces, so the executor must
    // split statements on a line break too.
    QTest::newRow("inbound reverse audit")
        << QStringLiteral("declare @tmp varchar(200) exec bs_ic_recp_uncheck_arap_1 'IN4', ") + tail + QStringLiteral("\r\nselect @tmp")
        << "select status from ic_recp where recpid='IN4'" << 3;
}

void TestProcBatches::auditBatches()
{
    QFETCH(QString, batch);
    QFETCH(QString, check);
    QFETCH(int, status);
    ProcTestDb t;
    // Every row starts in status 0 except IN4, which starts in status 4, so each procedure finds
    // its document in the state it acts on. All six rows are inserted in every run, though each
    // batch touches one.
    t.exec(QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, mny, status) values ('AR1', ?, 'A1', 'R3', 10, 0)"), {kCorp});
    t.exec(QStringLiteral("insert into pr_ar_gathering (pk_gathering, pk_corp, recpcode, vccptypecode, mny, status) values ('G1', ?, 'G1', 'R5', 10, 0)"), {kCorp});
    t.exec(QStringLiteral("insert into pr_ap_ap (pk_ar_ar, pk_corp, recpcode, recptypecode, mny, status) values ('AP1', ?, 'B1', 'R4', 10, 0)"), {kCorp});
    t.exec(QStringLiteral("insert into pr_ap_gathering (pk_gathering, pk_corp, recpcode, vccptypecode, mny, status) values ('P1', ?, 'P1', 'R6', 10, 0)"), {kCorp});
    t.exec(QStringLiteral("insert into ic_recp (recpid, pk_corp, recptypecode, recpcode, status) values ('IN1', ?, 'H4', 'H1', 0)"), {kCorp});
    t.exec(QStringLiteral("insert into ic_recp (recpid, pk_corp, recptypecode, recpcode, status) values ('IN4', ?, 'H4', 'H4', 4)"), {kCorp});

    // Wrapped as a window does: a client transaction, then the batch, which must answer blank to
    // mean success, then commit before the status is read.
    t.db->begin();
    QCOMPARE(answerOf(runBatch(*t.db, batch)), QString());
    t.db->commit();
    QCOMPARE(t.scalar(check).toInt(), status);
}

void TestProcBatches::refusalInsideClientTransaction()
{
    // The window's audit: BeginTrans, the batch, a non-blank answer, RollbackTrans.
    ProcTestDb t;
    // AP1 is already in status 2 with an auditor, so the check procedure refuses instead of
    // auditing again.
    t.exec(QStringLiteral("insert into pr_ap_ap (pk_ar_ar, pk_corp, recpcode, mny, status, auditor) values ('AP1', ?, 'B1', 10, 2, '甲')"), {kCorp});
    t.db->begin();
    const QString answer = answerOf(runBatch(*t.db, QStringLiteral(
        "declare @tmp varchar(200) exec bs_pr_r4_check 'AP1', '乙', '2026-12-12', '2026-12-12 10:00:00', @tmp output  select @tmp")));
    t.db->rollback();
    QCOMPARE(answer, QStringLiteral("单据已审核，不能重复审核！"));
    // After the rollback the original auditor remains; the refused batch did not overwrite it.
    QCOMPARE(t.scalar(QStringLiteral("select auditor from pr_ap_ap where pk_ar_ar='AP1'")).toString(), QStringLiteral("甲"));
}

void TestProcBatches::unitConversionBatch()
{
    ProcTestDb t;
    // A single rate row (24) serves both directions: 2.5 × 24 = 60 one way, and 6 / 24 = 0.25 the
    // other.
    t.exec(QStringLiteral("insert into bd_unitchange (pk_corp, unitcode, unitcode2, rate) values (?, '箱', '瓶', 24)"), {kCorp});
    // value(0).value(0) yields an invalid QVariant (0.0) on an empty result, so a missing row
    // fails the compare instead of crashing.
    QCOMPARE(runBatch(*t.db, QStringLiteral("exec bs_ic_get_unitchanged '箱','瓶',2.5,'1001'")).rows.value(0).value(0).toDouble(), 60.0);
    QCOMPARE(runBatch(*t.db, QStringLiteral("exec bs_ic_get_unitchanged '瓶','箱',6,'1001'")).rows.value(0).value(0).toDouble(), 0.25);
    // A unit pair with no rate row must raise a database error; both unit names are passed to
    // throwsDbError as the text to find.
    QVERIFY(throwsDbError([&] { runBatch(*t.db, QStringLiteral("exec bs_ic_get_unitchanged '箱','斤',1,'1001'")); },
                          {QStringLiteral("箱"), QStringLiteral("斤")}));
}

QTEST_GUILESS_MAIN(TestProcBatches)
#include "tst_proc_batches.moc"
