// ClientDataSet and DatasetModel: loading, filters, locate, bookmarks, editing, sorting, sums,
// signals, and the model that grids see.

#include "core/ClientDataSet.h"
#include "core/DatasetModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace arap;

namespace {

// Both helpers wrap a qint64; raw is used for currency fields, whose stored value is in
// ten-thousandths (105000 reads as 10.5), and i64 for integer fields.
QVariant raw(qint64 v) { return QVariant::fromValue<qint64>(v); }
QVariant i64(qint64 v) { return QVariant::fromValue<qint64>(v); }

// Five rows with every kind of value, nulls among them, in this natural order:
//   code  name        mny     qty   rate   d           note  flag
//   01    Apple       10.5    3     0.5    2024-01-10  x     true
//   0101  apple pie   0.1     7     1.25   2024-02-01  -     false
//   02    Banana      0.2     -     2      2024-01-31  y     true
//   0201  Cherry      -       12    -      -           z     false
//   1     date        -3      0     -0.5   2023-12-31  -     -
ResultSet sample() {
    ResultSet rs;
    // The third member of each column is its size: code's 10 is what cuts "03-too-long-for-ten" to
    // "03-too-lon" in appendEditPostCancelDelete.
    rs.columns = {{"code", FieldType::Text, 10},  {"name", FieldType::Text, 20},  {"mny", FieldType::Currency, 0},
                  {"qty", FieldType::Integer, 0}, {"rate", FieldType::Float, 0},  {"d", FieldType::Date, 0},
                  {"note", FieldType::Text, 0},   {"flag", FieldType::Boolean, 0}};
    // This is the natural order that clearSort restores and that codes() reports when nothing is
    // sorted; raw(-30000) is the -3 of the table above.
    rs.rows = {
        {"01", "Apple", raw(105000), i64(3), 0.5, QDate(2024, 1, 10), "x", true},
        {"0101", "apple pie", raw(1000), i64(7), 1.25, QDate(2024, 2, 1), QVariant(), false},
        {"02", "Banana", raw(2000), QVariant(), 2.0, QDate(2024, 1, 31), "y", true},
        {"0201", "Cherry", QVariant(), i64(12), QVariant(), QVariant(), "z", false},
        {"1", "date", raw(-30000), i64(0), -0.5, QDate(2023, 12, 31), QVariant(), QVariant()},
    };
    return rs;
}

// The codes of the visible rows, in view order.
QString codes(const ClientDataSet& ds) {
    // Walks view positions 0 to recordCount()-1, turns each into a record number with recordAt and
    // reads its code without moving the cursor; a null code adds an empty entry, giving ",," in
    // postedRowLeavesFilterAndMovesInSort.
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.recordString(ds.recordAt(r), "code");
    return out.join(QLatin1Char(','));
}

}  // namespace

class TestClientDataSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsPacketWithTypedFields();
    void readsValuesWithConversions();
    void cursorWalksForwardAndBack();
    void filterText_data();
    void filterText();
    void refusedFilterKeepsThePreviousOne();
    void recordFilterAppliesOnTopOfText();
    void loadKeepsFilterSettingsForTheCallerToClear();
    void locate_data();
    void locate();
    void bookmarksSurviveFiltersAndSorts();
    void appendEditPostCancelDelete();
    void refusedPostKeepsTheEdit_data();
    void refusedPostKeepsTheEdit();
    void untouchedNewRowIsDroppedWhenMovingAway();
    void postedRowLeavesFilterAndMovesInSort();
    void sortKeepsCurrentRow_data();
    void sortKeepsCurrentRow();
    void sumsAreExactForCurrency();
    void displayFormats_data();
    void displayFormats();
    void declaredFieldsStayAcrossLoads();
    void copyIsIndependent();
    void selectionListKeepsOrder();
    void signalsComeOncePerChange();
    void detachedHandlerDoesNotRunDuringRefresh();
    void disabledControlsGetOneReset();
    void modelFollowsFiltersAndSorts();
    void modelHidesFieldsAndShowsTitles();
    void modelEditsWriteThrough();
    void modelOverManyRows();
};

void TestClientDataSet::loadsPacketWithTypedFields() {
    ClientDataSet ds;
    QVERIFY(!ds.isActive());
    QVERIFY(ds.loadPacket(sample()));
    QVERIFY(ds.isActive());
    QCOMPARE(ds.state(), DataSetState::Browse);
    QCOMPARE(ds.fieldCount(), 8);
    QCOMPARE(ds.recordCount(), 5);
    // recNo counts from 1, while row() counts from 0, as cursorWalksForwardAndBack shows.
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.asString("code"), QStringLiteral("01"));
    // Field names are looked up without regard to case: "MNY" finds mny at index 2 and "Code"
    // finds code.
    QCOMPARE(ds.fieldIndex("MNY"), 2);
    QCOMPARE(ds.fieldByName("Code")->size(), 10);
    QCOMPARE(ds.fieldByName("d")->type(), FieldType::Date);
    QCOMPARE(ds.fieldByName("name")->displayLabel(), QStringLiteral("name"));
    QVERIFY(!ds.fieldByName("none"));
    // Unlike fieldByName, which returns null, value throws DataSetError for an unknown name and
    // for index 8, one past the last of eight fields.
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.value("none"));
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.value(8));

    // A second packet replaces fields, titles and rows wholesale.
    ds.fieldByName("name")->setDisplayLabel("名称");
    ResultSet other;
    other.columns = {{"name", FieldType::Text, 5}};
    other.rows = {{"a"}, {"b"}};
    QVERIFY(ds.loadPacket(other));
    QCOMPARE(ds.fieldCount(), 1);
    QCOMPARE(ds.fieldByName("name")->displayLabel(), QStringLiteral("name"));
    QCOMPARE(ds.recordCount(), 2);

    // An empty packet leaves an empty, open dataset.
    other.rows.clear();
    // Zero rows still leave the dataset open, with both eof and bof set, recNo 0 and empty text
    // for reads.
    QVERIFY(ds.loadPacket(other));
    QVERIFY(ds.isActive());
    QVERIFY(ds.isEmpty());
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.recNo(), 0);
    QCOMPARE(ds.asString("name"), QString());
}

void TestClientDataSet::readsValuesWithConversions() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    // Currency: units as a double, ten-thousandths as the raw value, plain text without noise.
    QCOMPARE(ds.value("mny").typeId(), int(QMetaType::Double));
    QCOMPARE(ds.value("mny").toDouble(), 10.5);
    QCOMPARE(ds.rawValue("mny").toLongLong(), 105000);
    QCOMPARE(ds.asCurrencyRaw("mny"), 105000);
    QCOMPARE(ds.asString("mny"), QStringLiteral("10.5"));
    // 105000 raw is 10.5 units, which rounds to 11.
    QCOMPARE(ds.asInteger("mny"), 11);  // halves away from zero
    // A float field read as currency: rate 0.5 becomes 5000 raw.
    QCOMPARE(ds.asCurrencyRaw("rate"), 5000);
    QCOMPARE(ds.asString("d"), QStringLiteral("2024-01-10"));
    QCOMPARE(ds.asDate("d"), QDate(2024, 1, 10));
    QCOMPARE(ds.asString("flag"), QStringLiteral("True"));
    QVERIFY(ds.asBoolean("flag"));
    // "01" reads as the number 1.0.
    QCOMPARE(ds.asDouble("code"), 1.0);  // a text that reads as a number

    bool ok = true;
    // A text that is no number reads as 0.0, and the ok flag tells it apart from a real zero.
    QCOMPARE(ds.asDouble("name", &ok), 0.0);
    QVERIFY(!ok);

    // Nulls read as empty text and zero.
    QVERIFY(ds.locate("code", "0201"));
    QVERIFY(ds.isNull("mny"));
    QCOMPARE(ds.asString("mny"), QString());
    QCOMPARE(ds.asDouble("mny"), 0.0);
    QCOMPARE(ds.asCurrencyRaw("mny"), 0);
    QCOMPARE(ds.asInteger("rate"), 0);
    QVERIFY(!ds.value("d").isValid());
    QVERIFY(!ds.asDate("d").isValid());
    // Index 3 is qty, 12 on this row.
    QCOMPARE(ds.asInteger(3), 12);  // by index
}

void TestClientDataSet::cursorWalksForwardAndBack() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QStringList seen;
    // next past the last row sets eof.
    for (ds.first(); !ds.eof(); ds.next()) seen << ds.asString("code");
    QCOMPARE(seen.join(','), QStringLiteral("01,0101,02,0201,1"));
    QCOMPARE(ds.recNo(), 5);  // eof leaves the cursor on the last row

    seen.clear();
    for (ds.last(); !ds.bof(); ds.prior()) seen << ds.asString("code");
    QCOMPARE(seen.join(','), QStringLiteral("1,0201,02,0101,01"));

    QVERIFY(ds.setRecNo(3));
    QCOMPARE(ds.asString("code"), QStringLiteral("02"));
    QCOMPARE(ds.row(), 2);
    // A record number past the end is refused and the cursor stays on record 3.
    QVERIFY(!ds.setRecNo(9));
    QCOMPARE(ds.recNo(), 3);
}

void TestClientDataSet::filterText_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");  // codes shown, or "error: ..." with a part of the message

    // A trailing * means a prefix: "0101" starts with "01".
    QTest::newRow("prefix keeps the type and its sub-types") << "code='01*'" << "01,0101";
    QTest::newRow("prefix is case-insensitive") << "name='APP*'" << "01,0101";
    QTest::newRow("exact text") << "code = '01'" << "01";
    QTest::newRow("text ignores case") << "name='APPLE'" << "01";
    QTest::newRow("not a prefix") << "code<>'01*'" << "02,0201,1";
    // Rows with a null note fail any comparison: 0101 and 1 have none and 01 is "x", so only 02
    // and 0201 remain.
    QTest::newRow("not equal skips nulls") << "note<>'x'" << "02,0201";
    // A doubled quote is one quote inside the text, so the value is it's, which no name equals.
    QTest::newRow("quote inside text") << "name<>'it''s'" << "01,0101,02,0201,1";
    QTest::newRow("integer greater") << "qty>5" << "0101,0201";
    QTest::newRow("range with and") << "qty>=3 and qty<=7" << "01,0101";
    QTest::newRow("integer zero") << "qty=0" << "1";
    // The literal 0.1 is compared as currency, matching the raw 1000 exactly.
    QTest::newRow("currency exact") << "mny=0.1" << "0101";
    QTest::newRow("currency negative literal") << "mny=-3" << "1";
    // 10.5 and 0.2 are above 0.15; 0.1, -3 and the null are not.
    QTest::newRow("currency compare") << "mny>0.15" << "01,02";
    QTest::newRow("float") << "rate<>0.5" << "0101,02,1";
    // The quoted text is read in the field's own type, so '7' matches the integer 7.
    QTest::newRow("quoted number on numeric field") << "qty='7'" << "0101";
    // A text field against a number compares as numbers: "01" and "1" both read as 1, "0101" as
    // 101.
    QTest::newRow("text field against a number") << "code=1" << "01,1";
    QTest::newRow("is null") << "note is null" << "0101,1";
    QTest::newRow("is not null") << "NOTE IS NOT NULL" << "01,02,0201";
    // Only 02 has a null qty.
    QTest::newRow("= null means is null") << "qty=null" << "02";
    QTest::newRow("or") << "code='01' or code='02'" << "01,02";
    // Read as code='01*' or (code='02*' and qty>5): 01 and 0101 by the prefix, 0201 with qty 12,
    // while 02's qty is null.
    QTest::newRow("and binds before or") << "code='01*' or code='02*' and qty>5" << "01,0101,0201";
    QTest::newRow("parentheses") << "(code='01*' or code='02*') and qty>5" << "0101,0201";
    QTest::newRow("not") << "not (code='0*')" << "1";
    // The quoted text is read as a date: 2024-02-01 and 2024-01-31 are on or after 2024-01-15.
    QTest::newRow("date compare") << "d>='2024-01-15'" << "0101,02";
    QTest::newRow("date prefix") << "d='2024-01*'" << "01,02";
    // A boolean field alone keeps the rows where it is true; row 1's null flag does not pass.
    QTest::newRow("boolean field alone") << "flag" << "01,02";
    QTest::newRow("boolean false") << "flag=false" << "0101,0201";
    QTest::newRow("bracketed field name") << "[code]='1'" << "1";
    QTest::newRow("literal first") << "5<qty" << "0101,0201";
    // 3>0.5, 7>1.25 and 0>-0.5 hold; 02 (null qty) and 0201 (null rate) drop out.
    QTest::newRow("two fields") << "qty>rate" << "01,0101,1";
    QTest::newRow("constant") << "1=1" << "01,0101,02,0201,1";
    QTest::newRow("empty text shows all") << "  " << "01,0101,02,0201,1";
    QTest::newRow("unknown field") << "nosuch='1'" << "error: unknown field 'nosuch'";
    QTest::newRow("unterminated text") << "code='01" << "error: unterminated text";
    QTest::newRow("missing value") << "code=" << "error: incomplete";
    QTest::newRow("dangling and") << "code='01' and" << "error: incomplete";
    QTest::newRow("missing parenthesis") << "(code='01'" << "error: missing ')'";
    // A literal that cannot become the field's type is an error here, whereas locate simply finds
    // nothing for it.
    QTest::newRow("text in numeric field") << "qty='abc'" << "error: 'abc' is not a valid number";
    QTest::newRow("bad date") << "d='soon'" << "error: 'soon' is not a valid date";
    QTest::newRow("unknown operator character") << "code ~ '1'" << "error: unexpected character '~'";
    // A non-boolean field with no comparison is incomplete.
    QTest::newRow("field without comparison") << "code" << "error: incomplete";
}

void TestClientDataSet::filterText() {
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    // Filtering is switched on first, so each filter text takes effect as soon as it is set.
    QVERIFY(ds.setFiltered(true));
    const bool ok = ds.setFilter(filter);
    if (expected.startsWith(u"error: ")) {
        QVERIFY(!ok);
        // mid(7) drops the seven characters of "error: " to leave the part of the message to look
        // for.
        QVERIFY2(ds.errorString().contains(expected.mid(7)), qPrintable(ds.errorString()));
        QVERIFY(ds.errorString().contains(filter));  // the message shows the text it refused
        return;
    }
    QVERIFY2(ok, qPrintable(ds.errorString()));
    QCOMPARE(codes(ds), expected);
    // The expected count is the number of commas plus one, or zero for an empty list.
    QCOMPARE(ds.recordCount(), expected.isEmpty() ? 0 : int(expected.count(',')) + 1);
    // Switching filtering off shows every row again; the text stays.
    QVERIFY(ds.setFiltered(false));
    QCOMPARE(ds.recordCount(), 5);
    QCOMPARE(ds.filter(), filter);
}

void TestClientDataSet::refusedFilterKeepsThePreviousOne() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QVERIFY(ds.setFilter("code='02*'"));
    QVERIFY(ds.setFiltered(true));
    // The unterminated text is refused: the previous text and its rows stay.
    QVERIFY(!ds.setFilter("code='02"));
    QCOMPARE(ds.filter(), QStringLiteral("code='02*'"));
    QCOMPARE(codes(ds), QStringLiteral("02,0201"));
    // The cursor stays on its row when that row stays visible, else goes to the first.
    QVERIFY(ds.locate("code", "0201"));
    QVERIFY(ds.setFilter("code='0*'"));
    QCOMPARE(ds.asString("code"), QStringLiteral("0201"));
    // 0201 no longer passes, so the cursor falls to the first visible row, here the only one.
    QVERIFY(ds.setFilter("code='1'"));
    QCOMPARE(ds.asString("code"), QStringLiteral("1"));
}

void TestClientDataSet::recordFilterAppliesOnTopOfText() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QString typed = "an";
    // typed is captured by reference, so changing it alters the result only when the filters are
    // run again, as by refilter below.
    ds.setFilterCallback([&typed](const ClientDataSet& d, int rec) {
        return typed.isEmpty() || d.recordString(rec, "name").contains(typed, Qt::CaseInsensitive);
    });
    // The callback alone does nothing while filtering is off.
    QCOMPARE(ds.recordCount(), 5);  // not filtered yet
    QVERIFY(ds.setFiltered(true));
    // Of the names only "Banana" contains "an".
    QCOMPARE(codes(ds), QStringLiteral("02"));
    QVERIFY(ds.setFilter("code='0*'"));
    typed = "e";
    QVERIFY(ds.refilter());
    // The text keeps 01, 0101, 02 and 0201; of these Apple, apple pie and Cherry contain "e".
    QCOMPARE(codes(ds), QStringLiteral("01,0101,0201"));
    QVERIFY(ds.recordPassesFilter(ds.recordAt(0)));

    // Saving and putting back the record filter, as the lookup dialog does.
    const ClientDataSet::RecordFilter saved = ds.filterCallback();
    // Setting the callback runs the filters again at once: with none, the text filter alone shows
    // four rows.
    ds.setFilterCallback(nullptr);
    QCOMPARE(codes(ds), QStringLiteral("01,0101,02,0201"));
    ds.setFilterCallback(saved);
    QCOMPARE(codes(ds), QStringLiteral("01,0101,0201"));
}

void TestClientDataSet::loadKeepsFilterSettingsForTheCallerToClear() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    int calls = 0;
    // Counts calls so the test can see the callback run during the reload.
    ds.setFilterCallback([&calls](const ClientDataSet&, int) {
        ++calls;
        return true;
    });
    QVERIFY(ds.setFilter("code='01*'"));
    QVERIFY(ds.setFiltered(true));

    // A plain load keeps text, state and callback.
    calls = 0;
    // A plain load runs the kept text and callback over the new rows.
    QVERIFY(ds.loadPacket(sample()));
    QCOMPARE(codes(ds), QStringLiteral("01,0101"));
    QVERIFY(calls > 0);

    // The way OpenSQL loads: filter text cleared and filtering off in the same step, so every row
    // of the new packet shows, with one reset and one row change.
    QSignalSpy reset(&ds, &ClientDataSet::rowsReset);
    QSignalSpy scroll(&ds, &ClientDataSet::afterScroll);
    QVERIFY(ds.loadPacket(sample(), ClientDataSet::ClearFilter));
    QCOMPARE(ds.recordCount(), 5);
    QCOMPARE(ds.filter(), QString());
    QVERIFY(!ds.isFiltered());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(scroll.count(), 1);
    QVERIFY(ds.filterCallback());  // still there for whoever switches filtering on again

    // A filter text that no longer fits the packet's fields is dropped rather than hiding all rows.
    QVERIFY(ds.setFilter("code='01*'"));
    QVERIFY(ds.setFiltered(true));
    ResultSet other;
    other.columns = {{"name", FieldType::Text, 0}};
    other.rows = {{"a"}, {"b"}};
    // The kept text names code, which the new packet lacks; the load still succeeds, drops the
    // text and leaves the reason in errorString.
    QVERIFY(ds.loadPacket(other));
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.filter(), QString());
    QVERIFY(ds.errorString().contains("unknown field 'code'"));
}

void TestClientDataSet::locate_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found");  // code of the row found, or "" when not found

    const int ci = int(LocateOption::CaseInsensitive);
    const int partial = int(LocateOption::PartialKey);
    QTest::newRow("text") << QStringList{"code"} << QVariantList{"0101"} << 0 << "0101";
    QTest::newRow("field name in other case") << QStringList{"CODE"} << QVariantList{"02"} << 0 << "02";
    // By default the comparison is exact, so "APPLE" does not find "Apple".
    QTest::newRow("case matters by default") << QStringList{"name"} << QVariantList{"APPLE"} << 0 << "";
    QTest::newRow("case-insensitive") << QStringList{"name"} << QVariantList{"APPLE"} << ci << "01";
    // Partial means a prefix; still case-sensitive, so "app" finds "apple pie" but not "Apple".
    QTest::newRow("partial") << QStringList{"name"} << QVariantList{"app"} << partial << "0101";
    QTest::newRow("partial, any case") << QStringList{"name"} << QVariantList{"app"} << (partial | ci) << "01";
    QTest::newRow("not partial") << QStringList{"name"} << QVariantList{"app"} << ci << "";
    // A currency field is matched from a value in units, 0.2 against 02's raw 2000.
    QTest::newRow("currency in units") << QStringList{"mny"} << QVariantList{0.2} << 0 << "02";
    QTest::newRow("currency from text") << QStringList{"mny"} << QVariantList{"-3"} << 0 << "1";
    QTest::newRow("integer") << QStringList{"qty"} << QVariantList{12} << 0 << "0201";
    QTest::newRow("date") << QStringList{"d"} << QVariantList{QDate(2024, 1, 31)} << 0 << "02";
    // Two rows have a null note; the first in order, 0101, is found.
    QTest::newRow("null finds null") << QStringList{"note"} << QVariantList{QVariant()} << 0 << "0101";
    QTest::newRow("two fields") << QStringList{"code", "qty"} << QVariantList{"0101", 7} << 0 << "0101";
    // All listed fields must match on one row.
    QTest::newRow("two fields, one differs") << QStringList{"code", "qty"} << QVariantList{"01", 7} << 0 << "";
    // A value that is no number simply finds nothing, without the error the filter gives.
    QTest::newRow("not a number for a number field") << QStringList{"qty"} << QVariantList{"x"} << 0 << "";
}

void TestClientDataSet::locate() {
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, values);
    QFETCH(int, options);
    QFETCH(QString, found);
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    // Starting on the last row, "1", makes a failed locate visible as the cursor staying there.
    QVERIFY(ds.setRecNo(5));
    const bool ok = ds.locate(fields, values, LocateOptions(options));
    QCOMPARE(ok, !found.isEmpty());
    QCOMPARE(ds.asString("code"), found.isEmpty() ? QStringLiteral("1") : found);  // not found: cursor stays
}

void TestClientDataSet::bookmarksSurviveFiltersAndSorts() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QVERIFY(ds.locate("code", "0201"));
    const Bookmark bm = ds.bookmark();
    QVERIFY(!bm.isNull());

    QVERIFY(ds.setFilter("code='01*'"));
    QVERIFY(ds.setFiltered(true));
    QVERIFY(ds.bookmarkValid(bm));  // hidden, not gone
    // A hidden row has no view position, hence -1.
    QCOMPARE(ds.rowOfBookmark(bm), -1);
    QVERIFY(!ds.gotoBookmark(bm));
    QVERIFY(ds.setFiltered(false));
    QVERIFY(ds.first());
    QVERIFY(ds.gotoBookmark(bm));
    QCOMPARE(ds.asString("code"), QStringLiteral("0201"));

    QVERIFY(ds.first());
    QVERIFY(ds.sortBy("name", Qt::DescendingOrder));
    QVERIFY(ds.gotoBookmark(bm));
    QCOMPARE(ds.asString("code"), QStringLiteral("0201"));
    QCOMPARE(ds.recNo(), 2);  // date, Cherry, ...

    // Deleting the row is what makes the bookmark invalid for good.
    QVERIFY(ds.deleteRecord());
    QVERIFY(!ds.bookmarkValid(bm));
    QVERIFY(!ds.gotoBookmark(bm));

    // A reload makes every earlier bookmark stale, even for a row with the same values.
    QVERIFY(ds.first());
    const Bookmark first = ds.bookmark();
    // A reload makes first stale although the new packet has the same rows.
    QVERIFY(ds.loadPacket(sample()));
    QVERIFY(!ds.bookmarkValid(first));
}

void TestClientDataSet::appendEditPostCancelDelete() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));

    // Outside an edit nothing can be set.
    QVERIFY(!ds.setValue("code", "x"));
    QVERIFY(ds.errorString().contains("not in edit or insert mode"));

    // Append, set typed values from texts, post.
    QVERIFY(ds.append());
    QCOMPARE(ds.state(), DataSetState::Insert);
    QCOMPARE(ds.recordCount(), 6);
    QCOMPARE(ds.recNo(), 6);
    QVERIFY(ds.setValue("code", "03-too-long-for-ten"));
    QVERIFY(ds.setValue("mny", "12.34"));
    QVERIFY(ds.setValue("qty", 4));
    QVERIFY(ds.setValue("d", "2024-03-01"));
    QVERIFY(ds.post());
    QCOMPARE(ds.state(), DataSetState::Browse);
    QCOMPARE(ds.recordCount(), 6);
    QCOMPARE(ds.asString("code"), QStringLiteral("03-too-lon"));  // cut to the field's size
    // "12.34" becomes 123400 raw, and "2024-03-01" a date, from text.
    QCOMPARE(ds.asCurrencyRaw("mny"), 123400);
    QCOMPARE(ds.asDate("d"), QDate(2024, 3, 1));

    // Edit then cancel restores the row.
    QVERIFY(ds.first());
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue("name", "Changed"));
    QCOMPARE(ds.asString("name"), QStringLiteral("Changed"));  // the buffer is what reads see
    ds.cancel();
    QCOMPARE(ds.asString("name"), QStringLiteral("Apple"));

    // Edit then post keeps the change; a null clears a value.
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue("note", QVariant()));
    QVERIFY(ds.setValue("mny", 1.23456));  // rounded to four decimals, halves away from zero
    QVERIFY(ds.post());
    QVERIFY(ds.isNull("note"));
    // 1.23456 units is 12345.6 raw, which rounds to 12346.
    QCOMPARE(ds.asCurrencyRaw("mny"), 12346);

    // Insert goes before the current row; cancel removes it and returns to where the cursor was.
    QVERIFY(ds.setRecNo(3));
    QVERIFY(ds.insert());
    QCOMPARE(ds.recNo(), 3);
    QCOMPARE(ds.recordCount(), 7);
    QVERIFY(ds.setValue("code", "new"));
    // Cancelling the insert takes the row away; the cursor is back on 02, now record 3 again.
    ds.cancel();
    QCOMPARE(ds.recordCount(), 6);
    QCOMPARE(ds.asString("code"), QStringLiteral("02"));

    // Insert and post: the row stays where it was inserted.
    QVERIFY(ds.insert());
    QVERIFY(ds.setValue("code", "new"));
    QVERIFY(ds.post());
    // The new row stays between 0101 and 02, and the appended row stays at the end, since nothing
    // is sorted.
    QCOMPARE(codes(ds), QStringLiteral("01,0101,new,02,0201,1,03-too-lon"));

    // Delete moves to the next row (or the new last one).
    QVERIFY(ds.deleteRecord());
    QCOMPARE(ds.asString("code"), QStringLiteral("02"));
    QVERIFY(ds.last());
    // Deleting the last row leaves the cursor on the new last one, "1".
    QVERIFY(ds.deleteRecord());
    QCOMPARE(ds.asString("code"), QStringLiteral("1"));
    QCOMPARE(ds.recordCount(), 5);

    // Read-only fields and datasets refuse.
    ds.fieldByName("code")->setReadOnly(true);
    QVERIFY(ds.edit());
    QVERIFY(!ds.setValue("code", "x"));
    QVERIFY(ds.errorString().contains("'code' cannot be modified"));
    ds.cancel();
    // A read-only dataset refuses append and delete.
    ds.setReadOnly(true);
    QVERIFY(!ds.append());
    QVERIFY(!ds.deleteRecord());
    QCOMPARE(ds.recordCount(), 5);
    ds.setReadOnly(false);

    // Emptying keeps the dataset open with its fields; deleting from nothing is refused.
    QVERIFY(ds.emptyDataSet());
    QVERIFY(ds.isActive());
    QVERIFY(ds.isEmpty());
    QVERIFY(!ds.deleteRecord());
    QCOMPARE(ds.fieldCount(), 8);
    // Edit on an empty dataset starts a new row.
    QVERIFY(ds.edit());
    QCOMPARE(ds.state(), DataSetState::Insert);
    QVERIFY(ds.post());  // an explicit post keeps even a blank row
    QCOMPARE(ds.recordCount(), 1);
}

void TestClientDataSet::refusedPostKeepsTheEdit_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QString>("message");

    QTest::newRow("text in an integer field") << "qty" << QVariant("abc") << "'abc' is not a valid integer value for field 'qty'";
    QTest::newRow("fraction in an integer field") << "qty" << QVariant("1.5") << "'1.5' is not a valid integer value";
    QTest::newRow("text in a currency field") << "mny" << QVariant("12,5x") << "'12,5x' is not a valid floating point value";
    QTest::newRow("text in a float field") << "rate" << QVariant("one") << "'one' is not a valid floating point value";
    QTest::newRow("bad date") << "d" << QVariant("2024-13-45") << "'2024-13-45' is not a valid date";
    QTest::newRow("bad boolean") << "flag" << QVariant("maybe") << "'maybe' is not a valid boolean value";
}

void TestClientDataSet::refusedPostKeepsTheEdit() {
    QFETCH(QString, field);
    QFETCH(QVariant, typed);
    QFETCH(QString, message);
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    const QString before = ds.asString(field);
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue("name", "kept"));
    // setValue takes the raw text; the conversion to the field's type happens, and fails, at post.
    QVERIFY(ds.setValue(field, typed));  // taken as typed ...
    QVERIFY(!ds.post());                 // ... refused at post
    QVERIFY2(ds.errorString().contains(message), qPrintable(ds.errorString()));
    QCOMPARE(ds.state(), DataSetState::Edit);
    // The buffer keeps the refused text, which reads back unchanged.
    QCOMPARE(ds.asString(field), typed.toString());
    QCOMPARE(ds.asString("name"), QStringLiteral("kept"));
    // Moving away is refused too: the edit is not lost.
    QVERIFY(!ds.next());
    QCOMPARE(ds.recNo(), 1);
    // Cancel restores the stored row.
    ds.cancel();
    QCOMPARE(ds.asString(field), before);
    QCOMPARE(ds.asString("name"), QStringLiteral("Apple"));
}

void TestClientDataSet::untouchedNewRowIsDroppedWhenMovingAway() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QVERIFY(ds.append());
    QCOMPARE(ds.recordCount(), 6);
    QVERIFY(ds.first());  // nothing typed: the blank row goes away
    QCOMPARE(ds.recordCount(), 5);
    QVERIFY(ds.append());
    QVERIFY(ds.setValue("code", "9"));
    QVERIFY(ds.first());  // typed: posted
    QCOMPARE(ds.recordCount(), 6);
    QVERIFY(ds.last());
    QCOMPARE(ds.asString("code"), QStringLiteral("9"));
}

void TestClientDataSet::postedRowLeavesFilterAndMovesInSort() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QVERIFY(ds.setFilter("code='0*'"));
    QVERIFY(ds.setFiltered(true));
    QVERIFY(ds.locate("code", "0101"));
    QVERIFY(ds.edit());
    // "9" no longer matches '0*', so posting hides the row.
    QVERIFY(ds.setValue("code", "9"));
    QVERIFY(ds.post());
    QCOMPARE(codes(ds), QStringLiteral("01,02,0201"));
    QCOMPARE(ds.asString("code"), QStringLiteral("02"));  // the row that took its place

    // A row being inserted shows whatever the filter says, also when the filters are applied
    // again meanwhile; posted, it is judged like any other.
    QVERIFY(ds.append());
    QVERIFY(ds.setValue("name", "no code yet"));
    // Three visible rows plus the row being inserted, which the filter does not judge yet.
    QCOMPARE(ds.recordCount(), 4);
    // Setting a callback runs the filters again, yet the inserting row stays visible and in
    // Insert.
    ds.setFilterCallback([](const ClientDataSet&, int) { return true; });
    QCOMPARE(ds.recordCount(), 4);
    QCOMPARE(ds.state(), DataSetState::Insert);
    QVERIFY(ds.post());
    // Posted with a null code, the row fails code='0*' and is hidden.
    QCOMPARE(codes(ds), QStringLiteral("01,02,0201"));
    ds.setFilterCallback(nullptr);

    QVERIFY(ds.setFiltered(false));
    QVERIFY(ds.sortBy("qty"));
    // The natural order is now 01, 9, 02, 0201, 1 and the blank row; 02 and the blank row have
    // null qty, then 0 (1), 3 (01), 7 (9), 12 (0201).
    QCOMPARE(codes(ds), QStringLiteral("02,,1,01,9,0201"));  // nulls first, equal keys in natural order
    // A null value locates the row whose code is null, the blank row.
    QVERIFY(ds.locate("code", QVariant()));
    QVERIFY(ds.deleteRecord());
    QVERIFY(ds.locate("code", "02"));
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue("qty", 8));
    QVERIFY(ds.post());
    // With qty 8, 02 moves between 9 (7) and 0201 (12).
    QCOMPARE(codes(ds), QStringLiteral("1,01,9,02,0201"));
    QCOMPARE(ds.asString("code"), QStringLiteral("02"));  // the cursor went with the row

    // A new row takes its place in the sort order when posted.
    QVERIFY(ds.append());
    QVERIFY(ds.setValue("code", "n"));
    QVERIFY(ds.setValue("qty", 5));
    QVERIFY(ds.post());
    // With qty 5, n posts between 01 (3) and 9 (7).
    QCOMPARE(codes(ds), QStringLiteral("1,01,n,9,02,0201"));
    QCOMPARE(ds.asString("code"), QStringLiteral("n"));
}

void TestClientDataSet::sortKeepsCurrentRow_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("expected");

    // Ascending qty: null (02), 0 (1), 3 (01), 7 (0101), 12 (0201); descending reverses it with
    // the null last.
    QTest::newRow("integer, nulls first") << "qty" << false << "02,1,01,0101,0201";
    QTest::newRow("integer descending, nulls last") << "qty" << true << "0201,0101,01,1,02";
    // Ignoring case, Apple comes before apple pie, and date after Cherry.
    QTest::newRow("text without regard to case") << "name" << false << "01,0101,02,0201,1";
    // Ascending mny: null (0201), -3 (1), 0.1 (0101), 0.2 (02), 10.5 (01).
    QTest::newRow("currency") << "mny" << false << "0201,1,0101,02,01";
    QTest::newRow("date descending") << "d" << true << "0101,02,01,1,0201";
    // Null first (1), then false in natural order (0101, 0201), then true (01, 02).
    QTest::newRow("boolean") << "flag" << false << "1,0101,0201,01,02";
}

void TestClientDataSet::sortKeepsCurrentRow() {
    QFETCH(QString, field);
    QFETCH(bool, descending);
    QFETCH(QString, expected);
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QVERIFY(ds.locate("code", "0201"));
    // The spy starts after locate so that only moves caused by the sort are counted.
    QSignalSpy scroll(&ds, &ClientDataSet::afterScroll);
    QVERIFY(ds.sortBy(field, descending ? Qt::DescendingOrder : Qt::AscendingOrder));
    QCOMPARE(codes(ds), expected);
    QCOMPARE(ds.asString("code"), QStringLiteral("0201"));
    QCOMPARE(scroll.count(), 0);  // same record: no row change for the window
    QCOMPARE(ds.sortField(), field);
    QVERIFY(ds.clearSort());
    // clearSort brings back the natural order.
    QCOMPARE(codes(ds), QStringLiteral("01,0101,02,0201,1"));
}

void TestClientDataSet::sumsAreExactForCurrency() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QCOMPARE(ds.sumRaw("mny"), qint64(78000));  // 10.5 + 0.1 + 0.2 - 3, null counts as 0
    // sum gives 78000 raw as 7.8 exactly, so == can be used.
    QVERIFY(ds.sum("mny") == 7.8);
    // qty gives 3+7+12+0, and the null adds nothing.
    QCOMPARE(ds.sum("qty"), 22.0);
    // Four rows have a mny; 0201's is null.
    QCOMPARE(ds.countNotNull("mny"), 4);

    // Over the visible rows only; 0.1 + 0.2 is exactly 0.3 in currency, unlike in doubles.
    QVERIFY(ds.setFilter("mny>0 and mny<1"));
    QVERIFY(ds.setFiltered(true));
    // The visible rows are 0101 (1000 raw) and 02 (2000 raw).
    QCOMPARE(ds.sumRaw("mny"), qint64(3000));
    QVERIFY(ds.sum("mny") == 0.3);
    QVERIFY(0.1 + 0.2 != 0.3);

    // An edit in progress counts as the user sees it.
    QVERIFY(ds.edit());
    // The cursor is on the first visible row, 0101, so its unposted 1.05 (10500 raw) replaces 1000
    // in the sum.
    QVERIFY(ds.setValue("mny", "1.05"));
    QCOMPARE(ds.sumRaw("mny"), qint64(10500 + 2000));
}

void TestClientDataSet::displayFormats_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");

    const int cur = int(FieldType::Currency), flt = int(FieldType::Float), integer = int(FieldType::Integer);
    // 12345678 raw is 1234.5678, shown as 1234.57.
    QTest::newRow("currency two decimals") << cur << raw(12345678) << "0.00" << "1234.57";
    // 150 raw is exactly 0.015, which rounds away to 0.02; 149 raw is 0.0149, which gives 0.01.
    QTest::newRow("currency exact half rounds away") << cur << raw(150) << "0.00" << "0.02";
    QTest::newRow("currency below half") << cur << raw(149) << "0.00" << "0.01";
    QTest::newRow("negative") << cur << raw(-12345) << "0.00" << "-1.23";
    // -5 raw is -0.0005, shown as 0.00 with no minus sign.
    QTest::newRow("rounds to zero without sign") << cur << raw(-5) << "0.00" << "0.00";
    // 12345675000 raw is 1234567.5 units.
    QTest::newRow("thousands") << cur << raw(12345675000LL) << "#,##0.00" << "1,234,567.50";
    // Sections split by ";" are for positive, negative and zero; the negative section shows the
    // number without its minus.
    QTest::newRow("negative section") << cur << raw(-30000) << "0.00;(0.00)" << "(3.00)";
    QTest::newRow("zero section") << cur << raw(0) << "0.00;-0.00;无" << "无";
    QTest::newRow("currency without format") << cur << raw(125000) << "" << "12.5";
    // 2.675 as a double lies just below 2.675, yet rounding goes by its shortest decimal text and
    // gives 2.68.
    QTest::newRow("float half by its decimal text") << flt << QVariant(2.675) << "0.00" << "2.68";
    QTest::newRow("float noise hidden") << flt << QVariant(0.1 + 0.2) << "0.00" << "0.30";
    QTest::newRow("float without format") << flt << QVariant(0.1 + 0.2) << "" << "0.3";
    // -0.5 with no decimals rounds away from zero to -1.
    QTest::newRow("float to whole") << flt << QVariant(-0.5) << "0" << "-1";
    // "#" digits are optional: 0.5 shows as ".5", and zero shows as nothing.
    QTest::newRow("optional decimals") << flt << QVariant(0.5) << "#.##" << ".5";
    QTest::newRow("optional everything, zero") << flt << QVariant(0.0) << "#.##" << "";
    QTest::newRow("integer with decimals") << integer << i64(5) << "0.00" << "5.00";
    // Quoted parts of the format are copied as they stand.
    QTest::newRow("prefix and suffix") << cur << raw(10000) << "'¥'0.00' 元'" << "¥1.00 元";
    QTest::newRow("date") << int(FieldType::Date) << QVariant(QDate(2024, 1, 5)) << "yyyy-mm-dd" << "2024-01-05";
    QTest::newRow("date short") << int(FieldType::Date) << QVariant(QDate(2024, 1, 5)) << "yyyy/m/d" << "2024/1/5";
    QTest::newRow("date-time, mm after hours is minutes")
        << int(FieldType::DateTime) << QVariant(QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9))) << "yyyy-mm-dd hh:mm:ss"
        << "2024-01-05 13:07:09";
    QTest::newRow("date-time nn") << int(FieldType::DateTime) << QVariant(QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9)))
                                  << "mm/dd hh:nn" << "01/05 13:07";
    // A boolean format holds the true and false texts split by ";"; false shows the second.
    QTest::newRow("boolean texts") << int(FieldType::Boolean) << QVariant(false) << "是;否" << "否";
    QTest::newRow("null") << cur << QVariant() << "0.00" << "";
}

void TestClientDataSet::displayFormats() {
    QFETCH(int, type);
    QFETCH(QVariant, stored);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    ResultSet rs;
    rs.columns = {{"v", FieldType(type), 0}};
    rs.rows = {{stored}};
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(rs));
    ds.fieldByName("v")->setDisplayFormat(format);
    QCOMPARE(ds.displayText("v"), shown);
}

void TestClientDataSet::declaredFieldsStayAcrossLoads() {
    ClientDataSet lines;
    // The fields are declared before any packet, and createDataSet opens the dataset empty with
    // them.
    lines.defineFields({{"consname", FieldType::Text, 50}, {"number", FieldType::Currency, 0}, {"remark", FieldType::Text, 100}});
    QVERIFY(!lines.isActive());
    QVERIFY(lines.createDataSet());
    QVERIFY(lines.isActive());
    QVERIFY(lines.isEmpty());
    Field* number = lines.fieldByName("number");
    number->setDisplayFormat("0.00");
    number->setDisplayLabel("数量");

    // Columns in another order, other types and extra columns: mapped by name onto the declared fields.
    ResultSet rs;
    // The columns match the declared fields by name without regard to case ("NUMBER"); the float
    // 2.5 becomes currency 25000 raw, and "extra" is left out.
    rs.columns = {{"remark", FieldType::Text, 0}, {"extra", FieldType::Integer, 0}, {"NUMBER", FieldType::Float, 0},
                  {"consname", FieldType::Text, 0}};
    rs.rows = {{"r1", i64(1), 2.5, "tea"}, {QVariant(), i64(2), QVariant(), "coffee"}};
    QVERIFY(lines.loadPacket(rs));
    QCOMPARE(lines.fieldCount(), 3);
    QCOMPARE(lines.fieldByName("number"), number);  // the same field, its settings kept
    QCOMPARE(number->displayLabel(), QStringLiteral("数量"));
    QCOMPARE(lines.asString("consname"), QStringLiteral("tea"));
    QCOMPARE(lines.displayText("number"), QStringLiteral("2.50"));
    QCOMPARE(lines.asCurrencyRaw("number"), 25000);

    // A packet without one of the declared columns is refused; the rows stay.
    rs.columns.removeLast();
    for (PacketRow& r : rs.rows) r.removeLast();
    // The load is refused, the message names the missing field, and the rows of the earlier load
    // stay.
    QVERIFY(!lines.loadPacket(rs));
    QVERIFY(lines.errorString().contains("'consname'"));
    QCOMPARE(lines.recordCount(), 2);

    // Closing keeps the fields; createDataSet opens empty again.
    lines.close();
    QVERIFY(!lines.isActive());
    QCOMPARE(lines.fieldCount(), 3);
    QVERIFY(lines.createDataSet());
    QVERIFY(lines.isEmpty());
}

void TestClientDataSet::copyIsIndependent() {
    ClientDataSet src;
    QVERIFY(src.loadPacket(sample()));
    src.fieldByName("name")->setDisplayLabel("名称");
    src.fieldByName("name")->setDisplayWidth(30);
    src.fieldByName("qty")->setVisible(false);
    src.fieldByName("mny")->setDisplayFormat("0.00");
    QVERIFY(src.setFilter("code='0*'"));
    QVERIFY(src.setFiltered(true));
    // A callback that rejects every row leaves none visible.
    src.setFilterCallback([](const ClientDataSet&, int) { return false; });
    QCOMPARE(src.recordCount(), 0);

    ClientDataSet copy;
    copy.copyFrom(src);
    // Rows, titles, widths, visibility, formats, filter text and state; not the record filter.
    QCOMPARE(copy.filter(), QStringLiteral("code='0*'"));
    QVERIFY(copy.isFiltered());
    QVERIFY(!copy.filterCallback());
    // The copy has no callback, so the text filter alone shows four rows.
    QCOMPARE(codes(copy), QStringLiteral("01,0101,02,0201"));
    QCOMPARE(copy.fieldByName("name")->displayLabel(), QStringLiteral("名称"));
    QCOMPARE(copy.fieldByName("name")->displayWidth(), 30);
    QVERIFY(!copy.fieldByName("qty")->isVisible());
    QCOMPARE(copy.displayText("mny"), QStringLiteral("10.50"));
    QVERIFY(copy.setFiltered(false));
    QCOMPARE(copy.recordCount(), 5);

    // Changing the copy leaves the source alone.
    QVERIFY(copy.first());
    QVERIFY(copy.deleteRecord());
    // The callback is removed and filtering switched off so that every row of the source is
    // counted.
    src.setFilterCallback(nullptr);
    QVERIFY(src.setFiltered(false));
    QCOMPARE(src.recordCount(), 5);
    QCOMPARE(copy.recordCount(), 4);
}

void TestClientDataSet::selectionListKeepsOrder() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QSignalSpy changed(&ds, &ClientDataSet::selectionChanged);
    // setRowSelected takes a view position: 2 is 02 and 0 is 01. The list keeps the order of
    // selection, not of the view.
    ds.setRowSelected(2, true);
    ds.setRowSelected(0, true);
    ds.setRowSelected(2, true);  // already selected: no change
    QCOMPARE(ds.selectedStrings("code"), QStringList({"02", "01"}));
    QCOMPARE(ds.selectedStrings("code").join(','), QStringLiteral("02,01"));
    // Two changes, as the repeated selection changed nothing.
    QCOMPARE(changed.count(), 2);

    // Selection survives a sort, and is keyed by bookmarks.
    QVERIFY(ds.sortBy("name", Qt::DescendingOrder));
    QVERIFY(ds.isSelected(ds.selectedBookmarks().first()));
    QCOMPARE(ds.selectedStrings("code"), QStringList({"02", "01"}));

    // Select all adds the rest in view order; invert flips them.
    ds.selectAll();
    QCOMPARE(ds.selectedStrings("code").join(','), QStringLiteral("02,01,1,0201,0101"));
    ds.clearSelection();
    ds.setRowSelected(0, true);  // "1" (date) after the descending sort
    // Inverting selects every other row in view order.
    ds.invertSelection();
    QCOMPARE(ds.selectedStrings("code").join(','), QStringLiteral("0201,02,0101,01"));

    // A filtered-out row keeps its selection through an invert; a deleted one leaves the list.
    QVERIFY(ds.setFilter("code<>'0201'"));
    QVERIFY(ds.setFiltered(true));
    // 0201 is hidden and keeps its selection; among the visible rows 02, 0101 and 01 are
    // unselected and 1 is selected.
    ds.invertSelection();
    QCOMPARE(ds.selectedStrings("code").join(','), QStringLiteral("0201,1"));
    QVERIFY(ds.locate("code", "1"));
    QVERIFY(ds.deleteRecord());
    QCOMPARE(ds.selectedCount(), 1);
    QCOMPARE(ds.selectedStrings("code"), QStringList({"0201"}));

    // A row selected while being inserted leaves the list when the insert is cancelled.
    QVERIFY(ds.append());
    // The new row is selected by its view position from row().
    ds.setRowSelected(ds.row(), true);
    QCOMPARE(ds.selectedCount(), 2);
    ds.cancel();
    QCOMPARE(ds.selectedStrings("code"), QStringList({"0201"}));

    // A load empties the list.
    QVERIFY(ds.loadPacket(sample()));
    QCOMPARE(ds.selectedCount(), 0);
}

void TestClientDataSet::signalsComeOncePerChange() {
    ClientDataSet ds;
    QSignalSpy open(&ds, &ClientDataSet::afterOpen);
    QSignalSpy scroll(&ds, &ClientDataSet::afterScroll);
    QSignalSpy reset(&ds, &ClientDataSet::rowsReset);
    QSignalSpy inserted(&ds, &ClientDataSet::rowInserted);
    QSignalSpy changed(&ds, &ClientDataSet::dataChanged);

    // 100,000 rows: one reset, one afterOpen, one afterScroll, no row-by-row signals.
    ResultSet big;
    big.columns = {{"code", FieldType::Text, 10}, {"mny", FieldType::Currency, 0}};
    big.rows.reserve(100000);
    for (int i = 0; i < 100000; ++i) big.rows.append({QString::number(i), raw(i)});
    QVERIFY(ds.loadPacket(std::move(big)));
    QCOMPARE(ds.recordCount(), 100000);
    QCOMPARE(open.count(), 1);
    QCOMPARE(scroll.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    // The sum of 0 to 99999 is 100000 × 99999 / 2.
    QCOMPARE(ds.sumRaw("mny"), qint64(100000) * 99999 / 2);

    // A filter over them is one reset.
    QVERIFY(ds.setFilter("code='9999*'"));
    QVERIFY(ds.setFiltered(true));
    QCOMPARE(reset.count(), 2);
    QCOMPARE(ds.recordCount(), 11);  // 9999 and 99990..99999

    // Moving: one afterScroll per move to another row, none when staying.
    scroll.clear();
    QVERIFY(ds.next());
    QVERIFY(ds.first());
    QVERIFY(ds.first());
    QVERIFY(ds.prior());
    QCOMPARE(scroll.count(), 2);

    // Edits: one dataChanged per value set and per post.
    changed.clear();
    QVERIFY(ds.edit());
    QVERIFY(ds.setValue("mny", 1));
    QVERIFY(ds.post());
    // One for setValue and one for post.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(inserted.count(), 0);
}

void TestClientDataSet::detachedHandlerDoesNotRunDuringRefresh() {
    ClientDataSet list;
    QVERIFY(list.loadPacket(sample()));
    int shown = 0;
    QString shownCode;
    auto attach = [&] {
        return QObject::connect(&list, &ClientDataSet::afterScroll, [&] {
            ++shown;
            shownCode = list.asString("code");
        });
    };
    QMetaObject::Connection handler = attach();
    QVERIFY(list.next());
    QCOMPARE(shown, 1);

    // Detach, refresh, locate the current key, attach again.
    const QString key = list.asString("code");
    // Disconnecting before the reload keeps both the reload's move and locate's move from reaching
    // the handler, so shown stays at 1.
    QObject::disconnect(handler);
    QVERIFY(list.loadPacket(sample()));
    QVERIFY(list.locate("code", key));
    handler = attach();
    QCOMPARE(shown, 1);
    // next had moved to 0101, which locate finds again after the reload.
    QCOMPARE(list.asString("code"), QStringLiteral("0101"));
    QVERIFY(list.next());
    QCOMPARE(shown, 2);
    QCOMPARE(shownCode, QStringLiteral("02"));
}

void TestClientDataSet::disabledControlsGetOneReset() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    QSignalSpy reset(&ds, &ClientDataSet::rowsReset);
    QSignalSpy aboutToReset(&ds, &ClientDataSet::aboutToReset);
    QSignalSpy inserted(&ds, &ClientDataSet::rowInserted);
    QSignalSpy scroll(&ds, &ClientDataSet::afterScroll);
    QSignalSpy moved(&ds, &ClientDataSet::cursorMoved);

    // While controls are disabled no row-by-row signal goes out; one aboutToReset comes at the
    // first change and one reset when they are enabled again.
    ds.disableControls();
    for (int i = 0; i < 50; ++i) {
        QVERIFY(ds.append());
        QVERIFY(ds.setValue("code", QString::number(i)));
        QVERIFY(ds.post());
    }
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(scroll.count(), 50);  // window handlers still follow the rows
    ds.enableControls();
    QCOMPARE(reset.count(), 1);
    // enableControls sends one reset and one cursor move for the whole batch.
    QCOMPARE(moved.count(), 1);
    // Five loaded rows plus fifty appended.
    QCOMPARE(ds.recordCount(), 55);
}

void TestClientDataSet::modelFollowsFiltersAndSorts() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    DatasetModel model(&ds);
    // The tester checks the model after each change and reports any inconsistency as a test
    // failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 8);

    QVERIFY(ds.setFilter("code='01*'"));
    QVERIFY(ds.setFiltered(true));
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(ds.setFiltered(false));
    QCOMPARE(model.rowCount(), 5);

    // A title click sorts the dataset; a persistent index follows its row.
    const QPersistentModelIndex cherry = model.index(3, 1);
    QCOMPARE(cherry.data().toString(), QStringLiteral("Cherry"));
    // Sorting through the model takes a model column and sorts the dataset; descending qty puts
    // 0201 (12) first, and the persistent index goes with it to row 0.
    model.sort(model.columnOfField("qty"), Qt::DescendingOrder);
    QCOMPARE(ds.sortField(), QStringLiteral("qty"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("0201"));
    QCOMPARE(cherry.row(), 0);
    QCOMPARE(cherry.data().toString(), QStringLiteral("Cherry"));

    // Rows appended and deleted through the dataset show up as such.
    QSignalSpy rowsInserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy rowsRemoved(&model, &QAbstractItemModel::rowsRemoved);
    QVERIFY(ds.append());
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(rowsInserted.count(), 1);
    ds.cancel();
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(rowsRemoved.count(), 1);
    QVERIFY(ds.first());
    QVERIFY(ds.deleteRecord());
    QCOMPARE(model.rowCount(), 4);

    // A new packet resets the model.
    QSignalSpy modelReset(&model, &QAbstractItemModel::modelReset);
    QVERIFY(ds.loadPacket(sample()));
    QCOMPARE(modelReset.count(), 1);
    QCOMPARE(model.rowCount(), 5);
    // A closed dataset gives the model no rows.
    ds.close();
    QCOMPARE(model.rowCount(), 0);
}

void TestClientDataSet::modelHidesFieldsAndShowsTitles() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ds.fieldByName("mny")->setDisplayLabel("应收金额");
    ds.fieldByName("mny")->setDisplayFormat("0.00");
    ds.fieldByName("name")->setVisible(false);

    // With name hidden the model shows seven of the eight fields.
    QCOMPARE(model.columnCount(), 7);
    QCOMPARE(model.columnOfField("name"), -1);
    const int mny = model.columnOfField("mny");
    QCOMPARE(mny, 1);
    // Model column 1 is field 2, since the hidden name no longer sits between code and mny.
    QCOMPARE(model.fieldIndex(mny), 2);
    QCOMPARE(model.headerData(mny, Qt::Horizontal).toString(), QStringLiteral("应收金额"));
    QCOMPARE(model.headerData(mny, Qt::Horizontal, DatasetModel::FieldNameRole).toString(), QStringLiteral("mny"));
    QCOMPARE(model.index(0, mny).data().toString(), QStringLiteral("10.50"));
    // The display role uses the format, the edit role the plain value, and RawValueRole the stored
    // ten-thousandths.
    QCOMPARE(model.index(0, mny).data(Qt::EditRole).toString(), QStringLiteral("10.5"));
    QCOMPARE(model.index(0, mny).data(DatasetModel::RawValueRole).toLongLong(), 105000);
    QCOMPARE(model.index(0, mny).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    QCOMPARE(model.index(3, mny).data().toString(), QString());  // null

    // Every field, for a grid that hides columns itself.
    model.setColumnMode(DatasetModel::ColumnMode::AllFields);
    QCOMPARE(model.columnCount(), 8);
    QCOMPARE(model.columnOfField("name"), 1);

    // Selection shows through its role.
    ds.setRowSelected(1, true);
    QVERIFY(model.index(1, 0).data(DatasetModel::SelectedRole).toBool());
    QVERIFY(!model.index(0, 0).data(DatasetModel::SelectedRole).toBool());
}

void TestClientDataSet::modelEditsWriteThrough() {
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(sample()));
    DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int qty = model.columnOfField("qty");
    const int mny = model.columnOfField("mny");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // setData moves the cursor to the row (record 3), sets the value and posts it in one step,
    // ending in Browse.
    QVERIFY(model.setData(model.index(2, qty), "9"));
    QCOMPARE(ds.state(), DataSetState::Browse);
    QCOMPARE(ds.recNo(), 3);
    QCOMPARE(ds.asInteger("qty"), 9);
    QVERIFY(changed.count() >= 1);
    // "7.125" becomes 71250 raw.
    QVERIFY(model.setData(model.index(2, mny), "7.125"));
    QCOMPARE(ds.asCurrencyRaw("mny"), 71250);

    // A text that is not a number is refused; the row stays as it was, in browse state.
    QVERIFY(!model.setData(model.index(0, qty), "x"));
    QVERIFY(ds.errorString().contains("'x' is not a valid integer value"));
    QCOMPARE(ds.state(), DataSetState::Browse);
    QCOMPARE(model.index(0, qty).data().toString(), QStringLiteral("3"));

    // Into a new row: a refused cell does not lose the row being inserted.
    QVERIFY(ds.append());
    const int last = model.rowCount() - 1;
    // setData on a row appended through the dataset posts it as well.
    QVERIFY(model.setData(model.index(last, model.columnOfField("code")), "new"));
    QCOMPARE(ds.state(), DataSetState::Browse);
    QVERIFY(ds.append());
    QVERIFY(ds.setValue("code", "second"));
    // A refused cell during an insert the dataset began leaves the insert and its typed code in
    // place.
    QVERIFY(!model.setData(model.index(model.rowCount() - 1, qty), "abc"));
    QCOMPARE(ds.state(), DataSetState::Insert);
    QCOMPARE(ds.asString("code"), QStringLiteral("second"));
    QVERIFY(ds.post());
    // Five loaded rows plus the two posted new ones.
    QCOMPARE(model.rowCount(), 7);

    // Read-only fields, models and datasets offer no editing.
    ds.fieldByName("code")->setReadOnly(true);
    // A read-only field makes its cells not editable and refuses setData, while the other columns
    // stay editable until the model itself is read-only.
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 0), "zz"));
    QVERIFY(model.flags(model.index(0, qty)) & Qt::ItemIsEditable);
    model.setReadOnly(true);
    QVERIFY(!(model.flags(model.index(0, qty)) & Qt::ItemIsEditable));
}

void TestClientDataSet::modelOverManyRows() {
    ClientDataSet ds;
    DatasetModel model(&ds);
    // Warning mode logs the tester's findings instead of failing the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ResultSet big;
    big.columns = {{"code", FieldType::Text, 10}, {"mny", FieldType::Currency, 0}};
    // Codes repeat every 1000 rows, so code '5' matches i = 5, 1005, …, 99005, which is 100 rows.
    for (int i = 0; i < 100000; ++i) big.rows.append({QString::number(i % 1000), raw(i)});
    QSignalSpy modelReset(&model, &QAbstractItemModel::modelReset);
    QVERIFY(ds.loadPacket(std::move(big)));
    QCOMPARE(modelReset.count(), 1);
    QCOMPARE(model.rowCount(), 100000);
    QVERIFY(ds.setFilter("code='5'"));
    QVERIFY(ds.setFiltered(true));
    QCOMPARE(model.rowCount(), 100);
    // The last of these is i = 99005, shown as 9.9005.
    QCOMPARE(model.index(99, 1).data().toString(), QStringLiteral("9.9005"));
    // The matched raw values are 1000k + 5 for k = 0..99, summing to 100 × 5 + 1000 × 4950.
    QCOMPARE(ds.sumRaw("mny"), qint64(100) * 5 + qint64(1000) * (99 * 100 / 2));
}

QTEST_GUILESS_MAIN(TestClientDataSet)
#include "tst_clientdataset.moc"
