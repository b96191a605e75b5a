// The pick-up voucher window and the deposit and item choosers against a live server: what the
// choosers offer and tick, quantities against what remains (also when another user takes the last
// units at the same moment), the valid-until rule, edit and save moving the quantities in one
// transaction (and nothing moved by an edit that is dropped), delete giving the quantities back,
// the refusal to close while editing, quotes and printing. Each case checks screen and database.

#include "client/storage/uni_jcdmxxz.h"
#include "client/storage/uni_lqd.h"
#include "client/storage/uni_selectjcd.h"
#include "support/StorageFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// Message Save shows when a line's quantity exceeds what is still unpicked on its deposit line; it
// is compared after a plain save, after an edit and after another session takes units between the
// question and the write.
const QString kTooMuch = QStringLiteral("本次领取数量不能大于未领取数量！");

}  // namespace

// Each case drives the pick-up window w through the fixture and answers its dialogs with handlers
// registered on ui before the click that opens them.
class TestLqd : public QObject, private StorageFixture<Tfrm_lqd> {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void depositChooserOffersWhatRemains();
    void itemChooserTicksAndConfirms();
    void quantityAgainstTheRemainder_data();
    void quantityAgainstTheRemainder();
    void repeatedLineAndBlankLineRefused();
    void validUntilRule_data();
    void validUntilRule();
    void editAndSaveMoveTheQuantitiesOnce();
    void editThenDroppedConnectionLeavesTheDepositAsItWas();
    void twoSessionsPickTheLastUnits();
    void deleteGivesTheQuantitiesBack();
    void closingRefusedWhileEditing();
    void newKeepsTheHandler();
    void newFromADeposit();
    void quotesInEveryTextField();
    void printThroughTheTemplate();

private:
    // The deposit chosen through the chooser (confirmed on the row of `key`).
    void chooseDeposit(const QString& key);
    // Every line with something left, through the item chooser.
    void chooseItems();
    // New pick-up of the deposit D1 with all its remaining lines; quantities set per line.
    void startPickUp(const QString& deposit = QStringLiteral("D1"));
    // Starts a pick-up of D1 with all its remaining lines, sets lqnumber on rows 0..n-1 in order,
    // saves and returns the key of the stored voucher; rows past the list keep their proposed
    // quantity.
    QString savePickUp(const QStringList& quantities);
    // Exported as ARAP_HOST_DIR, so the print case puts its template under this directory.
    QTemporaryDir hostDir;
};

// Set once before any window opens, so every case reads host files from the temporary directory.
void TestLqd::initTestCase() { qputenv("ARAP_HOST_DIR", hostDir.path().toLocal8Bit()); }

// Runs before every case, so each starts with L1 having 3 left (5 deposited minus 2 picked) and L2
// all 3 left; the quantity cases rely on these numbers.
void TestLqd::init() {
    startStorage();
    // D1: line L1 5 deposited, 2 picked up; line L2 3 deposited, nothing picked up.
    deposit(QStringLiteral("D1"), isoDay(-5), isoDay(30), {QStringLiteral("L1:5:2"), QStringLiteral("L2:3:")});
}

// Ends the session after each case so the next init starts from fresh storage.
void TestLqd::cleanup() { stopSession(); }

// The handler is registered before SpeedButton4 is clicked so it answers the chooser that click
// opens.
void TestLqd::chooseDeposit(const QString& key) {
    ui->onDialog([key](QDialog* dlg) {
        auto* d = qobject_cast<Tfrm_selectjcd*>(dlg);
        // Rejected when the dialog is not the deposit chooser or no row has recpid == key; the
        // window then keeps whatever deposit it had.
        if (!d || !d->cds_jcd->locate(QStringLiteral("recpid"), key)) return int(QDialog::Rejected);
        d->btnOK->click();
        return dlg->result();
    });
    click(w->SpeedButton4);
}

// Confirms the item chooser as it loads, relying on its default ticks: lines with something left
// are ticked, fully picked-up ones are not.
void TestLqd::chooseItems() {
    ui->onDialog([](QDialog* dlg) {
        auto* d = qobject_cast<Tfrm_jcdmxxz*>(dlg);
        if (!d) return int(QDialog::Rejected);
        d->btnOK->click();
        return dlg->result();
    });
    // Opens the chooser through the handler method itself rather than a button click.
    w->consnameButtonClick();
}

void TestLqd::startPickUp(const QString& deposit) {
    click(w->tbNew);
    // The handler chooser is opened only when Edit2 is empty, because New after a save keeps the
    // handler and would otherwise open a chooser no handler answers.
    if (w->Edit2->text().isEmpty()) chooseIn(w->SpeedButton2, QStringLiteral("pk_record"), QStringLiteral("E1"));
    // The deposit comes before the items, since the item chooser lists the lines of the chosen
    // deposit.
    chooseDeposit(deposit);
    chooseItems();
}

QString TestLqd::savePickUp(const QStringList& quantities) {
    startPickUp();
    for (int r = 0; r < quantities.size(); ++r) setLine(r, {{QStringLiteral("lqnumber"), quantities[r]}});
    click(w->tbSave);
    // Read after the save, so it is the key of the stored voucher.
    return w->CurrentKey();
}

void TestLqd::depositChooserOffersWhatRemains() {
    // D0 is fully picked up (2 of 2, 1 of 1) and expired; D2 has one unit left and is older than
    // D1.
    deposit(QStringLiteral("D0"), isoDay(-9), isoDay(-1), {QStringLiteral("M1:2:2"), QStringLiteral("M2:1:1")});
    deposit(QStringLiteral("D2"), isoDay(-7), isoDay(10), {QStringLiteral("N1:1:")});
    // Used on its own, before the window is opened.
    Tfrm_selectjcd dlg;
    dlg.LoadDeposits();
    QCOMPARE(dlg.cds_jcd->recordCount(), 2);  // the fully picked-up D0 is not offered
    QCOMPARE(dlg.cds_jcd->recordString(dlg.cds_jcd->recordAt(0), "recpid"), QStringLiteral("D2"));  // oldest first
    QCOMPARE(dlg.cds_jcd->recordString(dlg.cds_jcd->recordAt(1), "recpid"), QStringLiteral("D1"));
    QCOMPARE(dlg.cds_jcd->recordString(dlg.cds_jcd->recordAt(1), "deptname"), QStringLiteral("中餐厅"));
    // Locating by a column reloads with the text inside it, quotes and all.
    dlg.ComboBox1->setCurrentIndex(0);
    // Column 0 with the text D1 leaves only D1's row.
    dlg.Edit1->setText(QStringLiteral("D1"));
    QTest::keyClick(dlg.Edit1, Qt::Key_Return);
    QCOMPARE(dlg.cds_jcd->recordCount(), 1);
    // A lone quote must reload with no rows rather than fail the query.
    dlg.Edit1->setText(QStringLiteral("'"));
    QTest::keyClick(dlg.Edit1, Qt::Key_Return);
    QCOMPARE(dlg.cds_jcd->recordCount(), 0);

    // Through the window: the header comes from the chosen deposit, no lines are proposed.
    open();
    click(w->tbNew);
    // No item chooser is answered here, so cds_mx must stay empty after the deposit is chosen.
    chooseDeposit(QStringLiteral("D1"));
    // The fixture gives deposit D1 the number HL-D1; the header fields below are copied from that
    // deposit.
    QCOMPARE(w->Edit9->text(), QStringLiteral("HL-D1"));
    QCOMPARE(w->DepositKey(), QStringLiteral("D1"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("中餐厅"));
    QCOMPARE(w->Edit4->text(), QStringLiteral("刘德明"));
    QCOMPARE(w->Edit5->text(), QStringLiteral("VIP01"));
    // Copied from the invailddate that init passed as isoDay(30).
    QCOMPARE(w->DepositValidUntil(), isoDay(30));
    QCOMPARE(w->cds_mx->recordCount(), 0);
    // Esc in the chooser keeps everything.
    ui->onDialog([](QDialog* dlg) {
        dlg->reject();
        return int(QDialog::Rejected);
    });
    click(w->SpeedButton4);
    QCOMPARE(w->DepositKey(), QStringLiteral("D1"));
}

void TestLqd::itemChooserTicksAndConfirms() {
    // D3: P1 is fully picked up (4 of 4), P2 has 2 of 3 left.
    deposit(QStringLiteral("D3"), isoDay(-3), isoDay(3), {QStringLiteral("P1:4:4"), QStringLiteral("P2:3:1")});
    Tfrm_jcdmxxz dlg;
    dlg.LoadLines(QStringLiteral("D3"));
    dlg.show();
    ClientDataSet& ds = *dlg.cds_mx;
    QCOMPARE(ds.recordCount(), 2);
    QVERIFY(ds.locate(QStringLiteral("jcdmxid"), QStringLiteral("P1")));
    QCOMPARE(ds.asString("ischoose"), QStringLiteral("N"));  // nothing left: unticked
    // Column 5 shows the remainder, 0.00 for P1.
    QCOMPARE(dlg.DBGridEh1->cellText(ds.row(), 5), QStringLiteral("0.00"));
    QVERIFY(ds.locate(QStringLiteral("jcdmxid"), QStringLiteral("P2")));
    QCOMPARE(ds.asString("ischoose"), QStringLiteral("Y"));
    QCOMPARE(ds.asDouble("remainnumber"), 2.0);
    // Select all ticks every row and also returns the current row to the first.
    dlg.btnSelectAll->click();
    QCOMPARE(ds.row(), 0);
    for (int r = 0; r < 2; ++r) QCOMPARE(ds.recordString(ds.recordAt(r), "ischoose"), QStringLiteral("Y"));
    // Invert flips each tick, so both rows go back to N.
    dlg.btnInvert->click();
    for (int r = 0; r < 2; ++r) QCOMPARE(ds.recordString(ds.recordAt(r), "ischoose"), QStringLiteral("N"));
    // Confirmed is set even with nothing ticked.
    dlg.btnOKClick();
    QVERIFY(dlg.Confirmed);
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);  // cancelled, also right after a confirmation
    QVERIFY(!dlg.Confirmed);

    // A fully picked-up line ticked carries 0, which Save refuses.
    open();
    click(w->tbNew);
    chooseIn(w->SpeedButton2, QStringLiteral("pk_record"), QStringLiteral("E1"));
    chooseDeposit(QStringLiteral("D3"));
    // Ticks every line, including P1 with nothing left, and confirms.
    ui->onDialog([](QDialog* d) {
        static_cast<Tfrm_jcdmxxz*>(d)->btnSelectAll->click();
        static_cast<Tfrm_jcdmxxz*>(d)->btnOK->click();
        return d->result();
    });
    w->consnameButtonClick();
    QCOMPARE(w->cds_mx->recordCount(), 2);
    QCOMPARE(w->cds_mx->recordString(w->cds_mx->recordAt(0), "jcdmxid"), QStringLiteral("P1"));
    // Column 3 proposes the remainder as the quantity: 0.00 for P1 and 4−... no, 3−1 = 2.00 for
    // P2; column 2 shows P2's 3.00 deposited.
    QCOMPARE(w->DBGridEh1->cellText(0, 3), QStringLiteral("0.00"));
    QCOMPARE(w->DBGridEh1->cellText(1, 3), QStringLiteral("2.00"));
    QCOMPARE(w->DBGridEh1->cellText(1, 2), QStringLiteral("3.00"));
    // Empties the recorded boxes so boxTexts holds only what Save shows.
    ui->clear();
    click(w->tbSave);
    // A proposed 0 is refused with the same message as a blank or non-positive quantity.
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("请输入本次领取数量！")});
}

// L1 has 3 left (5−2): 3 and 0.5 pass, 3.01 and 4 exceed it, while 0 and −1 are refused by the
// positive-quantity check before the remainder check.
void TestLqd::quantityAgainstTheRemainder_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("saved");
    QTest::newRow("exactly the remainder") << QStringLiteral("3") << true;
    QTest::newRow("a part") << QStringLiteral("0.5") << true;
    QTest::newRow("a hundredth more") << QStringLiteral("3.01") << false;
    QTest::newRow("one more") << QStringLiteral("4") << false;
    QTest::newRow("zero") << QStringLiteral("0") << false;
    QTest::newRow("negative") << QStringLiteral("-1") << false;
}

void TestLqd::quantityAgainstTheRemainder() {
    QFETCH(QString, quantity);
    QFETCH(bool, saved);
    open();
    startPickUp();
    QCOMPARE(w->cds_mx->recordCount(), 2);
    QCOMPARE(w->cds_mx->recordString(w->cds_mx->recordAt(0), "jcdmxid"), QStringLiteral("L1"));
    QCOMPARE(w->cds_mx->recordDouble(w->cds_mx->recordAt(0), "lqnumber"), 3.0);  // proposed: what remains

    // Only the first line is picked up.
    w->cds_mx->setRow(1);
    // N4 deletes the current line, here L2 at row 1, so only L1 is picked up.
    w->N4->trigger();
    setLine(0, {{QStringLiteral("lqnumber"), quantity}});
    ui->clear();
    click(w->tbSave);
    if (saved) {
        // A successful save shows the confirmation question first and the success notice second.
        QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据成功！")}));
        // The deposit line's picked total is shown with two decimals, e.g. 2 + 0.5 gives 2.50.
        QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("%1").arg(2 + quantity.toDouble(), 0, 'f', 2));
        // The detail row stores the typed quantity itself, not the new total.
        QCOMPARE(db(QStringLiteral("select lqnumber from ic_lqddetail where jcdmxid='L1'")).toDouble(), quantity.toDouble());
        QCOMPARE(db(QStringLiteral("select consignrecpid from ic_lqd")), QStringLiteral("D1"));
        QVERIFY(w->Edit1->text().startsWith(QLatin1String("HK")));
        // After saving the window leaves Adding for Showing.
        QVERIFY(w->state() == VoucherState::Showing);
    } else {
        // Non-positive quantities get the enter-a-quantity message, anything above 3 gets
        // kTooMuch.
        const QString message = quantity.toDouble() <= 0 ? QStringLiteral("请输入本次领取数量！") : kTooMuch;
        QCOMPARE(boxTexts(), QStringList{message});
        // A refused save writes nothing: L1 stays at 2.00, no header row exists and the window
        // stays in Adding so the quantity can be corrected.
        QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("2.00"));
        QCOMPARE(db(QStringLiteral("select count(*) from ic_lqd")), QStringLiteral("0"));
        QVERIFY(w->state() == VoucherState::Adding);
    }
    // L2's picked stays null in every row, since its line was removed; a delete writes 0.00 back
    // instead, as deleteGivesTheQuantitiesBack shows.
    QCOMPARE(picked(QStringLiteral("L2")), QStringLiteral("null"));
}

void TestLqd::repeatedLineAndBlankLineRefused() {
    open();
    startPickUp();
    // Row 1 is retargeted to L1 so two lines name the same deposit line.
    setLine(1, {{QStringLiteral("jcdmxid"), QStringLiteral("L1")}, {QStringLiteral("lqnumber"), QStringLiteral("1")}});
    setLine(0, {{QStringLiteral("lqnumber"), QStringLiteral("1")}});
    ui->clear();
    click(w->tbSave);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("不能含有重复数据！")});
    w->cds_mx->setRow(1);
    w->N4->trigger();
    w->N3->trigger();  // a blank line can only be deleted again
    ui->clear();
    click(w->tbSave);
    // After N3, the blank line is refused with its own message, so Save never writes an empty
    // item.
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("请输入或选择选择物品名称！")});
    // Neither refusal writes a header row.
    QCOMPARE(db(QStringLiteral("select count(*) from ic_lqd")), QStringLiteral("0"));
}

// With ARAP_CanOutLq N or n a pick-up past the valid-until date is refused; Y or no row allows it;
// the valid-until day itself still counts as valid.
void TestLqd::validUntilRule_data() {
    QTest::addColumn<QString>("parameter");  // "-" for no parameter row
    QTest::addColumn<int>("validUntil");
    QTest::addColumn<bool>("saved");
    QTest::newRow("N, expired yesterday") << QStringLiteral("N") << -1 << false;
    QTest::newRow("n, expired yesterday") << QStringLiteral("n") << -1 << false;
    QTest::newRow("N, valid until today") << QStringLiteral("N") << 0 << true;
    QTest::newRow("Y, expired yesterday") << QStringLiteral("Y") << -1 << true;
    QTest::newRow("missing, expired yesterday") << QStringLiteral("-") << -1 << true;
}

void TestLqd::validUntilRule() {
    QFETCH(QString, parameter);
    QFETCH(int, validUntil);
    QFETCH(bool, saved);
    // The row is removed first so each data row starts from a known state; "-" leaves it missing.
    sql(QStringLiteral("delete from pub_sysinit where initcode='ARAP_CanOutLq'"));
    if (parameter != QLatin1String("-"))
        sql(QStringLiteral("insert into pub_sysinit (pk_corp,initcode,initname,initvalue) values('0001','ARAP_CanOutLq',"
                           "'允许超过有效期领取','%1')")
                .arg(parameter));
    // Moves D1's valid-until date relative to today by the row's offset in days.
    sql(QStringLiteral("update ic_consign set invailddate='%1' where recpid='D1'").arg(isoDay(validUntil)));
    open();
    startPickUp();
    ui->clear();
    click(w->tbSave);
    if (saved) {
        // Only the last box is checked, since success is preceded by the confirmation question.
        QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    } else {
        // The expiry refusal is the only box: it comes before the confirmation question.
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("已超过领取有效期，请检查！")});
        QCOMPARE(db(QStringLiteral("select count(*) from ic_lqd")), QStringLiteral("0"));
    }
}

void TestLqd::editAndSaveMoveTheQuantitiesOnce() {
    open();
    // After this save L1 is at 2+3 = 5.00 and L2 at 0+1 = 1.00.
    const QString key = savePickUp({QStringLiteral("3"), QStringLiteral("1")});
    QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("5.00"));
    QCOMPARE(picked(QStringLiteral("L2")), QStringLiteral("1.00"));

    click(w->tbEdit);
    QVERIFY(w->state() == VoucherState::Editing);
    QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("5.00"));  // nothing written at Edit
    // The voucher's own 3 count as available to it: 3 again passes, 3.01 does not.
    setLine(0, {{QStringLiteral("lqnumber"), QStringLiteral("3.01")}});
    ui->clear();
    click(w->tbSave);
    QCOMPARE(boxTexts(), QStringList{kTooMuch});
    setLine(0, {{QStringLiteral("lqnumber"), QStringLiteral("1")}});
    // L1 becomes 2+1 = 3.00; L2 may take 3, its 2 left plus the voucher's own 1, giving 0+3 =
    // 3.00.
    setLine(1, {{QStringLiteral("lqnumber"), QStringLiteral("3")}});
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // The edit updates the same voucher instead of adding another.
    QCOMPARE(w->CurrentKey(), key);
    QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("3.00"));
    QCOMPARE(picked(QStringLiteral("L2")), QStringLiteral("3.00"));
    QCOMPARE(db(QStringLiteral("select count(*) from ic_lqd")), QStringLiteral("1"));
    // One header and its lines sum to 1+3 = 4, so the old lines were replaced, not added to.
    QCOMPARE(db(QStringLiteral("select sum(lqnumber) from ic_lqddetail where recpid='%1'").arg(key)).toDouble(), 4.0);

    // Cancel of an edit writes nothing and shows the stored voucher again.
    click(w->tbEdit);
    setLine(0, {{QStringLiteral("lqnumber"), QStringLiteral("2")}});
    ui->clear();
    click(w->tbCancel);
    // Cancel asks before dropping the typed changes; the window then reloads what is stored.
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("数据未保存，是否取消？")});
    QVERIFY(w->state() == VoucherState::Showing);
    QCOMPARE(w->Edit9->text(), QStringLiteral("HL-D1"));  // the deposit's number, not the pick-up's
    QCOMPARE(w->Edit3->text(), QStringLiteral("中餐厅"));
    // The stored 1 is shown again, not the typed 2.
    QCOMPARE(w->cds_mx->recordDouble(w->cds_mx->recordAt(0), "lqnumber"), 1.0);
    QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("3.00"));
}

void TestLqd::editThenDroppedConnectionLeavesTheDepositAsItWas() {
    open();
    const QString key = savePickUp({QStringLiteral("3"), QStringLiteral("1")});
    click(w->tbEdit);
    setLine(0, {{QStringLiteral("lqnumber"), QStringLiteral("1")}});
    // The workstation goes away in the middle of the edit.
    dm->SC_Client->setConnected(false);
    w.release()->deleteLater();
    // All three checks show the state after the first save, since nothing is written at Edit.
    QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("5.00"));
    QCOMPARE(picked(QStringLiteral("L2")), QStringLiteral("1.00"));
    QCOMPARE(db(QStringLiteral("select sum(lqnumber) from ic_lqddetail where recpid='%1'").arg(key)).toDouble(), 4.0);
}

void TestLqd::twoSessionsPickTheLastUnits() {
    open();
    startPickUp();
    w->cds_mx->setRow(1);
    w->N4->trigger();
    setLine(0, {{QStringLiteral("lqnumber"), QStringLiteral("3")}});  // the last 3 of L1
    // While this user reads the question, another saves a pick-up of one unit of L1.
    ui->hookText = QStringLiteral("确认保存数据吗？");
    // Another voucher takes 1 unit of L1, so L1 is at 3 picked and only 2 remain.
    ui->hook = [&] { pickUp(QStringLiteral("OTHER"), QStringLiteral("D1"), QStringLiteral("L1"), QStringLiteral("1")); };
    ui->clear();
    click(w->tbSave);
    // The remainder is checked again at write time, so the confirmed 3 is refused after the
    // question.
    QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认保存数据吗？"), kTooMuch}));
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("提示"));
    QVERIFY(w->state() == VoucherState::Adding);
    // 3.00 is 2 plus the other session's 1; the only header is that session's voucher.
    QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("3.00"));
    QCOMPARE(db(QStringLiteral("select count(*) from ic_lqd")), QStringLiteral("1"));
    // What is left now can be taken.
    setLine(0, {{QStringLiteral("lqnumber"), QStringLiteral("2")}});
    // 2 now fits exactly: L1 reaches 5.00 and its detail rows sum to 1+2 = 3.
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("5.00"));
    QCOMPARE(db(QStringLiteral("select sum(lqnumber) from ic_lqddetail where jcdmxid='L1'")).toDouble(), 3.0);
}

void TestLqd::deleteGivesTheQuantitiesBack() {
    open();
    savePickUp({QStringLiteral("3"), QStringLiteral("1")});
    ui->clear();
    click(w->tbDelete);
    // The only box is the delete question; the quantities are given back after it.
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认删除该单据吗？")});
    QCOMPARE(picked(QStringLiteral("L1")), QStringLiteral("2.00"));
    // L2 returns to 0.00 rather than null, since the delete writes its total back.
    QCOMPARE(picked(QStringLiteral("L2")), QStringLiteral("0.00"));
    QCOMPARE(db(QStringLiteral("select count(*) from ic_lqd")), QStringLiteral("0"));
    QCOMPARE(db(QStringLiteral("select count(*) from ic_lqddetail")), QStringLiteral("0"));
    // After a delete the window is Cleared with the deposit fields empty.
    QVERIFY(w->state() == VoucherState::Cleared);
    QVERIFY(w->Edit9->text().isEmpty() && w->DepositKey().isEmpty() && w->Edit7->text().isEmpty());
}

void TestLqd::closingRefusedWhileEditing() {
    open();
    savePickUp({QStringLiteral("1"), QStringLiteral("1")});
    click(w->tbEdit);
    ui->clear();
    click(w->tbExit);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("数据未保存，不能退出，请保存或取消修改！")});
    QVERIFY(w->isVisible());
    // Closing the window directly is refused the same way as Exit.
    w->close();
    QVERIFY(w->isVisible());
    // After cancelling the edit Exit closes the window.
    click(w->tbCancel);
    click(w->tbExit);
    QVERIFY(!w->isVisible());

    // An unsaved new voucher is simply dropped.
    open();
    startPickUp();
    // An unsaved new voucher does not hold Exit back.
    click(w->tbExit);
    QVERIFY(!w->isVisible());
}

void TestLqd::newKeepsTheHandler() {
    open();
    // Before New only the handler chooser is enabled; the deposit chooser is not.
    QVERIFY(w->SpeedButton2->isEnabled() && !w->SpeedButton4->isEnabled());
    savePickUp({QStringLiteral("1"), QStringLiteral("1")});
    click(w->tbNew);
    // The handler of the previous voucher is kept while the deposit fields are cleared.
    QCOMPARE(w->Edit2->text(), QStringLiteral("李明"));
    QVERIFY(w->Edit9->text().isEmpty() && w->DepositKey().isEmpty() && w->Edit4->text().isEmpty());
    QVERIFY(w->Edit1->text().startsWith(QLatin1String("HK")));
}

void TestLqd::newFromADeposit() {
    // Q1 is fully picked up, Q2 has 4−1.5 = 2.5 left, Q3 all 1.
    deposit(QStringLiteral("D4"), isoDay(-1), isoDay(5),
            {QStringLiteral("Q1:2:2"), QStringLiteral("Q2:4:1.5"), QStringLiteral("Q3:1:")});
    open();
    // The handler is chosen by hand, since this case does not go through startPickUp.
    chooseIn(w->SpeedButton2, QStringLiteral("pk_record"), QStringLiteral("E1"));
    // Starts a new voucher from the deposit without either chooser.
    w->NewFromDeposit(QStringLiteral("D4"));
    QVERIFY(w->state() == VoucherState::Adding);
    QCOMPARE(w->DepositKey(), QStringLiteral("D4"));
    QCOMPARE(w->Edit9->text(), QStringLiteral("HL-D4"));
    QCOMPARE(w->Edit4->text(), QStringLiteral("刘德明"));
    QCOMPARE(w->DepositValidUntil(), isoDay(5));
    // Only lines with something left, each proposing all of it.
    QCOMPARE(w->cds_mx->recordCount(), 2);
    QCOMPARE(w->DBGridEh1->cellText(0, 3), QStringLiteral("2.50"));
    QCOMPARE(w->DBGridEh1->cellText(1, 3), QStringLiteral("1.00"));
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // Q2 reaches 1.5+2.5 = 4.00, Q3 1.00, and Q1 stays 2.00 because it was not proposed.
    QCOMPARE(picked(QStringLiteral("Q2")), QStringLiteral("4.00"));
    QCOMPARE(picked(QStringLiteral("Q3")), QStringLiteral("1.00"));
    QCOMPARE(picked(QStringLiteral("Q1")), QStringLiteral("2.00"));
}

void TestLqd::quotesInEveryTextField() {
    open();
    startPickUp();
    // Text with quotes, a closing parenthesis, a statement and a comment marker.
    const QString q = QStringLiteral("O'Brien'); delete from ic_consigndetail; --");
    // Only the first 20 characters go into Edit2, and they must be stored back exactly.
    w->Edit2->setText(q.left(20));
    w->Edit8->setText(q + QStringLiteral("header"));
    setLine(0, {{QStringLiteral("remark"), q + QStringLiteral("line")}});
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(db(QStringLiteral("select jbr from ic_lqd")), q.left(20));
    QCOMPARE(db(QStringLiteral("select remark from ic_lqd")), q + QStringLiteral("header"));
    QCOMPARE(db(QStringLiteral("select remark from ic_lqddetail where jcdmxid='L1'")), q + QStringLiteral("line"));
    // Both deposit lines remain, so the statement inside the text was stored as text and not run.
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consigndetail")), QStringLiteral("2"));
}

void TestLqd::printThroughTheTemplate() {
    QVERIFY(QDir().mkpath(hostDir.filePath(QStringLiteral("report/RTM"))));
    const QString tpl = hostDir.filePath(QStringLiteral("report/RTM/RTM_Lqd.rtm"));
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(tpl);
    QVERIFY(QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/RTM_Lqd.rtm"), tpl));
    open();
    savePickUp({QStringLiteral("1"), QStringLiteral("1")});
    ui->clear();
    // N2 prints the saved voucher through the template: one print job and no message box.
    w->N2->trigger();
    QCOMPARE(ui->printed.size(), 1);
    QVERIFY(ui->boxes.isEmpty());
    // Removed afterwards so no other case finds the template.
    QFile::remove(tpl);
}

QTEST_MAIN(TestLqd)
#include "tst_lqd.moc"
