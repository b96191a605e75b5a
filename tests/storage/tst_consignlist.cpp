// The deposit voucher list against a live server: start-up without vouchers, the row colours of
// the pick-up progress, the days-left filter, "%" and "_" as pattern characters with everything
// else found as typed, a voucher deleted meanwhile, editing a voucher opened from the list, the
// pick-up command, a failing Find, printing and export of each page, and the swap with the
// deposit window through "列表" and "退出".

#include "client/common/GridExport.h"
#include "client/common/WindowSwap.h"
#include "client/storage/uni_consign.h"
#include "client/storage/uni_consignlist.h"
#include "client/storage/uni_lqd.h"
#include "support/StorageFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// The tests expect these row text colours: black when nothing is picked up, blue when part is
// picked up, and green when everything is picked up. Green here is RGB (0,128,0), not Qt::green.
const QColor kBlack(Qt::black), kBlue(Qt::blue), kGreen(0, 128, 0);

// The voucher numbers of a grid's rows, top to bottom.
QStringList codes(const DataGrid* g) {
    QStringList out;
    // The column is found by field name, so the grid may place "recpcode" anywhere. Rows are read
    // in model order, which the ordered comparisons below rely on.
    for (int r = 0; r < g->model()->rowCount(); ++r) out << g->cellText(r, g->columnOfField(QStringLiteral("recpcode")));
    return out;
}

}  // namespace

// w, ui, srv and helpers such as open, deposit, click and boxTexts are not declared in this class
// and come through the StorageFixture base.
class TestConsignList : public QObject, private StorageFixture<Tfrm_consignlist> {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startUpWithoutVouchers();
    void rowColoursFollowThePickUps();
    void numbersDatesAndNamesShownWhole();
    void daysLeftFilter();
    void emptiedDaysTextIsRefused();
    void typedValueAsPattern_data();
    void typedValueAsPattern();
    void fieldItemsFollowThePage();
    void doubleClickOnAVoucherDeletedMeanwhile();
    void editedVoucherIsShownAndStaysCurrent();
    void pickUpRefusedWhenEverythingIsPickedUp();
    void pickUpProposesWhatRemains();
    void failedFindTellsTheUser();
    void outputOfEachPage_data();
    void outputOfEachPage();
    void listAndDepositWindowSwapPlaces();

private:
    void doubleClickRow(int row);
    // This directory lives as long as the test object. initTestCase points the host and log
    // directories at it, and the export test writes its files into it.
    QTemporaryDir dir;
};

void TestConsignList::initTestCase() {
    // These are set once before the first test, so every storage start in init sees the same
    // directory for both variables.
    qputenv("ARAP_HOST_DIR", dir.path().toLocal8Bit());
    qputenv("ARAP_LOG_DIR", dir.path().toLocal8Bit());
}

// QtTest calls init before each test function and each data row, so every case calls startStorage
// anew. cleanup runs after each case, including one whose check failed.
void TestConsignList::init() { startStorage(); }

void TestConsignList::cleanup() { stopSession(); }

// The helper scrolls first because visualRect gives an empty rectangle for a row outside the view.
// It then sends a single click before the double click, as a real double click would.
void TestConsignList::doubleClickRow(int row) {
    DataGrid* g = w->DBGridEh1;
    // The point clicked lies in the model column behind the grid's first column.
    const QModelIndex i = g->model()->index(row, g->modelColumn(0));
    g->scrollTo(i);
    const QPoint p = g->visualRect(i).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
}

// No deposit is made, so the list opens active but empty. The "consigndate" footer holds a row
// count: "0" here, "3" for three vouchers and "5" for five lines further down.
void TestConsignList::startUpWithoutVouchers() {
    open();
    QCOMPARE(w->windowTitle(), QStringLiteral("寄存单"));
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    QVERIFY(w->cds_list->isActive() && w->cds_list->isEmpty());
    QCOMPARE(w->DBGridEh1->footerText(w->DBGridEh1->columnOfField(QStringLiteral("consigndate"))), QStringLiteral("0"));
    // The line set may be either closed or empty.
    QVERIFY(!w->cds_mx->isActive() || w->cds_mx->isEmpty());
    QVERIFY(!w->CheckBox1->isChecked());
    // These are the filter defaults: the filter is off, the operator is "<" and the days text is
    // 30.
    QCOMPARE(w->ComboBox2->currentText(), QStringLiteral("<"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("30"));
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("单据号"));
    // The line page lists nothing either.
    w->PageControl1->setCurrentIndex(1);
    // The line page only fills on Find, so Find is clicked after the page is switched.
    click(w->tbFind);
    QVERIFY(w->cds_detail->isActive() && w->cds_detail->isEmpty());
    QCOMPARE(w->DBGridEh3->footerText(w->DBGridEh3->columnOfField(QStringLiteral("consigndate"))), QStringLiteral("0"));
    // Navigation and the pick-up command do nothing on an empty list.
    click(w->tbNext);
    // Neither the next-row button nor the pick-up action N4 may raise a message box or open a
    // window on an empty list.
    w->N4->trigger();
    QVERIFY(boxTexts().isEmpty());
    QCOMPARE(ui->dialogsShown, 0);

    // "退出" gives the list's place to an empty deposit window.
    w->PageControl1->setCurrentIndex(0);
    // Ownership of the list moves from w into the chain that ShowModalChain runs, so w no longer
    // owns the form.
    std::unique_ptr<TVoucherForm> chain(w.release());
    QString shownClass;
    bool empty = false, listVisible = false;
    // The handlers are used in the order they are registered. The first one casts to the list
    // without checking, so it must receive the list. It presses "退出" and hands on the result that
    // the click left.
    ui->onDialog([this](QDialog* d) {
        click(static_cast<Tfrm_consignlist*>(d)->tbExit);
        return d->result();
    });
    // The second handler receives the window that takes the list's place. It records that window's
    // class, its empty state and whether its "列表" button shows.
    ui->onDialog([&](QDialog* d) {
        shownClass = QString::fromLatin1(d->metaObject()->className());
        if (auto* c = qobject_cast<Tfrm_consign*>(d)) {
            empty = c->state() == VoucherState::Empty && c->Edit1->text().isEmpty() && c->CurrentKey().isEmpty();
            listVisible = !c->tbList->isHidden();
        }
        // Rejecting the deposit window ends the chain, which leaves exactly two dialogs shown.
        return int(QDialog::Rejected);
    });
    ShowModalChain(chain, nullptr);
    QCOMPARE(shownClass, QStringLiteral("arap::client::Tfrm_consign"));
    QVERIFY(empty);
    QVERIFY(listVisible);
    QCOMPARE(ui->dialogsShown, 2);
}

// Voucher numbers, dates and customer names are never cut off, on either page.
void TestConsignList::numbersDatesAndNamesShownWhole() {
    // The valid-until date lies 400 days ahead, so the days column holds three digits.
    deposit(QStringLiteral("N"), isoDay(-3), isoDay(400), {QStringLiteral("N1:5:")});
    open();
    for (int page : {0, 1}) {
        w->PageControl1->setCurrentIndex(page);
        // Here Find is called directly instead of clicking the button, because the line page fills
        // only on Find.
        if (page == 1) w->tbFindClick();
        DataGrid* g = page == 0 ? w->DBGridEh1 : w->DBGridEh3;
        QVERIFY(g);
        // Pending events run first, so the widths are measured after they have adjusted to the
        // loaded rows.
        QCoreApplication::processEvents();  // the widths follow the rows once they settle
        QVERIFY(g->dataSet()->recordCount() > 0);
        for (const char* field : {"recpcode", "consigndate", "invailddate", "vcname"}) {
            const int c = g->columnOfField(QLatin1String(field));
            QVERIFY2(c >= 0, field);
            const QString text = g->cellText(0, c);
            // The width must be at least the text's advance in the grid's font, with no margin
            // added.
            QVERIFY2(g->columnWidth(g->modelColumn(c)) >= g->fontMetrics().horizontalAdvance(text),
                     qPrintable(QStringLiteral("page %1: %2 %3").arg(page).arg(QLatin1String(field), text)));
        }
    }
}

void TestConsignList::rowColoursFollowThePickUps() {
    // Voucher N has nothing picked up. The asserts below treat the second number as the deposited
    // quantity and the third as the quantity picked up.
    deposit(QStringLiteral("N"), isoDay(-3), isoDay(10), {QStringLiteral("N1:5:")});
    // Voucher P: 2 of 5 is picked up on P1 and nothing on P2, so the voucher is partly picked up.
    deposit(QStringLiteral("P"), isoDay(-2), isoDay(10), {QStringLiteral("P1:5:2"), QStringLiteral("P2:1:")});
    // Voucher F has both lines fully picked up, but its valid-until date passed 20 days ago.
    deposit(QStringLiteral("F"), isoDay(-1), isoDay(-20), {QStringLiteral("F1:2.5:2.5"), QStringLiteral("F2:1:1")});
    open();
    DataGrid* g = w->DBGridEh1;
    // The expected order puts the most recent deposit date first: F (−1 day), then P (−2), then N
    // (−3).
    QCOMPARE(codes(g), (QStringList{QStringLiteral("HL-F"), QStringLiteral("HL-P"), QStringLiteral("HL-N")}));
    QCOMPARE(g->footerText(g->columnOfField(QStringLiteral("consigndate"))), QStringLiteral("3"));
    QCOMPARE(g->rowTextColor(0), kGreen);
    QCOMPARE(g->rowTextColor(1), kBlue);
    QCOMPARE(g->rowTextColor(2), kBlack);
    const int days = g->columnOfField(QStringLiteral("领取有效期"));
    // F is past its date, but it shows the finished text instead of a negative day count.
    QCOMPARE(g->cellText(0, days), QStringLiteral("领取完毕"));  // whatever the valid-until date says
    QCOMPARE(g->cellText(1, days), QStringLiteral("10"));
    QCOMPARE(w->Label3->text(), QStringLiteral("黑色：尚未领取，绿色：全部领取，蓝色：部分领取"));

    // The lines of the current voucher follow the cursor; a line never picked up shows nothing.
    QVERIFY(w->cds_list->locate(QStringLiteral("recpid"), QStringLiteral("N")));
    DataGrid* l = w->DBGridEh2;
    QCOMPARE(l->model()->rowCount(), 1);
    QCOMPARE(l->cellText(0, l->columnOfField(QStringLiteral("lqnumber"))), QString());
    // N1 has 5 deposited and nothing picked up. Its picked-up cell is blank rather than 0, and its
    // remaining quantity is 5.00.
    QCOMPARE(l->cellText(0, l->columnOfField(QStringLiteral("结存数量"))), QStringLiteral("5.00"));
    QCOMPARE(l->columnTitle(l->columnOfField(QStringLiteral("结存数量"))), QStringLiteral("结存数量"));
    QVERIFY(w->cds_list->locate(QStringLiteral("recpid"), QStringLiteral("P")));
    QCOMPARE(l->model()->rowCount(), 2);
    // For P, picked up is 2 + 0 = 2.00 and remaining is (5−2) + (1−0) = 4.00.
    QCOMPARE(l->footerText(l->columnOfField(QStringLiteral("lqnumber"))), QStringLiteral("2.00"));
    QCOMPARE(l->footerText(l->columnOfField(QStringLiteral("结存数量"))), QStringLiteral("4.00"));
    QCOMPARE(l->rowTextColor(0), l->rowTextColor(1));  // the lines under the vouchers are not coloured

    // On the line page each line has its own colour.
    w->PageControl1->setCurrentIndex(1);
    click(w->tbFind);
    DataGrid* d = w->DBGridEh3;
    // The five lines are N1, P1, P2, F1 and F2.
    QCOMPARE(d->model()->rowCount(), 5);
    QCOMPARE(d->footerText(d->columnOfField(QStringLiteral("consigndate"))), QStringLiteral("5"));
    QHash<QString, QColor> byLine;
    for (int r = 0; r < d->model()->rowCount(); ++r) {
        // recordAt maps each grid row to its record, so colours are keyed by line name and not by
        // a row order the test does not fix.
        const int rec = w->cds_detail->recordAt(r);
        byLine.insert(w->cds_detail->recordString(rec, "consname"), d->rowTextColor(r));
    }
    // P1 is blue, but P2 is black although its voucher is blue, so the colour is worked out for
    // each line.
    QCOMPARE(byLine.value(QStringLiteral("五粮液 P1")), kBlue);
    QCOMPARE(byLine.value(QStringLiteral("五粮液 P2")), kBlack);
    QCOMPARE(byLine.value(QStringLiteral("五粮液 F2")), kGreen);
    QCOMPARE(byLine.value(QStringLiteral("五粮液 N1")), kBlack);
}

void TestConsignList::daysLeftFilter() {
    // Days left run from today. Y is at −1, T at 0, L at 100, D at 5 but fully picked up, and P at
    // 29.
    deposit(QStringLiteral("Y"), isoDay(-40), isoDay(-1), {QStringLiteral("Y1:1:")});    // expired yesterday
    deposit(QStringLiteral("T"), isoDay(-5), isoDay(0), {QStringLiteral("T1:1:")});      // today: 0 days
    deposit(QStringLiteral("L"), isoDay(-4), isoDay(100), {QStringLiteral("L1:1:")});    // "100" < "30" as texts only
    deposit(QStringLiteral("D"), isoDay(-3), isoDay(5), {QStringLiteral("D1:2:2")});     // fully picked up
    deposit(QStringLiteral("P"), isoDay(-2), isoDay(29), {QStringLiteral("P1:2:1")});
    open();
    QCOMPARE(w->cds_list->recordCount(), 5);
    w->CheckBox1->setChecked(true);
    click(w->tbFind);
    // With "< 30", Y, T and P match. D is left out because it is fully picked up. L is left out at
    // 100, so the comparison is numeric.
    QCOMPARE(codes(w->DBGridEh1), (QStringList{QStringLiteral("HL-P"), QStringLiteral("HL-T"), QStringLiteral("HL-Y")}));
    const int days = w->DBGridEh1->columnOfField(QStringLiteral("领取有效期"));
    QCOMPARE(w->DBGridEh1->cellText(2, days), QStringLiteral("-1"));
    QCOMPARE(w->DBGridEh1->cellText(1, days), QStringLiteral("0"));
    // Other operators; Enter in the days text runs Find.
    w->ComboBox2->setCurrentIndex(1);  // >
    w->Edit2->setFocus();
    w->Edit2->selectAll();
    // The 'x' is dropped as it is typed, leaving "28".
    QTest::keyClicks(w->Edit2, QStringLiteral("2x8"));  // letters are not taken
    QCOMPARE(w->Edit2->text(), QStringLiteral("28"));
    QTest::keyClick(w->Edit2, Qt::Key_Return);
    QCOMPARE(codes(w->DBGridEh1), (QStringList{QStringLiteral("HL-P"), QStringLiteral("HL-L")}));
    w->ComboBox2->setCurrentIndex(2);  // =
    w->Edit2->setText(QStringLiteral("0"));
    click(w->tbFind);
    // With "= 0", only T matches, since its valid-until date is today.
    QCOMPARE(codes(w->DBGridEh1), QStringList{QStringLiteral("HL-T")});
    // The same filter on the line page.
    w->PageControl1->setCurrentIndex(1);
    click(w->tbFind);
    QCOMPARE(codes(w->DBGridEh3), QStringList{QStringLiteral("HL-T")});
}

void TestConsignList::emptiedDaysTextIsRefused() {
    deposit(QStringLiteral("A"), isoDay(-1), isoDay(10), {QStringLiteral("A1:1:")});
    deposit(QStringLiteral("B"), isoDay(-2), isoDay(90), {QStringLiteral("B1:1:")});
    open();
    w->CheckBox1->setChecked(true);
    // With the filter on and the days text cleared, Find must refuse to run.
    w->Edit2->clear();
    const QString before = w->LastVoucherQuery();
    click(w->tbFind);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("请输入领取有效天数！")});
    QCOMPARE(w->cds_list->recordCount(), 2);  // what was shown stays
    // An unchanged last query shows that no query was sent at all.
    QCOMPARE(w->LastVoucherQuery(), before);
}

// Each row pairs a typed customer-name value with the voucher numbers it must find, sorted.
// Matching is by substring, so "[VIP]卡" is found by "[VIP]".
void TestConsignList::typedValueAsPattern_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    // "A%B" as a pattern matches "AxB" as well as "A%B" itself.
    QTest::newRow("% matches any run of characters") << QStringLiteral("A%B") << QStringList{"HL-1", "HL-2"};
    QTest::newRow("_ matches one character") << QStringLiteral("A_C") << QStringList{"HL-3", "HL-4"};
    QTest::newRow("a lone % lists everything") << QStringLiteral("%") << QStringList{"HL-1", "HL-2", "HL-3", "HL-4", "HL-5", "HL-6", "HL-7"};
    QTest::newRow("a quote is found as typed") << QStringLiteral("O'Brien") << QStringList{"HL-5"};
    // The brackets are taken literally and not as a character set, so "VIP会员" is not found.
    QTest::newRow("a bracket is found as typed") << QStringLiteral("[VIP]") << QStringList{"HL-6"};
    QTest::newRow("nothing matches") << QStringLiteral("zzz") << QStringList{};
}

void TestConsignList::typedValueAsPattern() {
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    const QStringList names{"AxB", "A%B", "A_C", "AyC", "O'Brien", "[VIP]卡", "VIP会员"};
    for (int i = 0; i < names.size(); ++i) {
        const QString key = QString::number(i + 1);
        // Key i+1 gives the vouchers recpid "1" to "7", numbered HL-1 to HL-7 in the expectations,
        // each with one line.
        deposit(key, isoDay(-1), isoDay(10), {key + QStringLiteral("L:1:")});
        QString name = names[i];
        // Quotes are doubled so that "O'Brien" fits inside the SQL literal. replace changes the
        // local copy only, never the names list.
        sql(QStringLiteral("update ic_consign set vcname='%1' where recpid='%2'").arg(name.replace("'", "''"), key));
    }
    open();
    // Item 2 selects the customer-name field.
    w->ComboBox1->setCurrentIndex(2);
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("客户姓名"));
    w->Edit1->setFocus();
    QTest::keyClicks(w->Edit1, typed);
    QTest::keyClick(w->Edit1, Qt::Key_Return);
    QStringList got = codes(w->DBGridEh1);
    got.sort();
    QCOMPARE(got, found);
    // An empty status bar shows that the search raised no error; a failed Find reports on the
    // status bar.
    QVERIFY(w->StatusBar1->currentMessage().isEmpty());
    // The line page reads the value the same way.
    w->PageControl1->setCurrentIndex(1);
    click(w->tbFind);
    got = codes(w->DBGridEh3);
    got.sort();
    QCOMPARE(got, found);
}

void TestConsignList::fieldItemsFollowThePage() {
    open();
    auto items = [this] {
        QStringList t;
        for (int i = 0; i < w->ComboBox1->count(); ++i) t << w->ComboBox1->itemText(i);
        return t;
    };
    const QStringList shared{"单据号", "寄存日期", "客户姓名", "VIP卡号", "联系方式", "有效期至", "寄存部门", "备注", "经办人"};
    QCOMPARE(items(), shared);
    w->PageControl1->setCurrentIndex(1);
    // The line page adds three line fields after the nine shared ones.
    QCOMPARE(items(), (shared + QStringList{"物品名称", "行备注", "物品分类"}));
    // Item 10 exists only on the line page.
    w->ComboBox1->setCurrentIndex(10);  // 行备注
    w->PageControl1->setCurrentIndex(0);
    QCOMPARE(items(), shared);
    // Switching back drops the line fields, and the selection falls back to the first item.
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("单据号"));
}

void TestConsignList::doubleClickOnAVoucherDeletedMeanwhile() {
    deposit(QStringLiteral("A"), isoDay(-1), isoDay(10), {QStringLiteral("A1:1:")});
    open();
    // The row is deleted behind the list, so the grid still shows it.
    sql(QStringLiteral("delete from ic_consign where recpid='A'"));
    doubleClickRow(0);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据已被删除，请刷新！")});
    QCOMPARE(ui->dialogsShown, 0);
}

void TestConsignList::editedVoucherIsShownAndStaysCurrent() {
    deposit(QStringLiteral("A"), isoDay(-1), isoDay(10), {QStringLiteral("A1:1:")});
    deposit(QStringLiteral("B"), isoDay(-3), isoDay(10), {QStringLiteral("B1:2:")});
    deposit(QStringLiteral("C"), isoDay(-5), isoDay(10), {QStringLiteral("C1:3:")});
    open();
    // Voucher B is the middle row, so staying on it is not the same as staying on row 0.
    QVERIFY(w->cds_list->locate(QStringLiteral("recpid"), QStringLiteral("B")));
    const int row = w->cds_list->row();
    bool fromList = false, showing = false;
    QString number;
    ui->onDialog([&](QDialog* d) {
        auto* c = qobject_cast<Tfrm_consign*>(d);
        if (!c) return int(QDialog::Rejected);
        // When the window is opened from the list, its "列表" button is hidden. When it is reached
        // through "退出", the button shows.
        fromList = c->tbList->isHidden();
        showing = c->state() == VoucherState::Showing && c->CurrentKey() == QLatin1String("B");
        number = c->Edit1->text();
        // The voucher is edited, saved and closed while the modal window is open.
        click(c->tbEdit);
        c->Edit4->setText(QStringLiteral("张三丰"));
        c->Edit8->setText(QStringLiteral("改过的备注"));
        click(c->tbSave);
        click(c->tbExit);
        return d->result();
    });
    doubleClickRow(row);
    QVERIFY(fromList);
    QVERIFY(showing);
    QCOMPARE(number, QStringLiteral("HL-B"));
    QCOMPARE(db(QStringLiteral("select vcname from ic_consign where recpid='B'")), QStringLiteral("张三丰"));
    // After the window closes, the list row for B carries the new name and remark, the grid's
    // current row matches the data set, and cds_mx holds B's single line.
    QCOMPARE(w->cds_list->asString("recpid"), QStringLiteral("B"));
    QCOMPARE(w->cds_list->asString("vcname"), QStringLiteral("张三丰"));
    QCOMPARE(w->cds_list->asString("remark"), QStringLiteral("改过的备注"));
    QCOMPARE(w->DBGridEh1->currentIndex().row(), w->cds_list->row());
    QCOMPARE(w->cds_mx->recordCount(), 1);
    QCOMPARE(w->cds_mx->asString("recpid"), QStringLiteral("B"));
}

void TestConsignList::pickUpRefusedWhenEverythingIsPickedUp() {
    // Both lines are fully picked up, one of them with a decimal quantity (1.5 of 1.5).
    deposit(QStringLiteral("F"), isoDay(-1), isoDay(10), {QStringLiteral("F1:2:2"), QStringLiteral("F2:1.5:1.5")});
    open();
    // The only voucher is current without a locate.
    w->N4->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该寄存单已领取完毕！")});
    QCOMPARE(ui->dialogsShown, 0);
    QCOMPARE(w->DBGridEh1->contextMenu(), w->PopupMenu2);
}

void TestConsignList::pickUpProposesWhatRemains() {
    // P1 has 2 of 5 picked up, P2 is fully picked up and P3 has nothing picked up. Voucher Q makes
    // the locate of P meaningful.
    deposit(QStringLiteral("P"), isoDay(-1), isoDay(10),
            {QStringLiteral("P1:5:2"), QStringLiteral("P2:3:3"), QStringLiteral("P3:4:")});
    deposit(QStringLiteral("Q"), isoDay(-2), isoDay(10), {QStringLiteral("Q1:1:")});
    open();
    QVERIFY(w->cds_list->locate(QStringLiteral("recpid"), QStringLiteral("P")));
    // This local "deposit" hides the fixture's deposit helper for the rest of the function.
    QString deposit, customer;
    QStringList lines;
    bool adding = false;
    ui->onDialog([&](QDialog* d) {
        auto* p = qobject_cast<Tfrm_lqd*>(d);
        if (!p) return int(QDialog::Rejected);
        // A new pick-up voucher is expected in the adding state, numbered with "HK".
        adding = p->state() == VoucherState::Adding && p->Edit1->text().startsWith(QLatin1String("HK"));
        // Edit9 holds the deposit voucher's number and DepositKey holds its recpid, giving
        // "HL-P/P".
        deposit = p->Edit9->text() + QLatin1Char('/') + p->DepositKey();
        customer = p->Edit4->text();
        for (int r = 0; r < p->cds_mx->recordCount(); ++r) {
            const int rec = p->cds_mx->recordAt(r);
            // Each proposed line is recorded as "jcdmxid=lqnumber". P1 proposes 5 − 2 = 3 and P2
            // is left out because nothing remains on it.
            lines << p->cds_mx->recordString(rec, "jcdmxid") + QLatin1Char('=') + p->cds_mx->recordString(rec, "lqnumber");
        }
        p->Edit2->setText(QStringLiteral("李明"));
        click(p->tbSave);
        click(p->tbExit);
        return d->result();
    });
    w->N4->trigger();
    QVERIFY(adding);
    QCOMPARE(deposit, QStringLiteral("HL-P/P"));
    QCOMPARE(customer, QStringLiteral("刘德明"));
    QCOMPARE(lines, (QStringList{QStringLiteral("P1=3"), QStringLiteral("P3=4")}));
    // After the save, P1's picked-up total is 2 + 3 = 5.00 and P3's is 0 + 4 = 4.00.
    QCOMPARE(picked(QStringLiteral("P1")), QStringLiteral("5.00"));
    QCOMPARE(picked(QStringLiteral("P3")), QStringLiteral("4.00"));
    // Back in the list, on the same voucher, now fully picked up.
    QCOMPARE(w->cds_list->asString("recpid"), QStringLiteral("P"));
    QCOMPARE(w->cds_list->asString("领取有效期"), QStringLiteral("领取完毕"));
    QCOMPARE(w->DBGridEh1->rowTextColor(w->cds_list->row()), kGreen);
}

void TestConsignList::failedFindTellsTheUser() {
    deposit(QStringLiteral("A"), isoDay(-1), isoDay(10), {QStringLiteral("A1:1:")});
    open();
    // The old trace is removed, so the check at the end reads only this Find.
    QFile::remove(traceFilePath());
    // The Find that follows must fail, so the list query depends on this table.
    srv->direct()->execute(QStringLiteral("drop table bd_dept"));
    w->Edit1->setText(QStringLiteral("HL-A"));
    click(w->tbFind);
    QVERIFY2(w->StatusBar1->currentMessage().startsWith(QStringLiteral("查询失败：")),
             qPrintable(w->StatusBar1->currentMessage()));
    // The one record shown before is kept.
    QCOMPARE(w->cds_list->recordCount(), 1);  // kept, and not taken for the answer
    QFile trace(traceFilePath());
    QVERIFY(trace.open(QIODevice::ReadOnly));
    // The typed value is wrapped in "%" for a substring match on recpcode, the default field.
    QVERIFY(QString::fromUtf8(trace.readAll()).contains(QStringLiteral("recpcode like '%HL-A%'")));
}

void TestConsignList::outputOfEachPage_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("kind");  // 0 print, 1 preview, 2 export
    for (int page : {0, 1})
        for (int kind : {0, 1, 2})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(page ? "lines" : "vouchers").arg(QStringList{"print", "preview", "export"}[kind])))
                << page << kind;
}

void TestConsignList::outputOfEachPage() {
    QFETCH(int, page);
    QFETCH(int, kind);
    deposit(QStringLiteral("A"), isoDay(-1), isoDay(10), {QStringLiteral("A1:1:"), QStringLiteral("A2:2:1")});
    open();
    w->PageControl1->setCurrentIndex(page);
    click(w->tbFind);
    if (kind < 2) {
        (kind == 0 ? w->N1 : w->N2)->trigger();
        QCOMPARE(ui->printed.size(), 1);
        QCOMPARE(ui->printed[0].preview, kind == 1);
        QCOMPARE(ui->printed[0].documentName, QStringLiteral("寄存单"));
        return;
    }
    const QString path = dir.filePath(QStringLiteral("out%1").arg(page));
    // The save dialog is answered with a path and the CSV filter, found at index ExportKind::Csv −
    // 1 in the filter list.
    ui->answerSaveFile(path, exportFilterList().at(int(ExportKind::Csv) - 1));
    w->N3->trigger();
    // ".csv" is expected to be appended to a path given without an extension.
    QFile f(path + QStringLiteral(".csv"));
    // If the file cannot be opened, the message box texts explain the failure.
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(boxTexts().join(u'|')));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("单据号")));
    // The voucher page has one row with HL-A. On the line page, each of the two lines carries the
    // voucher number.
    QCOMPARE(text.count(QStringLiteral("HL-A")), page == 0 ? 1 : 2);
    QVERIFY(text.contains(page == 0 ? QStringLiteral("领取有效天数") : QStringLiteral("物品名称")));
}

void TestConsignList::listAndDepositWindowSwapPlaces() {
    deposit(QStringLiteral("A"), isoDay(-1), isoDay(10), {QStringLiteral("A1:1:")});
    deposit(QStringLiteral("B"), isoDay(-2), isoDay(10), {QStringLiteral("B1:1:")});
    // The chain starts with a deposit window whose HelpFile is "F1".
    std::unique_ptr<TVoucherForm> chain(new Tfrm_consign);
    chain->HelpFile = QStringLiteral("F1");
    QStringList shown;
    QString helpOfList, lastKey;
    bool lastListVisible = false;
    // The three handlers follow the chain in order. The deposit window presses "列表", then the list
    // selects B and presses "退出", then the last window is inspected.
    ui->onDialog([&](QDialog* d) {
        shown << QString::fromLatin1(d->metaObject()->className());
        click(static_cast<Tfrm_consign*>(d)->tbList);
        return d->result();
    });
    ui->onDialog([&](QDialog* d) {
        shown << QString::fromLatin1(d->metaObject()->className());
        auto* l = static_cast<Tfrm_consignlist*>(d);
        // The list is expected to carry the deposit window's help file.
        helpOfList = l->HelpFile;
        l->cds_list->locate(QStringLiteral("recpid"), QStringLiteral("B"));
        click(l->tbExit);
        return d->result();
    });
    ui->onDialog([&](QDialog* d) {
        shown << QString::fromLatin1(d->metaObject()->className());
        auto* c = static_cast<Tfrm_consign*>(d);
        lastKey = c->CurrentKey();
        // The returning deposit window should show voucher B, with its "列表" button visible.
        lastListVisible = !c->tbList->isHidden() && c->state() == VoucherState::Showing;
        return int(QDialog::Rejected);
    });
    ShowModalChain(chain, nullptr);
    QCOMPARE(shown, (QStringList{"arap::client::Tfrm_consign", "arap::client::Tfrm_consignlist", "arap::client::Tfrm_consign"}));
    QCOMPARE(helpOfList, QStringLiteral("F1"));
    QCOMPARE(lastKey, QStringLiteral("B"));
    QVERIFY(lastListVisible);
    // Nothing is left queued after the chain ends.
    QVERIFY(!TakeSuccessor(chain.get()));
}

QTEST_MAIN(TestConsignList)
#include "tst_consignlist.moc"
