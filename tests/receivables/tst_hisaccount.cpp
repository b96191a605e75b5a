// The consumption detail window against a live server: a number without a checkout, a checkout of
// two accounts, item and payment-line deletions with the recompute and the balance check on close,
// correcting the payment lines, guest and staff changes through the lookup, the item deletion's
// right, a failure in the middle of a deletion, and the demo company. Each case checks the screen
// and the database.

#include "client/common/DataGrid.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/receivables/HisAccountStatements.h"
#include "client/receivables/Uni_hisaccount.h"
#include "core/ClientDataSet.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// Full text of the warning the window shows when it is closed while the payment lines do not add
// up to the close amount. Several cases compare the whole box text against it.
const QString kUnbalanced = QStringLiteral("结账金额和付款方式结账金额不等,请修改付款方式金额与结账金额平衡！");

// Double-clicks at the widget's centre. The window opens its lookups and reveals the item-delete
// button on double-clicks, so single clicks would not reach those paths.
void doubleClick(QWidget* widget) {
    QTest::mouseDClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace

// Each case gets a fresh server and session from init and ends it in cleanup. The fixture provides
// the window pointer w, the recorder ui for scripted dialogs and message boxes, and the sql, db
// and amount helpers.
class TestHisaccount : public QObject, private LedgerWindowFixture<TFrm_hisaccount, HookUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void statementTexts_data();
    void statementTexts();
    void sharesAndBalance_data();
    void sharesAndBalance();

    void numberWithoutCheckoutShowsTheEmptyWindow_data();
    void numberWithoutCheckoutShowsTheEmptyWindow();
    void twoAccountsJoinedAndSummed();
    void itemDeletionRecomputesAccountAndCheckout_data();
    void itemDeletionRecomputesAccountAndCheckout();
    void longAccountListRecomputedStatementByStatement_data();
    void longAccountListRecomputedStatementByStatement();
    void otherAmountRoundedOnScreenIsSharedExactly();
    void itemDeleteShownByTitleDoubleClickForWqmhOnly_data();
    void itemDeleteShownByTitleDoubleClickForWqmhOnly();
    void paymentDeletionRefusesCloseUntilCorrected();
    void addedPaymentLineBalancesTheCheckout();
    void amountThatIsNoNumberChangesNothing();
    void guestChangeWritesAccountsAndCheckout();
    void staffChangeWritesItsColumn_data();
    void staffChangeWritesItsColumn();
    void lookupClosedWithoutChoiceChangesNothing();
    void failureHalfwayThroughDeletionLeavesNothingChanged();
    void demoReceivableOpensItsCheckout();

private:
    // Checkout CA1 ("SY0001") of company 0001: accounts AC1 and AC2 with five items, tax 10,
    // two payment lines (挂账 300, 现金 89) that balance its close amount 389.
    void seedCheckout();
    TFrm_hisaccount* openOn(const QString& number);
    QString logMemos(const QString& module);
    void chooseLookupRow(const QString& column, const QString& value);
    void answerAmount(const QString& text, QString* proposed = nullptr);
};

// Sets two decimals for money, quantities and prices in the login context, because every expected
// text below is written with two decimals, such as 389.00 for the close amount and 2.50 for a
// quantity.
void TestHisaccount::init() {
    startServer(true);
    logIn(QStringLiteral("演示用户"), QString());
    loginContext().MoneyDecimals = 2;
    loginContext().QtyDecimals = 2;
    loginContext().PriceDecimals = 2;
}

// Restores the right list to WQMH after each case. The rights case changes it, and the deletion
// cases need the item-delete button to appear on a title double-click.
void TestHisaccount::cleanup() {
    stopSession();
    sysInfo().RightList = QStringLiteral("WQMH");
}

void TestHisaccount::seedCheckout() {
    // Seed totals are consistent. AC1 holds items 168 + 30 + 18 = 216 with gifts 48 and pays 168.
    // AC2 holds 96 and pays 211 after room 100, other 20, service 5.5, discount 10 and mantissa
    // -0.5. Close is 168 + 211 + 10 tax = 389, paid by 300 + 89. The doubled quotes store names
    // that contain an apostrophe.
    const QStringList statements = {
        "insert into bd_payment (pk_corp,paymentcode,paymentname) values ('0001','01','现金'),('0001','02','银行卡'),"
        "('0001','04','挂账'),('0002','01','现金二')",
        "insert into bd_employee (pk_record,pk_corp,code,name) values ('E1','0001','001','张丽'),('E2','0001','002','王芳'),"
        "('E3','0001','003','赵''强')",
        "insert into bd_guest (pk_guest,pk_corp,guestcode,guestname) values ('G1','0001','G1','刘德明'),"
        "('G2','0001','G2','孙志强'),('G3','0001','G3','D''Arcy 周')",
        "insert into bd_res (pk_res,pk_corp,rescode,resname) values ('R1','0001','101','牡丹厅'),('R2','0001','102','芙蓉厅')",
        "insert into bd_cashcls (pk_corp,clscode,clsname) values ('0001','03','晚班')",
        "insert into pub_operator (operatorid,name) values ('cash1','李红')",
        "insert into bd_unit (pk_corp,unitcode,unitname) values ('0001','06','份'),('0001','02','瓶')",
        "insert into bd_cons (pkcons,pk_corp,conscode,consname,unitcode) values ('C1','0001','0201001','清蒸鲈鱼','06'),"
        "('C2','0001','0103001','青岛啤酒','02'),('C3','0001','0202001','凉拌黄瓜','06'),('C4','0001','0201002','宫保鸡丁','06')",
        "insert into so_shopping (pk_cash,pk_corp,cashnum,cashtime,guestname,invaddmoney,accmoney) values "
        "('CA1','0001','SY0001','2026-12-01 21:36:12','刘德明',10,389)",
        "insert into so_consume_account_his (pk_consume_account,pk_corp,pk_cash,consume_accountnum,pk_res,handbrand,"
        "pk_guest,guestname,earnest,guestcou,pk_record_cash,cashtime,pk_disscheme,clscode,pk_record_sale,pk_record_waiter,"
        "remarks,def2,conmoney,premoney,resmoney,othmoney,serfeemoney,dismoney,dismantissa,paymoney) values "
        "('AC1','0001','CA1','ZD001','R1','S18','G1','刘德明',500.5,8,'cash1','2026-12-01 21:36:12','九五折','03','E1','E2',"
        "'老客户','王建国',216,48,0,0,0,0,0,168),"
        "('AC2','0001','CA1','ZD002','R2','S19','G2','孙志强',0.25,3,'cash1','2026-12-01 21:36:12',NULL,'03','E2','E1',"
        "'第二桌','王建国',96,0,100,20,5.5,10,-0.5,211)",
        "insert into so_consume_his (pk_consume,pk_consume_account,pkcons,amount,price,discount,unitcode,summomney,"
        "addmoney,consource,ordtime,pk_record,remarks) values "
        "('I1','AC1','C1',1,168,100,'06',168,0,'0','2026-12-01 18:10:00','E1',NULL),"
        "('I2','AC1','C3',1,30,100,'06',30,0,'5','2026-12-01 18:20:00','E1','加赠'),"
        "('I3','AC1','C2',2.5,7.2,100,'02',18,0,'104','2026-12-01 18:30:00','E1',NULL),"
        "('I4','AC2','C4',2,48,100,'06',96,0,'1','2026-12-01 18:40:00','E2',NULL),"
        "('I5','AC2','C4',1,48,100,'06',0,0,'12','2026-12-01 18:50:00','E2','退菜')",
        "insert into so_shopping_b (pk_cash_b,pk_cash,paymentcode,money,cardno,bank,accounts) values "
        "('P1','CA1','04',300,NULL,NULL,'刘德明'),('P2','CA1','01',89,NULL,NULL,NULL)",
    };
    // Statements run in the listed order, since later rows refer to keys such as CA1 and AC1
    // created by earlier ones.
    for (const QString& s : statements) sql(s);
}

// Replaces any earlier window, destroying it, and runs Find before show. The screen already
// reflects the search when a case reads it.
TFrm_hisaccount* TestHisaccount::openOn(const QString& number) {
    w = std::make_unique<TFrm_hisaccount>();
    w->Find(number);
    w->show();
    return w.get();
}

// Returns the memos of the adjustment log for one module name, oldest first by key, joined with
// '|'. An empty string means nothing was logged, and an endsWith check tests the latest entry.
QString TestHisaccount::logMemos(const QString& module) {
    const ResultSet rs = rows(QStringLiteral("select operatememo from sys_operatelog where operatetype='历史账单调整' and "
                                             "operatemodulename='%1' order by pk_operatelog")
                                  .arg(module));
    QStringList out;
    for (const PacketRow& r : rs.rows) out << r[0].toString();
    return out.join(QLatin1Char('|'));
}

// Scripts the next dialog as a lookup by locating the row whose column holds value and pressing
// OK. It rejects when the dialog is not a Tfrm_GGCZ, has no data set, or lacks the row, so a wrong
// setup changes nothing instead of choosing some other row.
void TestHisaccount::chooseLookupRow(const QString& column, const QString& value) {
    ui->onDialog([column, value](QDialog* d) {
        auto* g = qobject_cast<Tfrm_GGCZ*>(d);
        if (!g || !g->DataSet() || !g->DataSet()->locate(column, value)) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return d->result();
    });
}

// Scripts the next dialog as the amount prompt. The window's proposed text is saved before typing,
// and selectAll makes the typed text replace the proposal rather than extend it. Without an
// edtAmount field the dialog is rejected.
void TestHisaccount::answerAmount(const QString& text, QString* proposed) {
    ui->onDialog([text, proposed](QDialog* d) {
        auto* e = d->findChild<QLineEdit*>(QStringLiteral("edtAmount"));
        if (!e) return int(QDialog::Rejected);
        if (proposed) *proposed = e->text();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return d->result();
    });
}

// ---- statements --------------------------------------------------------------------------------

void TestHisaccount::statementTexts_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    using namespace hisaccount;
    // An empty key list still yields a quoted empty string, so an in-list built from it stays well
    // formed and matches no account.
    QTest::newRow("no accounts make a list that matches nothing") << AccountList({}) << "''";
    // Each key is wrapped in quotes and an inner quote is doubled, so O'B becomes 'O''B'.
    QTest::newRow("keys are quoted with their quotes doubled") << AccountList({"A1", "O'B"}) << "'A1','O''B'";
    // The number goes into LIKE unchanged, so SY% matches every number starting with SY. The
    // company condition keeps checkouts of other companies out.
    QTest::newRow("the number stays a pattern, within the company")
        << CheckoutQuery("SY%", "0001") << "select pk_cash from so_shopping where  cashnum like 'SY%' and pk_corp='0001'";
    // An empty number gets the extra condition 1<>1, which is never true. A checkout stored with
    // an empty number is therefore not found either.
    QTest::newRow("an empty number finds nothing")
        << CheckoutQuery("", "0001")
        << "select pk_cash from so_shopping where  cashnum like '' and pk_corp='0001' and 1<>1";
    // Both updates form one text separated by a space. The account list is inserted exactly as
    // given, already quoted by the caller.
    QTest::newRow("guest names are quoted in both updates")
        << GuestUpdate("G'1", "D'Arcy", "'A1'", "CA1")
        << "update so_consume_account_his set pk_guest='G''1',guestname='D''Arcy' where pk_consume_account in ('A1') "
           "update so_shopping set guestname='D''Arcy' where pk_cash='CA1'";
    // Arguments run in this order: consumption, discount, gifts, mantissa, close, service fee,
    // other, room. Each is right-aligned in 20 characters with 8 decimals, so 282 becomes eight
    // spaces followed by 282.00000000.
    QTest::newRow("the checkout totals are written 20 wide with 8 decimals")
        << CheckoutTotalsUpdate({Money::parse("282"), Money::parse("10"), Money::parse("18"), Money::parse("-0.5"),
                                 Money::parse("389"), Money::parse("5.5"), Money::parse("20"), Money::parse("100")},
                                "CA1")
        << "update so_shopping set conmoney=        282.00000000,discount=         10.00000000,premoney=         "
           "18.00000000,dismant=         -0.50000000,accmoney=        389.00000000,serfeemoney=          5.50000000,"
           "othmoney=         20.00000000,resmoney=        100.00000000 where pk_cash='CA1'";
}

// Compares one generated statement text with its expected text character by character, so spacing
// and padding count.
void TestHisaccount::statementTexts() {
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QCOMPARE(statement, expected);
}

// Each row divides a difference by the number of accounts through ShareText and compares the text,
// 20 wide with 8 decimals.
void TestHisaccount::sharesAndBalance_data() {
    QTest::addColumn<QString>("difference");
    QTest::addColumn<int>("accounts");
    QTest::addColumn<QString>("share");
    QTest::newRow("nothing to share") << "0" << 2 << "          0.00000000";
    // 0.01 / 3 = 0.0033333… is shown to eight decimals as 0.00333333.
    QTest::newRow("a cent over three accounts") << "0.01" << 3 << "          0.00333333";
    // 0.02 / 3 = 0.0066666… rounds its eighth decimal up to 0.00666667.
    QTest::newRow("two cents over three round up") << "0.02" << 3 << "          0.00666667";
    QTest::newRow("a negative difference") << "-0.0005" << 2 << "         -0.00025000";
    // The text is 21 characters, wider than 20, and is not cut.
    QTest::newRow("a large amount stays exact") << "123456789012.3456" << 1 << "123456789012.34560000";
    // Zero accounts yield a zero share, not a division by zero.
    QTest::newRow("no accounts share nothing") << "5" << 0 << "          0.00000000";
    QTest::newRow("the largest amount over seven accounts")
        << "-922337203685477.5807" << 7 << "-131762457669353.94010000";
}

void TestHisaccount::sharesAndBalance() {
    QFETCH(QString, difference);
    QFETCH(int, accounts);
    QFETCH(QString, share);
    // The share is checked per row. The Balanced checks below do not depend on the row and simply
    // repeat for each one.
    QCOMPARE(hisaccount::ShareText(Money::parse(difference), accounts), share);
    // The balance check reads shown texts: blanks are 0, a cent apart does not balance.
    QVERIFY(hisaccount::Balanced("0", "0"));
    // Thousands separators are ignored, so 1,288.00 balances 1288.
    QVERIFY(hisaccount::Balanced("1,288.00", "1288"));
    QVERIFY(!hisaccount::Balanced("389.00", "388.99"));
    // A text that is not a number does not balance against a real amount.
    QVERIFY(!hisaccount::Balanced("389.00", "abc"));
}

// ---- the window --------------------------------------------------------------------------------

void TestHisaccount::numberWithoutCheckoutShowsTheEmptyWindow_data() {
    // Each row opens the window on a number that must find no checkout of the logged-in company.
    QTest::addColumn<QString>("number");
    QTest::newRow("a number of no checkout") << "R320261201001";
    QTest::newRow("an empty number") << "";
    QTest::newRow("the number of another company's checkout") << "SY0002";
}

void TestHisaccount::numberWithoutCheckoutShowsTheEmptyWindow() {
    QFETCH(QString, number);
    seedCheckout();
    // A company 0002 checkout with tax 5 and a payment line of 7. If the search crossed companies,
    // the panel and payment grid would show these nonzero values.
    sql("insert into so_shopping (pk_cash,pk_corp,cashnum,invaddmoney) values ('CB1','0002','SY0002',5)");
    sql("insert into so_shopping_b (pk_cash_b,pk_cash,paymentcode,money) values ('PB1','CB1','01',7)");
    // An empty checkout number must not show a checkout whose number is empty.
    sql("insert into so_shopping (pk_cash,pk_corp,cashnum) values ('CE1','0001','')");
    openOn(number);
    // An empty cashKey means no checkout was chosen by the search.
    QVERIFY(w->cashKey().isEmpty());
    // Every line edit whose direct parent is PanelHeader must be blank. The failure message names
    // the offending edit.
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        if (e->parentWidget()->objectName() == QLatin1String("PanelHeader")) QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    // Money fields show 0.00 rather than staying blank.
    for (QLineEdit* e : {w->edtconmoney, w->edtserfeemoney, w->edtdismoney, w->edtpremoney, w->edtinvaddmoney,
                         w->edtothmoney, w->edtclose, w->edtdismantissa, w->edtresmoney})
        QCOMPARE(e->text(), QStringLiteral("0.00"));
    QCOMPARE(w->LabelJZ->text(), QString());
    QCOMPARE(w->cds_so_consume->recordCount(), 0);
    QCOMPARE(w->cds_cashtype->recordCount(), 0);
    // Nothing to change without a checkout.
    doubleClick(w->edtguestname);
    QCOMPARE(ui->dialogsShown, 0);
    // Closing without a checkout is not refused, and entering and leaving are still logged once
    // each.
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(logMemos("进入"), QStringLiteral("进入历史账单调整"));
    QCOMPARE(logMemos("退出"), QStringLiteral("退出历史账单调整"));
}

void TestHisaccount::twoAccountsJoinedAndSummed() {
    seedCheckout();
    openOn(QStringLiteral("SY0001"));
    QCOMPARE(w->cashKey(), QStringLiteral("CA1"));
    // Room names of both accounts are joined with a comma in account order.
    QCOMPARE(w->edtresname->text(), QStringLiteral("牡丹厅,芙蓉厅"));
    QCOMPARE(w->edtguestname->text(), QStringLiteral("刘德明,孙志强"));
    // Guest counts 8 + 3 and deposits 500.5 + 0.25 are summed.
    QCOMPARE(w->edtguestcou->text(), QStringLiteral("11"));
    QCOMPARE(w->edtearnest->text(), QStringLiteral("500.75"));
    // Single-valued fields such as remarks, salesperson, waiter, account number and discount
    // scheme come from AC1. AC2 holds different values for each: 第二桌, E2, E1, ZD002 and NULL.
    QCOMPARE(w->edtremarks->text(), QStringLiteral("老客户"));
    QCOMPARE(w->edtsalename->text(), QStringLiteral("张丽"));
    QCOMPARE(w->Editwaiter->text(), QStringLiteral("王芳"));
    QCOMPARE(w->edtcashnum->text(), QStringLiteral("SY0001"));
    QCOMPARE(w->edtshopping->text(), QStringLiteral("王建国"));
    // The cashier key cash1 is shown as its operator name, and class code 03 as its class name.
    QCOMPARE(w->edtrecordname->text(), QStringLiteral("李红"));
    QCOMPARE(w->edtclscode->text(), QStringLiteral("晚班"));
    QCOMPARE(w->edtconsume_accountnum->text(), QStringLiteral("ZD001"));
    QCOMPARE(w->edtpk_disscheme->text(), QStringLiteral("九五折"));
    // The money panel: sums of both accounts, the close amount with the tax.
    const QList<QPair<QLineEdit*, QString>> panel = {
        {w->edtconmoney, "312.00"}, {w->edtpremoney, "48.00"},   {w->edtserfeemoney, "5.50"},
        {w->edtdismoney, "10.00"},  {w->edtdismantissa, "-0.50"}, {w->edtothmoney, "20.00"},
        {w->edtresmoney, "100.00"}, {w->edtinvaddmoney, "10.00"}, {w->edtclose, "389.00"},
    };
    for (const auto& p : panel) QCOMPARE(p.first->text(), p.second);
    // LabelJZ shows the sum of the payment lines, 300 + 89.
    QCOMPARE(w->LabelJZ->text(), QStringLiteral("389.00"));
    // Items of both accounts in order time, their status by consource.
    DataGrid* g = w->dbg_so_consume;
    QCOMPARE(w->cds_so_consume->recordCount(), 5);
    const int status = g->columnOfField(QStringLiteral("consourcename"));
    QStringList statuses;
    for (int r = 0; r < 5; ++r) statuses << g->cellText(r, status);
    // Rows appear in order time I1 to I5, with consource 0, 5, 104, 1, 12 shown as these statuses.
    QCOMPARE(statuses, (QStringList{"点单", "加赠", "赠送", "加单", "退单"}));
    QCOMPARE(g->cellText(0, g->columnOfField(QStringLiteral("consname"))), QStringLiteral("清蒸鲈鱼"));
    QCOMPARE(g->cellText(2, g->columnOfField(QStringLiteral("amount"))), QStringLiteral("2.50"));
    QCOMPARE(g->cellText(2, g->columnOfField(QStringLiteral("price"))), QStringLiteral("7.20"));
    // The footer sums item amounts: 168 + 30 + 18 + 96 + 0 = 312.
    QCOMPARE(g->footerText(g->columnOfField(QStringLiteral("summomney"))), QStringLiteral("312.00"));
    // The payment grid footer carries a label column and the total 389. Its first row is the line
    // P1.
    QCOMPARE(w->grdcashtype->footerText(0), QStringLiteral("[合计]"));
    QCOMPARE(w->grdcashtype->footerText(1), QStringLiteral("389.00"));
    QCOMPARE(w->grdcashtype->cellText(0, 0), QStringLiteral("挂账"));
    w->close();
    QVERIFY(!w->isVisible());

    // The same guest at both tables shows once; long texts are cut to 254 characters.
    sql("update so_consume_account_his set guestname='刘德明'");
    openOn(QStringLiteral("SY0001"));
    QCOMPARE(w->edtguestname->text(), QStringLiteral("刘德明"));
    w->close();
    // Each guest name becomes 200 g's followed by its own key, 203 characters. Joined they make
    // 407, which the window cuts to 254.
    sql(QStringLiteral("update so_consume_account_his set guestname='%1'+pk_consume_account").arg(QString(200, 'g')));
    openOn(QStringLiteral("SY0001"));
    QCOMPARE(w->edtguestname->text().size(), 254);
    QVERIFY(w->edtguestname->text().startsWith(QString(200, 'g') + QStringLiteral("AC1,")));
}

void TestHisaccount::itemDeletionRecomputesAccountAndCheckout_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("conmoney");
    QTest::addColumn<QString>("premoney");
    QTest::addColumn<QString>("paymoney");
    QTest::addColumn<QString>("close");
    // Deleting gift I2 of 30 gives AC1 consumption 216 - 30 = 186 and gifts 48 - 30 = 18. The
    // amount to pay stays 168 and close stays 389.
    QTest::newRow("a gift of 30.00 lowers consumption and gifts, not the amount to pay")
        << "I2" << "凉拌黄瓜" << "186.00" << "18.00" << "168.00" << "389.00";
    // Deleting ordered I1 of 168 leaves consumption 48, all of it gifts, and an amount to pay of
    // 0. Close becomes 0 + 211 + 10 = 221.
    QTest::newRow("an ordered item lowers the amount to pay") << "I1" << "清蒸鲈鱼" << "48.00" << "48.00" << "0.00"
                                                             << "221.00";
}

void TestHisaccount::itemDeletionRecomputesAccountAndCheckout() {
    QFETCH(QString, item);
    QFETCH(QString, name);
    QFETCH(QString, conmoney);
    QFETCH(QString, premoney);
    QFETCH(QString, paymoney);
    QFETCH(QString, close);
    seedCheckout();
    openOn(QStringLiteral("SY0001"));
    // With the default rights WQMH, the title double-click reveals the item-delete button.
    doubleClick(w->lblTitle);
    QVERIFY(w->SpeedButton7->isVisible());
    QVERIFY(w->cds_so_consume->locate(QStringLiteral("pk_consume"), item));
    // The first confirmation is answered No: the question is shown and all five items remain.
    ui->answer(MbNo);
    click(w->SpeedButton7);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认删除该项目吗？")});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("询问"));
    QCOMPARE(db("select count(*) from so_consume_his"), QStringLiteral("5"));
    ui->clear();
    // After the recorder is cleared, the second click's confirmation goes through and the item is
    // deleted.
    click(w->SpeedButton7);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认删除该项目吗？")});
    QCOMPARE(db(QStringLiteral("select count(*) from so_consume_his where pk_consume='%1'").arg(item)), QStringLiteral("0"));
    // AC1's totals are recomputed from its remaining items.
    QCOMPARE(amount("conmoney", "so_consume_account_his", "pk_consume_account='AC1'"), conmoney);
    QCOMPARE(amount("premoney", "so_consume_account_his", "pk_consume_account='AC1'"), premoney);
    QCOMPARE(amount("paymoney", "so_consume_account_his", "pk_consume_account='AC1'"), paymoney);
    // The other account keeps its totals; the checkout's totals are those shown.
    QCOMPARE(amount("paymoney", "so_consume_account_his", "pk_consume_account='AC2'"), QStringLiteral("211.00"));
    QCOMPARE(amount("othmoney", "so_consume_account_his", "pk_consume_account='AC2'"), QStringLiteral("20.00"));
    // Close is AC1's amount to pay plus AC2's 211 plus the 10 tax.
    QCOMPARE(amount("accmoney", "so_shopping", "pk_cash='CA1'"), close);
    QCOMPARE(amount("conmoney", "so_shopping", "pk_cash='CA1'"), w->edtconmoney->text());
    QCOMPARE(amount("premoney", "so_shopping", "pk_cash='CA1'"), w->edtpremoney->text());
    // The mantissa is written back unchanged as -0.50.
    QCOMPARE(amount("dismant", "so_shopping", "pk_cash='CA1'"), QStringLiteral("-0.50"));
    QCOMPARE(w->edtclose->text(), close);
    // The item grid is reloaded and shows four rows.
    QCOMPARE(w->cds_so_consume->recordCount(), 4);
    // The memo carries the checkout number, the item's name and its amount.
    QVERIFY(logMemos("明细调整").startsWith(QStringLiteral("SY0001:删除明细项目[") + name + QStringLiteral("],金额为")));
    ui->clear();
    w->close();
    // If close stays 389, the payment lines still balance and the window closes silently. At 221
    // against payments of 389, the warning refuses to close and the window stays open.
    if (close == QLatin1String("389.00")) {
        QVERIFY(!w->isVisible());
        QVERIFY(ui->boxes.isEmpty());
    } else {
        QVERIFY(w->isVisible());
        QCOMPARE(boxTexts(), QStringList{kUnbalanced});
        QCOMPARE(ui->boxes[0].caption, QStringLiteral("警告"));
        QCOMPARE(ui->boxes[0].icon, MsgIcon::Warning);
    }
}

void TestHisaccount::longAccountListRecomputedStatementByStatement_data() {
    QTest::addColumn<int>("extraAccounts");
    QTest::newRow("a short list: each account's statements in one text") << 0;
    // AccountList length decides the path: under 500 characters, each account's statements go in
    // one text; from 500 up, one statement is sent at a time.
    QTest::newRow("a list of 500 characters or more: one statement at a time") << 30;
}

void TestHisaccount::longAccountListRecomputedStatementByStatement() {
    QFETCH(int, extraAccounts);
    seedCheckout();
    // Accounts without items whose stored totals are stale: the recompute sets them to zero.
    for (int i = 1; i <= extraAccounts; ++i)
        sql(QStringLiteral("insert into so_consume_account_his (pk_consume_account,pk_corp,pk_cash,conmoney,premoney,"
                           "paymoney) values ('ACCOUNT-OF-TABLE-%1','0001','CA1',5,5,0)")
                .arg(i, 3, 10, QLatin1Char('0')));
    openOn(QStringLiteral("SY0001"));
    QCOMPARE(int(w->accountKeys().size()), 2 + extraAccounts);
    QCOMPARE(w->accountList().size() >= 500, extraAccounts > 0);
    doubleClick(w->lblTitle);
    // I3 is the gift of beer worth 18. AC1 drops to consumption 198 and gifts 30 and still pays
    // 168.
    QVERIFY(w->cds_so_consume->locate(QStringLiteral("pk_consume"), QStringLiteral("I3")));
    click(w->SpeedButton7);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认删除该项目吗？")});
    QCOMPARE(amount("conmoney", "so_consume_account_his", "pk_consume_account='AC1'"), QStringLiteral("198.00"));
    QCOMPARE(amount("premoney", "so_consume_account_his", "pk_consume_account='AC1'"), QStringLiteral("30.00"));
    QCOMPARE(amount("paymoney", "so_consume_account_his", "pk_consume_account='AC1'"), QStringLiteral("168.00"));
    // The extra accounts have no items, so the recompute overwrites their stored 5, 5, 0 with
    // zeros.
    QCOMPARE(db("select count(*) from so_consume_account_his where pk_consume_account like 'ACCOUNT-OF-TABLE-%' and "
                "(conmoney<>0 or premoney<>0 or paymoney<>0)"),
             QStringLiteral("0"));
    // Consumption 198 + 96 = 294. Close stays 389 because no amount to pay changed.
    QCOMPARE(w->edtconmoney->text(), QStringLiteral("294.00"));
    QCOMPARE(amount("conmoney", "so_shopping", "pk_cash='CA1'"), QStringLiteral("294.00"));
    QCOMPARE(amount("accmoney", "so_shopping", "pk_cash='CA1'"), QStringLiteral("389.00"));
    QCOMPARE(w->edtclose->text(), QStringLiteral("389.00"));
}

void TestHisaccount::otherAmountRoundedOnScreenIsSharedExactly() {
    // AC2's other amount has four decimals; the panel shows it rounded to 20.01, and settling
    // after a deletion shares the difference of 0.005 over the two accounts exactly.
    seedCheckout();
    // Close becomes 168 + 211.005 + 10 = 389.005, shown as 389.01.
    sql("update so_consume_account_his set othmoney=20.005, paymoney=211.005 where pk_consume_account='AC2'");
    sql("update so_shopping_b set money=89.01 where pk_cash_b='P2'");
    // Payment lines sum to 300 + 89.01 + 10 = 399.01, and deleting P3 leaves 389.01.
    sql("insert into so_shopping_b (pk_cash_b,pk_cash,paymentcode,money) values ('P3','CA1','02',10)");
    openOn(QStringLiteral("SY0001"));
    QCOMPARE(w->edtothmoney->text(), QStringLiteral("20.01"));
    QCOMPARE(w->edtclose->text(), QStringLiteral("389.01"));
    QVERIFY(w->cds_cashtype->locate(QStringLiteral("pk_cash_b"), QStringLiteral("P3")));
    click(w->SpeedButton6);
    // Reads four decimals through printf so that shares below the shown cent are visible.
    const auto four = [this](const char* column, const char* key) {
        return db(QStringLiteral("select printf('%.4f', %1) from so_consume_account_his where pk_consume_account='%2'")
                      .arg(QLatin1String(column), QLatin1String(key)));
    };
    // The difference 389.01 - 389.005 = 0.005 is split over two accounts. Each adds 0.0025 to its
    // other amount and its amount to pay.
    QCOMPARE(four("othmoney", "AC1"), QStringLiteral("0.0025"));
    QCOMPARE(four("othmoney", "AC2"), QStringLiteral("20.0075"));
    QCOMPARE(four("paymoney", "AC1"), QStringLiteral("168.0025"));
    QCOMPARE(four("paymoney", "AC2"), QStringLiteral("211.0075"));
    // The checkout then stores 389.0100, and an other amount of 0.0025 + 20.0075 = 20.0100.
    QCOMPARE(db("select printf('%.4f', accmoney) from so_shopping where pk_cash='CA1'"), QStringLiteral("389.0100"));
    QCOMPARE(db("select printf('%.4f', othmoney) from so_shopping where pk_cash='CA1'"), QStringLiteral("20.0100"));
    QCOMPARE(w->LabelJZ->text(), QStringLiteral("389.01"));
    QCOMPARE(w->edtclose->text(), QStringLiteral("389.01"));
    ui->clear();
    // Shown close and LabelJZ are both 389.01, so the window closes without a box.
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(ui->boxes.isEmpty());
}

void TestHisaccount::itemDeleteShownByTitleDoubleClickForWqmhOnly_data() {
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("shown");
    // Only the exact text WQMH reveals the button. Lists of single rights and the lower-case form
    // do not.
    QTest::newRow("every right") << "WQMH" << true;
    QTest::newRow("single rights") << "&70300505&70300510&" << false;
    QTest::newRow("every right in lower case") << "wqmh" << false;
}

void TestHisaccount::itemDeleteShownByTitleDoubleClickForWqmhOnly() {
    QFETCH(QString, rights);
    QFETCH(bool, shown);
    seedCheckout();
    sysInfo().RightList = rights;
    openOn(QStringLiteral("SY0001"));
    // The button is hidden on opening whatever the rights.
    QVERIFY(!w->SpeedButton7->isVisible());
    // The title image and the title label each react to a double-click.
    doubleClick(w->imgTitle);
    QCOMPARE(w->SpeedButton7->isVisible(), shown);
    doubleClick(w->lblTitle);
    QCOMPARE(w->SpeedButton7->isVisible(), shown);
}

void TestHisaccount::paymentDeletionRefusesCloseUntilCorrected() {
    seedCheckout();
    openOn(QStringLiteral("SY0001"));
    // Line P2 is the cash payment of 89.
    QVERIFY(w->cds_cashtype->locate(QStringLiteral("pk_cash_b"), QStringLiteral("P2")));
    click(w->SpeedButton6);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认删除该付款方式吗？")});
    QCOMPARE(db("select count(*) from so_shopping_b"), QStringLiteral("1"));
    // LabelJZ follows the payment lines and drops to 300. Close and the checkout's stored close
    // stay 389.
    QCOMPARE(w->LabelJZ->text(), QStringLiteral("300.00"));
    QCOMPARE(w->edtclose->text(), QStringLiteral("389.00"));
    QCOMPARE(amount("accmoney", "so_shopping", "pk_cash='CA1'"), QStringLiteral("389.00"));
    // This memo shows the amount as stored, 89, without decimals.
    QCOMPARE(logMemos("付款方式调整"), QStringLiteral("SY0001:删除付款方式[现金],金额为89"));
    ui->clear();
    // Close is refused while 300 stands against 389, so no exit is logged.
    w->close();
    QVERIFY(w->isVisible());
    QCOMPARE(boxTexts(), QStringList{kUnbalanced});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("警告"));
    QCOMPARE(logMemos("退出"), QString());

    // Correcting the remaining line: the amount that balances is proposed.
    ui->clear();
    QVERIFY(w->cds_cashtype->locate(QStringLiteral("pk_cash_b"), QStringLiteral("P1")));
    QString proposed;
    answerAmount(QStringLiteral("389"), &proposed);
    click(w->SpeedButton8);
    // The proposal 389.00 is the amount that makes the lines sum to the close amount 389.
    QCOMPARE(proposed, QStringLiteral("389.00"));
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(amount("money", "so_shopping_b", "pk_cash_b='P1'"), QStringLiteral("389.00"));
    QCOMPARE(w->LabelJZ->text(), QStringLiteral("389.00"));
    // The change memo gives both the old and new amount with two decimals.
    QVERIFY(logMemos("付款方式调整").endsWith(QStringLiteral("|SY0001:修改付款方式[挂账],金额由300.00改为389.00")));
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(ui->boxes.isEmpty());
    // Now balanced, the window closes and only then logs its exit.
    QCOMPARE(logMemos("退出"), QStringLiteral("退出历史账单调整"));
}

void TestHisaccount::addedPaymentLineBalancesTheCheckout() {
    seedCheckout();
    openOn(QStringLiteral("SY0001"));
    QVERIFY(w->cds_cashtype->locate(QStringLiteral("pk_cash_b"), QStringLiteral("P2")));
    click(w->SpeedButton6);
    ui->clear();
    // The lookup is answered first with code 02, then the amount dialog. The window proposes
    // 89.00, the gap between 389 and the remaining 300.
    chooseLookupRow(QStringLiteral("paymentcode"), QStringLiteral("02"));
    QString proposed;
    answerAmount(QStringLiteral("89.00"), &proposed);
    click(w->SpeedButton9);
    QCOMPARE(proposed, QStringLiteral("89.00"));
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(db("select count(*) from so_shopping_b where pk_cash='CA1' and paymentcode='02' and money=89"),
             QStringLiteral("1"));
    QCOMPARE(w->LabelJZ->text(), QStringLiteral("389.00"));
    // The payment grid is reloaded with P1 and the new line.
    QCOMPARE(w->cds_cashtype->recordCount(), 2);
    QVERIFY(logMemos("付款方式调整").endsWith(QStringLiteral("|SY0001:增加付款方式[银行卡],金额为89.00")));
    w->close();
    QVERIFY(!w->isVisible());
}

void TestHisaccount::amountThatIsNoNumberChangesNothing() {
    seedCheckout();
    openOn(QStringLiteral("SY0001"));
    QVERIFY(w->cds_cashtype->locate(QStringLiteral("pk_cash_b"), QStringLiteral("P1")));
    // The text 3OO uses letter O's, so it is not a number.
    answerAmount(QStringLiteral("3OO"));
    click(w->SpeedButton8);
    // The error box appears, and the amount and the log stay as they were.
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("请输入正确的金额！")});
    QCOMPARE(amount("money", "so_shopping_b", "pk_cash_b='P1'"), QStringLiteral("300.00"));
    QCOMPARE(logMemos("付款方式调整"), QString());
    // The amount dialog cancelled: nothing either.
    ui->clear();
    // A rejected amount dialog shows no box and changes nothing.
    ui->onDialog([](QDialog*) { return int(QDialog::Rejected); });
    click(w->SpeedButton8);
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(amount("money", "so_shopping_b", "pk_cash_b='P1'"), QStringLiteral("300.00"));
}

void TestHisaccount::guestChangeWritesAccountsAndCheckout() {
    seedCheckout();
    openOn(QStringLiteral("SY0001"));
    QString title;
    // The handler records the dialog title, then picks guest G3 by the column 宾客主键.
    ui->onDialog([&title](QDialog* d) {
        auto* g = qobject_cast<Tfrm_GGCZ*>(d);
        title = d->windowTitle();
        if (!g || !g->DataSet()->locate(QStringLiteral("宾客主键"), QStringLiteral("G3"))) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return d->result();
    });
    doubleClick(w->edtguestname);
    QVERIFY(title.contains(QStringLiteral("宾客参照")));
    QVERIFY2(ui->boxes.isEmpty(), qPrintable(boxTexts().join('|')));
    // The name contains an apostrophe. It is written to both accounts and to the checkout.
    QCOMPARE(w->edtguestname->text(), QStringLiteral("D'Arcy 周"));
    QCOMPARE(db("select count(*) from so_consume_account_his where pk_guest='G3' and guestname='D''Arcy 周'"),
             QStringLiteral("2"));
    QCOMPARE(db("select guestname from so_shopping where pk_cash='CA1'"), QStringLiteral("D'Arcy 周"));
}

void TestHisaccount::staffChangeWritesItsColumn_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("caption");
    QTest::newRow("salesperson") << "edtsalename" << "pk_record_sale" << "营销员参照";
    QTest::newRow("waiter") << "Editwaiter" << "pk_record_waiter" << "服务员参照";
}

void TestHisaccount::staffChangeWritesItsColumn() {
    QFETCH(QString, box);
    QFETCH(QString, column);
    QFETCH(QString, caption);
    seedCheckout();
    openOn(QStringLiteral("SY0001"));
    QString title;
    ui->onDialog([&title](QDialog* d) {
        auto* g = qobject_cast<Tfrm_GGCZ*>(d);
        title = d->windowTitle();
        // Picks staff E3 by the column 职员主键, whose name contains an apostrophe.
        if (!g || !g->DataSet()->locate(QStringLiteral("职员主键"), QStringLiteral("E3"))) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return d->result();
    });
    auto* edit = w->findChild<QLineEdit*>(box);
    doubleClick(edit);
    QVERIFY(title.contains(caption));
    QCOMPARE(edit->text(), QStringLiteral("赵'强"));
    // Both accounts receive E3 in the chosen column.
    QCOMPARE(db(QStringLiteral("select count(*) from so_consume_account_his where %1='E3'").arg(column)),
             QStringLiteral("2"));
    // The other staff column is untouched.
    const QString other = column == QLatin1String("pk_record_sale") ? QStringLiteral("pk_record_waiter")
                                                                    : QStringLiteral("pk_record_sale");
    QCOMPARE(db(QStringLiteral("select %1 from so_consume_account_his where pk_consume_account='AC1'").arg(other)),
             other == QLatin1String("pk_record_sale") ? QStringLiteral("E1") : QStringLiteral("E2"));
}

void TestHisaccount::lookupClosedWithoutChoiceChangesNothing() {
    seedCheckout();
    openOn(QStringLiteral("SY0001"));
    // No handler is set, so each lookup is closed without a choice.
    doubleClick(w->edtguestname);  // no handler: the lookup is closed without a choice
    doubleClick(w->Editwaiter);
    QCOMPARE(ui->dialogsShown, 2);
    QCOMPARE(w->edtguestname->text(), QStringLiteral("刘德明,孙志强"));
    QCOMPARE(w->Editwaiter->text(), QStringLiteral("王芳"));
    // Both accounts still hold guests G1 and G2 and waiters E2 and E1.
    QCOMPARE(db("select count(*) from so_consume_account_his where pk_guest in ('G1','G2') and pk_record_waiter in "
                "('E1','E2')"),
             QStringLiteral("2"));
}

void TestHisaccount::failureHalfwayThroughDeletionLeavesNothingChanged() {
    seedCheckout();
    openOn(QStringLiteral("SY0001"));
    // The checkout's totals, written last, are refused.
    srv->direct()->execute(QStringLiteral("create trigger refuse_totals before update on so_shopping begin "
                                          "select raise(abort, '磁盘已满'); end"));
    doubleClick(w->lblTitle);
    QVERIFY(w->cds_so_consume->locate(QStringLiteral("pk_consume"), QStringLiteral("I1")));
    click(w->SpeedButton7);
    // The confirmation comes first, then an error box carrying the server's message.
    QCOMPARE(boxTexts().size(), 2);
    QCOMPARE(boxTexts()[0], QStringLiteral("确认删除该项目吗？"));
    QVERIFY2(boxTexts()[1].contains(QStringLiteral("磁盘已满")), qPrintable(boxTexts()[1]));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    // All five items remain and the account totals keep their seed values. The item deletion and
    // the account updates made before the refused write are undone with it.
    QCOMPARE(db("select count(*) from so_consume_his"), QStringLiteral("5"));
    QCOMPARE(amount("conmoney", "so_consume_account_his", "pk_consume_account='AC1'"), QStringLiteral("216.00"));
    QCOMPARE(amount("paymoney", "so_consume_account_his", "pk_consume_account='AC1'"), QStringLiteral("168.00"));
    QCOMPARE(amount("othmoney", "so_consume_account_his", "pk_consume_account='AC2'"), QStringLiteral("20.00"));
    QCOMPARE(logMemos("明细调整"), QString());
    // The window shows what the database holds.
    QCOMPARE(w->cds_so_consume->recordCount(), 5);
    QCOMPARE(w->edtclose->text(), QStringLiteral("389.00"));
    QCOMPARE(w->edtconmoney->text(), QStringLiteral("312.00"));

    // A payment line deletion fails the same way and keeps its line.
    ui->clear();
    QVERIFY(w->cds_cashtype->locate(QStringLiteral("pk_cash_b"), QStringLiteral("P2")));
    // The payment deletion also ends in two boxes, and its line is kept.
    click(w->SpeedButton6);
    QCOMPARE(boxTexts().size(), 2);
    QCOMPARE(db("select count(*) from so_shopping_b"), QStringLiteral("2"));
    QCOMPARE(w->LabelJZ->text(), QStringLiteral("389.00"));
    // Still 389 against 389, so the window closes.
    w->close();
    QVERIFY(!w->isVisible());
}

void TestHisaccount::demoReceivableOpensItsCheckout() {
    // The demo company: a receivable generated from a checkout opens it, balanced; one whose
    // number matches no checkout opens the empty window.
    stopSession();
    srv = std::make_unique<TestServer>(true);
    client = srv->connect();
    logIn(QStringLiteral("演示用户"), QString());
    // Source number of receivable 0001AR05, expected to be a checkout number starting with SY.
    const QString number = scalar(QStringLiteral("select recpcode from pr_ar_ar where pk_ar_ar='0001AR05'")).toString();
    QVERIFY(number.startsWith(QStringLiteral("SY")));
    bool checked = false;
    QString shownNumber, shownGuests, shownClose, shownPaid;
    int accounts = 0, paymentLines = 0;
    // OpenConsumptionDetail shows the window as a dialog. The handler reads the screen, closes it
    // and rejects.
    ui->onDialog([&](QDialog* d) {
        auto* detail = qobject_cast<TFrm_hisaccount*>(d);
        if (!detail) return int(QDialog::Rejected);
        // The resize fixes the size of the optional screenshot taken below.
        detail->resize(1100, 720);
        shownNumber = detail->edtcashnum->text();
        accounts = int(detail->accountKeys().size());
        shownGuests = detail->edtguestname->text();
        shownClose = detail->edtclose->text();
        shownPaid = detail->LabelJZ->text();
        paymentLines = detail->cds_cashtype->recordCount();
        // A screenshot is saved only when ARAP_SCREENSHOT_DIR is set.
        const QString shots = qEnvironmentVariable("ARAP_SCREENSHOT_DIR");
        if (!shots.isEmpty()) detail->grab().save(QDir(shots).filePath(QStringLiteral("consumption-detail.png")));
        checked = true;
        detail->close();
        return int(QDialog::Rejected);
    });
    OpenConsumptionDetail(nullptr, number);
    QVERIFY(checked);
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(shownNumber, number);
    QCOMPARE(accounts, 2);
    QCOMPARE(shownGuests, QStringLiteral("刘德明,孙志强"));
    // The demo checkout is balanced: close equals the payment lines' sum.
    QCOMPARE(shownClose, shownPaid);
    QVERIFY(paymentLines >= 2);

    // A company 0001 receivable of business code SO whose source number matches no checkout.
    const QString none = scalar(QStringLiteral("select recpcode from pr_ar_ar where pk_corp='0001' and bizcode='SO' and "
                                               "recpcode not in (select cashnum from so_shopping)"))
                             .toString();
    QVERIFY(!none.isEmpty());
    checked = false;
    // The key starts as ?, so an empty value afterwards proves the handler ran and read an empty
    // key.
    QString emptyKey = QStringLiteral("?");
    ui->onDialog([&](QDialog* d) {
        auto* detail = qobject_cast<TFrm_hisaccount*>(d);
        if (!detail) return int(QDialog::Rejected);
        emptyKey = detail->cashKey();
        shownClose = detail->edtclose->text();
        checked = true;
        detail->close();
        return int(QDialog::Rejected);
    });
    OpenConsumptionDetail(nullptr, none);
    QVERIFY(checked);
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(emptyKey.isEmpty());
    QCOMPARE(shownClose, QStringLiteral("0.00"));
}

QTEST_MAIN(TestHisaccount)
#include "tst_hisaccount.moc"
