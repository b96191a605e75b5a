// What only the receipt voucher window does, against a test server: an unticked row and typed
// amounts, a change keeping amount and settlements, and an audit refused by the procedure. What it shares with the payment window is
// tested on both in tst_settlement_twins.

#include "client/common/DataGrid.h"
#include "client/common/StringGrid.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/receivables/uni_skd.h"
#include "support/LedgerFixture.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

// The receipt window's tests, each on a fresh database with three open receivables of one customer.
class TestSkd : public QObject, private LedgerWindowFixture<Tfrm_skd_jb, HookUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void untickedRowAndCancelledLookup();
    void editKeepsAmountAndSettlements();
    void auditRefusedByTheProcedure_data();
    void auditRefusedByTheProcedure();

private:
    void seed();
    // New receipt of partner VC1 with payment 01, total typed, saved; answers the receipt key.
    QString saveReceipt(const QString& total) { return saveVoucher(total); }
};

void TestSkd::init() {
    startServer(false);
    logIn(QStringLiteral("收款员"), QStringLiteral("ARAP"));
    ReceiptFromReceivable() = false;
    seed();
}

void TestSkd::cleanup() {
    stopSession();
}

void TestSkd::seed() {
    auto c = srv->connect();
    const QStringList sql = {
        QStringLiteral("insert into bd_vctype (pk_vctype,pk_corp,vctypecode,vctypename,sealflag) values "
                       "('VT1','0001','01','客户','N')"),
        QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype,vcflag,sealflag) values "
                       "('VC1','0001','001','客户甲','VT1','C','N'),('VC2','0001','002','客户乙','VT1','C','N')"),
        QStringLiteral("insert into bd_payment (pk_corp,paymentcode,paymentname,paymenttype,sealflag) values "
                       "('0001','01','现金',0,'N'),('0001','02','预付',2,'N')"),
        QStringLiteral("insert into pr_ar_ar (pk_ar_ar,pk_corp,recpcode,recptypecode,bizcode,pk_vc,recpdate,mny,"
                       "status,write_record) values "
                       "('AR1','0001','YS001','R3','B1','VC1','2026-01-01',100,0,'张三'),"
                       "('AR2','0001','YS002','R3','B2','VC1','2026-01-02',50,0,null),"
                       "('AR3','0001','YS003','R3','','VC1','2026-01-03',30,0,null),"
                       "('AR4','0001','YS004','R3','','VC2','2026-01-01',70,0,null)"),
    };
    for (const QString& s : sql) QVERIFY2(exec(*c, s), qPrintable(s));
    for (const char* k : {"AR1", "AR2", "AR3", "AR4"})
        QCOMPARE(auditVoucher(*c, QStringLiteral("bs_pr_r3_check"), QLatin1String(k), QStringLiteral("审核员"),
                              QStringLiteral("2026-01-05")),
                 QString());
}

// ---- typing amounts ------------------------------------------------------------------------------

void TestSkd::untickedRowAndCancelledLookup() {
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    clickCell(0, 2);
    QCOMPARE(column(0), QStringList({"√", "", "√", "合计"}));
    QCOMPARE(column(9), QStringList({"100.00", "0.00", "30.00", "130.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("130.00"));
    // Clicking it back proposes its balance again.
    clickCell(0, 2);
    QCOMPARE(column(9), QStringList({"100.00", "50.00", "30.00", "180.00"}));
    clickCell(0, 2);

    // Column 0 takes no keys; amounts only while the row is selected.
    ui->clear();
    clickCell(0, 1);
    clickCell(0, 1);
    QTest::keyClick(w->sg1, Qt::Key_5);
    QCOMPARE(ui->beeps, 1);
    QVERIFY(w->sg1->isCellEditable(9, 1));
    QVERIFY(!w->sg1->isCellEditable(8, 1));
    QVERIFY(!w->sg1->isCellEditable(9, 4));

    // Typing an amount in the grid recomputes the totals and does not spread.
    w->sg1->setCurrentCell(9, 3);
    QTest::keyClicks(w->sg1, QStringLiteral("7"));
    QWidget* editor = w->sg1->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // The totals follow the typing before the cell is committed.
    QCOMPARE(w->sg1->cells(9, 4), QStringLiteral("107.00"));
    QCOMPARE(w->Edit7->text(), QStringLiteral("107.00"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits the editor's text in a posted call
    QCOMPARE(column(9), QStringList({"100.00", "0.00", "7", "107.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("107.00"));

    // The partner lookup closed without a choice reloads the same receivables in full.
    const int shown = ui->dialogsShown;
    click(w->SpeedButton5);
    QCOMPARE(ui->dialogsShown, shown + 1);
    QCOMPARE(column(0), QStringList({"√", "√", "√", "合计"}));
    QCOMPARE(column(9), QStringList({"100.00", "50.00", "30.00", "180.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("180.00"));

    // Saving with the middle row unticked writes only the two others; an amount still being
    // typed counts.
    clickCell(0, 2);
    w->sg1->setCurrentCell(9, 3);
    QTest::keyClicks(w->sg1, QStringLiteral("5"));
    QCOMPARE(w->Edit7->text(), QStringLiteral("105.00"));
    choosePayment(QStringLiteral("01"));
    const QString key = w->currentKey();
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(db("select group_concat(pk_ar_ar||'='||printf('%.2f',mny)) from (select pk_ar_ar,mny from pr_gather_ar where "
                "pk_gathering='" + key + "' order by pk_ar_ar) g"),
             QStringLiteral("AR1=100.00,AR3=5.00"));
    QCOMPARE(amount("mny", "pr_ar_gathering", "pk_gathering='" + key + "'"), QStringLiteral("105.00"));
}

void TestSkd::editKeepsAmountAndSettlements() {
    open();
    const QString key = saveReceipt(QStringLiteral("120"));
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QTest::keyClick(w->DBGridEh2, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(w->isEditing());
    QCOMPARE(w->mode(), QStringLiteral("mod"));
    QVERIFY(!w->SpeedButton5->isEnabled());
    QVERIFY(w->SpeedButton3->isEnabled());
    QVERIFY(!w->sg1->isCellEditable(9, 1));
    // The amount takes no typing in this mode, and the grid's values are not written.
    ui->clear();
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    QCOMPARE(ui->beeps, 1);
    w->sg1->setCells(9, 1, QStringLiteral("1.00"));
    QTest::keyClicks(w->Edit6, QStringLiteral("PJ-9"));
    QTest::keyClicks(w->Edit10, QStringLiteral("changed"));
    QTest::keyClick(w->Edit7, Qt::Key_Return);  // Enter in the amount saves
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QVERIFY(!w->isEditing());
    QCOMPARE(db("select factrecpcode||'|'||remarks from pr_ar_gathering"), QStringLiteral("PJ-9|changed"));
    QCOMPARE(amount("mny", "pr_ar_gathering", "pk_gathering='" + key + "'"), QStringLiteral("120.00"));
    QCOMPARE(db("select count(*) from pr_gather_ar"), QStringLiteral("2"));
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR1'"), QStringLiteral("100.00"));
    QCOMPARE(column(9), QStringList({"100.00", "20.00", "120.00"}));
}

void TestSkd::auditRefusedByTheProcedure_data() {
    QTest::addColumn<bool>("batch");
    QTest::newRow("single audit") << false;
    QTest::newRow("batch audit") << true;
}

void TestSkd::auditRefusedByTheProcedure() {
    QFETCH(bool, batch);
    open();
    const QString key = saveReceipt(QStringLiteral("120"));
    // Another session audits the receipt first; this window's list still shows it unaudited.
    auto other = srv->connect();
    QCOMPARE(auditVoucher(*other, QStringLiteral("bs_pr_r5_check"), key, QStringLiteral("别人"),
                          QStringLiteral("2026-01-05")),
             QString());
    ui->clear();
    if (batch) w->N4->trigger();
    else click(w->tbCheck);
    QCOMPARE(ui->boxes.size(), 2);
    QCOMPARE(ui->boxes[1].text, QStringLiteral("单据已审核，不能重复审核！"));
    QCOMPARE(ui->boxes[1].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    // Nothing of the refused audit stays: the receivables' detail balances are unchanged.
    QCOMPARE(db("select auditor from pr_ar_gathering"), QStringLiteral("别人"));
    QCOMPARE(amount("balamny", "pr_ar_ardetail", "pk_recp='AR1'"), QStringLiteral("0.00"));
    QCOMPARE(db("select count(*) from sys_operatelog where operatetype='审核'"), QStringLiteral("0"));
}

QTEST_MAIN(TestSkd)
#include "tst_skd.moc"
