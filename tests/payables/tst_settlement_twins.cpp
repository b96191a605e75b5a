// The receipt and payment windows share their code: one list of cases run against both, each case
// once per window, checking what the window shows and what the database holds.

#include "client/common/DataGrid.h"
#include "client/common/StringGrid.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/dialogs/uni_zk.h"
#include "client/payables/uni_fkd.h"
#include "client/receivables/uni_skd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// What tells the receipt window's tables from the payment window's.
struct Twin {
    const char* bills;         // the bills settled
    const char* billType;      // their type code
    const char* billAudit;     // their audit procedure
    const char* vouchers;      // the receipts or payments
    const char* voucherAudit;  // their audit procedure
    const char* settlements;   // settlement rows
    const char* settledKey;    // its column of the bill's key
    const char* detail;        // the bills' detail ledger
    const char* printFile;     // the shipped template
};
const Twin kReceipt{"pr_ar_ar", "R3", "bs_pr_r3_check", "pr_ar_gathering", "bs_pr_r5_check",
                    "pr_gather_ar", "pk_ar_ar", "pr_ar_ardetail", "RTM_R5.rtm"};
const Twin kPayment{"pr_ap_ap", "R4", "bs_pr_r4_check", "pr_ap_gathering", "bs_pr_r6_check",
                    "pr_gather_ap", "pk_ap_ap", "pr_ap_apdetail", "RTM_R6.rtm"};

}  // namespace

class TestSettlementTwins : public QObject, private LedgerWindowFixture<TSettlementVoucherForm, RacingUi> {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void subCentBalancesAreSettledWhole_data();
    void subCentBalancesAreSettledWhole();
    void proposalAndRefusalUseTheSameBalances_data() { twins(); }
    void proposalAndRefusalUseTheSameBalances();
    void amountsWithMoreDecimalsThanMoneyDecimals_data() { twins(); }
    void amountsWithMoreDecimalsThanMoneyDecimals();
    void aFailedAuditIsNeverReportedAsSuccess_data() { twins(); }
    void aFailedAuditIsNeverReportedAsSuccess();
    void unauditTakesTheSettlementsBackOnce_data() { twins(); }
    void unauditTakesTheSettlementsBackOnce();
    void changingAVoucherAuditedMeanwhileIsRefused_data() { twins(); }
    void changingAVoucherAuditedMeanwhileIsRefused();
    void aLookupThatCannotLoadSaysWhy_data();
    void aLookupThatCannotLoadSaysWhy();
    void keysBelongToAnOpenMenu_data() { twins(); }
    void keysBelongToAnOpenMenu();
    void emptyListShowsAnEmptyVoucher_data() { twins(); }
    void emptyListShowsAnEmptyVoucher();
    void auditStampSitsWhereTheTitleSays_data() { twins(); }
    void auditStampSitsWhereTheTitleSays();
    void voucherNumbersShownWhole_data() { twins(); }
    void voucherNumbersShownWhole();
    void textBoxesHoldNoMoreThanTheirColumns_data() { twins(); }
    void textBoxesHoldNoMoreThanTheirColumns();
    void printingWithoutAVoucherIsRefused_data() { twins(); }
    void printingWithoutAVoucherIsRefused();
    void exitWhileEditingAsks_data() { twins(); }
    void exitWhileEditingAsks();
    void queryBarSelectsByDateKindAndAudit_data();
    void queryBarSelectsByDateKindAndAudit();

private:
    void twins();
    const Twin& twin() const { return m_receipt ? kReceipt : kPayment; }
    void openTwin();
    // One bill of a partner, audited (so it can be settled).
    void openBill(const QString& key, const QString& number, const QString& mny, const QString& partner,
                  const QString& discount = QStringLiteral("null"));
    QString four(const QString& column, const QString& table, const QString& where) {
        return db(QStringLiteral("select printf('%.4f', %1) from %2 where %3").arg(column, table, where));
    }

    bool m_receipt = true;
    QTemporaryDir hostDir;
};

void TestSettlementTwins::initTestCase() {
    QVERIFY(hostDir.isValid());
    qputenv("ARAP_HOST_DIR", hostDir.path().toUtf8());
}

void TestSettlementTwins::init() {
    // Every case runs once per window; its data tag begins with the window's kind.
    m_receipt = QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("receipt"));
    startServer(true);
    logIn(QStringLiteral("出纳员"), QStringLiteral("ARAP"));
    loginContext().MoneyDecimals = 2;
    backspaceForEmptyTotal = true;
    ReceiptFromReceivable() = false;
    PayFromPayable() = false;
    sql(QStringLiteral("insert into bd_vctype (pk_vctype,pk_corp,vctypecode,vctypename,sealflag) values "
                       "('VT1','0001','01','往来单位','N')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype,vcflag,sealflag) values "
                       "('VC1','0001','001','往来甲','VT1','C','N'),('VC3','0001','003','往来丙','VT1','C','N')"));
    sql(QStringLiteral("insert into bd_payment (pk_corp,paymentcode,paymentname,paymenttype,sealflag) values "
                       "('0001','01','现金',0,'N')"));
    QDir(hostDir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(hostDir.path()));
}

void TestSettlementTwins::cleanup() {
    stopSession();
    ReceiptFromReceivable() = false;
    PayFromPayable() = false;
}

void TestSettlementTwins::twins() {
    QTest::addColumn<bool>("receipt");
    QTest::newRow("receipt") << true;
    QTest::newRow("payment") << false;
}

void TestSettlementTwins::openTwin() {
    if (m_receipt) w.reset(new Tfrm_skd_jb);
    else w.reset(new Tfrm_fkd_jb);
    w->show();
}

void TestSettlementTwins::openBill(const QString& key, const QString& number, const QString& mny,
                                   const QString& partner, const QString& discount) {
    sql(QStringLiteral("insert into %1 (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,recpdate,mny,status,discount) "
                       "values('%2','0001','%3','%4','%5','2026-01-01',%6,0,%7)")
            .arg(QLatin1String(twin().bills), key, number, QLatin1String(twin().billType), partner, mny, discount));
    const ResultSet rs = rows(QStringLiteral("declare @tmp varchar(200) exec %1 '%2', '审核员', '2026-01-05', "
                                             "'2026-01-05 10:00:00', @tmp output  select @tmp")
                                  .arg(QLatin1String(twin().billAudit), key));
    QVERIFY(!rs.rows.isEmpty());
    QCOMPARE(rs.rows[0][0].toString().trimmed(), QString());
}

// ---- amounts ------------------------------------------------------------------------------------

void TestSettlementTwins::subCentBalancesAreSettledWhole_data() {
    QTest::addColumn<QString>("mny");
    QTest::addColumn<QString>("discount");      // stored before
    QTest::addColumn<QString>("gridDiscount");  // set in the grid while entering ("": none)
    QTest::addColumn<QString>("shown");         // the balance the grid shows
    QTest::addColumn<QString>("settled");       // what the save settles, four decimals
    for (bool r : {true, false}) {
        const char* kind = r ? "receipt" : "payment";
        QTest::addRow("%s, 12.345 open", kind) << "12.345" << "null" << "" << "12.35" << "12.3450";
        QTest::addRow("%s, discount 0.125 stored", kind) << "100" << "0.125" << "" << "99.88" << "99.8750";
        QTest::addRow("%s, grid discount on 12.345", kind) << "12.345" << "null" << "2" << "10.35" << "10.3450";
        QTest::addRow("%s, whole cents", kind) << "40.5" << "0.5" << "" << "40.00" << "40.0000";
    }
}

void TestSettlementTwins::subCentBalancesAreSettledWhole() {
    QFETCH(QString, mny);
    QFETCH(QString, discount);
    QFETCH(QString, gridDiscount);
    QFETCH(QString, shown);
    QFETCH(QString, settled);
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), mny, QStringLiteral("VC1"), discount);
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    if (!gridDiscount.isEmpty()) {
        clickCell(5, 1);
        ui->onDialog([gridDiscount](QDialog* d) {
            static_cast<Tfrm_zk*>(d)->edtzk->setText(gridDiscount);
            return int(QDialog::Accepted);
        });
        w->N6->trigger();
    }
    QCOMPARE(column(8).value(0), shown);
    QCOMPARE(column(9).value(0), shown);
    const QString key = w->currentKey();
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据成功！"}));
    // The bill is settled to its last ten-thousandth and no longer open.
    QCOMPARE(four(QStringLiteral("balamny"), QLatin1String(twin().bills), QStringLiteral("pk_ar_ar='B1'")), settled);
    QCOMPARE(four(QStringLiteral("mny"), QLatin1String(twin().settlements),
                  QStringLiteral("%1='B1'").arg(QLatin1String(twin().settledKey))),
             settled);
    QCOMPARE(four(QStringLiteral("mny"), QLatin1String(twin().vouchers), QStringLiteral("pk_gathering='%1'").arg(key)),
             settled);
    QCOMPARE(four(QStringLiteral("mny-balamny-ifnull(discount,0)"), QLatin1String(twin().bills),
                  QStringLiteral("pk_ar_ar='B1'")),
             QStringLiteral("0.0000"));
}

void TestSettlementTwins::proposalAndRefusalUseTheSameBalances() {
    // A negative bill (a credit) with a discount between two ordinary ones.
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("30000"), QStringLiteral("VC1"));
    openBill(QStringLiteral("B2"), QStringLiteral("YS902"), QStringLiteral("-8000"), QStringLiteral("VC1"),
             QStringLiteral("600"));
    openBill(QStringLiteral("B3"), QStringLiteral("YS903"), QStringLiteral("2000"), QStringLiteral("VC1"));
    sql(QStringLiteral("update %1 set recpdate='2026-01-0'+substring(pk_ar_ar,2,1)").arg(QLatin1String(twin().bills)));
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    QCOMPARE(column(8), QStringList({"30000.00", "-8600.00", "2000.00", "23400.00"}));
    // The credit left out, the two bills settled in full: the window proposes 32000.
    clickCell(0, 2);
    for (int row : {1, 3}) {
        if (w->sg1->isRowMarked(row)) clickCell(0, row);
        clickCell(0, row);
    }
    QCOMPARE(column(0), QStringList({"√", "", "√", "合计"}));
    QCOMPARE(column(9), QStringList({"30000.00", "0.00", "2000.00", "32000.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("32000.00"));
    // What it proposes it saves: the credit it leaves out does not count against it.
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据成功！"}));
    QCOMPARE(amount(QStringLiteral("mny"), QLatin1String(twin().vouchers), QStringLiteral("1=1")),
             QStringLiteral("32000.00"));
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().bills), QStringLiteral("pk_ar_ar='B1'")),
             QStringLiteral("30000.00"));
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().bills), QStringLiteral("pk_ar_ar='B2'")),
             QStringLiteral("null"));
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().bills), QStringLiteral("pk_ar_ar='B3'")),
             QStringLiteral("2000.00"));
}

void TestSettlementTwins::amountsWithMoreDecimalsThanMoneyDecimals() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    typeTotal(QStringLiteral("10.005"));
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->boxes.size(), 1);
    QVERIFY2(ui->boxes[0].text.contains(QStringLiteral("小数位数")), qPrintable(ui->boxes[0].text));
    QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().vouchers), QStringLiteral("0"));
    QVERIFY(w->isEditing());
    // A discount with more decimals is refused the same way, before anything is written.
    clickCell(5, 1);
    ui->onDialog([](QDialog* d) {
        static_cast<Tfrm_zk*>(d)->edtzk->setText(QStringLiteral("0.125"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N6->trigger();
    QVERIFY2(ui->lastBox() && ui->lastBox()->text.contains(QStringLiteral("小数位数")), qPrintable(ui->texts().join('|')));
    QCOMPARE(amount(QStringLiteral("discount"), QLatin1String(twin().bills), QStringLiteral("pk_ar_ar='B1'")),
             QStringLiteral("null"));
}

// ---- others acting meanwhile ------------------------------------------------------------------------

void TestSettlementTwins::aFailedAuditIsNeverReportedAsSuccess() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    const QString key = saveVoucher(QStringLiteral("60"));
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // The database refuses the audit's detail update without any text.
    srv->direct()->execute(QStringLiteral("create trigger refuse_detail before update on %1 begin "
                                          "select raise(abort, ''); end")
                               .arg(QLatin1String(twin().detail)));
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second finds no transaction left open
        ui->clear();
        click(w->tbCheck);
        QCOMPARE(ui->boxes.size(), 2);
        QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
        QVERIFY(!ui->boxes[1].text.trimmed().isEmpty());
        QVERIFY(w->cds_fkd->asInteger("STATUS") != 2);
        QVERIFY(w->imgCheckEx->isHidden());
    }
    QCOMPARE(db(QStringLiteral("select ifnull(status,0) from %1 where pk_gathering='%2'")
                    .arg(QLatin1String(twin().vouchers), key)),
             QStringLiteral("0"));
    QCOMPARE(db("select count(*) from sys_operatelog where operatetype='审核'"), QStringLiteral("0"));
}

void TestSettlementTwins::unauditTakesTheSettlementsBackOnce() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    const QString key = saveVoucher(QStringLiteral("60"));
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    click(w->tbCheck);
    QCOMPARE(db(QStringLiteral("select status from %1").arg(QLatin1String(twin().vouchers))), QStringLiteral("2"));
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().detail), QStringLiteral("pk_recp='B1'")),
             QStringLiteral("60.00"));
    // Another user un-audits it while this one reads the question.
    ui->when = QStringLiteral("你确认弃审吗？");
    ui->action = [this, key] {
        auto other = srv->connect();
        QVERIFY(mustCall(*other, QStringLiteral("BeginTrans"), {0}).ok);
        QVERIFY(exec(*other, QStringLiteral("update %1 set Status=0,Auditor=null,auditorDate=null where pk_gathering='%2'")
                                 .arg(QLatin1String(twin().vouchers), key)));
        QVERIFY(exec(*other, QStringLiteral("update %1 set balamny=isnull(balamny,0)-(60) where pk_recp='B1'")
                                 .arg(QLatin1String(twin().detail))));
        QVERIFY(mustCall(*other, QStringLiteral("CommitTrans"), {0}).ok);
    };
    ui->clear();
    click(w->tbUnCheck);
    QCOMPARE(ui->texts(), QStringList({"你确认弃审吗？", "弃审单据失败！"}));
    // Taken back once only.
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().detail), QStringLiteral("pk_recp='B1'")),
             QStringLiteral("0.00"));
    QCOMPARE(db("select count(*) from sys_operatelog where operatetype='弃审'"), QStringLiteral("0"));
}

void TestSettlementTwins::changingAVoucherAuditedMeanwhileIsRefused() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    const QString key = saveVoucher(QStringLiteral("60"));
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    click(w->tbEdit);
    QCOMPARE(w->mode(), QStringLiteral("mod"));
    w->Edit10->insert(QStringLiteral("改了"));
    ui->when = QStringLiteral("确认保存数据吗？");
    ui->action = [this, key] {
        auto other = srv->connect();
        const ResultSet rs = query(*other, QStringLiteral("declare @tmp varchar(200) exec %1 '%2', '别人', '2026-01-05', "
                                                          "'2026-01-05 10:00:00', @tmp output  select @tmp")
                                               .arg(QLatin1String(twin().voucherAudit), key));
        QCOMPARE(rs.rows.value(0).value(0).toString().trimmed(), QString());
    };
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据失败！"}));
    QVERIFY(w->isEditing());
    QCOMPARE(db(QStringLiteral("select ifnull(remarks,'') from %1").arg(QLatin1String(twin().vouchers))), QString());
    QCOMPARE(db(QStringLiteral("select auditor from %1").arg(QLatin1String(twin().vouchers))), QStringLiteral("别人"));
}

// ---- lookups and keys ---------------------------------------------------------------------------------

void TestSettlementTwins::aLookupThatCannotLoadSaysWhy_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("refName");
    for (bool r : {true, false}) {
        const char* kind = r ? "receipt" : "payment";
        QTest::addRow("%s, partner", kind) << "SpeedButton5" << "业务伙伴";
        QTest::addRow("%s, department", kind) << "SpeedButton1" << "部门档案";
        QTest::addRow("%s, employee", kind) << "SpeedButton2" << "员工档案";
        QTest::addRow("%s, payment method", kind) << "SpeedButton3" << "付款方式";
    }
}

void TestSettlementTwins::aLookupThatCannotLoadSaysWhy() {
    QFETCH(QString, button);
    QFETCH(QString, refName);
    sql(QStringLiteral("delete from ref_column where refname='%1'").arg(refName));
    openTwin();
    click(w->tbNew);
    ui->clear();
    ui->dialogsShown = 0;
    click(w->findChild<QToolButton*>(button));
    QCOMPARE(ui->dialogsShown, 0);
    QVERIFY(!ui->boxes.isEmpty());
    QVERIFY2(ui->boxes[0].text.contains(refName), qPrintable(ui->texts().join('|')));
    QVERIFY(w->isEditing());
}

void TestSettlementTwins::keysBelongToAnOpenMenu() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    saveVoucher(QStringLiteral("60"));
    QMenu* menu = w->PopupMenu1;
    menu->popup(w->DBGridEh2->mapToGlobal(QPoint(20, 20)));
    QTRY_VERIFY(menu->isVisible());
    ui->clear();
    QTest::keyClick(menu, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(!w->isEditing());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(w->isVisible());
    QVERIFY(ui->boxes.isEmpty());
    QTest::keyClick(w->DBGridEh2, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w->isEditing());
}

// ---- what the window shows ------------------------------------------------------------------------

void TestSettlementTwins::emptyListShowsAnEmptyVoucher() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    saveVoucher(QStringLiteral("60"));
    click(w->tbCheck);
    QVERIFY(!w->Edit1->text().isEmpty());
    QCOMPARE(column(9).value(0), QStringLiteral("60.00"));
    QVERIFY(!w->imgCheckEx->isHidden());
    w->sdate->setDate(QDate(2001, 1, 1));
    w->edate->setDate(QDate(2001, 1, 2));
    click(w->tbFind);
    QCOMPARE(w->cds_fkd->recordCount(), 0);
    for (QLineEdit* box : {w->Edit1, w->Edit2, w->Edit5, w->Edit6, w->Edit7, w->Edit8, w->Edit9, w->Edit10})
        QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName() + QStringLiteral(": ") + box->text()));
    QVERIFY(w->partnerKey().isEmpty());
    QCOMPARE(w->sg1->rowCount(), 2);
    QCOMPARE(column(9), QStringList{QString()});
    QVERIFY(w->imgCheckEx->isHidden());
    QVERIFY(!w->tbUnCheck->isEnabled() && !w->tbEdit->isEnabled());
}

void TestSettlementTwins::auditStampSitsWhereTheTitleSays() {
    openTwin();
    auto placedRight = [this] { return w->imgCheckEx->x() == w->imgTitle->width() - 100; };
    QTRY_VERIFY(placedRight());
    w->resize(w->width() + 120, w->height());
    QTRY_VERIFY(placedRight());
    w->imgCheckEx->move(3, 3);
    w->grab();  // paints the window
    QVERIFY(placedRight());
}

void TestSettlementTwins::voucherNumbersShownWhole() {
    openBill(QStringLiteral("B1"), QStringLiteral("R4202612130000000001"), QStringLiteral("100"), QStringLiteral("VC1"));
    openBill(QStringLiteral("B2"), QStringLiteral("R4202612130000000002"), QStringLiteral("50"), QStringLiteral("VC1"));
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    StringGrid* g = w->sg1;
    for (int r = 1; r < g->rowCount() - 1; ++r) {
        const QString number = g->cells(2, r);
        QVERIFY(number.startsWith(QStringLiteral("R42026121300")));
        QVERIFY2(g->colWidth(2) >= g->textWidth(number), qPrintable(QString::number(g->colWidth(2))));
    }
    // Too narrow a column keeps both ends of a number, so two numbers never look alike.
    QCOMPARE(g->textElideMode(), Qt::ElideMiddle);
    // The list of saved vouchers shows its numbers whole too.
    choosePayment(QStringLiteral("01"));
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCoreApplication::processEvents();
    DataGrid* list = w->DBGridEh2;
    const int c = list->columnOfField(QStringLiteral("RECPCODE"));
    QVERIFY(list->columnWidth(list->modelColumn(c)) >= list->fontMetrics().horizontalAdvance(list->cellText(0, c)));
}

void TestSettlementTwins::textBoxesHoldNoMoreThanTheirColumns() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    QTest::keyClicks(w->Edit6, QString(63, QLatin1Char('9')));
    QTest::keyClicks(w->Edit10, QString(300, QLatin1Char('x')));
    QCOMPARE(w->Edit6->text().size(), 30);    // factrecpcode varchar(30)
    QCOMPARE(w->Edit10->text().size(), 255);  // remarks varchar(255)
    QCOMPARE(w->Edit1->maxLength(), 30);      // recpcode varchar(30)
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(db(QStringLiteral("select length(factrecpcode) from ") + twin().vouchers), QStringLiteral("30"));
    QCOMPARE(db(QStringLiteral("select length(remarks) from ") + twin().vouchers), QStringLiteral("255"));
}

void TestSettlementTwins::printingWithoutAVoucherIsRefused() {
    QVERIFY(QDir().mkpath(hostDir.filePath(QStringLiteral("report/RTM"))));
    QVERIFY(QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/") + QLatin1String(twin().printFile),
                        hostDir.filePath(QStringLiteral("report/RTM/") + QLatin1String(twin().printFile))));
    openTwin();
    QCOMPARE(w->cds_fkd->recordCount(), 0);
    for (QAction* a : {w->N3, w->N2}) {
        ui->clear();
        a->trigger();
        QCOMPARE(ui->texts(), QStringList{QStringLiteral("没有可以打印的单据！")});
        QVERIFY(ui->printed.isEmpty());
    }
}

// ---- the query bar --------------------------------------------------------------------------------

void TestSettlementTwins::queryBarSelectsByDateKindAndAudit_data() {
    QTest::addColumn<QString>("dateKind");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<QStringList>("numbers");
    // V1: dated 01-10, made 01-11, audited 01-12. V2: dated 01-15, made 01-11, not audited.
    // The range is 01-10 .. 01-12.
    for (bool r : {true, false}) {
        const char* kind = r ? "receipt" : "payment";
        QTest::addRow("%s, voucher date, all", kind) << "单据日期" << "全部单据" << QStringList{"V1"};
        QTest::addRow("%s, made, all", kind) << "制单日期" << "全部单据" << QStringList{"V1", "V2"};
        QTest::addRow("%s, made, audited", kind) << "制单日期" << "已审核单据" << QStringList{"V1"};
        QTest::addRow("%s, made, not audited", kind) << "制单日期" << "未审核单据" << QStringList{"V2"};
        QTest::addRow("%s, audited, all", kind) << "审核日期" << "全部单据" << QStringList{"V1"};
    }
}

void TestSettlementTwins::queryBarSelectsByDateKindAndAudit() {
    QFETCH(QString, dateKind);
    QFETCH(QString, audit);
    QFETCH(QStringList, numbers);
    sql(QStringLiteral("insert into %1 (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,recpdate,mny,operatordate,"
                       "status,auditor,auditordate) values "
                       "('G1','0001','V1','X','VC1','2026-01-10',10,'2026-01-11',2,'审核员','2026-01-12'),"
                       "('G2','0001','V2','X','VC1','2026-01-15',20,'2026-01-11',0,null,null)")
            .arg(QLatin1String(twin().vouchers)));
    openTwin();
    w->ComboBox1->setCurrentText(dateKind);
    QCOMPARE(w->ComboBox1->currentText(), dateKind);
    w->cb_isaudit->setCurrentText(audit);
    w->sdate->setDate(QDate(2026, 1, 10));
    w->edate->setDate(QDate(2026, 1, 12));
    click(w->tbFind);
    QStringList shown;
    for (int r = 0; r < w->cds_fkd->recordCount(); ++r)
        shown << w->cds_fkd->recordString(w->cds_fkd->recordAt(r), "RECPCODE");
    QCOMPARE(shown, numbers);
}

void TestSettlementTwins::exitWhileEditingAsks() {
    openTwin();
    click(w->tbNew);
    ui->answer(MbNo);
    QTest::keyClick(w->Edit10, Qt::Key_Escape);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("数据未保存，是否退出？"));
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("询问"));
    QVERIFY(w->isVisible());
    ui->answer(MbYes);
    click(w->tbExit);
    QVERIFY(!w->isVisible());
}

QTEST_MAIN(TestSettlementTwins)
#include "tst_settlement_twins.moc"
