// The statements of the receivable and payable windows, made from a bill held as a value: each
// statement exactly, for both windows' configurations, with texts that carry quotes.

#include "client/ledger/BillStatements.h"

#include <QtTest>

using namespace arap::client;

namespace {

// The receivable window uses BillConfig's defaults for its other flags. The expected rows show
// them off: there is no bizcode on insert, and the partner is written on update.
BillConfig receivableBills() {
    BillConfig c;
    c.billType = QStringLiteral("R3");
    c.table = QStringLiteral("pr_ar_ar");
    c.detailTable = QStringLiteral("pr_ar_ardetail");
    return c;
}

// The payable window: its own tables, a blank bizcode on insert, the partner fixed once saved.
BillConfig payableBills() {
    BillConfig c;
    c.billType = QStringLiteral("R4");
    c.table = QStringLiteral("pr_ap_ap");
    c.detailTable = QStringLiteral("pr_ap_apdetail");
    // With this flag the insert puts bizcode first in its column list, with the empty literal ''
    // as its value.
    c.insertsBizcode = true;
    // With this flag the update leaves pk_vc out of its set list.
    c.partnerFixedOnEdit = true;
    return c;
}

// The sample places quotes in the number, the fact number and the remarks to prove each one is
// doubled inside its literal. Its empty dept must be written as '' rather than null.
BillVoucher sample() {
    BillVoucher b;
    b.key = QStringLiteral("K1");
    b.corp = QStringLiteral("0001");
    b.number = QStringLiteral("YS'01");
    b.partner = QStringLiteral("VC1");
    b.dept = QString();  // none chosen
    b.employee = QStringLiteral("E1");
    b.date = QDate(2026, 12, 1);
    // The amount is held as text but must appear unquoted, as mny=-120.5.
    b.amount = QStringLiteral("-120.5");
    b.matureDate = QDate(2026, 12, 31);
    b.factNumber = QStringLiteral("F'1");
    b.maker = QStringLiteral("张三");
    b.madeOn = QDate(2026, 12, 2);
    // This becomes 'it''s ''; --', so both the quote and the comment marker stay inside the
    // literal.
    b.remarks = QStringLiteral("it's '; --");
    return b;
}

}  // namespace

class TestBillStatements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row names the window, the kind of statement and the exact statements expected, in
    // order.
    void statements_data() {
        QTest::addColumn<bool>("receivable");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        // The insert takes recptypecode from billType, starts status at '0', and writes dates as
        // yyyy-MM-dd.
        QTest::newRow("receivable insert")
            << true << "insert"
            << QStringList{QStringLiteral(
                   "insert into pr_ar_ar (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,pk_dept,pk_employee,recpdate,"
                   "mny,maturedate,factrecpcode,operator,operatordate,status,remarks) values('K1','0001','YS''01','R3',"
                   "'VC1','','E1','2026-12-01',-120.5,'2026-12-31','F''1','张三','2026-12-02','0','it''s ''; --')")};
        QTest::newRow("payable insert begins with a blank bizcode")
            << false << "insert"
            << QStringList{QStringLiteral(
                   "insert into pr_ap_ap (bizcode,pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,pk_dept,pk_employee,"
                   "recpdate,mny,maturedate,factrecpcode,operator,operatordate,status,remarks) values('','K1','0001',"
                   "'YS''01','R4','VC1','','E1','2026-12-01',-120.5,'2026-12-31','F''1','张三','2026-12-02','0',"
                   "'it''s ''; --')")};
        // The update rewrites only these fields. The key, corp, dates and maker stay as they were
        // saved.
        QTest::newRow("receivable update writes the partner")
            << true << "update"
            << QStringList{QStringLiteral("update pr_ar_ar set pk_vc='VC1',recpcode='YS''01',pk_dept='',"
                                          "pk_employee='E1',mny=-120.5,FACTRECPCODE='F''1',remarks='it''s ''; --' "
                                          "where pk_ar_ar='K1'")};
        QTest::newRow("payable update keeps the partner")
            << false << "update"
            << QStringList{QStringLiteral("update pr_ap_ap set recpcode='YS''01',pk_dept='',pk_employee='E1',"
                                          "mny=-120.5,FACTRECPCODE='F''1',remarks='it''s ''; --' where pk_ar_ar='K1'")};
        // The delete has no "from", and the key's quote is doubled to 'K''9'.
        QTest::newRow("receivable delete") << true << "delete" << QStringList{QStringLiteral("delete pr_ar_ar where pk_ar_ar='K''9'")};
        QTest::newRow("payable delete") << false << "delete" << QStringList{QStringLiteral("delete pr_ap_ap where pk_ar_ar='K''9'")};
        // Un-audit yields two statements: the bill is reset first, then its detail rows (matched
        // by pk_recp) are removed.
        QTest::newRow("receivable un-audit clears the bill, then its detail rows")
            << true << "unaudit"
            << QStringList{QStringLiteral("update pr_ar_ar set Status=0,Auditor=null,auditorDate=null,balamny=0,"
                                          "gatheringmny=0,gatheringmnyone=0,balamnyone=0 where pk_ar_ar='K''9'"),
                           QStringLiteral("delete from pr_ar_ardetail where pk_recp='K''9'")};
        QTest::newRow("payable un-audit")
            << false << "unaudit"
            << QStringList{QStringLiteral("update pr_ap_ap set Status=0,Auditor=null,auditorDate=null,balamny=0,"
                                          "gatheringmny=0,gatheringmnyone=0,balamnyone=0 where pk_ar_ar='K''9'"),
                           QStringLiteral("delete from pr_ap_apdetail where pk_recp='K''9'")};
        // The discount is parsed through Money and written as 0.05 on both the bill and its detail
        // rows.
        QTest::newRow("receivable discount on the bill and its detail rows")
            << true << "discount"
            << QStringList{QStringLiteral("update pr_ar_ar set discount=0.05 where pk_ar_ar='K''9'"),
                           QStringLiteral("update pr_ar_ardetail set discount=0.05 where pk_recp='K''9'")};
        QTest::newRow("payable discount")
            << false << "discount"
            << QStringList{QStringLiteral("update pr_ap_ap set discount=0.05 where pk_ar_ar='K''9'"),
                           QStringLiteral("update pr_ap_apdetail set discount=0.05 where pk_recp='K''9'")};
    }
    // Insert and update build from sample(), whose key is K1. Delete, un-audit and discount take
    // the quoted key K'9 directly.
    void statements() {
        QFETCH(bool, receivable);
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        const BillConfig config = receivable ? receivableBills() : payableBills();
        const QString key = QStringLiteral("K'9");  // a key never holds a quote; quoted all the same
        QStringList got;
        if (kind == QLatin1String("insert")) got << billInsertStatement(config, sample());
        else if (kind == QLatin1String("update")) got << billUpdateStatement(config, sample());
        else if (kind == QLatin1String("delete")) got << billDeleteStatement(config, key);
        else if (kind == QLatin1String("unaudit")) got = billUnAuditStatements(config, key);
        else if (kind == QLatin1String("discount")) got = billDiscountStatements(config, key, arap::Money::parse(QStringLiteral("0.05")));
        // Comparing QStringLists checks the number of statements and their order as well as their
        // text.
        QCOMPARE(got, expected);
    }

};

// QTEST_APPLESS_MAIN creates no application object, because building statements needs no event
// loop.
QTEST_APPLESS_MAIN(TestBillStatements)
#include "tst_bill_statements.moc"
