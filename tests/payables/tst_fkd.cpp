// What only the payment voucher window does, against a test server: a typed total spread over
// three payables and a row paid beyond its balance. What it shares with the receipt window is tested on both in tst_settlement_twins.

#include "client/common/DataGrid.h"
#include "client/common/StringGrid.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/payables/uni_fkd.h"
#include "support/LedgerFixture.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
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
    void rowPaidBeyondItsBalanceAndCancelledLookup();

private:
    void seed();
    // Types into a cell of the settlement grid and leaves its editor open; answers the editor.
    QLineEdit* typeInCell(int col, int row, const QString& text);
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
    for (const char* k : {"AP1", "AP2", "AP3", "AP4"})
        QCOMPARE(auditVoucher(*c, QStringLiteral("bs_pr_r4_check"), QLatin1String(k), QStringLiteral("审核员"),
                              QStringLiteral("2026-01-05")),
                 QString());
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

QTEST_MAIN(TestFkd)
#include "tst_fkd.moc"
