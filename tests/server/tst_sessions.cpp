// Sessions of arap-server: isolation, serialised writes, rollback on a dropped connection,
// the operations by name, and frames that are damaged or hostile.

#include "support/TestServer.h"

#include <QDir>
#include <QSet>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrent>
#include <QtEndian>
#include <thread>

using namespace arap;
using namespace arap::testing;
using protocol::Answer;

// Each test gets its own server from init, so no state carries over from one test to the next.
class TestSessions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test: a new server with one bd_unit row, u1, which is why the row counts
    // below start at 1.
    void init() {
        srv = std::make_unique<TestServer>();
        auto c = srv->connect();
        QVERIFY(exec(*c, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u1', 'one')")));
    }
    // Dropping the server after each test ends the sessions and connections it holds.
    void cleanup() { srv.reset(); }

    void operationsByNameIgnoreCase_data();
    void operationsByNameIgnoreCase();
    void openQueryAnswersTypedColumns();
    void temporaryTableMadeAgainAnswersItsNewColumns();
    void temporaryTableKeepsItsTypesAcrossBatches();
    void execQueryFailureCarriesServerText();
    void uncommittedRowsStayInvisibleToOthers();
    void writesAreSerialised();
    void droppedConnectionRollsBack();
    void transactionsDoNotNest();
    void keysAreUnique();
    void badRequests_data();
    void badRequests();
    void oversizedFrameClosesOnlyThatConnection();
    void truncatedFrameClosesOnlyThatConnection();
    void garbageKeepsTheSessionUsable();
    void makeDataFileWritesRows();
    void makeDataFileRefusesUnsafeNames_data();
    void makeDataFileRefusesUnsafeNames();
    void concurrentBillNumbersAreDistinct();
    void storedAmountsStayOnTheCent();
    void onlyAllowedPeersMayConnect_data();
    void onlyAllowedPeersMayConnect();

private:
    std::unique_ptr<TestServer> srv;
};

// Some names differ only in case, so the server must match operation names without regard to case.
void TestSessions::operationsByNameIgnoreCase_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVariantList>("args");
    QTest::newRow("Back_SysTime") << "Back_SysTime" << QVariantList{};
    QTest::newRow("Back_systime") << "Back_systime" << QVariantList{};
    QTest::newRow("GetPK") << "GetPK" << QVariantList{QString()};
    QTest::newRow("GetPk") << "GetPk" << QVariantList{QString()};
    QTest::newRow("getfunc") << "getfunc" << QVariantList{};
    QTest::newRow("Display_Format") << "Display_Format" << QVariantList{2};
    QTest::newRow("GetBill") << "GetBill" << QVariantList{};
    // RollbackTrans with no transaction open is answered ok, unlike a second CommitTrans in
    // transactionsDoNotNest.
    QTest::newRow("RollbackTrans without a transaction") << "RollbackTrans" << QVariantList{0};
}

void TestSessions::operationsByNameIgnoreCase() {
    QFETCH(QString, op);
    QFETCH(QVariantList, args);
    auto c = srv->connect();
    const Answer a = c->call(op, args);
    QVERIFY2(a.ok, qPrintable(a.error));
    if (op.compare(QLatin1String("back_systime"), Qt::CaseInsensitive) == 0) {
        QVERIFY(a.result.toDateTime().isValid());
        // The server's time must be within a minute of the test machine's clock.
        QVERIFY(qAbs(a.result.toDateTime().secsTo(QDateTime::currentDateTime())) < 60);
    }
    // Two decimals gives the format text 0.00.
    if (op == QLatin1String("Display_Format")) QCOMPARE(a.result.toString(), QStringLiteral("0.00"));
}

void TestSessions::openQueryAnswersTypedColumns() {
    auto c = srv->connect();
    QVERIFY(exec(*c, QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, mny, status, recpdate) "
                                    "values ('k1', '0001', 'R3-1', 'R3', 120.5, 0, '2026-12-01')")));
    // The last column is computed, so its type comes from the expression rather than from a table
    // column.
    const ResultSet rs = query(*c, QStringLiteral("select recpcode, mny, status, mny-isnull(balamny,0) ye from pr_ar_ar"));
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.columns[0].type, FieldType::Text);
    // recpcode comes back as text of width 40.
    QCOMPARE(rs.columns[0].size, 40);
    QCOMPARE(rs.columns[1].type, FieldType::Currency);
    QCOMPARE(rs.columns[2].type, FieldType::SmallInt);
    QCOMPARE(rs.columns[3].name, QStringLiteral("ye"));
    // Currency is carried as an integer count of ten-thousandths, so 120.5 × 10000 = 1205000,
    // while the computed column 3 comes back as a plain 120.5.
    QCOMPARE(rs.rows[0][1].toLongLong(), 1205000);  // 120.5 as ten-thousandths
    QCOMPARE(rs.rows[0][3].toDouble(), 120.5);
}

// A list batch makes #tmp again with other columns in the same session: "select * from #tmp"
// answers the new columns, also when the statement was prepared for the old table.
void TestSessions::temporaryTableMadeAgainAnswersItsNewColumns() {
    auto c = srv->connect();
    // select into creates #tmp, and the select in the same batch reads it back.
    const ResultSet first = query(*c, QStringLiteral("select 'a' as code, 1 as n into #tmp select * from #tmp"));
    QCOMPARE(first.columns.size(), 2);
    QCOMPARE(first.columns[0].name, QStringLiteral("code"));
    // #tmp is made again without a drop; the answer must have the three new columns, with row 0,
    // column 1 holding the new remark c.
    const ResultSet again = query(*c, QStringLiteral("select 'b' as name, 'c' as remark, 2.5 as qty into #tmp select * from #tmp"));
    QCOMPARE(again.columns.size(), 3);
    QCOMPARE(again.columns[0].name, QStringLiteral("name"));
    QCOMPARE(again.columns[2].name, QStringLiteral("qty"));
    QCOMPARE(again.rows.size(), 1);
    QCOMPARE(again.rows[0][1].toString(), QStringLiteral("c"));
    // Creating #tmp and deleting its rows in one batch must still answer the new single column,
    // with no rows.
    const ResultSet none = query(*c, QStringLiteral("select 'x' as only into #tmp delete from #tmp select * from #tmp"));
    QCOMPARE(none.columns.size(), 1);
    QCOMPARE(none.columns[0].name, QStringLiteral("only"));
    QCOMPARE(none.rows.size(), 0);
}

// A #table made by one call keeps the types of its columns for the session's next calls: money
// adds and compares exactly there; a table made again inside a transaction that rolls back is
// the one from before, with its types.
void TestSessions::temporaryTableKeepsItsTypesAcrossBatches() {
    auto c = srv->connect();
    // Two money columns and a varchar whose value ends in two blanks.
    QVERIFY(exec(*c, QStringLiteral("create table #m (a money, b money, note varchar(10)) "
                                    "insert into #m values (0.1, 0.2, 'x  ')")));
    // The probe tests three things: 0.1 + 0.2 summed as money, whether that sum equals 0.3
    // exactly, and whether 'x  ' equals 'X', which holds only if trailing blanks and letter case
    // are ignored.
    const QString probe = QStringLiteral("select a + b s, case when a + b = 0.3 then 1 else 0 end same, "
                                         "case when note = 'X' then 1 else 0 end blanks from #m");
    ResultSet rs = query(*c, probe);
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toDouble(), 0.3);
    QCOMPARE(rs.rows[0][1].toInt(), 1);
    QCOMPARE(rs.rows[0][2].toInt(), 1);

    QVERIFY(mustCall(*c, QStringLiteral("BeginTrans"), {0}).ok);
    // Inside the transaction #m is dropped and made again with text columns, so a + b joins the
    // texts into pq.
    QVERIFY(exec(*c, QStringLiteral("drop table #m select 'p' a, 'q' b, 'r' note into #m")));
    QCOMPARE(query(*c, QStringLiteral("select a + b from #m")).rows.value(0).value(0).toString(), QStringLiteral("pq"));
    // After the rollback the money-typed #m must be back, so the probe again gives exactly 0.3.
    QVERIFY(mustCall(*c, QStringLiteral("RollbackTrans"), {0}).ok);
    rs = query(*c, probe);
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toDouble(), 0.3);
    QCOMPARE(rs.rows[0][1].toInt(), 1);

    // another session has no such table
    auto other = srv->connect();
    QString err;
    // A #table belongs to its session, so the other connection's statement must fail.
    QVERIFY(!exec(*other, QStringLiteral("select a + b from #m"), &err));
}

void TestSessions::execQueryFailureCarriesServerText() {
    auto c = srv->connect();
    QString err;
    // The error text must name the missing table, and afterwards the same connection still reads
    // bd_unit.
    QVERIFY(!exec(*c, QStringLiteral("insert into no_such_table values (1)"), &err));
    QVERIFY2(err.contains(QLatin1String("no_such_table")), qPrintable(err));
    // The session goes on.
    QCOMPARE(query(*c, QStringLiteral("select unitname from bd_unit")).rows.size(), 1);
}

void TestSessions::uncommittedRowsStayInvisibleToOthers() {
    auto a = srv->connect(), b = srv->connect();
    QVERIFY(mustCall(*a, QStringLiteral("BeginTrans"), {0}).ok);
    QVERIFY(exec(*a, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u2', 'two')")));
    // a sees its own uncommitted row, two rows in all; b still sees only u1 until the commit.
    QCOMPARE(query(*a, QStringLiteral("select * from bd_unit")).rows.size(), 2);
    QCOMPARE(query(*b, QStringLiteral("select * from bd_unit")).rows.size(), 1);
    QVERIFY(mustCall(*a, QStringLiteral("CommitTrans"), {0}).ok);
    QCOMPARE(query(*b, QStringLiteral("select * from bd_unit")).rows.size(), 2);

    QVERIFY(mustCall(*a, QStringLiteral("BeginTrans"), {0}).ok);
    // Deleting every row and then rolling back must leave b seeing both rows.
    QVERIFY(exec(*a, QStringLiteral("delete from bd_unit")));
    QVERIFY(mustCall(*a, QStringLiteral("RollbackTrans"), {0}).ok);
    QCOMPARE(query(*b, QStringLiteral("select * from bd_unit")).rows.size(), 2);
}

void TestSessions::writesAreSerialised() {
    // Two sessions add to the same amount from inside their own transactions; with serialised
    // writers no increment is lost.
    auto k = srv->connect();
    QVERIFY(exec(*k, QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, mny, balamny) values ('k', '0001', 'n', 100, 0)")));
    // Each worker opens its own connection and does n read-then-write increments, each in its own
    // transaction, counting those that commit.
    auto worker = [this](int n) {
        auto c = srv->connect();
        int done = 0;
        for (int i = 0; i < n; ++i) {
            // A refused BeginTrans is skipped without being counted, so the total of 80 below also
            // requires every BeginTrans to succeed.
            if (!c->call(QStringLiteral("BeginTrans"), {0}).ok) continue;
            const ResultSet rs = query(*c, QStringLiteral("select balamny from pr_ar_ar where pk_ar_ar='k'"));
            // balamny is currency, read as ten-thousandths: a stored 50000 becomes 5.0, and 6 is
            // written back.
            const double now = rs.rows.value(0).value(0).toLongLong() / 10000.0;
            const bool ok = exec(*c, QStringLiteral("update pr_ar_ar set balamny=%1 where pk_ar_ar='k'").arg(now + 1));
            if (ok && c->call(QStringLiteral("CommitTrans"), {0}).ok) ++done;
            else c->call(QStringLiteral("RollbackTrans"), {0});
        }
        return done;
    };
    // Two workers of 40 run at once; if both read the same balance before either wrote, one
    // increment would be lost and the final value would fall below 80.
    auto f1 = QtConcurrent::run(worker, 40);
    auto f2 = QtConcurrent::run(worker, 40);
    const int done = f1.result() + f2.result();
    QCOMPARE(done, 80);
    const ResultSet rs = query(*k, QStringLiteral("select balamny from pr_ar_ar where pk_ar_ar='k'"));
    // 80 increments of 1, stored as ten-thousandths, give 80 × 10000.
    QCOMPARE(rs.rows[0][0].toLongLong(), qint64(80) * 10000);
}

void TestSessions::droppedConnectionRollsBack() {
    {
        auto a = srv->connect();
        QVERIFY(mustCall(*a, QStringLiteral("BeginTrans"), {0}).ok);
        QVERIFY(exec(*a, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'lost', 'x')")));
        // disconnect closes the connection while the transaction is open, without a commit or a
        // rollback.
        a->disconnect();  // the workstation goes away mid-transaction
    }
    // The write lock is released and the row is gone: another session can write at once.
    auto b = srv->connect();
    // b begins, writes and commits at once, and the row named lost is absent, so the dropped
    // session's transaction was rolled back.
    QVERIFY(mustCall(*b, QStringLiteral("BeginTrans"), {0}).ok);
    QVERIFY(exec(*b, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'kept', 'y')")));
    QVERIFY(mustCall(*b, QStringLiteral("CommitTrans"), {0}).ok);
    QCOMPARE(query(*b, QStringLiteral("select * from bd_unit where unitcode='lost'")).rows.size(), 0);
    QCOMPARE(query(*b, QStringLiteral("select * from bd_unit where unitcode='kept'")).rows.size(), 1);
}

void TestSessions::transactionsDoNotNest() {
    auto a = srv->connect();
    QVERIFY(a->call(QStringLiteral("BeginTrans"), {0}).ok);
    // A second BeginTrans while one is open is refused, and after the commit a second CommitTrans
    // is refused too.
    QVERIFY(!a->call(QStringLiteral("BeginTrans"), {0}).ok);
    QVERIFY(a->call(QStringLiteral("CommitTrans"), {0}).ok);
    QVERIFY(!a->call(QStringLiteral("CommitTrans"), {0}).ok);
}

void TestSessions::keysAreUnique() {
    auto a = srv->connect(), b = srv->connect();
    QSet<QString> keys;
    // 200 rounds on two sessions give 400 keys, each nonempty, at most 40 characters long and
    // never seen before.
    for (int i = 0; i < 200; ++i) {
        for (auto* c : {a.get(), b.get()}) {
            const QString k = mustCall(*c, QStringLiteral("GetPK"), {QString()}).result.toString();
            QVERIFY(!k.isEmpty() && k.size() <= 40);
            QVERIFY(!keys.contains(k));
            keys.insert(k);
        }
    }
}

void TestSessions::badRequests_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("errorPart");
    // Each row pairs a bad request with a part of the expected message, matched without regard to
    // case; an unknown procedure name must appear in its error.
    QTest::newRow("unknown operation") << "DropEverything" << QVariantList{} << "unknown operation";
    QTest::newRow("OpenQuery without sql") << "OpenQuery" << QVariantList{0} << "arguments";
    QTest::newRow("OpenQuery sql not a text") << "OpenQuery" << QVariantList{0, 5} << "must be a text";
    QTest::newRow("too many arguments") << "GetPK" << QVariantList{1, 2, 3} << "arguments";
    QTest::newRow("unknown procedure") << "GetProResult" << QVariantList{0, 0, "nope", "x", QString()} << "nope";
    QTest::newRow("bad decimals") << "Display_Format" << QVariantList{"x"} << "decimals";
}

void TestSessions::badRequests() {
    QFETCH(QString, op);
    QFETCH(QVariantList, args);
    QFETCH(QString, errorPart);
    auto c = srv->connect();
    const Answer a = c->call(op, args);
    QVERIFY(!a.ok);
    QVERIFY2(a.error.contains(errorPart, Qt::CaseInsensitive), qPrintable(a.error));
    // After the error, the same connection must still answer GetPK.
    QVERIFY(c->call(QStringLiteral("GetPK"), {QString()}).ok);  // still serving
}

namespace {
// Talks raw TCP so the test can send bytes the client library would never produce.
QByteArray rawExchange(quint16 port, const QByteArray& bytes, bool closeAfter) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(3000)) return "no connection";
    s.write(bytes);
    s.waitForBytesWritten(3000);
    // With closeAfter, the bytes are sent and the connection is dropped without reading anything.
    if (closeAfter) {
        s.disconnectFromHost();
        return {};
    }
    QByteArray got;
    while (s.waitForReadyRead(3000)) got += s.readAll();
    return got;
}
}  // namespace

void TestSessions::oversizedFrameClosesOnlyThatConnection() {
    auto other = srv->connect();
    char head[4];
    // A length header of 0x7fffffff with no body; the test expects an error answer even though no
    // body follows.
    qToBigEndian<quint32>(0x7fffffff, head);
    const QByteArray got = rawExchange(srv->port(), QByteArray(head, 4), false);
    // An error answer comes back, then the connection is closed (read loop ended).
    QVERIFY(got.size() > 4);
    protocol::Answer a;
    QString err;
    // mid(4) skips the answer's own four-byte length header before decoding.
    QVERIFY(protocol::decodeAnswer(got.mid(4), &a, &err));
    QVERIFY(!a.ok);
    QVERIFY2(a.error.contains(QLatin1String("exceeds")), qPrintable(a.error));
    // The other session, open the whole time, must still be served.
    QVERIFY(other->call(QStringLiteral("GetPK"), {QString()}).ok);
}

void TestSessions::truncatedFrameClosesOnlyThatConnection() {
    auto other = srv->connect();
    // other holds an open transaction while a raw connection sends a header promising 100 bytes,
    // delivers only 10 and disconnects.
    QVERIFY(other->call(QStringLiteral("BeginTrans"), {0}).ok);
    char head[4];
    qToBigEndian<quint32>(100, head);
    rawExchange(srv->port(), QByteArray(head, 4) + QByteArray(10, 'x'), true);
    // other's transaction must still accept a write and a commit, so dropping the broken
    // connection touched nothing else.
    QVERIFY(exec(*other, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u9', 'n')")));
    QVERIFY(other->call(QStringLiteral("CommitTrans"), {0}).ok);
}

void TestSessions::garbageKeepsTheSessionUsable() {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), srv->port());
    QVERIFY(s.waitForConnected(3000));
    // Sends one framed payload and reads one answer frame, bounded by kMaxAnswerFrame and five
    // seconds; if no frame is read, a default-constructed Answer is returned.
    auto roundTrip = [&](const QByteArray& payload) {
        s.write(protocol::frame(payload));
        QByteArray got;
        QString err;
        if (protocol::readFrame(s, &got, protocol::kMaxAnswerFrame, 5000, &err) != protocol::ReadStatus::Ok) return protocol::Answer();
        protocol::Answer a;
        protocol::decodeAnswer(got, &a, &err);
        return a;
    };
    // A payload that is not an encoded request must draw an error answer that mentions malformed.
    const protocol::Answer bad = roundTrip(QByteArray("\xff\x00garbage", 9));
    QVERIFY(!bad.ok);
    QVERIFY2(bad.error.contains(QLatin1String("malformed")), qPrintable(bad.error));
    protocol::Request q;
    q.id = 7;
    q.op = QStringLiteral("GetPK");
    // A valid request on the same socket must then succeed and carry back its id, 7.
    const protocol::Answer good = roundTrip(protocol::encodeRequest(q));
    QVERIFY(good.ok);
    QCOMPARE(good.id, quint64(7));
}

void TestSessions::makeDataFileWritesRows() {
    auto c = srv->connect();
    // Exports the bd_unit rows matching the where text to target shop2 for corp 0001 and machine
    // PC-01.
    const Answer a = c->call(QStringLiteral("MakeDataFile"),
                             {QStringLiteral("bd_unit"), QStringLiteral(" where unitcode='u1'"), QStringLiteral("shop2"),
                              QStringLiteral("0001"), QStringLiteral("PC-01"), QStringLiteral("Y"), QStringLiteral("0")});
    QVERIFY2(a.ok, qPrintable(a.error));
    QDir dir(srv->dataFileDir() + QStringLiteral("/shop2"));
    // Exactly one file whose name starts with the corp and the table must appear in the shop2
    // subfolder of the data-file folder, and it must hold the unit name one and the machine.
    const QStringList files = dir.entryList({QStringLiteral("0001_bd_unit_*.json")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile f(dir.filePath(files[0]));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray body = f.readAll();
    QVERIFY(body.contains("\"one\""));
    QVERIFY(body.contains("\"machine\":\"PC-01\""));
}

void TestSessions::makeDataFileRefusesUnsafeNames_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("target");
    // The rows are SQL appended to a table name, a target that climbs out with .., and an empty
    // target.
    QTest::newRow("table with SQL") << "bd_unit; delete from bd_unit" << "shop2";
    QTest::newRow("target climbing out") << "bd_unit" << "../../etc";
    QTest::newRow("empty target") << "bd_unit" << "";
}

void TestSessions::makeDataFileRefusesUnsafeNames() {
    QFETCH(QString, table);
    QFETCH(QString, target);
    auto c = srv->connect();
    const Answer a = c->call(QStringLiteral("MakeDataFile"), {table, QString(), target, QStringLiteral("0001"),
                                                              QStringLiteral("PC"), QStringLiteral("Y"), QStringLiteral("0")});
    QVERIFY(!a.ok);
    // bd_unit must still hold its one row, so the statement appended to the table name did not
    // run.
    QCOMPARE(query(*c, QStringLiteral("select * from bd_unit")).rows.size(), 1);
}

void TestSessions::concurrentBillNumbersAreDistinct() {
    // Each thread opens its own connection and draws n numbers with bs_getbillno, selecting the
    // output parameter back as a single cell.
    auto draw = [this](int n) {
        auto c = srv->connect();
        QStringList got;
        for (int i = 0; i < n; ++i) {
            const ResultSet rs = query(*c, QStringLiteral("declare @tmp varchar(200) exec bs_getbillno 'Y', 'R3', '0001', 'demo', '', "
                                                          "'PC-01', '', '', '', '', @tmp output  select @tmp"));
            got << rs.rows.value(0).value(0).toString().trimmed();
        }
        return got;
    };
    auto f1 = QtConcurrent::run(draw, 30);
    auto f2 = QtConcurrent::run(draw, 30);
    const QStringList all = f1.result() + f2.result();
    // 30 draws in each of two threads must give 60 distinct numbers, none of them empty.
    QSet<QString> distinct(all.begin(), all.end());
    QCOMPARE(distinct.size(), 60);
    QVERIFY(!distinct.contains(QString()));
}

void TestSessions::storedAmountsStayOnTheCent() {
    // Ten receipts of 0.1 against a receivable of 1: in binary floating point the sum is
    // 0.9999999999999999 and the receivable would stay "open" with a balance of 0.0000.
    auto c = srv->connect();
    // mny 1 with status 2, so the row counts as open as long as its received total differs from 1.
    QVERIFY(exec(*c, QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, mny, status) values ('k', '0001', 'n', 1, 2)")));
    for (int i = 0; i < 10; ++i)
        QVERIFY(exec(*c, QStringLiteral("update pr_ar_ar set balamny=isnull(balamny,0)+0.1,gatheringmny=isnull(gatheringmny,0)+0.1 "
                                        "where pk_ar_ar='k'")));
    // This uses the same open condition as the receipt window's list; after ten additions of 0.1
    // the row must not be listed.
    const ResultSet open = query(*c, QStringLiteral("select pk_ar_ar from pr_ar_ar a where a.status=2 and "
                                                    "a.mny<>isnull(a.balamny,0)+isnull(a.discount,0)"));
    QCOMPARE(open.rows.size(), 0);
    const ResultSet rs = query(*c, QStringLiteral("select balamny, gatheringmny from pr_ar_ar where pk_ar_ar='k'"));
    // 10000 ten-thousandths is exactly 1.0000 in both totals.
    QCOMPARE(rs.rows[0][0].toLongLong(), 10000);
    QCOMPARE(rs.rows[0][1].toLongLong(), 10000);
}

void TestSessions::onlyAllowedPeersMayConnect_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QStringList>("allow");
    QTest::addColumn<bool>("allowed");
    // An empty allow list still admits v4 and v6 loopback; a v4 address mapped into v6 is matched
    // against a v4 network; any admits every peer.
    QTest::newRow("loopback, nothing allowed") << "127.0.0.1" << QStringList{} << true;
    QTest::newRow("v6 loopback") << "::1" << QStringList{} << true;
    QTest::newRow("workstation, nothing allowed") << "192.168.1.5" << QStringList{} << false;
    QTest::newRow("workstation in the allowed network") << "192.168.1.5" << QStringList{"192.168.1.0/24"} << true;
    QTest::newRow("workstation seen through a v6 socket") << "::ffff:192.168.1.5" << QStringList{"192.168.1.0/24"} << true;
    QTest::newRow("workstation of another network") << "192.168.2.5" << QStringList{"192.168.1.0/24"} << false;
    QTest::newRow("any") << "10.1.2.3" << QStringList{"any"} << true;
}

void TestSessions::onlyAllowedPeersMayConnect() {
    QFETCH(QString, peer);
    QFETCH(QStringList, allow);
    QFETCH(bool, allowed);
    // The rule is checked on ServerOptions alone, with no server or socket: any sets allowAnyPeer,
    // and anything else is parsed as a subnet and added.
    server::ServerOptions o;
    for (const QString& a : allow) {
        if (a == QLatin1String("any")) o.allowAnyPeer = true;
        else o.allowedNetworks.append(QHostAddress::parseSubnet(a));
    }
    QCOMPARE(o.peerAllowed(QHostAddress(peer)), allowed);
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
