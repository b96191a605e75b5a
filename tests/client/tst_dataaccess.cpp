// The data access helpers against a live server: OpenSQL, ExecSQL, OpenSQLHasRows, ServerNow,
// the server's error texts, the diagnostic trace, and procedure answers.

#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "support/SqlLiterals.h"
#include "support/TestServer.h"

#include <QFile>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

// Each slot gets a fresh server and data module from init and loses them in cleanup, so rows
// written in one test, including each data row of checkProcedureAnswers, never reach the next.
class TestDataAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openSqlClearsAnEarlierFilter();
    void openSqlHasRowsOnNoRows();
    void failuresCarryTheServerTextNotTheStatement();
    void failingStatementsAreTraced();
    void serverNowIsTheServerClock();
    void checkProcedureAnswers_data();
    void checkProcedureAnswers();
    void brokenConnectionRaises();
    void longAnswerLoadsEveryValueExactly();
    void answerFailingAfterItsFirstFramesLoadsNothing();

private:
    // Created before the data module in init and destroyed after it in cleanup, so the module's
    // connection never outlives the server it points at.
    std::unique_ptr<TestServer> srv;
    std::unique_ptr<TDMMain> dm;
    // One directory for the whole test object; init points ARAP_LOG_DIR at it before the server
    // and data module are created.
    QTemporaryDir logDir;
};

void TestDataAccess::init() {
    // Set first so that anything reading this variable while the server and module start up sees
    // this directory.
    qputenv("ARAP_LOG_DIR", logDir.path().toUtf8());
    srv = std::make_unique<TestServer>();
    dm = std::make_unique<TDMMain>();
    // The connection needs the server's address before it is switched on.
    dm->SC_Client->Host = srv->address();
    dm->SC_Client->setConnected(true);
    // Three units, two of whose codes start with 0; the filter test relies on that split (2 of 3).
    ExecSQL(QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001','01','个'),('0001','02','箱'),('0001','11','瓶')"));
}

void TestDataAccess::cleanup() {
    // Reverse of init's order: the data module goes while its server still answers.
    dm.reset();
    srv.reset();
}

void TestDataAccess::openSqlClearsAnEarlierFilter() {
    ClientDataSet& ds = *dm->CDS_Temp;
    // The filter keeps codes 01 and 02 and drops 11; reopening with the same statement must bring
    // back all three, with no filter left and the cursor on the first record.
    OpenSQL(ds, QStringLiteral("select unitcode, unitname from bd_unit order by unitcode"));
    QVERIFY(ds.setFilter(QStringLiteral("unitcode='0*'")));
    QVERIFY(ds.setFiltered(true));
    QCOMPARE(ds.recordCount(), 2);
    OpenSQL(ds, QStringLiteral("select unitcode, unitname from bd_unit order by unitcode"));
    QCOMPARE(ds.recordCount(), 3);
    QVERIFY(!ds.isFiltered());
    QCOMPARE(ds.filter(), QString());
    QCOMPARE(ds.recNo(), 1);
    // Because of the order by, the first record is the one inserted with code 01.
    QCOMPARE(ds.asString(QStringLiteral("unitname")), QStringLiteral("个"));
}

void TestDataAccess::openSqlHasRowsOnNoRows() {
    ClientDataSet& ds = *dm->CDS_Public;
    // An empty answer still opens the dataset with its one column, so callers can tell no rows
    // from a failed open.
    QVERIFY(!OpenSQLHasRows(ds, QStringLiteral("select unitcode from bd_unit where unitcode='none'")));
    QVERIFY(ds.isActive());
    QVERIFY(ds.isEmpty());
    QCOMPARE(ds.fieldCount(), 1);
    QVERIFY(OpenSQLHasRows(ds, QStringLiteral("select unitcode from bd_unit")));
}

void TestDataAccess::failuresCarryTheServerTextNotTheStatement() {
    try {
        // The AppError message must equal the stored LastServerError and must not echo the SQL
        // text, though the server's own text names the bad column.
        OpenSQL(*dm->CDS_Public, QStringLiteral("select secret_column from bd_unit"));
        QFAIL("no exception");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), loginContext().LastServerError);
        QVERIFY(e.message().contains(QLatin1String("secret_column")));  // the server names what it did not find
        QVERIFY(!e.message().contains(QLatin1String("select ")));
    }
    try {
        ExecSQL(QStringLiteral("update no_table set x=1"));
        QFAIL("no exception");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), loginContext().LastServerError);
        QVERIFY(!e.message().isEmpty());
    }
    // A later success clears the error text.
    ExecSQL(QStringLiteral("update bd_unit set unitname=unitname where 1=0"));
    QCOMPARE(loginContext().LastServerError, QString());
}

void TestDataAccess::failingStatementsAreTraced() {
    // Removing the trace first means whatever is read below was written by this failure.
    QFile::remove(traceFilePath());
    // The exception is swallowed; only the trace it leaves is checked.
    try {
        ExecSQL(QStringLiteral("delete from missing_table"));
    } catch (const AppError&) {
    }
    QFile f(traceFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    // The trace must hold an error label and a statement label followed by the exact failing SQL.
    QVERIFY(log.contains(QStringLiteral("错误信息：")));
    QVERIFY(log.contains(QStringLiteral("错误语句：delete from missing_table")));
}

void TestDataAccess::serverNowIsTheServerClock() {
    const QDateTime now = ServerNow();
    QVERIFY(now.isValid());
    // A one-minute window: a server time read in the wrong zone or as an empty date would miss it
    // by far more.
    QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestDataAccess::checkProcedureAnswers_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");
    // AR1 matches the receivable the test inserts, so the check answers blank; NONE matches no
    // row, so it answers with a reason.
    QTest::newRow("entered receivable: blank answer, audit goes on") << "AR1" << false;
    QTest::newRow("missing receivable: a reason") << "NONE" << true;
}

void TestDataAccess::checkProcedureAnswers() {
    QFETCH(QString, key);
    QFETCH(bool, refused);
    // Inserted on every data row; each row starts from the fresh server init gives it, so the key
    // never clashes.
    ExecSQL(QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, mny, status) values ('AR1','0001','N1','R3',10,0)"));
    dm->SC_Client->BeginTrans(0);
    // The batch runs the procedure into an output variable and then selects it, so the answer is
    // the only column of a one-row result.
    OpenSQL(*dm->CDS_Public, QStringLiteral("declare @tmp varchar(200) exec bs_pr_r3_check '%1', '张三', '2026-12-12', "
                                            "'2026-12-12 10:00:00', @tmp output  select @tmp").arg(key));
    const QString answer = dm->CDS_Public->asString(0).trimmed();
    // A non-blank answer means refused.
    QCOMPARE(!answer.isEmpty(), refused);
    dm->SC_Client->RollbackTrans(0);
}

void TestDataAccess::brokenConnectionRaises() {
    // With the server stopped, OpenSQL raises AppError carrying LastServerError, while ExecSQL
    // raises ConnectionLost itself.
    srv->stop();
    bool raised = false;
    try {
        OpenSQL(*dm->CDS_Public, QStringLiteral("select 1"));
    } catch (const AppError& e) {
        raised = true;
        QCOMPARE(e.message(), loginContext().LastServerError);
    }
    QVERIFY(raised);
    // ExecSQL lets the connection failure itself pass through.
    QVERIFY_THROWS_EXCEPTION(ConnectionLost, ExecSQL(QStringLiteral("select 1")));
}

namespace {

// A list long enough to come in several frames. Its texts repeat, within a column and across
// columns (the same text in grp and tag), and new ones first appear in later frames; keys differ
// on every row (more than a column pools); note is empty on some rows and null on others.
constexpr int kLongRows = 5000;
// Changes every 400 rows: rows 0-399 share one text, and row 401 starts the next (401/400 = 1).
QString groupOf(int i) { return QStringLiteral("组%1").arg(i / 400); }
// Cycles through 13 texts; row 2 gives 14 % 13 = 1, the same text groupOf gives rows 400-799.
QString tagOf(int i) { return QStringLiteral("组%1").arg((i * 7) % 13); }
// Zero-padded to six digits, e.g. row 42 gives K000042 before the suffix; one key per row.
QString keyOf(int i) { return QStringLiteral("K%1-客户").arg(i, 6, 10, QLatin1Char('0')); }
// Row 1 is null, row 0 is an empty string and row 2 is n2; noteOf is only read where noteIsNull is
// false.
bool noteIsNull(int i) { return i % 3 == 1; }
QString noteOf(int i) { return i % 3 == 0 ? QString() : QStringLiteral("n%1").arg(i); }
bool amountIsNull(int i) { return i % 7 == 3; }
// Row 0 gives -15000000; the sign turns between row 1498 (-9514) and row 1499 (493).
qint64 amountOf(int i) { return qint64(i) * 10007 - 15000000; }  // ten-thousandths, both signs


// One batch fills a temporary table row by row and ends in a single select, so the whole list
// comes back as one answer.
QString longListBatch() {
    QString sql = QStringLiteral("create table #t (id int, grp varchar(20), tag varchar(20), k varchar(20), note varchar(20), mny money)\n");
    for (int i = 0; i < kLongRows; ++i)
        sql += QStringLiteral("insert into #t values (%1, '%2', '%3', '%4', %5, %6)\n")
                   .arg(i)
                   .arg(groupOf(i), tagOf(i), keyOf(i),
                        noteIsNull(i) ? QStringLiteral("null") : QLatin1Char('\'') + noteOf(i) + QLatin1Char('\''),
                        amountIsNull(i) ? QStringLiteral("null") : amountLiteral(amountOf(i)));
    return sql + QStringLiteral("select id, grp, tag, k, note, mny from #t order by id");
}

// Rows padded so that the answer outgrows a small answer limit only after its first frames.
QString paddedListBatch(int rows) {
    QString sql = QStringLiteral("create table #p (id int, name varchar(200))\n");
    for (int i = 0; i < rows; ++i)
        sql += QStringLiteral("insert into #p values (%1, '%2')\n").arg(i).arg(QStringLiteral("客房 %1 ").arg(i).leftJustified(180, QLatin1Char('x')));
    return sql + QStringLiteral("select id, name from #p order by id");
}

}  // namespace

// Every field of every row is checked against the generators, so a value lost or mixed up in any
// frame fails with its row number.
void TestDataAccess::longAnswerLoadsEveryValueExactly() {
    ClientDataSet& ds = *dm->CDS_Temp;
    OpenSQL(ds, longListBatch());
    QVERIFY(ds.isActive());
    // After loading, the dataset must be browsing with no pending edits.
    QCOMPARE(ds.state(), DataSetState::Browse);
    QVERIFY(!ds.isModified());
    QCOMPARE(ds.fieldNames(), (QStringList{"id", "grp", "tag", "k", "note", "mny"}));
    // Currency keeps amounts as whole ten-thousandths, which lets recordCurrencyRaw be compared
    // exactly with amountOf.
    QCOMPARE(ds.fieldByName(QStringLiteral("mny"))->type(), FieldType::Currency);
    QCOMPARE(ds.recordCount(), kLongRows);
    QCOMPARE(ds.recNo(), 1);
    for (int r = 0; r < kLongRows; ++r) {
        // Values are read by record rather than by moving the cursor, which stays on record 1.
        const int rec = ds.recordAt(r);
        // Labels a failed check with its row and column.
        const auto where = [r](const char* what) { return qPrintable(QStringLiteral("row %1: %2").arg(r).arg(QLatin1String(what))); };
        QVERIFY2(ds.recordRawValue(rec, QStringLiteral("id")).toLongLong() == r, where("id"));
        QVERIFY2(ds.recordString(rec, QStringLiteral("grp")) == groupOf(r), where("grp"));
        QVERIFY2(ds.recordString(rec, QStringLiteral("tag")) == tagOf(r), where("tag"));
        QVERIFY2(ds.recordString(rec, QStringLiteral("k")) == keyOf(r), where("k"));
        // Null and empty notes must stay apart: row 0 is empty and not null, row 1 is null.
        QVERIFY2(ds.recordIsNull(rec, QStringLiteral("note")) == noteIsNull(r), where("note null"));
        if (!noteIsNull(r)) {
            const QVariant note = ds.recordRawValue(rec, QStringLiteral("note"));
            QVERIFY2(note.isValid() && note.toString() == noteOf(r), where("note text"));
        }
        QVERIFY2(ds.recordIsNull(rec, QStringLiteral("mny")) == amountIsNull(r), where("mny null"));
        if (!amountIsNull(r)) QVERIFY2(ds.recordCurrencyRaw(rec, QStringLiteral("mny")) == amountOf(r), where("mny"));
    }
    // Sums, filters and sorts over the stored rows.
    qint64 total = 0;
    for (int i = 0; i < kLongRows; ++i)
        if (!amountIsNull(i)) total += amountOf(i);
    // The expected total adds the same non-null amounts the dataset holds, so both sides are exact
    // integers.
    QCOMPARE(ds.sumRaw(QStringLiteral("mny")), total);
    // The filter must reach rows from every frame; tagOf gives 12 when 7i % 13 == 12, e.g. row 11
    // (77 % 13 = 12).
    QVERIFY(ds.setFilter(QStringLiteral("tag='组12'")));
    QVERIFY(ds.setFiltered(true));
    int tagged = 0;
    // Each match adds the bool as 1.
    for (int i = 0; i < kLongRows; ++i) tagged += tagOf(i) == QStringLiteral("组12");
    QCOMPARE(ds.recordCount(), tagged);
}

// A dataset already showing rows and one never opened must both come out of an answer that fails
// midway just as they went in.
void TestDataAccess::answerFailingAfterItsFirstFramesLoadsNothing() {
    // An answer limit the rows pass only after several frames have come.
    dm.reset();
    // The new server refuses answers over 300 KiB, which 3000 padded rows exceed and 1000 do not.
    srv = std::make_unique<TestServer>(false, 3000, [](server::ServerOptions& o) { o.maxAnswerBytes = 300 * 1024; });
    dm = std::make_unique<TDMMain>();
    dm->SC_Client->Host = srv->address();
    dm->SC_Client->setConnected(true);
    // The new server has none of init's rows; these two are what shown must still hold after the
    // failure.
    ExecSQL(QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001','01','个'),('0001','02','箱')"));

    ClientDataSet& shown = *dm->CDS_Temp;
    OpenSQL(shown, QStringLiteral("select unitcode, unitname from bd_unit order by unitcode"));
    ClientDataSet fresh;
    // Built once and sent to both datasets.
    const QString tooLong = paddedListBatch(3000);
    for (ClientDataSet* ds : {&shown, &fresh}) {
        try {
            OpenSQL(*ds, tooLong);
            QFAIL("no exception");
        } catch (const AppError& e) {
            // The message is printed on failure so an unexpected error text shows in the log.
            QVERIFY2(e.message().contains(QLatin1String("too large")), qPrintable(e.message()));
        }
    }
    // The list shown before stays whole and alone; the fresh dataset stays closed.
    QVERIFY(shown.isActive());
    QCOMPARE(shown.fieldNames(), (QStringList{"unitcode", "unitname"}));
    QCOMPARE(shown.recordCount(), 2);
    QCOMPARE(shown.recNo(), 1);
    QCOMPARE(shown.asString(QStringLiteral("unitname")), QStringLiteral("个"));
    // fresh has no fields either: a failed answer leaves no partial columns behind.
    QVERIFY(!fresh.isActive());
    QCOMPARE(fresh.recordCount(), 0);
    QCOMPARE(fresh.fieldCount(), 0);

    // The session goes on, and an answer within the limit still comes in several frames whole.
    OpenSQL(fresh, paddedListBatch(1000));
    QCOMPARE(fresh.recordCount(), 1000);
    // The last record must be id 999, so no trailing frame was dropped.
    QVERIFY(fresh.last());
    QCOMPARE(fresh.asInteger(QStringLiteral("id")), 999);
}

QTEST_GUILESS_MAIN(TestDataAccess)
#include "tst_dataaccess.moc"
