// Unit conversion (bs_ic_get_unitchanged) and the list procedures "type", "base", "getbase".

#include "procedures/ProcTestDb.h"

using namespace arap;
using namespace arap::testing;

namespace {

// Company whose lists and conversions are expected in the answers; rows filed under "1002" must be
// left out.
const QString kCorp = QStringLiteral("1001");

// Calls the procedure with its default outputs and requires a row set. An answer without rows
// becomes a DbError, so the test fails through the exception.
ResultSet rowsOf(server::DbConnection& db, const QString& proc, const QVariantList& inputs)
{
    const server::procedures::ProcOutcome out = callProc(db, proc, inputs);
    if (!out.rows)
        throw server::DbError(QStringLiteral("%1 answered no rows").arg(proc));
    return *out.rows;
}

// Column names for failure messages, used when an expected column title is not found.
QStringList columnNames(const ResultSet& rs)
{
    QStringList names;
    for (const PacketColumn& c : rs.columns)
        names << c.name;
    return names;
}

}  // namespace

class TestListsUnits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversion_data();
    void conversion();
    void unknownPair_data();
    void unknownPair();
    void typeTree_data();
    void typeTree();
    void typeTreeBadParameters_data();
    void typeTreeBadParameters();
    void guests();
    void staff();
    void listBadParameters_data();
    void listBadParameters();
};

void TestListsUnits::conversion_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<double>("expected");
    // The stored direction multiplies by the rate: 2 箱 × 24 = 48 瓶.
    QTest::newRow("stored direction") << "箱" << "瓶" << QVariant(2) << 48.0;
    // The inverse direction divides by the rate: 12 / 24 = 0.5.
    QTest::newRow("inverse direction") << "瓶" << "箱" << QVariant(12.0) << 0.5;
    // 1 / 24 = 0.0416666…; QCOMPARE's relative tolerance is far below the gap to 0.04166667, so
    // the procedure is expected to round to eight decimals.
    QTest::newRow("inverse, not a whole number") << "瓶" << "箱" << QVariant(1) << 0.04166667;
    // A quantity passed as text is read as a number: 1.5 × 24 = 36.
    QTest::newRow("quantity as text") << "箱" << "瓶" << QVariant(QStringLiteral("1.5")) << 36.0;
    // The sign is kept: -1 × 24 = -24.
    QTest::newRow("negative quantity") << "箱" << "瓶" << QVariant(-1) << -24.0;
    QTest::newRow("same unit") << "瓶" << "瓶" << QVariant(7.25) << 7.25;
    // No conversion row exists for kg, yet 3 comes back. So units that differ only in case count
    // as the same unit and no table lookup is needed.
    QTest::newRow("same unit, not in any conversion") << "kg" << "KG" << QVariant(3) << 3.0;
}

void TestListsUnits::conversion()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QVariant, quantity);
    QFETCH(double, expected);
    ProcTestDb t;
    // The only conversion: 1 箱 = 24 瓶, filed under company 1001.
    t.exec(QStringLiteral("insert into bd_unitchange (pk_corp, unitcode, unitcode2, rate) values (?, '箱', '瓶', 24)"), {kCorp});
    const ResultSet rs = rowsOf(*t.db, QStringLiteral("bs_ic_get_unitchanged"), {from, to, quantity, kCorp});
    QCOMPARE(rs.columns.size(), 1);
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toDouble(), expected);
}

void TestListsUnits::unknownPair_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("corp");
    QTest::newRow("no conversion at all") << "箱" << "斤" << "1001";
    // The pair exists, but only for 1001, so asking for 1002 must fail like an unknown pair.
    QTest::newRow("conversion of another company") << "箱" << "瓶" << "1002";
}

void TestListsUnits::unknownPair()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, corp);
    ProcTestDb t;
    t.exec(QStringLiteral("insert into bd_unitchange (pk_corp, unitcode, unitcode2, rate) values (?, '箱', '瓶', 24)"), {kCorp});
    // The error must name both units.
    QVERIFY(throwsDbError([&] { callProc(*t.db, QStringLiteral("bs_ic_get_unitchanged"), {from, to, 1, corp}); }, {from, to}));
    // A quantity that is not a number is refused too.
    QVERIFY(throwsDbError([&] {
        // The error must quote the quantity text that is not a number.
        callProc(*t.db, QStringLiteral("bs_ic_get_unitchanged"), {QStringLiteral("箱"), QStringLiteral("瓶"), QStringLiteral("x"), kCorp});
    }, {QStringLiteral("x")}));
}

void TestListsUnits::typeTree_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("insert");     // key, corp, code, name, parent key, sealflag
    QTest::addColumn<bool>("sealedHidden");  // sealed types are left out of this tree
    // Each kind code selects its own type table. Materials, kind 11000, are the one kind whose
    // tree also lists sealed types.
    QTest::newRow("departments (4)") << 4
        << "insert into bd_depttype (pk_depttype, pk_corp, depttypecode, depttypename, fatherdepttypecode, sealflag) values (?,?,?,?,?,?)"
        << true;
    QTest::newRow("consumption items (8)") << 8
        << "insert into bd_constype (pk_constype, pk_corp, constypecode, constypename, fatherconstypecode, sealflag) values (?,?,?,?,?,?)"
        << true;
    QTest::newRow("materials (11000)") << 11000
        << "insert into bd_itemtype (pk_itemtype, pk_corp, itemtypecode, itemtypename, parentitemtype, sealflag) values (?,?,?,?,?,?)"
        << false;
    QTest::newRow("partners (11001)") << 11001
        << "insert into bd_vctype (pk_vctype, pk_corp, vctypecode, vctypename, fathervctypecode, sealflag) values (?,?,?,?,?,?)"
        << true;
    QTest::newRow("warehouses (12000)") << 12000
        << "insert into bd_whstype (pk_WhsType, pk_corp, whsTypeCode, whsTypeName, fatherWhstypecode, sealflag) values (?,?,?,?,?,?)"
        << true;
}

void TestListsUnits::typeTree()
{
    QFETCH(int, kind);
    QFETCH(QString, insert);
    QFETCH(bool, sealedHidden);
    ProcTestDb t;
    // C's code sorts before its parent's: the answer must still list A, B, C in that order.
    t.exec(insert, {QStringLiteral("A"), kCorp, QStringLiteral("01"), QStringLiteral("饮料"), QString(), QStringLiteral("N")});
    t.exec(insert, {QStringLiteral("B"), kCorp, QStringLiteral("0101"), QStringLiteral("酒水"), QStringLiteral("A"), QStringLiteral("N")});
    t.exec(insert, {QStringLiteral("C"), kCorp, QStringLiteral("00"), QStringLiteral("白酒"), QStringLiteral("B"), QStringLiteral("N")});
    t.exec(insert, {QStringLiteral("S"), kCorp, QStringLiteral("09"), QStringLiteral("停用"), QString(), QStringLiteral("Y")});
    t.exec(insert, {QStringLiteral("X"), QStringLiteral("1002"), QStringLiteral("01"), QStringLiteral("别家"), QString(), QStringLiteral("N")});

    // The type procedure takes one text: company and kind joined by a comma.
    const ResultSet rs = rowsOf(*t.db, QStringLiteral("type"), {kCorp + QLatin1Char(',') + QString::number(kind)});
    QCOMPARE(rs.columns.size(), 5);
    // Every row has five columns, and column 3 is an integer that is 0 in each row here.
    QCOMPARE(rs.columns[3].type, FieldType::Integer);

    QStringList seen;
    QHash<QString, QString> parentOf;
    for (const PacketRow& r : rs.rows) {
        QCOMPARE(r.size(), 5);
        // A root's empty parent is read back as "0".
        const QString key = r[0].toString(), parent = r[4].toString();
        // Every parent is "0" (the root) or a node listed before this one.
        QVERIFY2(parent == QLatin1String("0") || seen.contains(parent), qPrintable(key + QLatin1String(" <- ") + parent));
        QCOMPARE(r[3].toInt(), 0);
        seen << key;
        parentOf.insert(key, parent);
    }
    QStringList expected{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // S appears only in the materials tree, after A's whole subtree.
    if (!sealedHidden)
        expected << QStringLiteral("S");
    QCOMPARE(seen, expected);
    QCOMPARE(parentOf.value(QStringLiteral("A")), QStringLiteral("0"));
    QCOMPARE(parentOf.value(QStringLiteral("B")), QStringLiteral("A"));
    QCOMPARE(parentOf.value(QStringLiteral("C")), QStringLiteral("B"));
    // The second row is B, with its code and name in columns 1 and 2.
    QCOMPARE(rs.rows[1][1].toString(), QStringLiteral("0101"));
    QCOMPARE(rs.rows[1][2].toString(), QStringLiteral("酒水"));
}

void TestListsUnits::typeTreeBadParameters_data()
{
    QTest::addColumn<QString>("param");
    // Each malformed parameter must throw: an unknown kind, a kind that is missing or not a
    // number, a missing company, or a third part.
    QTest::newRow("unknown kind") << "1001,77";
    QTest::newRow("no kind") << "1001";
    QTest::newRow("kind not a number") << "1001,abc";
    QTest::newRow("no company") << ",4";
    QTest::newRow("three parts") << "1001,4,5";
}

void TestListsUnits::typeTreeBadParameters()
{
    QFETCH(QString, param);
    ProcTestDb t;
    // Only that an error is thrown is checked, not its text.
    QVERIFY(throwsDbError([&] { callProc(*t.db, QStringLiteral("type"), {param}); }));
}

void TestListsUnits::guests()
{
    ProcTestDb t;
    const QString ins = QStringLiteral("insert into bd_guest (pk_guest, pk_corp, guestcode, guestname, sealflag) values (?,?,?,?,?)");
    t.exec(ins, {QStringLiteral("G2"), kCorp, QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("N")});
    t.exec(ins, {QStringLiteral("G1"), kCorp, QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("N")});
    t.exec(ins, {QStringLiteral("G3"), kCorp, QStringLiteral("003"), QStringLiteral("停用客"), QStringLiteral("Y")});
    t.exec(ins, {QStringLiteral("G9"), QStringLiteral("1002"), QStringLiteral("001"), QStringLiteral("别家客"), QStringLiteral("N")});

    // Guests are selected by "corp,,64". Columns are found by title, so the test does not depend
    // on column order.
    const ResultSet rs = rowsOf(*t.db, QStringLiteral("base"), {kCorp + QStringLiteral(",,64")});
    const int key = rs.columnIndex(QStringLiteral("宾客主键"));
    const int name = rs.columnIndex(QStringLiteral("宾客名称"));
    QVERIFY2(key >= 0 && name >= 0, qPrintable(columnNames(rs).join(QLatin1Char(','))));
    // The sealed guest G3 and G9 of the other company are left out. G1 (code 001) comes before G2
    // (002) even though G2 was inserted first, so rows are ordered by code.
    QCOMPARE(rs.rows.size(), 2);
    QCOMPARE(rs.rows[0][key].toString(), QStringLiteral("G1"));
    QCOMPARE(rs.rows[0][name].toString(), QStringLiteral("张三"));
    QCOMPARE(rs.rows[1][key].toString(), QStringLiteral("G2"));
}

void TestListsUnits::staff()
{
    ProcTestDb t;
    t.exec(QStringLiteral("insert into bd_dept (pk_dept, pk_corp, deptcode, deptname) values ('D1', ?, '01', '餐饮部')"), {kCorp});
    const QString ins = QStringLiteral("insert into bd_employee (pk_record, pk_corp, code, name, pk_dept, sealflag) values (?,?,?,?,?,?)");
    t.exec(ins, {QStringLiteral("E1"), kCorp, QStringLiteral("01"), QStringLiteral("王五"), QStringLiteral("D1"), QStringLiteral("N")});
    t.exec(ins, {QStringLiteral("E2"), kCorp, QStringLiteral("02"), QStringLiteral("离职员工"), QString(), QStringLiteral("Y")});
    t.exec(ins, {QStringLiteral("E9"), QStringLiteral("1002"), QStringLiteral("01"), QStringLiteral("别家员工"), QString(), QStringLiteral("N")});

    // Staff are asked for by company, 0 and 62. The mixed-case name "GetBase" must reach the same
    // procedure that listBadParameters calls as "getbase".
    const ResultSet rs = rowsOf(*t.db, QStringLiteral("GetBase"), {kCorp, 0, 62});
    const int key = rs.columnIndex(QStringLiteral("职员主键"));
    const int name = rs.columnIndex(QStringLiteral("姓名"));
    QVERIFY2(key >= 0 && name >= 0, qPrintable(columnNames(rs).join(QLatin1Char(','))));
    // Only E1 remains: E2 is sealed and E9 belongs to the other company. E1's department name is
    // filled in from bd_dept.
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][key].toString(), QStringLiteral("E1"));
    QCOMPARE(rs.rows[0][name].toString(), QStringLiteral("王五"));
    QCOMPARE(rs.rows[0][rs.columnIndex(QStringLiteral("部门"))].toString(), QStringLiteral("餐饮部"));
}

void TestListsUnits::listBadParameters_data()
{
    QTest::addColumn<QString>("proc");
    QTest::addColumn<QVariantList>("inputs");
    // Wrong company, wrong list number or wrong argument count. Each error must name the procedure
    // as it was called.
    QTest::newRow("base without company") << "base" << QVariantList{QStringLiteral(",,64")};
    QTest::newRow("base of another list") << "base" << QVariantList{QStringLiteral("1001,,63")};
    QTest::newRow("base with two texts") << "base" << QVariantList{kCorp, QStringLiteral("64")};
    QTest::newRow("getbase without company") << "getbase" << QVariantList{QString(), 0, 62};
    QTest::newRow("getbase of another list") << "getbase" << QVariantList{kCorp, 0, 61};
    QTest::newRow("getbase, two arguments") << "getbase" << QVariantList{kCorp, 0};
}

void TestListsUnits::listBadParameters()
{
    QFETCH(QString, proc);
    QFETCH(QVariantList, inputs);
    ProcTestDb t;
    QVERIFY(throwsDbError([&] { callProc(*t.db, proc, inputs); }, {proc}));
}

QTEST_GUILESS_MAIN(TestListsUnits)
#include "tst_lists_units.moc"
