// The wire format: server addresses, requests and answers survive encoding; damaged ones are refused.

#include "protocol/Protocol.h"

#include <QCborMap>
#include <QCborValue>
#include <QtTest>

#include <limits>

using namespace arap;
using namespace arap::protocol;

// Each slot that has a twin ending in _data runs once per row that twin adds. QtTest pairs the two
// by name, and QFETCH reads the current row's columns.
class TestProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesServerAddresses_data();
    void parsesServerAddresses();
    void requestRoundTrip();
    void answerRoundTripWithPacket();
    void valuesEncodeAsAGeneralCborReaderReadsThem_data();
    void valuesEncodeAsAGeneralCborReaderReadsThem();
    void plainFormsReadAsTheGeneralReaderReadsThem_data();
    void plainFormsReadAsTheGeneralReaderReadsThem();
    void refusesDamagedRequests_data();
    void refusesDamagedRequests();
};

// Each row gives the input text, whether parsing must succeed, and the host and port expected
// then. A missing port falls back to 211, and brackets around a v6 host are stripped. Port 0, a
// port above 65535 (70000 here) and a non-numeric port are refused.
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

// On a refused row only the return value is checked, because what parseHostPort leaves in the host
// and port outputs after a failure is not pinned down.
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
        // The port arrives as a quint16 but the column is an int, and QCOMPARE needs both sides to
        // have the same type.
        QCOMPARE(int(p), port);
    }
}

// The arguments mix an integer, non-ASCII text holding quotes, an invalid QVariant and a double.
// The invalid one must come back invalid (a null), not as empty text or zero.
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
    // The decoded integer is read through toLongLong because its QVariant type need not be the int
    // that went in.
    QCOMPARE(back.args[0].toLongLong(), 0);
    QCOMPARE(back.args[1].toString(), q.args[1].toString());
    QVERIFY(!back.args[2].isValid());
    QCOMPARE(back.args[3].toDouble(), 3.5);
}

// A Currency column holding 12.34 reads back as the integer 123400, so the packet carries money
// scaled by 10000 rather than as a floating value.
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

    // The failure case reuses `back`, which is still ok from the first decode. It therefore passes
    // only if decodeAnswer writes ok and error from the new bytes rather than keeping them.
    Answer fail;
    fail.id = 10;
    fail.error = QStringLiteral("语法错误");
    QVERIFY(decodeAnswer(encodeAnswer(fail), &back, &err));
    QVERIFY(!back.ok);
    QCOMPARE(back.error, fail.error);
}

// Requests and plain answers are written without a stream writer: every value, at the edges of
// each length form, must read back the same through Qt's own CBOR reader and through ours.
void TestProtocol::valuesEncodeAsAGeneralCborReaderReadsThem_data() {
    // Each row pairs a value as the client holds it with the QCborValue that Qt's reader must
    // produce from the encoded bytes.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QCborValue>("cbor");
    // The text lengths 0, 23, 24, 255, 256, 65535 and 65536 sit on both sides of each step where a
    // CBOR length head grows from the initial byte to 1, 2 and 4 extra bytes.
    auto text = [](int n) { return QString(n, QLatin1Char('x')); };
    // The repeated character takes three UTF-8 bytes, so the text is about 920 bytes for 316
    // characters. The length head must count bytes, and here it needs the two-byte form.
    const QString cjk = QStringLiteral("收款单 应收单 ") + QString(300, QChar(0x5355));
    QTest::newRow("null") << QVariant() << QCborValue(nullptr);
    QTest::newRow("true") << QVariant(true) << QCborValue(true);
    QTest::newRow("false") << QVariant(false) << QCborValue(false);
    // The integers straddle the same head sizes. Negatives are stored as -1-n, so -24 still fits
    // the initial byte while -25 does not, and the qint64 extremes test the 8-byte form in both
    // signs.
    for (const qint64 v : {qint64(0), qint64(23), qint64(24), qint64(255), qint64(256), qint64(65535), qint64(65536),
                           qint64(4294967295LL), qint64(4294967296LL), qint64(-1), qint64(-24), qint64(-25), qint64(-257),
                           qint64(-65537), qint64(-4294967297LL), std::numeric_limits<qint64>::min(),
                           std::numeric_limits<qint64>::max()})
        QTest::addRow("integer %lld", v) << QVariant::fromValue(v) << QCborValue(v);
    QTest::newRow("int") << QVariant(int(-7)) << QCborValue(-7);
    QTest::newRow("fraction") << QVariant(0.1) << QCborValue(0.1);
    QTest::newRow("negative amount") << QVariant(-1234.5678) << QCborValue(-1234.5678);
    for (const int n : {0, 23, 24, 255, 256, 65535, 65536})
        QTest::addRow("text of %d characters", n) << QVariant(text(n)) << QCborValue(text(n));
    QTest::newRow("text beyond ASCII") << QVariant(cjk) << QCborValue(cjk);
    QTest::newRow("quote and line break") << QVariant(QStringLiteral("it's\n'x'\r\n")) << QCborValue(QStringLiteral("it's\n'x'\r\n"));
    // The expected form is a DateTimeString-tagged text with three-digit milliseconds (.007) and
    // no zone suffix.
    const QDateTime when(QDate(2026, 12, 13), QTime(23, 59, 58, 7));
    QTest::newRow("date and time")
        << QVariant(when)
        << QCborValue(QCborKnownTags::DateTimeString, QCborValue(QStringLiteral("2026-12-13T23:59:58.007")));
}

void TestProtocol::valuesEncodeAsAGeneralCborReaderReadsThem() {
    QFETCH(QVariant, value);
    QFETCH(QCborValue, cbor);
    Request q;
    // This id is larger than 32 bits, so it needs the 8-byte integer head.
    q.id = 0x1234567890ULL;
    q.op = QStringLiteral("ExecQuery");
    // A second argument follows the tested value. If a value misreported its own length, the array
    // would shift and the count of 2 checked below would change.
    q.args = {value, 5};
    const QByteArray bytes = encodeRequest(q);
    QCborParserError perr;
    const QCborValue general = QCborValue::fromCbor(bytes, &perr);
    QCOMPARE(perr.error, QCborError::NoError);
    // The map must hold exactly three keys, so nothing beyond id, op and args is written.
    QCOMPARE(general.toMap().size(), 3);
    QCOMPARE(general[QLatin1String("id")].toInteger(), qint64(q.id));
    QCOMPARE(general[QLatin1String("op")].toString(), q.op);
    QCOMPARE(general[QLatin1String("args")].toArray().at(0), cbor);
    Request back;
    QString err;
    QVERIFY2(decodeRequest(bytes, &back, &err), qPrintable(err));
    QCOMPARE(back.args.size(), 2);
    // Dates are compared as dates. Other values are compared through toString, because the decoded
    // QVariant type may differ (for example int against qint64) while the value matches.
    if (value.typeId() == QMetaType::QDateTime) QCOMPARE(back.args[0].toDateTime(), value.toDateTime());
    else if (value.isValid()) QCOMPARE(back.args[0].toString(), value.toString());
    else QVERIFY(!back.args[0].isValid());

    // The same value as an answer's result and out value, with and without a failure.
    for (const bool ok : {true, false}) {
        // Each pass encodes the value as both the result and the first out value. The failing pass
        // also carries an error text.
        Answer a;
        a.id = 77;
        a.ok = ok;
        if (!ok) a.error = QStringLiteral("违反了 PRIMARY KEY 约束 'PK_pr_ar_ar'");
        a.result = value;
        a.out = {value, QString()};
        const QByteArray ab = encodeAnswer(a);
        const QCborValue ga = QCborValue::fromCbor(ab, &perr);
        QCOMPARE(perr.error, QCborError::NoError);
        QCOMPARE(ga[QLatin1String("ok")].toBool(), ok);
        QCOMPARE(ga[QLatin1String("out")].toArray().at(0), cbor);
        Answer ba;
        QVERIFY2(decodeAnswer(ab, &ba, &err), qPrintable(err));
        QCOMPARE(ba.id, quint64(77));
        QCOMPARE(ba.ok, ok);
        QCOMPARE(ba.error, a.error);
        QCOMPARE(ba.out.size(), 2);
        // A null out value must stay null on its own, and the empty string after it keeps the out
        // array at two entries.
        QCOMPARE(ba.out[0].isValid(), value.isValid());
        if (value.isValid()) {
            // A null result is no result at all.
            QCOMPARE(ga[QLatin1String("result")], cbor);
            // The decoded result is compared as text for the same type-width reason as the request
            // arguments.
            QCOMPARE(ba.result.toString(), value.toString());
        }
    }
}

// Requests in the plain forms are read by a fast path; at its edges (and just past them, where
// it leaves the frame to the general reader) the result must be the general reader's.
void TestProtocol::plainFormsReadAsTheGeneralReaderReadsThem_data() {
    // Each row is a hand-made request and whether both readers must accept it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    // These are argument arrays of 64 and 65 elements, as their row names say. Both are accepted,
    // while 66 is refused by both readers.
    const QByteArray args65 = QByteArray::fromHex("9841") + QByteArray(65, '\x01');
    const QByteArray args64 = QByteArray::fromHex("9840") + QByteArray(64, '\x01');
    // The lambda joins fixed framing with the caller's id head, operation text and argument array,
    // in the key order id, op, args that its parameters follow.
    auto req = [](const char* idHex, const char* opHex, const QByteArray& args) {
        return QByteArray::fromHex("a3626964") + QByteArray::fromHex(idHex) + QByteArray::fromHex("626f70") +
               QByteArray::fromHex(opHex) + QByteArray::fromHex("6461726773") + args;
    };
    const char* getPK = "65476574504b";
    QTest::newRow("plain request") << req("07", getPK, QByteArray::fromHex("80")) << true;
    // A head wider than the value needs is still legal CBOR and must be read like the short form.
    QTest::newRow("id in a longer head than needed") << req("1b0000000000000007", getPK, QByteArray::fromHex("80")) << true;
    QTest::newRow("largest id") << req("1bffffffffffffffff", getPK, QByteArray::fromHex("80")) << true;
    QTest::newRow("64 arguments") << req("01", getPK, args64) << true;
    QTest::newRow("65 arguments") << req("01", getPK, args65) << true;
    QTest::newRow("66 arguments") << req("01", getPK, QByteArray::fromHex("9842") + QByteArray(66, '\x01')) << false;
    // These integers sit at and just past the qint64 range. Both readers must turn each one into
    // the same value and the same QVariant type.
    QTest::newRow("smallest integer argument") << req("01", getPK, QByteArray::fromHex("813b7fffffffffffffff")) << true;
    QTest::newRow("integer below the smallest") << req("01", getPK, QByteArray::fromHex("813bffffffffffffffff")) << true;
    QTest::newRow("integer above the largest") << req("01", getPK, QByteArray::fromHex("811bffffffffffffffff")) << true;
    QTest::newRow("operation beyond ASCII") << req("01", "66e58d95e68dae", QByteArray::fromHex("80")) << true;
    // Invalid UTF-8 in the operation is refused, and the fast path must report the very error text
    // that the general reader reports.
    QTest::newRow("operation that is not UTF-8") << req("01", "62c328", QByteArray::fromHex("80")) << false;
    // Trailing bytes after a complete request are accepted by both readers alike.
    QTest::newRow("bytes after the request") << req("01", getPK, QByteArray::fromHex("80")) + QByteArray::fromHex("00") << true;
    // A repeated key and an unknown key are tolerated. A request with no operation is refused.
    QTest::newRow("a key twice") << QByteArray::fromHex("a3626f7061786461726773816131626f706179") << true;
    QTest::newRow("an unknown key") << QByteArray::fromHex("a2626f706178637878780a") << true;
    QTest::newRow("no operation") << QByteArray::fromHex("a1626964182a") << false;
    QTest::newRow("text cut short") << QByteArray::fromHex("a1626f706a4765") << false;
    QTest::newRow("half, single and double floats")
        << req("01", getPK, QByteArray::fromHex("83f93e00fa3fc00000fb3ff8000000000000")) << true;
    QTest::newRow("undefined and simple values") << req("01", getPK, QByteArray::fromHex("82f7f0")) << false;
}

void TestProtocol::plainFormsReadAsTheGeneralReaderReadsThem() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    Request fast, general;
    QString err, generalErr;
    // The general reader is the reference. The fast decodeRequest must agree with it on
    // acceptance, on the error text when it refuses, and on every field when it accepts.
    QCOMPARE(decodeRequestGeneral(bytes, &general, &generalErr), ok);
    QCOMPARE(decodeRequest(bytes, &fast, &err), ok);
    if (!ok) {
        QCOMPARE(err, generalErr);
        return;
    }
    QCOMPARE(fast.id, general.id);
    QCOMPARE(fast.op, general.op);
    QCOMPARE(fast.args.size(), general.args.size());
    for (qsizetype i = 0; i < fast.args.size(); ++i) {
        // QVariant equality can hold across numeric types, so the type id is compared first to
        // catch a fast path that reads a value into a different type.
        QCOMPARE(fast.args[i].typeId(), general.args[i].typeId());
        QCOMPARE(fast.args[i], general.args[i]);
    }
}

void TestProtocol::refusesDamagedRequests_data() {
    QTest::addColumn<QByteArray>("bytes");
    Request q;
    q.id = 1;
    q.op = QStringLiteral("GetPK");
    const QByteArray good = encodeRequest(q);
    // Dropping the last two bytes leaves the frame shorter than its heads announce.
    QTest::newRow("truncated") << good.left(good.size() - 2);
    QTest::newRow("garbage") << QByteArray("\xff\xfe\x00", 3);
    QTest::newRow("no operation") << QByteArray::fromHex("a0");  // empty map
    QTest::newRow("nested argument") << QByteArray::fromHex("a2626f706447657450646172677381810a");  // args: [[1]]
}

// A refusal must also say why: an empty error text fails the row.
void TestProtocol::refusesDamagedRequests() {
    QFETCH(QByteArray, bytes);
    Request back;
    QString err;
    QVERIFY(!decodeRequest(bytes, &back, &err));
    QVERIFY(!err.isEmpty());
}

// QTEST_GUILESS_MAIN starts a QCoreApplication only, because encoding and parsing need no widgets.
QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
