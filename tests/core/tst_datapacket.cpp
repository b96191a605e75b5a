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
    void datesReadAsTheGeneralParserReadsThem_data();
    void datesReadAsTheGeneralParserReadsThem();
    void repeatedTextsKeepTheirValues();
};

void TestDataPacket::roundTripsEveryType() {
    ResultSet rs;
    // A non-Latin column name and the text size are part of what must survive, since the columns
    // are compared whole after decoding.
    rs.columns = {{QStringLiteral("单据号"), FieldType::Text, 40},  {QStringLiteral("status"), FieldType::SmallInt, 0},
                  {QStringLiteral("n"), FieldType::Integer, 0},     {QStringLiteral("ratio"), FieldType::Float, 0},
                  {QStringLiteral("mny"), FieldType::Currency, 0},  {QStringLiteral("d"), FieldType::Date, 0},
                  {QStringLiteral("dt"), FieldType::DateTime, 0},   {QStringLiteral("flag"), FieldType::Boolean, 0}};
    const QDateTime dt(QDate(2026, 12, 12), QTime(10, 30, 5));
    // The text holds quotes and Chinese characters, -9000000000 lies outside the 32-bit range, and
    // the currency goes in as the double 1234.5678.
    rs.rows.append({QStringLiteral("R3-0001 '引号'"), QVariant::fromValue<qint64>(2), QVariant::fromValue<qint64>(-9000000000LL),
                    0.125, 1234.5678, QDate(2026, 1, 31), dt, true});
    // An all-null row, one null of every column type.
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
    // 1234.5678 times 10000 gives the raw value 12345678.
    QCOMPARE(r[4].toLongLong(), 12345678);
    QCOMPARE(r[5].toDate(), QDate(2026, 1, 31));
    QCOMPARE(r[6].toDateTime(), dt);
    QCOMPARE(r[7].toBool(), true);
    for (const QVariant& v : back.rows[1]) QVERIFY(!v.isValid());
    // Column lookup ignores case: "MNY" finds "mny" at index 4, and an unknown name gives -1.
    QCOMPARE(back.columnIndex(QStringLiteral("MNY")), 4);
    QCOMPARE(back.columnIndex(QStringLiteral("none")), -1);
}

void TestDataPacket::currencyIsExactToFourDecimals_data() {
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("binary noise of 0.1+0.2") << QVariant(0.1 + 0.2) << qint64(3000);
    QTest::newRow("negative") << QVariant(-120.5) << qint64(-1205000);
    // 0.00005 is half of the last place and rounds up to 1, so amounts are rounded to the nearest
    // ten-thousandth, not cut.
    QTest::newRow("half of last place") << QVariant(0.00005) << qint64(1);
    // A qint64 is taken as already being in ten-thousandths, while a double is scaled by 10000.
    QTest::newRow("raw form passes through") << QVariant::fromValue<qint64>(5) << qint64(5);
    // 98765432101.2345 times 10000 must land exactly on 987654321012345, which is well inside the
    // qint64 range.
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
    // Each written value goes through an encode and a decode in a one-column currency packet.
    // QVERIFY2 prints the decoder's error if that fails.
    QVERIFY2(decodePacket(encodePacket(rs), &back, &err), qPrintable(err));
    QCOMPARE(back.rows[0][0].toLongLong(), raw);
}

void TestDataPacket::refusesDamagedPackets_data() {
    QTest::addColumn<QByteArray>("bytes");
    ResultSet rs;
    rs.columns = {{QStringLiteral("a"), FieldType::Text, 0}, {QStringLiteral("b"), FieldType::Integer, 0}};
    rs.rows.append({QStringLiteral("x"), QVariant::fromValue<qint64>(1)});
    const QByteArray good = encodePacket(rs);
    // Cutting the last three bytes from a valid packet leaves it unfinished.
    QTest::newRow("truncated") << good.left(good.size() - 3);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a map") << QByteArray("\x83\x01\x02\x03", 4);
    {
        QByteArray b;
        // Hand-written CBOR: a map with one declared text column and a single row that carries two
        // values.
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
        // A map holding only rows, so the rows arrive with no columns declared before them.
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
    // Every damaged input must fail and also leave a message in err.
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

// Dates and date-times on the wire are read as Qt's ISO parser reads them, the server's usual
// forms and the odd ones alike (out of the calendar, 24:00, without milliseconds, other layouts).
void TestDataPacket::datesReadAsTheGeneralParserReadsThem_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("dateTime");
    QTest::newRow("usual") << "2026-12-13" << "2026-12-13T10:30:05.123";
    QTest::newRow("leap day") << "2024-02-29" << "2024-02-29T23:59:59.999";
    QTest::newRow("no such day") << "2026-02-30" << "2026-02-30T10:00:00.000";
    QTest::newRow("no milliseconds") << "0001-01-01" << "2026-01-01T00:00:00";
    QTest::newRow("midnight as 24:00") << "9999-12-31" << "2026-01-01T24:00:00.000";
    QTest::newRow("hour out of range") << "2026-13-01" << "2026-01-01T25:00:00.000";
    QTest::newRow("not digits") << "2026-0a-01" << "2026-01-01T1a:00:00.000";
    QTest::newRow("other layout") << "20261213" << "2026-12-13 10:30:05";
    QTest::newRow("empty") << "" << "";
}

void TestDataPacket::datesReadAsTheGeneralParserReadsThem() {
    QFETCH(QString, date);
    QFETCH(QString, dateTime);
    QByteArray cbor;
    // Builds a packet by hand with a date column and a datetime column, each named after its type
    // string, and one row of two tagged text values.
    QCborStreamWriter w(&cbor);
    w.startMap(2);
    w.append(QLatin1String("columns"));
    w.startArray(2);
    for (const char* type : {"date", "datetime"}) {
        w.startMap(2);
        w.append(QLatin1String("name"));
        w.append(QLatin1String(type));
        w.append(QLatin1String("type"));
        w.append(QLatin1String(type));
        w.endMap();
    }
    w.endArray();
    w.append(QLatin1String("rows"));
    w.startArray(1);
    w.startArray(2);
    w.append(QCborTag(1004));
    w.append(date);
    w.append(QCborTag(0));
    w.append(dateTime);
    w.endArray();
    w.endArray();
    w.endMap();
    ResultSet rs;
    QString err;
    QVERIFY2(decodePacket(cbor, &rs, &err), qPrintable(err));
    QCOMPARE(rs.rows.size(), 1);
    // The decoded values must equal what Qt's ISO parsing gives for the same text, including being
    // invalid wherever that parsing fails, as for a day that does not exist or the empty string.
    QCOMPARE(rs.rows[0][0].toDate(), QDate::fromString(date, Qt::ISODate));
    QCOMPARE(rs.rows[0][0].toDate().isValid(), QDate::fromString(date, Qt::ISODate).isValid());
    QCOMPARE(rs.rows[0][1].toDateTime(), QDateTime::fromString(dateTime, Qt::ISODateWithMs));
    QCOMPARE(rs.rows[0][1].toDateTime().isValid(), QDateTime::fromString(dateTime, Qt::ISODateWithMs).isValid());
}

// Texts that repeat down a column share their characters; each cell still reads as written,
// and changing one row's copy leaves the others as they were.
void TestDataPacket::repeatedTextsKeepTheirValues() {
    ResultSet rs;
    rs.columns = {{QStringLiteral("name"), FieldType::Text, 40}, {QStringLiteral("code"), FieldType::Text, 10}};
    // Names cycle through three values, 客户0 to 客户2, while every code is different.
    for (int i = 0; i < 10000; ++i)
        rs.rows.append({QStringLiteral("客户%1").arg(i % 3), QStringLiteral("C%1").arg(i)});  // few names, many codes
    ResultSet back;
    QString err;
    QVERIFY2(decodePacket(encodePacket(rs), &back, &err), qPrintable(err));
    QCOMPARE(back.rows, rs.rows);
    // Row 3 holds 客户0 because 3 % 3 is 0, the same text as rows 0 and 6. Writing into this copy
    // detaches it under Qt's implicit sharing, so rows 0 and 6 must still read 客户0.
    QString changed = back.rows[3][0].toString();
    changed[0] = QLatin1Char('X');
    back.rows[3][0] = changed;
    QCOMPARE(back.rows[0][0].toString(), QStringLiteral("客户0"));
    QCOMPARE(back.rows[6][0].toString(), QStringLiteral("客户0"));
    QCOMPARE(back.rows[3][0].toString(), QStringLiteral("X户0"));
}

QTEST_GUILESS_MAIN(TestDataPacket)
#include "tst_datapacket.moc"
