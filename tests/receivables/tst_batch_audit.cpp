// Batch audit of the receivable and payable windows, each case once per window: only the rows not
// yet audited cost a transaction, progress counts them, a cancel stops before the next voucher and
// keeps what was audited, and a refusal keeps the rows before it. Checked on the screen and in the
// database.

#include "client/data/LoginContext.h"
#include "client/payables/uni_yfd.h"
#include "client/receivables/uni_ysd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerFixture.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

const QString kAsk = QStringLiteral("将对当前所查询出来的未审核的记录进行批量审核，继续吗？");

}  // namespace

class TestBatchAudit : public QObject, private LedgerWindowFixture<TBillVoucherForm, ScriptedUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void onlyRowsNotAuditedAreAudited_data() { twins(); }
    void onlyRowsNotAuditedAreAudited();
    void cancelStopsBeforeTheNextVoucher_data();
    void cancelStopsBeforeTheNextVoucher();
    void refusalKeepsTheRowsBeforeIt_data() { twins(); }
    void refusalKeepsTheRowsBeforeIt();

private:
    void twins();
    const LedgerSide& twin() const { return m_receivable ? kReceivables : kPayables; }
    void openTwin();
    // Bills B01..Bnn of today; those in `audited` audited by "审核员" at 10:00.
    void bills(int n, const QList<int>& audited = {});
    QString statusOf(int i) {
        return db(QStringLiteral("select coalesce(status,0)||'|'||coalesce(auditor,'') from %1 where pk_ar_ar='K%2'")
                      .arg(QLatin1String(twin().bills))
                      .arg(i, 2, 10, QLatin1Char('0')));
    }
    int auditedCount() {
        return db(QStringLiteral("select count(*) from %1 where status=2").arg(QLatin1String(twin().bills))).toInt();
    }

    bool m_receivable = true;
};

void TestBatchAudit::init() {
    m_receivable = runningTwin("receivable");
    startServer(true);
    logIn(QStringLiteral("张三"), QString());
    loginContext().MoneyDecimals = 2;
    sql(QStringLiteral("insert into pub_operator (operatorid,name) values('u01','张三')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC1','0001','C01','海丰水产')"));
}

void TestBatchAudit::cleanup() { stopSession(); }

void TestBatchAudit::twins() { addTwinRows("receivable", "receivable", "payable"); }

void TestBatchAudit::openTwin() {
    QFETCH(bool, receivable);
    m_receivable = receivable;
    openEither<Tfrm_ysd_jb, Tfrm_yfd_jb>(receivable);
    QVERIFY(w->cds_fkd->isActive());
}

void TestBatchAudit::bills(int n, const QList<int>& audited) {
    for (int i = 1; i <= n; ++i) {
        const QString key = QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(seedBill(*client, twin(),
                          {.key = key,
                           .number = QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')),
                           .mny = QStringLiteral("%1.25").arg(10 * i),
                           .status = i % 2 ? QStringLiteral("null") : QStringLiteral("0")}),  // never audited: null or 0
                 QString());
        if (audited.contains(i))
            QCOMPARE(auditVoucher(*client, QLatin1String(twin().billAudit), key, QStringLiteral("审核员"), today()),
                     QString());
    }
}

// A list of eight with three already audited: five transactions, counted by the progress display,
// and the audited rows keep their auditor.
void TestBatchAudit::onlyRowsNotAuditedAreAudited() {
    QFETCH(bool, receivable);
    m_receivable = receivable;
    bills(8, {2, 5, 8});
    openTwin();
    QCOMPARE(w->cds_fkd->recordCount(), 8);
    ui->clear();
    w->N4->trigger();
    QCOMPARE(ui->texts(), QStringList{kAsk});
    QCOMPARE(ui->progresses.size(), 1);
    QCOMPARE(ui->progresses[0].total, 5);
    QCOMPARE(ui->progresses[0].steps, (QVector<int>{0, 1, 2, 3, 4}));
    QVERIFY(ui->progresses[0].closed);
    QCOMPARE(auditedCount(), 8);
    for (int i : {2, 5, 8}) QCOMPARE(statusOf(i), QStringLiteral("2|审核员"));
    for (int i : {1, 3, 4, 6, 7}) QCOMPARE(statusOf(i), QStringLiteral("2|张三"));
    // The list was read again: every row shows audited.
    for (int r = 0; r < w->cds_fkd->recordCount(); ++r)
        QCOMPARE(w->cds_fkd->recordString(w->cds_fkd->recordAt(r), "STATUS"), QStringLiteral("2"));
}

void TestBatchAudit::cancelStopsBeforeTheNextVoucher_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<int>("cancelAfter");
    for (const bool receivable : {true, false}) {
        const char* kind = receivable ? "receivable" : "payable";
        QTest::addRow("%s, cancelled before the first", kind) << receivable << 0;
        QTest::addRow("%s, cancelled after two", kind) << receivable << 2;
        QTest::addRow("%s, cancelled before the last", kind) << receivable << 3;
    }
}

// Four to audit; the user cancels after `cancelAfter` of them: exactly those (in list order) are
// audited and stay so, the others are untouched, the count is told, and the list shows it.
void TestBatchAudit::cancelStopsBeforeTheNextVoucher() {
    QFETCH(bool, receivable);
    QFETCH(int, cancelAfter);
    m_receivable = receivable;
    bills(5, {3});
    openTwin();
    ui->clear();
    ui->cancelProgressAfter = cancelAfter;
    w->N4->trigger();
    QCOMPARE(ui->texts(), QStringList({kAsk, QStringLiteral("批量审核已取消，已审核%1张单据。").arg(cancelAfter)}));
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("提示"));
    QCOMPARE(auditedCount(), 1 + cancelAfter);
    const QList<int> toAudit{1, 2, 4, 5};
    for (int k = 0; k < toAudit.size(); ++k)
        QCOMPARE(statusOf(toAudit[k]), k < cancelAfter ? QStringLiteral("2|张三") : QStringLiteral("0|"));
    QCOMPARE(statusOf(3), QStringLiteral("2|审核员"));
    QVERIFY(ui->progresses[0].closed);
    // The list was read again and shows what was audited; the window stays usable.
    int shownAudited = 0;
    for (int r = 0; r < w->cds_fkd->recordCount(); ++r)
        if (w->cds_fkd->recordString(w->cds_fkd->recordAt(r), "STATUS") == QLatin1String("2")) ++shownAudited;
    QCOMPARE(shownAudited, 1 + cancelAfter);
    QVERIFY(w->tbNew->isEnabled());
    // A second batch, not cancelled, finishes the rest.
    ui->clear();
    ui->cancelProgressAfter = -1;
    w->N4->trigger();
    QCOMPARE(ui->progresses[0].total, 4 - cancelAfter);
    QCOMPARE(auditedCount(), 5);
}

// Another user deletes the third bill after the list was read: the two before it stay audited,
// the rows after it are not touched, the refusal is told and the list is not read again.
void TestBatchAudit::refusalKeepsTheRowsBeforeIt() {
    QFETCH(bool, receivable);
    m_receivable = receivable;
    bills(5);
    openTwin();
    sql(QStringLiteral("delete from %1 where pk_ar_ar='K03'").arg(QLatin1String(twin().bills)));
    ui->clear();
    w->N4->trigger();
    QCOMPARE(ui->texts(), QStringList({kAsk, QStringLiteral("单据不存在！")}));
    QVERIFY(ui->progresses[0].closed);
    QCOMPARE(statusOf(1), QStringLiteral("2|张三"));
    QCOMPARE(statusOf(2), QStringLiteral("2|张三"));
    QCOMPARE(statusOf(4), QStringLiteral("0|"));
    QCOMPARE(statusOf(5), QStringLiteral("0|"));
    QCOMPARE(w->cds_fkd->recordCount(), 5);
}

QTEST_MAIN(TestBatchAudit)
#include "tst_batch_audit.moc"
