// The dataset's compact rows: what a value goes in as it comes back out (every type, nulls, zeros,
// empty and long texts, exact money), edits of rows that share a text, values kept as typed, and
// sorting and filtering over values read back from the compact form.

#include "core/ClientDataSet.h"

#include <QtTest>

using namespace arap;

namespace {

// Wraps a value as a qint64 QVariant. The round-trip test compares type ids, so integer and
// currency cells must go in with exactly this type. Currency cells hold ten-thousandths, so
// i64(10000) is one unit.
QVariant i64(qint64 v) { return QVariant::fromValue<qint64>(v); }

// Builds a packet with a single column named "v" of the given type and size, adding one row per
// value in order.
ResultSet oneColumn(FieldType type, const QVariantList& values, int size = 0) {
    ResultSet rs;
    rs.columns = {{"v", type, size}};
    for (const QVariant& v : values) rs.rows.append(PacketRow{v});
    return rs;
}

// The plain texts of one field over the visible rows, in view order.
QString column(const ClientDataSet& ds, const char* field) {
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) {
        const int rec = ds.recordAt(r);
        // recordAt turns a view position into a record index. The null test comes first, so a null
        // prints as "-" and stays distinct from an empty text. Currency prints in units, so 10000
        // ten-thousandths shows as "1".
        out << (ds.recordIsNull(rec, field) ? QStringLiteral("-") : ds.recordString(rec, field));
    }
    return out.join(QLatin1Char(','));
}

}  // namespace

class TestCompactRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesComeBackAsTheyWent_data();
    void valuesComeBackAsTheyWent();
    void editingARowLeavesRowsSharingItsTextAlone();
    void insertedAndDeletedRowsKeepTheOthersInStep();
    void valueKeptAsTypedSurvivesEditsOfItsRow();
    void sortAndFilterReadTheStoredValues();
    void copyAndPacketGiveBackEveryRow();
    void manyDifferentTextsComeBackRight();
};

void TestCompactRows::valuesComeBackAsTheyWent_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("out");  // stored form read back

    // More than 70000 characters with a non-Latin character last, so a text cut short of its end
    // fails the comparison, and so does a character lost in conversion.
    const QString longText = QString(70000, QLatin1Char('x')) + QStringLiteral("尾");
    const QDateTime stamp(QDate(2026, 3, 29), QTime(2, 30, 15, 123));
    auto row = [](const char* name, FieldType t, const QVariant& in, const QVariant& out) {
        QTest::newRow(name) << int(t) << in << out;
    };
    row("a null text stays null", FieldType::Text, QVariant(), QVariant());
    row("an empty text is not a null", FieldType::Text, QString(""), QString(""));
    row("a long text comes back whole", FieldType::Text, longText, longText);
    row("a text outside the basic plane", FieldType::Text, QStringLiteral("客房 😀"), QStringLiteral("客房 😀"));
    row("a zero amount is not a null", FieldType::Currency, i64(0), i64(0));
    row("a ten-thousandth stays exact", FieldType::Currency, i64(1), i64(1));
    row("a negative amount", FieldType::Currency, i64(-123456789012345), i64(-123456789012345));
    row("the largest amount", FieldType::Currency, i64(std::numeric_limits<qint64>::max()),
        i64(std::numeric_limits<qint64>::max()));
    row("a zero integer is not a null", FieldType::Integer, i64(0), i64(0));
    row("a negative small integer", FieldType::SmallInt, i64(-32768), i64(-32768));
    // 0.1 + 0.2 has no exact binary form and differs from 0.3 in its last bits, so the exact
    // QCOMPARE fails on any rounding on the way in or out.
    row("a float keeps every bit", FieldType::Float, 0.1 + 0.2, 0.1 + 0.2);
    // Negative zero compares equal to zero, which is why floats also get a signbit check.
    row("a negative zero float", FieldType::Float, -0.0, -0.0);
    row("a date before the Gregorian reform", FieldType::Date, QDate(1582, 10, 4), QDate(1582, 10, 4));
    row("a date far ahead", FieldType::Date, QDate(9999, 12, 31), QDate(9999, 12, 31));
    row("a date-time keeps its milliseconds", FieldType::DateTime, stamp, stamp);
    row("false is not a null", FieldType::Boolean, false, false);
    row("true", FieldType::Boolean, true, true);
    row("a null boolean", FieldType::Boolean, QVariant(), QVariant());
}

void TestCompactRows::valuesComeBackAsTheyWent() {
    QFETCH(int, type);
    QFETCH(QVariant, in);
    QFETCH(QVariant, out);
    ClientDataSet ds;
    // The value between two others, so that a cell read from the wrong row shows.
    const FieldType t = FieldType(type);
    // A text row sits between two "other" cells. For the other types the neighbours are null, so a
    // cell read from the wrong row shows, unless the expected value is itself null.
    const QVariant other = t == FieldType::Text ? QVariant(QStringLiteral("other")) : QVariant();
    QVERIFY(ds.loadPacket(oneColumn(t, {other, in, other})));
    const int rec = ds.recordAt(1);
    const QVariant got = ds.recordRawValue(rec, "v");
    // Validity and the null flag are checked separately. A null must be both an invalid raw value
    // and reported as null, while a zero, a false or an empty text must be neither.
    QCOMPARE(got.isValid(), out.isValid());
    QCOMPARE(ds.recordIsNull(rec, "v"), !out.isValid());
    if (out.isValid()) {
        // The type id is compared first because QVariant equality compares numbers across types,
        // so a qint64 that came back as a double or an int would otherwise pass.
        QCOMPARE(got.typeId(), out.typeId());
        QCOMPARE(got, out);
        if (t == FieldType::Float) QCOMPARE(std::signbit(got.toDouble()), std::signbit(out.toDouble()));
    }
    QCOMPARE(ds.recordRawValue(ds.recordAt(0), "v"), other);

    // The same value set in an edit and posted comes back the same way.
    QVERIFY(ds.setRow(0));
    QVERIFY(ds.edit());
    // A non-null currency is set through its raw ten-thousandths, so the stored number equals out
    // exactly. Every other case, null currency included, goes through setValue with the input.
    if (t == FieldType::Currency && out.isValid()) QVERIFY(ds.setCurrencyRaw("v", out.toLongLong()));
    else QVERIFY(ds.setValue("v", in));
    QVERIFY(ds.post());
    QCOMPARE(ds.recordRawValue(ds.recordAt(0), "v"), out);
    QCOMPARE(ds.recordIsNull(ds.recordAt(0), "v"), !out.isValid());
}

void TestCompactRows::editingARowLeavesRowsSharingItsTextAlone() {
    ClientDataSet ds;
    ResultSet rs;
    rs.columns = {{"partner", FieldType::Text, 40}, {"mny", FieldType::Currency, 0}};
    // Four rows share the text "ACME Travel", with amounts of 10000 to 40000 ten-thousandths that
    // print as 1 to 4.
    for (int i = 0; i < 4; ++i) rs.rows.append({QStringLiteral("ACME Travel"), i64(10000 * (i + 1))});
    QVERIFY(ds.loadPacket(rs));

    QVERIFY(ds.setRow(1));
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue("partner", "Bravo Tours"));
    QVERIFY(ds.setValue("mny", QVariant()));
    QVERIFY(ds.post());
    QCOMPARE(column(ds, "partner"), QStringLiteral("ACME Travel,Bravo Tours,ACME Travel,ACME Travel"));
    QCOMPARE(column(ds, "mny"), QStringLiteral("1,-,3,4"));

    // Editing it again, to a text another row has, and cancelling an edit of a third.
    QVERIFY(ds.edit());
    // This differs from the other rows only in case, so the stored text must keep its own case and
    // not be matched to the existing "ACME Travel".
    QVERIFY(ds.setValue("partner", "acme travel"));
    QVERIFY(ds.post());
    QVERIFY(ds.setRow(2));
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue("partner", "Charlie"));
    ds.cancel();
    QCOMPARE(column(ds, "partner"), QStringLiteral("ACME Travel,acme travel,ACME Travel,ACME Travel"));
    // Nulls are skipped in the sum: 10000 + 30000 + 40000 = 80000 from rows 0, 2 and 3, with row 1
    // now null.
    QCOMPARE(ds.sumRaw("mny"), 80000);
}

void TestCompactRows::insertedAndDeletedRowsKeepTheOthersInStep() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(oneColumn(FieldType::Integer, {i64(1), i64(2), i64(3)})));
    QVERIFY(ds.setRow(1));
    QVERIFY(ds.insert());
    QVERIFY(ds.setValue("v", 15));
    QVERIFY(ds.post());
    QCOMPARE(column(ds, "v"), QStringLiteral("1,15,2,3"));
    QVERIFY(ds.setRow(0));
    QVERIFY(ds.deleteRecord());
    QVERIFY(ds.append());
    QVERIFY(ds.setValue("v", 4));
    QVERIFY(ds.post());
    QVERIFY(ds.append());  // left untouched: goes away
    QVERIFY(ds.first());
    QCOMPARE(column(ds, "v"), QStringLiteral("15,2,3,4"));
    // An inserted row that was cancelled leaves no value behind for the next one.
    QVERIFY(ds.insert());
    QVERIFY(ds.setValue("v", 99));
    ds.cancel();
    QVERIFY(ds.append());
    // The row appended after the cancelled insert is posted as null, so a 99 left over from the
    // cancelled row would show in place of "-".
    QVERIFY(ds.setValue("v", QVariant()));
    QVERIFY(ds.post());
    QCOMPARE(column(ds, "v"), QStringLiteral("15,2,3,4,-"));
}

void TestCompactRows::valueKeptAsTypedSurvivesEditsOfItsRow() {
    ClientDataSet ds;
    // The fields are declared before the load, with d as a date while the packet sends d as text,
    // so the load must convert each d cell.
    ds.defineFields({{"d", FieldType::Date, 0}, {"note", FieldType::Text, 0}});
    ResultSet rs;
    rs.columns = {{"d", FieldType::Text, 0}, {"note", FieldType::Text, 0}};
    rs.rows = {{QStringLiteral("not a date"), QStringLiteral("a")}, {QStringLiteral("2024-02-29"), QStringLiteral("b")}};
    QVERIFY(ds.loadPacket(rs));
    // A text that does not read as a date is kept as that text, not turned into a null. A text
    // that does read as one becomes a QDate.
    QCOMPARE(ds.recordRawValue(ds.recordAt(0), "d"), QVariant(QStringLiteral("not a date")));
    QVERIFY(!ds.recordIsNull(ds.recordAt(0), "d"));
    QCOMPARE(ds.recordRawValue(ds.recordAt(1), "d"), QVariant(QDate(2024, 2, 29)));

    QVERIFY(ds.first());
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue("note", "changed"));
    QVERIFY(ds.post());
    QCOMPARE(ds.rawValue("d"), QVariant(QStringLiteral("not a date")));
    // Replaced by a real date, it reads as one.
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue("d", "2024-03-01"));
    QVERIFY(ds.post());
    QCOMPARE(ds.rawValue("d"), QVariant(QDate(2024, 3, 1)));
}

void TestCompactRows::sortAndFilterReadTheStoredValues() {
    ClientDataSet ds;
    ResultSet rs;
    rs.columns = {{"code", FieldType::Text, 10}, {"mny", FieldType::Currency, 0}, {"d", FieldType::Date, 0}};
    rs.rows = {
        {QStringLiteral("b"), i64(-5), QDate(2024, 1, 2)},
        {QStringLiteral("A"), QVariant(), QDate(2024, 1, 1)},
        {QStringLiteral("c"), i64(20001), QVariant()},
        {QStringLiteral("a"), i64(20000), QDate(2024, 1, 3)},
    };
    QVERIFY(ds.loadPacket(rs));
    // Ascending by amount puts the null first: A (null), b (-5), a (20000), c (20001). Descending
    // reverses this and puts the null last.
    QVERIFY(ds.sortBy("mny"));
    QCOMPARE(column(ds, "code"), QStringLiteral("A,b,a,c"));
    QVERIFY(ds.sortBy("mny", Qt::DescendingOrder));
    QCOMPARE(column(ds, "code"), QStringLiteral("c,a,b,A"));
    QVERIFY(ds.sortBy("code"));  // without regard to case, equal keys in natural order
    QCOMPARE(column(ds, "code"), QStringLiteral("A,a,b,c"));

    // The filter's 2 is in units, so it is compared against 20000 ten-thousandths. Row a passes
    // both terms, c fails the date term because its date is null, and b and A fail the amount
    // term.
    QVERIFY(ds.setFilter("mny >= 2 and d >= '2024-01-02'"));
    QVERIFY(ds.setFiltered(true));
    QCOMPARE(column(ds, "code"), QStringLiteral("a"));
    // An edit that makes another row pass: it joins in its sorted place.
    QVERIFY(ds.setFilter("mny >= 2"));
    QCOMPARE(column(ds, "code"), QStringLiteral("a,c"));
    QVERIFY(ds.setFiltered(false));
    QVERIFY(ds.locate("code", "b"));
    QVERIFY(ds.edit());
    // A text amount is parsed into ten-thousandths, so "2.0001" becomes 20001, which passes mny >=
    // 2. With A still null and skipped, the sum is 20000 + 20001 + 20001 = 60002.
    QVERIFY(ds.setValue("mny", "2.0001"));
    QVERIFY(ds.post());
    QVERIFY(ds.setFiltered(true));
    QCOMPARE(column(ds, "code"), QStringLiteral("a,b,c"));
    QCOMPARE(ds.sumRaw("mny"), 60002);
}

void TestCompactRows::copyAndPacketGiveBackEveryRow() {
    ResultSet rs;
    rs.columns = {{"t", FieldType::Text, 0}, {"m", FieldType::Currency, 0}, {"f", FieldType::Boolean, 0}};
    // Nulls fall on every seventh text, every fifth amount and every third flag. Texts repeat over
    // 13 values, and amounts run from -1500 to 1497 ten-thousandths.
    for (int i = 0; i < 1000; ++i)
        rs.rows.append({i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("t%1").arg(i % 13)),
                        i % 5 == 0 ? QVariant() : i64(i * 3 - 1500), i % 3 == 0 ? QVariant() : QVariant(i % 2 == 0)});
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(rs));
    const ResultSet back = ds.toResultSet();
    QCOMPARE(back.rows.size(), rs.rows.size());
    for (int r = 0; r < rs.rows.size(); ++r)
        for (int c = 0; c < 3; ++c) QCOMPARE(back.rows[r][c], rs.rows[r][c]);
    ClientDataSet copy;
    copy.copyFrom(ds);
    QCOMPARE(copy.toResultSet().rows, rs.rows);
}

void TestCompactRows::manyDifferentTextsComeBackRight() {
    // More different texts than a column looks up while loading, repeats among them.
    QVariantList texts;
    // Each text is "R3" followed by the counter padded to eight digits, from R300000000 to
    // R300008999. Rows 9000 to 11999 repeat the first 3000 texts.
    for (int i = 0; i < 12000; ++i) texts << QVariant(QStringLiteral("R3%1").arg(i % 9000, 8, 10, QLatin1Char('0')));
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(oneColumn(FieldType::Text, texts, 10)));
    QCOMPARE(ds.recordCount(), 12000);
    for (int r : {0, 4095, 4096, 4097, 8999, 9000, 11999})
        QCOMPARE(ds.recordString(ds.recordAt(r), "v"), texts[r].toString());
    QVERIFY(ds.locate("v", "R300008999"));
    // The only R300008999 is at row index 8999, so recNo 9000 shows that record numbers count from
    // one.
    QCOMPARE(ds.recNo(), 9000);
    QVERIFY(ds.sortBy("v", Qt::DescendingOrder));
    QCOMPARE(ds.recordString(ds.recordAt(0), "v"), QStringLiteral("R300008999"));
    QCOMPARE(ds.recordString(ds.recordAt(11999), "v"), QStringLiteral("R300000000"));
}

QTEST_GUILESS_MAIN(TestCompactRows)
#include "tst_compactrows.moc"
