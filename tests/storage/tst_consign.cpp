// The deposit voucher window against a live server: new vouchers and the handler kept, the
// valid-until rule, line checks, re-saving, the pick-up lock (also when another user's pick-up
// arrives while the deposit is edited or about to be deleted), quotes in every text, the lookups
// of a line, cancel, delete and printing. Each case checks the screen and the database.

#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/Uni_GGCZt.h"
#include "client/storage/uni_consign.h"
#include "support/StorageFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// Message expected when Edit is refused because a pick-up already draws on this deposit; in the
// raced case it must come at Save, after the confirmation question, instead of at the click.
const QString kPickedUpEdit = QStringLiteral("该寄存单已有物品被领取，请先删除对应的领取单后方能修改该单据！");
// Refusal message for Delete; it differs from the edit message only in its last verb, so each case
// shows which command ran the pick-up check.
const QString kPickedUpDelete = QStringLiteral("该寄存单已有物品被领取，请先删除对应的领取单后方能删除该单据！");

}  // namespace

// Each case drives the window w and the recorded message boxes in ui through
// StorageFixture<Tfrm_consign>, and reads the database back with db, rows and sql.
class TestConsign : public QObject, private StorageFixture<Tfrm_consign> {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every case and points ARAP_HOST_DIR at hostDir, where
    // printThroughTheTemplate places the report template.
    void initTestCase();
    // Runs before each case, so every case opens its own storage and the counts it checks start
    // from that state.
    void init();
    void cleanup();

    // Each *_data slot below feeds rows to the slot of the same name, which QtTest runs once per
    // row.
    void newDrawsANumberAndKeepsTheHandler();
    void validUntilAgainstTheDepositDate_data();
    void validUntilAgainstTheDepositDate();
    void lineChecks_data();
    void lineChecks();
    void resaveKeepsTheKeyWithNewLineKeys();
    void pickedUpDepositIsLocked_data();
    void pickedUpDepositIsLocked();
    void quotesInEveryTextField();
    void itemCategoryAndUnitLookups();
    void customerLookupAndVipCard();
    void cancelOfNewAndOfEdit();
    void deleteRemovesHeaderAndLines();
    void printThroughTheTemplate();
    void failedSaveWritesNothingAndCanBeRetried();
    void keysFollowTheCommands();
    void doubleClickRunsTheColumnButton();

private:
    // New voucher with handler and customer and one line of `quantity` 五粮液.
    void newVoucher(const QString& quantity = QStringLiteral("2"));
    // Fills a voucher through newVoucher, clicks Save and returns the window's current key, which
    // callers use as recpid in their queries.
    QString saveNew(const QString& quantity = QStringLiteral("2"));
    // Lives as long as the test object, so the directory named in ARAP_HOST_DIR exists for every
    // case.
    QTemporaryDir hostDir;
};

// Environment values are bytes, so the path is encoded with the local 8-bit codec.
void TestConsign::initTestCase() { qputenv("ARAP_HOST_DIR", hostDir.path().toLocal8Bit()); }

void TestConsign::init() { startStorage(); }

void TestConsign::cleanup() { stopSession(); }

// The handler lookup runs only while Edit2 is empty, because New keeps the previous voucher's
// handler, as newDrawsANumberAndKeepsTheHandler checks.
void TestConsign::newVoucher(const QString& quantity) {
    click(w->tbNew);
    if (w->Edit2->text().isEmpty()) chooseIn(w->SpeedButton2, QStringLiteral("pk_record"), QStringLiteral("E1"));
    w->Edit4->setText(QStringLiteral("刘德明"));
    // The quantity is passed as text, so lineChecks can give an empty, negative or non-numeric
    // value.
    setLine(0, {{QStringLiteral("consname"), QStringLiteral("五粮液")},
                {QStringLiteral("pk_cons"), QStringLiteral("CS1")},
                {QStringLiteral("unitcode"), QStringLiteral("02")},
                {QStringLiteral("number"), quantity}});
}

QString TestConsign::saveNew(const QString& quantity) {
    newVoucher(quantity);
    click(w->tbSave);
    return w->CurrentKey();
}

void TestConsign::newDrawsANumberAndKeepsTheHandler() {
    open();
    // Before any voucher exists, New is the only one of these commands that is enabled.
    QVERIFY(w->tbNew->isEnabled() && !w->tbSave->isEnabled() && !w->tbEdit->isEnabled() && !w->tbOutput->isEnabled());
    QVERIFY(!w->tbList->isHidden() && w->tbList->isEnabled());  // the list takes the window's place
    const QString key = saveNew();
    // boxTexts lists every box shown since the last clear, in order: the confirmation question and
    // then the success message.
    QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据成功！")}));
    // vcid stores the handler text shown in Edit2, and operator the name that later appears in
    // Edit7.
    QCOMPARE(db(QStringLiteral("select vcid from ic_consign where recpid='%1'").arg(key)), QStringLiteral("李明"));
    QCOMPARE(db(QStringLiteral("select operator from ic_consign where recpid='%1'").arg(key)), QStringLiteral("张三"));
    // The number is drawn at New with the HL prefix; the second New must draw a different one.
    const QString first = w->Edit1->text();
    QVERIFY2(first.startsWith(QLatin1String("HL")), qPrintable(first));
    QVERIFY(w->state() == VoucherState::Showing);
    QVERIFY(w->tbEdit->isEnabled() && w->tbDelete->isEnabled() && w->tbOutput->isEnabled() && !w->tbSave->isEnabled());

    // A department is set before New to show that, unlike the handler, it is not carried into the
    // next voucher.
    w->Edit3->setText(QStringLiteral("中餐厅"));
    click(w->tbNew);
    QCOMPARE(w->Edit2->text(), QStringLiteral("李明"));  // kept
    // Department, customer, card, contact and remarks are emptied; only the handler in Edit2 and
    // the operator in Edit7 survive.
    for (QLineEdit* e : {w->Edit3, w->Edit4, w->Edit5, w->Edit6, w->Edit8}) QVERIFY(e->text().isEmpty());
    QVERIFY(w->DeptKey().isEmpty());
    QVERIFY(w->Edit1->text() != first && w->Edit1->text().startsWith(QLatin1String("HL")));
    QCOMPARE(w->Edit7->text(), QStringLiteral("张三"));
    // New opens exactly one empty line.
    QCOMPARE(w->cds_mx->recordCount(), 1);
    QVERIFY(w->CurrentKey().isEmpty());
    // While adding, New is disabled and Save and the row command are enabled; there is no key
    // until Save.
    QVERIFY(w->mode() == VoucherMode::Add && w->tbSave->isEnabled() && !w->tbNew->isEnabled() && w->tbRow->isEnabled());
}

// offset is valid-until minus deposit date in days; with -1 the pick-up deadline falls before the
// deposit.
void TestConsign::validUntilAgainstTheDepositDate_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("saved");
    QTest::newRow("the same day is accepted") << 0 << true;
    QTest::newRow("a day earlier is refused") << -1 << false;
    QTest::newRow("a later day is accepted") << 30 << true;
}

void TestConsign::validUntilAgainstTheDepositDate() {
    QFETCH(int, offset);
    QFETCH(bool, saved);
    open();
    newVoucher();
    // The valid-until date is set relative to the deposit date, so the case does not depend on
    // today's date.
    w->DateTimePicker2->setDate(w->DateTimePicker1->date().addDays(offset));
    // Drops the boxes recorded so far, so only those raised by Save are compared.
    ui->clear();
    click(w->tbSave);
    if (saved) {
        QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
        // The date is stored as yyyy-MM-dd; with offset 30 a deposit on day D stores D plus 30
        // days.
        QCOMPARE(db(QStringLiteral("select invailddate from ic_consign")),
                 w->DateTimePicker1->date().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")));
    } else {
        // Only the refusal appears, with no confirmation question, so the date check runs before
        // Save asks.
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("寄存日期不能大于领取有效期！")});
        QCOMPARE(ui->boxes[0].caption, QStringLiteral("提示"));
        // The window stays in Adding, so the user's input is kept for correction.
        QVERIFY(w->state() == VoucherState::Adding);
        QCOMPARE(db(QStringLiteral("select count(*) from ic_consign")), QStringLiteral("0"));
    }
}

void TestConsign::lineChecks_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("extra");  // 0 none, 1 a blank line at the end, 2 every line deleted, 3 typed, not posted
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << QStringLiteral("0") << 0 << QStringLiteral("请输入数量！");
    QTest::newRow("negative") << QStringLiteral("-1") << 0 << QStringLiteral("请输入数量！");
    // A quantity of 0.00001 is refused like zero.
    QTest::newRow("a fraction below the fourth decimal") << QStringLiteral("0.00001") << 0 << QStringLiteral("请输入数量！");
    QTest::newRow("missing") << QString() << 0 << QStringLiteral("请输入数量！");
    // Code 3 delivers the text only as an unposted edit, so Save must read the pending value and
    // still refuse it.
    QTest::newRow("not a number") << QStringLiteral("2;drop") << 3 << QStringLiteral("请输入数量！");
    // The blank last line and the no-line case share the item-name message.
    QTest::newRow("blank last line") << QStringLiteral("2") << 1 << QStringLiteral("请输入或选择选择物品名称！");
    QTest::newRow("all lines deleted") << QStringLiteral("2") << 2 << QStringLiteral("请输入或选择选择物品名称！");
}

void TestConsign::lineChecks() {
    QFETCH(QString, quantity);
    QFETCH(int, extra);
    QFETCH(QString, message);
    open();
    // For code 3 the line is first filled with a valid 1; edit() then reopens the record and the
    // bad text is set without posting.
    newVoucher(extra == 3 ? QStringLiteral("1") : quantity);
    if (extra == 3) {
        QVERIFY(w->cds_mx->edit());
        w->cds_mx->setValue(QStringLiteral("number"), quantity);  // still being typed
    }
    // N3 appends a blank line after the filled one.
    if (extra == 1) w->N3->trigger();
    // N4 deletes the only line, leaving none.
    if (extra == 2) w->N4->trigger();
    ui->clear();
    click(w->tbSave);
    QCOMPARE(boxTexts(), QStringList{message});
    QVERIFY(w->state() == VoucherState::Adding);
    // Neither header nor lines may be written when a check refuses.
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consign")), QStringLiteral("0"));
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consigndetail")), QStringLiteral("0"));
}

void TestConsign::resaveKeepsTheKeyWithNewLineKeys() {
    open();
    newVoucher(QStringLiteral("2.5"));
    setLine(1, {{QStringLiteral("consname"), QStringLiteral("自带洋酒")}, {QStringLiteral("number"), QStringLiteral("1")}});
    click(w->tbSave);
    const QString key = w->CurrentKey();
    QVERIFY(!key.isEmpty());
    // The line keys before the resave, kept for comparison.
    const ResultSet before = rows(QStringLiteral("select jcdmxid from ic_consigndetail where recpid='%1'").arg(key));
    QCOMPARE(before.rows.size(), 2);
    QCOMPARE(db(QStringLiteral("select sum(number) from ic_consigndetail where recpid='%1'").arg(key)).toDouble(), 3.5);

    click(w->tbEdit);
    QVERIFY(w->state() == VoucherState::Editing);
    setLine(0, {{QStringLiteral("number"), QStringLiteral("4")}});
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // The key is unchanged and the header count stays 1, so the resave updates the header instead
    // of inserting a second one.
    QCOMPARE(w->CurrentKey(), key);
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consign")), QStringLiteral("1"));
    const ResultSet after = rows(QStringLiteral("select jcdmxid from ic_consigndetail where recpid='%1'").arg(key));
    QCOMPARE(after.rows.size(), 2);
    // Every line key after the resave differs from every key before it, so the lines are written
    // anew.
    for (const auto& a : after.rows)
        for (const auto& b : before.rows) QVERIFY(a[0].toString() != b[0].toString());
    QCOMPARE(db(QStringLiteral("select sum(number) from ic_consigndetail where recpid='%1'").arg(key)).toDouble(), 5.0);
}

void TestConsign::pickedUpDepositIsLocked_data() {
    QTest::addColumn<bool>("edit");
    // The existing note means: with raced false, the pick-up exists before the click.
    QTest::addColumn<bool>("raced");  // the pick-up arrives after the click, before the write
    QTest::newRow("edit refused at the click") << true << false;
    QTest::newRow("delete refused at the click") << false << false;
    QTest::newRow("edit refused at save after another user's pick-up") << true << true;
    QTest::newRow("delete refused after another user's pick-up") << false << true;
}

void TestConsign::pickedUpDepositIsLocked() {
    QFETCH(bool, edit);
    QFETCH(bool, raced);
    open();
    const QString key = saveNew(QStringLiteral("3"));
    const QString line = db(QStringLiteral("select jcdmxid from ic_consigndetail where recpid='%1'").arg(key));
    const QString message = edit ? kPickedUpEdit : kPickedUpDelete;
    // Records pick-up P1 of quantity 1 against the deposit's only line before any click.
    if (!raced) pickUp(QStringLiteral("P1"), key, line, QStringLiteral("1"));
    ui->clear();
    if (edit) {
        click(w->tbEdit);
        if (raced) {
            // Edit is still allowed here; the pick-up arrives while the voucher is open, so only
            // Save can notice it.
            QVERIFY(w->state() == VoucherState::Editing);
            pickUp(QStringLiteral("P1"), key, line, QStringLiteral("1"));
            setLine(0, {{QStringLiteral("number"), QStringLiteral("5")}});
            click(w->tbSave);
            // The refusal follows the confirmation question, so the lock is checked again after
            // the user confirms.
            QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认保存数据吗？"), message}));
            // Staying in Editing keeps the user's changed quantity on screen.
            QVERIFY(w->state() == VoucherState::Editing);
        } else {
            QCOMPARE(boxTexts(), QStringList{message});
            QVERIFY(w->state() == VoucherState::Showing);
        }
    } else {
        if (raced) {
            // The hook runs when the delete question is shown, after the click's own check and
            // before the delete.
            ui->hookText = QStringLiteral("确认删除该单据吗？");
            ui->hook = [&] { pickUp(QStringLiteral("P1"), key, line, QStringLiteral("1")); };
        }
        click(w->tbDelete);
        QCOMPARE(boxTexts(), raced ? (QStringList{QStringLiteral("确认删除该单据吗？"), message}) : QStringList{message});
        QVERIFY(w->state() == VoucherState::Showing);
    }
    // Every refusal uses the prompt caption.
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("提示"));
    // The deposit and the line the pick-up points at are untouched.
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consign where recpid='%1'").arg(key)), QStringLiteral("1"));
    // The line keeps its key, so the pick-up's reference to it remains valid.
    QCOMPARE(db(QStringLiteral("select jcdmxid from ic_consigndetail where recpid='%1'").arg(key)), line);
    // The stored quantity is still 3, not the 5 typed in the raced edit.
    QCOMPARE(db(QStringLiteral("select number from ic_consigndetail where recpid='%1'").arg(key)).toDouble(), 3.0);
    // The picked quantity still reads 1.00.
    QCOMPARE(picked(line), QStringLiteral("1.00"));
}

void TestConsign::quotesInEveryTextField() {
    open();
    click(w->tbNew);
    // Quote, closing bracket, statement end and comment marker together; each field gets this text
    // plus its object name, so the stored value shows which field it came from.
    const QString q = QStringLiteral("O'Brien'); delete from ic_consign; --");
    for (QLineEdit* e : {w->Edit2, w->Edit3, w->Edit4, w->Edit6, w->Edit8}) e->setText(q + e->objectName());
    // Edit5Exit is not called, so the card lookup does not run and the text is stored as typed.
    w->Edit5->setText(QStringLiteral("V'1"));  // typed but not left: the card is not looked up
    setLine(0, {{QStringLiteral("consname"), q.left(40)},
                {QStringLiteral("wpfl"), QStringLiteral("白'酒")},
                {QStringLiteral("unitcode"), QStringLiteral("0'2")},
                {QStringLiteral("remark"), q + QStringLiteral("line")},
                {QStringLiteral("number"), QStringLiteral("1")}});
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    const QString key = w->CurrentKey();
    // The key comes from the window, not from user text, so it is safe to splice into the query.
    auto col = [&](const char* c) {
        return db(QStringLiteral("select %1 from ic_consign where recpid='%2'").arg(QLatin1String(c), key));
    };
    // Each value read back intact shows the quotes were stored as data and the header row still
    // exists.
    QCOMPARE(col("vcid"), q + QStringLiteral("Edit2"));
    QCOMPARE(col("cfwz"), q + QStringLiteral("Edit3"));
    QCOMPARE(col("vcname"), q + QStringLiteral("Edit4"));
    QCOMPARE(col("vipid"), QStringLiteral("V'1"));
    QCOMPARE(col("lxfs"), q + QStringLiteral("Edit6"));
    QCOMPARE(col("remark"), q + QStringLiteral("Edit8"));
    auto line = [&](const char* c) {
        return db(QStringLiteral("select %1 from ic_consigndetail where recpid='%2'").arg(QLatin1String(c), key));
    };
    QCOMPARE(line("consname"), q.left(40));
    QCOMPARE(line("wpfl"), QStringLiteral("白'酒"));
    QCOMPARE(line("unitcode"), QStringLiteral("0'2"));
    QCOMPARE(line("remark"), q + QStringLiteral("line"));
}

void TestConsign::itemCategoryAndUnitLookups() {
    open();
    click(w->tbNew);
    // Runs when the item lookup opens: it locates CS1 and presses OK; a missing record returns
    // Rejected, which makes the comparisons below fail.
    ui->onDialog([](QDialog* dlg) {
        auto* d = static_cast<Tfrm_GGCZ*>(dlg);
        if (!d->DataSet() || !d->DataSet()->locate(QStringLiteral("pkcons"), QStringLiteral("CS1"))) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return dlg->result();
    });
    // One choice fills the line's name, key, unit code, category and unit name.
    w->consnameButtonClick();
    ClientDataSet& ds = *w->cds_mx;
    QCOMPARE(ds.asString("consname"), QStringLiteral("五粮液"));
    QCOMPARE(ds.asString("pk_cons"), QStringLiteral("CS1"));
    QCOMPARE(ds.asString("unitcode"), QStringLiteral("02"));
    QCOMPARE(ds.asString("wpfl"), QStringLiteral("白酒"));
    QCOMPARE(ds.asString("unitname"), QStringLiteral("瓶"));
    // Grid column 2 shows the unit name taken from the lookup.
    QCOMPARE(w->DBGridEh1->cellText(0, 2), QStringLiteral("瓶"));

    // The category tree left without a choice keeps the category.
    ui->onDialog([](QDialog* dlg) {
        // Leaving the category tree through its exit button returns Rejected.
        static_cast<TFrm_GGCZt*>(dlg)->btnExitClick();
        return int(QDialog::Rejected);
    });
    w->wpflButtonClick();
    QCOMPARE(ds.asString("wpfl"), QStringLiteral("白酒"));

    ui->onDialog([](QDialog* dlg) {
        auto* d = static_cast<Tfrm_GGCZ*>(dlg);
        // Choosing unit 07 replaces both the unit code and the unit name.
        if (!d->DataSet()->locate(QStringLiteral("unitcode"), QStringLiteral("07"))) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return dlg->result();
    });
    w->unitnameButtonClick();
    QCOMPARE(ds.asString("unitcode"), QStringLiteral("07"));
    QCOMPARE(ds.asString("unitname"), QStringLiteral("条"));
}

void TestConsign::customerLookupAndVipCard() {
    open();
    click(w->tbNew);
    // Choosing customer G1 fills name, key, card and phone in one step.
    chooseIn(w->SpeedButton3, QStringLiteral("pk_guest"), QStringLiteral("G1"));
    QCOMPARE(w->Edit4->text(), QStringLiteral("刘德明"));
    QCOMPARE(w->GuestKey(), QStringLiteral("G1"));
    QCOMPARE(w->Edit5->text(), QStringLiteral("VIP01"));
    QCOMPARE(w->Edit6->text(), QStringLiteral("13800000001"));
    chooseIn(w->SpeedButton1, QStringLiteral("pk_dept"), QStringLiteral("D1"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("中餐厅"));
    QCOMPARE(w->DeptKey(), QStringLiteral("D1"));
    // The department key follows the text: clearing Edit3 empties it.
    w->Edit3->clear();
    QVERIFY(w->DeptKey().isEmpty());

    // A card that exists names the customer; one that does not is refused and clears the name.
    w->Edit4->clear();
    w->Edit5->setText(QStringLiteral("VIP01"));
    // Called directly as if focus left the card field; a known card fills in the customer name.
    w->Edit5Exit();
    QCOMPARE(w->Edit4->text(), QStringLiteral("刘德明"));
    ui->clear();
    w->Edit5->setText(QStringLiteral("NO'CARD"));
    // An unknown card containing a quote gives one box and clears the customer name.
    w->Edit5Exit();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该VIP卡号不存在！")});
    QVERIFY(w->Edit4->text().isEmpty());
}

void TestConsign::cancelOfNewAndOfEdit() {
    open();
    newVoucher();
    // Only the next question is answered No; the second Cancel below is accepted.
    ui->answer(MbNo);
    click(w->tbCancel);
    QVERIFY(w->state() == VoucherState::Adding);  // No keeps the voucher
    click(w->tbCancel);
    QVERIFY(w->state() == VoucherState::Cleared);
    // Cancelling a new voucher empties the number and customer and closes the lines.
    QVERIFY(w->Edit1->text().isEmpty() && w->Edit4->text().isEmpty() && !w->cds_mx->isActive());
    QVERIFY(w->tbNew->isEnabled() && !w->tbEdit->isEnabled() && !w->tbOutput->isEnabled());
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consign")), QStringLiteral("0"));

    const QString key = saveNew(QStringLiteral("2"));
    click(w->tbEdit);
    setLine(0, {{QStringLiteral("number"), QStringLiteral("9")}});
    w->Edit4->setText(QStringLiteral("别人"));
    // Cancelling an edit discards both the header change and the line change.
    click(w->tbCancel);
    QVERIFY(w->state() == VoucherState::Showing);
    QCOMPARE(w->CurrentKey(), key);
    // The stored voucher is shown again.
    QCOMPARE(w->Edit4->text(), QStringLiteral("刘德明"));
    // The line shows the stored 2 again, not the 9 typed during the edit.
    QCOMPARE(w->cds_mx->asDouble("number"), 2.0);
    QCOMPARE(db(QStringLiteral("select number from ic_consigndetail")).toDouble(), 2.0);
}

void TestConsign::deleteRemovesHeaderAndLines() {
    open();
    const QString key = saveNew();
    ui->clear();
    // The first Delete is answered No and must leave the header in place.
    ui->answer(MbNo);
    click(w->tbDelete);
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consign")), QStringLiteral("1"));
    click(w->tbDelete);
    QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认删除该单据吗？"), QStringLiteral("确认删除该单据吗？")}));
    // The delete question uses the ask caption, unlike refusals.
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("询问"));
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consign")), QStringLiteral("0"));
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consigndetail")), QStringLiteral("0"));
    QVERIFY(w->state() == VoucherState::Cleared && w->CurrentKey().isEmpty());
    QVERIFY(w->Edit1->text().isEmpty() && w->Edit7->text().isEmpty() && !w->cds_mx->isActive());
    // After a delete the handler is kept, while number and operator are emptied.
    QCOMPARE(w->Edit2->text(), QStringLiteral("李明"));
    Q_UNUSED(key);
}

void TestConsign::printThroughTheTemplate() {
    QVERIFY(QDir().mkpath(hostDir.filePath(QStringLiteral("report/RTM"))));
    const QString tpl = hostDir.filePath(QStringLiteral("report/RTM/RTM_Jcd.rtm"));
    // QFile::copy does not overwrite an existing file, so any stale template is removed first.
    QFile::remove(tpl);
    QVERIFY(QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/RTM_Jcd.rtm"), tpl));
    open();
    saveNew();
    ui->clear();
    // N2 prints: exactly one job, not a preview, with no message box, and the lines stay open.
    w->N2->trigger();
    QCOMPARE(ui->printed.size(), 1);
    QVERIFY(!ui->printed[0].preview);
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(w->cds_mx->recordCount(), 1);
    // Removes the template so later cases do not find it.
    QFile::remove(tpl);
}

void TestConsign::failedSaveWritesNothingAndCanBeRetried() {
    open();
    newVoucher();
    setLine(1, {{QStringLiteral("consname"), QStringLiteral("茅台")}, {QStringLiteral("number"), QStringLiteral("1")}});
    // Another workstation takes the same number while the user reads the question: the header
    // insert fails after nothing, the transaction rolls back whole.
    const QString number = w->Edit1->text();
    // The hook runs while the save question is shown, inserting another voucher with the same
    // number before the write.
    ui->hookText = QStringLiteral("确认保存数据吗？");
    ui->hook = [&] {
        sql(QStringLiteral("insert into ic_consign (recpid,recpcode,pk_corp) values('OTHER','%1','0001')").arg(number));
    };
    ui->clear();
    click(w->tbSave);
    QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据失败！")}));
    QCOMPARE(ui->boxes[1].caption, QStringLiteral("提示"));
    // A failed save shows an error icon, unlike the prompt-icon refusals.
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    // The window stays in Adding with no key and both lines, so the user can retry.
    QVERIFY(w->state() == VoucherState::Adding && w->CurrentKey().isEmpty());
    QCOMPARE(w->cds_mx->recordCount(), 2);  // the input stays
    // Only the other voucher exists and no line was written, so the header and lines roll back
    // together.
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consign")), QStringLiteral("1"));
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consigndetail")), QStringLiteral("0"));
    // Once the other voucher is gone, Save goes through with a fresh key.
    sql(QStringLiteral("delete from ic_consign where recpid='OTHER'"));
    // The retry stores both lines under the new key.
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(db(QStringLiteral("select count(*) from ic_consigndetail where recpid='%1'").arg(w->CurrentKey())),
             QStringLiteral("2"));
}

void TestConsign::keysFollowTheCommands() {
    open();
    w->activateWindow();
    // Shortcuts only reach an active window, so the case waits for activation.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // A shortcut works only with exactly Ctrl held and only while its command is enabled.
    QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w->state() == VoucherState::Empty);
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w->state() == VoucherState::Adding);
    // In the lines: F6 and Down on the last line append, F8 deletes.
    w->DBGridEh1->setFocus();
    // F6 appends, F8 deletes, Down on the last line appends, and the last F8 returns to one line.
    QTest::keyClick(w->DBGridEh1, Qt::Key_F6);
    QCOMPARE(w->cds_mx->recordCount(), 2);
    QTest::keyClick(w->DBGridEh1, Qt::Key_F8);
    QCOMPARE(w->cds_mx->recordCount(), 1);
    QTest::keyClick(w->DBGridEh1, Qt::Key_Down);
    QCOMPARE(w->cds_mx->recordCount(), 2);
    QTest::keyClick(w->DBGridEh1, Qt::Key_F8);
    // Enter in the remarks column appends a line.
    w->DBGridEh1->setCurrentIndex(w->DBGridEh1->model()->index(0, w->DBGridEh1->modelColumn(4)));
    QTest::keyClick(w->DBGridEh1, Qt::Key_Return);
    QCOMPARE(w->cds_mx->recordCount(), 2);
    QTest::keyClick(w->DBGridEh1, Qt::Key_F8);
    // Enter moves through the header: department to card, card to customer, customer to contact.
    w->Edit3->setFocus();
    // Enter skips the customer field: department goes to card, then customer goes to contact.
    QTest::keyClick(w->Edit3, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Edit5));
    QTest::keyClick(w->Edit4, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Edit6));
    // A hidden command's key does nothing either.
    w->setCommandVisible(w->actCancel, false);
    QVERIFY(w->tbCancel->isHidden());
    // With Cancel hidden, Ctrl+U leaves the voucher in Adding.
    QTest::keyClick(w.get(), Qt::Key_U, Qt::ControlModifier);
    QVERIFY(w->state() == VoucherState::Adding);
    w->setCommandVisible(w->actCancel, true);
    // Ctrl+U asks before cancelling; after it the row keys do nothing.
    QTest::keyClick(w.get(), Qt::Key_U, Qt::ControlModifier);
    QVERIFY(w->state() == VoucherState::Cleared);
    QCOMPARE(boxTexts().last(), QStringLiteral("数据未保存，是否取消？"));
    QVERIFY(!w->cds_mx->isActive());
    saveNew();
    const int lines = w->cds_mx->recordCount();
    w->DBGridEh1->setFocus();
    // Once saved, the voucher is only shown, so F6 adds no line.
    QTest::keyClick(w->DBGridEh1, Qt::Key_F6);
    QCOMPARE(w->cds_mx->recordCount(), lines);
}

void TestConsign::doubleClickRunsTheColumnButton() {
    open();
    click(w->tbNew);
    ui->onDialog([](QDialog* dlg) {
        auto* d = static_cast<Tfrm_GGCZ*>(dlg);
        if (!d->DataSet()->locate(QStringLiteral("pkcons"), QStringLiteral("CS1"))) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return dlg->result();
    });
    // The cell of grid column 0, where the item name and its lookup button live.
    const QRect cell = w->DBGridEh1->visualRect(w->DBGridEh1->model()->index(0, w->DBGridEh1->modelColumn(0)));
    QTest::mouseClick(w->DBGridEh1->viewport(), Qt::LeftButton, {}, cell.center());
    // A click and a double-click open the item lookup exactly once.
    QTest::mouseDClick(w->DBGridEh1->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(ui->dialogsShown, 1);
    QCOMPARE(w->cds_mx->asString("consname"), QStringLiteral("五粮液"));
    // Not while the voucher is only shown.
    setLine(0, {{QStringLiteral("number"), QStringLiteral("1")}});
    w->Edit4->setText(QStringLiteral("刘德明"));
    chooseIn(w->SpeedButton2, QStringLiteral("pk_record"), QStringLiteral("E1"));
    click(w->tbSave);
    QVERIFY(w->state() == VoucherState::Showing);
    const int shown = ui->dialogsShown;
    QTest::mouseClick(w->DBGridEh1->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(w->DBGridEh1->viewport(), Qt::LeftButton, {}, cell.center());
    // While the voucher is only shown, a double-click opens no dialog.
    QCOMPARE(ui->dialogsShown, shown);
}

// QTEST_MAIN creates a full QApplication, which these widgets, focus and window activation need.
QTEST_MAIN(TestConsign)
#include "tst_consign.moc"
