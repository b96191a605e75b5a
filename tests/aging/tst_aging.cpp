// The aging window and the partner statement against a live server, on both sides (receivables
// and payables): buckets with exact sums, open balances net of settlements and discounts, the
// as-of day moving vouchers between buckets and bringing back settlements made after it, the
// remembered limits, the filters, the voucher lists behind a bucket and the voucher window behind
// a voucher, the statement's balances and lines and its printed form, and the menu item of the
// four ledger windows with its right.

#include "client/aging/AgingForm.h"
#include "client/aging/StatementForm.h"
#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/Help.h"
#include "client/common/HelpViewer.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/TypeTree.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/Uni_GGCZt.h"
#include "client/ledger/LedgerVoucherForm.h"
#include "client/payables/uni_fkd.h"
#include "client/payables/uni_yfd.h"
#include "client/receivables/uni_skd.h"
#include "client/receivables/uni_ysd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// The tables of one side of the ledger.
struct Side {
    // The aging configuration of this side, passed to TAgingForm and TStatementForm and compared
    // with the window's title and help keyword.
    const AgingConfig* config;
    const char* bills;        // pr_ar_ar / pr_ap_ap
    const char* settlements;  // pr_gather_ar / pr_gather_ap
    const char* billColumn;   // pk_ar_ar / pk_ap_ap
    const char* payments;     // pr_ar_gathering / pr_ap_gathering
    const char* paymentType;  // R5 / R6
};

// The same seeding and checks run against either side by swapping these table names. Every
// expected sum in the cases holds for both sides.
const Side kReceivables{&kReceivableAging, "pr_ar_ar", "pr_gather_ar", "pk_ar_ar", "pr_ar_gathering", "R5"};
const Side kPayables{&kPayableAging, "pr_ap_ap", "pr_gather_ap", "pk_ap_ap", "pr_ap_gathering", "R6"};

// The as-of day that the expected buckets in the comment above seed are computed for.
const QDate kAsOf(2026, 6, 30);

// Parses a decimal literal so it can be compared with amounts read back from the data sets.
Money m(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// The five buckets and the total of a partner row, as texts with two decimals.
QStringList bucketsOf(const ClientDataSet& ds, const QString& partnerKey) {
    // Scans the rows in their shown order for the partner key. It returns an empty list when the
    // partner has no row, which makes a compare against six texts fail visibly.
    for (int r = 0; r < ds.recordCount(); ++r) {
        const int rec = ds.recordAt(r);
        if (ds.recordString(rec, QStringLiteral("pk_vc")) != partnerKey) continue;
        QStringList out;
        for (const char* f : {"b0", "b1", "b2", "b3", "b4", "total"})
            out << Money::fromRaw(ds.recordCurrencyRaw(rec, QString::fromLatin1(f))).toString(2);
        return out;
    }
    return {};
}

}  // namespace

// Each case starts its own server in init and stops the session in cleanup. The fixture's w holds
// the aging window that openAging makes, and dialogs opened from it are answered by the callbacks
// given to onDialog, whose return value becomes the dialog's result.
class TestAging : public QObject, private LedgerWindowFixture<TAgingForm, ScriptedUi> {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void bucketsHoldExactOpenBalances_data();
    void bucketsHoldExactOpenBalances();
    void earlierAsOfDayBringsBackLaterSettlements_data();
    void earlierAsOfDayBringsBackLaterSettlements();
    void limitsAreCheckedAndRememberedPerUser();
    void filtersByCategoryDepartmentAndEmployee();
    void bucketListsItsVouchersAndOpensTheVoucherWindow_data();
    void bucketListsItsVouchersAndOpensTheVoucherWindow();
    void statementBalancesAndLines_data();
    void statementBalancesAndLines();
    void statementPrintsItsLinesAndBalances();
    void statementRowOpensTheSettlementVoucher();
    void statementAndAgingExportTheirRows();
    void statementDesignNeverPrints();
    void helpOpensOnTheWindowsPages_data();
    void helpOpensOnTheWindowsPages();
    void ledgerWindowsOfferTheAgingByRight_data();
    void ledgerWindowsOfferTheAgingByRight();

private:
    // Set as ARAP_HOST_DIR before any window opens. It receives the statement's report template,
    // and the remembered limits are written under its file/ClientAging.ini.
    QTemporaryDir hostDir;
    // Seeds the vouchers and settlements every case reads (see the expected sums in the cases).
    void seed(const Side& s);
    // Inserts one bill row. The same column list, pk_ar_ar included, is written into either side's
    // bill table, and the voucher code is "NO-" plus the key, which the printed and exported forms
    // show. status defaults to 2 (the audited state the seed relies on), and discount is pasted
    // into the SQL text as it stands, so "null" stores a null.
    void bill(const Side& s, const QString& key, const QString& corp, const QString& partner, const QString& date,
              const QString& due, const char* amount, int status = 2, const char* discount = "null",
              const QString& dept = QString(), const QString& employee = QString());
    // Records a settlement of billKey by payment on date and adds the amount to the bill's
    // balamny.
    void settle(const Side& s, const QString& payment, const QString& date, const QString& billKey, const char* amount);
    TAgingForm* openAging(const Side& s, const QDate& asOf);
    void doubleClickCell(DataGrid* g, int row, const char* field);
};

// Runs once before any case. The environment variable must be set before the first window reads
// the host directory, and the copied RTM_Dzd.rtm is the template the statement preview prints
// with.
void TestAging::initTestCase() {
    QVERIFY(hostDir.isValid());
    qputenv("ARAP_HOST_DIR", hostDir.path().toUtf8());
    QDir().mkpath(hostDir.filePath(QStringLiteral("report/RTM")));
    QVERIFY(QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/RTM_Dzd.rtm"),
                        hostDir.filePath(QStringLiteral("report/RTM/RTM_Dzd.rtm"))));
}

// Removing the limits file first keeps limits remembered by one case out of the next.
// MoneyDecimals 2 makes amounts show with the two decimals the expected texts use. The two
// categories, two partners, two departments and one employee are the rows the filter dialogs pick
// from.
void TestAging::init() {
    QFile::remove(agingSettingsPath());
    startServer(true);
    logIn(QStringLiteral("张三"), QString());
    loginContext().MoneyDecimals = 2;
    sql(QStringLiteral("insert into bd_vctype (pk_vctype,pk_corp,vctypecode,vctypename) values('T1','0001','01','协议单位')"));
    sql(QStringLiteral("insert into bd_vctype (pk_vctype,pk_corp,vctypecode,vctypename) values('T2','0001','02','散客')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype) values('VC1','0001','C01','海丰水产','T1')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype) values('VC2','0001','C02','华远科技','T2')"));
    sql(QStringLiteral("insert into bd_dept (pk_dept,pk_corp,deptcode,deptname) values('D1','0001','01','餐饮部')"));
    sql(QStringLiteral("insert into bd_dept (pk_dept,pk_corp,deptcode,deptname) values('D2','0001','02','客房部')"));
    sql(QStringLiteral("insert into bd_employee (pk_record,pk_corp,code,name) values('E1','0001','001','王五')"));
}

void TestAging::cleanup() { stopSession(); }

void TestAging::bill(const Side& s, const QString& key, const QString& corp, const QString& partner,
                     const QString& date, const QString& due, const char* amount, int status, const char* discount,
                     const QString& dept, const QString& employee) {
    // A missing due date is stored as SQL null, which is how B13 is seeded.
    const QString dueText = due.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + due + QLatin1Char('\'');
    sql(QStringLiteral("insert into %1 (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,"
                       "maturedate,status,discount) values('%2','%3','NO-%2','XX','%4','%5','%6','%7',%8,%9,%10,%11)")
            .arg(QString::fromLatin1(s.bills), key, corp, partner, dept, employee, date, QString::fromLatin1(amount),
                 dueText)
            .arg(status)
            .arg(QString::fromLatin1(discount)));
}

void TestAging::settle(const Side& s, const QString& payment, const QString& date, const QString& billKey,
                       const char* amount) {
    const QString payments = QString::fromLatin1(s.payments);
    // A payment header is inserted only on the first settlement that names it, so P1 settling both
    // B5 and B7 is one voucher. The header always belongs to VC1, with amount 0 and status 0.
    if (scalar(QStringLiteral("select count(*) from %1 where pk_gathering='%2'").arg(payments, payment)).toInt() == 0)
        sql(QStringLiteral("insert into %1 (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,recpdate,mny,status) "
                           "values('%2','0001','PAY-%2','%3','VC1','%4',0,0)")
                .arg(payments, payment, QString::fromLatin1(s.paymentType), date));
    sql(QStringLiteral("insert into %1 (pk_gathering,%2,mny) values('%3','%4',%5)")
            .arg(QString::fromLatin1(s.settlements), QString::fromLatin1(s.billColumn), payment, billKey,
                 QString::fromLatin1(amount)));
    // isnull lets the first settlement start from zero. After seeding, B5's balamny is 250.25 and
    // B7's is 80.00.
    sql(QStringLiteral("update %1 set balamny=isnull(balamny,0)+%2 where pk_ar_ar='%3'")
            .arg(QString::fromLatin1(s.bills), QString::fromLatin1(amount), billKey));
}

// As of 2026-06-30 (kAsOf):
//   VC1: B1 due 10 days ago 100.01; B2 due 40 days ago 200.02 less 50.00 paid on 06-20 (P2);
//        B3 due 100 days ago 300.03 less 100.00 paid on 04-01 (P0); B4 not yet due 400.04;
//        B5 due 40 days ago 1000.00 less 250.25 paid on 06-10 (P1) less a discount of 49.75;
//        B6 not audited; B7 fully paid on 06-10 (P1); B8 dated after the day; B9 another company's.
//   VC2: B10 due 65 days ago 0.07; B11 due exactly 30 days ago 10.00; B12 due on the day 20.00;
//        B13 without a due date, dated 95 days ago, 1.50.
void TestAging::seed(const Side& s) {
    const QString vc1 = QStringLiteral("VC1"), vc2 = QStringLiteral("VC2"), c1 = QStringLiteral("0001");
    bill(s, QStringLiteral("B1"), c1, vc1, QStringLiteral("2026-06-01"), QStringLiteral("2026-06-20"), "100.01", 2,
         "null", QStringLiteral("D1"), QStringLiteral("E1"));
    bill(s, QStringLiteral("B2"), c1, vc1, QStringLiteral("2026-05-01"), QStringLiteral("2026-05-21"), "200.02");
    bill(s, QStringLiteral("B3"), c1, vc1, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-22"), "300.03");
    bill(s, QStringLiteral("B4"), c1, vc1, QStringLiteral("2026-06-25"), QStringLiteral("2026-07-05"), "400.04");
    bill(s, QStringLiteral("B5"), c1, vc1, QStringLiteral("2026-05-02"), QStringLiteral("2026-05-21"), "1000.00", 2,
         "49.75");
    bill(s, QStringLiteral("B6"), c1, vc1, QStringLiteral("2026-06-01"), QStringLiteral("2026-06-20"), "50.00", 0);
    bill(s, QStringLiteral("B7"), c1, vc1, QStringLiteral("2026-05-03"), QStringLiteral("2026-06-25"), "80.00");
    bill(s, QStringLiteral("B8"), c1, vc1, QStringLiteral("2026-07-01"), QStringLiteral("2026-07-01"), "60.00");
    bill(s, QStringLiteral("B9"), QStringLiteral("0002"), vc1, QStringLiteral("2026-06-01"), QStringLiteral("2026-06-20"),
         "999.00");
    bill(s, QStringLiteral("B10"), c1, vc2, QStringLiteral("2026-04-01"), QStringLiteral("2026-04-26"), "0.07", 2,
         "null", QStringLiteral("D2"));
    bill(s, QStringLiteral("B11"), c1, vc2, QStringLiteral("2026-05-01"), QStringLiteral("2026-05-31"), "10.00", 2,
         "null", QStringLiteral("D2"));
    bill(s, QStringLiteral("B12"), c1, vc2, QStringLiteral("2026-06-01"), QStringLiteral("2026-06-30"), "20.00", 2,
         "null", QStringLiteral("D2"));
    bill(s, QStringLiteral("B13"), c1, vc2, QStringLiteral("2026-03-27"), QString(), "1.50", 2, "null",
         QStringLiteral("D2"));
    // As of 06-30 with the default limits, VC1 has B4 400.04 not yet due, B1 100.01 ten days
    // overdue, B2 150.02 plus B5 700.00 in the third bucket (1000.00 - 250.25 - 49.75), and B3
    // 200.03 over ninety days. B6, B7, B8 and B9 drop out.
    settle(s, QStringLiteral("P0"), QStringLiteral("2026-04-01"), QStringLiteral("B3"), "100.00");
    settle(s, QStringLiteral("P1"), QStringLiteral("2026-06-10"), QStringLiteral("B5"), "250.25");
    settle(s, QStringLiteral("P1"), QStringLiteral("2026-06-10"), QStringLiteral("B7"), "80.00");
    settle(s, QStringLiteral("P2"), QStringLiteral("2026-06-20"), QStringLiteral("B2"), "50.00");
}

TAgingForm* TestAging::openAging(const Side& s, const QDate& asOf) {
    w = std::make_unique<TAgingForm>(*s.config);
    w->show();
    w->dtAsOf->setDate(asOf);
    click(w->tbQuery);
    return w.get();
}

void TestAging::doubleClickCell(DataGrid* g, int row, const char* field) {
    const QModelIndex i = g->model()->index(row, g->dataSet()->fieldIndex(QString::fromLatin1(field)));
    g->scrollTo(i);
    const QPoint p = g->visualRect(i).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
}

// ---- the aging ---------------------------------------------------------------------------------

void TestAging::bucketsHoldExactOpenBalances_data() {
    QTest::addColumn<const Side*>("side");
    QTest::newRow("receivables") << &kReceivables;
    QTest::newRow("payables") << &kPayables;
}

// VC2's placements show where the edges fall: B12, due on the day, is not yet overdue. B11,
// exactly 30 days overdue, stays in the first overdue bucket. B10 at 65 days lands in the fourth.
// B13 has no due date and is aged from its date, 95 days, so it lands in the last. The footers add
// the two partners: 400.04 + 20.00 = 420.04, and 1550.10 + 31.57 = 1581.67.
void TestAging::bucketsHoldExactOpenBalances() {
    QFETCH(const Side*, side);
    seed(*side);
    openAging(*side, kAsOf);
    QCOMPARE(w->windowTitle(), side->config->caption);
    QVERIFY(ui->boxes.isEmpty());
    const ClientDataSet& ds = *w->cds_aging;
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(bucketsOf(ds, QStringLiteral("VC1")),
             (QStringList{"400.04", "100.01", "850.02", "0.00", "200.03", "1550.10"}));
    QCOMPARE(bucketsOf(ds, QStringLiteral("VC2")), (QStringList{"20.00", "10.00", "0.00", "0.07", "1.50", "31.57"}));
    // Totals per bucket under the grid.
    const QStringList footers = [this] {
        QStringList out;
        for (const char* f : {"b0", "b1", "b2", "b3", "b4", "total"})
            out << w->DBGridEh1->footerText(w->DBGridEh1->columnOfField(QString::fromLatin1(f)));
        return out;
    }();
    QCOMPARE(footers, (QStringList{"420.04", "110.01", "850.02", "0.07", "201.53", "1581.67"}));
    QCOMPARE(w->DBGridEh1->columnTitle(w->DBGridEh1->columnOfField(QStringLiteral("b4"))), QStringLiteral("90天以上"));
    // The vouchers counted are the open ones, each once.
    QStringList keys;
    for (const OpenItem& it : w->items()) keys << it.key;
    keys.sort();
    // B6 (status 0), B7 (fully settled), B8 (dated after the day) and B9 (another company) must be
    // absent, and no key may appear twice.
    QCOMPARE(keys, (QStringList{"B1", "B10", "B11", "B12", "B13", "B2", "B3", "B4", "B5"}));
}

void TestAging::earlierAsOfDayBringsBackLaterSettlements_data() { bucketsHoldExactOpenBalances_data(); }

// Moving the as-of day back puts B7 back as open, because its settlement P1 is dated after the
// day. Not yet due are 100.01 + 80.00 = 180.01, and B2 200.02 plus B5 950.25 give 1150.27. The
// bill's discount still counts at the earlier day, while the settlement does not.
void TestAging::earlierAsOfDayBringsBackLaterSettlements() {
    QFETCH(const Side*, side);
    seed(*side);
    openAging(*side, kAsOf);
    // Back to 06-05: B4 and B8 not yet made, P1 and P2 not yet paid; B1 not yet due, B2 and B5
    // fifteen days overdue, B3 seventy-five.
    w->dtAsOf->setDate(QDate(2026, 6, 5));
    click(w->tbQuery);
    QCOMPARE(bucketsOf(*w->cds_aging, QStringLiteral("VC1")),
             (QStringList{"180.01", "1150.27", "0.00", "200.03", "0.00", "1530.31"}));
    // B5 is open by what P1 settled later: 1000.00 - 49.75 = 700.00 + 250.25.
    doubleClickCell(w->DBGridEh1, 0, "b1");
    QCOMPARE(w->shownBucket(), 1);
    ClientDataSet& v = *w->cds_vouchers;
    QVERIFY(v.locate(QStringLiteral("pk"), QStringLiteral("B5")));
    QCOMPARE(Money::fromRaw(v.asCurrencyRaw("ye")), m("950.25"));
    QCOMPARE(Money::fromRaw(v.asCurrencyRaw("settled")), Money());
    QCOMPARE(v.asInteger("days"), 15);
    // And forward again: the same vouchers move back to their buckets.
    w->dtAsOf->setDate(kAsOf);
    click(w->tbQuery);
    QCOMPARE(bucketsOf(*w->cds_aging, QStringLiteral("VC1")),
             (QStringList{"400.04", "100.01", "850.02", "0.00", "200.03", "1550.10"}));
}

// 60 followed by 30 does not grow, so the query is refused with a message and nothing is saved.
// With 15/45/120, B1 (10 days) stays in the first overdue bucket, B2 and B5 (40 days) fall into
// 16–45, B3 (100 days) into 46–120, and nothing is over 120.
void TestAging::limitsAreCheckedAndRememberedPerUser() {
    seed(kReceivables);
    openAging(kReceivables, kAsOf);
    // Limits that do not grow are refused and not remembered; the list stays as it was.
    w->edLimit1->setValue(60);
    w->edLimit2->setValue(30);
    click(w->tbQuery);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("账龄区间的天数必须依次增大！"));
    QCOMPARE(loadAgingLimits(kReceivableAging, QStringLiteral("u01")), AgingLimits{});
    // 1-15, 16-45, 46-120, over 120: B2 and B5 (40 days) go to the second bucket, B3 (100) to the third.
    w->edLimit1->setValue(15);
    w->edLimit2->setValue(45);
    w->edLimit3->setValue(120);
    click(w->tbQuery);
    QCOMPARE(bucketsOf(*w->cds_aging, QStringLiteral("VC1")),
             (QStringList{"400.04", "100.01", "850.02", "200.03", "0.00", "1550.10"}));
    QCOMPARE(w->DBGridEh1->columnTitle(w->DBGridEh1->columnOfField(QStringLiteral("b2"))), QStringLiteral("16-45天"));
    QCOMPARE(w->DBGridEh1->columnTitle(w->DBGridEh1->columnOfField(QStringLiteral("b4"))), QStringLiteral("120天以上"));
    QVERIFY(QFile::exists(QDir(hostDir.path()).filePath(QStringLiteral("file/ClientAging.ini"))));
    // The same user finds them again, on this side only; another user has the defaults.
    w.reset();
    w = std::make_unique<TAgingForm>(kReceivableAging);
    w->show();
    QCOMPARE(w->limits(), (AgingLimits{15, 45, 120}));
    QCOMPARE(loadAgingLimits(kPayableAging, QStringLiteral("u01")), AgingLimits{});
    w.reset();
    // A user code holding bracket and slash characters must not read or overwrite u01's entry,
    // which the last check confirms is still 15/45/120.
    sysInfo().UserCode = QStringLiteral("u02]/x");  // a code with marks stays in its own key
    w = std::make_unique<TAgingForm>(kReceivableAging);
    w->show();
    QCOMPARE(w->limits(), AgingLimits{});
    QCOMPARE(loadAgingLimits(kReceivableAging, QStringLiteral("u01")), (AgingLimits{15, 45, 120}));
}

// Each dialog callback selects the wanted row and presses OK. When the row is missing it rejects
// instead, so the following compare fails rather than the dialog waiting.
void TestAging::filtersByCategoryDepartmentAndEmployee() {
    seed(kReceivables);
    openAging(kReceivables, kAsOf);
    // Department 客房部: only VC2's vouchers.
    ui->onDialog([](QDialog* dlg) {
        auto* d = qobject_cast<Tfrm_GGCZ*>(dlg);
        if (!d || !d->DataSet()->locate(QStringLiteral("pk_dept"), QStringLiteral("D2"))) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return d->result();
    });
    click(w->btnDept);
    QCOMPARE(w->edDept->text(), QStringLiteral("客房部"));
    // D2 carries only VC2's bills, so one row remains with VC2's full 31.57.
    click(w->tbQuery);
    QCOMPARE(w->cds_aging->recordCount(), 1);
    QCOMPARE(bucketsOf(*w->cds_aging, QStringLiteral("VC2")).last(), QStringLiteral("31.57"));
    // Employee 王五 on top of it: nobody; after clearing the department only B1 remains.
    ui->onDialog([](QDialog* dlg) {
        auto* d = qobject_cast<Tfrm_GGCZ*>(dlg);
        if (!d || !d->DataSet()->locate(QStringLiteral("pk_record"), QStringLiteral("E1"))) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return d->result();
    });
    click(w->btnEmployee);
    click(w->tbQuery);
    // E1 is on B1 only, and B1 belongs to D1, so adding the employee on top of D2 leaves no rows.
    QCOMPARE(w->cds_aging->recordCount(), 0);
    click(w->btnClear);
    QVERIFY(w->edDept->text().isEmpty() && w->edEmployee->text().isEmpty());
    // Partner category 协议单位 (VC1's), chosen in the type tree.
    ui->onDialog([](QDialog* dlg) {
        auto* d = qobject_cast<TFrm_GGCZt*>(dlg);
        if (!d) return int(QDialog::Rejected);
        QTreeWidgetItem* n = typetree::FindNodeByCode(d->TreeView1, QStringLiteral("01"));
        if (!n) return int(QDialog::Rejected);
        d->TreeView1->setCurrentItem(n);
        d->btnOK->click();
        return d->result();
    });
    // The category is picked in a tree by its code. 01 is T1, VC1's category, and the department
    // and employee were cleared just before, so VC1's whole 1550.10 comes back.
    click(w->btnCategory);
    QCOMPARE(w->edCategory->text(), QStringLiteral("协议单位"));
    click(w->tbQuery);
    QCOMPARE(w->cds_aging->recordCount(), 1);
    QCOMPARE(bucketsOf(*w->cds_aging, QStringLiteral("VC1")).last(), QStringLiteral("1550.10"));
    // A key with a quote is sent as a literal, not as SQL.
    sql(QStringLiteral("insert into bd_dept (pk_dept,pk_corp,deptcode,deptname) values('D''3','0001','03','康体部')"));
    ui->onDialog([](QDialog* dlg) {
        auto* d = qobject_cast<Tfrm_GGCZ*>(dlg);
        if (!d || !d->DataSet()->locate(QStringLiteral("pk_dept"), QStringLiteral("D'3"))) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return d->result();
    });
    click(w->btnDept);
    click(w->tbQuery);
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(w->cds_aging->recordCount(), 0);
}

void TestAging::bucketListsItsVouchersAndOpensTheVoucherWindow_data() { bucketsHoldExactOpenBalances_data(); }

// VC1's third bucket holds B2 at 150.02 and B5 at 700.00, and the voucher grid's footer adds them
// to 850.02. A double-click on the name column selects bucket -1, meaning all of the partner's
// open vouchers: B1, B2, B3, B4 and B5.
void TestAging::bucketListsItsVouchersAndOpensTheVoucherWindow() {
    QFETCH(const Side*, side);
    seed(*side);
    openAging(*side, kAsOf);
    QVERIFY(w->cds_aging->locate(QStringLiteral("pk_vc"), QStringLiteral("VC1")));
    const int row = w->cds_aging->row();
    doubleClickCell(w->DBGridEh1, row, "b2");
    QCOMPARE(w->shownPartner(), QStringLiteral("VC1"));
    QCOMPARE(w->shownBucket(), 2);
    ClientDataSet& v = *w->cds_vouchers;
    QCOMPARE(v.recordCount(), 2);
    QStringList shown;
    for (int r = 0; r < v.recordCount(); ++r) {
        const int rec = v.recordAt(r);
        shown << v.recordString(rec, QStringLiteral("pk")) + QLatin1Char(' ') +
                     Money::fromRaw(v.recordCurrencyRaw(rec, QStringLiteral("ye"))).toString(2);
    }
    shown.sort();
    QCOMPARE(shown, (QStringList{"B2 150.02", "B5 700.00"}));
    QCOMPARE(w->DBGridEh2->footerText(w->DBGridEh2->columnOfField(QStringLiteral("ye"))), QStringLiteral("850.02"));
    // The name column lists every bucket of the partner.
    doubleClickCell(w->DBGridEh1, row, "vcname");
    QCOMPARE(w->shownBucket(), -1);
    QCOMPARE(w->cds_vouchers->recordCount(), 5);

    // A voucher opens in its window, listed and current there.
    QVERIFY(v.locate(QStringLiteral("pk"), QStringLiteral("B5")));
    QString openedKey, openedClass;
    // The callback records which window class opened and the key current in it, then rejects so
    // the window closes and control returns to the aging.
    ui->onDialog([&](QDialog* dlg) {
        openedClass = QString::fromLatin1(dlg->metaObject()->className());
        if (auto* l = qobject_cast<TLedgerVoucherForm*>(dlg); l && l->cds_fkd->isActive())
            openedKey = l->cds_fkd->asString(l->config().keyField);
        return int(QDialog::Rejected);
    });
    doubleClickCell(w->DBGridEh2, v.row(), "recpcode");
    // A receivable voucher opens in the receivable ledger window and a payable one in the payable
    // window.
    QCOMPARE(openedClass, side == &kReceivables ? QStringLiteral("arap::client::Tfrm_ysd_jb")
                                               : QStringLiteral("arap::client::Tfrm_yfd_jb"));
    QCOMPARE(openedKey, QStringLiteral("B5"));
    // After the window closes the aging is read again and the same bucket shown.
    QCOMPARE(w->shownBucket(), -1);
    QCOMPARE(w->cds_vouchers->recordCount(), 5);

    // A voucher deleted meanwhile is said to be gone; no window opens.
    sql(QStringLiteral("delete from %1 where pk_ar_ar='B4'").arg(QString::fromLatin1(side->bills)));
    QVERIFY(w->cds_vouchers->locate(QStringLiteral("pk"), QStringLiteral("B4")));
    const int shownBefore = ui->dialogsShown;
    doubleClickCell(w->DBGridEh2, w->cds_vouchers->row(), "recpcode");
    QCOMPARE(ui->lastBox()->text, QStringLiteral("该单据已被删除，请刷新！"));
    QCOMPARE(ui->dialogsShown, shownBefore);
}

// ---- the statement -----------------------------------------------------------------------------

void TestAging::statementBalancesAndLines_data() { bucketsHoldExactOpenBalances_data(); }

// For 05-01 to 06-15 the opening balance is B3 300.03 less P0 100.00, giving 200.03. Each line
// moves the running balance, and a bill's discount is its own credit line on the bill's date. B6
// is left out as unaudited, and B4, B8 and P2 fall after the period. 200.03 + 1380.03 - 380.00 =
// 1200.06.
void TestAging::statementBalancesAndLines() {
    QFETCH(const Side*, side);
    seed(*side);
    // 05-01 to 06-15: B3 and P0 before it, B4, B8 and P2 after it.
    TStatementForm s(*side->config);
    s.preset(QStringLiteral("VC1"), QString(), QDate(2026, 5, 1), QDate(2026, 6, 15), AgingLimits{});
    s.show();
    QVERIFY(ui->boxes.isEmpty());
    const PartnerStatement& st = s.statement();
    QCOMPARE(st.opening, m("200.03"));
    QStringList lines;
    for (const StatementLine& l : st.lines)
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(l.date.toString(QStringLiteral("MM-dd")), l.key, l.debit.toString(2), l.credit.toString(2),
                          l.balance.toString(2));
    QCOMPARE(lines, (QStringList{"05-01 B2 200.02 0.00 400.05", "05-02 B5 1000.00 0.00 1400.05",
                                 "05-02 B5 0.00 49.75 1350.30", "05-03 B7 80.00 0.00 1430.30",
                                 "06-01 B1 100.01 0.00 1530.31", "06-10 P1 0.00 250.25 1280.06",
                                 "06-10 P1 0.00 80.00 1200.06"}));
    QCOMPARE(st.closing, m("1200.06"));
    QCOMPARE(st.debitTotal, m("1380.03"));
    QCOMPARE(st.creditTotal, m("380.00"));
    QCOMPARE(s.edPartner->text(), QStringLiteral("海丰水产"));
    // The grid: opening row, the lines, closing row.
    QCOMPARE(s.cds_lines->recordCount(), 9);
    s.cds_lines->last();
    QCOMPARE(s.cds_lines->asString("memo"), QStringLiteral("期末余额"));
    QCOMPARE(Money::fromRaw(s.cds_lines->asCurrencyRaw("balance")), m("1200.06"));
    // The closing balance aged on the last day of the period adds up to it.
    QStringList buckets;
    for (const char* f : {"b0", "b1", "b2", "b3", "b4", "total"})
        buckets << Money::fromRaw(s.cds_buckets->asCurrencyRaw(f)).toString(2);
    // Aged on 06-15, B1 is not yet due (100.01). B2, still 200.02 because P2 comes later, and B5's
    // 700.00 are 25 days overdue: 900.02. B3 is 85 days overdue: 200.03. B7 is settled by P1 on
    // 06-10 and adds nothing.
    QCOMPARE(buckets, (QStringList{"100.01", "900.02", "0.00", "200.03", "0.00", "1200.06"}));
}

// The statement is opened from the aging as of 06-15, and its callback sets the start day,
// queries, previews and rejects. The captured PDF is turned back into text with pdftotext in
// layout mode, and amounts over a thousand are expected with a thousands separator, such as
// 1,200.06. The case is skipped when pdftotext is not installed.
void TestAging::statementPrintsItsLinesAndBalances() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    seed(kReceivables);
    openAging(kReceivables, QDate(2026, 6, 15));
    QVERIFY(w->cds_aging->locate(QStringLiteral("pk_vc"), QStringLiteral("VC1")));
    TStatementForm* statement = nullptr;
    ui->onDialog([&](QDialog* dlg) {
        statement = qobject_cast<TStatementForm*>(dlg);
        if (!statement) return int(QDialog::Rejected);
        statement->dtFrom->setDate(QDate(2026, 5, 1));
        click(statement->tbQuery);
        statement->N2->trigger();  // 预览
        return int(QDialog::Rejected);
    });
    click(w->tbStatement);
    QVERIFY(statement != nullptr);
    QCOMPARE(ui->printed.size(), 1);
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), ui->printed[0].pdfPath,
                        QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* shown : {"C01", "2026-05-01", "2026-06-15", "200.03", "1,200.06", "1,380.03", "380.00", "NO-B2",
                              "PAY-P1", "1,530.31", "49.75"})
        QVERIFY2(text.contains(QLatin1String(shown)), shown);
}

// P1 is a payment voucher of the payables side, so its statement row must open the payment window
// with P1 current.
void TestAging::statementRowOpensTheSettlementVoucher() {
    seed(kPayables);
    TStatementForm s(kPayableAging);
    s.preset(QStringLiteral("VC1"), QString(), QDate(2026, 5, 1), QDate(2026, 6, 15), AgingLimits{});
    s.show();
    QVERIFY(s.cds_lines->locate(QStringLiteral("pk"), QStringLiteral("P1")));
    QString openedKey, openedClass;
    ui->onDialog([&](QDialog* dlg) {
        openedClass = QString::fromLatin1(dlg->metaObject()->className());
        if (auto* l = qobject_cast<TLedgerVoucherForm*>(dlg); l && l->cds_fkd->isActive())
            openedKey = l->cds_fkd->asString(l->config().keyField);
        return int(QDialog::Rejected);
    });
    s.DBGridEh1DblClick();
    QCOMPARE(openedClass, QStringLiteral("arap::client::Tfrm_fkd_jb"));
    QCOMPARE(openedKey, QStringLiteral("P1"));
}

// The file name and the CSV filter are answered in advance, so the save dialog does not wait. The
// filter is taken from exportFilterList at the Csv kind's value minus one. Export writes whichever
// grid was last used: first the partner list, then after the double-click the voucher list, with
// B5's 700.00.
void TestAging::statementAndAgingExportTheirRows() {
    seed(kReceivables);
    QTemporaryDir out;
    const QString csv = exportFilterList().at(int(ExportKind::Csv) - 1);
    // The statement: opening row, lines and closing row, amounts as shown.
    TStatementForm s(kReceivableAging);
    s.preset(QStringLiteral("VC1"), QString(), QDate(2026, 5, 1), QDate(2026, 6, 15), AgingLimits{});
    s.show();
    ui->answerSaveFile(out.filePath(QStringLiteral("statement.csv")), csv);
    click(s.tbExport);
    QFile f(out.filePath(QStringLiteral("statement.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 10);  // titles, opening, seven lines, closing
    QVERIFY2(rows[1].contains(QStringLiteral("期初余额")) && rows[1].contains(QLatin1String("200.03")), qPrintable(rows[1]));
    QVERIFY2(rows[9].contains(QStringLiteral("期末余额")) && rows[9].contains(QLatin1String("1200.06")), qPrintable(rows[9]));
    // The aging: the partner list, or the voucher list once it was used.
    openAging(kReceivables, kAsOf);
    ui->answerSaveFile(out.filePath(QStringLiteral("aging.csv")), csv);
    click(w->tbExport);
    QFile a(out.filePath(QStringLiteral("aging.csv")));
    QVERIFY(a.open(QIODevice::ReadOnly));
    const QString aging = QString::fromUtf8(a.readAll());
    QVERIFY2(aging.contains(QLatin1String("1550.10")) && aging.contains(QLatin1String("31.57")), qPrintable(aging));
    QVERIFY(w->cds_aging->locate(QStringLiteral("pk_vc"), QStringLiteral("VC1")));
    doubleClickCell(w->DBGridEh1, w->cds_aging->row(), "b2");
    ui->answerSaveFile(out.filePath(QStringLiteral("vouchers.csv")), csv);
    click(w->tbExport);
    QFile v(out.filePath(QStringLiteral("vouchers.csv")));
    QVERIFY(v.open(QIODevice::ReadOnly));
    const QString vouchers = QString::fromUtf8(v.readAll());
    QVERIFY2(vouchers.contains(QLatin1String("NO-B5")) && vouchers.contains(QLatin1String("700.00")), qPrintable(vouchers));
}

// With no partner preset nothing is read, so printing is refused with a message. Opening the
// report designer must still work and must not print.
void TestAging::statementDesignNeverPrints() {
    seed(kPayables);
    TStatementForm s(kPayableAging);
    s.show();  // no partner: nothing read
    QVERIFY(!s.cds_lines->isActive());
    s.N1->trigger();
    QCOMPARE(ui->lastBox()->text, QStringLiteral("没有可以打印的对账单！"));
    QString opened;
    ui->onDialog([&](QDialog* d) {
        opened = QString::fromLatin1(d->metaObject()->className());
        return int(QDialog::Rejected);
    });
    s.N3->trigger();
    QCOMPARE(opened, QStringLiteral("arap::client::TReportDesigner"));
    QVERIFY(ui->printed.isEmpty());
}

void TestAging::helpOpensOnTheWindowsPages_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::newRow("receivable aging") << kReceivableAging.helpKeyword << "逾期天数";
    QTest::newRow("payable aging") << kPayableAging.helpKeyword << "逾期天数";
    QTest::newRow("statement") << "对账单" << "期初余额";
}

// The help file comes from the source tree, and each keyword must land on a page containing the
// text it names.
void TestAging::helpOpensOnTheWindowsPages() {
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QWidget owner;
    THelpViewer* v = THelpViewer::open(&owner, QStringLiteral(ARAP_SOURCE_DIR "/help/arap.chm"), helpReader());
    QVERIFY(v && v->isFileOpen());
    QVERIFY(v->showKeyword(keyword));
    QVERIFY2(v->browser()->toPlainText().contains(text), qPrintable(v->browser()->toPlainText()));
}

// ---- the menu item -----------------------------------------------------------------------------

void TestAging::ledgerWindowsOfferTheAgingByRight_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("opens");  // "" when the item is hidden
    QTest::newRow("receivable, every right") << 0 << "WQMH" << "应收账龄分析";
    QTest::newRow("receipt, the receivable right") << 1 << "&70300505&" << "应收账龄分析";
    QTest::newRow("payable, every right") << 2 << "WQMH" << "应付账龄分析";
    QTest::newRow("payment, the payable right") << 3 << "&70300510&" << "应付账龄分析";
    QTest::newRow("receivable, only the payable right") << 0 << "&70300510&" << "";
    QTest::newRow("payment, only a button right of the payable") << 3 << "&70300510A&" << "";
}

// The four indexes map to the receivable, receipt, payable and payment ledger windows. The item is
// visible only in the rows whose rights string grants the aging right of the window's own side.
void TestAging::ledgerWindowsOfferTheAgingByRight() {
    QFETCH(int, window);
    QFETCH(QString, rights);
    QFETCH(QString, opens);
    sysInfo().RightList = rights;
    std::unique_ptr<TLedgerVoucherForm> l;
    switch (window) {
    case 0: l = std::make_unique<Tfrm_ysd_jb>(); break;
    case 1: l = std::make_unique<Tfrm_skd_jb>(); break;
    case 2: l = std::make_unique<Tfrm_yfd_jb>(); break;
    default: l = std::make_unique<Tfrm_fkd_jb>(); break;
    }
    l->show();
    auto* menu = l->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    QVERIFY(menu);
    QAction* item = l->findChild<QAction*>(QStringLiteral("NAging"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("账龄分析"));
    // Emitting aboutToShow lets the window decide the item's visibility, as it would before the
    // menu pops up.
    Q_EMIT menu->aboutToShow();
    QCOMPARE(item->isVisible(), !opens.isEmpty());
    QString shown;
    ui->onDialog([&](QDialog* dlg) {
        shown = dlg->windowTitle();
        return int(QDialog::Rejected);
    });
    // A hidden item can still be triggered through its action. It must then open no window, which
    // leaves shown empty, and must show the refusal message instead.
    item->trigger();
    QCOMPARE(shown, opens);
    if (opens.isEmpty()) QVERIFY(ui->lastBox()->text.startsWith(QStringLiteral("你没有查看")));
}

QTEST_MAIN(TestAging)
#include "tst_aging.moc"
