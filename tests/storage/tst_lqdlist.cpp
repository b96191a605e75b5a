// The pick-up voucher list against a live server: start-up without pick-ups, newest first with the
// deposit each one draws on (empty when that deposit is gone), no colours and no days filter, the
// line page and its two extra fields, a voucher deleted meanwhile, deleting from a window opened
// by double-click, printing and export of each page, and the swap with the pick-up window.

#include "client/common/GridExport.h"
#include "client/common/WindowSwap.h"
#include "client/storage/uni_lqd.h"
#include "client/storage/uni_lqdlist.h"
#include "support/StorageFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// Text of one field's column in every row of the grid, in display order.
QStringList cells(const DataGrid* g, const char* field) {
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->cellText(r, g->columnOfField(QString::fromUtf8(field)));
    return out;
}

}  // namespace

// Each case drives the pick-up list w; the pick-up window it opens is answered by dialog handlers
// registered on ui.
class TestLqdList : public QObject, private StorageFixture<Tfrm_lqdlist> {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startUpWithoutPickUps();
    void newestFirstWithTheirDeposits();
    void linePageAndItsFields();
    void typedValueAsPattern();
    void doubleClickOnAVoucherDeletedMeanwhile();
    void deletedInTheOpenedWindowLeavesTheList();
    void outputOfEachPage_data();
    void outputOfEachPage();
    void listAndPickUpWindowSwapPlaces();

private:
    // A pick-up of one line dated `day`.
    void pickUpOn(const QString& key, const QString& depositKey, const QString& line, const QString& quantity,
                  const QString& day);
    void doubleClickRow(int row);
    // Serves as host and log directory and as the export target.
    QTemporaryDir dir;
};

void TestLqdList::initTestCase() {
    qputenv("ARAP_HOST_DIR", dir.path().toLocal8Bit());
    qputenv("ARAP_LOG_DIR", dir.path().toLocal8Bit());
}

void TestLqdList::init() { startStorage(); }

void TestLqdList::cleanup() { stopSession(); }

// The date is overwritten after the fixture's pickUp so the list order can be set per voucher.
void TestLqdList::pickUpOn(const QString& key, const QString& depositKey, const QString& line, const QString& quantity,
                           const QString& day) {
    pickUp(key, depositKey, line, quantity);
    sql(QStringLiteral("update ic_lqd set lqrq='%1' where recpid='%2'").arg(day, key));
}

// Scrolls the row into view, clicks to make it current, then double-clicks the centre of its first
// visible column.
void TestLqdList::doubleClickRow(int row) {
    DataGrid* g = w->DBGridEh1;
    const QModelIndex i = g->model()->index(row, g->modelColumn(0));
    g->scrollTo(i);
    const QPoint p = g->visualRect(i).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
}

void TestLqdList::startUpWithoutPickUps() {
    open();
    QCOMPARE(w->windowTitle(), QStringLiteral("领取单"));
    // The list opens active but with no rows.
    QVERIFY(w->cds_list->isActive() && w->cds_list->isEmpty());
    // The lqrq footer shows the row count: 0 here, 3 with three pick-ups.
    QCOMPARE(w->DBGridEh1->footerText(w->DBGridEh1->columnOfField(QStringLiteral("lqrq"))), QStringLiteral("0"));
    QVERIFY(!w->cds_mx->isActive() || w->cds_mx->isEmpty());
    // No days filter, no legend, no pick-up command.
    QVERIFY(!w->CheckBox1 && !w->Edit2 && !w->Label3);
    QVERIFY(!w->DBGridEh1->contextMenu());

    // The list starts a chain of modal windows; the handlers answer them in the order registered.
    std::unique_ptr<TVoucherForm> chain(w.release());
    bool empty = false;
    QString shownClass;
    ui->onDialog([this](QDialog* d) {
        click(static_cast<Tfrm_lqdlist*>(d)->tbExit);
        return d->result();
    });
    ui->onDialog([&](QDialog* d) {
        shownClass = QString::fromLatin1(d->metaObject()->className());
        if (auto* p = qobject_cast<Tfrm_lqd*>(d))
            empty = p->state() == VoucherState::Empty && p->CurrentKey().isEmpty() && !p->tbList->isHidden();
        return int(QDialog::Rejected);
    });
    ShowModalChain(chain, nullptr);
    QCOMPARE(shownClass, QStringLiteral("arap::client::Tfrm_lqd"));
    QVERIFY(empty);
}

void TestLqdList::newestFirstWithTheirDeposits() {
    deposit(QStringLiteral("D"), isoDay(-9), isoDay(10), {QStringLiteral("D1:5:"), QStringLiteral("D2:5:")});
    deposit(QStringLiteral("G"), isoDay(-9), isoDay(10), {QStringLiteral("G1:5:")});
    // Dated −3, −1 and −2 days; G is deleted afterwards while K3 still draws on it.
    pickUpOn(QStringLiteral("K1"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("1"), isoDay(-3));
    pickUpOn(QStringLiteral("K2"), QStringLiteral("D"), QStringLiteral("D2"), QStringLiteral("2.5"), isoDay(-1));
    pickUpOn(QStringLiteral("K3"), QStringLiteral("G"), QStringLiteral("G1"), QStringLiteral("1"), isoDay(-2));
    sql(QStringLiteral("delete from ic_consign where recpid='G'"));
    open();
    DataGrid* g = w->DBGridEh1;
    // Newest first: K2 (−1), K3 (−2), K1 (−3).
    QCOMPARE(cells(g, "recpcode"), (QStringList{"HK-K2", "HK-K3", "HK-K1"}));
    // K3's deposit is gone, so its deposit columns are empty rather than the row being dropped.
    QCOMPARE(cells(g, "recpcode_1"), (QStringList{"HL-D", "", "HL-D"}));
    QCOMPARE(cells(g, "vcname"), (QStringList{"刘德明", "", "刘德明"}));
    QCOMPARE(cells(g, "jbr"), (QStringList{"李明", "李明", "李明"}));
    QCOMPARE(g->footerText(g->columnOfField(QStringLiteral("lqrq"))), QStringLiteral("3"));
    // Rows 0 and 2 have the same text colour, so the list colours no rows.
    QCOMPARE(g->rowTextColor(0), g->rowTextColor(2));  // not coloured
    // The lines of the current pick-up.
    QCOMPARE(w->cds_list->asString("recpid"), QStringLiteral("K2"));
    // The line page follows the current voucher: K2 took 2.50 of the 5.00 deposited.
    QCOMPARE(cells(w->DBGridEh2, "lqnumber"), QStringList{"2.50"});
    QCOMPARE(cells(w->DBGridEh2, "number"), QStringList{"5.00"});
    click(w->tbLast);
    QCOMPARE(w->cds_list->asString("recpid"), QStringLiteral("K1"));
    QCOMPARE(cells(w->DBGridEh2, "lqnumber"), QStringList{"1.00"});
    click(w->tbPrior);
    QCOMPARE(w->cds_list->asString("recpid"), QStringLiteral("K3"));
    click(w->tbFirst);
    QCOMPARE(w->cds_list->asString("recpid"), QStringLiteral("K2"));
    // Filtering by the deposit's number.
    w->ComboBox1->setCurrentIndex(2);
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("寄存单号"));
    w->Edit1->setText(QStringLiteral("HL-D"));
    click(w->tbFind);
    QCOMPARE(cells(g, "recpcode"), (QStringList{"HK-K2", "HK-K1"}));
}

void TestLqdList::linePageAndItsFields() {
    deposit(QStringLiteral("D"), isoDay(-9), isoDay(10), {QStringLiteral("D1:5:"), QStringLiteral("D2:5:")});
    pickUpOn(QStringLiteral("K1"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("1"), isoDay(-3));
    // A second line for D2 with a remark is added straight to K1.
    sql(QStringLiteral("insert into ic_lqddetail (recpid,lqdmxid,jcdmxid,lqnumber,remark,pk_corp) "
                       "values('K1','K1-2','D2',2,'破损','0001')"));
    sql(QStringLiteral("update ic_lqd set remark='整单备注' where recpid='K1'"));
    open();
    auto items = [this] {
        QStringList t;
        for (int i = 0; i < w->ComboBox1->count(); ++i) t << w->ComboBox1->itemText(i);
        return t;
    };
    // Both pages share these fields; the line page adds two more.
    const QStringList shared{"单据号", "领取日期", "寄存单号", "寄存日期", "寄存部门", "客户姓名", "备注", "经办人"};
    QCOMPARE(items(), shared);
    w->PageControl1->setCurrentIndex(1);
    QCOMPARE(items(), (shared + QStringList{"物品名称", "行备注"}));
    click(w->tbFind);
    DataGrid* d = w->DBGridEh3;
    QCOMPARE(d->model()->rowCount(), 2);
    // Footer sums 1+2 = 3.00 and counts 2 lines.
    QCOMPARE(d->footerText(d->columnOfField(QStringLiteral("lqnumber"))), QStringLiteral("3.00"));
    QCOMPARE(d->footerText(d->columnOfField(QStringLiteral("lqrq"))), QStringLiteral("2"));
    // The header remark is repeated on each of its lines.
    QCOMPARE(cells(d, "remark"), (QStringList{"整单备注", "整单备注"}));
    QStringList lineRemarks = cells(d, "remark_1");
    // Sorted, because the order of the two lines is not checked.
    lineRemarks.sort();
    QCOMPARE(lineRemarks, (QStringList{"", "破损"}));
    w->ComboBox1->setCurrentIndex(9);  // 行备注
    // A substring of the remark given to D2 selects only that line.
    w->Edit1->setText(QStringLiteral("破"));
    click(w->tbFind);
    QCOMPARE(cells(d, "consname"), QStringList{"五粮液 D2"});
    w->PageControl1->setCurrentIndex(0);
    // Going back to page 0 drops the two line fields again.
    QCOMPARE(items(), shared);
}

void TestLqdList::typedValueAsPattern() {
    deposit(QStringLiteral("D"), isoDay(-9), isoDay(10), {QStringLiteral("D1:5:")});
    pickUpOn(QStringLiteral("K1"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("1"), isoDay(-3));
    pickUpOn(QStringLiteral("K2"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("1"), isoDay(-2));
    // K1's remark holds a quote and a percent sign; K2's has x in their places.
    sql(QStringLiteral("update ic_lqd set remark='O''Brien 50%' where recpid='K1'"));
    sql(QStringLiteral("update ic_lqd set remark='OxBrien 50x' where recpid='K2'"));
    open();
    w->ComboBox1->setCurrentIndex(6);  // 备注
    // A quote matches only itself, while _ and % match like SQL LIKE wildcards, so those two find
    // both vouchers, newest first.
    for (const auto& [typed, found] : {std::pair{QStringLiteral("O'Brien"), QStringList{"HK-K1"}},
                                       std::pair{QStringLiteral("O_Brien"), QStringList{"HK-K2", "HK-K1"}},
                                       std::pair{QStringLiteral("50%"), QStringList{"HK-K2", "HK-K1"}}}) {
        w->Edit1->setText(typed);
        click(w->tbFind);
        QCOMPARE(cells(w->DBGridEh1, "recpcode"), found);
    }
}

void TestLqdList::doubleClickOnAVoucherDeletedMeanwhile() {
    deposit(QStringLiteral("D"), isoDay(-9), isoDay(10), {QStringLiteral("D1:5:")});
    pickUpOn(QStringLiteral("K1"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("1"), isoDay(-3));
    open();
    // Deleted after the list has loaded, so the grid still shows the row.
    sql(QStringLiteral("delete from ic_lqd where recpid='K1'"));
    doubleClickRow(0);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据已被删除，请刷新！")});
    // The message replaces the window; no dialog is opened.
    QCOMPARE(ui->dialogsShown, 0);
}

void TestLqdList::deletedInTheOpenedWindowLeavesTheList() {
    deposit(QStringLiteral("D"), isoDay(-9), isoDay(10), {QStringLiteral("D1:5:")});
    pickUpOn(QStringLiteral("K1"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("1"), isoDay(-3));
    pickUpOn(QStringLiteral("K2"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("2"), isoDay(-2));
    // Three pick-ups of D1 taking 1, 2 and 1, so 4 are picked up in all.
    pickUpOn(QStringLiteral("K3"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("1"), isoDay(-1));
    open();
    QVERIFY(w->cds_list->locate(QStringLiteral("recpid"), QStringLiteral("K2")));
    bool opened = false;
    ui->onDialog([&](QDialog* d) {
        auto* p = qobject_cast<Tfrm_lqd*>(d);
        if (!p) return int(QDialog::Rejected);
        // Opened from the list, the window hides its list button and shows K2 with its deposit and
        // one line.
        opened = p->tbList->isHidden() && p->state() == VoucherState::Showing && p->Edit9->text() == QLatin1String("HL-D") &&
                 p->cds_mx->recordCount() == 1;
        click(p->tbDelete);
        click(p->tbExit);
        return d->result();
    });
    doubleClickRow(w->cds_list->row());
    QVERIFY(opened);
    QCOMPARE(db(QStringLiteral("select count(*) from ic_lqd where recpid='K2'")), QStringLiteral("0"));
    // K2's 2 are given back: 4−2 = 2.00.
    QCOMPARE(picked(QStringLiteral("D1")), QStringLiteral("2.00"));
    // The list reloads without K2 and the current row goes to the first, K3.
    QCOMPARE(cells(w->DBGridEh1, "recpcode"), (QStringList{"HK-K3", "HK-K1"}));
    QCOMPARE(w->cds_list->row(), 0);
    QCOMPARE(w->cds_list->asString("recpid"), QStringLiteral("K3"));
}

void TestLqdList::outputOfEachPage_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("kind");  // 0 print, 1 preview, 2 export
    // Six rows: each page with print, preview and export.
    for (int page : {0, 1})
        for (int kind : {0, 1, 2})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(page ? "lines" : "vouchers").arg(QStringList{"print", "preview", "export"}[kind])))
                << page << kind;
}

void TestLqdList::outputOfEachPage() {
    QFETCH(int, page);
    QFETCH(int, kind);
    deposit(QStringLiteral("D"), isoDay(-9), isoDay(10), {QStringLiteral("D1:5:")});
    pickUpOn(QStringLiteral("K1"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("1"), isoDay(-3));
    open();
    w->PageControl1->setCurrentIndex(page);
    click(w->tbFind);
    if (kind < 2) {
        (kind == 0 ? w->N1 : w->N2)->trigger();
        QCOMPARE(ui->printed.size(), 1);
        QCOMPARE(ui->printed[0].preview, kind == 1);
        QCOMPARE(ui->printed[0].documentName, QStringLiteral("领取单"));
        return;
    }
    // Given without extension; the export adds .csv.
    const QString path = dir.filePath(QStringLiteral("lqd%1").arg(page));
    // Answers the save dialog ahead; the filter list is indexed by the ExportKind value minus one.
    ui->answerSaveFile(path, exportFilterList().at(int(ExportKind::Csv) - 1));
    w->N3->trigger();
    QFile f(path + QStringLiteral(".csv"));
    // On failure the message boxes shown are reported.
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(boxTexts().join(u'|')));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("HK-K1")));
    // Each page exports its own column captions: the deposit number on the voucher page, the line
    // remark on the line page.
    QVERIFY(text.contains(page == 0 ? QStringLiteral("寄存单号") : QStringLiteral("行备注")));
}

void TestLqdList::listAndPickUpWindowSwapPlaces() {
    deposit(QStringLiteral("D"), isoDay(-9), isoDay(10), {QStringLiteral("D1:5:")});
    pickUpOn(QStringLiteral("K1"), QStringLiteral("D"), QStringLiteral("D1"), QStringLiteral("1"), isoDay(-3));
    // The chain starts at the pick-up window: its list button opens the list, the list's Exit
    // brings the pick-up window back.
    std::unique_ptr<TVoucherForm> chain(new Tfrm_lqd);
    QStringList shown;
    QString lastKey;
    ui->onDialog([&](QDialog* d) {
        shown << QString::fromLatin1(d->metaObject()->className());
        click(static_cast<Tfrm_lqd*>(d)->tbList);
        return d->result();
    });
    ui->onDialog([&](QDialog* d) {
        shown << QString::fromLatin1(d->metaObject()->className());
        click(static_cast<Tfrm_lqdlist*>(d)->tbExit);
        return d->result();
    });
    ui->onDialog([&](QDialog* d) {
        shown << QString::fromLatin1(d->metaObject()->className());
        auto* p = static_cast<Tfrm_lqd*>(d);
        lastKey = p->CurrentKey() + QLatin1Char('/') + p->Edit9->text();
        return int(QDialog::Rejected);
    });
    ShowModalChain(chain, nullptr);
    QCOMPARE(shown, (QStringList{"arap::client::Tfrm_lqd", "arap::client::Tfrm_lqdlist", "arap::client::Tfrm_lqd"}));
    // The window shown again holds K1, the list's current voucher, with its deposit number.
    QCOMPARE(lastKey, QStringLiteral("K1/HL-D"));
}

QTEST_MAIN(TestLqdList)
#include "tst_lqdlist.moc"
