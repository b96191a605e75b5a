// The audit procedures of the ledgers (bs_pr_r3_check, bs_pr_R5_check / bs_pr_r5_check,
// bs_pr_r4_check, bs_pr_r6_check): the stamp, the detail-ledger row, the refusals, and
// that a failing call leaves nothing behind.

#include "procedures/ProcTestDb.h"

using namespace arap;
using namespace arap::testing;

namespace {

// Company every voucher in this file is filed under; the detail row must copy it.
const QString kCorp = QStringLiteral("1001");
const QString kDate = QStringLiteral("2026-12-12");
const QString kTime = QStringLiteral("2026-12-12 10:00:00");

// Key, auditor, date, date-time, in the order the audit procedures take them. The default auditor
// is the name the stamp checks expect.
QVariantList auditArgs(const QString& key, const QString& auditor = QStringLiteral("张三"))
{
    return {key, auditor, kDate, kTime};
}

// One kind of voucher: where it lives and what its detail row looks like.
struct Kind {
    QString table, keyColumn, typeColumn, detailTable;
};

Kind kindOf(const QString& proc)
{
    // Lower-casing lets bs_pr_R5_check and bs_pr_r5_check both map to receipts. Any other name
    // that is not matched falls through to payments.
    const QString p = proc.toLower();
    if (p == QLatin1String("bs_pr_r3_check"))
        return {QStringLiteral("pr_ar_ar"), QStringLiteral("pk_ar_ar"), QStringLiteral("recptypecode"), QStringLiteral("pr_ar_ardetail")};
    if (p == QLatin1String("bs_pr_r5_check"))
        return {QStringLiteral("pr_ar_gathering"), QStringLiteral("pk_gathering"), QStringLiteral("vccptypecode"), QStringLiteral("pr_ar_ardetail")};
    if (p == QLatin1String("bs_pr_r4_check"))
        return {QStringLiteral("pr_ap_ap"), QStringLiteral("pk_ar_ar"), QStringLiteral("recptypecode"), QStringLiteral("pr_ap_apdetail")};
    return {QStringLiteral("pr_ap_gathering"), QStringLiteral("pk_gathering"), QStringLiteral("vccptypecode"), QStringLiteral("pr_ap_apdetail")};
}

// A voucher of that kind with amount 300.5 (and discount 20.25 where the table has one).
void insertVoucher(ProcTestDb& t, const Kind& k, const QString& key, const QString& typeCode, bool withDiscount)
{
    // Table and column names are put in with QString::arg, while key, company, number and type go
    // as bound values. Every voucher starts at status 0 with amount 300.5 and partner VC1.
    t.exec(QStringLiteral("insert into %1 (%2, pk_corp, recpcode, %3, pk_vc, recpdate, mny, status) "
                          "values (?, ?, ?, ?, 'VC1', '2026-12-01', 300.5, 0)")
               .arg(k.table, k.keyColumn, k.typeColumn),
           {key, kCorp, QStringLiteral("NO-") + key, typeCode});
    // The discount is set in a separate update, so the insert above stays the same for the tables
    // that do not get one.
    if (withDiscount)
        t.exec(QStringLiteral("update %1 set discount = 20.25 where %2 = ?").arg(k.table, k.keyColumn), {key});
}

}  // namespace

class TestLedgerAudit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findIgnoresCase();
    void audits_data();
    void audits();
    void refusals_data();
    void refusals();
    void replacesLeftoverDetailRow();
    void valuesAreStoredAsTyped();
    void receiptAuditLeavesReceivableBalances();
    void badArguments_data();
    void badArguments();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
};

void TestLedgerAudit::findIgnoresCase()
{
    // find matches names whatever their case: three spellings return the same entry, and
    // bs_getbillno is found as BS_GetBillNo. An unknown name or an empty one returns null.
    const auto* upper = server::procedures::find(QStringLiteral("bs_pr_R5_check"));
    QVERIFY(upper);
    QCOMPARE(server::procedures::find(QStringLiteral("bs_pr_r5_check")), upper);
    QCOMPARE(server::procedures::find(QStringLiteral("BS_PR_R5_CHECK")), upper);
    QVERIFY(server::procedures::find(QStringLiteral("BS_GetBillNo")));
    QVERIFY(!server::procedures::find(QStringLiteral("bs_pr_r7_check")));
    QVERIFY(!server::procedures::find(QString()));
}

void TestLedgerAudit::audits_data()
{
    QTest::addColumn<QString>("proc");
    // Type code written on the voucher row; an empty string leaves it blank.
    QTest::addColumn<QString>("voucherType");   // type code on the voucher row
    QTest::addColumn<QString>("detailType");    // type code expected on the detail row
    QTest::addColumn<bool>("ownDiscount");      // the detail row carries the voucher's discount
    QTest::newRow("receivable") << "bs_pr_r3_check" << "R3" << "R3" << true;
    // A receivable that carries another type, R1, keeps it on the detail row.
    QTest::newRow("receivable made elsewhere") << "bs_pr_r3_check" << "R1" << "R1" << true;
    // A receivable with no type gets R3 on its detail row.
    QTest::newRow("receivable without type") << "bs_pr_r3_check" << "" << "R3" << true;
    // The receipt procedure is run under both spellings, since both must reach the same audit.
    QTest::newRow("receipt, single audit") << "bs_pr_R5_check" << "R5" << "R5" << false;
    QTest::newRow("receipt, batch audit") << "bs_pr_r5_check" << "R5" << "R5" << false;
    QTest::newRow("payable") << "bs_pr_r4_check" << "R4" << "R4" << true;
    // A payable typed H4 keeps H4 on its detail row.
    QTest::newRow("payable from inbound") << "bs_pr_r4_check" << "H4" << "H4" << true;
    QTest::newRow("payment") << "bs_pr_r6_check" << "R6" << "R6" << false;
}

void TestLedgerAudit::audits()
{
    QFETCH(QString, proc);
    QFETCH(QString, voucherType);
    QFETCH(QString, detailType);
    QFETCH(bool, ownDiscount);
    ProcTestDb t;
    const Kind k = kindOf(proc);
    insertVoucher(t, k, QStringLiteral("K1"), voucherType, ownDiscount);
    // K2 is a second voucher of the same kind, used to show that only K1 is audited.
    insertVoucher(t, k, QStringLiteral("K2"), voucherType, ownDiscount);

    // Empty text is the success answer; a refusal would come back as its message.
    QCOMPARE(callInTransaction(*t.db, proc, auditArgs(QStringLiteral("K1"))), QString());

    const ResultSet v = t.db->query(
        QStringLiteral("select status, auditor, auditordate from %1 where %2 = 'K1'").arg(k.table, k.keyColumn));
    // A successful audit sets status 2 and stamps the auditor and date on the voucher.
    QCOMPARE(v.rows[0][0].toInt(), 2);
    QCOMPARE(v.rows[0][1].toString(), QStringLiteral("张三"));
    QCOMPARE(v.rows[0][2].toString(), kDate);
    // The other voucher is untouched.
    QCOMPARE(t.scalar(QStringLiteral("select coalesce(status, 0) from %1 where %2 = 'K2'").arg(k.table, k.keyColumn)).toInt(), 0);

    // The detail row is found by pk_recp equal to the voucher key. It copies company, number,
    // partner, date and amount from the voucher.
    const ResultSet d = t.db->query(
        QStringLiteral("select pk_corp, recptypecode, recpcode, pk_vc, recpdate, mny, balamny, discount, "
                       "auditor, auditordate from %1 where pk_recp = 'K1'").arg(k.detailTable));
    QCOMPARE(d.rows.size(), 1);
    const PacketRow& r = d.rows[0];
    QCOMPARE(r[0].toString(), kCorp);
    QCOMPARE(r[1].toString(), detailType);
    QCOMPARE(r[2].toString(), QStringLiteral("NO-K1"));
    QCOMPARE(r[3].toString(), QStringLiteral("VC1"));
    QCOMPARE(r[4].toString(), QStringLiteral("2026-12-01"));
    QCOMPARE(r[5].toDouble(), 300.5);
    // The new detail row starts with balance 0.
    QCOMPARE(r[6].toDouble(), 0.0);
    // For example, a payable with discount 20.25 shows 20.25, while a receipt or payment row shows
    // 0.
    QCOMPARE(r[7].toDouble(), ownDiscount ? 20.25 : 0.0);
    QCOMPARE(r[8].toString(), QStringLiteral("张三"));
    QCOMPARE(r[9].toString(), kDate);
    // The whole detail table holds one row: K2 was not audited, so it has none.
    QCOMPARE(t.count(QStringLiteral("select count(*) from %1").arg(k.detailTable)), 1);
}

void TestLedgerAudit::refusals_data()
{
    QTest::addColumn<QString>("proc");
    // One row per ledger, using the upper-case receipt spelling.
    for (const char* p : {"bs_pr_r3_check", "bs_pr_R5_check", "bs_pr_r4_check", "bs_pr_r6_check"})
        QTest::newRow(p) << QString::fromLatin1(p);
}

void TestLedgerAudit::refusals()
{
    QFETCH(QString, proc);
    ProcTestDb t;
    const Kind k = kindOf(proc);
    // Type R3 for every kind here, since none of the refusals depends on the type code.
    insertVoucher(t, k, QStringLiteral("K1"), QStringLiteral("R3"), false);

    // An unknown key and an empty key get the same refusal, and neither writes a detail row.
    QCOMPARE(callInTransaction(*t.db, proc, auditArgs(QStringLiteral("NOPE"))), QStringLiteral("单据不存在！"));
    QCOMPARE(callInTransaction(*t.db, proc, auditArgs(QString())), QStringLiteral("单据不存在！"));
    QCOMPARE(t.count(QStringLiteral("select count(*) from %1").arg(k.detailTable)), 0);

    // The first audit succeeds. A second audit by another user is refused, and the first auditor's
    // stamp and single detail row are kept.
    QCOMPARE(callInTransaction(*t.db, proc, auditArgs(QStringLiteral("K1"), QStringLiteral("张三"))), QString());
    QCOMPARE(callInTransaction(*t.db, proc, auditArgs(QStringLiteral("K1"), QStringLiteral("李四"))),
             QStringLiteral("单据已审核，不能重复审核！"));
    // The first audit's stamp and its one detail row stand.
    QCOMPARE(t.scalar(QStringLiteral("select auditor from %1 where %2 = 'K1'").arg(k.table, k.keyColumn)).toString(),
             QStringLiteral("张三"));
    QCOMPARE(t.count(QStringLiteral("select count(*) from %1 where pk_recp = 'K1'").arg(k.detailTable)), 1);
}

// Keys and names with quotes, percent signs and what looks like a place of another value are
// data: stored as typed, on the voucher with exactly that key.
void TestLedgerAudit::valuesAreStoredAsTyped()
{
    ProcTestDb t;
    const Kind k = kindOf(QStringLiteral("bs_pr_r3_check"));
    // The two keys differ only in the digit after the percent sign. Exactly one row at status 2,
    // carrying this key, shows that the procedure matched the key as given.
    const QString key = QStringLiteral("K'1 %2");
    // The auditor text contains a quote, a placeholder and a statement. It must come back
    // unchanged on both the voucher and the detail row.
    const QString auditor = QStringLiteral("O'Neil %1 ? '; delete from pr_ar_ar --");
    insertVoucher(t, k, key, QStringLiteral("R3"), true);
    insertVoucher(t, k, QStringLiteral("K'1 %1"), QStringLiteral("R3"), true);
    QCOMPARE(callInTransaction(*t.db, QStringLiteral("bs_pr_r3_check"), auditArgs(key, auditor)), QString());
    // Both voucher rows are still there after the call.
    QCOMPARE(t.count(QStringLiteral("select count(*) from pr_ar_ar")), 2);
    const ResultSet v = t.db->query(QStringLiteral("select pk_ar_ar, status, auditor from pr_ar_ar where status = 2"));
    QCOMPARE(v.rows.size(), 1);
    QCOMPARE(v.rows[0][0].toString(), key);
    QCOMPARE(v.rows[0][2].toString(), auditor);
    const ResultSet d = t.db->query(QStringLiteral("select pk_recp, auditor, mny, discount from pr_ar_ardetail"));
    QCOMPARE(d.rows.size(), 1);
    QCOMPARE(d.rows[0][0].toString(), key);
    QCOMPARE(d.rows[0][1].toString(), auditor);
    QCOMPARE(d.rows[0][2].toDouble(), 300.5);
    QCOMPARE(d.rows[0][3].toDouble(), 20.25);
}

void TestLedgerAudit::replacesLeftoverDetailRow()
{
    // A row left for the same key (say by an un-audit done outside the windows) is replaced,
    // so the windows' updates by pk_recp never touch two rows.
    ProcTestDb t;
    const Kind k = kindOf(QStringLiteral("bs_pr_r3_check"));
    insertVoucher(t, k, QStringLiteral("K1"), QStringLiteral("R3"), false);
    // A stale detail row with amount 999 and balance 50. After the audit there is one row with
    // 300.5 and 0, so the stale row was replaced rather than joined by a second one.
    t.exec(QStringLiteral("insert into pr_ar_ardetail (pk_recp, recptypecode, mny, balamny) values ('K1', 'R3', 999, 50)"));
    QCOMPARE(callInTransaction(*t.db, QStringLiteral("bs_pr_r3_check"), auditArgs(QStringLiteral("K1"))), QString());
    const ResultSet d = t.db->query(QStringLiteral("select mny, balamny from pr_ar_ardetail where pk_recp = 'K1'"));
    QCOMPARE(d.rows.size(), 1);
    QCOMPARE(d.rows[0][0].toDouble(), 300.5);
    QCOMPARE(d.rows[0][1].toDouble(), 0.0);
}

void TestLedgerAudit::receiptAuditLeavesReceivableBalances()
{
    // Receivable audited, receipt of 100 saved against it, receipt audited by the procedure:
    // the receivable's detail balance is the window's to raise, so it is still 0 afterwards;
    // the receipt gets its own row with its amount.
    ProcTestDb t;
    const Kind ar = kindOf(QStringLiteral("bs_pr_r3_check"));
    insertVoucher(t, ar, QStringLiteral("AR1"), QStringLiteral("R3"), false);
    // The receivable is audited first, so it has a detail row whose balance is 0.
    QCOMPARE(callInTransaction(*t.db, QStringLiteral("bs_pr_r3_check"), auditArgs(QStringLiteral("AR1"))), QString());
    t.exec(QStringLiteral("insert into pr_ar_gathering (pk_gathering, pk_corp, recpcode, vccptypecode, pk_vc, recpdate, mny, status) "
                          "values ('G1', ?, 'R5-1', 'R5', 'VC1', '2026-12-05', 100, 0)"),
           {kCorp});
    // Links receipt G1 to receivable AR1 for 100, and then raises the receivable's own balance by
    // hand, as the window would.
    t.exec(QStringLiteral("insert into pr_gather_ar (pk_gathering, pk_ar_ar, mny, recpdate) values ('G1', 'AR1', 100, '2026-12-05')"));
    t.exec(QStringLiteral("update pr_ar_ar set balamny = 100, gatheringmny = 100 where pk_ar_ar = 'AR1'"));

    QCOMPARE(callInTransaction(*t.db, QStringLiteral("bs_pr_R5_check"), auditArgs(QStringLiteral("G1"))), QString());
    // The receivable's detail balance stays 0 after the receipt audit, while its voucher balance
    // keeps the 100 set above.
    QCOMPARE(t.scalar(QStringLiteral("select balamny from pr_ar_ardetail where pk_recp = 'AR1'")).toDouble(), 0.0);
    QCOMPARE(t.scalar(QStringLiteral("select mny from pr_ar_ardetail where pk_recp = 'G1' and recptypecode = 'R5'")).toDouble(),
             100.0);
    QCOMPARE(t.scalar(QStringLiteral("select balamny from pr_ar_ar where pk_ar_ar = 'AR1'")).toDouble(), 100.0);
}

void TestLedgerAudit::badArguments_data()
{
    QTest::addColumn<QVariantList>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QString>("expected");
    // Each row expects an error that quotes the bad value or names the missing field. An
    // argument-count error, or a call with no output, names the procedure.
    QTest::newRow("date not a date")
        << QVariantList{QStringLiteral("K1"), QStringLiteral("张三"), QStringLiteral("2026-13-40"), kTime} << 1 << "2026-13-40";
    QTest::newRow("date in another form")
        << QVariantList{QStringLiteral("K1"), QStringLiteral("张三"), QStringLiteral("12/12/2026"), kTime} << 1 << "12/12/2026";
    QTest::newRow("date-time missing")
        << QVariantList{QStringLiteral("K1"), QStringLiteral("张三"), kDate, QString()} << 1 << "日期时间";
    QTest::newRow("three inputs") << QVariantList{QStringLiteral("K1"), QStringLiteral("张三"), kDate} << 1 << "bs_pr_r3_check";
    QTest::newRow("no output") << auditArgs(QStringLiteral("K1")) << 0 << "bs_pr_r3_check";
}

void TestLedgerAudit::badArguments()
{
    QFETCH(QVariantList, inputs);
    QFETCH(int, outputs);
    QFETCH(QString, expected);
    ProcTestDb t;
    insertVoucher(t, kindOf(QStringLiteral("bs_pr_r3_check")), QStringLiteral("K1"), QStringLiteral("R3"), false);
    // The failing call runs inside begin and commit, so anything it wrote would be kept. Status 0
    // and an empty detail table afterwards show it wrote nothing.
    t.db->begin();
    QVERIFY(throwsDbError([&] { callProc(*t.db, QStringLiteral("bs_pr_r3_check"), inputs, outputs); }, {expected}));
    t.db->commit();
    QCOMPARE(t.scalar(QStringLiteral("select coalesce(status, 0) from pr_ar_ar where pk_ar_ar = 'K1'")).toInt(), 0);
    QCOMPARE(t.count(QStringLiteral("select count(*) from pr_ar_ardetail")), 0);
}

void TestLedgerAudit::failureLeavesNothing_data()
{
    QTest::addColumn<bool>("callerTransaction");
    QTest::newRow("inside the caller's transaction") << true;
    QTest::newRow("outside any transaction") << false;
}

void TestLedgerAudit::failureLeavesNothing()
{
    // The detail row cannot be written (its table is gone): the status update made before it
    // must not survive, whether or not the caller goes on with its transaction.
    QFETCH(bool, callerTransaction);
    ProcTestDb t;
    insertVoucher(t, kindOf(QStringLiteral("bs_pr_r4_check")), QStringLiteral("K1"), QStringLiteral("R4"), true);
    // Dropping the detail table makes the detail write fail after the status update has run.
    t.exec(QStringLiteral("drop table pr_ap_apdetail"));
    if (callerTransaction)
        t.db->begin();
    QVERIFY(throwsDbError([&] { callProc(*t.db, QStringLiteral("bs_pr_r4_check"), auditArgs(QStringLiteral("K1")), 1); }));
    // The procedure leaves the transaction state as it found it: the caller's open transaction is
    // still open, and none is left open when the caller had none.
    QCOMPARE(t.db->inTransaction(), callerTransaction);
    // Status is already back to 0 while the caller's transaction is still open. So the procedure
    // undid its own update and did not leave that to the caller's rollback.
    QCOMPARE(t.scalar(QStringLiteral("select coalesce(status, 0) from pr_ap_ap where pk_ar_ar = 'K1'")).toInt(), 0);
    if (callerTransaction)
        t.db->commit();
    // After commit the voucher is still unaudited, with status 0 and no auditor.
    QCOMPARE(t.scalar(QStringLiteral("select coalesce(status, 0) from pr_ap_ap where pk_ar_ar = 'K1'")).toInt(), 0);
    QVERIFY(t.scalar(QStringLiteral("select auditor from pr_ap_ap where pk_ar_ar = 'K1'")).isNull());
}

QTEST_GUILESS_MAIN(TestLedgerAudit)
#include "tst_ledger_audit.moc"
