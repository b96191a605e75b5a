// The receipt voucher window against a test server: choosing a partner lists the open
// receivables, typed amounts and totals, saving settlements, deleting, auditing and
// un-auditing with the detail ledger, the discount, the start from the receivable window,
// keyboard and rights, and the guards against quotes, bad amounts and concurrent receipts.

#include "client/common/DataGrid.h"
#include "client/common/StringGrid.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/u_pubtj.h"
#include "client/dialogs/uni_zk.h"
#include "client/receivables/uni_skd.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

const QString kOver = QStringLiteral("付款金额不能大于余额！");

}  // namespace

// The receipt window's tests, each on a fresh database with three open receivables of one customer.
class TestSkd : public QObject, private LedgerWindowFixture<Tfrm_skd_jb, HookUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void choosingPartnerTypingTotalAndSaving();
    void untickedRowAndCancelledLookup();
    void receiptFromTheReceivableWindow();
    void editKeepsAmountAndSettlements();
    void deleteReversesSettlements();
    void auditAndUnauditKeepTheDetailLedger_data();
    void auditAndUnauditKeepTheDetailLedger();
    void auditRefusedByTheProcedure_data();
    void auditRefusedByTheProcedure();
    void discountSurvivesCancel();
    void concurrentReceiptIsRefused();
    void duplicateNumberSlippingPastTheCheckFails();
    void quotesSaveAsTyped();
    void badAmountsAreRefused_data();
    void badAmountsAreRefused();
    void rightsAndKeyboard_data();
    void rightsAndKeyboard();
    void advancedQuery();
    void printAndExport();
    void openListIsExactToTheLastDecimal();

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
    for (const char* k : {"AR1", "AR2", "AR3", "AR4"}) {
        const ResultSet rs = query(*c, QStringLiteral("declare @tmp varchar(200) exec bs_pr_r3_check '%1', '审核员', "
                                                      "'2026-01-05', '2026-01-05 10:00:00', @tmp output  select @tmp")
                                           .arg(QLatin1String(k)));
        QVERIFY(!rs.rows.isEmpty());
        QCOMPARE(rs.rows[0][0].toString().trimmed(), QString());
    }
}










// ---- the main path ------------------------------------------------------------------------------

void TestSkd::choosingPartnerTypingTotalAndSaving() {
    open();
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(!w->tbSave->isEnabled());
    QVERIFY(!w->SpeedButton5->isEnabled());
    click(w->tbNew);
    QVERIFY(w->isEditing());
    QCOMPARE(w->mode(), QStringLiteral("add"));
    QVERIFY(w->Edit1->text().startsWith(QStringLiteral("R5")));
    QCOMPARE(w->Edit8->text(), QStringLiteral("收款员"));
    QVERIFY(w->SpeedButton5->isEnabled() && w->tbSave->isEnabled() && !w->tbNew->isEnabled());

    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("客户甲"));
    QCOMPARE(w->partnerKey(), QStringLiteral("VC1"));
    QCOMPARE(w->sg1->rowCount(), 5);
    QCOMPARE(column(2), QStringList({"YS001", "YS002", "YS003", ""}));
    QCOMPARE(column(0), QStringList({"√", "√", "√", "合计"}));
    QCOMPARE(column(8), QStringList({"100.00", "50.00", "30.00", "180.00"}));
    QCOMPARE(column(9), QStringList({"100.00", "50.00", "30.00", "180.00"}));
    QCOMPARE(column(11), QStringList({"张三", "", "", ""}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("180.00"));

    // A total is spread over the oldest receivables first.
    typeTotal(QStringLiteral("120"));
    QCOMPARE(column(9), QStringList({"100.00", "20.00", "0.00", "120.00"}));
    QCOMPARE(column(0), QStringList({"√", "√", "√", "合计"}));

    // Above the total balance: refused, the grid keeps what the last accepted text gave.
    typeTotal(QStringLiteral("200"));
    QCOMPARE(ui->lastBox()->text, kOver);
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("提示"));
    QCOMPARE(column(9), QStringList({"20.00", "0.00", "0.00", "20.00"}));
    typeTotal(QStringLiteral("120"));
    QCOMPARE(column(9), QStringList({"100.00", "20.00", "0.00", "120.00"}));

    // Saving needs a payment method.
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"付款方式不能为空！"}));
    choosePayment(QStringLiteral("01"));
    QCOMPARE(w->Edit5->text(), QStringLiteral("现金"));
    ui->clear();
    const QString key = w->currentKey();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据成功！"}));
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("询问"));
    QVERIFY(!w->isEditing());

    QCOMPARE(db("select count(*) from pr_gather_ar where pk_gathering='" + key + "'"), QStringLiteral("2"));
    QCOMPARE(amount("mny", "pr_gather_ar", "pk_ar_ar='AR1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("mny", "pr_gather_ar", "pk_ar_ar='AR2'"), QStringLiteral("20.00"));
    QCOMPARE(db("select bizcode from pr_gather_ar where pk_ar_ar='AR1'"), QStringLiteral("B1"));
    QCOMPARE(amount("mny", "pr_ar_gathering", "pk_gathering='" + key + "'"), QStringLiteral("120.00"));
    QCOMPARE(db("select pk_payment||'|'||vccptypecode||'|'||operator||'|'||status from pr_ar_gathering"),
             QStringLiteral("01|R5|收款员|0"));
    for (const char* col : {"balamny", "gatheringmny", "balamnyone", "gatheringmnyone"}) {
        QCOMPARE(amount(QLatin1String(col), "pr_ar_ar", "pk_ar_ar='AR1'"), QStringLiteral("100.00"));
        QCOMPARE(amount(QLatin1String(col), "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("20.00"));
        QCOMPARE(amount(QLatin1String(col), "pr_ar_ar", "pk_ar_ar='AR3'"), QStringLiteral("null"));
    }

    // The saved receipt is listed and shown with its settlements.
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->DBGridEh2->footerText(4), QStringLiteral("120.00"));
    QCOMPARE(column(2), QStringList({"YS001", "YS002", ""}));
    QCOMPARE(column(9), QStringList({"100.00", "20.00", "120.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("120.00"));
    QVERIFY(w->tbEdit->isEnabled() && w->tbCheck->isEnabled() && !w->tbUnCheck->isEnabled());
    QVERIFY(!w->imgCheckEx->isVisible());
}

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

void TestSkd::receiptFromTheReceivableWindow() {
    w = std::make_unique<Tfrm_skd_jb>();
    w->ReceiveFromReceivable(QStringLiteral("客户甲"), QStringLiteral("中餐厅"), QString(), QStringLiteral("VC1"),
                             QStringLiteral("DP1"), QString(), QStringLiteral("AR2"));
    QVERIFY(ReceiptFromReceivable());
    w->show();
    QVERIFY(w->isEditing());
    QCOMPARE(w->mode(), QStringLiteral("add"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("客户甲"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("中餐厅"));
    QCOMPARE(w->deptKey(), QStringLiteral("DP1"));
    QCOMPARE(column(2), QStringList({"YS002", ""}));
    QCOMPARE(column(0), QStringList({"√", "合计"}));
    QCOMPARE(column(9), QStringList({"50.00", "50.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("50.00"));

    // While the flag stands a typed total is not spread, and a receipt whose amount differs from
    // its settlements is not saved; the timer clears the flag.
    choosePayment(QStringLiteral("01"));
    typeTotal(QStringLiteral("10"));
    QCOMPARE(column(9), QStringList({"50.00", "50.00"}));
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"收款金额与本次收款的合计不一致，请重新输入！"}));
    QCOMPARE(db("select count(*) from pr_ar_gathering"), QStringLiteral("0"));
    w->Timer1Timer();
    QVERIFY(!ReceiptFromReceivable());
    typeTotal(QStringLiteral("10"));
    QCOMPARE(column(9), QStringList({"10.00", "10.00"}));

    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("10.00"));
    QCOMPARE(db("select pk_dept||'|'||pk_vc from pr_ar_gathering"), QStringLiteral("DP1|VC1"));

    // A second start: choosing a partner replaces the one receivable with all of them, and clears the flag.
    w.reset();
    w = std::make_unique<Tfrm_skd_jb>();
    w->ReceiveFromReceivable(QStringLiteral("客户甲"), QString(), QString(), QStringLiteral("VC1"), QString(), QString(),
                             QStringLiteral("AR1"));
    w->show();
    QCOMPARE(column(2), QStringList({"YS001", ""}));
    QVERIFY(ReceiptFromReceivable());
    click(w->SpeedButton5);  // closed without a choice
    QVERIFY(!ReceiptFromReceivable());
    QCOMPARE(column(2), QStringList({"YS001", "YS002", "YS003", ""}));
    QCOMPARE(column(9), QStringList({"100.00", "40.00", "30.00", "170.00"}));
    // Closing clears the flag too.
    ReceiptFromReceivable() = true;
    ui->answer(MbYes);
    click(w->tbExit);
    QVERIFY(!ReceiptFromReceivable());
    QVERIFY(!w->isVisible());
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

void TestSkd::deleteReversesSettlements() {
    open();
    const QString first = saveReceipt(QStringLiteral("10"));
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR1'"), QStringLiteral("10.00"));
    const QString second = saveReceipt(QStringLiteral("120"));
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("30.00"));
    QVERIFY(w->cds_fkd->locate(QStringLiteral("PK_GATHERING"), second));
    const QString number = w->Edit1->text();
    QCOMPARE(number, db("select recpcode from pr_ar_gathering where pk_gathering='" + second + "'"));
    ui->clear();
    click(w->tbDelete);
    QCOMPARE(ui->texts(), QStringList({"确认删除该收款单吗？", "删除数据成功！"}));
    QCOMPARE(db("select count(*) from pr_ar_gathering where pk_gathering='" + second + "'"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_gather_ar where pk_gathering='" + second + "'"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_gather_ar where pk_gathering='" + first + "'"), QStringLiteral("1"));
    for (const char* col : {"balamny", "gatheringmny"}) {
        QCOMPARE(amount(QLatin1String(col), "pr_ar_ar", "pk_ar_ar='AR1'"), QStringLiteral("10.00"));
        QCOMPARE(amount(QLatin1String(col), "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("0.00"));
    }
    for (const char* col : {"balamnyone", "gatheringmnyone"}) {
        QCOMPARE(amount(QLatin1String(col), "pr_ar_ar", "pk_ar_ar='AR1'"), QStringLiteral("0.00"));
        QCOMPARE(amount(QLatin1String(col), "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("0.00"));
    }
    QCOMPARE(db("select operatetype||'|'||operatememo||'|'||operatemodulename from sys_operatelog"),
             "删除|删除单据" + number + "|收款单");
    // The receivables are open again for later receipts.
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(column(8), QStringList({"90.00", "50.00", "30.00", "170.00"}));
}

void TestSkd::auditAndUnauditKeepTheDetailLedger_data() {
    QTest::addColumn<bool>("batch");
    QTest::newRow("single audit") << false;
    QTest::newRow("batch audit") << true;
}

void TestSkd::auditAndUnauditKeepTheDetailLedger() {
    QFETCH(bool, batch);
    open();
    const QString key = saveReceipt(QStringLiteral("120"));
    const QString number = w->Edit1->text();
    ui->clear();
    if (batch) {
        w->N4->trigger();
        QCOMPARE(ui->texts(), QStringList({"将对当前所查询出来的未审核的记录进行批量审核，继续吗？"}));
    } else {
        click(w->tbCheck);
        QCOMPARE(ui->texts(), QStringList({"确认审核单据" + number + "吗？"}));
    }
    QCOMPARE(db("select status||'|'||auditor from pr_ar_gathering"), QStringLiteral("2|收款员"));
    QCOMPARE(amount("balamny", "pr_ar_ardetail", "pk_recp='AR1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", "pr_ar_ardetail", "pk_recp='AR2'"), QStringLiteral("20.00"));
    QCOMPARE(amount("balamny", "pr_ar_ardetail", "pk_recp='AR3'"), QStringLiteral("0.00"));
    QCOMPARE(db("select count(*) from pr_ar_ardetail where pk_recp='" + key + "'"), QStringLiteral("1"));
    QVERIFY(w->cds_fkd->locate(QStringLiteral("PK_GATHERING"), key));
    QVERIFY(w->tbUnCheck->isEnabled() && !w->tbCheck->isEnabled() && !w->tbEdit->isEnabled() &&
            !w->tbDelete->isEnabled());
    QVERIFY(!w->imgCheckEx->isHidden());
    QVERIFY(!w->imgCheckEx->pixmap().isNull());  // the built-in stamp
    QVERIFY(!w->imgTitle->pixmap().isNull());
    QCOMPARE(w->Edit9->text(), QStringLiteral("收款员"));

    ui->clear();
    click(w->tbUnCheck);
    QCOMPARE(ui->texts(), QStringList({"你确认弃审吗？"}));
    QCOMPARE(db("select status||'|'||coalesce(auditor,'null') from pr_ar_gathering"), QStringLiteral("0|null"));
    QCOMPARE(amount("balamny", "pr_ar_ardetail", "pk_recp='AR1'"), QStringLiteral("0.00"));
    QCOMPARE(amount("balamny", "pr_ar_ardetail", "pk_recp='AR2'"), QStringLiteral("0.00"));
    QCOMPARE(db("select count(*) from pr_ar_ardetail where pk_recp='" + key + "'"), QStringLiteral("0"));
    QVERIFY(w->imgCheckEx->isHidden());
    QVERIFY(w->tbCheck->isEnabled());
    // pr_ar_ar is untouched by audits.
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR1'"), QStringLiteral("100.00"));
    if (!batch) {
        QCOMPARE(db("select group_concat(operatetype) from (select operatetype from sys_operatelog order by operatedate, "
                    "pk_operatelog) o"),
                 QStringLiteral("审核,弃审"));
    }
}

void TestSkd::auditRefusedByTheProcedure_data() { auditAndUnauditKeepTheDetailLedger_data(); }

void TestSkd::auditRefusedByTheProcedure() {
    QFETCH(bool, batch);
    open();
    const QString key = saveReceipt(QStringLiteral("120"));
    // Another session audits the receipt first; this window's list still shows it unaudited.
    auto other = srv->connect();
    const ResultSet rs = query(*other, "declare @tmp varchar(200) exec bs_pr_r5_check '" + key +
                                           "', '别人', '2026-01-05', '2026-01-05 10:00:00', @tmp output  select @tmp");
    QCOMPARE(rs.rows.value(0).value(0).toString().trimmed(), QString());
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

void TestSkd::discountSurvivesCancel() {
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    clickCell(5, 2);
    ui->onDialog([](QDialog* d) {
        auto* zk = static_cast<Tfrm_zk*>(d);
        zk->edtzk->setText(QStringLiteral("5"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N6->trigger();
    QCOMPARE(ui->texts(), QStringList({"确认进行折扣吗？"}));
    QCOMPARE(amount("discount", "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("5.00"));
    QCOMPARE(amount("discount", "pr_ar_ardetail", "pk_recp='AR2'"), QStringLiteral("5.00"));
    QCOMPARE(column(7), QStringList({"0.00", "5.00", "0.00", "5.00"}));
    QCOMPARE(column(8), QStringList({"100.00", "45.00", "30.00", "175.00"}));
    QCOMPARE(column(9), QStringList({"100.00", "45.00", "30.00", "175.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("175.00"));
    QCOMPARE(db("select operatetype||'|'||operatememo from sys_operatelog"),
             "修改|设置单据" + w->Edit1->text() + "的折扣金额为5");

    // A discount that is not a number is refused before anything is sent.
    ui->onDialog([](QDialog* d) {
        static_cast<Tfrm_zk*>(d)->edtzk->setText(QStringLiteral("5;drop table pr_ar_ar"));
        return int(QDialog::Accepted);
    });
    w->N6->trigger();
    QVERIFY(ui->lastBox()->text.contains(QStringLiteral("不是有效的数字")));
    QCOMPARE(amount("discount", "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("5.00"));

    ui->clear();
    click(w->tbCancel);
    QCOMPARE(ui->texts(), QStringList({"数据未保存，是否取消？"}));
    QVERIFY(!w->isEditing());
    QCOMPARE(amount("discount", "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("5.00"));
    QCOMPARE(db("select count(*) from pr_ar_gathering"), QStringLiteral("0"));
}

// ---- guards ---------------------------------------------------------------------------------------

void TestSkd::concurrentReceiptIsRefused() {
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    typeTotal(QStringLiteral("120"));
    // Another session settles the first receivable in full while this one reads its question.
    ui->hookText = QStringLiteral("确认保存数据吗？");
    ui->hook = [this] {
        auto other = srv->connect();
        QVERIFY(mustCall(*other, QStringLiteral("BeginTrans"), {0}).ok);
        QVERIFY(exec(*other, QStringLiteral("insert into pr_gather_ar (bizcode,recpdate,pk_gathering,pk_ar_ar,mny,id) "
                                            "values('B1','2026-01-09','OTHER','AR1',100,newid())")));
        QVERIFY(exec(*other, QStringLiteral("update pr_ar_ar set balamny=isnull(balamny,0)+100,gatheringmny="
                                            "isnull(gatheringmny,0)+100 where pk_ar_ar='AR1'")));
        QVERIFY(mustCall(*other, QStringLiteral("CommitTrans"), {0}).ok);
    };
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->boxes.size(), 2);
    QVERIFY2(ui->boxes[1].text.contains(QStringLiteral("YS001")), qPrintable(ui->boxes[1].text));
    QVERIFY(w->isEditing());
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("null"));
    QCOMPARE(db("select count(*) from pr_ar_gathering"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_gather_ar"), QStringLiteral("1"));

    // Read again, the rest can be received without exceeding any balance.
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(column(8), QStringList({"50.00", "30.00", "80.00"}));
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR2'"), QStringLiteral("50.00"));
}

void TestSkd::duplicateNumberSlippingPastTheCheckFails() {
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    const QString number = w->Edit1->text();
    ui->hookText = QStringLiteral("确认保存数据吗？");
    ui->hook = [this, number] {
        auto other = srv->connect();
        QVERIFY(exec(*other, "insert into pr_ar_gathering (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,mny,status) "
                             "values('OTHER','0001','" + number + "','R5','VC2',1,0)"));
    };
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据失败！"}));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    QVERIFY(w->isEditing());
    QCOMPARE(db("select count(*) from pr_ar_gathering"), QStringLiteral("1"));
    QCOMPARE(db("select count(*) from pr_gather_ar"), QStringLiteral("0"));
    QCOMPARE(amount("balamny", "pr_ar_ar", "pk_ar_ar='AR1'"), QStringLiteral("null"));

    // The plain duplicate is caught before the transaction.
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"该单据号已经存在，请重新输入！"}));
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("系统提示信息"));
}

void TestSkd::quotesSaveAsTyped() {
    sysInfo().UserName = QStringLiteral("O'Hara");
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    w->Edit1->setText(QStringLiteral("R5'01"));
    QTest::keyClicks(w->Edit6, QStringLiteral("P'1"));
    QTest::keyClicks(w->Edit10, QStringLiteral("it's ok'; --"));
    const QString key = w->currentKey();
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(db("select recpcode||'|'||factrecpcode||'|'||remarks||'|'||operator from pr_ar_gathering"),
             QStringLiteral("R5'01|P'1|it's ok'; --|O'Hara"));
    QCOMPARE(w->Edit10->text(), QStringLiteral("it's ok'; --"));

    // Changed again with quotes, audited by a name with a quote.
    click(w->tbEdit);
    w->Edit6->clear();
    QTest::keyClicks(w->Edit6, QStringLiteral("Q''2"));
    click(w->tbSave);
    QCOMPARE(db("select factrecpcode from pr_ar_gathering"), QStringLiteral("Q''2"));
    click(w->tbCheck);
    QCOMPARE(db("select auditor from pr_ar_gathering where pk_gathering='" + key + "'"), QStringLiteral("O'Hara"));
    QCOMPARE(db("select operatememo from sys_operatelog where operatetype='审核'"), QStringLiteral("审核单据R5'01"));
}

void TestSkd::badAmountsAreRefused_data() {
    QTest::addColumn<int>("row");      // 0: the total box
    QTest::addColumn<QString>("text");
    QTest::newRow("two points in a line") << 1 << "1.2.3";
    QTest::newRow("minus inside a line") << 2 << "5-1";
    QTest::newRow("empty-looking line") << 3 << ".";
    QTest::newRow("two minus signs in the total") << 0 << "--5";
    QTest::newRow("minus inside the total") << 0 << "1-2";
}

void TestSkd::badAmountsAreRefused() {
    QFETCH(int, row);
    QFETCH(QString, text);
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    if (row == 0) {
        typeTotal(text);
        QCOMPARE(w->Edit7->text(), text);
    } else {
        w->sg1->setCells(9, row, text);
        w->Edit7->blockSignals(true);
        w->Edit7->setText(QStringLiteral("180.00"));
        w->Edit7->blockSignals(false);
    }
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->boxes.size(), 1);
    QVERIFY2(ui->boxes[0].text.contains(QStringLiteral("不是有效的数字")), qPrintable(ui->boxes[0].text));
    QVERIFY(w->isEditing());
    QCOMPARE(db("select count(*) from pr_ar_gathering"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_gather_ar"), QStringLiteral("0"));
}

// ---- rights, keys, exit -------------------------------------------------------------------------

void TestSkd::rightsAndKeyboard_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("visible");  // letters of New, Edit, Delete, Audit, Un-audit shown
    QTest::newRow("all") << "ARAP" << "WQMH" << "ABCFG";
    QTest::newRow("first family") << "ARAP" << "&70300515A&70300515C&M5600115B" << "AC";
    QTest::newRow("second family") << "qrdl_mkvprs" << "&70300515A&M5600115B&M5600115G" << "BG";
    QTest::newRow("none") << "ARAP" << "&70300515" << "";
}

void TestSkd::rightsAndKeyboard() {
    QFETCH(QString, product);
    QFETCH(QString, rights);
    QFETCH(QString, visible);
    sysInfo().ProductCode = product;
    sysInfo().RightList = rights;
    open();
    const QVector<QPair<QChar, QToolButton*>> buttons = {
        {'A', w->tbNew}, {'B', w->tbEdit}, {'C', w->tbDelete}, {'F', w->tbCheck}, {'G', w->tbUnCheck}};
    for (const auto& b : buttons) QCOMPARE(!b.second->isHidden(), visible.contains(b.first));
    QVERIFY(w->tbRefresh->isHidden());
    QVERIFY(w->isCompany->isHidden());

    // Ctrl+N runs New only when its button is there.
    QTest::keyClick(w->DBGridEh2, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->isEditing(), visible.contains('A'));
    if (!w->isEditing()) return;
    // Enter in the bill number moves on to the amount; keys in the lookup boxes are refused.
    QTest::keyClicks(w->Edit2, QStringLiteral("x"));
    QCOMPARE(w->Edit2->text(), QString());
    choosePartner(QStringLiteral("VC2"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("客户乙"));
    QTest::keyClick(w->Edit2, Qt::Key_Delete);
    QCOMPARE(w->Edit2->text(), QString());
    QCOMPARE(w->partnerKey(), QString());
    ui->clear();
    QTest::keyClicks(w->Edit7, QStringLiteral("a"));
    QCOMPARE(ui->beeps, 1);
    // Ctrl+U cancels.
    QTest::keyClick(w->Edit10, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("数据未保存，是否取消？"));
    QVERIFY(!w->isEditing());
}

void TestSkd::advancedQuery() {
    open();
    saveReceipt(QStringLiteral("120"));
    saveReceipt(QStringLiteral("30"));
    QCOMPARE(w->cds_fkd->recordCount(), 2);
    // The second receipt gets a remark with a quote.
    click(w->tbEdit);
    QTest::keyClicks(w->Edit10, QStringLiteral("it's"));
    click(w->tbSave);
    QCOMPARE(db("select count(*) from pr_ar_gathering where remarks='it''s'"), QStringLiteral("1"));
    using Row = QStringList;  // left bracket, field, operator, value, right bracket, connector
    auto query = [this](const QVector<Row>& rows) {
        ui->onDialog([rows](QDialog* d) {
            auto* t = static_cast<Tw_pubtj*>(d);
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < 6; ++c) t->SetCells(c, r + 1, rows[r][c]);
            return int(QDialog::Accepted);
        });
        ui->clear();
        w->N1->trigger();
    };
    query({{"", "收款金额", ">", "100", "", "AND "}});
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit7->text(), QStringLiteral("120.00"));
    // Mixed connectors are bracketed behind one "and"; a quote in a value stays a value.
    query({{"(", "收款金额", "<", "50", "", "OR  "}, {"", "备注", "=", "it's", ")", "AND "}});
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit7->text(), QStringLiteral("30.00"));
    // A value that is not a number where one is compared is refused with the window's message.
    query({{"", "收款金额", ">", "1;delete pr_ar_gathering", "", "AND "}});
    QCOMPARE(ui->texts(), QStringList({"条件设置有误，请重新设置条件！"}));
    QCOMPARE(db("select count(*) from pr_ar_gathering"), QStringLiteral("2"));
}

void TestSkd::printAndExport() {
    QTemporaryDir host;
    qputenv("ARAP_HOST_DIR", host.path().toLocal8Bit());
    open();
    // An empty list exports nothing.
    w->EXCEL1->trigger();
    QCOMPARE(ui->texts(), QStringList({"没有可以操作的数据记录！"}));
    saveReceipt(QStringLiteral("120"));

    // Without the template nothing is printed and nothing is said.
    ui->clear();
    w->N3->trigger();
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(ui->printed.isEmpty());
    QVERIFY(QDir().mkpath(host.filePath(QStringLiteral("report/RTM"))));
    QVERIFY(QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/RTM_R5.rtm"),
                        host.filePath(QStringLiteral("report/RTM/RTM_R5.rtm"))));
    w->N2->trigger();
    QVERIFY2(ui->boxes.isEmpty(), qPrintable(ui->texts().join('|')));
    QCOMPARE(ui->printed.size(), 1);
    QVERIFY(ui->printed[0].preview);

    const QString file = host.filePath(QStringLiteral("list"));
    ui->answerSaveFile(file, QStringLiteral("Comma Separated Values (*.csv)"));
    ui->clear();
    w->EXCEL1->trigger();
    QVERIFY(QFile::exists(file + QStringLiteral(".csv")));
    QFile f(file + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral("120.00")) && text.contains(QStringLiteral("客户甲")), qPrintable(text));
    qunsetenv("ARAP_HOST_DIR");
}

// Open receivables with amounts of up to four decimals, settled in part and discounted: the list
// offers exactly those with something left, a ten-thousandth included (0.30 settled by 0.10
// with a discount of 0.20 is not offered), with their exact balances.
void TestSkd::openListIsExactToTheLastDecimal() {
    const QStringList open = seedFractionalVouchers(QStringLiteral("pr_ar_ar"), QStringLiteral("C"));
    QCOMPARE(open.size(), 6);
    this->open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC3"));
    QCOMPARE(listedBalances(2, 8), open);
    QCOMPARE(column(8).last(), QStringLiteral("0.22"));  // 0.0001 * 5 + 0.22
    QCOMPARE(w->Edit7->text(), QStringLiteral("0.22"));
}

QTEST_MAIN(TestSkd)
#include "tst_skd.moc"
