// Data packets: every column type survives the wire; damaged packets are refused, never half-read.

#include "core/DataPacket.h"

#include <QCborStreamWriter>
#include <QDate>
#include <QDateTime>
#include <QtTest>

using namespace arap;

class TestDataPacket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripsEveryType();
    void currencyIsExactToFourDecimals_data();
    void currencyIsExactToFourDecimals();
    void refusesDamagedPackets_data();
    void refusesDamagedPackets();
    void emptyPacketHasNoColumns();
};

void TestDataPacket::roundTripsEveryType() {
    ResultSet rs;
    rs.columns = {{QStringLiteral("单据号"), FieldType::Text, 40},  {QStringLiteral("status"), FieldType::SmallInt, 0},
                  {QStringLiteral("n"), FieldType::Integer, 0},     {QStringLiteral("ratio"), FieldType::Float, 0},
                  {QStringLiteral("mny"), FieldType::Currency, 0},  {QStringLiteral("d"), FieldType::Date, 0},
                  {QStringLiteral("dt"), FieldType::DateTime, 0},   {QStringLiteral("flag"), FieldType::Boolean, 0}};
    const QDateTime dt(QDate(2026, 12, 12), QTime(10, 30, 5));
    rs.rows.append({QStringLiteral("R3-0001 '引号'"), QVariant::fromValue<qint64>(2), QVariant::fromValue<qint64>(-9000000000LL),
                    0.125, 1234.5678, QDate(2026, 1, 31), dt, true});
    rs.rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});

    ResultSet back;
    QString err;
    QVERIFY2(decodePacket(encodePacket(rs), &back, &err), qPrintable(err));
    QCOMPARE(back.columns, rs.columns);
    QCOMPARE(back.rows.size(), 2);
    const PacketRow& r = back.rows[0];
    QCOMPARE(r[0].toString(), QStringLiteral("R3-0001 '引号'"));
    QCOMPARE(r[1].toLongLong(), 2);
    QCOMPARE(r[2].toLongLong(), -9000000000LL);
    QCOMPARE(r[3].toDouble(), 0.125);
    QCOMPARE(r[4].typeId(), int(QMetaType::LongLong));  // currency arrives as ten-thousandths
    QCOMPARE(r[4].toLongLong(), 12345678);
    QCOMPARE(r[5].toDate(), QDate(2026, 1, 31));
    QCOMPARE(r[6].toDateTime(), dt);
    QCOMPARE(r[7].toBool(), true);
    for (const QVariant& v : back.rows[1]) QVERIFY(!v.isValid());
    QCOMPARE(back.columnIndex(QStringLiteral("MNY")), 4);
    QCOMPARE(back.columnIndex(QStringLiteral("none")), -1);
}

void TestDataPacket::currencyIsExactToFourDecimals_data() {
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("binary noise of 0.1+0.2") << QVariant(0.1 + 0.2) << qint64(3000);
    QTest::newRow("negative") << QVariant(-120.5) << qint64(-1205000);
    QTest::newRow("half of last place") << QVariant(0.00005) << qint64(1);
    QTest::newRow("raw form passes through") << QVariant::fromValue<qint64>(5) << qint64(5);
    QTest::newRow("large amount") << QVariant(98765432101.2345) << qint64(987654321012345);
}

void TestDataPacket::currencyIsExactToFourDecimals() {
    QFETCH(QVariant, written);
    QFETCH(qint64, raw);
    ResultSet rs;
    rs.columns = {{QStringLiteral("mny"), FieldType::Currency, 0}};
    rs.rows.append({written});
    ResultSet back;
    QString err;
    QVERIFY2(decodePacket(encodePacket(rs), &back, &err), qPrintable(err));
    QCOMPARE(back.rows[0][0].toLongLong(), raw);
}

void TestDataPacket::refusesDamagedPackets_data() {
    QTest::addColumn<QByteArray>("bytes");
    ResultSet rs;
    rs.columns = {{QStringLiteral("a"), FieldType::Text, 0}, {QStringLiteral("b"), FieldType::Integer, 0}};
    rs.rows.append({QStringLiteral("x"), QVariant::fromValue<qint64>(1)});
    const QByteArray good = encodePacket(rs);
    QTest::newRow("truncated") << good.left(good.size() - 3);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a map") << QByteArray("\x83\x01\x02\x03", 4);
    {
        QByteArray b;
        QCborStreamWriter w(&b);
        w.startMap(2);
        w.append(QLatin1String("columns"));
        w.startArray(1);
        w.startMap(2);
        w.append(QLatin1String("name"));
        w.append(QLatin1String("a"));
        w.append(QLatin1String("type"));
        w.append(QLatin1String("text"));
        w.endMap();
        w.endArray();
        w.append(QLatin1String("rows"));
        w.startArray(1);
        w.startArray(2);  // one column declared, two values sent
        w.append(1);
        w.append(2);
        w.endArray();
        w.endArray();
        w.endMap();
        QTest::newRow("row wider than the columns") << b;
    }
    {
        QByteArray b;
        QCborStreamWriter w(&b);
        w.startMap(1);
        w.append(QLatin1String("rows"));
        w.startArray(0);
        w.endArray();
        w.endMap();
        QTest::newRow("rows before columns") << b;
    }
}

void TestDataPacket::refusesDamagedPackets() {
    QFETCH(QByteArray, bytes);
    ResultSet back;
    QString err;
    QVERIFY(!decodePacket(bytes, &back, &err));
    QVERIFY(!err.isEmpty());
}

void TestDataPacket::emptyPacketHasNoColumns() {
    ResultSet back;
    QString err;
    QVERIFY(decodePacket(encodePacket(ResultSet()), &back, &err));
    QVERIFY(back.columns.isEmpty());
    QVERIFY(back.rows.isEmpty());
}

QTEST_GUILESS_MAIN(TestDataPacket)
#include "tst_datapacket.moc"
