// arap-server under hostile or failing workstations: silent peers inside a transaction, readers
// beside a writer, statements a session may not run, and the server's bounds.

#include "support/TestServer.h"

#include "core/SqlText.h"
#include "server/Session.h"

#include <QCborStreamWriter>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <cmath>
#include <thread>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace arap;
using namespace arap::testing;
using protocol::Answer;

namespace {

// Calls an operation; a connection the server has closed counts as a refusal.
Answer callOrLost(protocol::Client& c, const QString& op, const QVariantList& args) {
    try {
        return c.call(op, args, 5000);
    } catch (const protocol::ConnectionError& e) {
        Answer a;
        a.error = QStringLiteral("lost: ") + e.text();
        return a;
    }
}

int rowsOf(server::DbConnection& db, const QString& sql) { return int(db.query(sql).rows.size()); }

}  // namespace

class TestHardening : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void silentPeerInsideTransactionLosesItsLock();
    void busyPeersAreNotCutOff();
    void sessionSocketsProbeSilentPeers();
    void readsAnswerBesideAWriter_data();
    void readsAnswerBesideAWriter();
    void readOnlyTransactionRefusesCompanyWrites();
    void sessionConnectionRefuses_data();
    void sessionConnectionRefuses();
    void sessionConnectionStillAllows_data();
    void sessionConnectionStillAllows();
    void storedTypeTreeRunsLikeAClientStatement_data();
    void storedTypeTreeRunsLikeAClientStatement();
    void dataFileConditionIsOnlyACondition_data();
    void dataFileConditionIsOnlyACondition();
    void sessionsBeyondTheLimitAreRefusedPolitely();
    void frameHeaderAloneAllocatesLittle();
    void answerBeyondTheLimitFails();
    void statementBeyondTheTimeLimitIsStopped();
    void statementStopsWhenItsClientLeaves();
    void statementStopsWhenTheServerStops();
    void oldDataFilesAreRemoved();
    void overflowIsAnError_data();
    void overflowIsAnError();
    void packetReaderRefusesAmountsOutOfRange_data();
    void packetReaderRefusesAmountsOutOfRange();
    void billNumberCounterBeyondRangeIsUsedUp_data();
    void billNumberCounterBeyondRangeIsUsedUp();
    void displayFormatRefusesHugeNumbers();
};

void TestHardening::silentPeerInsideTransactionLosesItsLock() {
    TestServer srv(false, 8000, [](server::ServerOptions& o) { o.idleTransactionMs = 1000; });
    auto silent = srv.connect();
    QVERIFY(mustCall(*silent, QStringLiteral("BeginTrans"), {0}).ok);
    QVERIFY(exec(*silent, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'lost', 'x')")));
    // From here on the workstation says nothing and its socket stays open (no FIN): power cut.

    auto other = srv.connect();
    QElapsedTimer waited;
    waited.start();
    QVERIFY(mustCall(*other, QStringLiteral("BeginTrans"), {0}).ok);  // waits for the idle limit, not the busy timeout
    QVERIFY2(waited.elapsed() < 5000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(exec(*other, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'kept', 'y')")));
    QVERIFY(mustCall(*other, QStringLiteral("CommitTrans"), {0}).ok);

    auto db = srv.direct();
    QCOMPARE(rowsOf(*db, QStringLiteral("select * from bd_unit where unitcode='lost'")), 0);
    QCOMPARE(rowsOf(*db, QStringLiteral("select * from bd_unit where unitcode='kept'")), 1);
    // The silent session was closed, not left half-alive.
    const Answer late = callOrLost(*silent, QStringLiteral("CommitTrans"), {0});
    QVERIFY(!late.ok);
}

void TestHardening::busyPeersAreNotCutOff() {
    TestServer srv(false, 3000, [](server::ServerOptions& o) { o.idleTransactionMs = 800; });
    // Idle outside a transaction: no limit.
    auto reader = srv.connect();
    QVERIFY(mustCall(*reader, QStringLiteral("GetPK"), {QString()}).ok);
    QTest::qWait(1500);
    QVERIFY(mustCall(*reader, QStringLiteral("GetPK"), {QString()}).ok);
    // Working inside a transaction: each request restarts the clock.
    auto writer = srv.connect();
    QVERIFY(mustCall(*writer, QStringLiteral("BeginTrans"), {0}).ok);
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(400);
        QVERIFY(exec(*writer, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'w%1', 'w')").arg(i)));
    }
    QVERIFY(mustCall(*writer, QStringLiteral("CommitTrans"), {0}).ok);
    QCOMPARE(rowsOf(*srv.direct(), QStringLiteral("select * from bd_unit where unitname='w'")), 5);
}

void TestHardening::sessionSocketsProbeSilentPeers() {
    TestServer srv;
    auto c = srv.connect();
    QVERIFY(mustCall(*c, QStringLiteral("GetPK"), {QString()}).ok);
    // The server's end of this connection, as the kernel lists it: local port = the server's,
    // remote port = the client's. Its timer column reads 2 while a keepalive timer runs.
    quint16 clientPort = 0;
    {
        QFile f(QStringLiteral("/proc/net/tcp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString serverHex = QStringLiteral("%1").arg(srv.port(), 4, 16, QLatin1Char('0')).toUpper();
        QString timer;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QStringList cols = QString::fromLatin1(line).simplified().split(u' ');
            if (cols.size() < 6 || cols[3] != QLatin1String("01")) continue;  // established only
            if (!cols[1].endsWith(QLatin1Char(':') + serverHex) || cols[2].endsWith(QStringLiteral(":0000"))) continue;
            clientPort = quint16(cols[2].section(u':', 1).toUInt(nullptr, 16));
            timer = cols[5].section(u':', 0, 0);
        }
        QVERIFY2(clientPort != 0, "the session's socket is not listed");
        QCOMPARE(timer, QStringLiteral("02"));
    }
}

void TestHardening::readsAnswerBesideAWriter_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("rows");
    const QString sep;
    QTest::newRow("type-tree lookup") << "GetProResult" << QVariantList{0, 0, "type", "0001,4", QString()} << 1;
    QTest::newRow("guest lookup") << "GetProResult" << QVariantList{0, 0, "base", "0001,,64", QString()} << 0;
    QTest::newRow("staff lookup") << "GetBase" << QVariantList{"0001", 0, 62, QString()} << 0;
    QTest::newRow("plain read") << "OpenQuery" << QVariantList{0, "select unitcode from bd_unit", QString()} << 1;
    QTest::newRow("list batch through #tmp")
        << "OpenQuery"
        << QVariantList{0,
                        "select unitcode, unitname into #u from bd_unit where pk_corp='0001' "
                        "insert into #u (unitcode, unitname) values ('t', 'tmp') "
                        "update #u set unitname = unitname + '!' delete from #u where unitcode = 'none' "
                        "select * from #u order by unitcode drop table #u",
                        QString()}
        << 2;
    QTest::newRow("#tmp declared, filled and read")
        << "OpenQuery"
        << QVariantList{0,
                        "create table #d (code varchar(10), amount money) insert into #d values ('a', 0.1) "
                        "insert into #d select unitcode, 0.2 from bd_unit select * from #d drop table #d",
                        QString()}
        << 2;
    QTest::newRow("#tmp made by one call, read by the next")
        << "ExecQuery" << QVariantList{0, "select unitcode into #keep from bd_unit", QString()} << -1;
    QTest::newRow("unit conversion") << "OpenQuery"
                                     << QVariantList{0, "exec bs_ic_get_unitchanged 'u1', 'u1', 2, '0001'", QString()} << 1;
}

void TestHardening::readsAnswerBesideAWriter() {
    QFETCH(QString, op);
    QFETCH(QVariantList, args);
    QFETCH(int, rows);
    // A short busy timeout: anything that waited for the writer's lock would fail.
    TestServer srv(false, 1000);
    auto setup = srv.connect();
    QVERIFY(exec(*setup, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u1', 'one')")));
    QVERIFY(exec(*setup, QStringLiteral("insert into bd_depttype (pk_depttype, pk_corp, depttypecode, depttypename) "
                                        "values ('d1', '0001', '01', 'kitchen')")));
    auto writer = srv.connect();
    QVERIFY(mustCall(*writer, QStringLiteral("BeginTrans"), {0}).ok);
    QVERIFY(exec(*writer, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'w', 'writer')")));

    auto reader = srv.connect();
    QElapsedTimer took;
    took.start();
    const Answer a = reader->call(op, args);
    QVERIFY2(a.ok, qPrintable(a.error));
    QVERIFY2(took.elapsed() < 900, qPrintable(QString::number(took.elapsed())));
    if (rows >= 0) QCOMPARE(int(a.packet.value_or(ResultSet()).rows.size()), rows);
    if (op == QLatin1String("ExecQuery"))
        QCOMPARE(query(*reader, QStringLiteral("select * from #keep")).rows.size(), 1);  // the writer's row unseen

    // The writer goes on and commits; the reader's work left nothing in its way.
    QVERIFY(exec(*writer, QStringLiteral("update bd_unit set unitname = 'first' where unitcode = 'u1'")));
    QVERIFY(mustCall(*writer, QStringLiteral("CommitTrans"), {0}).ok);
    QCOMPARE(query(*reader, QStringLiteral("select unitname from bd_unit where unitcode='u1'")).rows.value(0).value(0).toString(),
             QStringLiteral("first"));
}

void TestHardening::readOnlyTransactionRefusesCompanyWrites() {
    TestServer srv;
    auto db = srv.direct();
    db->beginSnapshot();
    db->execute(QStringLiteral("create temp table scratch (a int)"));
    db->execute(QStringLiteral("insert into scratch values (1)"));
    bool refused = false;
    try {
        db->execute(QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'x', 'x')"));
    } catch (const server::WriteLockNeeded&) {
        refused = true;
    }
    QVERIFY(refused);
    db->rollback();
    // The same statement runs once the write lock is taken.
    db->begin();
    db->execute(QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'x', 'x')"));
    db->commit();
    QCOMPARE(rowsOf(*db, QStringLiteral("select * from bd_unit")), 1);
}

void TestHardening::sessionConnectionRefuses_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("named");
    QTest::newRow("attach") << "attach database '/tmp/other.db' as other" << "ATTACH";
    QTest::newRow("detach") << "detach database temp" << "DETACH";
    QTest::newRow("pragma that changes the connection") << "pragma writable_schema = 1" << "PRAGMA";
    QTest::newRow("pragma behind a comment") << "/* x */ PRAGMA journal_mode = delete" << "PRAGMA";
    QTest::newRow("pragma read") << "pragma table_info(bd_unit)" << "PRAGMA";
    QTest::newRow("vacuum") << "vacuum" << "VACUUM";
    QTest::newRow("vacuum into a file") << "vacuum into '/tmp/copy.db'" << "VACUUM";
    QTest::newRow("load_extension") << "select load_extension('/tmp/evil.so')" << "load_extension";
    QTest::newRow("begin") << "begin immediate" << "BEGIN";
    QTest::newRow("commit") << "commit" << "COMMIT";
    QTest::newRow("rollback") << "rollback" << "ROLLBACK";
    QTest::newRow("savepoint") << "savepoint mine" << "SAVEPOINT";
}

void TestHardening::sessionConnectionRefuses() {
    QFETCH(QString, sql);
    QFETCH(QString, named);
    TestServer srv;
    auto db = srv.direct();  // a session's connection, without the translator in front
    QString error;
    try {
        db->execute(sql);
    } catch (const server::DbError& e) {
        error = e.text();
    }
    QVERIFY2(error.contains(named), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("refused")), qPrintable(error));
    QVERIFY(!db->inTransaction());
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/copy.db")) || sql.indexOf(QLatin1String("copy.db")) < 0);
}

void TestHardening::sessionConnectionStillAllows_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("catalogue through pragma_table_info") << "select name from pragma_table_info('bd_unit')";
    QTest::newRow("catalogue view") << "select * from syscolumns";
    QTest::newRow("temporary table") << "create temp table t1 as select * from bd_unit";
}

void TestHardening::sessionConnectionStillAllows() {
    QFETCH(QString, sql);
    TestServer srv;
    auto db = srv.direct();
    db->execute(sql);
    // The server's own write scopes inside a transaction.
    db->begin();
    db->execute(QStringLiteral("SAVEPOINT arap_proc"));
    db->execute(QStringLiteral("RELEASE arap_proc"));
    db->commit();
}

void TestHardening::storedTypeTreeRunsLikeAClientStatement_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("attach") << "attach database 'x.db' as x" << "";
    QTest::newRow("second statement") << "select pk_unit, unitcode, unitname, 0, '' from bd_unit; delete from bd_unit" << "";
    QTest::newRow("a write") << "delete from bd_unit" << "";
    QTest::newRow("pragma") << "pragma writable_schema = 1" << "";
}

void TestHardening::storedTypeTreeRunsLikeAClientStatement() {
    QFETCH(QString, stored);
    TestServer srv;
    auto c = srv.connect();
    QVERIFY(exec(*c, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u1', 'one')")));
    // Anyone who may write the company tables may rewrite a stored type tree.
    QVERIFY(exec(*c, QStringLiteral("update pub_typetree set tsql = %1 where kind = 4").arg(sqlQuote(stored))));
    const Answer a = c->call(QStringLiteral("GetProResult"), {0, 0, QStringLiteral("type"), QStringLiteral("0001,4"), QString()});
    QVERIFY(!a.ok);
    QVERIFY2(a.error.contains(QLatin1String("type")), qPrintable(a.error));
    QCOMPARE(query(*c, QStringLiteral("select * from bd_unit")).rows.size(), 1);
    // The stock statements still answer, with the company as a literal of any content.
    QVERIFY(exec(*c, QStringLiteral("update pub_typetree set tsql = 'select pk_depttype,depttypecode,depttypename,0,fatherdepttypecode "
                                    "from bd_depttype where pk_corp=:corp order by depttypecode' where kind = 4")));
    QVERIFY(exec(*c, QStringLiteral("insert into bd_depttype (pk_depttype, pk_corp, depttypecode, depttypename) "
                                    "values ('d1', 'O''Hara', '01', 'kitchen')")));
    const Answer ok = c->call(QStringLiteral("GetProResult"), {0, 0, QStringLiteral("type"), QStringLiteral("O'Hara,4"), QString()});
    QVERIFY2(ok.ok, qPrintable(ok.error));
    QCOMPARE(ok.packet->rows.size(), 1);
}

void TestHardening::dataFileConditionIsOnlyACondition_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << "" << true << 2;
    QTest::newRow("where clause") << " where unitcode='u1'" << true << 1;
    QTest::newRow("where with a subquery") << "WHERE unitcode in (select unitcode from bd_unit where unitname='one')" << true << 1;
    QTest::newRow("quote and semicolon inside a literal") << "where unitname <> 'a;b''c)'" << true << 2;
    QTest::newRow("second statement") << "where 1=1; delete from bd_unit" << false << 0;
    QTest::newRow("second statement without semicolon") << "where 1=1 delete from bd_unit" << false << 0;
    QTest::newRow("union through a closing parenthesis") << "where 1=1) union select * from bd_unit where (1=1" << false << 0;
    QTest::newRow("comment hiding the rest") << "where unitcode='u1' --" << false << 0;
    QTest::newRow("order by is not a condition") << "where 1=1 order by unitcode" << false << 0;
    QTest::newRow("not a where clause") << "union select * from bd_unit" << false << 0;
    QTest::newRow("unclosed quote") << "where unitcode='u1" << false << 0;
    QTest::newRow("where without a condition") << "where" << false << 0;
}

void TestHardening::dataFileConditionIsOnlyACondition() {
    QFETCH(QString, condition);
    QFETCH(bool, accepted);
    QFETCH(int, rows);
    TestServer srv;
    auto c = srv.connect();
    QVERIFY(exec(*c, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u1', 'one')")));
    QVERIFY(exec(*c, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001', 'u2', 'two')")));
    const Answer a = c->call(QStringLiteral("MakeDataFile"), {QStringLiteral("bd_unit"), condition, QStringLiteral("shop"),
                                                              QStringLiteral("0001"), QStringLiteral("PC"), QStringLiteral("Y"),
                                                              QStringLiteral("0")});
    QCOMPARE(a.ok, accepted);
    QCOMPARE(query(*c, QStringLiteral("select * from bd_unit")).rows.size(), 2);
    const QStringList files = QDir(srv.dataFileDir() + QStringLiteral("/shop")).entryList({QStringLiteral("*.json")}, QDir::Files);
    if (!accepted) {
        QVERIFY2(a.error.contains(QLatin1String("condition")), qPrintable(a.error));
        QVERIFY(files.isEmpty());
        return;
    }
    QCOMPARE(files.size(), 1);
    QFile f(srv.dataFileDir() + QStringLiteral("/shop/") + files[0]);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray().size(), rows);
}

namespace {

// A statement that runs for hours: a cross join of the catalogue with itself.
const QString kEndless = QStringLiteral("select count(*) from syscolumns a, syscolumns b, syscolumns c, syscolumns d");

// Sends an OpenQuery on a raw socket without waiting for the answer.
void sendQuery(QTcpSocket& s, quint16 port, const QString& sql) {
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(s.waitForConnected(3000));
    protocol::Request q;
    q.id = 1;
    q.op = QStringLiteral("OpenQuery");
    q.args = {0, sql, QString()};
    s.write(protocol::frame(protocol::encodeRequest(q)));
    QVERIFY(s.waitForBytesWritten(3000));
}

bool waitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(50);
    }
    return true;
}

}  // namespace

void TestHardening::sessionsBeyondTheLimitAreRefusedPolitely() {
    TestServer srv(false, 3000, [](server::ServerOptions& o) { o.maxSessions = 2; });
    auto a = srv.connect(), b = srv.connect();
    QVERIFY(mustCall(*a, QStringLiteral("GetPK"), {QString()}).ok);
    QVERIFY(mustCall(*b, QStringLiteral("GetPK"), {QString()}).ok);
    auto third = srv.connect();
    const Answer refused = callOrLost(*third, QStringLiteral("GetPK"), {QString()});
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains(QLatin1String("sessions")), qPrintable(refused.error));
    // The sessions already open go on; a place that frees up is taken again.
    QVERIFY(mustCall(*a, QStringLiteral("GetPK"), {QString()}).ok);
    b->disconnect();
    QVERIFY(waitFor([&] { return srv.sessionCount() < 2; }, 5000));
    auto again = srv.connect();
    QVERIFY(mustCall(*again, QStringLiteral("GetPK"), {QString()}).ok);
}

void TestHardening::frameHeaderAloneAllocatesLittle() {
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    QVERIFY(sender.waitForConnected(3000));
    QVERIFY(listener.waitForNewConnection(3000));
    std::unique_ptr<QTcpSocket> receiver(listener.nextPendingConnection());
    char head[4];
    qToBigEndian<quint32>(protocol::kMaxRequestFrame, head);
    sender.write(QByteArray(head, 4) + QByteArray(100, 'x'));
    QVERIFY(sender.waitForBytesWritten(3000));
    QByteArray payload;
    QString err;
    const auto st = protocol::readFrame(*receiver, &payload, protocol::kMaxRequestFrame, 300, &err);
    QVERIFY(st != protocol::ReadStatus::Ok);
    QVERIFY2(payload.capacity() < 1024 * 1024, qPrintable(QString::number(payload.capacity())));
    // A whole frame still arrives whole, however it is cut into reads.
    const QByteArray big(200 * 1024 + 7, 'y');
    QTcpSocket sender2;
    sender2.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    QVERIFY(sender2.waitForConnected(3000));
    QVERIFY(listener.waitForNewConnection(3000));
    std::unique_ptr<QTcpSocket> receiver2(listener.nextPendingConnection());
    sender2.write(protocol::frame(big));
    while (sender2.bytesToWrite() > 0) QVERIFY(sender2.waitForBytesWritten(3000));
    QByteArray got;
    QCOMPARE(protocol::readFrame(*receiver2, &got, protocol::kMaxRequestFrame, 5000, &err), protocol::ReadStatus::Ok);
    QCOMPARE(got, big);
}

void TestHardening::answerBeyondTheLimitFails() {
    TestServer srv(false, 3000, [](server::ServerOptions& o) { o.maxAnswerBytes = 64 * 1024; });
    auto c = srv.connect();
    const Answer a = c->call(QStringLiteral("OpenQuery"), {0, QStringLiteral("select * from syscolumns a, syscolumns b"), QString()});
    QVERIFY(!a.ok);
    QVERIFY2(a.error.contains(QLatin1String("too large")), qPrintable(a.error));
    QCOMPARE(query(*c, QStringLiteral("select count(*) from syscolumns")).rows.size(), 1);  // the session goes on
}

void TestHardening::statementBeyondTheTimeLimitIsStopped() {
    TestServer srv(false, 3000, [](server::ServerOptions& o) { o.statementTimeoutMs = 500; });
    auto c = srv.connect();
    QElapsedTimer t;
    t.start();
    const Answer a = c->call(QStringLiteral("OpenQuery"), {0, kEndless, QString()}, 20000);
    QVERIFY(!a.ok);
    QVERIFY2(a.error.contains(QLatin1String("limit")), qPrintable(a.error));
    QVERIFY(t.elapsed() < 5000);
    QCOMPARE(query(*c, QStringLiteral("select count(*) from syscolumns")).rows.size(), 1);
}

void TestHardening::statementStopsWhenItsClientLeaves() {
    TestServer srv(false, 3000, [](server::ServerOptions& o) { o.statementTimeoutMs = 0; });
    {
        QTcpSocket s;
        sendQuery(s, srv.port(), kEndless);
        QVERIFY(waitFor([&] { return srv.sessionCount() == 1; }, 3000));
        QTest::qWait(300);  // the statement is running
        s.abort();
    }
    QVERIFY2(waitFor([&] { return srv.sessionCount() == 0; }, 5000), "the session still runs its statement");
}

void TestHardening::statementStopsWhenTheServerStops() {
    TestServer srv(false, 3000, [](server::ServerOptions& o) { o.statementTimeoutMs = 0; });
    QTcpSocket s;
    sendQuery(s, srv.port(), kEndless);
    QVERIFY(waitFor([&] { return srv.sessionCount() == 1; }, 3000));
    QTest::qWait(300);
    QElapsedTimer t;
    t.start();
    srv.stop();
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
}

void TestHardening::oldDataFilesAreRemoved() {
    TestServer srv(false, 3000, [](server::ServerOptions& o) { o.dataFileDays = 10; });
    const QString dir = srv.dataFileDir() + QStringLiteral("/shop");
    QVERIFY(QDir().mkpath(dir));
    auto makeFile = [&](const QString& name, int daysOld) {
        QFile f(dir + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{}");
        f.flush();
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-daysOld), QFileDevice::FileModificationTime));
    };
    makeFile(QStringLiteral("0001_bd_unit_old.json"), 11);
    makeFile(QStringLiteral("0001_bd_unit_recent.json"), 9);
    makeFile(QStringLiteral("notes.txt"), 400);  // not a data-exchange file
    auto c = srv.connect();
    QVERIFY(mustCall(*c, QStringLiteral("MakeDataFile"), {QStringLiteral("bd_unit"), QString(), QStringLiteral("shop"), QStringLiteral("0001"),
                                                          QStringLiteral("PC"), QStringLiteral("Y"), QStringLiteral("0")}).ok);
    const QStringList left = QDir(dir).entryList(QDir::Files);
    QVERIFY2(!left.contains(QStringLiteral("0001_bd_unit_old.json")), qPrintable(left.join(u',')));
    QVERIFY(left.contains(QStringLiteral("0001_bd_unit_recent.json")));
    QVERIFY(left.contains(QStringLiteral("notes.txt")));
    QCOMPARE(left.size(), 3);  // with the new file
    QCOMPARE(server::pruneDataFiles(srv.dataFileDir(), 0), 0);  // 0 keeps everything
}

void TestHardening::overflowIsAnError_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("answer");  // the single value, or invalid when an error is expected
    QTest::newRow("substring with the largest length") << "select substring('abcd', 2, 9223372036854775807)" << QVariant("bcd");
    QTest::newRow("substring from far away") << "select substring('abcd', 9223372036854775807, 9223372036854775807)"
                                             << QVariant(QString());
    QTest::newRow("left with a huge real length") << "select left('abc', 1e300)" << QVariant("abc");
    QTest::newRow("dateadd of the largest number of days") << "select dateadd(day, 9223372036854775807, '2026-01-01')" << QVariant();
    QTest::newRow("dateadd of many years") << "select dateadd(year, 768614336404564651, '2026-01-01')" << QVariant();
    QTest::newRow("dateadd past the year 9999") << "select dateadd(year, 8000, '2026-01-01')" << QVariant();
    QTest::newRow("dateadd of days past the year 9999") << "select dateadd(day, 3000000, '2026-01-01')" << QVariant();
    QTest::newRow("dateadd of a huge real") << "select dateadd(second, 1e300, '2026-01-01')" << QVariant();
    QTest::newRow("date from a huge number") << "select datediff(day, 1e300, '2026-01-01')" << QVariant();
    QTest::newRow("dateadd still adds") << "select dateadd(day, 31, '2026-01-01')" << QVariant("2026-02-01 00:00:00");
}

void TestHardening::overflowIsAnError() {
    QFETCH(QString, sql);
    QFETCH(QVariant, answer);
    TestServer srv;
    auto c = srv.connect();
    const Answer a = c->call(QStringLiteral("OpenQuery"), {0, sql, QString()});
    if (!answer.isValid()) {
        QVERIFY2(!a.ok, qPrintable(a.ok ? a.packet->rows.value(0).value(0).toString() : QString()));
        QVERIFY2(a.error.contains(QLatin1String("overflow")) || a.error.contains(QLatin1String("date")), qPrintable(a.error));
    } else {
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(a.packet->rows[0][0].toString(), answer.toString());
    }
    // Amounts beyond what a money column can carry are refused as well, not wrapped.
    auto db = srv.direct();
    db->execute(QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, mny) values ('k', '0001', 'n', ?)"), {1e300});
    const Answer m = c->call(QStringLiteral("OpenQuery"), {0, QStringLiteral("select mny from pr_ar_ar"), QString()});
    QVERIFY(!m.ok);
    QVERIFY2(m.error.contains(QLatin1String("range")), qPrintable(m.error));
}

void TestHardening::packetReaderRefusesAmountsOutOfRange_data() {
    QTest::addColumn<QVariant>("value");
    QTest::newRow("integer amount") << QVariant::fromValue<qint64>(Q_INT64_C(4611686018427387904));
    QTest::newRow("real amount") << QVariant(1e300);
    QTest::newRow("not a number") << QVariant(std::nan(""));
}

void TestHardening::packetReaderRefusesAmountsOutOfRange() {
    QFETCH(QVariant, value);
    QByteArray cbor;
    {
        QCborStreamWriter w(&cbor);
        w.startMap(2);
        w.append(QLatin1String("columns"));
        w.startArray(1);
        w.startMap(2);
        w.append(QLatin1String("name"));
        w.append(QLatin1String("mny"));
        w.append(QLatin1String("type"));
        w.append(QLatin1String("currency"));
        w.endMap();
        w.endArray();
        w.append(QLatin1String("rows"));
        w.startArray(1);
        w.startArray(1);
        if (value.typeId() == QMetaType::LongLong) w.append(value.toLongLong());
        else w.append(value.toDouble());
        w.endArray();
        w.endArray();
        w.endMap();
    }
    ResultSet rs;
    QString err;
    QVERIFY(!decodePacket(cbor, &rs, &err));
}

void TestHardening::billNumberCounterBeyondRangeIsUsedUp_data() {
    QTest::addColumn<QString>("counter");
    QTest::newRow("largest integer") << "9223372036854775807";
    QTest::newRow("huge real") << "1e300";
    QTest::newRow("smallest integer") << "-9223372036854775808";
}

void TestHardening::billNumberCounterBeyondRangeIsUsedUp() {
    QFETCH(QString, counter);
    TestServer srv;
    auto c = srv.connect();
    const QString draw = QStringLiteral("declare @tmp varchar(200) exec bs_getbillno 'Y', 'R3', '0001', 'demo', '', 'PC-01', '', '', "
                                        "'', '', @tmp output  select @tmp");
    QVERIFY(!query(*c, draw).rows.isEmpty());
    srv.direct()->execute(QStringLiteral("update pub_billno set lastno = ") + counter);
    const Answer a = c->call(QStringLiteral("OpenQuery"), {0, draw, QString()});
    if (counter.startsWith(u'-')) {  // a negative counter starts again from 1
        QVERIFY2(a.ok, qPrintable(a.error));
        return;
    }
    QVERIFY2(!a.ok, qPrintable(a.packet ? a.packet->rows.value(0).value(0).toString() : QString()));
}

void TestHardening::displayFormatRefusesHugeNumbers() {
    TestServer srv;
    auto c = srv.connect();
    for (const QVariant& v : {QVariant(1e300), QVariant(-1e300), QVariant(std::nan("")), QVariant(11)}) {
        const Answer a = c->call(QStringLiteral("Display_Format"), {v});
        QVERIFY2(!a.ok && a.error.contains(QLatin1String("decimals")), qPrintable(v.toString()));
    }
    QCOMPARE(mustCall(*c, QStringLiteral("Display_Format"), {3.0}).result.toString(), QStringLiteral("0.000"));
}

QTEST_GUILESS_MAIN(TestHardening)
#include "tst_hardening.moc"
