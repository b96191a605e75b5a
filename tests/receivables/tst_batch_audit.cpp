// Batch audit of the receivable and payable windows, each case once per window: only the rows not
// yet audited are sent, progress counts them, a cancel stops before the next voucher and keeps what
// was audited, and a refusal keeps the rows before it, wherever it falls among the vouchers sent and
// committed together. Checked on the screen and in the database.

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
    void refusalAmongManyKeepsTheRowsBeforeIt_data();
    void refusalAmongManyKeepsTheRowsBeforeIt();
    void cancelAmongManyKeepsWhatWasAudited_data();
    void cancelAmongManyKeepsWhatWasAudited();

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
    // Bills K001..Knnn numbered B001..Bnnn, none audited: the list shows them in that order.
    void manyBills(int n);
    static QString manyKey(int i) { return QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')); }
    // Per bill of manyBills() in list order: "2|<auditor>" or "0|", with "+" when it has a detail row.
    QStringList manyStates(int n) {
        QStringList states;
        const auto d = srv->direct();
        const ResultSet rs = d->query(
            QStringLiteral("select coalesce(b.status,0)||'|'||coalesce(b.auditor,'')||case when exists(select 1 from %2 d "
                           "where d.pk_recp=b.pk_ar_ar) then '+' else '' end from %1 b order by b.pk_ar_ar")
                .arg(QLatin1String(twin().bills), QLatin1String(twin().billDetail)));
        for (const PacketRow& r : rs.rows) states << r.value(0).toString();
        return states.mid(0, n);
    }
    static QStringList expectedStates(int n, int auditedBefore, int other = -1, const QString& otherState = {}) {
        QStringList states;
        for (int i = 0; i < n; ++i)
            states << (i == other ? otherState : i < auditedBefore ? QStringLiteral("2|张三+") : QStringLiteral("0|"));
        return states;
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

// A list of eight with three already audited: five audits, counted by the progress display,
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

void TestBatchAudit::manyBills(int n) {
    for (int i = 1; i <= n; ++i)
        QCOMPARE(seedBill(*client, twin(),
                          {.key = manyKey(i),
                           .number = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')),
                           .mny = QStringLiteral("%1.01").arg(i),
                           .status = QStringLiteral("0")}),
                 QString());
}

void TestBatchAudit::refusalAmongManyKeepsTheRowsBeforeIt_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<int>("refused");  // position in the list, from 0
    QTest::addColumn<QString>("how");  // what happened to it after the list was read
    for (const bool receivable : {true, false}) {
        const char* kind = receivable ? "receivable" : "payable";
        QTest::addRow("%s, first of all deleted", kind) << receivable << 0 << "deleted";
        QTest::addRow("%s, deleted in the first request", kind) << receivable << 30 << "deleted";
        QTest::addRow("%s, deleted in a later request", kind) << receivable << 74 << "deleted";
        QTest::addRow("%s, audited by another user", kind) << receivable << 99 << "audited";
        QTest::addRow("%s, first of a later transaction deleted", kind) << receivable << 100 << "deleted";
        QTest::addRow("%s, audited by another user near the end", kind) << receivable << 127 << "audited";
        QTest::addRow("%s, failing in the server", kind) << receivable << 61 << "fails";
        QTest::addRow("%s, last one failing in the server", kind) << receivable << 129 << "fails";
    }
}

// 130 to audit, one of them refused: every bill before it is audited with its detail row, none after
// it is touched (not even by a request that carried it with the refused one), the refusal is told
// as the single audit tells it, the list is not read again and the receivable window stands on
// the refused row.
void TestBatchAudit::refusalAmongManyKeepsTheRowsBeforeIt() {
    QFETCH(bool, receivable);
    QFETCH(int, refused);
    QFETCH(QString, how);
    m_receivable = receivable;
    constexpr int n = 130;
    manyBills(n);
    openTwin();
    QCOMPARE(w->cds_fkd->recordCount(), n);
    const QString key = manyKey(refused + 1);
    QString message, refusedState;
    if (how == QLatin1String("deleted")) {
        sql(QStringLiteral("delete from %1 where pk_ar_ar='%2'").arg(QLatin1String(twin().bills), key));
        message = QStringLiteral("单据不存在！");
        refusedState = QStringLiteral("<none>");
    } else if (how == QLatin1String("audited")) {
        QCOMPARE(auditVoucher(*client, QLatin1String(twin().billAudit), key, QStringLiteral("审核员"), today()), QString());
        message = QStringLiteral("单据已审核，不能重复审核！");
        refusedState = QStringLiteral("2|审核员+");
    } else {
        // The database refuses this bill's detail row: the request carrying it fails as a whole.
        srv->direct()->execute(QStringLiteral("create trigger refuse_one before insert on %1 when new.pk_recp='%2' "
                                              "begin select raise(abort,'明细账写入失败'); end")
                                   .arg(QLatin1String(twin().billDetail), key));
        refusedState = QStringLiteral("0|");
    }
    ui->clear();
    w->N4->trigger();
    QCOMPARE(ui->texts().size(), 2);
    QCOMPARE(ui->texts().at(0), kAsk);
    if (message.isEmpty()) QVERIFY2(ui->texts().at(1).contains(QStringLiteral("明细账写入失败")), qPrintable(ui->texts().at(1)));
    else QCOMPARE(ui->texts().at(1), message);
    QVERIFY(ui->progresses[0].closed);
    QStringList states = manyStates(n);
    if (how == QLatin1String("deleted")) states.insert(refused, QStringLiteral("<none>"));
    QCOMPARE(states.mid(0, n), expectedStates(n, refused, refused, refusedState));
    QCOMPARE(w->cds_fkd->recordCount(), n);
    if (receivable) QCOMPARE(w->cds_fkd->row(), refused);
    // Once the list is read again (and the database takes the failing bill) the rest is audited.
    if (how == QLatin1String("fails")) srv->direct()->execute(QStringLiteral("drop trigger refuse_one"));
    ui->clear();
    w->tbFindClick();
    w->N4->trigger();
    QCOMPARE(ui->texts(), QStringList{kAsk});
    QCOMPARE(auditedCount(), how == QLatin1String("deleted") ? n - 1 : n);
}

void TestBatchAudit::cancelAmongManyKeepsWhatWasAudited_data() {
    QTest::addColumn<bool>("receivable");
    QTest::addColumn<int>("cancelAfter");
    for (const bool receivable : {true, false}) {
        const char* kind = receivable ? "receivable" : "payable";
        QTest::addRow("%s, inside the first request", kind) << receivable << 17;
        QTest::addRow("%s, between two requests", kind) << receivable << 50;
        QTest::addRow("%s, inside a later request", kind) << receivable << 83;
        QTest::addRow("%s, between two transactions", kind) << receivable << 100;
        QTest::addRow("%s, inside a later transaction", kind) << receivable << 129;
    }
}

// 130 to audit, cancelled after `cancelAfter`: exactly those are audited (with their detail rows),
// the count told is the count in the database, the progress was told of each one before it went.
void TestBatchAudit::cancelAmongManyKeepsWhatWasAudited() {
    QFETCH(bool, receivable);
    QFETCH(int, cancelAfter);
    m_receivable = receivable;
    constexpr int n = 130;
    manyBills(n);
    openTwin();
    ui->clear();
    ui->cancelProgressAfter = cancelAfter;
    w->N4->trigger();
    QCOMPARE(ui->texts(), QStringList({kAsk, QStringLiteral("批量审核已取消，已审核%1张单据。").arg(cancelAfter)}));
    QCOMPARE(manyStates(n), expectedStates(n, cancelAfter));
    QVector<int> steps;
    for (int i = 0; i <= cancelAfter; ++i) steps << i;
    QCOMPARE(ui->progresses[0].steps, steps);
    QVERIFY(ui->progresses[0].closed);
}

QTEST_MAIN(TestBatchAudit)
#include "tst_batch_audit.moc"
