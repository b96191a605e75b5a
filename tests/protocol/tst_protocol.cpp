// The wire format: server addresses, requests and answers survive encoding; damaged ones are refused.

#include "protocol/Protocol.h"

#include <QtTest>

using namespace arap;
using namespace arap::protocol;

class TestProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesServerAddresses_data();
    void parsesServerAddresses();
    void requestRoundTrip();
    void answerRoundTripWithPacket();
    void refusesDamagedRequests_data();
    void refusesDamagedRequests();
};

void TestProtocol::parsesServerAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("host alone takes 211") << "127.0.0.1" << true << "127.0.0.1" << 211;
    QTest::newRow("host and port") << "server1:2110" << true << "server1" << 2110;
    QTest::newRow("blanks trimmed") << "  10.0.0.5:300 " << true << "10.0.0.5" << 300;
    QTest::newRow("v6 with port") << "[::1]:2110" << true << "::1" << 2110;
    QTest::newRow("v6 without port") << "[::1]" << true << "::1" << 211;
    QTest::newRow("port zero") << "h:0" << false << "" << 0;
    QTest::newRow("port too large") << "h:70000" << false << "" << 0;
    QTest::newRow("port not a number") << "h:abc" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("no host") << ":211" << false << "" << 0;
}

void TestProtocol::parsesServerAddresses() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString h;
    quint16 p = 0;
    QCOMPARE(parseHostPort(text, &h, &p), ok);
    if (ok) {
        QCOMPARE(h, host);
        QCOMPARE(int(p), port);
    }
}

void TestProtocol::requestRoundTrip() {
    Request q;
    q.id = 42;
    q.op = QStringLiteral("OpenQuery");
    q.args = {0, QStringLiteral("select '单据' from t"), QVariant(), 3.5};
    Request back;
    QString err;
    QVERIFY2(decodeRequest(encodeRequest(q), &back, &err), qPrintable(err));
    QCOMPARE(back.id, quint64(42));
    QCOMPARE(back.op, q.op);
    QCOMPARE(back.args.size(), 4);
    QCOMPARE(back.args[0].toLongLong(), 0);
    QCOMPARE(back.args[1].toString(), q.args[1].toString());
    QVERIFY(!back.args[2].isValid());
    QCOMPARE(back.args[3].toDouble(), 3.5);
}

void TestProtocol::answerRoundTripWithPacket() {
    Answer a;
    a.id = 9;
    a.ok = true;
    a.result = QVariant::fromValue<qint64>(1);
    a.out = {QString()};
    ResultSet rs;
    rs.columns = {{QStringLiteral("mny"), FieldType::Currency, 0}};
    rs.rows = {{12.34}};
    a.packet = rs;
    Answer back;
    QString err;
    QVERIFY2(decodeAnswer(encodeAnswer(a), &back, &err), qPrintable(err));
    QVERIFY(back.ok);
    QCOMPARE(back.result.toLongLong(), 1);
    QVERIFY(back.packet);
    QCOMPARE(back.packet->rows[0][0].toLongLong(), 123400);

    Answer fail;
    fail.id = 10;
    fail.error = QStringLiteral("语法错误");
    QVERIFY(decodeAnswer(encodeAnswer(fail), &back, &err));
    QVERIFY(!back.ok);
    QCOMPARE(back.error, fail.error);
}

void TestProtocol::refusesDamagedRequests_data() {
    QTest::addColumn<QByteArray>("bytes");
    Request q;
    q.id = 1;
    q.op = QStringLiteral("GetPK");
    const QByteArray good = encodeRequest(q);
    QTest::newRow("truncated") << good.left(good.size() - 2);
    QTest::newRow("garbage") << QByteArray("\xff\xfe\x00", 3);
    QTest::newRow("no operation") << QByteArray::fromHex("a0");  // empty map
    QTest::newRow("nested argument") << QByteArray::fromHex("a2626f706447657450646172677381810a");  // args: [[1]]
}

void TestProtocol::refusesDamagedRequests() {
    QFETCH(QByteArray, bytes);
    Request back;
    QString err;
    QVERIFY(!decodeRequest(bytes, &back, &err));
    QVERIFY(!err.isEmpty());
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
