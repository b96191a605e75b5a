// Sign, un-sign, audit and reverse audit of purchase inbound vouchers: every procedure from
// every status, the columns each one stamps or clears, and the missing voucher.

#include "procedures/ProcTestDb.h"

using namespace arap;
using namespace arap::testing;

namespace {

// Date and date-time passed to every procedure. Sign and audit stamp kDate into their date column.
const QString kDate = QStringLiteral("2026-12-12");
const QString kTime = QStringLiteral("2026-12-12 10:00:00");
const QString kSign = QStringLiteral("bs_ic_recp_check_arap");
const QString kUnsign = QStringLiteral("bs_ic_recp_uncheck_arap");
const QString kAudit = QStringLiteral("bs_ic_recp_check_arap_1");
const QString kUnaudit = QStringLiteral("bs_ic_recp_uncheck_arap_1");

// Arguments in the order key, user, date, date-time. The default user is the name the stamp checks
// in moves expect.
QVariantList args(const QString& key, const QString& user = QStringLiteral("王五"))
{
    return {key, user, kDate, kTime};
}

// An inbound voucher in the given status with the stamps that status carries.
void insertInbound(ProcTestDb& t, const QString& key, const QVariant& status, const QString& type = QStringLiteral("H4"))
{
    // A null status counts as 0 when choosing the stamps, but the status column itself receives
    // the null as given.
    const int s = status.isNull() ? 0 : status.toInt();
    // Status 3 carries the signer's stamp in auditor and auditordate, and status 4 also carries
    // register and accountdate. So a voucher at 3 has auditor set and register null, while a
    // voucher at 0 has all four null.
    t.exec(QStringLiteral("insert into ic_recp (recpid, pk_corp, recptypecode, recpcode, recpdate, status, "
                          "auditor, auditordate, register, accountdate) values (?, '1001', ?, ?, '2026-12-01', ?, ?, ?, ?, ?)"),
           {key, type, QStringLiteral("H4-") + key, status,
            s >= 3 ? QVariant(QStringLiteral("签字人")) : QVariant(), s >= 3 ? QVariant(QStringLiteral("2026-12-02")) : QVariant(),
            s >= 4 ? QVariant(QStringLiteral("审核人")) : QVariant(), s >= 4 ? QVariant(QStringLiteral("2026-12-03")) : QVariant()});
}

}  // namespace

class TestInboundStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moves_data();
    void moves();
    void missingVoucher_data();
    void missingVoucher();
    void linkedVoucherFollowsTheSameRules();
    void badDate();
};

void TestInboundStatus::moves_data()
{
    QTest::addColumn<QString>("proc");
    // A null status reads back as 0 in moves, because the query there wraps status in coalesce.
    QTest::addColumn<QVariant>("status");      // status before the call (null allowed)
    QTest::addColumn<QString>("refusal");      // empty: the move is made
    QTest::addColumn<int>("newStatus");

    const QVariant null;
    // Sign accepts null, 0 and 2 as not yet signed, and each of them moves to 3.
    QTest::newRow("sign entered (null)") << kSign << null << "" << 3;
    QTest::newRow("sign entered (0)") << kSign << QVariant(0) << "" << 3;
    QTest::newRow("sign entered (2)") << kSign << QVariant(2) << "" << 3;
    QTest::newRow("sign signed") << kSign << QVariant(3) << "单据已签字，不能重复签字！" << 3;
    QTest::newRow("sign audited") << kSign << QVariant(4) << "单据已审核，不能签字！" << 4;

    // Un-signing sends a signed voucher back to 2, not to 0.
    QTest::newRow("un-sign signed") << kUnsign << QVariant(3) << "" << 2;
    QTest::newRow("un-sign entered") << kUnsign << QVariant(0) << "单据未签字，不能弃签！" << 0;
    QTest::newRow("un-sign audited") << kUnsign << QVariant(4) << "单据已审核，不能弃签！" << 4;

    QTest::newRow("audit signed") << kAudit << QVariant(3) << "" << 4;
    QTest::newRow("audit entered") << kAudit << QVariant(2) << "单据未签字，不能审核！" << 2;
    QTest::newRow("audit audited") << kAudit << QVariant(4) << "单据已审核，不能重复审核！" << 4;

    // Reverse audit returns an audited voucher to 3 (signed), not to an entered state.
    QTest::newRow("reverse audited") << kUnaudit << QVariant(4) << "" << 3;
    QTest::newRow("reverse signed") << kUnaudit << QVariant(3) << "单据未审核，不能反审！" << 3;
    QTest::newRow("reverse entered") << kUnaudit << null << "单据未审核，不能反审！" << 0;
}

void TestInboundStatus::moves()
{
    QFETCH(QString, proc);
    QFETCH(QVariant, status);
    QFETCH(QString, refusal);
    QFETCH(int, newStatus);
    ProcTestDb t;
    // A second voucher in the same status lets the test check that the call changes only the row
    // with the given key.
    insertInbound(t, QStringLiteral("IN1"), status);
    insertInbound(t, QStringLiteral("IN2"), status);
    // Stamps taken before the call, so a refused call can be checked to leave all four columns
    // exactly as they were.
    const ResultSet was = t.db->query(
        QStringLiteral("select auditor, auditordate, register, accountdate from ic_recp where recpid = 'IN1'"));

    // A move that is made returns empty text and a refused one returns its message; a refusal is
    // answered, not thrown.
    QCOMPARE(callInTransaction(*t.db, proc, args(QStringLiteral("IN1"))), refusal);

    const ResultSet now = t.db->query(QStringLiteral(
        "select coalesce(status, 0), auditor, auditordate, register, accountdate from ic_recp where recpid = 'IN1'"));
    const PacketRow& r = now.rows[0];
    QCOMPARE(r[0].toInt(), newStatus);
    // Refused: every stamp column must equal its earlier value. The index is shifted by one
    // because column 0 of the new query is status.
    if (!refusal.isEmpty()) {
        for (int i = 0; i < 4; ++i)
            QCOMPARE(r[i + 1], was.rows[0][i]);
    } else if (proc == kSign) {
        QCOMPARE(r[1].toString(), QStringLiteral("王五"));
        QCOMPARE(r[2].toString(), kDate);
        QVERIFY(r[3].isNull() && r[4].isNull());
    } else if (proc == kUnsign) {
        // Un-sign clears both stamp pairs, the signer's included.
        QVERIFY(r[1].isNull() && r[2].isNull() && r[3].isNull() && r[4].isNull());
    } else if (proc == kAudit) {
        QCOMPARE(r[1].toString(), QStringLiteral("签字人"));  // the signer stays
        QCOMPARE(r[2].toString(), QStringLiteral("2026-12-02"));
        QCOMPARE(r[3].toString(), QStringLiteral("王五"));
        QCOMPARE(r[4].toString(), kDate);
    } else {
        QCOMPARE(r[1].toString(), QStringLiteral("签字人"));
        QCOMPARE(r[2].toString(), QStringLiteral("2026-12-02"));
        QVERIFY(r[3].isNull() && r[4].isNull());
    }
    // The other voucher is untouched.
    const QVariant other = t.scalar(QStringLiteral("select status from ic_recp where recpid = 'IN2'"));
    // The other voucher keeps both its null-ness and, when it has one, its value.
    QCOMPARE(other.isNull(), status.isNull());
    if (!status.isNull())
        QCOMPARE(other.toInt(), status.toInt());
}

void TestInboundStatus::missingVoucher_data()
{
    QTest::addColumn<QString>("proc");
    // One row per procedure, named after it, so all four share the same missing-key check.
    for (const QString& p : {kSign, kUnsign, kAudit, kUnaudit})
        QTest::newRow(qPrintable(p)) << p;
}

void TestInboundStatus::missingVoucher()
{
    QFETCH(QString, proc);
    ProcTestDb t;
    // A signed voucher exists, so the refusal comes from the unknown key and not from an empty
    // table. The voucher must still be at 3 afterwards.
    insertInbound(t, QStringLiteral("IN1"), 3);
    QCOMPARE(callInTransaction(*t.db, proc, args(QStringLiteral("NOPE"))), QStringLiteral("单据不存在！"));
    QCOMPARE(t.scalar(QStringLiteral("select status from ic_recp where recpid = 'IN1'")).toInt(), 3);
}

void TestInboundStatus::linkedVoucherFollowsTheSameRules()
{
    // A direct inbound's linked "H6" voucher: audited from signed, refused when only entered.
    ProcTestDb t;
    // Two linked-type vouchers: one signed (3), one entered (0).
    insertInbound(t, QStringLiteral("H6A"), 3, QStringLiteral("H6"));
    insertInbound(t, QStringLiteral("H6B"), 0, QStringLiteral("H6"));
    QCOMPARE(callInTransaction(*t.db, kAudit, args(QStringLiteral("H6A"))), QString());
    QCOMPARE(t.scalar(QStringLiteral("select status from ic_recp where recpid = 'H6A'")).toInt(), 4);
    QCOMPARE(callInTransaction(*t.db, kAudit, args(QStringLiteral("H6B"))), QStringLiteral("单据未签字，不能审核！"));
    // Reverse audit on the linked type also returns it to 3.
    QCOMPARE(callInTransaction(*t.db, kUnaudit, args(QStringLiteral("H6A"))), QString());
    QCOMPARE(t.scalar(QStringLiteral("select status from ic_recp where recpid = 'H6A'")).toInt(), 3);
}

void TestInboundStatus::badDate()
{
    ProcTestDb t;
    insertInbound(t, QStringLiteral("IN1"), 0);
    t.db->begin();
    // A date written with slashes is rejected by an error that quotes it. Status 0 after commit
    // shows that nothing was written before the refusal.
    QVERIFY(throwsDbError([&] {
        callProc(*t.db, kSign, {QStringLiteral("IN1"), QStringLiteral("王五"), QStringLiteral("2026/12/12"), kTime}, 1);
    }, {QStringLiteral("2026/12/12")}));
    t.db->commit();
    QCOMPARE(t.scalar(QStringLiteral("select status from ic_recp where recpid = 'IN1'")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestInboundStatus)
#include "tst_inbound_status.moc"
