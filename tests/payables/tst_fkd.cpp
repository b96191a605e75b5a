// The payment voucher window against a test server: choosing a supplier lists the open payables,
// a typed total is spread over them, saving writes settlements, deleting reverses them, auditing
// and un-auditing (single and batch) keep the detail ledger, the discount, the start from the
// payable window with its timer, and the guards against quotes, bad amounts, duplicate numbers
// and concurrent payments.

#include "client/common/DataGrid.h"
#include "client/common/StringGrid.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/u_pubtj.h"
#include "client/dialogs/uni_zk.h"
#include "client/payables/uni_fkd.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

// The payment window's tests, each on a fresh database with three audited payables of 100 of one
// supplier and one of another.
class TestFkd : public QObject, private LedgerWindowFixture<Tfrm_fkd_jb, HookUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void typedTotalIsSpread_data();
    void typedTotalIsSpread();
    void savingWritesSettlements();
    void rowPaidBeyondItsBalanceAndCancelledLookup();
    void payingOnePayable();
    void deleteRestoresPayablesUnauditDoesNot();
    void auditAndUnauditKeepTheDetailLedger_data();
    void auditAndUnauditKeepTheDetailLedger();
    void discountSurvivesCancel();
    void amountCellNotANumberFailsTheSave_data();
    void amountCellNotANumberFailsTheSave();
    void concurrentPaymentNeverOverSettles();
    void duplicateNumberRefusedByTheDatabase();
    void quotesSaveAsTyped();
    void rightsAndKeyboard_data();
    void rightsAndKeyboard();
    void advancedQuery();
    void printAndExport();
    void openListIsExactToTheLastDecimal();

private:
    void seed();
    // Types into a cell of the settlement grid and leaves its editor open; answers the editor.
    QLineEdit* typeInCell(int col, int row, const QString& text);
    // New payment to supplier VC1 with payment method 01, total typed, saved; answers its key.
    QString savePayment(const QString& total) { return saveVoucher(total); }
};

void TestFkd::init() {
    startServer(false);
    logIn(QStringLiteral("付款员"), QStringLiteral("ARAP"));
    backspaceForEmptyTotal = true;
    PayFromPayable() = false;
    seed();
}

void TestFkd::cleanup() {
    stopSession();
    PayFromPayable() = false;
}

void TestFkd::seed() {
    auto c = srv->connect();
    const QStringList sql = {
        QStringLiteral("insert into bd_vctype (pk_vctype,pk_corp,vctypecode,vctypename,sealflag) values "
                       "('VT1','0001','01','供应商','N')"),
        QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype,vcflag,sealflag) values "
                       "('VC1','0001','001','供应商甲','VT1','V','N'),('VC2','0001','002','供应商乙','VT1','V','N')"),
        QStringLiteral("insert into bd_payment (pk_corp,paymentcode,paymentname,paymenttype,sealflag) values "
                       "('0001','01','现金',0,'N'),('0001','02','预付',2,'N')"),
        QStringLiteral("insert into pr_ap_ap (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,recpdate,mny,status) values "
                       "('AP1','0001','YF001','R4','VC1','2026-01-01',100,0),"
                       "('AP2','0001','YF002','R4','VC1','2026-01-02',100,0),"
                       "('AP3','0001','YF003','R4','VC1','2026-01-03',100,0),"
                       "('AP4','0001','YF004','R4','VC2','2026-01-01',70,0)"),
    };
    for (const QString& s : sql) QVERIFY2(exec(*c, s), qPrintable(s));
    for (const char* k : {"AP1", "AP2", "AP3", "AP4"}) {
        const ResultSet rs = query(*c, QStringLiteral("declare @tmp varchar(200) exec bs_pr_r4_check '%1', '审核员', "
                                                      "'2026-01-05', '2026-01-05 10:00:00', @tmp output  select @tmp")
                                           .arg(QLatin1String(k)));
        QVERIFY(!rs.rows.isEmpty());
        QCOMPARE(rs.rows[0][0].toString().trimmed(), QString());
    }
}








QLineEdit* TestFkd::typeInCell(int col, int row, const QString& text) {
    w->sg1->setCurrentCell(col, row);
    QTest::keyClicks(w->sg1, text.left(1));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : w->sg1->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    if (editor) QTest::keyClicks(editor, text.mid(1));
    return editor;
}



// ---- spreading and saving -------------------------------------------------------------------------

void TestFkd::typedTotalIsSpread_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("amounts");  // 本次付款 of the three rows and the totals row
    QTest::addColumn<QString>("marks");        // column 0 of the three rows
    QTest::addColumn<QString>("box");          // the message shown, empty for none
    const QStringList zero{"0.00", "0.00", "0.00", "0.00"};
    QTest::newRow("150 over three of 100") << "150" << QStringList{"100.00", "50.00", "0.00", "150.00"} << "√√√" << "";
    QTest::newRow("the whole balance") << "300" << QStringList{"100.00", "100.00", "100.00", "300.00"} << "√√√" << "";
    QTest::newRow("inside the first") << "0.5" << QStringList{"0.50", "0.00", "0.00", "0.50"} << "√√√" << "";
    // 301 is refused while its last digit is typed: the grid keeps what "30" gave.
    QTest::newRow("301 above the balance") << "301" << QStringList{"30.00", "0.00", "0.00", "30.00"} << "√√√" << kOver;
    // Not a number: every amount is 0 and the marks stay as they were.
    QTest::newRow("erased") << "" << zero << "√ √" << "";
    QTest::newRow("a lone minus") << "-" << zero << "√ √" << "";
}

void TestFkd::typedTotalIsSpread() {
    QFETCH(QString, typed);
    QFETCH(QStringList, amounts);
    QFETCH(QString, marks);
    QFETCH(QString, box);
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(column(9), QStringList({"100.00", "100.00", "100.00", "300.00"}));
    clickCell(0, 2);  // an unmarked row is marked again by the spreading
    QCOMPARE(column(0), QStringList({"√", "", "√", "合计"}));
    ui->clear();
    typeTotal(typed);
    QCOMPARE(column(9), amounts);
    QStringList expectedMarks;
    for (QChar c : marks) expectedMarks << (c == QLatin1Char(' ') ? QString() : QString(c));
    QCOMPARE(column(0), expectedMarks << QStringLiteral("合计"));
    QCOMPARE(column(8), QStringList({"100.00", "100.00", "100.00", "300.00"}));
    if (box.isEmpty()) {
        QVERIFY2(ui->boxes.isEmpty(), qPrintable(ui->texts().join('|')));
    } else {
        QCOMPARE(ui->texts(), QStringList({box}));
        QCOMPARE(ui->boxes[0].caption, QStringLiteral("提示"));
    }
}

void TestFkd::savingWritesSettlements() {
    open();
    QVERIFY(!w->tbSave->isEnabled() && !w->SpeedButton5->isEnabled());
    click(w->tbNew);
    QVERIFY(w->isEditing());
    QCOMPARE(w->mode(), QStringLiteral("add"));
    QVERIFY2(w->Edit1->text().startsWith(QStringLiteral("r6"), Qt::CaseInsensitive), qPrintable(w->Edit1->text()));
    QCOMPARE(w->Edit8->text(), QStringLiteral("付款员"));
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("供应商甲"));
    QCOMPARE(w->sg1->rowCount(), 5);
    QCOMPARE(column(2), QStringList({"YF001", "YF002", "YF003", ""}));
    QCOMPARE(column(10), QStringList({"AP1", "AP2", "AP3", ""}));
    QCOMPARE(w->sg1->cells(9, 0), QStringLiteral("本次付款"));
    QCOMPARE(w->sg1->cells(5, 0), QStringLiteral("应付金额"));
    typeTotal(QStringLiteral("150"));

    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"付款方式不能为空！"}));
    choosePayment(QStringLiteral("01"));
    ui->clear();
    const QString key = w->currentKey();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据成功！"}));
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("询问"));
    QVERIFY(!w->isEditing());

    QCOMPARE(db("select group_concat(pk_ap_ap||'='||printf('%.2f',mny)) from (select pk_ap_ap,mny from pr_gather_ap "
                "where pk_gathering='" + key + "' order by pk_ap_ap) g"),
             QStringLiteral("AP1=100.00,AP2=50.00"));
    QCOMPARE(db("select pk_payment||'|'||vccptypecode||'|'||operator||'|'||status||'|'||pk_vc||'|'||printf('%.2f',mny) "
                "from pr_ap_gathering"),
             QStringLiteral("01|R6|付款员|0|VC1|150.00"));
    for (const char* col : {"balamny", "gatheringmny", "balamnyone", "gatheringmnyone"}) {
        QCOMPARE(amount(QLatin1String(col), "pr_ap_ap", "pk_ar_ar='AP1'"), QStringLiteral("100.00"));
        QCOMPARE(amount(QLatin1String(col), "pr_ap_ap", "pk_ar_ar='AP2'"), QStringLiteral("50.00"));
        QCOMPARE(amount(QLatin1String(col), "pr_ap_ap", "pk_ar_ar='AP3'"), QStringLiteral("null"));
    }
    // The saved payment is listed and shown with its settlements, unmarked.
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(column(2), QStringList({"YF001", "YF002", ""}));
    QCOMPARE(column(0), QStringList({"", "", "合计"}));
    QCOMPARE(column(9), QStringList({"100.00", "50.00", "150.00"}));
    QCOMPARE(column(6), QStringList({"100.00", "50.00", "150.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("150.00"));
    QVERIFY(w->tbEdit->isEnabled() && w->tbCheck->isEnabled() && !w->tbUnCheck->isEnabled());

    // Only the open remainder is offered to the next payment.
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(column(2), QStringList({"YF002", "YF003", ""}));
    QCOMPARE(column(8), QStringList({"50.00", "100.00", "150.00"}));
    // An empty grid cannot be saved.
    click(w->tbCancel);
    click(w->tbNew);
    choosePayment(QStringLiteral("01"));
    w->Edit2->setText(QStringLiteral("x"));
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"必须有对应的应付单方能保存！"}));
}

void TestFkd::rowPaidBeyondItsBalanceAndCancelledLookup() {
    open();
    click(w->tbNew);
    // Cancelled with no partner chosen yet: nothing is listed.
    click(w->SpeedButton5);
    QCOMPARE(w->sg1->rowCount(), 2);
    choosePartner(QStringLiteral("VC1"));
    clickCell(0, 2);
    QCOMPARE(column(9), QStringList({"100.00", "0.00", "100.00", "200.00"}));
    // The first row is paid beyond its own balance; only the total is held to the total balance.
    QLineEdit* editor = typeInCell(9, 1, QStringLiteral("150"));
    QVERIFY(editor);
    QCOMPARE(w->Edit7->text(), QStringLiteral("250.00"));  // the totals follow the typing
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits the editor's text in a posted call
    QCOMPARE(column(9), QStringList({"150", "0.00", "100.00", "250.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("250.00"));

    // Cancelled with a partner chosen: the same payables are listed again in full.
    click(w->SpeedButton5);
    QCOMPARE(column(0), QStringList({"√", "√", "√", "合计"}));
    QCOMPARE(column(9), QStringList({"100.00", "100.00", "100.00", "300.00"}));
    QCOMPARE(w->partnerKey(), QStringLiteral("VC1"));

    clickCell(0, 2);
    QVERIFY(typeInCell(9, 1, QStringLiteral("150")));
    choosePayment(QStringLiteral("01"));
    const QString key = w->currentKey();
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP1'"), QStringLiteral("150.00"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP3'"), QStringLiteral("100.00"));
    QCOMPARE(amount("mny", "pr_ap_gathering", "pk_gathering='" + key + "'"), QStringLiteral("250.00"));
}

void TestFkd::payingOnePayable() {
    w = std::make_unique<Tfrm_fkd_jb>();
    w->PayOnePayable(QStringLiteral("供应商甲"), QStringLiteral("厨房"), QStringLiteral("李四"), QStringLiteral("VC1"),
                     QStringLiteral("DP1"), QStringLiteral("EM1"), QStringLiteral("AP2"));
    QVERIFY(PayFromPayable());
    QVERIFY(w->Timer1->isActive());
    QCOMPARE(w->Timer1->interval(), 2000);
    w->show();
    QVERIFY(w->isEditing());
    QCOMPARE(w->mode(), QStringLiteral("add"));
    QVERIFY(w->SpeedButton5->isEnabled() && w->SpeedButton3->isEnabled());
    QCOMPARE(w->Edit2->text(), QStringLiteral("供应商甲"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("厨房"));
    QCOMPARE(w->Edit4->text(), QStringLiteral("李四"));
    QCOMPARE(w->Edit5->text(), QString());
    QCOMPARE(w->employeeKey(), QStringLiteral("EM1"));
    QCOMPARE(w->payableKey(), QStringLiteral("AP2"));
    QCOMPARE(column(2), QStringList({"YF002", ""}));
    QCOMPARE(column(0), QStringList({"√", "合计"}));
    QCOMPARE(column(9), QStringList({"100.00", "100.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("100.00"));

    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"付款方式不能为空！"}));
    choosePayment(QStringLiteral("01"));
    // While the flag stands a typed total is not spread, and a payment whose amount differs from
    // its settlements is not saved; the timer clears the flag.
    typeTotal(QStringLiteral("40"));
    QCOMPARE(column(9), QStringList({"100.00", "100.00"}));
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"付款金额与本次付款的合计不一致，请重新输入！"}));
    QCOMPARE(db("select count(*) from pr_ap_gathering"), QStringLiteral("0"));
    w->Timer1Timer();
    QVERIFY(!PayFromPayable());
    typeTotal(QStringLiteral("40"));
    QCOMPARE(column(9), QStringList({"40.00", "40.00"}));
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP2'"), QStringLiteral("40.00"));
    QCOMPARE(db("select pk_vc||'|'||pk_dept||'|'||pk_employee from pr_ap_gathering"), QStringLiteral("VC1|DP1|EM1"));

    // A payable settled meanwhile: the grid stays empty.
    w.reset();
    auto c = srv->connect();
    QVERIFY(exec(*c, QStringLiteral("update pr_ap_ap set balamny=100 where pk_ar_ar='AP3'")));
    w = std::make_unique<Tfrm_fkd_jb>();
    w->PayOnePayable(QStringLiteral("供应商甲"), QString(), QString(), QStringLiteral("VC1"), QString(), QString(),
                     QStringLiteral("AP3"));
    w->show();
    QVERIFY(w->isEditing());
    QCOMPARE(w->sg1->rowCount(), 2);
    // Cancel clears the flag.
    QVERIFY(PayFromPayable());
    click(w->tbCancel);
    QVERIFY(!PayFromPayable());
    QVERIFY(!w->isEditing());

    // Closing clears it too.
    PayFromPayable() = true;
    click(w->tbExit);
    QVERIFY(!PayFromPayable());
}

// ---- delete, audit, un-audit ------------------------------------------------------------------------

void TestFkd::deleteRestoresPayablesUnauditDoesNot() {
    open();
    const QString first = savePayment(QStringLiteral("30"));
    const QString second = savePayment(QStringLiteral("150"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP2'"), QStringLiteral("80.00"));
    QVERIFY(w->cds_fkd->locate(QStringLiteral("PK_GATHERING"), second));
    const QString number = w->Edit1->text();
    ui->clear();
    click(w->tbDelete);
    QCOMPARE(ui->texts(), QStringList({"确认删除该付款单吗？", "删除数据成功！"}));
    QCOMPARE(db("select count(*) from pr_gather_ap where pk_gathering='" + second + "'"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_ap_gathering"), QStringLiteral("1"));
    for (const char* col : {"balamny", "gatheringmny"}) {
        QCOMPARE(amount(QLatin1String(col), "pr_ap_ap", "pk_ar_ar='AP1'"), QStringLiteral("30.00"));
        QCOMPARE(amount(QLatin1String(col), "pr_ap_ap", "pk_ar_ar='AP2'"), QStringLiteral("0.00"));
    }
    for (const char* col : {"balamnyone", "gatheringmnyone"})
        QCOMPARE(amount(QLatin1String(col), "pr_ap_ap", "pk_ar_ar='AP1'"), QStringLiteral("0.00"));
    QCOMPARE(db("select operatetype||'|'||operatememo||'|'||operatemodulename from sys_operatelog"),
             "删除|删除单据" + number + "|付款单");

    // Audited and un-audited, the remaining payment still settles its payable.
    QVERIFY(w->cds_fkd->locate(QStringLiteral("PK_GATHERING"), first));
    click(w->tbCheck);
    QVERIFY(w->tbUnCheck->isEnabled() && !w->tbDelete->isEnabled());
    click(w->tbUnCheck);
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP1'"), QStringLiteral("30.00"));
    QCOMPARE(db("select count(*) from pr_gather_ap where pk_gathering='" + first + "'"), QStringLiteral("1"));
}

void TestFkd::auditAndUnauditKeepTheDetailLedger_data() {
    QTest::addColumn<bool>("batch");
    QTest::newRow("single") << false;
    QTest::newRow("batch") << true;
}

void TestFkd::auditAndUnauditKeepTheDetailLedger() {
    QFETCH(bool, batch);
    open();
    const QString key = savePayment(QStringLiteral("150"));
    ui->clear();
    if (batch) w->N4->trigger();
    else click(w->tbCheck);
    QCOMPARE(ui->boxes.size(), 1);
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("询问"));
    QCOMPARE(db("select status||'|'||auditor from pr_ap_gathering"), QStringLiteral("2|付款员"));
    QCOMPARE(amount("balamny", "pr_ap_apdetail", "pk_recp='AP1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", "pr_ap_apdetail", "pk_recp='AP2'"), QStringLiteral("50.00"));
    QCOMPARE(amount("balamny", "pr_ap_apdetail", "pk_recp='AP3'"), QStringLiteral("0.00"));
    QCOMPARE(db("select count(*) from pr_ap_apdetail where pk_recp='" + key + "' and recptypecode='R6'"),
             QStringLiteral("1"));
    QVERIFY(w->cds_fkd->locate(QStringLiteral("PK_GATHERING"), key));
    QVERIFY(w->tbUnCheck->isEnabled() && !w->tbCheck->isEnabled() && !w->tbEdit->isEnabled());
    QVERIFY(!w->imgCheckEx->isHidden());

    ui->clear();
    click(w->tbUnCheck);
    QCOMPARE(ui->texts(), QStringList({"你确认弃审吗？"}));
    QCOMPARE(db("select status||'|'||ifnull(auditor,'-') from pr_ap_gathering"), QStringLiteral("0|-"));
    QCOMPARE(amount("balamny", "pr_ap_apdetail", "pk_recp='AP1'"), QStringLiteral("0.00"));
    QCOMPARE(amount("balamny", "pr_ap_apdetail", "pk_recp='AP2'"), QStringLiteral("0.00"));
    QCOMPARE(db("select count(*) from pr_ap_apdetail where pk_recp='" + key + "'"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_ap_apdetail where recptypecode='R4'"), QStringLiteral("4"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP1'"), QStringLiteral("100.00"));
    QVERIFY(w->imgCheckEx->isHidden());
    const QString log = db("select group_concat(operatetype||'/'||operatemodulename) from (select operatetype,operatemodulename "
                           "from sys_operatelog order by pk_operatelog) o");
    QCOMPARE(log, batch ? QStringLiteral("弃审/付款单") : QStringLiteral("审核/应收应付,弃审/付款单"));
}

// ---- discount ---------------------------------------------------------------------------------------

void TestFkd::discountSurvivesCancel() {
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    clickCell(5, 2);
    ui->onDialog([](QDialog* d) {
        auto* zk = static_cast<Tfrm_zk*>(d);
        if (zk->edtzk->text() != QStringLiteral("0.00")) qWarning("discount preset %s", qPrintable(zk->edtzk->text()));
        zk->edtzk->setText(QStringLiteral("5"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N6->trigger();
    QCOMPARE(ui->texts(), QStringList({"确认进行折扣吗？"}));
    QCOMPARE(amount("discount", "pr_ap_ap", "pk_ar_ar='AP2'"), QStringLiteral("5.00"));
    QCOMPARE(amount("discount", "pr_ap_apdetail", "pk_recp='AP2'"), QStringLiteral("5.00"));
    QCOMPARE(column(7), QStringList({"0.00", "5.00", "0.00", "5.00"}));
    QCOMPARE(column(8), QStringList({"100.00", "95.00", "100.00", "295.00"}));
    QCOMPARE(column(9), QStringList({"100.00", "95.00", "100.00", "295.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("295.00"));
    QCOMPARE(db("select operatetype||'|'||operatememo||'|'||operatemodulename from sys_operatelog"),
             "修改|设置单据" + w->Edit1->text() + "的折扣金额为5|付款单");

    // A discount that is not a number is refused before anything is sent.
    ui->onDialog([](QDialog* d) {
        static_cast<Tfrm_zk*>(d)->edtzk->setText(QStringLiteral("5;drop table pr_ap_ap"));
        return int(QDialog::Accepted);
    });
    w->N6->trigger();
    QVERIFY(ui->lastBox()->text.contains(QStringLiteral("不是有效的数字")));
    QCOMPARE(amount("discount", "pr_ap_ap", "pk_ar_ar='AP2'"), QStringLiteral("5.00"));

    ui->clear();
    click(w->tbCancel);
    QCOMPARE(ui->texts(), QStringList({"数据未保存，是否取消？"}));
    QVERIFY(!w->isEditing());
    QCOMPARE(amount("discount", "pr_ap_ap", "pk_ar_ar='AP2'"), QStringLiteral("5.00"));
    QCOMPARE(db("select count(*) from pr_ap_gathering"), QStringLiteral("0"));
    // The next payment sees the discounted balance.
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(column(8), QStringList({"100.00", "95.00", "100.00", "295.00"}));
}

// ---- guards -----------------------------------------------------------------------------------------

void TestFkd::amountCellNotANumberFailsTheSave_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::newRow("two points") << 1 << "1.2.3";
    QTest::newRow("minus inside") << 2 << "5-1";
    QTest::newRow("a lone point") << 3 << ".";
    QTest::newRow("statement in the cell") << 2 << "1;delete pr_ap_ap";
}

void TestFkd::amountCellNotANumberFailsTheSave() {
    QFETCH(int, row);
    QFETCH(QString, text);
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    w->sg1->setCells(9, row, text);
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据失败！"}));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    QVERIFY(w->isEditing());
    QCOMPARE(w->sg1->cells(9, row), text);
    QCOMPARE(db("select count(*) from pr_ap_gathering"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_gather_ap"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_ap_ap where balamny is not null"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_ap_ap"), QStringLiteral("4"));
}

void TestFkd::concurrentPaymentNeverOverSettles() {
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    typeTotal(QStringLiteral("150"));
    // Another session pays the first payable in full while this one reads its question.
    ui->hookText = QStringLiteral("确认保存数据吗？");
    ui->hook = [this] {
        auto other = srv->connect();
        QVERIFY(mustCall(*other, QStringLiteral("BeginTrans"), {0}).ok);
        QVERIFY(exec(*other, QStringLiteral("insert into pr_gather_ap (pk_gathering,pk_ap_ap,mny,id) "
                                            "values('OTHER','AP1',100,newid())")));
        QVERIFY(exec(*other, QStringLiteral("update pr_ap_ap set balamny=isnull(balamny,0)+100,gatheringmny="
                                            "isnull(gatheringmny,0)+100 where pk_ar_ar='AP1'")));
        QVERIFY(mustCall(*other, QStringLiteral("CommitTrans"), {0}).ok);
    };
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->boxes.size(), 2);
    QVERIFY2(ui->boxes[1].text.contains(QStringLiteral("YF001")), qPrintable(ui->boxes[1].text));
    QVERIFY(w->isEditing());
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP2'"), QStringLiteral("null"));
    QCOMPARE(db("select count(*) from pr_ap_gathering"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from pr_gather_ap"), QStringLiteral("1"));

    // Read again, the rest can be paid without exceeding any balance.
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(column(8), QStringList({"100.00", "100.00", "200.00"}));
    typeTotal(QStringLiteral("150"));
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP2'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP3'"), QStringLiteral("50.00"));
}

void TestFkd::duplicateNumberRefusedByTheDatabase() {
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    const QString number = w->Edit1->text();
    ui->hookText = QStringLiteral("确认保存数据吗？");
    ui->hook = [this, number] {
        auto other = srv->connect();
        QVERIFY(exec(*other, "insert into pr_ap_gathering (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,mny,status) "
                             "values('OTHER','0001','" + number + "','R6','VC2',1,0)"));
    };
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据失败！"}));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    QVERIFY(w->isEditing());
    QCOMPARE(db("select count(*) from pr_ap_gathering"), QStringLiteral("1"));
    QCOMPARE(db("select count(*) from pr_gather_ap"), QStringLiteral("0"));
    QCOMPARE(amount("balamny", "pr_ap_ap", "pk_ar_ar='AP1'"), QStringLiteral("null"));

    // The plain duplicate is caught before the transaction.
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"该单据号已经存在，请重新输入！"}));
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("系统提示信息"));
}

void TestFkd::quotesSaveAsTyped() {
    sysInfo().UserName = QStringLiteral("O'Hara");
    open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    w->Edit1->setText(QStringLiteral("r6'01"));
    QTest::keyClicks(w->Edit6, QStringLiteral("P'1"));
    QTest::keyClicks(w->Edit10, QStringLiteral("it's ok'; --"));
    const QString key = w->currentKey();
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(db("select recpcode||'|'||factrecpcode||'|'||remarks||'|'||operator from pr_ap_gathering"),
             QStringLiteral("r6'01|P'1|it's ok'; --|O'Hara"));

    click(w->tbEdit);
    QCOMPARE(w->mode(), QStringLiteral("mod"));
    QVERIFY(!w->SpeedButton5->isEnabled() && w->SpeedButton1->isEnabled());
    w->Edit6->clear();
    QTest::keyClicks(w->Edit6, QStringLiteral("Q''2"));
    click(w->tbSave);
    QCOMPARE(db("select factrecpcode from pr_ap_gathering"), QStringLiteral("Q''2"));
    QCOMPARE(amount("mny", "pr_ap_gathering", "pk_gathering='" + key + "'"), QStringLiteral("300.00"));
    click(w->tbCheck);
    QCOMPARE(db("select auditor from pr_ap_gathering where pk_gathering='" + key + "'"), QStringLiteral("O'Hara"));
    QCOMPARE(db("select operatememo from sys_operatelog where operatetype='审核'"), QStringLiteral("审核单据r6'01"));
    click(w->tbUnCheck);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("你确认弃审吗？"));
    QCOMPARE(db("select status from pr_ap_gathering"), QStringLiteral("0"));
    click(w->tbDelete);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("删除数据成功！"));
    QCOMPARE(db("select count(*) from pr_ap_gathering"), QStringLiteral("0"));
}

// ---- rights and keys --------------------------------------------------------------------------------

void TestFkd::rightsAndKeyboard_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("visible");  // letters of New, Edit, Delete, Audit, Un-audit shown
    QTest::newRow("all") << "ARAP" << "WQMH" << "ABCFG";
    QTest::newRow("first family") << "ARAP" << "&70300520A&70300520C&M5600120B&70300515F" << "AC";
    QTest::newRow("second family") << "qrdl_mkvprs" << "&70300520A&M5600120B&M5600120G" << "BG";
    QTest::newRow("none") << "ARAP" << "&70300520" << "";
}

void TestFkd::rightsAndKeyboard() {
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
    QCOMPARE(w->windowTitle(), QStringLiteral("付款单"));

    QTest::keyClick(w->DBGridEh2, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->isEditing(), visible.contains('A'));
    if (!w->isEditing()) return;
    // The amount takes no keys while no payables are listed; lookup boxes take no typing.
    ui->clear();
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    QCOMPARE(ui->beeps, 1);
    QTest::keyClicks(w->Edit2, QStringLiteral("x"));
    QCOMPARE(w->Edit2->text(), QString());
    choosePartner(QStringLiteral("VC2"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("供应商乙"));
    ui->clear();
    QTest::keyClicks(w->Edit7, QStringLiteral("a"));
    QCOMPARE(ui->beeps, 1);
    QTest::keyClick(w->Edit2, Qt::Key_Delete);
    QCOMPARE(w->partnerKey(), QString());
    // Enter in the bill number moves to the amount.
    w->Edit6->setFocus();
    QTest::keyClick(w->Edit6, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Edit7));
    QTest::keyClick(w->Edit10, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("数据未保存，是否取消？"));
    QVERIFY(!w->isEditing());
}

void TestFkd::advancedQuery() {
    open();
    savePayment(QStringLiteral("150"));
    savePayment(QStringLiteral("30"));
    QCOMPARE(w->cds_fkd->recordCount(), 2);
    click(w->tbEdit);
    QTest::keyClicks(w->Edit10, QStringLiteral("it's"));
    click(w->tbSave);
    using Row = QStringList;  // left bracket, field, operator, value, right bracket, connector
    struct Case {
        QVector<Row> rows;
        int count;         // rows listed, -1 when refused
        QString shown;     // 付款金额 of the current row
    };
    const QVector<Case> cases = {
        {{{"", "付款金额", ">", "100", "", "AND "}}, 1, "150.00"},
        {{{"(", "付款金额", "<", "50", "", "OR  "}, {"", "备注", "=", "it's", ")", "AND "}}, 1, "30.00"},
        {{{"", "业务伙伴", "=", "供应商甲", "", "AND "}}, 2, "150.00"},
        {{{"", "付款金额", ">", "1;delete pr_ap_gathering", "", "AND "}}, -1, ""},
    };
    for (const Case& c : cases) {
        ui->onDialog([rows = c.rows](QDialog* d) {
            auto* t = static_cast<Tw_pubtj*>(d);
            for (int r = 0; r < rows.size(); ++r)
                for (int col = 0; col < 6; ++col) t->SetCells(col, r + 1, rows[r][col]);
            return int(QDialog::Accepted);
        });
        ui->clear();
        w->N1->trigger();
        if (c.count < 0) {
            QCOMPARE(ui->texts(), QStringList({"条件设置有误，请重新设置条件！"}));
        } else {
            QVERIFY2(ui->boxes.isEmpty(), qPrintable(ui->texts().join('|')));
            QCOMPARE(w->cds_fkd->recordCount(), c.count);
            QCOMPARE(w->Edit7->text(), c.shown);
        }
    }
    QCOMPARE(db("select count(*) from pr_ap_gathering"), QStringLiteral("2"));
}

void TestFkd::printAndExport() {
    QTemporaryDir host;
    qputenv("ARAP_HOST_DIR", host.path().toLocal8Bit());
    open();
    w->EXCEL1->trigger();
    QCOMPARE(ui->texts(), QStringList({"没有可以操作的数据记录！"}));
    savePayment(QStringLiteral("150"));

    // Without the template nothing is printed and nothing is said.
    ui->clear();
    w->N3->trigger();
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(ui->printed.isEmpty());
    QVERIFY(QDir().mkpath(host.filePath(QStringLiteral("report/RTM"))));
    QVERIFY(QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/RTM_R6.rtm"),
                        host.filePath(QStringLiteral("report/RTM/RTM_R6.rtm"))));
    w->N2->trigger();
    QVERIFY2(ui->boxes.isEmpty(), qPrintable(ui->texts().join('|')));
    QCOMPARE(ui->printed.size(), 1);
    QVERIFY(ui->printed[0].preview);

    const QString file = host.filePath(QStringLiteral("list"));
    ui->answerSaveFile(file, QStringLiteral("Comma Separated Values (*.csv)"));
    ui->clear();
    w->EXCEL1->trigger();
    QFile f(file + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral("150.00")) && text.contains(QStringLiteral("供应商甲")) &&
                 text.contains(QStringLiteral("付款金额")),
             qPrintable(text));
    qunsetenv("ARAP_HOST_DIR");
}

// Open payables with amounts of up to four decimals, settled in part and discounted: the list
// offers exactly those with something left, a ten-thousandth included (0.30 settled by 0.10
// with a discount of 0.20 is not offered), with their exact balances.
void TestFkd::openListIsExactToTheLastDecimal() {
    const QStringList open = seedFractionalVouchers(QStringLiteral("pr_ap_ap"), QStringLiteral("V"));
    QCOMPARE(open.size(), 6);
    this->open();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC3"));
    QCOMPARE(listedBalances(2, 8), open);
    QCOMPARE(column(8).last(), QStringLiteral("0.22"));  // 0.0001 * 5 + 0.22
    QCOMPARE(w->Edit7->text(), QStringLiteral("0.22"));
}

QTEST_MAIN(TestFkd)
#include "tst_fkd.moc"
