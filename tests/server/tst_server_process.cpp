// arap-server as a program: creates its database, serves arap-sql, ends cleanly on SIGTERM
// with an open transaction rolled back.

#include "protocol/Client.h"
#include "server/sqlite/SqliteBackend.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace arap;

namespace {
// Both programs are taken from the build's binary directory, named by the ARAP_BIN_DIR macro.
const QString kServer = QStringLiteral(ARAP_BIN_DIR "/arap-server");
const QString kSql = QStringLiteral(ARAP_BIN_DIR "/arap-sql");

// Starts the server on a free port; answers the port or 0.
quint16 startServer(QProcess& p, const QString& db, const QStringList& extra = {}) {
    // The port file sits beside the database; removing an old one stops the loop below from
    // reading the port of a server that ran earlier.
    const QString portFile = db + QStringLiteral(".port");
    QFile::remove(portFile);
    // The server's stderr passes through to the test's output, so its messages appear when a test
    // fails.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Listening on port 0 lets the system choose a free port, and the server reports the port it
    // got in the port file; the extra flags are appended after these.
    p.start(kServer, QStringList{QStringLiteral("--db"), db, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                 QStringLiteral("--port-file"), portFile} + extra);
    if (!p.waitForStarted(5000)) return 0;
    // Polls up to 200 times at 50 ms, about ten seconds; a file not yet written, or one holding no
    // number, gives 0 and the loop tries again.
    for (int i = 0; i < 200; ++i) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            const quint16 port = quint16(f.readAll().trimmed().toUInt());
            if (port) return port;
        }
        // A server that has already exited will never write the file, so the wait ends at once
        // with 0.
        if (p.state() != QProcess::Running) return 0;
        QTest::qWait(50);
    }
    return 0;
}
}  // namespace

class TestServerProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createsDatabaseAndAnswersArapSql();
    void sigtermRollsBackAndExitsCleanly();
    void limitFlagsTakeEffect();
    void refusesBadArguments_data();
    void refusesBadArguments();
};

void TestServerProcess::createsDatabaseAndAnswersArapSql() {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.db"));
    QProcess server;
    // --demo is passed, and the database file must exist as soon as a port has been reported.
    const quint16 port = startServer(server, db, {QStringLiteral("--demo")});
    QVERIFY(port);
    QVERIFY(QFile::exists(db));

    QProcess sql;
    // -e runs one statement; the bracketed alias must come first in the printed header, and the
    // output must show a row count, singular or plural.
    sql.start(kSql, {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-e"),
                     QStringLiteral("select [单据号]=recpcode, mny from pr_ar_ar where pk_corp='0001' and recpcode is not null")});
    QVERIFY(sql.waitForFinished(10000));
    const QString out = QString::fromUtf8(sql.readAllStandardOutput());
    QCOMPARE(sql.exitCode(), 0);
    QVERIFY2(out.startsWith(QStringLiteral("单据号")), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String(" rows)")) || out.contains(QLatin1String(" row)")), qPrintable(out));

    // A failing statement: exit code 1 and the server's text on stderr.
    QProcess bad;
    // A statement on an unknown table must end arap-sql with exit code 1 and put the server's
    // error text, which names the table, on stderr.
    bad.start(kSql, {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-e"),
                     QStringLiteral("select nothing from nowhere")});
    QVERIFY(bad.waitForFinished(10000));
    QCOMPARE(bad.exitCode(), 1);
    QVERIFY(bad.readAllStandardError().contains("nowhere"));

    // On Unix, terminate sends SIGTERM.
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

void TestServerProcess::sigtermRollsBackAndExitsCleanly() {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("c.db"));
    QProcess server;
    const quint16 port = startServer(server, db);
    QVERIFY(port);

    protocol::Client c;
    c.connectTo(QStringLiteral("127.0.0.1:%1").arg(port));
    // BeginTrans followed by an insert leaves an uncommitted row in the server when it is told to
    // stop.
    QVERIFY(c.call(QStringLiteral("BeginTrans"), {0}).ok);
    QVERIFY(c.call(QStringLiteral("ExecQuery"),
                   {0, QStringLiteral("insert into bd_unit (pk_corp, unitcode, unitname) values ('0001','half','x')"), QString()})
                .ok);
    server.terminate();  // SIGTERM with a transaction open
    QVERIFY(server.waitForFinished(10000));
    // A normal exit with code 0 means the signal was handled, not that the process was killed by
    // it.
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);

    // The database file is opened directly after the server has exited; an absent row shows that
    // the open transaction was rolled back rather than committed.
    auto direct = server::SqliteDatabase::connect(db);
    QCOMPARE(direct->query(QStringLiteral("select * from bd_unit where unitcode='half'")).rows.size(), 0);
}

void TestServerProcess::limitFlagsTakeEffect() {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("limits.db"));
    QProcess server;
    // The limits are one session, one second idle inside a transaction, one second per statement,
    // answers of at most one megabyte, and seven days for data files.
    const quint16 port = startServer(server, db,
                                     {QStringLiteral("--max-sessions"), QStringLiteral("1"), QStringLiteral("--idle-transaction"),
                                      QStringLiteral("1"), QStringLiteral("--statement-timeout"), QStringLiteral("1"),
                                      QStringLiteral("--max-answer-mb"), QStringLiteral("1"), QStringLiteral("--datafile-days"),
                                      QStringLiteral("7")});
    QVERIFY(port);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    protocol::Client first;
    first.connectTo(address);
    // The first client takes the only session and holds it with an open transaction.
    QVERIFY(first.call(QStringLiteral("BeginTrans"), {0}).ok);
    // One session only: a second workstation is told so.
    protocol::Client second;
    second.connectTo(address);
    // The second connection's first request must be refused with an error that mentions sessions.
    const protocol::Answer refused = second.call(QStringLiteral("GetPK"), {QString()});
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains(QLatin1String("sessions")), qPrintable(refused.error));
    // The first session, left idle inside its transaction, is closed after a second.
    QTest::qWait(2500);
    bool lost = false;
    // The closed session may show up as an error answer or as a ConnectionError thrown by the
    // client; both count as lost.
    try {
        lost = !first.call(QStringLiteral("CommitTrans"), {0}).ok;
    } catch (const protocol::ConnectionError&) {
        lost = true;
    }
    QVERIFY(lost);
    // Its place is free again; a result beyond 1 MiB is refused.
    protocol::Client third;
    third.connectTo(address);
    // Joining syscolumns with itself gives the square of its row count, meant to be far beyond one
    // megabyte; either a too-large message or a limit message is accepted.
    const protocol::Answer big =
        third.call(QStringLiteral("OpenQuery"), {0, QStringLiteral("select * from syscolumns a, syscolumns b"), QString()});
    QVERIFY(!big.ok);
    QVERIFY2(big.error.contains(QLatin1String("too large")) || big.error.contains(QLatin1String("limit")), qPrintable(big.error));
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

void TestServerProcess::refusesBadArguments_data() {
    QTest::addColumn<QStringList>("args");
    // Each row gives arguments the server must refuse: a missing --db, a port above 65535, a
    // prefix length above 32, a name where an address is wanted, and limits that are not whole
    // non-negative numbers or are out of range.
    QTest::newRow("no database") << QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
    QTest::newRow("bad port") << QStringList{QStringLiteral("--db"), QStringLiteral("x.db"), QStringLiteral("--listen"),
                                             QStringLiteral("127.0.0.1:99999")};
    QTest::newRow("bad allowed network") << QStringList{QStringLiteral("--db"), QStringLiteral("x.db"), QStringLiteral("--allow"),
                                                        QStringLiteral("192.168.1.0/99")};
    QTest::newRow("host name instead of address") << QStringList{QStringLiteral("--db"), QStringLiteral("x.db"),
                                                                 QStringLiteral("--listen"), QStringLiteral("some.host:211")};
    const QStringList db{QStringLiteral("--db"), QStringLiteral("x.db")};
    QTest::newRow("idle limit not a number") << db + QStringList{QStringLiteral("--idle-transaction"), QStringLiteral("5m")};
    QTest::newRow("negative idle limit") << db + QStringList{QStringLiteral("--idle-transaction"), QStringLiteral("-1")};
    QTest::newRow("no sessions") << db + QStringList{QStringLiteral("--max-sessions"), QStringLiteral("0")};
    QTest::newRow("answer limit beyond what a client accepts") << db + QStringList{QStringLiteral("--max-answer-mb"), QStringLiteral("4096")};
    QTest::newRow("fractional statement limit") << db + QStringList{QStringLiteral("--statement-timeout"), QStringLiteral("1.5")};
    QTest::newRow("negative data-file days") << db + QStringList{QStringLiteral("--datafile-days"), QStringLiteral("-3")};
    QTest::newRow("translation cache that is no size") << QStringList{QStringLiteral("--db"), QStringLiteral("x.db"),
                                                                      QStringLiteral("--translation-cache"), QStringLiteral("-5")};
}

void TestServerProcess::refusesBadArguments() {
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QProcess p;
    // The working directory is a fresh temporary folder, so a relative x.db would be created there
    // if the server got as far as opening its database.
    p.setWorkingDirectory(dir.path());
    p.start(kServer, args);
    QVERIFY(p.waitForFinished(10000));
    // Exit code 2 is required, and no x.db may be left behind, so the arguments must be refused
    // before the database is created.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.db"))));
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_server_process.moc"
