// The receivable and payable windows share their code: one list of cases run against both, each
// case once per window, checking what the window shows and what the database holds.

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/dialogs/u_pubtj.h"
#include "client/dialogs/uni_zk.h"
#include "client/payables/uni_fkd.h"
#include "client/payables/uni_yfd.h"
#include "client/receivables/uni_skd.h"
#include "client/receivables/uni_ysd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerFixture.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QApplication>
#include <QClipboard>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QDropEvent>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>

#include <array>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// What tells the receivable window from the payable window.
struct Twin {
    // Each field's value is read through twin(), which picks kReceivable or kPayable by
    // m_receivable, so a case sees only the values of the window its data row names.
    const LedgerSide* side;       // the tables and codes of the window's side of the ledger
    const char* printFile;        // the shipped print template
    const char* caption;          // the window's title
    const char* rightsFirst;      // right-code prefix of the first product family
    const char* rightsSecond;     // right-code prefix of the QRDL_MKVPRS family
    const char* duplicateCaption;  // the caption of "该单据号已经存在，请重新输入！"
    bool amountDeleteBeeps;       // Delete in the amount box beeps instead of erasing
    const char* unAuditLog;       // the operation log's words before the number on un-audit
    MsgIcon failureIcon;          // the icon of a failed write
    // Both windows name exactly two actions here; exportOfAnEmptyList looks each one up by object
    // name and expects it disabled when the list is empty.
    std::array<const char*, 2> listActions;  // the window's own actions in the list's context menu
    // In both instances this name is also one of the two listActions entries: "N7" for the
    // receivable window and "N6" for the payable one.
    const char* discountAction;   // the list's 折扣 action
    const char* settledText;      // un-audit refused while a settling voucher ties the bill
    bool partnerFixedOnEdit;      // the partner of a saved bill cannot be changed
    const char* amountCaption;    // the amount in messages
    const char* fullySettledText;  // a discount refused because nothing is left open
    // For the receivable window this is the user code "u01", which init links to the name 张三 in
    // pub_operator; the payable window stores the name 张三 itself.
    const char* maker;            // what a new bill's operator column holds: the user code or name
    const char* dateKind;         // the query bar's date kind when the window opens
    const char* legend;           // the list's colour legend
    // Compared against the grid's gridColumnCount() in firstShowListsTodaysBills, so adding or
    // hiding a list column means changing this count.
    int listColumns;              // columns of the bill list
    const char* loneMinusText;    // the refusal of an amount that is a lone minus
    bool billsHaveBizcode;        // the bills carry a business code
    const char* settledCaption;   // the settled amount in the advanced query
    const char* makerCondition;   // the advanced query's condition on the maker "O'x"
    // A function pointer rather than a list, so the captions come from the window class itself;
    // advancedQueryOnSettledAmount compares them item by item with the advanced query's combo box.
    QStringList (*queryCaptions)();  // the fields the advanced query offers
    const char* outputButton;     // the object name of the "输出" button
    bool zeroRefusalFocusesAmount;  // a zero amount refused puts the focus back in the amount box
    bool batchRefusalSelectsTheRow;  // a batch audit refused on a row leaves that row current
};
// The receivable window's values. The designated initializers must follow the struct's field
// order, as C++20 requires, and every one of the struct's fields is given here.
const Twin kReceivable{.side = &kReceivables,
                       .printFile = "RTM_R3.rtm",
                       .caption = "应收单",
                       .rightsFirst = "70300505",
                       .rightsSecond = "M5600105",
                       .duplicateCaption = "提示",
                       .amountDeleteBeeps = false,
                       .unAuditLog = "弃核单据",
                       .failureIcon = MsgIcon::Information,
                       .listActions = {"N7", "N6"},
                       .discountAction = "N7",
                       .settledText = "该应收单已关联了收款单，你必须先删除对应的收款单后方能弃审该单据！",
                       .partnerFixedOnEdit = false,
                       .amountCaption = "应收金额",
                       .fullySettledText = "该单据已收款完毕，不能再进行折扣操作！",
                       .maker = "u01",
                       .dateKind = "制单日期",
                       .legend = "黑色：尚未收款，绿色：已全部收款，蓝色：款项尚未收完",
                       .listColumns = 18,
                       .loneMinusText = "应收金额必须是数字！",
                       .billsHaveBizcode = true,
                       .settledCaption = "已收金额",
                       .makerCondition = "tt.name = 'O''x'",
                       .queryCaptions = &Tfrm_ysd_jb::AdvancedQueryCaptions,
                       .outputButton = "tbPrint",
                       .zeroRefusalFocusesAmount = false,
                       .batchRefusalSelectsTheRow = true};
// The payable window's values, in the same field order. Where a field is a bool or a string, the
// two windows differ on it, and the tests branch on it rather than on the window's class.
const Twin kPayable{.side = &kPayables,
                    .printFile = "RTM_R4.rtm",
                    .caption = "应付单",
                    .rightsFirst = "70300510",
                    .rightsSecond = "M5600110",
                    .duplicateCaption = "系统提示信息",
                    .amountDeleteBeeps = true,
                    .unAuditLog = "弃审单据",
                    .failureIcon = MsgIcon::Error,
                    .listActions = {"N6", "N8"},
                    .discountAction = "N6",
                    .settledText = "该应付单已关联了付款单，你必须先删除对应的付款单后方能弃审该单据！",
                    .partnerFixedOnEdit = true,
                    .amountCaption = "应付金额",
                    .fullySettledText = "该单据已付款完毕，不能再进行折扣操作！",
                    .maker = "张三",
                    .dateKind = "单据日期",
                    .legend = "黑色：尚未付款，绿色：已全部付款，蓝色：款项尚未付完",
                    .listColumns = 16,
                    .loneMinusText = "应付金额不能为零！",
                    .billsHaveBizcode = false,
                    .settledCaption = "已付金额",
                    .makerCondition = "a.OPERATOR = 'O''x'",
                    .queryCaptions = &Tfrm_yfd_jb::AdvancedQueryCaptions,
                    .outputButton = "tbOutput",
                    .zeroRefusalFocusesAmount = true,
                    .batchRefusalSelectsTheRow = false};

// Sends text committed by an input method (how Chinese is typed) to a box.
void commitText(QLineEdit* box, const QString& text) {
    // The event carries only a commit string, so the box receives finished text as if an input
    // method had produced it, without any preedit phase.
    QInputMethodEvent e;
    e.setCommitString(text);
    // sendEvent delivers synchronously, so the box's text can be compared as soon as this returns.
    QCoreApplication::sendEvent(box, &e);
}

// Pastes through the box's own context menu, when its Paste command is offered.
void pasteFromMenu(QLineEdit* box) {
    // createStandardContextMenu hands ownership of a new menu to the caller; the unique_ptr
    // deletes it when this function returns.
    std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    // Only an enabled Paste is triggered, so a box whose menu disables Paste (a read-only
    // QLineEdit does) receives nothing, and that is exactly what the callers check for.
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste") && a->isEnabled()) a->trigger();
}

// Drops a text onto a box.
void dropText(QLineEdit* box, const QString& text) {
    // The mime data lives on the stack and outlives both events, which are sent synchronously and
    // keep only a pointer to it.
    QMimeData data;
    data.setText(text);
    // Both events are aimed at the centre of the box; the enter event takes an integer point and
    // the drop event a floating one.
    const QPointF at(box->width() / 2.0, box->height() / 2.0);
    // A drop is normally preceded by a drag enter; sending the enter first gives the box the
    // chance to accept or refuse the drag before the drop arrives.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
}

}  // namespace

// The fixture base supplies everything used unqualified below: the open window w, the recording UI
// ui, the database helpers sql, rows, scalar, db and money, and the session calls. It is inherited
// privately, so QtTest sees only the slots declared here.
class TestBillTwins : public QObject, private LedgerWindowFixture<TBillVoucherForm, RacingUi> {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before and cleanup after every data row of every test function, so each
    // window's run starts from a fresh server and session.
    void init();
    void cleanup();

    // Each _data slot that calls twins() runs its case once per window; the slots declared without
    // a body build their own rows, which add further columns next to the "receivable" one.
    void lookupBoxesTakeNothingButTheLookup_data() { twins(); }
    void lookupBoxesTakeNothingButTheLookup();
    void aNameWithoutItsKeyIsNotSaved_data();
    void aNameWithoutItsKeyIsNotSaved();
    void amountsWithMoreDecimalsThanMoneyDecimals_data();
    void amountsWithMoreDecimalsThanMoneyDecimals();
    void textBoxesHoldNoMoreThanTheirColumns_data() { twins(); }
    void textBoxesHoldNoMoreThanTheirColumns();
    void aLookupThatCannotLoadSaysWhy_data();
    void aLookupThatCannotLoadSaysWhy();
    void keysBelongToAnOpenMenu_data() { twins(); }
    void keysBelongToAnOpenMenu();
    void emptyListShowsAnEmptyVoucher_data() { twins(); }
    void emptyListShowsAnEmptyVoucher();
    void calendarsSpeakChinese_data() { twins(); }
    void calendarsSpeakChinese();
    void auditStampSitsWhereTheTitleSays_data() { twins(); }
    void auditStampSitsWhereTheTitleSays();
    void voucherNumbersAndNamesShownWhole_data() { twins(); }
    void voucherNumbersAndNamesShownWhole();
    void largeFooterTotalsShownWhole_data() { twins(); }
    void largeFooterTotalsShownWhole();
    void printTemplateFoundWhateverItsLetterCase_data() { twins(); }
    void printTemplateFoundWhateverItsLetterCase();
    void printingWithoutAVoucherIsRefused_data() { twins(); }
    void printingWithoutAVoucherIsRefused();
    void settlingHandsOverTheBill_data() { twins(); }
    void settlingHandsOverTheBill();
    void queryBarSelectsByDateKindAndAudit_data();
    void queryBarSelectsByDateKindAndAudit();
    void aWriteRefusedInItsTransactionWritesNothing_data();
    void aWriteRefusedInItsTransactionWritesNothing();
    void departmentAndEmployeeLookups_data() { twins(); }
    void departmentAndEmployeeLookups();
    void quotesInEveryTextField_data() { twins(); }
    void quotesInEveryTextField();
    void exportTheList_data() { twins(); }
    void exportTheList();
    void keyboardShortcutsFollowTheButtons_data() { twins(); }
    void keyboardShortcutsFollowTheButtons();
    void cancelLeavesEditing_data() { twins(); }
    void cancelLeavesEditing();
    void titlePictures_data() { twins(); }
    void titlePictures();
    void printThroughTheTemplate_data() { twins(); }
    void printThroughTheTemplate();
    void existingNumberRefusedBeforeSaving_data() { twins(); }
    void existingNumberRefusedBeforeSaving();
    void amountBoxKeyFilter_data() { twins(); }
    void amountBoxKeyFilter();
    void duplicateNumberSlippingPastTheCheckIsRefused_data() { twins(); }
    void duplicateNumberSlippingPastTheCheckIsRefused();
    void exportOfAnEmptyList_data() { twins(); }
    void exportOfAnEmptyList();
    void rowColours_data();
    void rowColours();
    void unauditRefusedWhileSettled_data() { twins(); }
    void unauditRefusedWhileSettled();
    void discountReplacesTheOldOne_data() { twins(); }
    void discountReplacesTheOldOne();
    void changesByOthersAreCheckedInsideTheTransaction_data() { twins(); }
    void changesByOthersAreCheckedInsideTheTransaction();
    void editWritesOnlyItsColumns_data() { twins(); }
    void editWritesOnlyItsColumns();
    void deleteABill_data() { twins(); }
    void deleteABill();
    void discountRefusedWhenFullySettled_data() { twins(); }
    void discountRefusedWhenFullySettled();
    void auditAndUnauditStamps_data() { twins(); }
    void auditAndUnauditStamps();
    void rightsHideButtons_data();
    void rightsHideButtons();
    void firstShowListsTodaysBills_data() { twins(); }
    void firstShowListsTodaysBills();
    void newBillAmountChecks_data();
    void newBillAmountChecks();
    void newBillSavedThroughThePartnerLookup_data() { twins(); }
    void newBillSavedThroughThePartnerLookup();
    void batchAuditStopsAtARefusedRow_data() { twins(); }
    void batchAuditStopsAtARefusedRow();
    void settlingOpensTheSettlementWindow_data();
    void settlingOpensTheSettlementWindow();
    void settlingRefusedWhenNotAudited_data() { twins(); }
    void settlingRefusedWhenNotAudited();
    void advancedQueryOnSettledAmount_data() { twins(); }
    void advancedQueryOnSettledAmount();
    void advancedQueryCondition_data() { twins(); }
    void advancedQueryCondition();

private:
    // Adds the bool column "receivable" and one row per window, which openTwin then fetches.
    void twins();
    // Every helper that builds SQL or compares window texts depends on this, so m_receivable must
    // be right before the first bill is seeded; init sets it from the row's tag, before openTwin
    // fetches the column.
    const Twin& twin() const { return m_receivable ? kReceivable : kPayable; }
    // Opens the window under test (the kind of the current data row).
    void openTwin();
    // One bill of partner VC1 dated today.
    void bill(const QString& key, const QString& number, const QString& mny, bool audited = false,
              const QString& partner = QStringLiteral("VC1"), const QString& dept = QStringLiteral("null"),
              const QString& employee = QStringLiteral("null"));
    // The partner lookup is chosen by its key column pk_vc; the partner box then shows the name
    // seeded for that key in init, such as 海丰水产 for VC1.
    void choosePartner(const QString& pk) { chooseIn(w->SpeedButton5, QStringLiteral("pk_vc"), pk); }
    // The table name is appended to the query as given, so callers pass the side's table name such
    // as twin().side->bills.
    int count(const char* table) { return scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
    void placeTemplate(const QString& fileName);
    // A bill of partner VC1 made by the window's maker on `made` (empty: today); an audited one
    // (status 2) with its row in the detail ledger.
    void listedBill(const QString& key, const QString& number, const QString& mny, int status = 0,
                    const QString& balamny = QStringLiteral("null"), const QString& discount = QStringLiteral("null"),
                    const QString& made = QString());
    // A settling voucher of `amount` (audited or not) tied to the bill.
    void settlement(const QString& voucherKey, const QString& billKey, const QString& amount, bool audited);
    // An audited bill with its row in the detail ledger, settled by `balamny` (or "null").
    void auditedBill(const QString& key, const QString& number, const QString& mny, const QString& balamny,
                     const QString& discount);

    // Starts as the receivable window; init overwrites it before each row runs.
    bool m_receivable = true;
    // The host installation's directory that print templates and title pictures are read from;
    // init resets it for every row, and cases that place files in it also remove them.
    HostDir hostDir;
};

void TestBillTwins::init() {
    // Every case runs once per window; its data tag begins with the window's kind.
    m_receivable = runningTwin("receivable");
    startServer(true);
    // Logging in as 张三 with an empty password is what makes 张三 the auditor stamped by an audit in
    // auditAndUnauditStamps.
    logIn(QStringLiteral("张三"), QString());
    // Two money decimals are what amountsWithMoreDecimalsThanMoneyDecimals measures against:
    // "1.23" fits, "12.345" has one decimal too many and is refused.
    loginContext().MoneyDecimals = 2;
    // This row maps the code u01 to the name 张三, so a receivable bill whose operator column holds
    // u01 still shows 张三 as its maker.
    sql(QStringLiteral("insert into pub_operator (operatorid,name) values('u01','张三')"));
    // VC1 and VC2 are the two partners every case may choose; their names are what the partner box
    // must show after a lookup.
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC1','0001','C01','海丰水产')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC2','0001','C02','华远科技')"));
    sql(QStringLiteral("insert into bd_dept (pk_dept,pk_corp,deptcode,deptname) values('D1','0001','01','餐饮部')"));
    sql(QStringLiteral("insert into bd_employee (pk_record,pk_corp,code,name) values('E1','0001','001','王五')"));
    // A failure here aborts the row before its test function runs, so no case starts with the
    // previous row's templates or pictures still in place.
    QVERIFY(hostDir.isValid() && hostDir.reset());
}

void TestBillTwins::cleanup() {
    // The session is stopped after every row, so a window left open by a failed case does not leak
    // into the next one.
    stopSession();
    // These flags are returned by reference and are set when a bill is handed to a settling
    // window; clearing them after each row lets settlingRefusedWhenNotAudited expect them false.
    ReceiptFromReceivable() = false;
    PayFromPayable() = false;
}

void TestBillTwins::twins() { addTwinRows("receivable", "receivable", "payable"); }

void TestBillTwins::openTwin() {
    // QFETCH needs a bool column named "receivable" in the current data row; every _data slot in
    // this class adds one.
    QFETCH(bool, receivable);
    m_receivable = receivable;
    // The receivable window is Tfrm_ysd_jb and the payable one Tfrm_yfd_jb; the list's data set
    // must be active once the window is open, so opening already runs the first query.
    openEither<Tfrm_ysd_jb, Tfrm_yfd_jb>(receivable);
    QVERIFY(w->cds_fkd->isActive());
}

void TestBillTwins::bill(const QString& key, const QString& number, const QString& mny, bool audited,
                         const QString& partner, const QString& dept, const QString& employee) {
    // The seeding helpers return an error text, and an empty string means the row was written;
    // comparing with QString() fails the case with that text otherwise.
    QCOMPARE(seedBill(*client, *twin().side,
                      {.key = key, .number = number, .mny = mny, .partner = partner, .dept = dept, .employee = employee}),
             QString());
    // Auditing goes through the side's own audit call, not a raw status update, so the bill gets
    // the auditor 审核员 and today's date.
    if (audited) QCOMPARE(auditVoucher(*client, QLatin1String(twin().side->billAudit), key, QStringLiteral("审核员"), today()),
                          QString());
}

void TestBillTwins::auditedBill(const QString& key, const QString& number, const QString& mny,
                                const QString& balamny, const QString& discount) {
    // Status 2 is written directly with the row, so this bill counts as audited without any
    // auditor or audit date being set.
    QCOMPARE(seedBill(*client, *twin().side,
                      {.key = key, .number = number, .mny = mny, .status = QStringLiteral("2"), .balamny = balamny, .discount = discount}),
             QString());
}

void TestBillTwins::listedBill(const QString& key, const QString& number, const QString& mny, int status,
                              const QString& balamny, const QString& discount, const QString& made) {
    // The maker is always the twin's maker, so the list's maker column and the maker name shown in
    // the header can be checked the same way for both windows.
    QCOMPARE(seedBill(*client, *twin().side,
                      {.key = key,
                       .number = number,
                       .mny = mny,
                       .status = QString::number(status),
                       .balamny = balamny,
                       .discount = discount,
                       .made = made,
                       .maker = QString::fromUtf8(twin().maker)}),
             QString());
}

void TestBillTwins::settlement(const QString& voucherKey, const QString& billKey, const QString& amount,
                               bool audited) {
    // The settling voucher is tied to billKey; with audited false it is still pending, and the
    // un-audit and discount checks must still see it.
    QCOMPARE(seedSettlement(*client, *twin().side, voucherKey, billKey, amount, audited), QString());
}

void TestBillTwins::placeTemplate(const QString& fileName) {
    // Copies the window's shipped template into the host directory under the given name, which may
    // differ from the shipped name in letter case.
    QVERIFY(hostDir.placeTemplate(QLatin1String(twin().printFile), fileName));
}

// ---- input --------------------------------------------------------------------------------------

void TestBillTwins::lookupBoxesTakeNothingButTheLookup() {
    // One bill lets the window open browsing a real row, where both the number and the amount
    // boxes hold text that must not change.
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    openTwin();
    // Browsing: neither the bill number nor the amount takes composed or pasted text.
    QApplication::clipboard()->setText(QStringLiteral("999"));
    // Edit6 is the bill number and Edit7 the amount; while browsing the test expects both to be
    // read-only.
    for (QLineEdit* box : {w->Edit6, w->Edit7}) {
        const QString before = box->text();
        // Each box gets three attempts in a row: committed input-method text, a paste from its
        // context menu and a drop, and after all three its text must be unchanged.
        commitText(box, QStringLiteral("票据"));
        pasteFromMenu(box);
        dropText(box, QStringLiteral("888"));
        QCOMPARE(box->text(), before);
    }
    // New puts the window in add mode, where the partner, department and employee boxes are filled
    // only through their lookups.
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    chooseIn(w->SpeedButton1, QStringLiteral("pk_dept"), QStringLiteral("D1"));
    chooseIn(w->SpeedButton2, QStringLiteral("pk_record"), QStringLiteral("E1"));
    // Composed text, pasted text: the lookup boxes keep the lookup's choice.
    QApplication::clipboard()->setText(QStringLiteral("华远科技"));
    for (QLineEdit* box : {w->Edit2, w->Edit3, w->Edit4}) {
        const QString before = box->text();
        box->setFocus();
        QVERIFY(!box->testAttribute(Qt::WA_InputMethodEnabled));  // no input method composes into it
        commitText(box, QStringLiteral("别的名字"));
        pasteFromMenu(box);
        dropText(box, QStringLiteral("华远科技"));
        QCOMPARE(box->text(), before);
    }
    QVERIFY(w->Edit2->isReadOnly() && w->Edit3->isReadOnly() && w->Edit4->isReadOnly());
    // While entering, the bill number and the amount take input again.
    QVERIFY(!w->Edit6->isReadOnly() && !w->Edit7->isReadOnly());
    // With an amount typed, the save's only inputs are the chosen lookups, whose keys must reach
    // the database.
    QTest::keyClicks(w->Edit7, QStringLiteral("12"));
    // Clearing the recorded boxes makes lastBox the save's own result message.
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // pk_ar_ar<>'K1' excludes the seeded bill, leaving only the one just saved.
    const ResultSet rs = rows(QStringLiteral("select pk_vc,pk_dept,pk_employee from %1 where pk_ar_ar<>'K1'")
                                  .arg(QLatin1String(twin().side->bills)));
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("VC1"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("D1"));
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("E1"));
    // After the save the window is browsing again, so the two boxes are back to read-only.
    QVERIFY(w->Edit6->isReadOnly() && w->Edit7->isReadOnly());  // browsing again
}

void TestBillTwins::aNameWithoutItsKeyIsNotSaved_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    // Three rows per window, one for each lookup box and the message that names it.
    for (bool r : {true, false}) {
        const char* kind = r ? "receivable" : "payable";
        QTest::addRow("%s, partner", kind) << r << "Edit2" << "请通过参照选择业务伙伴！";
        QTest::addRow("%s, department", kind) << r << "Edit3" << "请通过参照选择部门！";
        QTest::addRow("%s, employee", kind) << r << "Edit4" << "请通过参照选择员工！";
    }
}

void TestBillTwins::aNameWithoutItsKeyIsNotSaved() {
    QFETCH(QString, box);
    QFETCH(QString, message);
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    // A typed amount means the save can only be refused for the missing key.
    QTest::keyClicks(w->Edit7, QStringLiteral("30"));
    // The box is looked up by object name; QVERIFY stops the row if the window has no such child.
    auto* edit = w->findChild<QLineEdit*>(box);
    QVERIFY(edit);
    // However a name got there without its lookup, it is not saved without the key.
    if (box == QLatin1String("Edit2")) QTest::keyClick(edit, Qt::Key_Delete);  // clears the key
    // setText works on a read-only box, so the name arrives without its lookup.
    edit->setText(QStringLiteral("冒名"));
    ui->clear();
    click(w->tbSave);
    // Exactly one box, the one naming the box without its key; no save confirmation appears before
    // it.
    QCOMPARE(boxTexts(), QStringList{message});
    QCOMPARE(count(twin().side->bills), 0);
    QVERIFY(w->tbSave->isEnabled());  // still entering, nothing lost
    QCOMPARE(edit->text(), QStringLiteral("冒名"));
}

void TestBillTwins::amountsWithMoreDecimalsThanMoneyDecimals_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<QString>("typed");
    // In this column an empty string means the row expects the save to be refused.
    QTest::addColumn<QString>("stored");  // empty: refused
    for (bool r : {true, false}) {
        const char* kind = r ? "receivable" : "payable";
        // "1.23456" and "12.345" carry more decimals than the two set in init, and so does
        // "-0.005", which shows the count applies to negative amounts as well.
        QTest::addRow("%s, 1.23456 refused", kind) << r << "1.23456" << "";
        QTest::addRow("%s, 12.345 refused", kind) << r << "12.345" << "";
        QTest::addRow("%s, -0.005 refused", kind) << r << "-0.005" << "";
        QTest::addRow("%s, 1.23 saved", kind) << r << "1.23" << "1.23";
        // Four decimals, but only trailing zeros: the row expects it saved and stored as 1.23, so
        // only significant decimals count against the limit.
        QTest::addRow("%s, 1.2300 saved (trailing zeros)", kind) << r << "1.2300" << "1.23";
    }
}

void TestBillTwins::amountsWithMoreDecimalsThanMoneyDecimals() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    QTest::keyClicks(w->Edit7, typed);
    ui->clear();
    click(w->tbSave);
    if (stored.isEmpty()) {
        // Exactly one box, so the refusal comes before the save confirmation is asked.
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY2(ui->boxes[0].text.contains(QStringLiteral("小数位数")), qPrintable(ui->boxes[0].text));
        QCOMPARE(count(twin().side->bills), 0);
        QVERIFY(w->tbSave->isEnabled());
        // The typed text is kept unchanged, so the user can correct it.
        QCOMPARE(w->Edit7->text(), typed);
        return;
    }
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // The condition "1=1" selects every row, and the table holds only the bill just saved.
    QCOMPARE(amount(QStringLiteral("mny"), QLatin1String(twin().side->bills), QStringLiteral("1=1")), stored);
}

void TestBillTwins::textBoxesHoldNoMoreThanTheirColumns() {
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    // 63 characters are typed but the box keeps 40: keyClicks stops adding at the box's maximum
    // length.
    QTest::keyClicks(w->Edit6, QString(63, QLatin1Char('9')));
    QTest::keyClicks(w->Edit10, QString(300, QLatin1Char('x')));
    QCOMPARE(w->Edit6->text().size(), 40);   // factrecpcode varchar(40)
    QCOMPARE(w->Edit10->text().size(), 255);  // remarks varchar(255)
    // The number box is filled by the window, not typed, so its limit is checked directly.
    QCOMPARE(w->Edit1->maxLength(), 40);      // recpcode varchar(40)
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // The database length proves the whole 40 and 255 characters were written, with none lost on
    // the way.
    QCOMPARE(db(QStringLiteral("select length(factrecpcode) from ") + twin().side->bills), QStringLiteral("40"));
    QCOMPARE(db(QStringLiteral("select length(remarks) from ") + twin().side->bills), QStringLiteral("255"));
}

void TestBillTwins::aLookupThatCannotLoadSaysWhy_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("refName");
    for (bool r : {true, false}) {
        const char* kind = r ? "receivable" : "payable";
        // refName is the lookup's name in ref_column; each row removes its lookup's definition and
        // expects that name in the message.
        QTest::addRow("%s, partner", kind) << r << "SpeedButton5" << "业务伙伴";
        QTest::addRow("%s, department", kind) << r << "SpeedButton1" << "部门档案";
        QTest::addRow("%s, employee", kind) << r << "SpeedButton2" << "员工档案";
    }
}

void TestBillTwins::aLookupThatCannotLoadSaysWhy() {
    QFETCH(QString, button);
    QFETCH(QString, refName);
    // Deleting the lookup's column definitions is what makes the lookup unable to load.
    sql(QStringLiteral("delete from ref_column where refname='%1'").arg(refName));
    openTwin();
    click(w->tbNew);
    ui->clear();
    // The dialog counter is reset separately before the click, so any dialog the lookup shows is
    // counted.
    ui->dialogsShown = 0;
    click(w->findChild<QToolButton*>(button));
    // A click on a lookup button never shows nothing.
    QCOMPARE(ui->dialogsShown, 0);
    // Exactly one box, whose text contains the lookup's name.
    QCOMPARE(ui->boxes.size(), 1);
    QVERIFY2(ui->boxes[0].text.contains(refName), qPrintable(ui->boxes[0].text));
    // The refusal does not leave add mode: Save is still enabled.
    QVERIFY(w->tbSave->isEnabled());
}

// ---- keys ----------------------------------------------------------------------------------------

void TestBillTwins::keysBelongToAnOpenMenu() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    openTwin();
    QMenu* menu = w->PopupMenu1;
    // The context menu is opened over the list at a point inside the grid.
    menu->popup(w->DBGridEh1->mapToGlobal(QPoint(20, 20)));
    // popup returns before the menu is shown, so the check waits until it becomes visible.
    QTRY_VERIFY(menu->isVisible());
    ui->clear();
    // Ctrl+N, F1 and Esc go to the menu: no new bill, no help, the window stays open.
    QTest::keyClick(menu, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(menu, Qt::Key_F1);
    QVERIFY(w->tbNew->isEnabled());
    // An empty mode means the window is still browsing.
    QCOMPARE(w->Mode(), QString());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(w->isVisible());
    // No box at all shows that neither F1 nor Esc reached the window.
    QVERIFY(ui->boxes.isEmpty());
    // With the menu closed, the window's keys work again.
    QTest::keyClick(w->DBGridEh1, Qt::Key_N, Qt::ControlModifier);
    // The same Ctrl+N sent to the grid after the menu has closed puts the window in add mode.
    QCOMPARE(w->Mode(), QStringLiteral("add"));
}

// ---- what the window shows ------------------------------------------------------------------------

void TestBillTwins::emptyListShowsAnEmptyVoucher() {
    // An audited bill, so before the query the stamp is shown and Edit and Un-audit have a row to
    // act on.
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"), true);
    openTwin();
    QCOMPARE(w->Edit1->text(), QStringLiteral("A001"));
    QVERIFY(!w->imgCheckEx->isHidden());
    // A range in 2001, long before today, where no bill was seeded, so the query finds nothing.
    w->sdate->setDate(QDate(2001, 1, 1));
    w->edate->setDate(QDate(2001, 1, 2));
    click(w->tbFind);
    QCOMPARE(w->cds_fkd->recordCount(), 0);
    // Each box is named in the failure message, so the leftover text points at the box that was
    // not cleared.
    for (QLineEdit* box : {w->Edit1, w->Edit2, w->Edit6, w->Edit7, w->Edit8, w->Edit9, w->Edit10})
        QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName() + QStringLiteral(": ") + box->text()));
    QVERIFY(w->PartnerKey().isEmpty());
    // The detail data set may be closed or open but empty; either way it shows no settlements.
    QVERIFY(!w->ClientDataSet2->isActive() || w->ClientDataSet2->isEmpty());
    QVERIFY(w->imgCheckEx->isHidden());
    // With no current row, neither Edit nor Un-audit may be offered.
    QVERIFY(!w->tbEdit->isEnabled() && !w->tbUnCheck->isEnabled());
}

void TestBillTwins::calendarsSpeakChinese() {
    openTwin();
    // Both query-bar dates and both voucher dates are checked: each has a popup calendar in
    // Chinese.
    for (QDateEdit* d : {w->sdate, w->edate, w->DateTimePicker1, w->DateTimePicker4}) {
        QVERIFY(d->calendarPopup());
        QCOMPARE(d->calendarWidget()->locale().language(), QLocale::Chinese);
    }
}

void TestBillTwins::auditStampSitsWhereTheTitleSays() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"), true);
    openTwin();
    // The stamp's x must be the title picture's width less 100.
    auto placedRight = [this] { return w->imgCheckEx->x() == w->imgTitle->width() - 100; };
    // Layout settles after the window is shown, so the check waits for it.
    QTRY_VERIFY(placedRight());
    // Widening the window by 120 pixels changes the title's width, and the stamp has to follow it.
    w->resize(w->width() + 120, w->height());
    QTRY_VERIFY(placedRight());
    // Painting places it again.
    w->imgCheckEx->move(3, 3);
    // grab renders the window at once, so the check after it needs no waiting.
    w->grab();  // paints the window
    QVERIFY(placedRight());
}

void TestBillTwins::voucherNumbersAndNamesShownWhole() {
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values"
                       "('VC9','0001','C09','海丰水产集团有限责任公司第一分公司')"));
    // Two 20-character numbers and a long partner name test the widths the list gives its number
    // and partner-name columns.
    bill(QStringLiteral("K1"), QStringLiteral("R4202612130000000001"), QStringLiteral("50"), false,
         QStringLiteral("VC9"));
    bill(QStringLiteral("K2"), QStringLiteral("R4202612130000000002"), QStringLiteral("50"), false,
         QStringLiteral("VC9"));
    openTwin();
    DataGrid* g = w->DBGridEh1;
    // Column widths are set once the rows have settled, so pending events run first.
    QCoreApplication::processEvents();  // the widths follow the rows once they settle
    for (const char* field : {"RECPCODE", "VCNAME"}) {
        // A field missing from the grid gives a negative column, caught before any width is read.
        const int c = g->columnOfField(QLatin1String(field));
        QVERIFY(c >= 0);
        for (int r = 0; r < g->dataSet()->recordCount(); ++r) {
            const QString text = g->cellText(r, c);
            // The column width is read through modelColumn, which maps the grid column to the
            // view's column; every cell's text must fit in it.
            QVERIFY2(g->columnWidth(g->modelColumn(c)) >= g->fontMetrics().horizontalAdvance(text),
                     qPrintable(QStringLiteral("%1 %2 in %3").arg(QLatin1String(field), text).arg(g->columnWidth(g->modelColumn(c)))));
        }
    }
}

void TestBillTwins::largeFooterTotalsShownWhole() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("1234567890.12"));
    bill(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("100546678.35"));
    openTwin();
    DataGrid* g = w->DBGridEh1;
    const int c = g->columnOfField(QStringLiteral("MNY"));
    // The footer adds 1234567890.12 and 100546678.35 to 1335114568.47, shown with two decimals.
    QCOMPARE(g->footerText(c), QStringLiteral("1335114568.47"));
    // Seven pixels of the footer cell are kept as margin; the total must still fit in the rest,
    // and QTRY waits for the footer to be laid out.
    QTRY_VERIFY2(g->footerRect(c).width() - 7 >= g->fontMetrics().horizontalAdvance(g->footerText(c)),
                 qPrintable(QString::number(g->footerRect(c).width())));
}

// ---- printing -------------------------------------------------------------------------------------

void TestBillTwins::printTemplateFoundWhateverItsLetterCase() {
    // For the payable window the lowercased name is "rtm_r4.rtm".
    placeTemplate(QString::fromLatin1(twin().printFile).toLower());  // "rtm_r3.rtm"
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    openTwin();
    ui->clear();
    // N2 prints; one print and no box show that the lowercased file was found.
    w->N2->trigger();
    QCOMPARE(ui->printed.size(), 1);
    QVERIFY(ui->boxes.isEmpty());
}

void TestBillTwins::printingWithoutAVoucherIsRefused() {
    // The template is in place, so the refusal that follows comes from the empty list, not from a
    // missing file.
    placeTemplate(QLatin1String(twin().printFile));
    openTwin();
    QCOMPARE(w->cds_fkd->recordCount(), 0);
    // Both print actions, N3 and N2, are refused with the same message and print nothing.
    for (QAction* a : {w->N3, w->N2}) {
        ui->clear();
        a->trigger();
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("没有可以打印的单据！")});
        QVERIFY(ui->printed.isEmpty());
    }
}

// ---- settling one bill ------------------------------------------------------------------------------

void TestBillTwins::settlingHandsOverTheBill() {
    sql(QStringLiteral("insert into bd_payment (pk_corp,paymentcode,paymentname,paymenttype,sealflag) values "
                       "('0001','01','现金',0,'N')"));
    // K0 is an older open bill of the same partner; only the bill handed over may appear in the
    // settling window.
    bill(QStringLiteral("K0"), QStringLiteral("A000"), QStringLiteral("80"), true);  // an older open bill of VC1
    // Department and employee are given as quoted SQL literals, since the helper's defaults for
    // them are the bare word null.
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("120.5"), true, QStringLiteral("VC1"),
         QStringLiteral("'D1'"), QStringLiteral("'E1'"));
    // The discount is written directly: 120.5 - 20.5 leaves an open balance of 100.
    sql(QStringLiteral("update %1 set discount=20.5 where pk_ar_ar='K1'").arg(QLatin1String(twin().side->bills)));
    openTwin();
    select(QStringLiteral("K1"));
    // The dialog is rejected as soon as the handler returns, so everything the test checks is
    // copied out while it is still open.
    struct Seen {
        QString cls, partner, dept, employee, partnerKey, deptKey, employeeKey, mode, total;
        bool editing = false, handOverFlag = false;
        QStringList keys, amounts, marks;
        int listColumns = -1;
        QString firstTitle;
    } seen;
    // Any dialog that is not a settling voucher window is rejected and leaves seen empty, so the
    // class-name check below fails.
    ui->onDialog([&seen](QDialog* d) {
        auto* s = qobject_cast<TSettlementVoucherForm*>(d);
        if (!s) return int(QDialog::Rejected);
        seen.cls = QString::fromLatin1(d->metaObject()->className());
        seen.partner = s->Edit2->text();
        seen.dept = s->Edit3->text();
        seen.employee = s->Edit4->text();
        seen.partnerKey = s->partnerKey();
        seen.deptKey = s->deptKey();
        seen.employeeKey = s->employeeKey();
        seen.mode = s->mode();
        seen.editing = s->isEditing();
        seen.total = s->Edit7->text();
        // Either flag counts here; which one belongs to which window is checked in
        // settlingOpensTheSettlementWindow.
        seen.handOverFlag = ReceiptFromReceivable() || PayFromPayable();
        // The grid's first and last rows are skipped; each row in between gives its key from
        // column 10, its amount from column 9 and its mark from column 0.
        for (int r = 1; r < s->sg1->rowCount() - 1; ++r) {
            seen.keys << s->sg1->cells(10, r);
            seen.amounts << s->sg1->cells(9, r);
            seen.marks << s->sg1->cells(0, r);
        }
        // modelColumn can be negative when the list has no first column; a hidden first column
        // counts as none as well.
        const int first = s->DBGridEh2->modelColumn(0);
        seen.listColumns = first < 0 || s->DBGridEh2->horizontalHeader()->isSectionHidden(first) ? 0 : 1;
        seen.firstTitle = first < 0 ? QString() : s->DBGridEh2->model()->headerData(first, Qt::Horizontal).toString();
        return int(QDialog::Rejected);
    });
    ui->clear();
    // The slot is called directly, as a double click on the list would call it.
    w->DBGridEh1DblClick();
    QCOMPARE(ui->dialogsShown, 1);
    // The receivable bill opens the receipt window Tfrm_skd_jb and the payable one Tfrm_fkd_jb.
    QCOMPARE(seen.cls, QLatin1String(m_receivable ? "arap::client::Tfrm_skd_jb" : "arap::client::Tfrm_fkd_jb"));
    QCOMPARE(seen.partner, QStringLiteral("海丰水产"));
    QCOMPARE(seen.dept, QStringLiteral("餐饮部"));
    QCOMPARE(seen.employee, QStringLiteral("王五"));
    QCOMPARE(seen.partnerKey, QStringLiteral("VC1"));
    QCOMPARE(seen.deptKey, QStringLiteral("D1"));
    QCOMPARE(seen.employeeKey, QStringLiteral("E1"));
    // The settling window opens in add mode, already editing, with partner, department and
    // employee copied from the bill.
    QCOMPARE(seen.mode, QStringLiteral("add"));
    QVERIFY(seen.editing);
    QVERIFY(seen.handOverFlag);
    // Only the handed-over bill, chosen, with its whole open balance (120.50 - 20.50 discount).
    QCOMPARE(seen.keys, QStringList{QStringLiteral("K1")});
    QCOMPARE(seen.amounts, QStringList{QStringLiteral("100.00")});
    QCOMPARE(seen.marks, QStringList{QStringLiteral("√")});
    QCOMPARE(seen.total, QStringLiteral("100.00"));
    // The (empty) list of the settling window still has its column titles.
    QVERIFY(seen.listColumns > 0);
    QCOMPARE(seen.firstTitle, QStringLiteral("单据号"));
}

// ---- the query bar --------------------------------------------------------------------------------

void TestBillTwins::queryBarSelectsByDateKindAndAudit_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<QString>("dateKind");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<QStringList>("numbers");
    // B1: dated 01-10, made 01-11, due 01-20, audited 01-12. B2: dated 01-15, made 01-15, due 01-16,
    // not audited. The range is 01-10 .. 01-12.
    for (bool r : {true, false}) {
        const char* kind = r ? "receivable" : "payable";
        // B1's bill date 01-10, made date 01-11 and audit date 01-12 all lie in the range; its due
        // date 01-20 does not, and B2's 01-16 does not either, so the due-date row finds nothing.
        QTest::addRow("%s, bill date, all", kind) << r << "单据日期" << "全部单据" << QStringList{"B1"};
        QTest::addRow("%s, made, all", kind) << r << "制单日期" << "全部单据" << QStringList{"B1"};
        QTest::addRow("%s, audited, all", kind) << r << "审核日期" << "全部单据" << QStringList{"B1"};
        QTest::addRow("%s, due, all", kind) << r << "到期日" << "全部单据" << QStringList{};
        QTest::addRow("%s, bill date, audited", kind) << r << "单据日期" << "已审核单据" << QStringList{"B1"};
        // B1 is the only bill in range, and it is audited, so the not-audited filter finds
        // nothing.
        QTest::addRow("%s, bill date, not audited", kind) << r << "单据日期" << "未审核单据" << QStringList{};
    }
}

void TestBillTwins::queryBarSelectsByDateKindAndAudit() {
    QFETCH(bool, receivable);
    QFETCH(QString, dateKind);
    QFETCH(QString, audit);
    QFETCH(QStringList, numbers);
    m_receivable = receivable;
    // The rows are written directly so that each date column can hold its own value; the bill type
    // is filled in at both places marked %2.
    sql(QStringLiteral("insert into %1 (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,recpdate,mny,maturedate,operator,"
                       "operatordate,status,auditor,auditordate) values "
                       "('K1','0001','B1','%2','VC1','2026-01-10',10,'2026-01-20','u01','2026-01-11',2,'审核员','2026-01-12'),"
                       "('K2','0001','B2','%2','VC1','2026-01-15',20,'2026-01-16','u01','2026-01-15',0,null,null)")
            .arg(QLatin1String(twin().side->bills), QLatin1String(twin().side->billType)));
    openTwin();
    // setCurrentText only selects an item the combo box offers, so the next line proves the date
    // kind exists.
    w->ComboBox1->setCurrentText(dateKind);
    QCOMPARE(w->ComboBox1->currentText(), dateKind);
    w->cb_isaudit->setCurrentText(audit);
    w->sdate->setDate(QDate(2026, 1, 10));
    w->edate->setDate(QDate(2026, 1, 12));
    click(w->tbFind);
    QStringList shown;
    // The numbers are read in the list's order, and the row's expected list gives both the content
    // and the order.
    for (int r = 0; r < w->cds_fkd->recordCount(); ++r) shown << w->cds_fkd->recordString(w->cds_fkd->recordAt(r), "RECPCODE");
    QCOMPARE(shown, numbers);
    // The whole range finds both, the audit filter splits them, and the batch audit audits what
    // was queried: the unaudited one only.
    w->sdate->setDate(QDate(2026, 1, 1));
    w->edate->setDate(QDate(2026, 1, 31));
    w->ComboBox1->setCurrentText(QStringLiteral("单据日期"));
    w->cb_isaudit->setCurrentText(QStringLiteral("未审核单据"));
    click(w->tbFind);
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->cds_fkd->asString("RECPCODE"), QStringLiteral("B2"));
    // N4 audits the queried rows that are not yet audited; here only B2 is in the list.
    w->N4->trigger();
    QCOMPARE(db(QStringLiteral("select status from %1 where pk_ar_ar='K2'").arg(QLatin1String(twin().side->bills))),
             QStringLiteral("2"));
    // K1's audit date is still 01-12, so the batch did not audit it again.
    QCOMPARE(db(QStringLiteral("select auditordate from %1 where pk_ar_ar='K1'").arg(QLatin1String(twin().side->bills))),
             QStringLiteral("2026-01-12"));
}

// ---- writes refused inside their transaction --------------------------------------------------

void TestBillTwins::aWriteRefusedInItsTransactionWritesNothing_data() {
    QTest::addColumn<bool>("receivable");
    // The column holds the icon as an int, so the comparison works without a metatype for MsgIcon.
    QTest::addColumn<int>("icon");  // how each window tells a failed write
    QTest::newRow("receivable") << true << int(MsgIcon::Information);
    QTest::newRow("payable") << false << int(MsgIcon::Error);
}

// A bill audited by another user after the list was read: neither deleted, changed nor discounted;
// each failure is told once, under "提示", and the window stays usable.
void TestBillTwins::aWriteRefusedInItsTransactionWritesNothing() {
    QFETCH(int, icon);
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    openTwin();
    // Delete is enabled because the list was read while the bill was still unaudited.
    QVERIFY(w->tbDelete->isEnabled());
    // The audit happens behind the window's back; the list still shows the bill as unaudited.
    sql(QStringLiteral("update %1 set status=2 where pk_ar_ar='K1'").arg(QLatin1String(twin().side->bills)));
    // The question is built from the window's own title, so it holds for both windows.
    const QString question = QStringLiteral("确认删除该") + w->windowTitle() + QStringLiteral("吗？");

    ui->clear();
    click(w->tbDelete);
    // The confirmation is asked first; the failure comes after the answer, when the write is
    // refused.
    QCOMPARE(ui->texts(), QStringList({question, QStringLiteral("删除数据失败！")}));
    QCOMPARE(int(ui->lastBox()->icon), icon);
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("提示"));
    QCOMPARE(count(twin().side->bills), 1);

    // The list was not read again, so Edit is still offered for the bill that is now audited.
    click(w->tbEdit);
    w->Edit7->setText(QStringLiteral("99"));
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据失败！")}));
    QCOMPARE(int(ui->lastBox()->icon), icon);
    // The amount stays at 50: the 99 typed into the box never reached the table.
    QCOMPARE(money(QStringLiteral("select mny from %1 where pk_ar_ar='K1'").arg(QLatin1String(twin().side->bills))),
             Money::parse(QStringLiteral("50")));
    // The window stays in change mode with Save enabled, so the typed input is not lost.
    QCOMPARE(w->Mode(), QStringLiteral("mod"));
    QVERIFY(w->tbSave->isEnabled());
}

// ---- moved from the single-window suites: the same case for both windows ------------------

void TestBillTwins::departmentAndEmployeeLookups() {
    // D1 and E1 are seeded for every case.
    openTwin();
    // The lookups are disabled while browsing and become usable only with New.
    QVERIFY(!w->SpeedButton1->isEnabled() && !w->SpeedButton2->isEnabled());
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    chooseIn(w->SpeedButton1, QStringLiteral("pk_dept"), QStringLiteral("D1"));
    chooseIn(w->SpeedButton2, QStringLiteral("pk_record"), QStringLiteral("E1"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("餐饮部"));
    QCOMPARE(w->Edit4->text(), QStringLiteral("王五"));
    QCOMPARE(w->DeptKey(), QStringLiteral("D1"));
    QCOMPARE(w->EmployeeKey(), QStringLiteral("E1"));
    // A lookup closed without a choice changes nothing.
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    QCOMPARE(w->DeptKey(), QStringLiteral("D1"));
    QTest::keyClicks(w->Edit7, QStringLiteral("66"));
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // The table holds only the bill just saved, so its first row is that bill.
    const ResultSet rs = rows(QStringLiteral("select pk_dept,pk_employee from %1").arg(QLatin1String(twin().side->bills)));
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("D1"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("E1"));
    // The list shows the names through its joins, and the header takes them again.
    QCOMPARE(w->cds_fkd->asString("DEPTNAME"), QStringLiteral("餐饮部"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("餐饮部"));
    QCOMPARE(w->Edit4->text(), QStringLiteral("王五"));
    QCOMPARE(w->EmployeeKey(), QStringLiteral("E1"));
}

void TestBillTwins::quotesInEveryTextField() {
    openTwin();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    const QString key = w->CurrentKey();
    // Edit1 is not typed into, so setText gives it a number containing a quote.
    w->Edit1->setText(QStringLiteral("R3'01"));  // a number made elsewhere may carry a quote
    QTest::keyClicks(w->Edit6, QStringLiteral("B'2"));
    QTest::keyClicks(w->Edit7, QStringLiteral("10"));
    // The remark holds a quote, a semicolon and a comment marker, and must be stored exactly as
    // typed.
    QTest::keyClicks(w->Edit10, QStringLiteral("it's '; --"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    ResultSet rs = rows(QStringLiteral("select recpcode,factrecpcode,remarks from %1 where pk_ar_ar='%2'").arg(QLatin1String(twin().side->bills), key));
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("R3'01"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("B'2"));
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("it's '; --"));
    // The same number again is found by the check despite its quote.
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    w->Edit1->setText(QStringLiteral("R3'01"));
    QTest::keyClicks(w->Edit7, QStringLiteral("10"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据号已经存在，请重新输入！")});
    // Cancel ends add mode so that the first bill can be selected and changed.
    QTest::mouseClick(w->tbCancel, Qt::LeftButton);
    // Changing keeps quotes too.
    select(key);
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    w->Edit6->setText(QStringLiteral("O'Neil"));
    // Two quotes and nothing else: stored as two characters, not as one or as an empty string.
    w->Edit10->setText(QStringLiteral("''"));
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    rs = rows(QStringLiteral("select factrecpcode,remarks from %1 where pk_ar_ar='%2'").arg(QLatin1String(twin().side->bills), key));
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("O'Neil"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("''"));
}

void TestBillTwins::exportTheList() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("8"));
    openTwin();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("list"));
    // The save-file answer gives a path without an extension together with the CSV filter; the
    // filter's index is the enum's value minus one.
    ui->answerSaveFile(path, exportFilterList().at(int(ExportKind::Csv) - 1));
    ui->clear();
    w->EXCEL1->trigger();
    // The export appends ".csv" to the chosen path.
    QFile f(path + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The CSV must hold the column title, the bill number and the amount formatted with two
    // decimals, 8.00 for the 8 seeded.
    QVERIFY2(text.contains(QStringLiteral("单据号")) && text.contains(QStringLiteral("A001")) &&
                 text.contains(QStringLiteral("8.00")),
             qPrintable(text));
}

void TestBillTwins::keyboardShortcutsFollowTheButtons() {
    // An audited bill, so Edit and Delete are disabled along with Save and Cancel.
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"), true);
    openTwin();
    // Save and Cancel are disabled while browsing; Edit and Delete for an audited row.
    ui->clear();
    // Ctrl+S, Ctrl+U, Ctrl+E and Ctrl+D each hit a disabled button: no box appears and no bill is
    // deleted.
    for (Qt::Key k : {Qt::Key_S, Qt::Key_U, Qt::Key_E, Qt::Key_D}) QTest::keyClick(w->Edit10, k, Qt::ControlModifier);
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(w->tbNew->isEnabled());
    QCOMPARE(count(twin().side->bills), 1);
    // Shift or Alt with Ctrl is not the shortcut.
    QTest::keyClick(w->Edit10, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w->tbNew->isEnabled());
    // Ctrl+N starts a new voucher; a second Ctrl+N does nothing while New is disabled.
    QTest::keyClick(w->Edit10, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->Mode(), QStringLiteral("add"));
    const QString key = w->CurrentKey();
    // While adding, New is disabled, so a second Ctrl+N keeps the same new key.
    QTest::keyClick(w->Edit10, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->CurrentKey(), key);
    // Ctrl+S saves (here: stops at the missing partner), Ctrl+U cancels.
    ui->clear();
    // Ctrl+S with no partner chosen stops at the partner check.
    QTest::keyClick(w->Edit7, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("业务伙伴不能为空！")});
    ui->clear();
    // Ctrl+U asks before leaving; with the default answer the window is browsing again.
    QTest::keyClick(w->Edit7, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("数据未保存，是否取消？")});
    QVERIFY(w->tbNew->isEnabled());
    // A hidden button's shortcut does nothing.
    w->tbNew->setVisible(false);
    // The key goes to the window itself; the hidden New button does not act on it.
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(w->Mode().isEmpty());
    // Esc asks nothing while browsing and closes.
    ui->clear();
    // Browsing with nothing to lose, Esc closes the window without a question.
    QTest::keyClick(w->Edit10, Qt::Key_Escape);
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(!w->isVisible());
}

void TestBillTwins::cancelLeavesEditing() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    openTwin();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    // No to the first cancel question keeps the window in add mode.
    ui->answer(MbNo);
    QTest::mouseClick(w->tbCancel, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("数据未保存，是否取消？"));
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("询问"));
    QVERIFY(w->tbSave->isEnabled());
    // This second click takes the default answer and leaves add mode.
    QTest::mouseClick(w->tbCancel, Qt::LeftButton);
    // The output button's object name comes from the window's own configuration, which differs
    // between the two windows.
    QVERIFY(w->tbNew->isEnabled() && w->tbFind->isEnabled() && w->findChild<QToolButton*>(w->config().outputButtonName)->isEnabled());
    QVERIFY(!w->tbSave->isEnabled() && !w->tbCancel->isEnabled() && !w->SpeedButton5->isEnabled());
    // The seeded bill is back as the current row after cancelling the new one.
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit1->text(), QStringLiteral("A001"));
    QVERIFY(w->tbEdit->isEnabled());
    // Closing while editing asks first.
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    // No to the exit question keeps the window open and still editing.
    ui->answer(MbNo);
    QTest::mouseClick(w->tbExit, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("数据未保存，是否退出？"));
    QVERIFY(w->isVisible());
    // This second click takes the default answer and closes the window.
    QTest::mouseClick(w->tbExit, Qt::LeftButton);
    QVERIFY(!w->isVisible());
}

void TestBillTwins::titlePictures() {
    openTwin();  // built-in pictures
    // With no host picture the built-in ones are used: 90×56 for the stamp and 800×56 for the
    // title.
    QCOMPARE(w->imgCheckEx->pixmap().size(), QSize(90, 56));
    QCOMPARE(w->imgTitle->pixmap().size(), QSize(800, 56));
    QCOMPARE(w->lblTitle->text(), QString::fromUtf8(twin().caption));
    // A tolerance of one pixel allows for the rounding when the title width is halved.
    QVERIFY(qAbs(w->lblTitle->geometry().center().x() - w->imgTitle->width() / 2) <= 1);  // centred
    // Destroying the window makes the next openTwin load the pictures again.
    w.reset();
    // The host installation's title picture when there is one.
    QVERIFY(QDir().mkpath(hostDir.filePath(QStringLiteral("file/bmp"))));
    const QString jpg = hostDir.filePath(QStringLiteral("file/bmp/main.jpg"));
    // The picture's 321×40 size differs from the built-in 800×56, so the check below can tell
    // which one was loaded.
    QImage img(321, 40, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QVERIFY(img.save(jpg, "JPG"));
    openTwin();
    QCOMPARE(w->imgTitle->pixmap().size(), QSize(321, 40));
    // The picture is removed so that it does not stay in the host directory.
    QFile::remove(jpg);
}

void TestBillTwins::printThroughTheTemplate() {
    QVERIFY(QDir().mkpath(hostDir.filePath(QStringLiteral("report/RTM"))));
    const QString tpl = hostDir.filePath(QStringLiteral("report/RTM/") + QLatin1String(twin().printFile));
    // QFile::copy refuses to overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(tpl);
    QVERIFY(QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/") + QLatin1String(twin().printFile), tpl));
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    bill(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    openTwin();
    // K2 is selected so the test can check that printing leaves the list on the selected row.
    select(QStringLiteral("K2"));
    ui->clear();
    w->N2->trigger();
    QCOMPARE(ui->printed.size(), 1);
    // N2 prints through a preview.
    QVERIFY(ui->printed[0].preview);
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(w->cds_fkd->asString("PK_AR_AR"), QStringLiteral("K2"));  // the list stays where it was
    QCOMPARE(w->cds_fkd->recordCount(), 2);
    // From here on the recording UI makes printing fail, and N3 must report that in a box.
    ui->printFails = true;
    w->N3->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("打印机无法执行该操作！")});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[0].icon, MsgIcon::Error);
    QFile::remove(tpl);
}

void TestBillTwins::existingNumberRefusedBeforeSaving() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    openTwin();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    // A lowercase copy of the existing A001 is still refused.
    w->Edit1->setText(QStringLiteral("a001"));  // numbers compare without regard to case
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据号已经存在，请重新输入！")});
    QCOMPARE(ui->boxes[0].caption, QString::fromUtf8(twin().duplicateCaption));
    // The focus returns to the number box so the user can correct it.
    QCOMPARE(w->focusWidget(), w->Edit1);
    QCOMPARE(count(twin().side->bills), 1);
}

void TestBillTwins::amountBoxKeyFilter() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    openTwin();
    // Browsing: every key refused with a beep; lookup boxes take nothing.
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    QCOMPARE(w->Edit7->text(), QStringLiteral("10.00"));
    QCOMPARE(ui->beeps, 1);
    QTest::keyClick(w->Edit2, Qt::Key_Delete);
    QCOMPARE(w->Edit2->text(), QStringLiteral("海丰水产"));
    // The number box refuses typing while browsing; its empty text shows the seeded bill has none.
    QTest::keyClicks(w->Edit6, QStringLiteral("x"));
    QCOMPARE(w->Edit6->text(), QString());
    // Editing: digits, point, minus and Backspace; other keys beep.
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    // The box is emptied and the beep count reset, so only the keys typed next count.
    w->Edit7->clear();
    ui->beeps = 0;
    // Of "-1a2.5e", 'a' and 'e' are refused, one beep each, leaving "-12.5".
    QTest::keyClicks(w->Edit7, QStringLiteral("-1a2.5e"));
    QCOMPARE(w->Edit7->text(), QStringLiteral("-12.5"));
    QCOMPARE(ui->beeps, 2);
    // Backspace removes the last character, the 5.
    QTest::keyClick(w->Edit7, Qt::Key_Backspace);
    QCOMPARE(w->Edit7->text(), QStringLiteral("-12."));
    // Only the payable window beeps on Delete; for the receivable window this step is skipped.
    if (twin().amountDeleteBeeps) {
        w->Edit7->setCursorPosition(0);
        ui->beeps = 0;
        QTest::keyClick(w->Edit7, Qt::Key_Delete);  // only Backspace erases
        QCOMPARE(w->Edit7->text(), QStringLiteral("-12."));
        QCOMPARE(ui->beeps, 1);
    }
    // Typing in the partner box leaves it as it was, still showing the partner's name.
    QTest::keyClicks(w->Edit2, QStringLiteral("abc"));
    QApplication::clipboard()->setText(QStringLiteral("X"));
    QTest::keyClick(w->Edit2, Qt::Key_V, Qt::ControlModifier);  // no pasting a name without its key
    QCOMPARE(w->Edit2->text(), QStringLiteral("海丰水产"));
    w->Edit2->setFocus();
    // Tab is not swallowed by the filter: the focus moves on.
    QTest::keyClick(w->Edit2, Qt::Key_Tab);  // Tab still moves on
    QVERIFY(w->focusWidget() != w->Edit2);
    // Enter in the bill number moves to the amount.
    w->Edit6->setFocus();
    QTest::keyClick(w->Edit6, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), w->Edit7);
}

void TestBillTwins::duplicateNumberSlippingPastTheCheckIsRefused() {
    openTwin();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    // The number is the one the window made for the new bill.
    const QString number = w->Edit1->text();
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    // Another user saves the same number between the check and the insert.
    ui->when = QStringLiteral("确认保存数据吗？");
    ui->action = [&] { bill(QStringLiteral("OTHER"), number, QStringLiteral("7")); };
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据失败！")}));
    QCOMPARE(ui->boxes[1].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[1].icon, twin().failureIcon);
    // Only the other user's bill holds the number; the window wrote no second row.
    const ResultSet rs = rows(QStringLiteral("select pk_ar_ar from %1 where recpcode='%2'").arg(QLatin1String(twin().side->bills), number));
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("OTHER"));
    QVERIFY(w->tbSave->isEnabled());  // still editing, input kept
    // The amount is still "5", so the user's input survived the failure.
    QCOMPARE(w->Edit7->text(), QStringLiteral("5"));
    // The connection's transaction was rolled back: the next write works.
    w->Edit1->setText(number + QStringLiteral("B"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(count(twin().side->bills), 2);
}

void TestBillTwins::exportOfAnEmptyList() {
    openTwin();
    // With an empty list the batch audit N4 and both list actions are disabled.
    QVERIFY(!w->N4->isEnabled());
    for (const char* name : twin().listActions) {
        const QAction* a = w->findChild<QAction*>(QString::fromLatin1(name));
        QVERIFY2(a && !a->isEnabled(), name);
    }
    QVERIFY(!w->tbEdit->isEnabled() && !w->tbDelete->isEnabled() && !w->tbCheck->isEnabled());
    ui->clear();
    w->EXCEL1->trigger();
    // Exporting an empty list is refused with a message rather than writing an empty file.
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("没有可以操作的数据记录！")});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("提示"));
    // Printing without a template does nothing.
    ui->clear();
    // No template was placed here, and N3 then does nothing at all; contrast
    // printingWithoutAVoucherIsRefused, where the template exists.
    w->N3->trigger();
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(ui->printed.isEmpty());
}

void TestBillTwins::rowColours_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<QString>("mny");
    QTest::addColumn<QString>("balamny");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QColor>("colour");
    for (const bool receivable : {true, false}) {
        const char* kind = receivable ? "receivable" : "payable";
        // A null settled amount leaves the row black even though nothing is paid.
        QTest::addRow("%s 8.00 nothing settled: black", kind) << receivable << "8" << "null" << "null" << QColor(Qt::black);
        // 10 - 9.9995 leaves 0.0005; the rows put the line between 0.001 left (green) and 0.002
        // left (blue).
        QTest::addRow("%s 0.0005 left: green", kind) << receivable << "10" << "9.9995" << "null" << QColor(Qt::darkGreen);
        QTest::addRow("%s 0.001 left: green", kind) << receivable << "10" << "9.999" << "0" << QColor(Qt::darkGreen);
        // 4 settled plus a discount of 6 closes the 10, so the discount counts toward what is
        // settled.
        QTest::addRow("%s discount closes it: green", kind) << receivable << "10" << "4" << "6" << QColor(Qt::darkGreen);
        QTest::addRow("%s partly settled: blue", kind) << receivable << "10" << "3" << "null" << QColor(Qt::blue);
        QTest::addRow("%s 0.002 left: blue", kind) << receivable << "10" << "9.998" << "null" << QColor(Qt::blue);
        QTest::addRow("%s 0.01 left, partly settled: blue", kind) << receivable << "10" << "9.99" << "null" << QColor(Qt::blue);
        // 8 settled and 3 discount is 11 against 10: over-settled is still green.
        QTest::addRow("%s over-settled: green", kind) << receivable << "10" << "8" << "3" << QColor(Qt::darkGreen);
        // A settled amount of 0 stays black even with a discount of 2, so a discount alone does
        // not count as settled.
        QTest::addRow("%s only a discount, nothing settled: black", kind) << receivable << "10" << "0" << "2" << QColor(Qt::black);
    }
}

void TestBillTwins::rowColours() {
    QFETCH(QString, mny);
    QFETCH(QString, balamny);
    QFETCH(QString, discount);
    QFETCH(QColor, colour);
    // The bill is seeded as audited, since only audited bills carry settled amounts.
    auditedBill(QStringLiteral("K1"), QStringLiteral("A001"), mny, balamny, discount);
    openTwin();
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    // Row 0 is the only row, and its text colour carries the state.
    QCOMPARE(w->DBGridEh1->rowTextColor(0), colour);
}

void TestBillTwins::unauditRefusedWhileSettled() {
    auditedBill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"), QStringLiteral("20"), QStringLiteral("null"));
    // The settling voucher is not audited, yet it still ties the bill.
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), QStringLiteral("20"), false);  // its voucher not audited
    openTwin();
    // The detail grid shows the one settlement, with its 20 in footer column 4.
    QCOMPARE(w->DBGridEh2->dataSet()->recordCount(), 1);
    QCOMPARE(w->DBGridEh2->footerText(4), QStringLiteral("20.00"));
    ui->clear();
    QTest::mouseClick(w->tbUnCheck, Qt::LeftButton);
    // The refusal comes without a confirmation first, because the settlement is already shown in
    // the detail grid.
    QCOMPARE(boxTexts(),
             QStringList{QString::fromUtf8(twin().settledText)});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[0].icon, twin().failureIcon);
    QCOMPARE(scalar(QStringLiteral("select status from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'")).toInt(), 2);
    // The bill's row in the detail ledger is kept, so nothing was undone.
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + QLatin1String(twin().side->billDetail) + QStringLiteral(" where pk_recp='K1'")).toInt(), 1);
}

void TestBillTwins::discountReplacesTheOldOne() {
    // 100 with 30 settled and an old discount of 5.
    auditedBill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("100"), QStringLiteral("30"),
                QStringLiteral("5"));
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), QStringLiteral("30"), true);
    openTwin();
    QString preset;
    // The discount dialog's handler records the preset value and enters 12.5.
    ui->onDialog([&](QDialog* dlg) {
        auto* zk = qobject_cast<Tfrm_zk*>(dlg);
        if (!zk) return int(QDialog::Rejected);
        preset = zk->edtzk->text();
        zk->edtzk->setText(QStringLiteral("12.5"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->findChild<QAction*>(QString::fromLatin1(twin().discountAction))->trigger();
    // The preset is 70 = 100 - 30; the old discount of 5 is not subtracted, because the new
    // discount replaces it.
    QCOMPARE(preset, QStringLiteral("70"));
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认保存数据吗？")});
    // The new discount is written to both the bill and its detail-ledger row.
    QCOMPARE(money(QStringLiteral("select discount from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'")), Money::parse(QStringLiteral("12.5")));
    QCOMPARE(money(QStringLiteral("select discount from ") + QLatin1String(twin().side->billDetail) + QStringLiteral(" where pk_recp='K1'")), Money::parse(QStringLiteral("12.5")));
    QCOMPARE(w->cds_fkd->asString("PK_AR_AR"), QStringLiteral("K1"));
    const int yeCol = w->DBGridEh1->columnOfField(QStringLiteral("ye"));
    // The balance column shows 100 - 30 - 12.5 = 57.50.
    QCOMPARE(w->DBGridEh1->cellText(0, yeCol), QStringLiteral("57.50"));
    // The operation log records the change under the type 修改, naming the bill's number and the new
    // discount.
    QCOMPARE(scalar(QStringLiteral("select operatememo from sys_operatelog where operatetype='修改'")).toString(),
             QStringLiteral("设置单据A001的折扣金额为12.5"));
    // A discount that is not a number is refused and nothing changes.
    ui->onDialog([](QDialog* dlg) {
        // This handler does not check the dialog's class, so it relies on the discount dialog
        // being the only one shown.
        qobject_cast<Tfrm_zk*>(dlg)->edtzk->setText(QStringLiteral("1 where 1=1"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->findChild<QAction*>(QString::fromLatin1(twin().discountAction))->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("折扣金额必须是数字！")});
    // The refused value left the stored discount at 12.5.
    QCOMPARE(money(QStringLiteral("select discount from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'")), Money::parse(QStringLiteral("12.5")));
}

void TestBillTwins::changesByOthersAreCheckedInsideTheTransaction() {
    // K1 is audited with nothing settled, so un-auditing it starts out allowed.
    auditedBill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"), QStringLiteral("null"), QStringLiteral("null"));
    bill(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    bill(QStringLiteral("K3"), QStringLiteral("A003"), QStringLiteral("30"));
    openTwin();
    // A settling voucher saved by another user after the settlements were shown: no un-audit.
    select(QStringLiteral("K1"));
    // No settlement is shown for K1 when it is selected.
    QCOMPARE(w->ClientDataSet2->recordCount(), 0);
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), QStringLiteral("4"), false);
    // Another user's settlement, together with the bill's settled amounts, is written after the
    // list was read.
    sql(QStringLiteral("update ") + QLatin1String(twin().side->bills) + QStringLiteral(" set balamny=4,gatheringmny=4 where pk_ar_ar='K1'"));
    ui->clear();
    QTest::mouseClick(w->tbUnCheck, Qt::LeftButton);
    // This time the confirmation comes first and the refusal after it, because the tie is found
    // only when the write runs.
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("你确认弃审吗？"),
                                      QString::fromUtf8(twin().settledText)}));
    QCOMPARE(scalar(QStringLiteral("select status from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'")).toInt(), 2);
    // The settled amount of 4 and the detail-ledger row both stay, so nothing was undone.
    QCOMPARE(money(QStringLiteral("select balamny from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'")), Money::parse(QStringLiteral("4")));
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + QLatin1String(twin().side->billDetail) + QStringLiteral(" where pk_recp='K1'")).toInt(), 1);
    // Audited by another user after the list was read: neither deleted nor changed.
    select(QStringLiteral("K2"));
    // K2 is audited by another user after it was selected.
    sql(QStringLiteral("update ") + QLatin1String(twin().side->bills) + QStringLiteral(" set status=2 where pk_ar_ar='K2'"));
    ui->clear();
    QTest::mouseClick(w->tbDelete, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认删除该") + QString::fromUtf8(twin().caption) + QStringLiteral("吗？"), QStringLiteral("删除数据失败！")}));
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K2'")).toInt(), 1);
    select(QStringLiteral("K3"));
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    // K3 is audited by another user after its editing has begun.
    sql(QStringLiteral("update ") + QLatin1String(twin().side->bills) + QStringLiteral(" set status=2 where pk_ar_ar='K3'"));
    w->Edit7->setText(QStringLiteral("99"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据失败！")}));
    // The stored amount of 30 is unchanged.
    QCOMPARE(money(QStringLiteral("select mny from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K3'")), Money::parse(QStringLiteral("30")));
    QVERIFY(w->tbSave->isEnabled());
}

void TestBillTwins::editWritesOnlyItsColumns() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    openTwin();
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    QCOMPARE(w->Mode(), QStringLiteral("mod"));
    QCOMPARE(w->CurrentKey(), QStringLiteral("K1"));
    // Only the payable window fixes the partner on a change; the receivable window switches to
    // VC2.
    if (twin().partnerFixedOnEdit) {
        QVERIFY(!w->SpeedButton5->isEnabled());  // the partner of a saved payable never changes
        QVERIFY(w->SpeedButton1->isEnabled() && w->SpeedButton2->isEnabled());
    } else {
        QVERIFY(w->SpeedButton5->isEnabled());
        choosePartner(QStringLiteral("VC2"));
    }
    // Both voucher dates are set far ahead, yet the row later shows today in both date columns.
    w->DateTimePicker1->setDate(QDate(2030, 5, 5));
    w->DateTimePicker4->setDate(QDate(2030, 6, 6));
    w->Edit7->clear();
    // A zero amount is accepted when changing, unlike the refusals in newBillAmountChecks.
    QTest::keyClicks(w->Edit7, QStringLiteral("0"));  // no zero check when changing
    QTest::keyClicks(w->Edit6, QStringLiteral("P-9"));
    QTest::keyClicks(w->Edit10, QStringLiteral("changed"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据成功！")}));
    const ResultSet rs = rows(QStringLiteral("select pk_vc,recpcode,mny,factrecpcode,remarks,recpdate,maturedate,pk_dept,pk_employee from ") +
                              QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'"));
    QCOMPARE(rs.rows[0][0].toString(), twin().partnerFixedOnEdit ? QStringLiteral("VC1") : QStringLiteral("VC2"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("A001"));
    // A stored 0 reads back equal to a default-constructed Money.
    QCOMPARE(money(QStringLiteral("select mny from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'")), Money());
    QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("P-9"));
    QCOMPARE(rs.rows[0][4].toString(), QStringLiteral("changed"));
    QCOMPARE(rs.rows[0][5].toString(), today());  // dates are not changed by an edit
    QCOMPARE(rs.rows[0][6].toString(), today());
    // The department and employee keys stay empty, since none was chosen.
    QCOMPARE(rs.rows[0][7].toString(), QString());
    QCOMPARE(rs.rows[0][8].toString(), QString());
    QVERIFY(w->tbNew->isEnabled());
    // The header shows the partner that was saved.
    QCOMPARE(w->Edit2->text(), twin().partnerFixedOnEdit ? QStringLiteral("海丰水产") : QStringLiteral("华远科技"));
    // A bad amount when changing is refused and nothing is sent.
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    // A statement appended to an amount fails the number check, and the table still holds one row.
    w->Edit7->setText(QStringLiteral("1;drop table ") + QLatin1String(twin().side->bills));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QString::fromUtf8(twin().amountCaption) + QStringLiteral("必须是数字！")});
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + QLatin1String(twin().side->bills)).toInt(), 1);
    QVERIFY(w->tbSave->isEnabled());
}

void TestBillTwins::deleteABill() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    bill(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    openTwin();
    select(QStringLiteral("K2"));
    QCOMPARE(w->Edit1->text(), QStringLiteral("A002"));
    // No to the delete question leaves both bills.
    ui->answer(MbNo);
    QTest::mouseClick(w->tbDelete, Qt::LeftButton);
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + QLatin1String(twin().side->bills)).toInt(), 2);
    ui->clear();
    // This second click takes the default answer and deletes K2.
    QTest::mouseClick(w->tbDelete, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认删除该") + QString::fromUtf8(twin().caption) + QStringLiteral("吗？"), QStringLiteral("删除数据成功！")}));
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K2'")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + QLatin1String(twin().side->bills)).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select operatememo from sys_operatelog where operatetype='删除'")).toString(),
             QStringLiteral("删除单据A002"));
    // The log's module name is the window's caption.
    QCOMPARE(scalar(QStringLiteral("select operatemodulename from sys_operatelog")).toString(), QString::fromUtf8(twin().caption));
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    // After the delete the list holds one row, and the header shows A001.
    QCOMPARE(w->Edit1->text(), QStringLiteral("A001"));
}

void TestBillTwins::discountRefusedWhenFullySettled() {
    // 7 settled plus a discount of 3 closes the bill's 10, so nothing is left open.
    auditedBill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"), QStringLiteral("7"),
                QStringLiteral("3"));
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), QStringLiteral("7"), false);
    openTwin();
    ui->clear();
    w->findChild<QAction*>(QString::fromLatin1(twin().discountAction))->trigger();
    QCOMPARE(boxTexts(), QStringList{QString::fromUtf8(twin().fullySettledText)});
    // The refusal comes before the discount dialog would open.
    QCOMPARE(ui->dialogsShown, 0);
}

void TestBillTwins::auditAndUnauditStamps() {
    bill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    openTwin();
    ui->clear();
    QTest::mouseClick(w->tbCheck, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认审核单据A001吗？")});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("询问"));
    ResultSet rs = rows(QStringLiteral("select status,auditor,auditordate from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'"));
    QCOMPARE(rs.rows[0][0].toInt(), 2);
    // The auditor is the logged-in user 张三.
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("张三"));
    QCOMPARE(rs.rows[0][2].toString(), today());
    // An audit writes the bill's row into the detail ledger.
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + QLatin1String(twin().side->billDetail) + QStringLiteral(" where pk_recp='K1'")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select operatememo from sys_operatelog where operatetype='审核'")).toString(),
             QStringLiteral("审核单据A001"));
    QVERIFY(w->imgCheckEx->isVisible());
    QCOMPARE(w->Edit9->text(), QStringLiteral("张三"));
    QVERIFY(!w->tbCheck->isEnabled() && !w->tbEdit->isEnabled() && !w->tbDelete->isEnabled());
    QVERIFY(w->tbUnCheck->isEnabled());
    // The stamp sits 100 pixels left of the title picture's right edge.
    QCOMPARE(w->imgCheckEx->x(), w->imgTitle->width() - 100);

    // A settled amount on the row is reset by the un-audit; the discount stays.
    sql(QStringLiteral("update ") + QLatin1String(twin().side->bills) + QStringLiteral(" set balamny=5,gatheringmny=5,balamnyone=5,gatheringmnyone=5,discount=3 where pk_ar_ar='K1'"));
    ui->clear();
    QTest::mouseClick(w->tbUnCheck, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("你确认弃审吗？")});
    rs = rows(QStringLiteral("select status,auditor,auditordate,balamny,gatheringmny,balamnyone,gatheringmnyone,discount from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'"));
    QCOMPARE(rs.rows[0][0].toInt(), 0);
    QVERIFY(rs.rows[0][1].isNull());
    QVERIFY(rs.rows[0][2].isNull());
    const QString k1 = QStringLiteral(" from ") + QLatin1String(twin().side->bills) + QStringLiteral(" where pk_ar_ar='K1'");
    for (const char* c : {"balamny", "gatheringmny", "balamnyone", "gatheringmnyone"})
        QCOMPARE(money(QStringLiteral("select ") + QLatin1String(c) + k1), Money());
    QCOMPARE(money(QStringLiteral("select discount") + k1), Money::parse(QStringLiteral("3")));
    // Un-auditing removes the bill's row from the detail ledger.
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + QLatin1String(twin().side->billDetail) + QStringLiteral(" where pk_recp='K1'")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select operatememo from sys_operatelog where operatetype='弃审'")).toString(),
             QString::fromUtf8(twin().unAuditLog) + QStringLiteral("A001"));
    QVERIFY(w->imgCheckEx->isHidden());
    QVERIFY(w->tbCheck->isEnabled() && !w->tbUnCheck->isEnabled());
    QCOMPARE(w->Edit9->text(), QString());
}

void TestBillTwins::rightsHideButtons_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("rights");
    // The letters map to buttons through the array in rightsHideButtons: A New, B Edit, C Delete,
    // F Audit, G Un-audit.
    QTest::addColumn<QString>("visible");  // letters of New, Edit, Delete, Audit, Un-audit shown
    for (const bool receivable : {true, false}) {
        const char* kind = receivable ? "receivable" : "payable";
        const QString first = QString::fromLatin1(receivable ? kReceivable.rightsFirst : kPayable.rightsFirst);
        const QString second = QString::fromLatin1(receivable ? kReceivable.rightsSecond : kPayable.rightsSecond);
        // An empty product code selects the first family; "&" separates the right codes, and each
        // code is a prefix followed by a letter.
        QTest::addRow("%s first family", kind) << receivable << "" << "&" + first + "A&" + first + "F&" << "AF";
        // With an empty product, the second family's codes show no button.
        QTest::addRow("%s first family, other codes", kind) << receivable << "" << "&" + second + "A&" + second + "B&" << "";
        // The product code is given in lower case here, so it is matched without regard to case.
        QTest::addRow("%s second family", kind) << receivable << "qrdl_mkvprs" << "&" + second + "B&" + second + "C&" + second + "G&"
                                                << "BCG";
        // This row expects all five buttons shown.
        QTest::addRow("%s everything", kind) << receivable << "QRDL_MKVPRS" << "WQMH" << "ABCFG";
    }
}

void TestBillTwins::rightsHideButtons() {
    QFETCH(QString, product);
    QFETCH(QString, rights);
    QFETCH(QString, visible);
    // The rights are set before the window opens, since the buttons are hidden or shown when it
    // opens.
    sysInfo().ProductCode = product;
    sysInfo().RightList = rights;
    openTwin();
    const QPair<QChar, QToolButton*> buttons[] = {{QLatin1Char('A'), w->tbNew},
                                                   {QLatin1Char('B'), w->tbEdit},
                                                   {QLatin1Char('C'), w->tbDelete},
                                                   {QLatin1Char('F'), w->tbCheck},
                                                   {QLatin1Char('G'), w->tbUnCheck}};
    // A button is expected visible exactly when its letter is in the row's "visible" string.
    for (const auto& b : buttons) QCOMPARE(!b.second->isHidden(), visible.contains(b.first));
}

// ---- the list, new bills -----------------------------------------------------------------------------

void TestBillTwins::firstShowListsTodaysBills() {
    listedBill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("8"));
    // K2 was made yesterday, so the opening query, over today only, leaves it out.
    listedBill(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("9"), 0, QStringLiteral("null"),
               QStringLiteral("null"), yesterday());
    openTwin();
    QCOMPARE(w->ComboBox1->currentText(), QString::fromUtf8(twin().dateKind));
    // Both query dates start at today.
    QCOMPARE(w->sdate->date(), QDate::currentDate());
    QCOMPARE(w->edate->date(), QDate::currentDate());
    QCOMPARE(w->cb_isaudit->currentText(), QStringLiteral("全部单据"));
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit1->text(), QStringLiteral("A001"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("海丰水产"));
    QCOMPARE(w->Edit7->text(), QStringLiteral("8.00"));
    // The receivable bill stores u01, and the header shows the name mapped to it in init.
    QCOMPARE(w->Edit8->text(), QStringLiteral("张三"));  // the maker's name
    QCOMPARE(w->PartnerKey(), QStringLiteral("VC1"));
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(!w->tbSave->isEnabled());
    QVERIFY(!w->tbCancel->isEnabled());
    QVERIFY(!w->SpeedButton5->isEnabled());
    QVERIFY(w->tbEdit->isEnabled() && w->tbDelete->isEnabled() && w->tbCheck->isEnabled());
    QVERIFY(!w->tbUnCheck->isEnabled());
    QVERIFY(w->imgCheckEx->isHidden());
    // The refresh button and the company box are hidden in both windows.
    QVERIFY(w->tbRefresh->isHidden());
    QVERIFY(w->isCompany->isHidden());
    QCOMPARE(w->LabelLegend->text(), QString::fromUtf8(twin().legend));
    QCOMPARE(w->DBGridEh1->columnTitle(0), QStringLiteral("单据号"));
    QCOMPARE(w->DBGridEh1->gridColumnCount(), twin().listColumns);
    // The date kind "单据日期" over yesterday to today finds both.
    w->ComboBox1->setCurrentIndex(0);
    w->sdate->setDate(QDate::currentDate().addDays(-1));
    QTest::mouseClick(w->tbFind, Qt::LeftButton);
    QCOMPARE(w->cds_fkd->recordCount(), 2);
    const int mnyCol = w->DBGridEh1->columnOfField(QStringLiteral("MNY"));
    // The two bills' footer total is 8 + 9 = 17.00.
    QCOMPARE(w->DBGridEh1->footerText(mnyCol), QStringLiteral("17.00"));
}

void TestBillTwins::newBillAmountChecks_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");  // empty: nothing saved
    // The rows are built from the twin structs themselves, so each window's own captions and
    // refusal texts go into its rows.
    for (const Twin* t : {&kReceivable, &kPayable}) {
        const bool r = t == &kReceivable;
        const char* kind = r ? "receivable" : "payable";
        const QString amount = QString::fromUtf8(t->amountCaption);
        // An empty box is shown as 0.00 after the refusal, while a typed zero stays as typed.
        QTest::addRow("%s, empty", kind) << r << "" << "0.00" << amount + "不能为零！" << "";
        QTest::addRow("%s, zero", kind) << r << "0.000" << "0.000" << amount + "不能为零！" << "";
        // A lone minus is refused with a different text in each window.
        QTest::addRow("%s, lone minus", kind) << r << "-" << "-" << QString::fromUtf8(t->loneMinusText) << "";
        QTest::addRow("%s, two points", kind) << r << "1.2.3" << "1.2.3" << amount + "必须是数字！" << "";
        // Negative amounts are accepted and stored as typed.
        QTest::addRow("%s, negative", kind) << r << "-25.5" << "-25.5" << "保存数据成功！" << "-25.5";
        QTest::addRow("%s, positive", kind) << r << "120.75" << "120.75" << "保存数据成功！" << "120.75";
    }
}

void TestBillTwins::newBillAmountChecks() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    const QString bills = QLatin1String(twin().side->bills);
    openTwin();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    QCOMPARE(w->Mode(), QStringLiteral("add"));
    choosePartner(QStringLiteral("VC1"));
    const QString key = w->CurrentKey();
    w->Edit7->setFocus();
    QTest::keyClicks(w->Edit7, typed);
    // The box holds exactly the typed text, so the key filter let every character of these rows
    // through.
    QCOMPARE(w->Edit7->text(), typed);
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QVERIFY(!ui->boxes.isEmpty());
    const bool saved = !stored.isEmpty();
    QCOMPARE(ui->boxes.last().text, message);
    QCOMPARE(ui->boxes.last().caption, QStringLiteral("提示"));
    // Every row's last box has the same caption and icon, whether it is a refusal or a success.
    QCOMPARE(ui->boxes.last().icon, MsgIcon::Information);
    if (!saved) {
        QCOMPARE(w->Edit7->text(), shown);
        // Refusals other than a zero amount always put the focus in the amount box; zero refusals
        // do so only where the twin's flag says so.
        if (!message.endsWith(QStringLiteral("不能为零！")) || twin().zeroRefusalFocusesAmount)
            QCOMPARE(w->focusWidget(), w->Edit7);
        QVERIFY(w->tbSave->isEnabled());  // still editing
        QCOMPARE(scalar("select count(*) from " + bills).toInt(), 0);
        return;
    }
    // The first box is the save confirmation, asked as a question.
    QCOMPARE(ui->boxes.first().text, QStringLiteral("确认保存数据吗？"));
    QCOMPARE(ui->boxes.first().caption, QStringLiteral("询问"));
    QCOMPARE(ui->boxes.first().icon, MsgIcon::Question);
    const ResultSet rs =
        rows("select mny,status,recptypecode,operator,operatordate,pk_vc from " + bills + " where pk_ar_ar='" + key + "'");
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(money("select mny from " + bills + " where pk_ar_ar='" + key + "'"), Money::parse(stored));
    QCOMPARE(rs.rows[0][1].toInt(), 0);
    // The bill type column holds the side's type, the operator the twin's maker and the operator
    // date today.
    QCOMPARE(rs.rows[0][2].toString(), QLatin1String(twin().side->billType));
    QCOMPARE(rs.rows[0][3].toString(), QString::fromUtf8(twin().maker));  // the user code or the maker's name
    QCOMPARE(rs.rows[0][4].toString(), today());
    QCOMPARE(rs.rows[0][5].toString(), QStringLiteral("VC1"));
    // Only the receivable window's bills have a business code, and a new bill's is empty.
    if (twin().billsHaveBizcode)
        QCOMPARE(scalar("select bizcode from " + bills + " where pk_ar_ar='" + key + "'").toString(), QString());
    // Back to browsing on the new row.
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(!w->tbSave->isEnabled());
    // The list's current row is the new bill.
    QCOMPARE(w->cds_fkd->asString("PK_AR_AR"), key);
}

void TestBillTwins::newBillSavedThroughThePartnerLookup() {
    const QString bills = QLatin1String(twin().side->bills);
    const QString type = QLatin1String(twin().side->billType);
    openTwin();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    // The new number starts with the side's bill type.
    QVERIFY2(w->Edit1->text().startsWith(type), qPrintable(w->Edit1->text()));
    QCOMPARE(w->Edit8->text(), QString::fromUtf8(twin().maker));
    // The list's data set is closed while a new bill is being entered.
    QVERIFY(!w->cds_fkd->isActive());
    QToolButton* output = w->findChild<QToolButton*>(QLatin1String(twin().outputButton));
    QVERIFY(output);
    // New, Find and the output button are disabled while adding, so no other action can begin.
    QVERIFY(!w->tbNew->isEnabled() && !w->tbFind->isEnabled() && !output->isEnabled());
    QVERIFY(!w->tbEdit->isEnabled() && !w->tbCheck->isEnabled());
    QVERIFY(w->tbSave->isEnabled() && w->tbCancel->isEnabled());
    QVERIFY(w->SpeedButton5->isEnabled() && w->SpeedButton1->isEnabled() && w->SpeedButton2->isEnabled());
    // Without a partner the save stops.
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("业务伙伴不能为空！"));
    choosePartner(QStringLiteral("VC2"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("华远科技"));
    QCOMPARE(w->PartnerKey(), QStringLiteral("VC2"));
    // Delete in the partner box empties it and its key.
    QTest::keyClick(w->Edit2, Qt::Key_Delete);
    QCOMPARE(w->Edit2->text(), QString());
    QCOMPARE(w->PartnerKey(), QString());
    choosePartner(QStringLiteral("VC2"));
    // The due date is kept on a new bill, unlike a change, which keeps the original dates.
    w->DateTimePicker4->setDate(QDate(2031, 1, 31));
    QTest::keyClicks(w->Edit7, QStringLiteral("300"));
    ui->clear();
    // Enter in the amount box saves.
    QTest::keyClick(w->Edit7, Qt::Key_Return);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据成功！")}));
    const ResultSet rs = rows("select recpcode,pk_vc,maturedate,recpdate,operatordate from " + bills);
    QCOMPARE(rs.rows.size(), 1);
    QVERIFY(rs.rows[0][0].toString().startsWith(type));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("VC2"));
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("2031-01-31"));
    QCOMPARE(rs.rows[0][3].toString(), today());
    QCOMPARE(rs.rows[0][4].toString(), today());
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit2->text(), QStringLiteral("华远科技"));
}

// ---- batch audit, settling, advanced query -----------------------------------------------------------

void TestBillTwins::batchAuditStopsAtARefusedRow() {
    const QString bills = QLatin1String(twin().side->bills);
    listedBill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    listedBill(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    listedBill(QStringLiteral("K3"), QStringLiteral("A003"), QStringLiteral("30"));
    openTwin();
    QCOMPARE(w->cds_fkd->recordCount(), 3);
    // Another user removes the second bill after the list was read: its audit is refused.
    sql("delete from " + bills + " where pk_ar_ar='K2'");
    QVERIFY(w->N4->isEnabled());
    ui->clear();
    w->N4->trigger();
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("将对当前所查询出来的未审核的记录进行批量审核，继续吗？"),
                                      QStringLiteral("单据不存在！")}));
    QCOMPARE(ui->boxes[1].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    // K1, before the refused row, is audited; K3, after it, is not.
    QCOMPARE(scalar("select status from " + bills + " where pk_ar_ar='K1'").toInt(), 2);
    QCOMPARE(scalar("select isnull(status,0) from " + bills + " where pk_ar_ar='K3'").toInt(), 0);
    // The operation log stays empty, even for K1's audit.
    QCOMPARE(scalar(QStringLiteral("select count(*) from sys_operatelog")).toInt(), 0);
    // The list was not read again: it still holds the refused row and shows the first row unaudited.
    QCOMPARE(w->cds_fkd->recordCount(), 3);
    QCOMPARE(w->cds_fkd->asString("PK_AR_AR"),
             twin().batchRefusalSelectsTheRow ? QStringLiteral("K2") : QStringLiteral("K1"));
    // The list still shows K1 as unaudited.
    QCOMPARE(w->cds_fkd->recordCurrencyRaw(w->cds_fkd->recordAt(listRowOf(QStringLiteral("K1"))), "STATUS"), 0);
    // Without the refusal the batch audits every row and queries again.
    listedBill(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    QTest::mouseClick(w->tbFind, Qt::LeftButton);
    ui->clear();
    w->N4->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("将对当前所查询出来的未审核的记录进行批量审核，继续吗？")});
    QCOMPARE(scalar("select count(*) from " + bills + " where status=2").toInt(), 3);
    QCOMPARE(w->cds_fkd->recordCount(), 3);
    // After the batch the list is queried again and its current row shows status 2.
    QCOMPARE(w->cds_fkd->asInteger("STATUS"), 2);
}

void TestBillTwins::settlingOpensTheSettlementWindow_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<QString>("settled");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("opens");
    for (bool r : {true, false}) {
        const char* kind = r ? "receivable" : "payable";
        // 10 - 4 - 1 leaves 5 open, so the settling window opens.
        QTest::addRow("%s, open balance", kind) << r << "4" << "1" << true;
        // 10 - 8 - 5 leaves -3; a negative balance also opens the settling window.
        QTest::addRow("%s, negative balance", kind) << r << "8" << "5" << true;
        // 10 - 6 - 4 leaves 0, and the settling window is refused.
        QTest::addRow("%s, zero balance", kind) << r << "6" << "4" << false;
    }
}

void TestBillTwins::settlingOpensTheSettlementWindow() {
    QFETCH(QString, settled);
    QFETCH(QString, discount);
    QFETCH(bool, opens);
    // The bill is audited (status 2) with its settled amount and discount.
    listedBill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"), 2, settled, discount);
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), settled, false);
    openTwin();
    bool flagSet = false;
    QString className;
    QStringList handed;
    ui->onDialog([&](QDialog* dlg) {
        className = QString::fromLatin1(dlg->metaObject()->className());
        if (auto* r = qobject_cast<Tfrm_skd_jb*>(dlg)) {
            // The flag only counts when it is the one belonging to the window that opened the
            // dialog.
            flagSet = m_receivable && ReceiptFromReceivable();
            // The bill key and the partner key handed over are read while the dialog is open.
            handed = {r->receivableKey(), r->partnerKey()};
        } else if (auto* p = qobject_cast<Tfrm_fkd_jb*>(dlg)) {
            flagSet = !m_receivable && PayFromPayable();
            handed = {p->payableKey(), p->partnerKey()};
        }
        return int(QDialog::Rejected);
    });
    ui->clear();
    w->DBGridEh1DblClick();
    if (opens) {
        QCOMPARE(ui->dialogsShown, 1);
        QVERIFY2(flagSet, qPrintable(className));
        QCOMPARE(handed, QStringList({QStringLiteral("K1"), QStringLiteral("VC1")}));
        QVERIFY(!ui->texts().contains(QStringLiteral("该单据已无余额！")));
    } else {
        QCOMPARE(ui->dialogsShown, 0);
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据已无余额！")});
    }
}

void TestBillTwins::settlingRefusedWhenNotAudited() {
    listedBill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    openTwin();
    ui->clear();
    w->DBGridEh1DblClick();
    // An unaudited bill is refused with no dialog, and neither flag is set.
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("单据尚未审核！")});
    QCOMPARE(ui->dialogsShown, 0);
    QVERIFY(!ReceiptFromReceivable());
    QVERIFY(!PayFromPayable());
}

void TestBillTwins::advancedQueryOnSettledAmount() {
    listedBill(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("500"), 2, QStringLiteral("50"));
    listedBill(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("500"), 2, QStringLiteral("150"));
    listedBill(QStringLiteral("K3"), QStringLiteral("A003"), QStringLiteral("500"), 2, QStringLiteral("200"));
    // K4 was made yesterday and lies outside the query dates, despite settling 300.
    listedBill(QStringLiteral("K4"), QStringLiteral("A004"), QStringLiteral("500"), 2, QStringLiteral("300"),
               QStringLiteral("null"), yesterday());
    openTwin();
    QStringList offered;
    const QString settledCaption = QString::fromUtf8(twin().settledCaption);
    ui->onDialog([&](QDialog* dlg) {
        auto* b = qobject_cast<Tw_pubtj*>(dlg);
        if (!b) return int(QDialog::Rejected);
        for (int i = 0; i < b->ComboBox1->count(); ++i) offered << b->ComboBox1->itemText(i);
        // Each condition row has six cells: left bracket, field, operator, value, right bracket
        // and connector.
        const QStringList r1{QString(), settledCaption, QStringLiteral(">"), QStringLiteral("100"), QString(),
                             QStringLiteral("AND ")};
        // The second row has no connector, so it is ignored.
        const QStringList r2{QString(), QStringLiteral("单据号"), QStringLiteral("="), QStringLiteral("A002"), QString(),
                             QString()};  // no connector: ignored
        // Cell rows 1 and 2 of the condition grid are filled, one row of conditions each.
        for (int c = 0; c < 6; ++c) {
            b->SetCells(c, 1, r1[c]);
            b->SetCells(c, 2, r2[c]);
        }
        return int(QDialog::Accepted);
    });
    // Find first runs the query bar's default query over today.
    QTest::mouseClick(w->tbFind, Qt::LeftButton);
    w->N1->trigger();
    // The combo box offers exactly the captions the window class gives.
    QCOMPARE(offered, twin().queryCaptions());
    QStringList keys;
    for (int r = 0; r < w->cds_fkd->recordCount(); ++r) keys << w->cds_fkd->recordString(w->cds_fkd->recordAt(r), "PK_AR_AR");
    // Settled 150 and 200 are over 100; K1's 50 is not.
    QCOMPARE(keys, QStringList({QStringLiteral("K2"), QStringLiteral("K3")}));  // K4 is outside the dates
    QCOMPARE(w->Edit1->text(), QStringLiteral("A002"));
    // A value that is not a number for an amount is a condition error.
    const QString amountCaption = QString::fromUtf8(twin().amountCaption);
    // Comparing an amount with the value "1 or 1=1" must be refused.
    ui->onDialog([amountCaption](QDialog* dlg) {
        auto* b = qobject_cast<Tw_pubtj*>(dlg);
        b->SetCells(1, 1, amountCaption);
        b->SetCells(2, 1, QStringLiteral("="));
        b->SetCells(3, 1, QStringLiteral("1 or 1=1"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N1->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("条件设置有误，请重新设置条件！")});
    // The previous result of two rows is kept.
    QCOMPARE(w->cds_fkd->recordCount(), 2);
}

void TestBillTwins::advancedQueryCondition() {
    openTwin();
    // The row helper builds a ConditionRow in the same cell order as the dialog's grid, with both
    // brackets empty by default.
    auto row = [](const QString& field, const char* op, const char* value, const char* conn, const char* l = "",
                  const char* r = "") {
        return ConditionRow{QString::fromUtf8(l), field, QString::fromUtf8(op), QString::fromUtf8(value),
                            QString::fromUtf8(r), QString::fromUtf8(conn)};
    };
    const QString settled = QString::fromUtf8(twin().settledCaption);
    const QString amount = QString::fromUtf8(twin().amountCaption);
    QCOMPARE(w->AdvancedQueryCondition({row(settled, ">", "100", "AND ")}),
             QStringLiteral(" AND isnull(a.balamny,0) > 100 "));
    // Without a connector the row is dropped, leaving a single space.
    QCOMPARE(w->AdvancedQueryCondition({row(settled, ">", "100", "")}), QStringLiteral(" "));
    QCOMPARE(w->AdvancedQueryCondition({row(amount, "=", "8", "AND "), row(QStringLiteral("余额"), "<", "3", "AND ")}),
             QStringLiteral(" AND a.MNY = 8 AND (a.mny-isnull(a.balamny,0)) < 3 "));
    // With an OR, the expected text groups the conditions inside " and ( ... )", puts each row's
    // connector before the next row and doubles the quote in the maker's name.
    QCOMPARE(w->AdvancedQueryCondition(
                 {row(QStringLiteral("业务伙伴"), "like", "海%", "OR  "), row(QStringLiteral("制单人"), "=", "O'x", "AND ")}),
             QStringLiteral(" and ([业务伙伴].VCNAME like '海%' OR  ") + QString::fromUtf8(twin().makerCondition) +
                 QStringLiteral(" )"));
    QCOMPARE(w->AdvancedQueryCondition({row(QStringLiteral("单据号"), "is", "null", "AND ")}),
             QStringLiteral(" AND a.RECPCODE is null "));
}

// QTEST_MAIN builds the QApplication and runs the test object; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestBillTwins)
#include "tst_bill_twins.moc"
