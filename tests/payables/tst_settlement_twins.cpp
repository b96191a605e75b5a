// The receipt and payment windows share their code: one list of cases run against both, each case
// once per window, checking what the window shows and what the database holds.

#include "client/common/DataGrid.h"
#include "client/common/StringGrid.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/dialogs/u_pubtj.h"
#include "client/dialogs/uni_zk.h"
#include "client/payables/uni_fkd.h"
#include "client/receivables/uni_skd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerFixture.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// What tells the receipt window from the payment window.
struct Twin {
    // Every table, column and code the cases put into SQL comes through this pointer: bills,
    // vouchers, settlements, settledKey, billDetail, billType, voucherType, billAudit,
    // voucherAudit and settlementsDated. That is how one case body reaches the right tables for
    // either window.
    const LedgerSide* side;      // the tables and codes of the window's side of the ledger
    // printingWithoutAVoucherIsRefused and printAndExport place this file through hostDir. In
    // printAndExport, the preview command prints nothing and shows no message until the file is
    // there.
    const char* printFile;       // the shipped template
    // Compared with the window title, and with the module name that delete, discount and un-audit
    // write to sys_operatelog. The single audit's entry uses auditLogModule instead, which differs
    // from this caption for the payment window.
    const char* caption;         // the window's title, also its name in the operation log
    // Expected as the first of the two boxes in deleteReversesSettlementsUnauditDoesNot, before
    // "删除数据成功！".
    const char* deleteQuestion;  // asked before deleting
    // Used as the field name in advanced-query condition rows, and searched for in the exported
    // CSV text, which is expected to contain it.
    const char* amountField;     // the voucher's amount in the query fields and the exported list
    // Typed over the proposed number in quotesSaveAsTyped. It must read back unchanged from
    // recpcode and from the audit log memo.
    const char* quotedNumber;    // a voucher number with a quote in it
    // Prefixes are joined as "&" + prefix + letter in rightsAndKeyboard_data. The letters A, B, C,
    // F and G stand for the New, Edit, Delete, Audit and Un-audit buttons.
    const char* rights;          // right-code prefix of the first product family
    // Expected to count only when the product code is qrdl_mkvprs. With the ARAP product, a right
    // under this prefix shows no button.
    const char* rightsSecond;    // right-code prefix of the QRDL_MKVPRS family
    // Put into the first-family row with the audit letter, to show that the other window's right
    // shows no Audit button here.
    const char* twinRights;      // the first family's prefix of the other window
    // Passed to seedFractionalVouchers, which makes partner VC3 again with this flag so the window
    // lists its bills.
    const char* vcflag;          // the kind of partner the window settles with
    // The module of the "审核" log entry that a single audit writes. A batch audit writes none, as
    // auditAndUnauditKeepTheDetailLedger expects.
    const char* auditLogModule;  // the module an audit is logged under
    // A function that returns a reference, so the case reads and writes the very flag the window
    // checks. init and cleanup set both flags false so a case never starts with one left set.
    bool& (*handOverFlag)();     // set while the window settles one bill handed over by the bill window
    // Shown when a voucher whose typed amount differs from its settled lines is saved while
    // handOverFlag is set.
    const char* sumMismatchText;  // the amount differs from the sum of its settlements
    // Checked against Edit1 right after New, with the case sensitivity on the next line; the
    // payment prefix is matched in either case.
    const char* numberPrefix;    // a new voucher's number begins with it
    Qt::CaseSensitivity numberPrefixCase;
    // Header text of grid column 9, row 0, compared in the main-path case.
    const char* settledTitle;    // the settlement grid's title of the amount settled now
    // Header text of grid column 5, row 0. That column is also where cases click to reach a row's
    // discount.
    const char* billAmountTitle;  // its title of the bill's amount
    // The only box shown when a voucher with a typed partner name but no listed bills is saved.
    const char* noOpenText;      // a voucher without bills to settle is not saved
    // Only the receipt sets this. The main-path case then fills bizcode and write_record on the
    // bills, and checks grid column 11 and the saved settlement's bizcode.
    bool signerAndBizcode;       // the grid shows the bill's signer and its settlement keeps the bizcode
    // Chooses which outcome badAmountsWriteNothing expects. When true, one box mentions "不是有效的数字"
    // before the save question. When false, the question is followed by "保存数据失败！" with an error
    // icon.
    bool badAmountRefusedFirst;  // an amount that is not a number is refused before the question
};
// The receipt window's values. Its rights and twinRights are the payment window's twinRights and
// rights swapped, so each window's first-family row names the other's prefix.
const Twin kReceipt{.side = &kReceivables,
                    .printFile = "RTM_R5.rtm",
                    .caption = "收款单",
                    .deleteQuestion = "确认删除该收款单吗？",
                    .amountField = "收款金额",
                    .quotedNumber = "R5'01",
                    .rights = "70300515",
                    .rightsSecond = "M5600115",
                    .twinRights = "70300520",
                    .vcflag = "C",
                    .auditLogModule = "收款单",
                    .handOverFlag = &ReceiptFromReceivable,
                    .sumMismatchText = "收款金额与本次收款的合计不一致，请重新输入！",
                    .numberPrefix = "R5",
                    .numberPrefixCase = Qt::CaseSensitive,
                    .settledTitle = "本次收款",
                    .billAmountTitle = "应收金额",
                    .noOpenText = "必须有对应的应收单方能保存！",
                    .signerAndBizcode = true,
                    .badAmountRefusedFirst = true};
// The payment window's values. Unlike the receipt it keeps no signer or bizcode, and it logs
// audits under a module other than its caption.
const Twin kPayment{.side = &kPayables,
                    .printFile = "RTM_R6.rtm",
                    .caption = "付款单",
                    .deleteQuestion = "确认删除该付款单吗？",
                    .amountField = "付款金额",
                    .quotedNumber = "r6'01",
                    .rights = "70300520",
                    .rightsSecond = "M5600120",
                    .twinRights = "70300515",
                    .vcflag = "V",
                    .auditLogModule = "应收应付",
                    .handOverFlag = &PayFromPayable,
                    .sumMismatchText = "付款金额与本次付款的合计不一致，请重新输入！",
                    .numberPrefix = "r6",
                    .numberPrefixCase = Qt::CaseInsensitive,
                    .settledTitle = "本次付款",
                    .billAmountTitle = "应付金额",
                    .noOpenText = "必须有对应的应付单方能保存！",
                    .signerAndBizcode = false,
                    .badAmountRefusedFirst = false};

}  // namespace

// w is typed as TSettlementVoucherForm, so one case body reaches the members both windows share.
// The RacingUi answers message boxes and records them, and runs ui->action when the box whose text
// is ui->when appears; cases use that to let another session write between the question and the
// save.
class TestSettlementTwins : public QObject, private LedgerWindowFixture<TSettlementVoucherForm, RacingUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // Builds its own rows, with more columns, instead of calling twins(); the other _data slots
    // below add only the two window rows.
    void subCentBalancesAreSettledWhole_data();
    void subCentBalancesAreSettledWhole();
    // Each of these _data slots gives its case one data row per window and no columns, so the case
    // body runs twice.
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
    // Adds the button and reference columns on top of the two window tags.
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
    void deleteReversesSettlementsUnauditDoesNot_data() { twins(); }
    void deleteReversesSettlementsUnauditDoesNot();
    void auditAndUnauditKeepTheDetailLedger_data();
    void auditAndUnauditKeepTheDetailLedger();
    void discountSurvivesCancel_data() { twins(); }
    void discountSurvivesCancel();
    void discountFollowsTheCurrentRow_data() { twins(); }
    void discountFollowsTheCurrentRow();
    void concurrentSettlementNeverOverSettles_data() { twins(); }
    void concurrentSettlementNeverOverSettles();
    void duplicateNumberSlippingPastTheCheckFails_data() { twins(); }
    void duplicateNumberSlippingPastTheCheckFails();
    void quotesSaveAsTyped_data() { twins(); }
    void quotesSaveAsTyped();
    void rightsAndKeyboard_data();
    void rightsAndKeyboard();
    void advancedQuery_data() { twins(); }
    void advancedQuery();
    void printAndExport_data() { twins(); }
    void printAndExport();
    void openListIsExactToTheLastDecimal_data() { twins(); }
    void openListIsExactToTheLastDecimal();
    // QtTest pairs a _data slot with its case by name, so this one need not sit beside
    // startedForOneBill. Cases run in declaration order, which puts startedForOneBill last.
    void startedForOneBill_data() { twins(); }
    void choosingPartnerTypingTotalAndSaving_data() { twins(); }
    void choosingPartnerTypingTotalAndSaving();
    void badAmountsWriteNothing_data();
    void badAmountsWriteNothing();
    void aTypedLineIsSavedAsShown_data();
    void aTypedLineIsSavedAsShown();
    void startedForOneBill();

private:
    // Adds the two rows, receipt first. Their tags start with "receipt" or "payment", which init
    // reads back.
    void twins();
    // Depends on m_receipt, so it is only meaningful after init has read the current row's tag;
    // _data slots that need a window's values loop over the two Twin constants instead.
    const Twin& twin() const { return m_receipt ? kReceipt : kPayment; }
    // Opens the receipt or payment window class to match m_receipt.
    void openTwin();
    // One bill of a partner, audited (so it can be settled).
    void openBill(const QString& key, const QString& number, const QString& mny, const QString& partner,
                  const QString& discount = QStringLiteral("null"));
    // Partner VC2 and payment method 02 besides, and four audited bills: K1 D001 100, K2 D002 50
    // and K3 D003 30 of VC1, dated in that order, and K4 D004 70 of VC2.
    void seedOpenBills();
    // A new window of the running twin, given one bill to settle as the bill window gives it.
    void handOver(const QString& partnerName, const QString& deptName, const QString& employeeName,
                  const QString& partnerKey, const QString& deptKey, const QString& employeeKey, const QString& billKey);
    // Reads the key of the bill handed over, through whichever window class w holds. It answers an
    // empty string when w is neither.
    QString handedOverKey() const;
    // Formats the value to four decimals, so amounts below a cent are compared exactly. column and
    // where are pasted in as written, which lets callers pass an expression such as
    // mny-balamny-ifnull(discount,0).
    QString four(const QString& column, const QString& table, const QString& where) {
        return db(QStringLiteral("select printf('%.4f', %1) from %2 where %3").arg(column, table, where));
    }

    // Overwritten by init for every row, so the default only matters before the first case.
    bool m_receipt = true;
    // Holds print templates and export files; init resets it so every case starts without a
    // template.
    HostDir hostDir;
};

void TestSettlementTwins::init() {
    // Every case runs once per window; its data tag begins with the window's kind.
    m_receipt = runningTwin("receipt");
    // Each case starts its own server and session, so rows written by one case are gone in the
    // next.
    startServer(true);
    logIn(QStringLiteral("出纳员"), QStringLiteral("ARAP"));
    // Money has two decimals in every case; the cases that expect "超过了2位" and amounts rounded to
    // cents, such as 12.345 shown as 12.35, rely on it.
    loginContext().MoneyDecimals = 2;
    backspaceForEmptyTotal = true;
    // Both flags are cleared whatever window runs. A set flag stops a typed total from being
    // spread and changes what saving accepts, as startedForOneBill shows.
    ReceiptFromReceivable() = false;
    PayFromPayable() = false;
    sql(QStringLiteral("insert into bd_vctype (pk_vctype,pk_corp,vctypecode,vctypename,sealflag) values "
                       "('VT1','0001','01','往来单位','N')"));
    // VC1 is the partner most cases settle with. VC3 exists so openListIsExactToTheLastDecimal can
    // delete it and have it made again with the window's own flag.
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype,vcflag,sealflag) values "
                       "('VC1','0001','001','往来甲','VT1','C','N'),('VC3','0001','003','往来丙','VT1','C','N')"));
    // Only method 01 exists here; seedOpenBills adds 02 for the cases that call it.
    sql(QStringLiteral("insert into bd_payment (pk_corp,paymentcode,paymentname,paymenttype,sealflag) values "
                       "('0001','01','现金',0,'N')"));
    // Fails the case at once if the template folder cannot be set up or emptied, rather than
    // letting a leftover template change what printing does.
    QVERIFY(hostDir.isValid() && hostDir.reset());
}

void TestSettlementTwins::cleanup() {
    // The flags are cleared after the session stops, so a case that fails midway through
    // startedForOneBill does not leave one set for the next case.
    stopSession();
    ReceiptFromReceivable() = false;
    PayFromPayable() = false;
}

// Gives every twins() case exactly two rows, tagged for the receipt and payment windows.
void TestSettlementTwins::twins() { addTwinRows("receipt", "receipt", "payment"); }

void TestSettlementTwins::openTwin() {
    // Fixes the concrete window class before any case touches w.
    openEither<Tfrm_skd_jb, Tfrm_fkd_jb>(m_receipt);
}

void TestSettlementTwins::openBill(const QString& key, const QString& number, const QString& mny,
                                   const QString& partner, const QString& discount) {
    // The bill is dated 2026-01-01 with status 0. discount is pasted in as raw SQL, so its default
    // "null" leaves the column empty rather than storing text.
    sql(QStringLiteral("insert into %1 (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,recpdate,mny,status,discount) "
                       "values('%2','0001','%3','%4','%5','2026-01-01',%6,0,%7)")
            .arg(QLatin1String(twin().side->bills), key, number, QLatin1String(twin().side->billType), partner, mny,
                 discount));
    // An empty answer from auditVoucher is what the case expects when the audit succeeds; only
    // audited bills are offered for settlement.
    QCOMPARE(auditVoucher(*client, QLatin1String(twin().side->billAudit), key, QStringLiteral("审核员"),
                          QStringLiteral("2026-01-05")),
             QString());
}

void TestSettlementTwins::seedOpenBills() {
    // Added here, not in init, because only the cases that seed open bills need a second partner
    // to hold K4.
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype,vcflag,sealflag) values "
                       "('VC2','0001','002','往来乙','VT1','C','N')"));
    sql(QStringLiteral("insert into bd_payment (pk_corp,paymentcode,paymentname,paymenttype,sealflag) values "
                       "('0001','02','预付',2,'N')"));
    // Four bills: three of VC1 totalling 180, and K4 of VC2, which must never appear in VC1's
    // list.
    openBill(QStringLiteral("K1"), QStringLiteral("D001"), QStringLiteral("100"), QStringLiteral("VC1"));
    openBill(QStringLiteral("K2"), QStringLiteral("D002"), QStringLiteral("50"), QStringLiteral("VC1"));
    openBill(QStringLiteral("K3"), QStringLiteral("D003"), QStringLiteral("30"), QStringLiteral("VC1"));
    openBill(QStringLiteral("K4"), QStringLiteral("D004"), QStringLiteral("70"), QStringLiteral("VC2"));
    // The digit in each key becomes the bill's day, so K1 to K4 fall on the first to fourth. Typed
    // totals are spread over the oldest bill first, which is K1.
    sql(QStringLiteral("update %1 set recpdate='2026-01-0'+substring(pk_ar_ar,2,1)").arg(QLatin1String(twin().side->bills)));
}

// ---- amounts ------------------------------------------------------------------------------------

void TestSettlementTwins::subCentBalancesAreSettledWhole_data() {
    QTest::addColumn<QString>("mny");
    QTest::addColumn<QString>("discount");      // stored before
    QTest::addColumn<QString>("gridDiscount");  // set in the grid while entering ("": none)
    QTest::addColumn<QString>("shown");         // the balance the grid shows
    QTest::addColumn<QString>("settled");       // what the save settles, four decimals
    // Each row is added once per window, and its tag starts with the kind so init picks the
    // window.
    for (bool r : {true, false}) {
        const char* kind = r ? "receipt" : "payment";
        // 12.345 is shown rounded to 12.35, yet the save settles the stored 12.3450, not the shown
        // cents.
        QTest::addRow("%s, 12.345 open", kind) << "12.345" << "null" << "" << "12.35" << "12.3450";
        // 100 less a stored discount of 0.125 is 99.875: shown as 99.88, settled as 99.8750.
        QTest::addRow("%s, discount 0.125 stored", kind) << "100" << "0.125" << "" << "99.88" << "99.8750";
        // A discount of 2 set in the grid on 12.345 leaves 10.345: shown as 10.35, settled as
        // 10.3450.
        QTest::addRow("%s, grid discount on 12.345", kind) << "12.345" << "null" << "2" << "10.35" << "10.3450";
        // 40.5 less 0.5 is exactly 40, so the shown and settled amounts agree to the cent.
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
    // The discount dialog is answered by setting its amount and accepting. Clicking column 5 of
    // the bill's row first makes that row current, which N6 needs in order to open it.
    if (!gridDiscount.isEmpty()) {
        clickCell(5, 1);
        ui->onDialog([gridDiscount](QDialog* d) {
            static_cast<Tfrm_zk*>(d)->edtzk->setText(gridDiscount);
            return int(QDialog::Accepted);
        });
        w->N6->trigger();
    }
    // Column 8 holds the balance and column 9 the amount settled now. While the one bill is fully
    // settled, both show the same rounded figure.
    QCOMPARE(column(8).value(0), shown);
    QCOMPARE(column(9).value(0), shown);
    const QString key = w->currentKey();
    ui->clear();
    click(w->tbSave);
    // A successful save shows exactly two boxes, the question and the success message.
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据成功！"}));
    // The bill is settled to its last ten-thousandth and no longer open.
    QCOMPARE(four(QStringLiteral("balamny"), QLatin1String(twin().side->bills), QStringLiteral("pk_ar_ar='B1'")), settled);
    // The settlement row keeps the bill's exact remainder, not the rounded figure shown.
    QCOMPARE(four(QStringLiteral("mny"), QLatin1String(twin().side->settlements),
                  QStringLiteral("%1='B1'").arg(QLatin1String(twin().side->settledKey))),
             settled);
    // The voucher's own amount is the same exact figure, so the voucher equals the sum of its
    // settlements.
    QCOMPARE(four(QStringLiteral("mny"), QLatin1String(twin().side->vouchers), QStringLiteral("pk_gathering='%1'").arg(key)),
             settled);
    // Balance, settled and discount add up to the amount; for example 100 − 99.875 − 0.125 gives
    // 0.0000.
    QCOMPARE(four(QStringLiteral("mny-balamny-ifnull(discount,0)"), QLatin1String(twin().side->bills),
                  QStringLiteral("pk_ar_ar='B1'")),
             QStringLiteral("0.0000"));
}

void TestSettlementTwins::proposalAndRefusalUseTheSameBalances() {
    // A negative bill (a credit) with a discount between two ordinary ones.
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("30000"), QStringLiteral("VC1"));
    // B2 is −8000 with a discount of 600, so its balance shows as −8600.
    openBill(QStringLiteral("B2"), QStringLiteral("YS902"), QStringLiteral("-8000"), QStringLiteral("VC1"),
             QStringLiteral("600"));
    openBill(QStringLiteral("B3"), QStringLiteral("YS903"), QStringLiteral("2000"), QStringLiteral("VC1"));
    // Dates B1 to B3 on the first to third by the digit in their keys, so the list keeps that
    // order.
    sql(QStringLiteral("update %1 set recpdate='2026-01-0'+substring(pk_ar_ar,2,1)").arg(QLatin1String(twin().side->bills)));
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    // The full list totals 30000 − 8600 + 2000 = 23400.
    QCOMPARE(column(8), QStringList({"30000.00", "-8600.00", "2000.00", "23400.00"}));
    // The credit left out, the two bills settled in full: the window proposes 32000.
    clickCell(0, 2);
    // A marked row is clicked twice and an unmarked one once, so rows 1 and 3 end up marked
    // whatever their state was, and each last click spreads again.
    for (int row : {1, 3}) {
        if (w->sg1->isRowMarked(row)) clickCell(0, row);
        clickCell(0, row);
    }
    QCOMPARE(column(0), QStringList({"√", "", "√", "合计"}));
    // With the credit left out, the two bills total 30000 + 2000 = 32000, above the full list's
    // 23400.
    QCOMPARE(column(9), QStringList({"30000.00", "0.00", "2000.00", "32000.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("32000.00"));
    // What it proposes it saves: the credit it leaves out does not count against it.
    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据成功！"}));
    // The save accepts 32000 even though the whole list's balance is 23400. Only the marked rows'
    // balances limit it.
    QCOMPARE(amount(QStringLiteral("mny"), QLatin1String(twin().side->vouchers), QStringLiteral("1=1")),
             QStringLiteral("32000.00"));
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().side->bills), QStringLiteral("pk_ar_ar='B1'")),
             QStringLiteral("30000.00"));
    // The unmarked credit is left untouched; its settled amount is still null, not 0.
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().side->bills), QStringLiteral("pk_ar_ar='B2'")),
             QStringLiteral("null"));
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().side->bills), QStringLiteral("pk_ar_ar='B3'")),
             QStringLiteral("2000.00"));
}

void TestSettlementTwins::amountsWithMoreDecimalsThanMoneyDecimals() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    // 10.005 has three decimals, one more than MoneyDecimals.
    typeTotal(QStringLiteral("10.005"));
    ui->clear();
    click(w->tbSave);
    // One box only: the refusal comes before the save question, so nothing reaches the database.
    QCOMPARE(ui->boxes.size(), 1);
    QVERIFY2(ui->boxes[0].text.contains(QStringLiteral("小数位数")), qPrintable(ui->boxes[0].text));
    QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().side->vouchers), QStringLiteral("0"));
    // The window stays in editing with the amount as typed, so the user can correct it.
    QVERIFY(w->isEditing());
    // A discount with more decimals is refused the same way, before anything is written.
    clickCell(5, 1);
    // The discount dialog is answered with 0.125, again one decimal too many.
    ui->onDialog([](QDialog* d) {
        static_cast<Tfrm_zk*>(d)->edtzk->setText(QStringLiteral("0.125"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N6->trigger();
    QVERIFY2(ui->lastBox() && ui->lastBox()->text.contains(QStringLiteral("小数位数")), qPrintable(ui->texts().join('|')));
    // The refused discount never reaches the bill; its discount stays null.
    QCOMPARE(amount(QStringLiteral("discount"), QLatin1String(twin().side->bills), QStringLiteral("pk_ar_ar='B1'")),
             QStringLiteral("null"));
}

// ---- others acting meanwhile ------------------------------------------------------------------------

void TestSettlementTwins::aFailedAuditIsNeverReportedAsSuccess() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    const QString key = saveVoucher(QStringLiteral("60"));
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // The database refuses the audit's detail update without any text.
    auto d = srv->direct();
    // PostgreSQL and SQLite each get their own trigger syntax. Both raise an error with an empty
    // message, so the window has no database text to show.
    if (pgTestMode()) {
        d->execute(QStringLiteral("create function refuse_detail() returns trigger language plpgsql as "
                                  "$$ begin raise exception ''; end $$"));
        d->execute(QStringLiteral("create trigger refuse_detail before update on %1 for each row "
                                  "execute function refuse_detail()")
                       .arg(QLatin1String(twin().side->billDetail)));
    } else {
        d->execute(QStringLiteral("create trigger refuse_detail before update on %1 begin "
                                  "select raise(abort, ''); end")
                       .arg(QLatin1String(twin().side->billDetail)));
    }
    // The same failure twice shows that a failed audit leaves no open transaction behind to
    // swallow the next attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second finds no transaction left open
        ui->clear();
        click(w->tbCheck);
        // The question and then the error box; no success message is shown.
        QCOMPARE(ui->boxes.size(), 2);
        QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
        // Even with an empty message from the database, the window's error text is not blank.
        QVERIFY(!ui->boxes[1].text.trimmed().isEmpty());
        // The window's own copy of the voucher is not marked audited (2), and the audit stamp
        // stays hidden.
        QVERIFY(w->cds_fkd->asInteger("STATUS") != 2);
        QVERIFY(w->imgCheckEx->isHidden());
    }
    // In the database the voucher is still unaudited.
    QCOMPARE(db(QStringLiteral("select ifnull(status,0) from %1 where pk_gathering='%2'")
                    .arg(QLatin1String(twin().side->vouchers), key)),
             QStringLiteral("0"));
    // No audit is logged for either failed attempt.
    QCOMPARE(db("select count(*) from sys_operatelog where operatetype='审核'"), QStringLiteral("0"));
}

void TestSettlementTwins::unauditTakesTheSettlementsBackOnce() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    const QString key = saveVoucher(QStringLiteral("60"));
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // Audited, the detail ledger holds the 60 settled against B1.
    click(w->tbCheck);
    QCOMPARE(db(QStringLiteral("select status from %1").arg(QLatin1String(twin().side->vouchers))), QStringLiteral("2"));
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().side->billDetail), QStringLiteral("pk_recp='B1'")),
             QStringLiteral("60.00"));
    // Another user un-audits it while this one reads the question.
    ui->when = QStringLiteral("你确认弃审吗？");
    ui->action = [this, key] {
        auto other = srv->connect();
        QVERIFY(mustCall(*other, QStringLiteral("BeginTrans"), {0}).ok);
        QVERIFY(exec(*other, QStringLiteral("update %1 set Status=0,Auditor=null,auditorDate=null where pk_gathering='%2'")
                                 .arg(QLatin1String(twin().side->vouchers), key)));
        QVERIFY(exec(*other, QStringLiteral("update %1 set balamny=isnull(balamny,0)-(60) where pk_recp='B1'")
                                 .arg(QLatin1String(twin().side->billDetail))));
        QVERIFY(mustCall(*other, QStringLiteral("CommitTrans"), {0}).ok);
    };
    ui->clear();
    click(w->tbUnCheck);
    // The window finds the voucher no longer audited and reports failure instead of undoing it
    // again.
    QCOMPARE(ui->texts(), QStringList({"你确认弃审吗？", "弃审单据失败！"}));
    // Taken back once only.
    QCOMPARE(amount(QStringLiteral("balamny"), QLatin1String(twin().side->billDetail), QStringLiteral("pk_recp='B1'")),
             QStringLiteral("0.00"));
    // The failed un-audit writes no log entry.
    QCOMPARE(db("select count(*) from sys_operatelog where operatetype='弃审'"), QStringLiteral("0"));
}

void TestSettlementTwins::changingAVoucherAuditedMeanwhileIsRefused() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    const QString key = saveVoucher(QStringLiteral("60"));
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // Editing a saved voucher puts the window in mod mode.
    click(w->tbEdit);
    QCOMPARE(w->mode(), QStringLiteral("mod"));
    w->Edit10->insert(QStringLiteral("改了"));
    // While the save question is shown, another session audits the voucher.
    ui->when = QStringLiteral("确认保存数据吗？");
    ui->action = [this, key] {
        auto other = srv->connect();
        QCOMPARE(auditVoucher(*other, QLatin1String(twin().side->voucherAudit), key, QStringLiteral("别人"),
                              QStringLiteral("2026-01-05")),
                 QString());
    };
    ui->clear();
    click(w->tbSave);
    // The save is refused, and the window keeps the typed remark in editing.
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据失败！"}));
    QVERIFY(w->isEditing());
    // The remark never reached the database, and the other session's audit stands.
    QCOMPARE(db(QStringLiteral("select ifnull(remarks,'') from %1").arg(QLatin1String(twin().side->vouchers))), QString());
    QCOMPARE(db(QStringLiteral("select auditor from %1").arg(QLatin1String(twin().side->vouchers))), QStringLiteral("别人"));
}

// ---- lookups and keys ---------------------------------------------------------------------------------

void TestSettlementTwins::aLookupThatCannotLoadSaysWhy_data() {
    // The button's object name, so a data row can name it.
    QTest::addColumn<QString>("button");
    // The reference whose columns are deleted; the message must name it.
    QTest::addColumn<QString>("refName");
    for (bool r : {true, false}) {
        const char* kind = r ? "receipt" : "payment";
        // One row per lookup button, once for each window.
        QTest::addRow("%s, partner", kind) << "SpeedButton5" << "业务伙伴";
        QTest::addRow("%s, department", kind) << "SpeedButton1" << "部门档案";
        QTest::addRow("%s, employee", kind) << "SpeedButton2" << "员工档案";
        QTest::addRow("%s, payment method", kind) << "SpeedButton3" << "付款方式";
    }
}

void TestSettlementTwins::aLookupThatCannotLoadSaysWhy() {
    QFETCH(QString, button);
    QFETCH(QString, refName);
    // With its ref_column rows gone, the reference cannot be loaded.
    sql(QStringLiteral("delete from ref_column where refname='%1'").arg(refName));
    openTwin();
    click(w->tbNew);
    ui->clear();
    // Reset so the count below covers this click only.
    ui->dialogsShown = 0;
    click(w->findChild<QToolButton*>(button));
    // No lookup dialog opens. Instead, the first box explains which reference failed, and the
    // window stays in editing.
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
    // The popup is shown over the list grid, as a right click would show it.
    menu->popup(w->DBGridEh2->mapToGlobal(QPoint(20, 20)));
    // QTRY waits because a popup menu becomes visible only once the event loop has shown it.
    QTRY_VERIFY(menu->isVisible());
    ui->clear();
    // Ctrl+N goes to the open menu, so it must not start a new voucher.
    QTest::keyClick(menu, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(!w->isEditing());
    // Escape closes only the menu: the window stays open and asks nothing.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(w->isVisible());
    QVERIFY(ui->boxes.isEmpty());
    // With the menu closed, the same keys reach the window and start a voucher.
    QTest::keyClick(w->DBGridEh2, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w->isEditing());
}

// ---- what the window shows ------------------------------------------------------------------------

void TestSettlementTwins::emptyListShowsAnEmptyVoucher() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    saveVoucher(QStringLiteral("60"));
    // After the audit, the list shows a voucher with its number, its 60 and the stamp.
    click(w->tbCheck);
    QVERIFY(!w->Edit1->text().isEmpty());
    QCOMPARE(column(9).value(0), QStringLiteral("60.00"));
    QVERIFY(!w->imgCheckEx->isHidden());
    // A range in 2001 matches no voucher.
    w->sdate->setDate(QDate(2001, 1, 1));
    w->edate->setDate(QDate(2001, 1, 2));
    click(w->tbFind);
    QCOMPARE(w->cds_fkd->recordCount(), 0);
    // Every box of the voucher is emptied, not left showing the last voucher.
    for (QLineEdit* box : {w->Edit1, w->Edit2, w->Edit5, w->Edit6, w->Edit7, w->Edit8, w->Edit9, w->Edit10})
        QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName() + QStringLiteral(": ") + box->text()));
    QVERIFY(w->partnerKey().isEmpty());
    // The grid keeps its header and one empty row, so column 9 reads as a single empty cell.
    QCOMPARE(w->sg1->rowCount(), 2);
    QCOMPARE(column(9), QStringList{QString()});
    QVERIFY(w->imgCheckEx->isHidden());
    // With nothing listed, Edit and Un-audit are disabled.
    QVERIFY(!w->tbUnCheck->isEnabled() && !w->tbEdit->isEnabled());
}

void TestSettlementTwins::auditStampSitsWhereTheTitleSays() {
    openTwin();
    // The stamp sits 100 pixels inside the title image's right edge.
    auto placedRight = [this] { return w->imgCheckEx->x() == w->imgTitle->width() - 100; };
    // QTRY waits for the layout to size the title image after the window is shown.
    QTRY_VERIFY(placedRight());
    // Widening the window moves the stamp with the title's new width.
    w->resize(w->width() + 120, w->height());
    QTRY_VERIFY(placedRight());
    // Moved away by hand, the stamp must be back in place after the next paint.
    w->imgCheckEx->move(3, 3);
    w->grab();  // paints the window
    QVERIFY(placedRight());
}

void TestSettlementTwins::voucherNumbersShownWhole() {
    // Two 20-character numbers that share their first 12 characters.
    openBill(QStringLiteral("B1"), QStringLiteral("R4202612130000000001"), QStringLiteral("100"), QStringLiteral("VC1"));
    openBill(QStringLiteral("B2"), QStringLiteral("R4202612130000000002"), QStringLiteral("50"), QStringLiteral("VC1"));
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    StringGrid* g = w->sg1;
    // Rows 1 to rowCount − 2 skip the header and the totals row.
    for (int r = 1; r < g->rowCount() - 1; ++r) {
        const QString number = g->cells(2, r);
        QVERIFY(number.startsWith(QStringLiteral("R42026121300")));
        // Column 2 is at least as wide as each number, so no number is cut.
        QVERIFY2(g->colWidth(2) >= g->textWidth(number), qPrintable(QString::number(g->colWidth(2))));
    }
    // Too narrow a column keeps both ends of a number, so two numbers never look alike.
    QCOMPARE(g->textElideMode(), Qt::ElideMiddle);
    // The list of saved vouchers shows its numbers whole too.
    choosePayment(QStringLiteral("01"));
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // Lets the list settle its column widths after the save before they are measured.
    QCoreApplication::processEvents();
    DataGrid* list = w->DBGridEh2;
    // The number column is looked up by field and mapped to the view's own column before its width
    // is read.
    const int c = list->columnOfField(QStringLiteral("RECPCODE"));
    // The list column is at least as wide as the first voucher's number.
    QVERIFY(list->columnWidth(list->modelColumn(c)) >= list->fontMetrics().horizontalAdvance(list->cellText(0, c)));
}

void TestSettlementTwins::textBoxesHoldNoMoreThanTheirColumns() {
    openBill(QStringLiteral("B1"), QStringLiteral("YS901"), QStringLiteral("100"), QStringLiteral("VC1"));
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    // More characters are typed than each box holds; the boxes keep only as many as their columns
    // take.
    QTest::keyClicks(w->Edit6, QString(63, QLatin1Char('9')));
    QTest::keyClicks(w->Edit10, QString(300, QLatin1Char('x')));
    QCOMPARE(w->Edit6->text().size(), 30);    // factrecpcode varchar(30)
    QCOMPARE(w->Edit10->text().size(), 255);  // remarks varchar(255)
    QCOMPARE(w->Edit1->maxLength(), 30);      // recpcode varchar(30)
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // The save writes the full 30 and 255 characters, so the limits match the columns exactly.
    QCOMPARE(db(QStringLiteral("select length(factrecpcode) from ") + twin().side->vouchers), QStringLiteral("30"));
    QCOMPARE(db(QStringLiteral("select length(remarks) from ") + twin().side->vouchers), QStringLiteral("255"));
}

void TestSettlementTwins::printingWithoutAVoucherIsRefused() {
    // The template is in place, so the refusal comes from the empty list, not from a missing file.
    QVERIFY(hostDir.placeTemplate(QLatin1String(twin().printFile)));
    openTwin();
    QCOMPARE(w->cds_fkd->recordCount(), 0);
    // Both print commands are refused with the same message and print nothing.
    for (QAction* a : {w->N3, w->N2}) {
        ui->clear();
        a->trigger();
        QCOMPARE(ui->texts(), QStringList{QStringLiteral("没有可以打印的单据！")});
        QVERIFY(ui->printed.isEmpty());
    }
}

// ---- the query bar --------------------------------------------------------------------------------

void TestSettlementTwins::queryBarSelectsByDateKindAndAudit_data() {
    // The combo text that chooses which date the range applies to.
    QTest::addColumn<QString>("dateKind");
    // The combo text that chooses audited, unaudited or all vouchers.
    QTest::addColumn<QString>("audit");
    // Voucher numbers in the order the list shows them.
    QTest::addColumn<QStringList>("numbers");
    // V1: dated 01-10, made 01-11, audited 01-12. V2: dated 01-15, made 01-11, not audited.
    // The range is 01-10 .. 01-12.
    for (bool r : {true, false}) {
        const char* kind = r ? "receipt" : "payment";
        // By voucher date, only V1 (01-10) falls in the range; V2 is dated 01-15.
        QTest::addRow("%s, voucher date, all", kind) << "单据日期" << "全部单据" << QStringList{"V1"};
        // Both were made on 01-11, so by made date both are listed, V1 first.
        QTest::addRow("%s, made, all", kind) << "制单日期" << "全部单据" << QStringList{"V1", "V2"};
        // The audit filter then keeps only V1, which has status 2.
        QTest::addRow("%s, made, audited", kind) << "制单日期" << "已审核单据" << QStringList{"V1"};
        // The unaudited filter keeps only V2.
        QTest::addRow("%s, made, not audited", kind) << "制单日期" << "未审核单据" << QStringList{"V2"};
        // By audit date, only V1 has one (01-12); V2 has none.
        QTest::addRow("%s, audited, all", kind) << "审核日期" << "全部单据" << QStringList{"V1"};
    }
}

void TestSettlementTwins::queryBarSelectsByDateKindAndAudit() {
    QFETCH(QString, dateKind);
    QFETCH(QString, audit);
    QFETCH(QStringList, numbers);
    // The two vouchers are written directly, with their made date, status and audit date set, so
    // no window action is needed.
    sql(QStringLiteral("insert into %1 (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,recpdate,mny,operatordate,"
                       "status,auditor,auditordate) values "
                       "('G1','0001','V1','X','VC1','2026-01-10',10,'2026-01-11',2,'审核员','2026-01-12'),"
                       "('G2','0001','V2','X','VC1','2026-01-15',20,'2026-01-11',0,null,null)")
            .arg(QLatin1String(twin().side->vouchers)));
    openTwin();
    w->ComboBox1->setCurrentText(dateKind);
    // setCurrentText leaves a non-editable combo unchanged when no item has that text, so this
    // catches a data row the combo does not offer.
    QCOMPARE(w->ComboBox1->currentText(), dateKind);
    w->cb_isaudit->setCurrentText(audit);
    w->sdate->setDate(QDate(2026, 1, 10));
    w->edate->setDate(QDate(2026, 1, 12));
    click(w->tbFind);
    QStringList shown;
    // Reads the numbers in the dataset's order, so the compare also checks the order.
    for (int r = 0; r < w->cds_fkd->recordCount(); ++r)
        shown << w->cds_fkd->recordString(w->cds_fkd->recordAt(r), "RECPCODE");
    QCOMPARE(shown, numbers);
}

void TestSettlementTwins::exitWhileEditingAsks() {
    openTwin();
    click(w->tbNew);
    // Answering No keeps the window open and in editing.
    ui->answer(MbNo);
    // Escape in a text box asks the exit question while a voucher is being entered.
    QTest::keyClick(w->Edit10, Qt::Key_Escape);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("数据未保存，是否退出？"));
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("询问"));
    QVERIFY(w->isVisible());
    // Answered Yes, Exit closes the window.
    ui->answer(MbYes);
    click(w->tbExit);
    QVERIFY(!w->isVisible());
}

// ---- the main path ---------------------------------------------------------------------------------

void TestSettlementTwins::choosingPartnerTypingTotalAndSaving() {
    seedOpenBills();
    const QString bills = QLatin1String(twin().side->bills);
    const QString vouchers = QLatin1String(twin().side->vouchers);
    const QString settlements = QLatin1String(twin().side->settlements);
    const QString settledKey = QLatin1String(twin().side->settledKey);
    // Only the receipt keeps a signer and a bizcode. K1 gets both, K2 only a bizcode.
    if (twin().signerAndBizcode)
        sql("update " + bills + " set bizcode=case pk_ar_ar when 'K1' then 'B1' when 'K2' then 'B2' else '' end,"
                                "write_record=case when pk_ar_ar='K1' then '张三' end");
    openTwin();
    // Before New, the partner lookup and Save are disabled.
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(!w->tbSave->isEnabled());
    QVERIFY(!w->SpeedButton5->isEnabled());
    click(w->tbNew);
    QVERIFY(w->isEditing());
    QCOMPARE(w->mode(), QStringLiteral("add"));
    // The proposed number starts with the window's prefix, compared in that window's case
    // sensitivity.
    QVERIFY2(w->Edit1->text().startsWith(QLatin1String(twin().numberPrefix), twin().numberPrefixCase),
             qPrintable(w->Edit1->text()));
    // The maker is the logged-in user.
    QCOMPARE(w->Edit8->text(), QStringLiteral("出纳员"));
    QVERIFY(w->SpeedButton5->isEnabled() && w->tbSave->isEnabled() && !w->tbNew->isEnabled());

    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("往来甲"));
    QCOMPARE(w->partnerKey(), QStringLiteral("VC1"));
    // The header, VC1's three bills and the totals row; VC2's K4 is not listed.
    QCOMPARE(w->sg1->rowCount(), 5);
    QCOMPARE(w->sg1->cells(9, 0), QString::fromUtf8(twin().settledTitle));
    QCOMPARE(w->sg1->cells(5, 0), QString::fromUtf8(twin().billAmountTitle));
    QCOMPARE(column(2), QStringList({"D001", "D002", "D003", ""}));
    // Column 10 holds each bill's key, which the save uses to settle it.
    QCOMPARE(column(10), QStringList({"K1", "K2", "K3", ""}));
    QCOMPARE(column(0), QStringList({"√", "√", "√", "合计"}));
    // 100 + 50 + 30 = 180, and all three bills are marked and settled in full at first.
    QCOMPARE(column(8), QStringList({"100.00", "50.00", "30.00", "180.00"}));
    QCOMPARE(column(9), QStringList({"100.00", "50.00", "30.00", "180.00"}));
    if (twin().signerAndBizcode) QCOMPARE(column(11), QStringList({"张三", "", "", ""}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("180.00"));

    // A total is spread over the oldest bills first.
    typeTotal(QStringLiteral("120"));
    // 120 is spread over the oldest bills: K1 takes 100, K2 the remaining 20, K3 nothing.
    QCOMPARE(column(9), QStringList({"100.00", "20.00", "0.00", "120.00"}));
    // Bills given nothing by the spread stay marked.
    QCOMPARE(column(0), QStringList({"√", "√", "√", "合计"}));

    // Above the total balance: refused, the grid keeps what the last accepted text gave.
    typeTotal(QStringLiteral("200"));
    QCOMPARE(ui->lastBox()->text, QStringLiteral("付款金额不能大于余额！"));
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("提示"));
    QCOMPARE(column(9), QStringList({"20.00", "0.00", "0.00", "20.00"}));
    // Typing 120 again restores the spread.
    typeTotal(QStringLiteral("120"));
    QCOMPARE(column(9), QStringList({"100.00", "20.00", "0.00", "120.00"}));

    // Saving needs a payment method.
    ui->clear();
    click(w->tbSave);
    // The payment method is checked first, and no question is asked before it.
    QCOMPARE(ui->texts(), QStringList({"付款方式不能为空！"}));
    choosePayment(QStringLiteral("01"));
    QCOMPARE(w->Edit5->text(), QStringLiteral("现金"));
    ui->clear();
    // The new voucher's key is known before saving, so the saved rows can be found by it.
    const QString key = w->currentKey();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据成功！"}));
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("询问"));
    QVERIFY(!w->isEditing());

    // Only the two bills given an amount get settlement rows; K3, with 0, gets none.
    QCOMPARE(db("select count(*) from " + settlements + " where pk_gathering='" + key + "'"), QStringLiteral("2"));
    // Ordered by bill key, so the text to compare is the same in every run.
    QCOMPARE(db("select group_concat(" + settledKey + "||'='||printf('%.2f',mny)) from (select " + settledKey +
                ",mny from " + settlements + " where pk_gathering='" + key + "' order by " + settledKey + ") g"),
             QStringLiteral("K1=100.00,K2=20.00"));
    if (twin().signerAndBizcode)
        QCOMPARE(db("select bizcode from " + settlements + " where " + settledKey + "='K1'"), QStringLiteral("B1"));
    // The voucher keeps the payment method, the side's voucher type, the maker, status 0, the
    // partner and the total.
    QCOMPARE(db("select pk_payment||'|'||vccptypecode||'|'||operator||'|'||status||'|'||pk_vc||'|'||"
                "printf('%.2f',mny) from " + vouchers),
             "01|" + QLatin1String(twin().side->voucherType) + "|出纳员|0|VC1|120.00");
    // Each of the four settled-amount columns on the bill moves by the same amount; the unsettled
    // K3 keeps null.
    for (const char* col : {"balamny", "gatheringmny", "balamnyone", "gatheringmnyone"}) {
        QCOMPARE(amount(QLatin1String(col), bills, "pk_ar_ar='K1'"), QStringLiteral("100.00"));
        QCOMPARE(amount(QLatin1String(col), bills, "pk_ar_ar='K2'"), QStringLiteral("20.00"));
        QCOMPARE(amount(QLatin1String(col), bills, "pk_ar_ar='K3'"), QStringLiteral("null"));
    }

    // The saved voucher is listed and shown with its settlements, unmarked.
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    // The list's footer sums the voucher amounts.
    QCOMPARE(w->DBGridEh2->footerText(4), QStringLiteral("120.00"));
    // Browsing, the grid shows only the saved voucher's settlements, unmarked, with the settled
    // amounts in column 6 as well.
    QCOMPARE(column(2), QStringList({"D001", "D002", ""}));
    QCOMPARE(column(0), QStringList({"", "", "合计"}));
    QCOMPARE(column(9), QStringList({"100.00", "20.00", "120.00"}));
    QCOMPARE(column(6), QStringList({"100.00", "20.00", "120.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("120.00"));
    // A saved, unaudited voucher can be edited or audited but not un-audited, and shows no stamp.
    QVERIFY(w->tbEdit->isEnabled() && w->tbCheck->isEnabled() && !w->tbUnCheck->isEnabled());
    QVERIFY(!w->imgCheckEx->isVisible());

    // Only the open remainder is offered to the next voucher.
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(column(2), QStringList({"D002", "D003", ""}));
    QCOMPARE(column(8), QStringList({"30.00", "30.00", "60.00"}));
    // An empty grid cannot be saved.
    click(w->tbCancel);
    click(w->tbNew);
    choosePayment(QStringLiteral("01"));
    w->Edit2->setText(QStringLiteral("x"));
    ui->clear();
    click(w->tbSave);
    // A voucher with no bills listed is refused with the window's own message.
    QCOMPARE(ui->texts(), QStringList({QString::fromUtf8(twin().noOpenText)}));
}

// ---- amounts that are not numbers --------------------------------------------------------------------

void TestSettlementTwins::badAmountsWriteNothing_data() {
    QTest::addColumn<int>("row");  // 0: the total box
    QTest::addColumn<QString>("text");
    // Loops over the two Twin constants because the row text needs each window's bills table.
    for (const Twin* t : {&kReceipt, &kPayment}) {
        const char* kind = t == &kReceipt ? "receipt" : "payment";
        // Row numbers are grid rows: 1 to 3 are D001 to D003.
        QTest::addRow("%s, two points in a line", kind) << 1 << "1.2.3";
        QTest::addRow("%s, minus inside a line", kind) << 2 << "5-1";
        QTest::addRow("%s, empty-looking line", kind) << 3 << ".";
        // The text carries a statement against the bills table; the final counts show it never
        // ran.
        QTest::addRow("%s, statement in a line", kind) << 2 << "1;delete " + QLatin1String(t->side->bills);
        // The total-box rows are added for the receipt window only.
        if (t == &kReceipt) {  // the receipt's own total box refusals
            QTest::addRow("%s, two minus signs in the total", kind) << 0 << "--5";
            QTest::addRow("%s, minus inside the total", kind) << 0 << "1-2";
        }
    }
}

// An amount that is not a number is refused with its own message before anything is asked (the
// receipt window), or fails the save inside its transaction (the payment window): either way nothing
// is written and the window stays in editing with what was typed.
void TestSettlementTwins::badAmountsWriteNothing() {
    QFETCH(int, row);
    QFETCH(QString, text);
    seedOpenBills();
    const QString bills = QLatin1String(twin().side->bills);
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    // Row 0 types into the total box, which keeps the text as typed.
    if (row == 0) {
        typeTotal(text);
        QCOMPARE(w->Edit7->text(), text);
    } else {
        // The bad text is written straight into the cell, without the cell editor.
        w->sg1->setCells(9, row, text);
        // The total is set to 180 with signals blocked, so the window does not react to the change
        // by spreading the total over the lines and overwriting the bad text.
        w->Edit7->blockSignals(true);
        w->Edit7->setText(QStringLiteral("180.00"));
        w->Edit7->blockSignals(false);
    }
    ui->clear();
    click(w->tbSave);
    // Each window refuses in its own way, set by badAmountRefusedFirst.
    if (twin().badAmountRefusedFirst) {
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY2(ui->boxes[0].text.contains(QStringLiteral("不是有效的数字")), qPrintable(ui->boxes[0].text));
    } else {
        QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据失败！"}));
        QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    }
    QVERIFY(w->isEditing());
    // The line still holds what was put in it.
    if (row > 0) QCOMPARE(w->sg1->cells(9, row), text);
    QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().side->vouchers), QStringLiteral("0"));
    QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().side->settlements), QStringLiteral("0"));
    // No bill has any settled amount, and all four bills are still there.
    QCOMPARE(db("select count(*) from " + bills + " where balamny is not null"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from " + bills), QStringLiteral("4"));
}

// An amount typed into a line is what the line shows and what the save writes: a fraction of a cent
// the window does not show is refused before anything is written, never rounded on the way.
void TestSettlementTwins::aTypedLineIsSavedAsShown_data() {
    // Typed into D002's line, which has a balance of 50.
    QTest::addColumn<QString>("typed");     // into D002's line (balance 50)
    QTest::addColumn<QString>("total");     // the amount box after typing
    QTest::addColumn<QString>("settled");   // the settlements saved, "": nothing saved
    for (const Twin* t : {&kReceipt, &kPayment}) {
        const char* kind = t == &kReceipt ? "receipt" : "payment";
        // 100 + 20.5 + 30 = 150.50, saved as the three settlements shown.
        QTest::addRow("%s, cents", kind) << "20.5" << "150.50" << "K1=100.0000,K2=20.5000,K3=30.0000";
        // 100 + 0.005 + 30 = 130.005, shown as 130.01. The save is refused rather than rounded.
        QTest::addRow("%s, a fraction of a cent", kind) << "0.005" << "130.01" << "";
        // 150.0001 shows as 150.00; refused for its fourth decimal.
        QTest::addRow("%s, four decimals", kind) << "20.0001" << "150.00" << "";
        // A lone minus counts as 0 in the total, and no settlement is saved for D002.
        QTest::addRow("%s, a lone minus settles nothing", kind) << "-" << "130.00" << "K1=100.0000,K3=30.0000";
    }
}

void TestSettlementTwins::aTypedLineIsSavedAsShown() {
    QFETCH(QString, typed);
    QFETCH(QString, total);
    QFETCH(QString, settled);
    seedOpenBills();
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    // The first character opens the cell editor and the rest goes to that editor, as typeInCell in
    // tst_fkd does.
    w->sg1->setCurrentCell(9, 2);
    QTest::keyClicks(w->sg1, typed.left(1));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : w->sg1->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    QVERIFY(editor);
    QTest::keyClicks(editor, typed.mid(1));
    // Return ends the edit. The delegate commits the text in a posted call, which processEvents
    // runs.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The line shows exactly what was typed, not reformatted to two decimals.
    QCOMPARE(w->sg1->cells(9, 2), typed);
    QCOMPARE(w->Edit7->text(), total);
    ui->clear();
    click(w->tbSave);
    const QString settlements = QLatin1String(twin().side->settlements);
    const QString key = QLatin1String(twin().side->settledKey);
    if (settled.isEmpty()) {
        // One box, naming the typed text and the two allowed decimals.
        QCOMPARE(ui->texts(), QStringList({QStringLiteral("金额“%1”的小数位数超过了2位，请重新输入！").arg(typed)}));
        QVERIFY(w->isEditing());
        QCOMPARE(w->sg1->cells(9, 2), typed);
        QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().side->vouchers), QStringLiteral("0"));
        QCOMPARE(db(QStringLiteral("select count(*) from ") + settlements), QStringLiteral("0"));
        return;
    }
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据成功！"}));
    // Settlements at four decimals, ordered by bill key, must equal the lines shown.
    QCOMPARE(db(QStringLiteral("select group_concat(k||'='||printf('%.4f',mny)) from (select %1 k,mny from %2 order by %1) g")
                    .arg(key, settlements)),
             settled);
    // The voucher's amount equals the total box.
    QCOMPARE(db(QStringLiteral("select printf('%.2f',mny) from ") + twin().side->vouchers), total);
}

// ---- delete, audit, un-audit, discount --------------------------------------------------------------

void TestSettlementTwins::deleteReversesSettlementsUnauditDoesNot() {
    seedOpenBills();
    const QString bills = QLatin1String(twin().side->bills);
    const QString vouchers = QLatin1String(twin().side->vouchers);
    const QString settlements = QLatin1String(twin().side->settlements);
    openTwin();
    // 10 settles K1 in part; the next voucher's 120 takes K1's remaining 90 and 30 of K2.
    const QString first = saveVoucher(QStringLiteral("10"));
    QCOMPARE(amount("balamny", bills, "pk_ar_ar='K1'"), QStringLiteral("10.00"));
    const QString second = saveVoucher(QStringLiteral("120"));
    QCOMPARE(amount("balamny", bills, "pk_ar_ar='K1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", bills, "pk_ar_ar='K2'"), QStringLiteral("30.00"));
    // The second voucher is made current so Delete acts on it.
    QVERIFY(w->cds_fkd->locate(QStringLiteral("PK_GATHERING"), second));
    const QString number = w->Edit1->text();
    QCOMPARE(number, db("select recpcode from " + vouchers + " where pk_gathering='" + second + "'"));
    ui->clear();
    click(w->tbDelete);
    // The window's own delete question, then success.
    QCOMPARE(ui->texts(), QStringList({QString::fromUtf8(twin().deleteQuestion), "删除数据成功！"}));
    QCOMPARE(db("select count(*) from " + vouchers + " where pk_gathering='" + second + "'"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from " + vouchers), QStringLiteral("1"));
    QCOMPARE(db("select count(*) from " + settlements + " where pk_gathering='" + second + "'"), QStringLiteral("0"));
    QCOMPARE(db("select count(*) from " + settlements + " where pk_gathering='" + first + "'"), QStringLiteral("1"));
    // K1 is back to the first voucher's 10, and K2 to 0.00.
    for (const char* col : {"balamny", "gatheringmny"}) {
        QCOMPARE(amount(QLatin1String(col), bills, "pk_ar_ar='K1'"), QStringLiteral("10.00"));
        QCOMPARE(amount(QLatin1String(col), bills, "pk_ar_ar='K2'"), QStringLiteral("0.00"));
    }
    // After the delete, both bills expect 0.00 in these columns.
    for (const char* col : {"balamnyone", "gatheringmnyone"}) {
        QCOMPARE(amount(QLatin1String(col), bills, "pk_ar_ar='K1'"), QStringLiteral("0.00"));
        QCOMPARE(amount(QLatin1String(col), bills, "pk_ar_ar='K2'"), QStringLiteral("0.00"));
    }
    // One log entry: the delete, with the voucher number and the window's caption.
    QCOMPARE(db("select operatetype||'|'||operatememo||'|'||operatemodulename from sys_operatelog"),
             "删除|删除单据" + number + "|" + QString::fromUtf8(twin().caption));

    // Audited and un-audited, the remaining voucher still settles its bill.
    QVERIFY(w->cds_fkd->locate(QStringLiteral("PK_GATHERING"), first));
    // Audited, the voucher cannot be deleted, only un-audited.
    click(w->tbCheck);
    QVERIFY(w->tbUnCheck->isEnabled() && !w->tbDelete->isEnabled());
    click(w->tbUnCheck);
    // The un-audit leaves the settlement and the bill's 10 in place.
    QCOMPARE(amount("balamny", bills, "pk_ar_ar='K1'"), QStringLiteral("10.00"));
    QCOMPARE(db("select count(*) from " + settlements + " where pk_gathering='" + first + "'"), QStringLiteral("1"));
    // The bills are open again for later vouchers.
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    // The open list shows 100 − 10 = 90, then 50 and 30, for a total of 170.
    QCOMPARE(column(8), QStringList({"90.00", "50.00", "30.00", "170.00"}));
}

void TestSettlementTwins::auditAndUnauditKeepTheDetailLedger_data() {
    // true audits through the batch command N4 instead of the Audit button.
    QTest::addColumn<bool>("batch");
    for (const char* kind : {"receipt", "payment"}) {
        QTest::addRow("%s, single audit", kind) << false;
        QTest::addRow("%s, batch audit", kind) << true;
    }
}

void TestSettlementTwins::auditAndUnauditKeepTheDetailLedger() {
    QFETCH(bool, batch);
    seedOpenBills();
    const QString detail = QLatin1String(twin().side->billDetail);
    const QString vouchers = QLatin1String(twin().side->vouchers);
    openTwin();
    const QString key = saveVoucher(QStringLiteral("120"));
    const QString number = w->Edit1->text();
    ui->clear();
    if (batch) {
        // The batch question asks about every unaudited voucher now listed.
        w->N4->trigger();
        QCOMPARE(ui->texts(), QStringList({"将对当前所查询出来的未审核的记录进行批量审核，继续吗？"}));
    } else {
        click(w->tbCheck);
        // The single audit names the voucher number in its question.
        QCOMPARE(ui->texts(), QStringList({"确认审核单据" + number + "吗？"}));
    }
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("询问"));
    // The voucher is audited (status 2) by the logged-in user.
    QCOMPARE(db("select status||'|'||auditor from " + vouchers), QStringLiteral("2|出纳员"));
    // The detail ledger holds K1's 100, K2's 20 and a 0.00 row for K3.
    QCOMPARE(amount("balamny", detail, "pk_recp='K1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", detail, "pk_recp='K2'"), QStringLiteral("20.00"));
    QCOMPARE(amount("balamny", detail, "pk_recp='K3'"), QStringLiteral("0.00"));
    // The audit also writes one detail row for the voucher itself, under the side's voucher type.
    QCOMPARE(db("select count(*) from " + detail + " where pk_recp='" + key + "' and recptypecode='" +
                QLatin1String(twin().side->voucherType) + "'"),
             QStringLiteral("1"));
    QVERIFY(w->cds_fkd->locate(QStringLiteral("PK_GATHERING"), key));
    // Audited, only Un-audit is enabled; Audit, Edit and Delete are not.
    QVERIFY(w->tbUnCheck->isEnabled() && !w->tbCheck->isEnabled() && !w->tbEdit->isEnabled() &&
            !w->tbDelete->isEnabled());
    QVERIFY(!w->imgCheckEx->isHidden());
    // The stamp and the title show images.
    QVERIFY(!w->imgCheckEx->pixmap().isNull());  // the built-in stamp
    QVERIFY(!w->imgTitle->pixmap().isNull());
    // Edit9 shows the auditor.
    QCOMPARE(w->Edit9->text(), QStringLiteral("出纳员"));

    ui->clear();
    click(w->tbUnCheck);
    // The un-audit asks once and shows no other box.
    QCOMPARE(ui->texts(), QStringList({"你确认弃审吗？"}));
    QCOMPARE(db("select status||'|'||coalesce(auditor,'null') from " + vouchers), QStringLiteral("0|null"));
    // Un-audit sets the bills' detail amounts back to 0.00 and removes the voucher's own detail
    // row.
    QCOMPARE(amount("balamny", detail, "pk_recp='K1'"), QStringLiteral("0.00"));
    QCOMPARE(amount("balamny", detail, "pk_recp='K2'"), QStringLiteral("0.00"));
    QCOMPARE(db("select count(*) from " + detail + " where pk_recp='" + key + "'"), QStringLiteral("0"));
    // K1 to K4 keep their bill rows in the detail ledger.
    QCOMPARE(db("select count(*) from " + detail + " where recptypecode='" + QLatin1String(twin().side->billType) + "'"),
             QStringLiteral("4"));
    QVERIFY(w->imgCheckEx->isHidden());
    QVERIFY(w->tbCheck->isEnabled());
    // The bills themselves are untouched by audits.
    QCOMPARE(amount("balamny", QLatin1String(twin().side->bills), "pk_ar_ar='K1'"), QStringLiteral("100.00"));
    // Log entries joined in the order they were written.
    const QString log = db("select group_concat(operatetype||'/'||operatemodulename) from (select operatetype,"
                           "operatemodulename from sys_operatelog order by pk_operatelog) o");
    const QString unaudit = QStringLiteral("弃审/") + QString::fromUtf8(twin().caption);
    // A batch audit logs nothing, so only the un-audit appears. A single audit logs under
    // auditLogModule first.
    QCOMPARE(log, batch ? unaudit : "审核/" + QString::fromUtf8(twin().auditLogModule) + "," + unaudit);
}

// 折扣 is enabled exactly while a voucher row of the grid is current and a voucher is being entered;
// disabled, it opens nothing.
void TestSettlementTwins::discountFollowsTheCurrentRow() {
    seedOpenBills();
    openTwin();
    saveVoucher(QStringLiteral("10"));
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    // The header, the saved voucher's one settlement and the totals row.
    QCOMPARE(w->sg1->rowCount(), 3);
    w->sg1->setCurrentCell(5, 1);  // a saved voucher's settlement, browsing
    // Browsing a saved settlement, N6 is disabled, and triggering it opens no dialog.
    QVERIFY(!w->N6->isEnabled());
    const int shown = ui->dialogsShown;
    w->N6->trigger();
    QCOMPARE(ui->dialogsShown, shown);

    click(w->tbNew);
    // Right after New no bills are listed, so N6 stays disabled.
    QVERIFY(!w->N6->isEnabled());  // no vouchers to discount yet
    choosePartner(QStringLiteral("VC1"));
    const struct {
        int col, row;
        bool enabled;
    } steps[] = {{5, 1, true}, {5, 4, false}, {9, 3, true}, {0, 2, true}, {7, 4, false}, {8, 1, true}};
    for (const auto& s : steps) {
        w->sg1->setCurrentCell(s.col, s.row);
        QVERIFY2(w->N6->isEnabled() == s.enabled, qPrintable(QStringLiteral("row %1").arg(s.row)));
    }
    // Cancelled, the grid shows the saved voucher again and the command follows the state.
    ui->clear();
    // After Cancel, the grid shows the saved voucher again and N6 is disabled.
    click(w->tbCancel);
    QVERIFY(!w->isEditing());
    w->sg1->setCurrentCell(5, 1);
    QVERIFY(!w->N6->isEnabled());
}

void TestSettlementTwins::discountSurvivesCancel() {
    seedOpenBills();
    const QString bills = QLatin1String(twin().side->bills);
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    // Makes K2, in row 2, the current row for the discount.
    clickCell(5, 2);
    ui->onDialog([](QDialog* d) {
        auto* zk = static_cast<Tfrm_zk*>(d);
        // A preset other than 0.00 only produces a warning; the case goes on.
        if (zk->edtzk->text() != QStringLiteral("0.00")) qWarning("discount preset %s", qPrintable(zk->edtzk->text()));
        zk->edtzk->setText(QStringLiteral("5"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N6->trigger();
    // The discount asks once and then writes at once.
    QCOMPARE(ui->texts(), QStringList({"确认进行折扣吗？"}));
    // The discount reaches both the bill and its detail row before any voucher is saved.
    QCOMPARE(amount("discount", bills, "pk_ar_ar='K2'"), QStringLiteral("5.00"));
    QCOMPARE(amount("discount", QLatin1String(twin().side->billDetail), "pk_recp='K2'"), QStringLiteral("5.00"));
    // K2 shows 50 − 5 = 45, and the total drops from 180 to 175.
    QCOMPARE(column(7), QStringList({"0.00", "5.00", "0.00", "5.00"}));
    QCOMPARE(column(8), QStringList({"100.00", "45.00", "30.00", "175.00"}));
    QCOMPARE(column(9), QStringList({"100.00", "45.00", "30.00", "175.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("175.00"));
    // The log memo names the voucher number and the discount amount.
    QCOMPARE(db("select operatetype||'|'||operatememo||'|'||operatemodulename from sys_operatelog"),
             "修改|设置单据" + w->Edit1->text() + "的折扣金额为5|" + QString::fromUtf8(twin().caption));

    // A discount that is not a number is refused before anything is sent.
    ui->onDialog([bills](QDialog* d) {
        // A discount with a statement in it is refused, and the bill keeps 5.00.
        static_cast<Tfrm_zk*>(d)->edtzk->setText("5;drop table " + bills);
        return int(QDialog::Accepted);
    });
    w->N6->trigger();
    QVERIFY(ui->lastBox()->text.contains(QStringLiteral("不是有效的数字")));
    QCOMPARE(amount("discount", bills, "pk_ar_ar='K2'"), QStringLiteral("5.00"));

    ui->clear();
    click(w->tbCancel);
    // Cancel asks once and leaves editing.
    QCOMPARE(ui->texts(), QStringList({"数据未保存，是否取消？"}));
    QVERIFY(!w->isEditing());
    // The discount stays after Cancel, though no voucher was saved.
    QCOMPARE(amount("discount", bills, "pk_ar_ar='K2'"), QStringLiteral("5.00"));
    QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().side->vouchers), QStringLiteral("0"));
    // The next voucher sees the discounted balance.
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    // The next voucher shows K2 at 45.
    QCOMPARE(column(8), QStringList({"100.00", "45.00", "30.00", "175.00"}));
}

// ---- others writing meanwhile, quotes ------------------------------------------------------------------

void TestSettlementTwins::concurrentSettlementNeverOverSettles() {
    seedOpenBills();
    const QString bills = QLatin1String(twin().side->bills);
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    // 120 is spread as 100 on K1 and 20 on K2.
    typeTotal(QStringLiteral("120"));
    // Another session settles the first bill in full while this one reads its question.
    ui->when = QStringLiteral("确认保存数据吗？");
    // While the save question is shown, another session settles K1 in full in its own transaction.
    ui->action = [this, bills] {
        auto other = srv->connect();
        const LedgerSide& side = *twin().side;
        QVERIFY(mustCall(*other, QStringLiteral("BeginTrans"), {0}).ok);
        // The settlement table of one side has a date column, so the insert includes recpdate only
        // there.
        QVERIFY(exec(*other, side.settlementsDated
                                 ? QStringLiteral("insert into %1 (recpdate,pk_gathering,%2,mny,id) "
                                                  "values('2026-01-09','OTHER','K1',100,newid())")
                                       .arg(QLatin1String(side.settlements), QLatin1String(side.settledKey))
                                 : QStringLiteral("insert into %1 (pk_gathering,%2,mny,id) values('OTHER','K1',100,newid())")
                                       .arg(QLatin1String(side.settlements), QLatin1String(side.settledKey))));
        QVERIFY(exec(*other, "update " + bills + " set balamny=isnull(balamny,0)+100,gatheringmny="
                             "isnull(gatheringmny,0)+100 where pk_ar_ar='K1'"));
        QVERIFY(mustCall(*other, QStringLiteral("CommitTrans"), {0}).ok);
    };
    ui->clear();
    click(w->tbSave);
    // The question, then a refusal that names D001, the bill that no longer has 100 left.
    QCOMPARE(ui->boxes.size(), 2);
    QVERIFY2(ui->boxes[1].text.contains(QStringLiteral("D001")), qPrintable(ui->boxes[1].text));
    QVERIFY(w->isEditing());
    // K1 holds only the other session's 100, and K2 is untouched, so none of this save was kept.
    QCOMPARE(amount("balamny", bills, "pk_ar_ar='K1'"), QStringLiteral("100.00"));
    QCOMPARE(amount("balamny", bills, "pk_ar_ar='K2'"), QStringLiteral("null"));
    QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().side->vouchers), QStringLiteral("0"));
    // No voucher, and one settlement: the other session's.
    QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().side->settlements), QStringLiteral("1"));

    // Read again, the rest can be settled without exceeding any balance.
    choosePartner(QStringLiteral("VC1"));
    QCOMPARE(column(8), QStringList({"50.00", "30.00", "80.00"}));
    // 60 takes K2's 50 and 10 of K3.
    typeTotal(QStringLiteral("60"));
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(amount("balamny", bills, "pk_ar_ar='K2'"), QStringLiteral("50.00"));
    QCOMPARE(amount("balamny", bills, "pk_ar_ar='K3'"), QStringLiteral("10.00"));
}

void TestSettlementTwins::duplicateNumberSlippingPastTheCheckFails() {
    seedOpenBills();
    const QString vouchers = QLatin1String(twin().side->vouchers);
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    // The number the window proposes for the new voucher.
    const QString number = w->Edit1->text();
    ui->when = QStringLiteral("确认保存数据吗？");
    // While the question is shown, another session saves a voucher with the same number, so it
    // slips past the check made before the question.
    ui->action = [this, number, vouchers] {
        auto other = srv->connect();
        QVERIFY(exec(*other, "insert into " + vouchers + " (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,mny,status) "
                             "values('OTHER','0001','" + number + "','" + QLatin1String(twin().side->voucherType) +
                                 "','VC2',1,0)"));
    };
    ui->clear();
    click(w->tbSave);
    // The save fails with an error box and leaves the window in editing.
    QCOMPARE(ui->texts(), QStringList({"确认保存数据吗？", "保存数据失败！"}));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    QVERIFY(w->isEditing());
    // Only the other session's voucher exists; no settlement or balance of this save remains.
    QCOMPARE(db("select count(*) from " + vouchers), QStringLiteral("1"));
    QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().side->settlements), QStringLiteral("0"));
    QCOMPARE(amount("balamny", QLatin1String(twin().side->bills), "pk_ar_ar='K1'"), QStringLiteral("null"));

    // The plain duplicate is caught before the transaction.
    ui->clear();
    // Saved again, the duplicate is found by the check before any question.
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"该单据号已经存在，请重新输入！"}));
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("系统提示信息"));
}

void TestSettlementTwins::quotesSaveAsTyped() {
    seedOpenBills();
    const QString vouchers = QLatin1String(twin().side->vouchers);
    const QString number = QString::fromUtf8(twin().quotedNumber);
    // A user name with a quote, which must be saved as maker and auditor.
    sysInfo().UserName = QStringLiteral("O'Hara");
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC1"));
    choosePayment(QStringLiteral("01"));
    // The window's own quoted number replaces the proposed one.
    w->Edit1->setText(number);
    QTest::keyClicks(w->Edit6, QStringLiteral("P'1"));
    // A remark with quotes and a comment marker must be saved as typed.
    QTest::keyClicks(w->Edit10, QStringLiteral("it's ok'; --"));
    const QString key = w->currentKey();
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(db("select recpcode||'|'||factrecpcode||'|'||remarks||'|'||operator from " + vouchers),
             number + QStringLiteral("|P'1|it's ok'; --|O'Hara"));
    // After saving, the box still shows the remark as typed.
    QCOMPARE(w->Edit10->text(), QStringLiteral("it's ok'; --"));

    // Changed again with quotes, audited by a name with a quote, un-audited and deleted.
    click(w->tbEdit);
    QCOMPARE(w->mode(), QStringLiteral("mod"));
    // In mod mode the partner lookup is disabled, the department lookup is not.
    QVERIFY(!w->SpeedButton5->isEnabled() && w->SpeedButton1->isEnabled());
    w->Edit6->clear();
    // Two quotes typed are saved as two quotes.
    QTest::keyClicks(w->Edit6, QStringLiteral("Q''2"));
    click(w->tbSave);
    QCOMPARE(db("select factrecpcode from " + vouchers), QStringLiteral("Q''2"));
    // The edit did not change the amount: the full 180 from the save above.
    QCOMPARE(amount("mny", vouchers, "pk_gathering='" + key + "'"), QStringLiteral("180.00"));
    click(w->tbCheck);
    QCOMPARE(db("select auditor from " + vouchers + " where pk_gathering='" + key + "'"), QStringLiteral("O'Hara"));
    // The audit log memo carries the quoted number.
    QCOMPARE(db("select operatememo from sys_operatelog where operatetype='审核'"), "审核单据" + number);
    click(w->tbUnCheck);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("你确认弃审吗？"));
    QCOMPARE(db("select status from " + vouchers), QStringLiteral("0"));
    click(w->tbDelete);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("删除数据成功！"));
    QCOMPARE(db("select count(*) from " + vouchers), QStringLiteral("0"));
}

// ---- rights, keys, query, print and export -------------------------------------------------------------

void TestSettlementTwins::rightsAndKeyboard_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("rights");
    // Letters of the buttons expected visible, as in rightsAndKeyboard's table.
    QTest::addColumn<QString>("visible");  // letters of New, Edit, Delete, Audit, Un-audit shown
    for (const Twin* t : {&kReceipt, &kPayment}) {
        const char* kind = t == &kReceipt ? "receipt" : "payment";
        const QString first = QLatin1String(t->rights);
        const QString second = QLatin1String(t->rightsSecond);
        // With these rights all five buttons show.
        QTest::addRow("%s, all", kind) << "ARAP" << "WQMH" << "ABCFG";
        // The other window's audit right does not reach this one.
        QTest::addRow("%s, first family", kind)
            << "ARAP" << "&" + first + "A&" + first + "C&" + second + "B&" + QLatin1String(t->twinRights) + "F" << "AC";
        // The qrdl_mkvprs product reads only the second prefix, so B and G show and A does not.
        QTest::addRow("%s, second family", kind)
            << "qrdl_mkvprs" << "&" + first + "A&" + second + "B&" + second + "G" << "BG";
        // The prefix alone, with no letter, shows no button.
        QTest::addRow("%s, none", kind) << "ARAP" << "&" + first << "";
    }
}

void TestSettlementTwins::rightsAndKeyboard() {
    QFETCH(QString, product);
    QFETCH(QString, rights);
    QFETCH(QString, visible);
    seedOpenBills();
    // The product code decides which prefix the rights are read under.
    sysInfo().ProductCode = product;
    sysInfo().RightList = rights;
    openTwin();
    const QVector<QPair<QChar, QToolButton*>> buttons = {
        {'A', w->tbNew}, {'B', w->tbEdit}, {'C', w->tbDelete}, {'F', w->tbCheck}, {'G', w->tbUnCheck}};
    // Each button is visible exactly when its letter is in the expected set.
    for (const auto& b : buttons) QCOMPARE(!b.second->isHidden(), visible.contains(b.first));
    // Refresh and the company box stay hidden whatever the rights.
    QVERIFY(w->tbRefresh->isHidden());
    QVERIFY(w->isCompany->isHidden());
    QCOMPARE(w->windowTitle(), QString::fromUtf8(twin().caption));

    // Ctrl+N runs New only when its button is there.
    QTest::keyClick(w->DBGridEh2, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->isEditing(), visible.contains('A'));
    // Without New there is nothing to type into, so the case stops here.
    if (!w->isEditing()) return;
    // The amount takes no keys while no bills are listed; lookup boxes take no typing.
    ui->clear();
    // With no bills listed, a digit in the amount box is refused with one beep.
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    QCOMPARE(ui->beeps, 1);
    // The partner box takes no typing; only the lookup fills it.
    QTest::keyClicks(w->Edit2, QStringLiteral("x"));
    QCOMPARE(w->Edit2->text(), QString());
    choosePartner(QStringLiteral("VC2"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("往来乙"));
    ui->clear();
    // With VC2's bill listed, a letter still beeps once.
    QTest::keyClicks(w->Edit7, QStringLiteral("a"));
    QCOMPARE(ui->beeps, 1);
    // Delete in the partner box clears both the name and the key, and the amount box refuses keys
    // again.
    QTest::keyClick(w->Edit2, Qt::Key_Delete);
    QCOMPARE(w->Edit2->text(), QString());
    QCOMPARE(w->partnerKey(), QString());
    ui->clear();
    QTest::keyClicks(w->Edit7, QStringLiteral("a"));
    QCOMPARE(ui->beeps, 1);
    // Enter in the bill number moves on to the amount.
    w->Edit6->setFocus();
    QTest::keyClick(w->Edit6, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->Edit7));
    // Ctrl+U cancels.
    QTest::keyClick(w->Edit10, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("数据未保存，是否取消？"));
    QVERIFY(!w->isEditing());
}

void TestSettlementTwins::advancedQuery() {
    seedOpenBills();
    const QString vouchers = QLatin1String(twin().side->vouchers);
    const QString amountField = QString::fromUtf8(twin().amountField);
    openTwin();
    // Two vouchers: 120 and then 30.
    saveVoucher(QStringLiteral("120"));
    saveVoucher(QStringLiteral("30"));
    QCOMPARE(w->cds_fkd->recordCount(), 2);
    // The second voucher gets a remark with a quote.
    click(w->tbEdit);
    QTest::keyClicks(w->Edit10, QStringLiteral("it's"));
    click(w->tbSave);
    // The quote is doubled only in this SQL literal; the stored remark is it's.
    QCOMPARE(db("select count(*) from " + vouchers + " where remarks='it''s'"), QStringLiteral("1"));
    using Row = QStringList;  // left bracket, field, operator, value, right bracket, connector
    struct Case {
        QVector<Row> rows;
        // The number of vouchers listed, or −1 when the conditions are refused.
        int count;      // rows listed, -1 when refused
        QString shown;  // the amount of the current row
    };
    // Case 1: amount > 100 matches the 120 voucher. Case 2: amount < 50 or the remark matches, and
    // only the 30 voucher meets either. Case 3: the partner name matches both, and the first
    // listed, 120, is current. Case 4: a value that is not a number is refused.
    const QVector<Case> cases = {
        {{{"", amountField, ">", "100", "", "AND "}}, 1, "120.00"},
        // Mixed connectors are bracketed behind one "and"; a quote in a value stays a value.
        {{{"(", amountField, "<", "50", "", "OR  "}, {"", "备注", "=", "it's", ")", "AND "}}, 1, "30.00"},
        {{{"", "业务伙伴", "=", "往来甲", "", "AND "}}, 2, "120.00"},
        // A value that is not a number where one is compared is refused with the window's message.
        {{{"", amountField, ">", "1;delete " + vouchers, "", "AND "}}, -1, ""},
    };
    for (const Case& c : cases) {
        // Fills the conditions dialog from row 1, below its header, with the six cells of each
        // row.
        ui->onDialog([rows = c.rows](QDialog* d) {
            auto* t = static_cast<Tw_pubtj*>(d);
            for (int r = 0; r < rows.size(); ++r)
                for (int col = 0; col < 6; ++col) t->SetCells(col, r + 1, rows[r][col]);
            return int(QDialog::Accepted);
        });
        ui->clear();
        // N1 opens the advanced query.
        w->N1->trigger();
        if (c.count < 0) {
            QCOMPARE(ui->texts(), QStringList({"条件设置有误，请重新设置条件！"}));
        } else {
            QVERIFY2(ui->boxes.isEmpty(), qPrintable(ui->texts().join('|')));
            QCOMPARE(w->cds_fkd->recordCount(), c.count);
            QCOMPARE(w->Edit7->text(), c.shown);
        }
    }
    // Both vouchers remain, so the statement in the refused value never ran.
    QCOMPARE(db("select count(*) from " + vouchers), QStringLiteral("2"));
}

void TestSettlementTwins::printAndExport() {
    seedOpenBills();
    openTwin();
    // An empty list exports nothing.
    w->EXCEL1->trigger();
    QCOMPARE(ui->texts(), QStringList({"没有可以操作的数据记录！"}));
    saveVoucher(QStringLiteral("120"));

    // Without the template nothing is printed and nothing is said.
    ui->clear();
    // With no template placed, N3 prints nothing and says nothing.
    w->N3->trigger();
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(ui->printed.isEmpty());
    // With the template, N2 prints one preview and shows no box.
    QVERIFY(hostDir.placeTemplate(QLatin1String(twin().printFile)));
    w->N2->trigger();
    QVERIFY2(ui->boxes.isEmpty(), qPrintable(ui->texts().join('|')));
    QCOMPARE(ui->printed.size(), 1);
    QVERIFY(ui->printed[0].preview);

    // The answer gives a file name without extension and the CSV filter; the export adds .csv.
    const QString file = hostDir.filePath(QStringLiteral("list"));
    ui->answerSaveFile(file, QStringLiteral("Comma Separated Values (*.csv)"));
    ui->clear();
    w->EXCEL1->trigger();
    QVERIFY(QFile::exists(file + QStringLiteral(".csv")));
    QFile f(file + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The file holds the saved amount, the partner name and the window's amount header.
    QVERIFY2(text.contains(QStringLiteral("120.00")) && text.contains(QStringLiteral("往来甲")) &&
                 text.contains(QString::fromUtf8(twin().amountField)),
             qPrintable(text));
}

// Open bills with amounts of up to four decimals, settled in part and discounted: the list offers
// exactly those with something left, a ten-thousandth included (0.30 settled by 0.10 with a
// discount of 0.20 is not offered), with their exact balances.
void TestSettlementTwins::openListIsExactToTheLastDecimal() {
    // VC3 is deleted here because seedFractionalVouchers makes it again with the window's flag.
    sql(QStringLiteral("delete from bd_vendorclient where pk_vc='VC3'"));  // made again of the window's kind
    const QStringList open =
        seedFractionalVouchers(QLatin1String(twin().side->bills), QLatin1String(twin().vcflag));
    // Six bills have something left, so six are expected in the list.
    QCOMPARE(open.size(), 6);
    openTwin();
    click(w->tbNew);
    choosePartner(QStringLiteral("VC3"));
    // Bill numbers and balances from columns 2 and 8 match the six expected, including exact
    // four-decimal balances.
    QCOMPARE(listedBalances(2, 8), open);
    QCOMPARE(column(8).last(), QStringLiteral("0.22"));  // 0.0001 * 5 + 0.22
    // The total box shows the same 0.22 as the totals row.
    QCOMPARE(w->Edit7->text(), QStringLiteral("0.22"));
}

// ---- started from the bill window ------------------------------------------------------------------

void TestSettlementTwins::handOver(const QString& partnerName, const QString& deptName, const QString& employeeName,
                                   const QString& partnerKey, const QString& deptKey, const QString& employeeKey,
                                   const QString& billKey) {
    // Handed over before it is shown, as the bill window does.
    if (m_receipt) w.reset(new Tfrm_skd_jb);
    else w.reset(new Tfrm_fkd_jb);
    // Each window class has its own hand-over method; the matching one is called on the fresh
    // window.
    if (auto* r = qobject_cast<Tfrm_skd_jb*>(w.get()))
        r->ReceiveFromReceivable(partnerName, deptName, employeeName, partnerKey, deptKey, employeeKey, billKey);
    else if (auto* p = qobject_cast<Tfrm_fkd_jb*>(w.get()))
        p->PayOnePayable(partnerName, deptName, employeeName, partnerKey, deptKey, employeeKey, billKey);
}

// Reads the handed-over key from whichever window class w holds.
QString TestSettlementTwins::handedOverKey() const {
    if (auto* r = qobject_cast<Tfrm_skd_jb*>(w.get())) return r->receivableKey();
    if (auto* p = qobject_cast<Tfrm_fkd_jb*>(w.get())) return p->payableKey();
    return QString();
}

void TestSettlementTwins::startedForOneBill() {
    seedOpenBills();
    // Held by reference, so the case sees each change the window makes and can set it again by
    // hand.
    bool& flag = twin().handOverFlag();
    handOver(QStringLiteral("往来甲"), QStringLiteral("中餐厅"), QStringLiteral("李四"), QStringLiteral("VC1"),
             QStringLiteral("DP1"), QStringLiteral("EM1"), QStringLiteral("K2"));
    // The hand-over sets the flag and starts Timer1 with a 2000 ms interval before the window is
    // shown.
    QVERIFY(flag);
    QVERIFY(w->Timer1->isActive());
    QCOMPARE(w->Timer1->interval(), 2000);
    // Shown, the window is already entering a voucher, with the handed-over partner, department
    // and employee.
    w->show();
    QVERIFY(w->isEditing());
    QCOMPARE(w->mode(), QStringLiteral("add"));
    QVERIFY(w->SpeedButton5->isEnabled() && w->SpeedButton3->isEnabled());
    QCOMPARE(w->Edit2->text(), QStringLiteral("往来甲"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("中餐厅"));
    QCOMPARE(w->Edit4->text(), QStringLiteral("李四"));
    // No payment method is handed over, so Save first asks for one.
    QCOMPARE(w->Edit5->text(), QString());
    QCOMPARE(w->deptKey(), QStringLiteral("DP1"));
    QCOMPARE(w->employeeKey(), QStringLiteral("EM1"));
    QCOMPARE(handedOverKey(), QStringLiteral("K2"));
    // Only the handed-over K2 is listed, marked and settled in full at 50.
    QCOMPARE(column(2), QStringList({"D002", ""}));
    QCOMPARE(column(0), QStringList({"√", "合计"}));
    QCOMPARE(column(9), QStringList({"50.00", "50.00"}));
    QCOMPARE(w->Edit7->text(), QStringLiteral("50.00"));

    ui->clear();
    click(w->tbSave);
    QCOMPARE(ui->texts(), QStringList({"付款方式不能为空！"}));
    choosePayment(QStringLiteral("01"));
    // While the flag stands a typed total is not spread, and a voucher whose amount differs from
    // its settlements is not saved; the timer clears the flag.
    typeTotal(QStringLiteral("10"));
    // While the flag is set, typing 10 leaves K2 at 50.
    QCOMPARE(column(9), QStringList({"50.00", "50.00"}));
    ui->clear();
    click(w->tbSave);
    // Saving then refuses with the mismatch text, since 10 differs from the 50 settled, and writes
    // no voucher.
    QCOMPARE(ui->texts(), QStringList({QString::fromUtf8(twin().sumMismatchText)}));
    QCOMPARE(db(QStringLiteral("select count(*) from ") + twin().side->vouchers), QStringLiteral("0"));
    // The timer's slot is called directly rather than waiting 2000 ms; it clears the flag.
    w->Timer1Timer();
    QVERIFY(!flag);
    typeTotal(QStringLiteral("10"));
    // Now 10 is spread onto K2.
    QCOMPARE(column(9), QStringList({"10.00", "10.00"}));
    click(w->tbSave);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(amount("balamny", QLatin1String(twin().side->bills), "pk_ar_ar='K2'"), QStringLiteral("10.00"));
    // The handed-over department and employee are saved with the voucher.
    QCOMPARE(db(QStringLiteral("select pk_vc||'|'||pk_dept||'|'||pk_employee from ") + twin().side->vouchers),
             QStringLiteral("VC1|DP1|EM1"));

    // A second start: choosing a partner replaces the one bill with all of them, and clears the flag;
    // closing clears it too.
    handOver(QStringLiteral("往来甲"), QString(), QString(), QStringLiteral("VC1"), QString(), QString(),
             QStringLiteral("K1"));
    w->show();
    QCOMPARE(column(2), QStringList({"D001", ""}));
    QVERIFY(flag);
    // Closing the partner lookup without a choice clears the flag and lists all of VC1's bills, K2
    // now at 50 − 10 = 40.
    click(w->SpeedButton5);  // closed without a choice
    QVERIFY(!flag);
    QCOMPARE(column(2), QStringList({"D001", "D002", "D003", ""}));
    QCOMPARE(column(9), QStringList({"100.00", "40.00", "30.00", "170.00"}));
    // The flag is set again by hand, so the check below shows that Exit clears it too.
    flag = true;
    ui->answer(MbYes);
    click(w->tbExit);
    QVERIFY(!flag);
    QVERIFY(!w->isVisible());

    // A bill settled meanwhile: the grid stays empty; cancel clears the flag, and so does closing.
    sql(QStringLiteral("update %1 set balamny=30 where pk_ar_ar='K3'").arg(QLatin1String(twin().side->bills)));
    handOver(QStringLiteral("往来甲"), QString(), QString(), QStringLiteral("VC1"), QString(), QString(),
             QStringLiteral("K3"));
    w->show();
    QVERIFY(w->isEditing());
    // The handed-over bill has nothing open: the grid keeps only its two fixed rows, and the
    // window stays in editing with the flag set.
    QCOMPARE(w->sg1->rowCount(), 2);
    QVERIFY(flag);
    // Cancel clears the flag and leaves editing.
    click(w->tbCancel);
    QVERIFY(!flag);
    QVERIFY(!w->isEditing());
    // Set again by hand, so the check below shows that Exit clears it as well.
    flag = true;
    click(w->tbExit);
    QVERIFY(!flag);
}

QTEST_MAIN(TestSettlementTwins)
#include "tst_settlement_twins.moc"
