// A receipt over many open receivables: its settlement statements travel in a few batches inside
// the one transaction. Every settlement and every raised balance is stored, to the cent; a
// statement refused in a later batch leaves nothing of the receipt behind.

#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/receivables/uni_skd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerWindowFixture.h"

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

class TestReceiptSave : public QObject, private LedgerWindowFixture<Tfrm_skd_jb, ScriptedUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void manySettlementsSavedWhole_data();
    void manySettlementsSavedWhole();
    void refusalInALaterBatchLeavesNothing_data();
    void refusalInALaterBatchLeavesNothing();

private:
    // `n` audited receivables of VC1 of `mny` each (R0001, R0002, ... oldest first).
    void receivables(int n, const QString& mny);
};

void TestReceiptSave::init() {
    startServer(true);
    logIn(QStringLiteral("收款员"), QStringLiteral("ARAP"));
    ReceiptFromReceivable() = false;
    sql(QStringLiteral("insert into bd_vctype (pk_vctype,pk_corp,vctypecode,vctypename,sealflag) values "
                       "('VT1','0001','01','客户','N')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype,vcflag,sealflag) values "
                       "('VC1','0001','001','客户甲','VT1','C','N')"));
    sql(QStringLiteral("insert into bd_payment (pk_corp,paymentcode,paymentname,paymenttype,sealflag) values "
                       "('0001','01','现金',0,'N')"));
}

void TestReceiptSave::cleanup() {
    stopSession();
    ReceiptFromReceivable() = false;
}

void TestReceiptSave::receivables(int n, const QString& mny) {
    auto d = srv->direct();
    d->begin();
    for (int i = 1; i <= n; ++i) {
        const QString key = QStringLiteral("AR%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString day = QDate(2026, 1, 1).addDays(i / 10).toString(QStringLiteral("yyyy-MM-dd"));
        d->execute(QStringLiteral("insert into pr_ar_ar (pk_ar_ar,pk_corp,recpcode,recptypecode,bizcode,pk_vc,recpdate,mny,"
                                  "status,auditor,auditordate) values (?,'0001',?,'R3','B','VC1',?,?,2,'审核员','2026-01-05')"),
                   {key, QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')), day, mny.toDouble()});
        d->execute(QStringLiteral("insert into pr_ar_ardetail (pk_corp,pk_recp,recptypecode,recpcode,mny,balamny,discount) "
                                  "values ('0001',?,'R3',?,?,0,0)"),
                   {key, QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')), mny.toDouble()});
    }
    d->commit();
}

void TestReceiptSave::manySettlementsSavedWhole_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("mny");
    QTest::addColumn<QString>("total");  // what the receipt comes to
    QTest::newRow("one receivable") << 1 << QStringLiteral("0.01") << QStringLiteral("0.01");
    QTest::newRow("1,200 receivables of 33.33 (several batches)") << 1200 << QStringLiteral("33.33") << QStringLiteral("39996.00");
}

// The whole proposal received: one settlement per receivable, each raising its receivable's
// settled amounts by exactly its balance, and the receipt's amount their sum.
void TestReceiptSave::manySettlementsSavedWhole() {
    QFETCH(int, count);
    QFETCH(QString, mny);
    QFETCH(QString, total);
    receivables(count, mny);
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(w->sg1->rowCount(), count + 2);
    choosePayment(QStringLiteral("01"));
    const QString key = w->currentKey();
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据成功！")}));
    QCOMPARE(db(QStringLiteral("select count(*) from pr_gather_ar where pk_gathering='%1'").arg(key)), QString::number(count));
    QCOMPARE(db(QStringLiteral("select count(distinct id) from pr_gather_ar")), QString::number(count));
    QCOMPARE(amount(QStringLiteral("mny"), QStringLiteral("pr_ar_gathering"), QStringLiteral("pk_gathering='%1'").arg(key)), total);
    QCOMPARE(db(QStringLiteral("select printf('%.2f', sum(mny)) from pr_gather_ar")), total);
    // Every receivable settled in full, none twice.
    QCOMPARE(db(QStringLiteral("select count(*) from pr_ar_ar where balamny=mny and gatheringmny=mny and balamnyone=mny")),
             QString::number(count));
    QCOMPARE(db(QStringLiteral("select count(*) from (select pk_ar_ar from pr_gather_ar group by pk_ar_ar having count(*)>1)")),
             QStringLiteral("0"));
}

void TestReceiptSave::refusalInALaterBatchLeavesNothing_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("trigger");  // what the database refuses
    QTest::newRow("1,200 receivables, the 1,100th settled amount refused")
        << 1200 << QStringLiteral("before update on pr_ar_ar when new.pk_ar_ar='AR1100'");
    QTest::newRow("2,500 receivables, the last settled amount (the last statement) refused")
        << 2500 << QStringLiteral("before update on pr_ar_ar when new.pk_ar_ar='AR2500'");
    QTest::newRow("2,500 receivables, the last settlement row refused")
        << 2500 << QStringLiteral("before insert on pr_gather_ar when new.pk_ar_ar='AR2500'");
}

// The database refuses one statement that travels in a later batch than the first settlements
// (with 2,500 receivables the save's statements are more than one batch holds), yet nothing of the
// receipt is stored and no balance moved.
void TestReceiptSave::refusalInALaterBatchLeavesNothing() {
    QFETCH(int, count);
    QFETCH(QString, trigger);
    receivables(count, QStringLiteral("10"));
    srv->direct()->execute(QStringLiteral("create trigger refuse_one ") + trigger +
                               QStringLiteral(" begin select raise(abort, 'refused by the test'); end"),
                           {});
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts().value(0), QStringLiteral("确认保存数据吗？"));
    QCOMPARE(ui->texts().size(), 2);
    QVERIFY(ui->texts().value(1) != QStringLiteral("保存数据成功！"));
    QCOMPARE(db(QStringLiteral("select count(*) from pr_ar_gathering")), QStringLiteral("0"));
    QCOMPARE(db(QStringLiteral("select count(*) from pr_gather_ar")), QStringLiteral("0"));
    QCOMPARE(db(QStringLiteral("select count(*) from pr_ar_ar where balamny is not null or gatheringmny is not null")),
             QStringLiteral("0"));
    // The input stays for another try.
    QVERIFY(w->isEditing());
    QCOMPARE(w->sg1->rowCount(), count + 2);
    // Once the database takes it, the same input is saved whole.
    srv->direct()->execute(QStringLiteral("drop trigger refuse_one"), {});
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据成功！")}));
    QCOMPARE(db(QStringLiteral("select count(*) from pr_gather_ar")), QString::number(count));
    QCOMPARE(db(QStringLiteral("select count(*) from pr_ar_ar where balamny=mny and gatheringmny=mny")), QString::number(count));
}

QTEST_MAIN(TestReceiptSave)
#include "tst_receipt_save.moc"
