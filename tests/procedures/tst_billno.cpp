// bs_getbillno: number format, one series per company, type and day, numbers never handed
// out twice (also to two sessions drawing at once), numbers typed by hand skipped.

#include "procedures/ProcTestDb.h"

#include <QDate>
#include <QSet>

#include <thread>

using namespace arap;
using namespace arap::testing;

namespace {

// Company key used by default in every draw; the tests that need a second series, or a row that
// belongs to someone else, put "1002" beside it.
const QString kCorp = QStringLiteral("1001");

// The client's argument list: flag, type, company, user, '', computer, four extras.
QVariantList billArgs(const QString& type, const QString& corp = kCorp)
{
    return {QStringLiteral("Y"), type, corp, QStringLiteral("01"), QString(), QStringLiteral("PC-01"),
            QString(), QString(), QString(), QString()};
}

// Expected start of every number: the type, then today's date as yyyyMMdd. The procedure adds a
// four-digit sequence, so type R3 gives R3, the date, then 0001. This only matches when the
// procedure reads the same current date.
QString prefix(const QString& type)
{
    return type + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

}  // namespace

class TestBillNo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void format();
    void seriesPerCompanyAndType();
    void paymentTypeInEitherCase();
    void skipsNumbersInUse_data();
    void skipsNumbersInUse();
    void twoSessionsAtOnce();
    void badCalls_data();
    void badCalls();
};

void TestBillNo::format()
{
    ProcTestDb t;
    // Two draws in a row on one series must be consecutive. They also show that the counter's
    // value carries over from one call to the next.
    const QString first = callInTransaction(*t.db, QStringLiteral("bs_getbillno"), billArgs(QStringLiteral("R3")));
    const QString second = callInTransaction(*t.db, QStringLiteral("bs_getbillno"), billArgs(QStringLiteral("R3")));
    QCOMPARE(first, prefix(QStringLiteral("R3")) + QStringLiteral("0001"));
    QCOMPARE(second, prefix(QStringLiteral("R3")) + QStringLiteral("0002"));
    // The counter row holds the last number of the day.
    QCOMPARE(t.scalar(QStringLiteral("select lastno from pub_billno where pk_corp=? and billtype='R3' and billdate=?"),
                      {kCorp, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))})
                 .toInt(),
             2);
}

void TestBillNo::seriesPerCompanyAndType()
{
    ProcTestDb t;
    // Draws one number for a given type and company, each in its own call, so the checks below
    // read as a sequence of separate requests.
    const auto draw = [&](const QString& type, const QString& corp) {
        return callInTransaction(*t.db, QStringLiteral("bs_getbillno"), billArgs(type, corp));
    };
    // R3 in company 1001 opens its series at 0001.
    QCOMPARE(draw(QStringLiteral("R3"), kCorp), prefix(QStringLiteral("R3")) + QStringLiteral("0001"));
    // R5 in the same company and R3 in company 1002 each start at 0001 as well. The fourth draw
    // goes back to R3 in 1001 and gets 0002, which shows those two draws did not move it.
    QCOMPARE(draw(QStringLiteral("R5"), kCorp), prefix(QStringLiteral("R5")) + QStringLiteral("0001"));
    QCOMPARE(draw(QStringLiteral("R3"), QStringLiteral("1002")), prefix(QStringLiteral("R3")) + QStringLiteral("0001"));
    QCOMPARE(draw(QStringLiteral("R3"), kCorp), prefix(QStringLiteral("R3")) + QStringLiteral("0002"));
    // A counter left by an earlier day does not move today's series.
    t.exec(QStringLiteral("insert into pub_billno (pk_corp, billtype, billdate, lastno) values (?, 'HL', '2001-01-01', 57)"),
           {kCorp});
    // The old HL counter holds 57. A procedure that ignored the date column would continue at 0058
    // instead of starting today's series at 0001.
    QCOMPARE(draw(QStringLiteral("HL"), kCorp), prefix(QStringLiteral("HL")) + QStringLiteral("0001"));
}

void TestBillNo::paymentTypeInEitherCase()
{
    ProcTestDb t;
    // Lower-case "r6" and upper-case "R6" must share one series with an upper-case prefix, so the
    // second draw gets 0002.
    const QString a = callInTransaction(*t.db, QStringLiteral("bs_getbillno"), billArgs(QStringLiteral("r6")));
    const QString b = callInTransaction(*t.db, QStringLiteral("bs_getbillno"), billArgs(QStringLiteral("R6")));
    QCOMPARE(a, prefix(QStringLiteral("R6")) + QStringLiteral("0001"));
    QCOMPARE(b, prefix(QStringLiteral("R6")) + QStringLiteral("0002"));
}

void TestBillNo::skipsNumbersInUse_data()
{
    QTest::addColumn<QString>("type");
    // Each row pairs a voucher table whose recpcode holds typed-in numbers with the bill type
    // whose series must skip them. "r6" keeps the lower-case payment spelling in play.
    QTest::addColumn<QString>("insert");  // a voucher row with number ?1 in company ?2
    QTest::newRow("receivable") << "R3" << "insert into pr_ar_ar (pk_ar_ar, recpcode, pk_corp) values (?1, ?1, ?2)";
    QTest::newRow("receipt") << "R5" << "insert into pr_ar_gathering (pk_gathering, recpcode, pk_corp) values (?1, ?1, ?2)";
    QTest::newRow("payable") << "R4" << "insert into pr_ap_ap (pk_ar_ar, recpcode, pk_corp) values (?1, ?1, ?2)";
    QTest::newRow("payment") << "r6" << "insert into pr_ap_gathering (pk_gathering, recpcode, pk_corp) values (?1, ?1, ?2)";
    QTest::newRow("deposit") << "HL" << "insert into ic_consign (recpid, recpcode, pk_corp) values (?1, ?1, ?2)";
    QTest::newRow("pick-up") << "HK" << "insert into ic_lqd (recpid, recpcode, pk_corp) values (?1, ?1, ?2)";
    QTest::newRow("inbound") << "H4" << "insert into ic_recp (recpid, recpcode, pk_corp) values (?1, ?1, ?2)";
}

void TestBillNo::skipsNumbersInUse()
{
    QFETCH(QString, type);
    QFETCH(QString, insert);
    ProcTestDb t;
    // The prefix is built from the upper-cased type because numbers carry the upper-case form even
    // when "r6" is passed.
    const QString p = prefix(type.toUpper());
    // Numbers 0001, 0002 and 0004 were typed by hand; 0003 exists only in another company.
    for (const QString& n : {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0004")})
        t.exec(insert, {p + n, kCorp});
    // The same number in company 1002 must not count as taken for 1001.
    t.exec(insert, {p + QStringLiteral("0003"), QStringLiteral("1002")});

    // 0001 and 0002 are taken in 1001, so the first draw moves past them to 0003. On the next draw
    // 0004 is taken, so the answer is 0005.
    QCOMPARE(callInTransaction(*t.db, QStringLiteral("bs_getbillno"), billArgs(type)), p + QStringLiteral("0003"));
    QCOMPARE(callInTransaction(*t.db, QStringLiteral("bs_getbillno"), billArgs(type)), p + QStringLiteral("0005"));
}

void TestBillNo::twoSessionsAtOnce()
{
    ProcTestDb t;
    // 40 draws per session, 80 in all, enough for the two sessions' calls to overlap.
    constexpr int kPerSession = 40;
    // Two separate connections, so the draws really come from two sessions rather than being
    // queued on one connection.
    auto first = t.connect();
    auto second = t.connect();
    QStringList numbers[2];
    QString failures[2];
    // Each thread writes only its own slot in numbers and failures, so the threads share no
    // element. The slots are read only after both joins.
    const auto drawMany = [&](server::DbConnection* db, int slot) {
        try {
            for (int i = 0; i < kPerSession; ++i)
                numbers[slot] << callInTransaction(*db, QStringLiteral("bs_getbillno"), billArgs(QStringLiteral("R5")));
        } catch (const std::exception& e) {
            failures[slot] = QString::fromUtf8(e.what());
        }
    };
    std::thread a(drawMany, first.get(), 0);
    std::thread b(drawMany, second.get(), 1);
    a.join();
    b.join();
    QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0]));
    QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1]));

    // A duplicate number would collapse in the set, so a size of 80 proves that no number was
    // handed out twice.
    QSet<QString> all;
    for (const QStringList& list : numbers)
        for (const QString& n : list)
            all.insert(n);
    QCOMPARE(all.size(), 2 * kPerSession);
    // No gaps either: together the sessions drew exactly 0001 .. 0080.
    for (int i = 1; i <= 2 * kPerSession; ++i)
        QVERIFY(all.contains(prefix(QStringLiteral("R5")) + QString::number(i).rightJustified(4, QLatin1Char('0'))));
}

void TestBillNo::badCalls_data()
{
    QTest::addColumn<QVariantList>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QString>("expected");
    // Each refusal must name the offending argument: a type that is empty or contains a quote, or
    // an empty company.
    QTest::newRow("empty type") << billArgs(QString()) << 1 << "单据类型";
    QTest::newRow("type with a quote") << billArgs(QStringLiteral("R3'")) << 1 << "单据类型";
    QTest::newRow("empty company") << billArgs(QStringLiteral("R3"), QString()) << 1 << "公司";
    QTest::newRow("no output") << billArgs(QStringLiteral("R3")) << 0 << "bs_getbillno";
    // mid(0, 9) drops the last extra argument, leaving nine inputs.
    QTest::newRow("nine inputs") << billArgs(QStringLiteral("R3")).mid(0, 9) << 1 << "bs_getbillno";
}

void TestBillNo::badCalls()
{
    QFETCH(QVariantList, inputs);
    QFETCH(int, outputs);
    QFETCH(QString, expected);
    ProcTestDb t;
    // The failing call is wrapped in begin and commit so that anything it wrote would be
    // committed. The empty counter table afterwards proves a refused call writes no counter row.
    t.db->begin();
    QVERIFY(throwsDbError([&] { callProc(*t.db, QStringLiteral("bs_getbillno"), inputs, outputs); }, {expected}));
    t.db->commit();
    QCOMPARE(t.count(QStringLiteral("select count(*) from pub_billno")), 0);
}

QTEST_GUILESS_MAIN(TestBillNo)
#include "tst_billno.moc"
