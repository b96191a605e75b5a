// The data access helpers against a live server: OpenSQL, ExecSQL, OpenSQLHasRows, ServerNow,
// the server's error texts, the diagnostic trace, and procedure answers.

#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "support/TestServer.h"

#include <QFile>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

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

private:
    std::unique_ptr<TestServer> srv;
    std::unique_ptr<TDMMain> dm;
    QTemporaryDir logDir;
};

void TestDataAccess::init() {
    qputenv("ARAP_LOG_DIR", logDir.path().toUtf8());
    srv = std::make_unique<TestServer>();
    dm = std::make_unique<TDMMain>();
    dm->SC_Client->Host = srv->address();
    dm->SC_Client->setConnected(true);
    ExecSQL(QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001','01','个'),('0001','02','箱'),('0001','11','瓶')"));
}

void TestDataAccess::cleanup() {
    dm.reset();
    srv.reset();
}

void TestDataAccess::openSqlClearsAnEarlierFilter() {
    ClientDataSet& ds = *dm->CDS_Temp;
    OpenSQL(ds, QStringLiteral("select unitcode, unitname from bd_unit order by unitcode"));
    QVERIFY(ds.setFilter(QStringLiteral("unitcode='0*'")));
    QVERIFY(ds.setFiltered(true));
    QCOMPARE(ds.recordCount(), 2);
    OpenSQL(ds, QStringLiteral("select unitcode, unitname from bd_unit order by unitcode"));
    QCOMPARE(ds.recordCount(), 3);
    QVERIFY(!ds.isFiltered());
    QCOMPARE(ds.filter(), QString());
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.asString(QStringLiteral("unitname")), QStringLiteral("个"));
}

void TestDataAccess::openSqlHasRowsOnNoRows() {
    ClientDataSet& ds = *dm->CDS_Public;
    QVERIFY(!OpenSQLHasRows(ds, QStringLiteral("select unitcode from bd_unit where unitcode='none'")));
    QVERIFY(ds.isActive());
    QVERIFY(ds.isEmpty());
    QCOMPARE(ds.fieldCount(), 1);
    QVERIFY(OpenSQLHasRows(ds, QStringLiteral("select unitcode from bd_unit")));
}

void TestDataAccess::failuresCarryTheServerTextNotTheStatement() {
    try {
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
    QFile::remove(traceFilePath());
    try {
        ExecSQL(QStringLiteral("delete from missing_table"));
    } catch (const AppError&) {
    }
    QFile f(traceFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    QVERIFY(log.contains(QStringLiteral("错误信息：")));
    QVERIFY(log.contains(QStringLiteral("错误语句：delete from missing_table")));
}

void TestDataAccess::serverNowIsTheServerClock() {
    const QDateTime now = ServerNow();
    QVERIFY(now.isValid());
    QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestDataAccess::checkProcedureAnswers_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");
    QTest::newRow("entered receivable: blank answer, audit goes on") << "AR1" << false;
    QTest::newRow("missing receivable: a reason") << "NONE" << true;
}

void TestDataAccess::checkProcedureAnswers() {
    QFETCH(QString, key);
    QFETCH(bool, refused);
    ExecSQL(QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, mny, status) values ('AR1','0001','N1','R3',10,0)"));
    dm->SC_Client->BeginTrans(0);
    OpenSQL(*dm->CDS_Public, QStringLiteral("declare @tmp varchar(200) exec bs_pr_r3_check '%1', '张三', '2026-12-12', "
                                            "'2026-12-12 10:00:00', @tmp output  select @tmp").arg(key));
    const QString answer = dm->CDS_Public->asString(0).trimmed();
    QCOMPARE(!answer.isEmpty(), refused);
    dm->SC_Client->RollbackTrans(0);
}

void TestDataAccess::brokenConnectionRaises() {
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

QTEST_GUILESS_MAIN(TestDataAccess)
#include "tst_dataaccess.moc"
