// The statements of the receipt and payment windows, made from a voucher held as a value: each
// statement exactly, for both windows' configurations, with texts that carry quotes and place
// holders, and amounts with fractions of a cent and signs.

#include "client/ledger/SettlementStatements.h"

#include <QtTest>

using namespace arap;
using namespace arap::client;

namespace {

// The receipt window's configuration leaves unauditDetailCondition unset, so its un-audit deletes
// every detail row of the voucher, with nothing appended after the key (see the receipt un-audit
// row below).
SettlementConfig receipts() {
    SettlementConfig c;
    c.voucherTable = QStringLiteral("pr_ar_gathering");
    c.settleTable = QStringLiteral("pr_gather_ar");
    c.settleKey = QStringLiteral("pk_ar_ar");
    c.ledgerTable = QStringLiteral("pr_ar_ar");
    c.detailTable = QStringLiteral("pr_ar_ardetail");
    // The type code is what the insert writes into vccptypecode ('R5' here, 'R6' for payments);
    // the voucher number is written unchanged in both windows.
    c.voucherTypeCode = QStringLiteral("R5");
    return c;
}

// The payment window: its own tables, and an un-audit that removes only its own detail rows.
SettlementConfig payments() {
    SettlementConfig c;
    c.voucherTable = QStringLiteral("pr_ap_gathering");
    c.settleTable = QStringLiteral("pr_gather_ap");
    c.settleKey = QStringLiteral("pk_ap_ap");
    c.ledgerTable = QStringLiteral("pr_ap_ap");
    c.detailTable = QStringLiteral("pr_ap_apdetail");
    c.voucherTypeCode = QStringLiteral("R6");
    // The condition is appended verbatim after the key test, leading space and "and" included, so
    // it must be a complete SQL fragment.
    c.unauditDetailCondition = QStringLiteral(" and recptypecode='R6'");
    return c;
}

// Every text field of the sample carries a single quote, so each expected statement shows it
// doubled. The empty dept becomes '' in both insert and update. The amount keeps all four
// decimals.
SettlementVoucher sample() {
    SettlementVoucher v;
    v.key = QStringLiteral("G1");
    v.corp = QStringLiteral("0001");
    v.number = QStringLiteral("R5'01");
    v.partner = QStringLiteral("VC1");
    v.dept = QString();  // none chosen
    v.employee = QStringLiteral("E1");
    v.date = QDate(2026, 12, 1);
    v.amount = Money::parse(QStringLiteral("12.3456"));
    v.payment = QStringLiteral("01");
    v.factNumber = QStringLiteral("P'1 %1");  // a place holder typed into a text stays text
    v.maker = QStringLiteral("O'Hara");
    v.madeOn = QDate(2026, 12, 2);
    // The doubled quotes keep "--" inside a string literal; the exactness test swaps these remarks
    // out because its "--" check would otherwise match them.
    v.remarks = QStringLiteral("it's '; --");
    return v;
}

const QString kKey = QStringLiteral("K'9");  // a key never holds a quote; quoted all the same

// A grid row settling the bill kKey by `amount`; its business code carries a quote and a place holder.
SettlementLine line(const Money& amount) {
    SettlementLine l;
    l.key = kKey;
    // The business code goes into bizcode for receipt rows only. Its "%2" must survive as text,
    // even where an expected string is filled with .arg(literal).
    l.extra = QStringLiteral("B'Z %2");
    l.code = QStringLiteral("R5-01");
    l.amount = amount;
    return l;
}

}  // namespace

// Builds statements as plain strings and compares them; no window or database is involved.
class TestSettlementStatements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statements_data();
    void statements();
    void amountsGoInExactly_data();
    void amountsGoInExactly();
};

// Each row picks a window, a kind that statements() maps to one or more builder calls, and the
// exact statements expected, compared as an ordered list.
void TestSettlementStatements::statements_data() {
    QTest::addColumn<bool>("receipt");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    // Status goes in as the quoted text '0', the amount as an unquoted number, and dates as
    // yyyy-MM-dd.
    QTest::newRow("receipt insert, not audited, amount unquoted")
        << true << "insert"
        << QStringList{QStringLiteral(
               "insert into pr_ar_gathering (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,pk_dept,pk_employee,"
               "recpdate,mny,pk_payment,factrecpcode,operator,operatordate,status,remarks) values('G1','0001',"
               "'R5''01','R5','VC1','','E1','2026-12-01',12.3456,'01','P''1 %1','O''Hara','2026-12-02','0',"
               "'it''s ''; --')")};
    QTest::newRow("payment insert of its own type")
        << false << "insert"
        << QStringList{QStringLiteral(
               "insert into pr_ap_gathering (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,pk_dept,pk_employee,"
               "recpdate,mny,pk_payment,factrecpcode,operator,operatordate,status,remarks) values('G1','0001',"
               "'R5''01','R6','VC1','','E1','2026-12-01',12.3456,'01','P''1 %1','O''Hara','2026-12-02','0',"
               "'it''s ''; --')")};
    // The update rewrites neither mny, pk_vc nor recpdate, so a saved receipt's amount, partner
    // and date stay as first stored.
    QTest::newRow("receipt update leaves amount and partner")
        << true << "update"
        << QStringList{QStringLiteral("update pr_ar_gathering set recpcode='R5''01',pk_dept='',pk_employee='E1',"
                                      "pk_payment='01',FACTRECPCODE='P''1 %1',remarks='it''s ''; --' "
                                      "where pk_gathering='G1'")};
    QTest::newRow("payment update")
        << false << "update"
        << QStringList{QStringLiteral("update pr_ap_gathering set recpcode='R5''01',pk_dept='',pk_employee='E1',"
                                      "pk_payment='01',FACTRECPCODE='P''1 %1',remarks='it''s ''; --' "
                                      "where pk_gathering='G1'")};
    // Delete is written without "from". The voucher row goes first, then its settlement rows, both
    // keyed by pk_gathering.
    QTest::newRow("receipt delete, then its settlements")
        << true << "delete"
        << QStringList{QStringLiteral("delete pr_ar_gathering where pk_gathering='K''9'"),
                       QStringLiteral("delete pr_gather_ar where pk_gathering='K''9'")};
    QTest::newRow("payment delete")
        << false << "delete"
        << QStringList{QStringLiteral("delete pr_ap_gathering where pk_gathering='K''9'"),
                       QStringLiteral("delete pr_gather_ap where pk_gathering='K''9'")};
    // Only the settlement-lines query uses settleKey. The open-balances query names pk_ar_ar in
    // both windows, and lists the keys in the order given.
    QTest::newRow("receipt reads")
        << true << "reads"
        << QStringList{QStringLiteral("select 1 from pr_ar_gathering where pk_gathering='K''9' and status=2"),
                       QStringLiteral("select isnull(status,0) from pr_ar_gathering where pk_gathering='K''9'"),
                       QStringLiteral("Select 1 from pr_ar_gathering where pk_corp='0001' and recpcode='R5''01'"),
                       QStringLiteral("select pk_ar_ar,mny from pr_gather_ar where pk_gathering='K''9'"),
                       QStringLiteral("select pk_ar_ar,isnull(status,0) status,isnull(mny,0) mny,isnull(balamny,0) "
                                      "balamny,isnull(discount,0) discount from pr_ar_ar where pk_ar_ar in "
                                      "('K''9','K2')")};
    QTest::newRow("payment reads its settlements by the payable's key")
        << false << "reads"
        << QStringList{QStringLiteral("select 1 from pr_ap_gathering where pk_gathering='K''9' and status=2"),
                       QStringLiteral("select isnull(status,0) from pr_ap_gathering where pk_gathering='K''9'"),
                       QStringLiteral("Select 1 from pr_ap_gathering where pk_corp='0001' and recpcode='R5''01'"),
                       QStringLiteral("select pk_ap_ap,mny from pr_gather_ap where pk_gathering='K''9'"),
                       QStringLiteral("select pk_ar_ar,isnull(status,0) status,isnull(mny,0) mny,isnull(balamny,0) "
                                      "balamny,isnull(discount,0) discount from pr_ap_ap where pk_ar_ar in "
                                      "('K''9','K2')")};
    QTest::newRow("receipt settlement row keeps the business code and the receipt's date")
        << true << "settle"
        << QStringList{QStringLiteral("insert into pr_gather_ar (bizcode,recpdate,pk_gathering,pk_ar_ar,mny,id) "
                                      "values('B''Z %2','2026-12-01','G1','K''9',0.125,newid())")};
    QTest::newRow("payment settlement row by the payable's key")
        << false << "settle"
        << QStringList{QStringLiteral("insert into pr_gather_ap (pk_gathering,pk_ap_ap,mny,id) "
                                      "values('G1','K''9',0.125,newid())")};
    // Procedure name, key and auditor are passed through. The date argument and the full timestamp
    // both come from the one QDateTime, so they cannot straddle midnight.
    QTest::newRow("receipt audit by a name with a quote, at one server instant")
        << true << "audit"
        << QStringList{QStringLiteral("declare @tmp varchar(200) exec bs_pr_R5_check 'K''9', 'O''Hara', '2026-12-13', "
                                      "'2026-12-13 09:05:07', @tmp output  select @tmp")};
    QTest::newRow("receipt un-audit clears the voucher, then its detail rows")
        << true << "unaudit"
        << QStringList{QStringLiteral("update pr_ar_gathering set Status=0,Auditor=null,auditorDate=null "
                                      "where pk_gathering='K''9'"),
                       QStringLiteral("delete from pr_ar_ardetail where pk_recp='K''9'")};
    QTest::newRow("payment un-audit removes only its own detail rows")
        << false << "unaudit"
        << QStringList{QStringLiteral("update pr_ap_gathering set Status=0,Auditor=null,auditorDate=null "
                                      "where pk_gathering='K''9'"),
                       QStringLiteral("delete from pr_ap_apdetail where pk_recp='K''9' and recptypecode='R6'")};
    // One discount value is written to the bill and to every detail row of that bill, keyed by
    // pk_recp.
    QTest::newRow("receipt discount on the bill and its detail rows")
        << true << "discount"
        << QStringList{QStringLiteral("update pr_ar_ar set discount=0.125 where pk_ar_ar='K''9'"),
                       QStringLiteral("update pr_ar_ardetail set discount=0.125 where pk_recp='K''9'")};
    QTest::newRow("payment discount")
        << false << "discount"
        << QStringList{QStringLiteral("update pr_ap_ap set discount=0.125 where pk_ar_ar='K''9'"),
                       QStringLiteral("update pr_ap_apdetail set discount=0.125 where pk_recp='K''9'")};
}

// The configuration is the only input that differs between the window pairs; each kind appends its
// statements in the order the expected list gives them.
void TestSettlementStatements::statements() {
    QFETCH(bool, receipt);
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    const SettlementConfig c = receipt ? receipts() : payments();
    QStringList got;
    if (kind == QLatin1String("insert")) {
        got << settlementInsertStatement(c, sample());
    } else if (kind == QLatin1String("update")) {
        got << settlementUpdateStatement(c, sample());
    } else if (kind == QLatin1String("delete")) {
        // The delete builders take the voucher key directly; kKey stands in for it here.
        got << settlementDeleteStatement(c, kKey) << settlementLinesDeleteStatement(c, kKey);
    } else if (kind == QLatin1String("reads")) {
        got << settlementAuditedQuery(c, kKey) << settlementStatusQuery(c, kKey)
            << settlementNumberQuery(c, QStringLiteral("0001"), sample().number) << settlementLinesQuery(c, kKey)
            << openBalancesQuery(c, {kKey, QStringLiteral("K2")});
    } else if (kind == QLatin1String("settle")) {
        // The receipt builder also takes the receipt's date for recpdate; the payment builder has
        // no date and no bizcode.
        got << (receipt ? receiptSettlementStatement(sample().key, sample().date, line(Money::parse(QStringLiteral("0.125"))))
                        : paymentSettlementStatement(sample().key, line(Money::parse(QStringLiteral("0.125")))));
    } else if (kind == QLatin1String("audit")) {
        got << settlementAuditStatement(QStringLiteral("bs_pr_R5_check"), kKey, QStringLiteral("O'Hara"),
                                        QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)));
    } else if (kind == QLatin1String("unaudit")) {
        got = settlementUnAuditStatements(c, kKey);
    } else if (kind == QLatin1String("discount")) {
        got = settlementDiscountStatements(c, kKey, Money::parse(QStringLiteral("0.125")));
    }
    QCOMPARE(got, expected);
}

// The amounts a settlement moves go in exactly as Money holds them: four decimals, no rounding to
// the cent, and a negative amount in parentheses after a sign so no "--" starts a comment.
void TestSettlementStatements::amountsGoInExactly_data() {
    // The literal is Money's shortest exact text: trailing zeros and a bare point are dropped. For
    // example, "12.3450" gives "12.345" and "120.00" gives "120".
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("literal");
    QTest::newRow("a ten-thousandth") << "0.0001" << "0.0001";
    QTest::newRow("a sub-cent balance") << "12.3450" << "12.345";
    QTest::newRow("a whole amount") << "120.00" << "120";
    QTest::newRow("a credit") << "-0.0005" << "-0.0005";
    QTest::newRow("a large credit") << "-123456789.1234" << "-123456789.1234";
    QTest::newRow("a large amount") << "987654321012.3456" << "987654321012.3456";
}

// One parsed amount is pushed through every builder that writes an amount, and the output is
// checked against a template with that literal filled in.
void TestSettlementStatements::amountsGoInExactly() {
    QFETCH(QString, amount);
    QFETCH(QString, literal);
    bool ok = false;
    const Money m = Money::parse(amount, &ok);
    QVERIFY(ok);
    const SettlementConfig r = receipts();
    const SettlementConfig p = payments();
    // Settling adds the amount in parentheses to the running columns and sets the *one columns to
    // it bare. For -0.0005 that is "+(-0.0005)" and "=-0.0005", neither of which forms "--".
    QCOMPARE(settledBillStatement(r, kKey, m),
             QStringLiteral("update pr_ar_ar set balamny=isnull(balamny,0)+(%1),gatheringmny=isnull(gatheringmny,0)+"
                            "(%1),balamnyone=%1,gatheringmnyone=%1 where pk_ar_ar='K''9'")
                 .arg(literal));
    // Unsettling subtracts, so parentheses are what keep a negative amount from producing "-"
    // followed by "-". The *one columns are reset to 0.
    QCOMPARE(unsettledBillStatement(p, kKey, m),
             QStringLiteral("update pr_ap_ap set balamny=isnull(balamny,0)-(%1),gatheringmny=isnull(gatheringmny,0)-"
                            "(%1),balamnyone=0,gatheringmnyone=0 where pk_ar_ar='K''9'")
                 .arg(literal));
    // The detail table is keyed by pk_recp, the bill's key, not by pk_ar_ar.
    QCOMPARE(detailSettledStatement(r, kKey, m),
             QStringLiteral("update pr_ar_ardetail set balamny=isnull(balamny,0)+(%1) where pk_recp='K''9'").arg(literal));
    QCOMPARE(detailUnsettledStatement(p, kKey, m),
             QStringLiteral("update pr_ap_apdetail set balamny=isnull(balamny,0)-(%1) where pk_recp='K''9'").arg(literal));
    // QString::arg replaces only the lowest-numbered place holder, %1, so the business code's "%2"
    // stays in the expected text.
    QCOMPARE(receiptSettlementStatement(QStringLiteral("G1"), QDate(2026, 12, 1), line(m)),
             QStringLiteral("insert into pr_gather_ar (bizcode,recpdate,pk_gathering,pk_ar_ar,mny,id) "
                            "values('B''Z %2','2026-12-01','G1','K''9',%1,newid())")
                 .arg(literal));
    QCOMPARE(paymentSettlementStatement(QStringLiteral("G1"), line(m)),
             QStringLiteral("insert into pr_gather_ap (pk_gathering,pk_ap_ap,mny,id) values('G1','K''9',%1,newid())")
                 .arg(literal));
    // A copy of the sample with only the amount and remarks replaced; in the insert, mny sits
    // between the receipt date and the payment code.
    SettlementVoucher v = sample();
    v.amount = m;
    v.remarks = QStringLiteral("plain");  // the sample's remarks carry a quoted "--" of their own
    // On failure the full statement is printed, so a mismatch in quoting or decimals shows at
    // once.
    QVERIFY2(settlementInsertStatement(r, v).contains(QStringLiteral("'2026-12-01',") + literal + QStringLiteral(",'01'")),
             qPrintable(settlementInsertStatement(r, v)));
    // A negative amount of this data set must not open a comment anywhere in these statements.
    for (const QString& s : {settledBillStatement(r, kKey, m), unsettledBillStatement(p, kKey, m),
                             detailUnsettledStatement(p, kKey, m), settlementInsertStatement(r, v),
                             receiptSettlementStatement(v.key, v.date, line(m)), paymentSettlementStatement(v.key, line(m))})
        QVERIFY2(!s.contains(QStringLiteral("--")), qPrintable(s));
}

// No QApplication is created, since nothing here needs one.
QTEST_APPLESS_MAIN(TestSettlementStatements)
#include "tst_settlement_statements.moc"
