// Tests of the voucher windows' grids: DataGrid over a dataset and the StringGrid text grid.

#include "client/common/DataGrid.h"
#include "client/common/StringGrid.h"
#include "client/common/WindowStyle.h"
#include "core/ClientDataSet.h"
#include "core/DatasetModel.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace arap;
using namespace arap::client;

namespace {

// Converts money in units to the currency field's fixed-point value in ten-thousandths. It rounds
// half away from zero, because the qint64 conversion only truncates toward zero: 0.1 becomes
// 1000.5 and then 1000, 0.75 becomes 7500.5 and then 7500, and -0.1 becomes -1000.5 and then
// -1000. Footers and edits below are checked against these integers.
qint64 raw(double units) { return qint64(units * 10000.0 + (units >= 0 ? 0.5 : -0.5)); }

// Builds a result set whose columns are always code, name, mny and qty, in that order, and takes
// each tuple in the same order. An empty list gives the columns with no rows, which
// hundredThousandRows fills itself.
ResultSet packet(const QVector<std::tuple<QString, QString, double, int>>& rows) {
    ResultSet rs;
    rs.columns = {{QStringLiteral("code"), FieldType::Text, 10},
                  {QStringLiteral("name"), FieldType::Text, 20},
                  {QStringLiteral("mny"), FieldType::Currency, 0},
                  {QStringLiteral("qty"), FieldType::Integer, 0}};
    for (const auto& [code, name, mny, qty] : rows)
        rs.rows.append({code, name, QVariant(raw(mny)), QVariant(qint64(qty))});
    return rs;
}

ResultSet sample() {
    // The money here adds to 0.1 + 0.2 + 5 + 2.5 + 0.75 = 8.55 over five rows, which is the footer
    // every test checks as loaded. In ascending money order the codes run A, B, E, D, C.
    return packet({{"A", QStringLiteral("甲"), 0.1, 1}, {"B", QStringLiteral("乙"), 0.2, 2},
                   {"C", QStringLiteral("丙"), 5.0, 3}, {"D", QStringLiteral("丁"), 2.5, 4},
                   {"E", QStringLiteral("戊"), 0.75, 5}});
}

// Columns in another order than the fields, with a hidden one and the three kinds of footer.
QVector<GridColumn> sampleColumns() {
    // Grid order here is code, mny, qty, name, but the field order is code, name, mny, qty, so a
    // grid column number and a model column number differ. Only mny carries a display format, and
    // only code, mny and qty have footers.
    return {
        {.fieldName = "code", .title = QStringLiteral("单据号"), .width = 90, .footer = FooterKind::Text,
         .footerText = QStringLiteral("合计")},
        {.fieldName = "mny", .title = QStringLiteral("金额"), .width = 90, .displayFormat = "0.00",
         .footer = FooterKind::Sum},
        {.fieldName = "qty", .title = QStringLiteral("数量"), .width = 70, .footer = FooterKind::Count},
        {.fieldName = "name", .title = QStringLiteral("名称"), .width = 90, .visible = false},
    };
}

// These must stay equal to the positions in sampleColumns(); reordering that list without changing
// them makes every cell() and footerText() call in the tests read the wrong column.
constexpr int kCode = 0, kMny = 1, kQty = 2, kName = 3;  // grid columns of sampleColumns()

// Translates a grid column into the model's column first, because the model follows the field
// order. A grid column whose field is missing maps to -1, which gives an invalid index.
QModelIndex cell(const DataGrid& g, int row, int column) { return g.model()->index(row, g.modelColumn(column)); }

// Gives viewport coordinates, which is what a mouse click sent to grid.viewport() needs.
QPoint cellCenter(const DataGrid& g, int row, int column) { return g.visualRect(cell(g, row, column)).center(); }

// Opens the cell editor as F2 would; the editor, or nullptr when the cell refuses.
QLineEdit* openEditor(QAbstractItemView& view, const QModelIndex& index) {
    // QAbstractItemView::edit logs this warning when the cell is not editable. Marking it as
    // expected keeps it out of the test log. The mark is made only when the flags say the cell
    // will refuse, because an expected message that never arrives fails the test.
    if (!(view.model()->flags(index) & Qt::ItemIsEditable)) QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    view.edit(index);
    // The editor is found through indexWidget. It is nullptr when no editor opened or when the
    // editor is not a QLineEdit.
    return qobject_cast<QLineEdit*>(view.indexWidget(index));
}

// Enter in a cell editor: the delegate commits once the editor has had the key (a posted call).
void pressEnter(QWidget* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    // Without this event round, the commit has not yet run, and the dataset would still hold the
    // old value when the caller checks it.
    QCoreApplication::processEvents();
}

QStringList codes(const ClientDataSet& ds) {
    QStringList out;
    // Walks the visible rows through recordAt, so the list follows the dataset's current sort and
    // filter.
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.recordString(ds.recordAt(r), "code");
    return out;
}

// The tests below expect this list in the order the rows were selected, not in row order.
QStringList selectedCodes(const ClientDataSet& ds) { return ds.selectedStrings("code"); }

// Whether some pixel of the rectangle is within `tolerance` of the colour on every channel.
bool hasPixelNear(const QImage& img, const QRect& r, const QColor& c, int tolerance = 40) {
    // QRect's right() and bottom() are inclusive, so both loops include the last pixel. An empty
    // rectangle runs no iteration and returns false.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // Each channel is checked on its own against the tolerance, so antialiased text edges
            // close to the colour also count as a match.
            if (qAbs(p.red() - c.red()) <= tolerance && qAbs(p.green() - c.green()) <= tolerance &&
                qAbs(p.blue() - c.blue()) <= tolerance)
                return true;
        }
    return false;
}

// A shown grid over the sample rows with the sample columns.
struct Fixture {
    // The dataset is declared before the grid, so the grid is destroyed first and never outlives
    // the dataset it shows.
    ClientDataSet ds;
    DataGrid grid;
    Fixture() {
        ds.loadPacket(sample());
        grid.setDataSet(&ds);
        grid.setColumns(sampleColumns());
        grid.resize(500, 260);
        // Showing the grid gives it real geometry, which visualRect, the mouse clicks and grab()
        // in the tests depend on.
        grid.show();
    }
};

}  // namespace

// QtTest runs each private slot as one test, in declaration order. A slot ending in _data supplies
// the rows for the slot of the same name.
class TestGrids : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnsTitlesOrderAndFormats();
    void columnsFollowTheFieldsWhenNoneAreDefined();
    // Each row names one dataset change and the money sum and row count the footer must show after
    // it.
    void footerFollowsChanges_data();
    void footerFollowsChanges();
    void footerStaysUnderItsColumn();
    void rowColourReachesTheCells();
    void currentRowFollowsTheCursorBothWays();
    void handlerExceptionsGoToTheHook();
    void multiSelectKeepsSelectionOrder();
    void titleClickSortsAndToggles();
    void inPlaceEditWritesThrough();
    void refusedEditShowsABox();
    void readOnlyColumnsAndGrid();
    void hundredThousandRows();
    void fitTextColumnsShowEveryCellWhole_data();
    void fitTextColumnsShowEveryCellWhole();
    void windowStyleReachesTheGrid();
    void hintAndContextMenu();

    void stringGridCells();
    void stringGridEditability();
    void stringGridKeyFilter_data();
    void stringGridKeyFilter();
    void stringGridLookAndMarks();
};

// Checks that the first three grid columns sit at their own visual positions with the titles and
// widths from sampleColumns(). The hidden name column is checked separately.
void TestGrids::columnsTitlesOrderAndFormats() {
    Fixture f;
    const QHeaderView* h = f.grid.horizontalHeader();
    QCOMPARE(f.grid.gridColumnCount(), 4);
    for (int c = 0; c < 3; ++c) {
        const int l = f.grid.modelColumn(c);
        QVERIFY(l >= 0);
        QCOMPARE(h->visualIndex(l), c);
        QVERIFY(!h->isSectionHidden(l));
        QCOMPARE(f.grid.model()->headerData(l, Qt::Horizontal).toString(), f.grid.columnTitle(c));
        QCOMPARE(h->sectionSize(l), sampleColumns()[c].width);
    }
    QCOMPARE(f.grid.columnTitle(kMny), QStringLiteral("金额"));
    QVERIFY(h->isSectionHidden(f.grid.modelColumn(kName)));
    // Field lookup ignores case, so "MNY" finds the mny column. An unknown field gives -1.
    QCOMPARE(f.grid.columnOfField("MNY"), kMny);
    QCOMPARE(f.grid.columnOfField("nothing"), -1);

    // The column's format, not the field's, shows the money; the field keeps its own.
    QCOMPARE(f.grid.cellText(0, kMny), QStringLiteral("0.10"));
    // 5.0 shown through the column's "0.00" format gives "5.00". The field's own format stays
    // empty, so the format belongs only to the column.
    QCOMPARE(f.grid.cellText(2, kMny), QStringLiteral("5.00"));
    QCOMPARE(f.ds.field(f.ds.fieldIndex("mny"))->displayFormat(), QString());
    QCOMPARE(f.grid.cellText(1, kCode), QStringLiteral("B"));

    // Changing a column's format and visibility later.
    f.grid.setColumnDisplayFormat(kMny, "#,##0.000");
    // With "#,##0.000", 5 shows as "5.000"; no group separator appears below a thousand.
    QCOMPARE(f.grid.cellText(2, kMny), QStringLiteral("5.000"));
    f.grid.setColumnVisible(kName, true);
    QVERIFY(!h->isSectionHidden(f.grid.modelColumn(kName)));
    // Once shown, the name column takes visual position 3, after the three that were already
    // visible.
    QCOMPARE(h->visualIndex(f.grid.modelColumn(kName)), 3);

    // A column naming a field the dataset lacks stays empty; the others keep their places.
    f.grid.addColumn({.fieldName = "absent", .title = "X"});
    // A column whose field is absent has no model column and an empty cell text. Adding it does
    // not shift code, which still reads "A".
    QCOMPARE(f.grid.modelColumn(4), -1);
    QCOMPARE(f.grid.cellText(0, 4), QString());
    QCOMPARE(f.grid.cellText(0, kCode), QStringLiteral("A"));

    // The layout survives a reload.
    f.ds.loadPacket(sample());
    // Reloading the same packet keeps the grid's column order and titles rather than falling back
    // to field order.
    QCOMPARE(h->visualIndex(f.grid.modelColumn(kQty)), kQty);
    QCOMPARE(f.grid.model()->headerData(f.grid.modelColumn(kCode), Qt::Horizontal).toString(), QStringLiteral("单据号"));
}

// With no columns set, the grid takes its columns from the fields. Four fields with name hidden
// give three columns, and the hidden section is found at the field's own index because model
// columns follow the fields.
void TestGrids::columnsFollowTheFieldsWhenNoneAreDefined() {
    ClientDataSet ds;
    ds.loadPacket(sample());
    ds.fieldByName("name")->setVisible(false);
    ds.fieldByName("mny")->setDisplayLabel(QStringLiteral("金额"));
    DataGrid grid;
    grid.setDataSet(&ds);
    QCOMPARE(grid.gridColumnCount(), 3);
    QCOMPARE(grid.columnTitle(1), QStringLiteral("金额"));
    QVERIFY(grid.horizontalHeader()->isSectionHidden(ds.fieldIndex("name")));

    // A field shown later joins; a packet with other fields brings its own columns.
    ds.fieldByName("name")->setVisible(true);
    // Making the field visible again adds its column, so the count goes from 3 to 4.
    QCOMPARE(grid.gridColumnCount(), 4);
    ResultSet other;
    other.columns = {{"x", FieldType::Text, 5}, {"y", FieldType::Float, 0}};
    other.rows = {{QStringLiteral("p"), 1.5}};
    // A packet with only x and y replaces the columns. The Float value 1.5 shows as "1.5" because
    // no format is set.
    ds.loadPacket(other);
    QCOMPARE(grid.gridColumnCount(), 2);
    QCOMPARE(grid.cellText(0, 1), QStringLiteral("1.5"));

    // Taken once from the fields: no longer following them.
    grid.setColumnsFromFields();
    ds.fieldByName("y")->setVisible(false);
    QCOMPARE(grid.gridColumnCount(), 2);
    QVERIFY(!grid.horizontalHeader()->isSectionHidden(ds.fieldIndex("y")));
}

// Each value selects one case in footerFollowsChanges. Q_DECLARE_METATYPE lets a QTest data column
// hold it.
enum class Change { None, Edit, EditWithControlsOff, Filter, Sort, Append, Delete, Reload, Empty, RecordFilter, Close };
Q_DECLARE_METATYPE(Change)

void TestGrids::footerFollowsChanges_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("count");
    QTest::newRow("as loaded") << Change::None << "8.55" << "5";
    // Raising A from 0.1 to 1.1 adds 1.0: 8.55 + 1 = 9.55. The row count stays 5.
    QTest::newRow("edit") << Change::Edit << "9.55" << "5";
    QTest::newRow("edit with the controls off") << Change::EditWithControlsOff << "9.55" << "5";
    // Only A (1000) and B (2000) pass "mny < 0.5". Their raw sum of 3000 shows as 0.30, over 2
    // rows.
    QTest::newRow("filter: 0.1 + 0.2") << Change::Filter << "0.30" << "2";
    // The callback keeps D (2.5) and C (5), so the sum is 7.50 over 2 rows.
    QTest::newRow("record filter") << Change::RecordFilter << "7.50" << "2";
    QTest::newRow("sort") << Change::Sort << "8.55" << "5";
    // F adds 500 raw, so 8.55 + 0.05 = 8.60, and the row count becomes 6.
    QTest::newRow("append") << Change::Append << "8.60" << "6";
    // Deleting A takes away 0.1, giving 8.45 over 4 rows.
    QTest::newRow("delete") << Change::Delete << "8.45" << "4";
    // The new packet holds only 1.25 and 2.5, giving 3.75 over 2 rows.
    QTest::newRow("reload") << Change::Reload << "3.75" << "2";
    QTest::newRow("emptied") << Change::Empty << "0.00" << "0";
    // A closed dataset leaves both footers as empty strings, while an emptied one shows 0.00 and
    // 0.
    QTest::newRow("closed") << Change::Close << "" << "";
}

void TestGrids::footerFollowsChanges() {
    QFETCH(Change, change);
    QFETCH(QString, sum);
    QFETCH(QString, count);
    Fixture f;
    ClientDataSet& ds = f.ds;
    // Read (and so cache) the footer first: the change must reach it.
    QCOMPARE(f.grid.footerText(kMny), QStringLiteral("8.55"));
    // The count footer counts rows: 5 here, although the qty values themselves add to 15.
    QCOMPARE(f.grid.footerText(kQty), QStringLiteral("5"));
    switch (change) {
    case Change::None: break;
    case Change::Edit:
        QVERIFY(ds.locate("code", "A"));
        QVERIFY(ds.edit());
        QVERIFY(ds.setValue("mny", 1.1));
        QVERIFY(ds.post());
        break;
    case Change::EditWithControlsOff:
        // The edit is made while the controls are detached; the footer must still show 9.55 once
        // enableControls runs.
        ds.disableControls();
        QVERIFY(ds.locate("code", "A"));
        QVERIFY(ds.edit());
        QVERIFY(ds.setValue("mny", 1.1));
        QVERIFY(ds.post());
        ds.enableControls();
        break;
    case Change::Filter:
        QVERIFY(ds.setFilter("mny < 0.5"));
        QVERIFY(ds.setFiltered(true));
        break;
    case Change::RecordFilter:
        // The filter callback receives a record number and reads the value through the dataset,
        // not through a visible row.
        ds.setFilterCallback([](const ClientDataSet& d, int rec) { return d.recordDouble(rec, "mny") >= 2.5; });
        QVERIFY(ds.setFiltered(true));
        break;
    // Sorting only reorders the rows, so the sum and the count stay as loaded.
    case Change::Sort: QVERIFY(ds.sortBy("mny", Qt::DescendingOrder)); break;
    case Change::Append:
        QVERIFY(ds.append());
        QVERIFY(ds.setValue("code", "F"));
        QVERIFY(ds.setValue("mny", 0.05));
        QVERIFY(ds.post());
        break;
    case Change::Delete:
        QVERIFY(ds.locate("code", "A"));
        QVERIFY(ds.deleteRecord());
        break;
    case Change::Reload: QVERIFY(ds.loadPacket(packet({{"X", "x", 1.25, 1}, {"Y", "y", 2.5, 2}}))); break;
    case Change::Empty: QVERIFY(ds.emptyDataSet()); break;
    case Change::Close: ds.close(); break;
    }
    QCOMPARE(f.grid.footerText(kMny), sum);
    QCOMPARE(f.grid.footerText(kQty), count);
    // The code column's footer is fixed text. The name column has no footer kind, so its footer is
    // empty.
    QCOMPARE(f.grid.footerText(kCode), QStringLiteral("合计"));
    QCOMPARE(f.grid.footerText(kName), QString());
    // The painted band is there whatever the rows.
    QVERIFY(f.grid.footerRect(kMny).isValid());
}

void TestGrids::footerStaysUnderItsColumn() {
    Fixture f;
    f.grid.resize(200, 200);  // narrower than the columns: scrolls sideways
    QApplication::processEvents();
    const QHeaderView* h = f.grid.horizontalHeader();
    auto check = [&] {
        for (int c : {kCode, kMny, kQty}) {
            const QRect r = f.grid.footerRect(c);
            const int l = f.grid.modelColumn(c);
            // The footer cell starts at the viewport's left edge plus the section's position
            // inside the viewport, so it moves with horizontal scrolling. Its width is the
            // section's width.
            QCOMPARE(r.left(), f.grid.viewport()->geometry().left() + h->sectionViewportPosition(l));
            QCOMPARE(r.width(), h->sectionSize(l));
            // Under the rows, not over them.
            QCOMPARE(r.top(), f.grid.viewport()->geometry().bottom() + 1);
        }
    };
    check();
    // The 200-pixel width must actually scroll, otherwise the check after moving the scroll bar
    // proves nothing.
    QVERIFY(f.grid.horizontalScrollBar()->maximum() > 0);
    f.grid.horizontalScrollBar()->setValue(f.grid.horizontalScrollBar()->maximum());
    check();
    // A width set through the header must move the footer and also be written back to the grid
    // column, as the next check shows.
    f.grid.horizontalHeader()->resizeSection(f.grid.modelColumn(kCode), 40);
    check();
    QCOMPARE(f.grid.gridColumn(kCode).width, 40);  // a width the user sets is kept

    // A grid without footers has no band and gives the rows all the room.
    f.grid.setColumnFooter(kMny, FooterKind::None);
    f.grid.setColumnFooter(kQty, FooterKind::None);
    f.grid.setColumnFooter(kCode, FooterKind::None);
    // With all three footers set to None, the grid reports no footer, an empty footer rectangle
    // and a footer height of 0.
    QVERIFY(!f.grid.hasFooter());
    QVERIFY(f.grid.footerRect(kMny).isEmpty());
    QCOMPARE(f.grid.footerHeight(), 0);
}

void TestGrids::rowColourReachesTheCells() {
    Fixture f;
    const QColor green(0, 160, 0), blue(0, 0, 255);
    // Like the receivable list: settled rows green, part-settled blue, others black.
    f.grid.setRowColor([&](const ClientDataSet& ds, int rec) {
        const double m = ds.recordDouble(rec, "mny");
        // With the loaded rows, 0.1 is green, 0.5 is blue, and 3 and 4 get no colour.
        return m < 0.15 ? green : m < 1 ? blue : QColor();
    });
    QFont big = f.grid.font();
    big.setPixelSize(22);
    big.setBold(true);
    f.grid.setFont(big);
    // The large bold font and 32-pixel rows make the glyphs wide enough for the pixel search to
    // find their colour.
    f.grid.setRowHeight(32);
    f.grid.setColumns({{.fieldName = "code", .width = 120}, {.fieldName = "qty", .width = 60}});
    // Every row shows the same text "WW", so only the colours differ between rows.
    f.ds.loadPacket(packet({{"WW", "", 0.1, 1}, {"WW", "", 0.5, 2}, {"WW", "", 3, 3}, {"WW", "", 4, 4}}));

    // The row colour reaches the model's ForegroundRole, which is what the delegate paints with.
    QCOMPARE(f.grid.model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), green);
    QCOMPARE(f.grid.rowTextColor(1), blue);
    QCOMPARE(f.grid.rowTextColor(2), QColor(Qt::black));

    // The current cell (row 0, the cursor's) is drawn on white in the row's colour; others keep
    // their colours on white and cream.
    QCOMPARE(f.ds.row(), 0);
    QCOMPARE(f.grid.currentIndex().row(), 0);
    const QImage img = f.grid.grab().toImage();
    // Cell rectangles are in viewport coordinates. Shifting them by the viewport's position makes
    // them match the grabbed image of the whole widget.
    auto rectOf = [&](int row) { return f.grid.visualRect(cell(f.grid, row, 0)).translated(f.grid.viewport()->pos()); };
    auto background = [&](int row) {
        const QRect r = rectOf(row);
        // The background is sampled 6 pixels inside the right edge at mid-height, clear of the
        // short "WW" text in the 120-pixel column.
        return img.pixelColor(r.right() - 6, r.center().y());
    };
    QVERIFY(hasPixelNear(img, rectOf(0), green));
    QCOMPARE(background(0), QColor(Qt::white));
    QVERIFY(hasPixelNear(img, rectOf(1), blue));
    QVERIFY(!hasPixelNear(img, rectOf(1), green));
    // Row 1 carries the cream alternate colour (255, 255, 230), while rows 0 and 2 are white.
    QCOMPARE(background(1), QColor(255, 255, 230));
    QCOMPARE(background(2), QColor(Qt::white));
    QVERIFY(hasPixelNear(img, rectOf(2), QColor(Qt::black)));
    QVERIFY(!hasPixelNear(img, rectOf(2), blue));
    // The row titles mark the current row.
    const QHeaderView* rows = f.grid.verticalHeader();
    auto indicator = [&](int row) {
        // The rectangle is the row's header section inset by one pixel on every side. Black inside
        // it marks the current row.
        return QRect(rows->x() + 1, rows->y() + rows->sectionViewportPosition(row) + 1, rows->width() - 2,
                     rows->sectionSize(row) - 2);
    };
    QVERIFY(hasPixelNear(img, indicator(0), QColor(Qt::black), 60));
    QVERIFY(!hasPixelNear(img, indicator(1), QColor(Qt::black), 60));

    // The cursor on a blue row: that row's current cell is white with blue text.
    QVERIFY(f.ds.setRow(1));
    const QImage img2 = f.grid.grab().toImage();
    const QRect r1 = rectOf(1);
    QCOMPARE(img2.pixelColor(r1.right() - 6, r1.center().y()), QColor(Qt::white));
    QVERIFY(hasPixelNear(img2, r1, blue));
    QVERIFY(hasPixelNear(img2, indicator(1), QColor(Qt::black), 60));
    QVERIFY(!hasPixelNear(img2, indicator(0), QColor(Qt::black), 60));
}

void TestGrids::currentRowFollowsTheCursorBothWays() {
    Fixture f;
    // Read-only, so the click below only moves the cursor and opens no editor.
    f.grid.setReadOnly(true);
    QSignalSpy scrolled(&f.ds, &ClientDataSet::afterScroll);

    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellCenter(f.grid, 2, kMny));
    QCOMPARE(f.ds.row(), 2);
    // One click gives exactly one afterScroll from the dataset.
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(f.grid.currentIndex().column(), f.grid.modelColumn(kMny));

    // The Down key moves the dataset from row 2 to row 3, which is D.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.ds.row(), 3);
    QCOMPARE(f.ds.asString("code"), QStringLiteral("D"));

    // The cursor moved in code selects the row (the column stays).
    QVERIFY(f.ds.first());
    QCOMPARE(f.grid.currentIndex().row(), 0);
    QCOMPARE(f.grid.currentIndex().column(), f.grid.modelColumn(kMny));
    QVERIFY(f.grid.selectionModel()->isSelected(f.grid.currentIndex()));
    QVERIFY(f.ds.locate("code", "E"));
    QCOMPARE(f.grid.currentIndex().row(), 4);

    // Sorting keeps the cursor's record, and the grid follows it to its new place.
    QVERIFY(f.ds.sortBy("mny"));  // 0.1 A, 0.2 B, 0.75 E, 2.5 D, 5 C
    // The cursor was on E at row 4. After sorting by money, E sits at row 2, and the grid's
    // current row follows it there.
    QCOMPARE(f.ds.row(), 2);
    QCOMPARE(f.grid.currentIndex().row(), 2);
    // Filtering the row away puts both on the first row; so does a reload.
    QVERIFY(f.ds.setFilter("code <> 'E'"));
    QVERIFY(f.ds.setFiltered(true));
    // The grid's current row must match wherever the dataset puts the cursor once E is filtered
    // away.
    QCOMPARE(f.grid.currentIndex().row(), f.ds.row());
    QVERIFY(f.ds.last());
    f.ds.loadPacket(sample());
    QCOMPARE(f.ds.row(), 0);
    QCOMPARE(f.grid.currentIndex().row(), 0);
    // Deleting the current row: the grid shows where the dataset's cursor went.
    QVERIFY(f.ds.setRow(3));
    QVERIFY(f.ds.deleteRecord());
    QCOMPARE(f.grid.currentIndex().row(), f.ds.row());
    QVERIFY(f.ds.setRow(1));
    QCOMPARE(f.grid.currentIndex().row(), 1);

    // Moves made with the controls off show once they are back on.
    f.ds.disableControls();
    QVERIFY(f.ds.last());
    QVERIFY(f.ds.prior());
    f.ds.enableControls();
    QCOMPARE(f.grid.currentIndex().row(), f.ds.row());
    // last() followed by prior() leaves the cursor on the second-to-last row.
    QCOMPARE(f.ds.row(), f.ds.recordCount() - 2);
}

// A row-change handler of the window that throws while the user clicks: the application's
// exception handling gets it, and grid and dataset agree on the row.
void TestGrids::handlerExceptionsGoToTheHook() {
    // A grid with a handler that throws on every move: the exception must be caught and reported,
    // and the grid must not be left out of step with the dataset.
    Fixture f;
    f.grid.setReadOnly(true);
    QStringList caught;
    // The handler captures `caught` by reference, so it is cleared again before the test returns
    // and `caught` goes out of scope.
    setApplicationExceptionHandler([&](const std::exception& e) { caught << QString::fromUtf8(e.what()); });
    // The connection uses the grid as its context, and the lambda throws on each afterScroll.
    QObject::connect(&f.ds, &ClientDataSet::afterScroll, &f.grid, [] { throw std::runtime_error("row handler failed"); });
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellCenter(f.grid, 3, kCode));
    // The click lands 5 pixels into the mny title, so a sort runs while the throwing handler is
    // still connected.
    QTest::mouseClick(f.grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(f.grid.horizontalHeader()->sectionViewportPosition(f.grid.modelColumn(kMny)) + 5, 5));
    setApplicationExceptionHandler(nullptr);
    // value(0) gives an empty string if nothing was caught, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(caught.value(0), QStringLiteral("row handler failed"));
    QCOMPARE(f.grid.currentIndex().row(), f.ds.row());
    // Even after the exception and the sort, the cursor stays on D, the row that was clicked.
    QCOMPARE(f.ds.asString("code"), QStringLiteral("D"));
}

void TestGrids::multiSelectKeepsSelectionOrder() {
    Fixture f;
    // Read-only, so the clicks only select rows and move the cursor.
    f.grid.setReadOnly(true);
    f.grid.setMultiSelect(true);
    auto click = [&](int row, Qt::KeyboardModifiers mods) {
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, mods, cellCenter(f.grid, row, kCode));
    };
    click(3, Qt::ControlModifier);
    click(0, Qt::ControlModifier);
    click(4, Qt::ControlModifier);
    // The selection keeps click order (D, A, E), not row order (A, D, E).
    QCOMPARE(selectedCodes(f.ds), QStringList({"D", "A", "E"}));
    QCOMPARE(f.ds.row(), 4);  // the click moved the cursor too
    QCOMPARE(f.grid.model()->index(0, 0).data(DatasetModel::SelectedRole).toBool(), true);
    // Selected rows carry a background brush in the model; unselected rows such as B carry none.
    QVERIFY(f.grid.model()->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!f.grid.model()->index(1, 0).data(Qt::BackgroundRole).isValid());

    click(0, Qt::ControlModifier);  // again: leaves the list
    QCOMPARE(selectedCodes(f.ds), QStringList({"D", "E"}));

    // The selection list holds records: sorting keeps it and its order.
    QVERIFY(f.ds.sortBy("code", Qt::DescendingOrder));
    // The selection list is kept across the sort in its own order. clearSort then brings back the
    // load order, so the row numbers used by the later clicks again mean A to E.
    QCOMPARE(selectedCodes(f.ds), QStringList({"D", "E"}));
    QVERIFY(f.ds.clearSort());

    click(1, {});  // a plain click empties the list
    QCOMPARE(f.ds.selectedCount(), 0);
    click(3, Qt::ShiftModifier);  // from the last clicked row to this one
    // The last plain click was on row 1 and the Shift-click on row 3, so rows 1 to 3 are selected:
    // B, C and D.
    QCOMPARE(selectedCodes(f.ds), QStringList({"B", "C", "D"}));
    QTest::keyClick(&f.grid, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A keeps B, C and D first and adds the remaining rows A and E after them.
    QCOMPARE(selectedCodes(f.ds), QStringList({"B", "C", "D", "A", "E"}));

    // Without multi-select a Ctrl+click only moves the cursor.
    f.ds.clearSelection();
    f.grid.setMultiSelect(false);
    click(2, Qt::ControlModifier);
    QCOMPARE(f.ds.selectedCount(), 0);
    QCOMPARE(f.ds.row(), 2);
    // Without multi-select, the Ctrl-click adds nothing to the selection and paints no background.
    QVERIFY(!f.grid.model()->index(2, 0).data(Qt::BackgroundRole).isValid());
}

void TestGrids::titleClickSortsAndToggles() {
    Fixture f;
    QHeaderView* h = f.grid.horizontalHeader();
    QSignalSpy titles(&f.grid, &DataGrid::titleClicked);
    // Clicks the middle of the column's title section, in header viewport coordinates.
    auto clickTitle = [&](int column) {
        const int l = f.grid.modelColumn(column);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(l) + h->sectionSize(l) / 2, h->height() / 2));
    };
    QVERIFY(f.ds.locate("code", "D"));
    clickTitle(kMny);
    // Ascending by money: A 0.1, B 0.2, E 0.75, D 2.5, C 5. The cursor stays on D, now at row 3.
    QCOMPARE(codes(f.ds), QStringList({"A", "B", "E", "D", "C"}));
    QCOMPARE(f.ds.sortField().toLower(), QStringLiteral("mny"));
    QCOMPARE(h->sortIndicatorSection(), f.grid.modelColumn(kMny));
    QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(f.grid.cellText(0, kMny), QStringLiteral("0.10"));
    QCOMPARE(f.grid.currentIndex().row(), f.ds.row());
    QCOMPARE(f.ds.asString("code"), QStringLiteral("D"));

    clickTitle(kMny);
    // A second click on the same title reverses the order.
    QCOMPARE(codes(f.ds), QStringList({"C", "D", "E", "B", "A"}));
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    // A third click on the same title returns to ascending.
    clickTitle(kMny);
    QCOMPARE(codes(f.ds), QStringList({"A", "B", "E", "D", "C"}));

    clickTitle(kCode);  // another title starts ascending
    QCOMPARE(codes(f.ds), QStringList({"A", "B", "C", "D", "E"}));
    QCOMPARE(h->sortIndicatorSection(), f.grid.modelColumn(kCode));
    // Three clicks on mny and one on code give four signals. The signal's argument is the grid
    // column number, not the model column.
    QCOMPARE(titles.count(), 4);
    QCOMPARE(titles.last().at(0).toInt(), kCode);
    // Sorting leaves the money footer at its loaded value of 8.55.
    QCOMPARE(f.grid.footerText(kMny), QStringLiteral("8.55"));

    // With title sorting off a click only reports the title.
    f.grid.setTitleSort(false);
    clickTitle(kMny);
    QCOMPARE(f.ds.sortField().toLower(), QStringLiteral("code"));
    // The click is still reported as a fifth titleClicked, but the sort field stays code.
    QCOMPARE(titles.count(), 5);
}

void TestGrids::inPlaceEditWritesThrough() {
    Fixture f;
    // Any message box shown during the test is recorded in ui instead of being shown.
    testing::ScriptedUi ui;
    QVERIFY(f.ds.setRow(1));
    const QModelIndex idx = cell(f.grid, 1, kMny);
    QVERIFY(f.grid.model()->flags(idx) & Qt::ItemIsEditable);
    auto* editor = openEditor(f.grid, idx);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("0.2"));  // the plain value, no format
    editor->setText("12.345");
    pressEnter(editor);
    QCOMPARE(f.ds.state(), DataSetState::Browse);
    // The typed 12.345 is stored as the raw value 123450.
    QCOMPARE(f.ds.recordCurrencyRaw(f.ds.recordAt(1), "mny"), qint64(123450));
    // The column's "0.00" format shows the stored 12.345 as 12.35.
    QCOMPARE(f.grid.cellText(1, kMny), QStringLiteral("12.35"));
    QCOMPARE(f.grid.footerText(kMny), QStringLiteral("20.70"));  // 8.55 - 0.2 + 12.345 = 20.695
    // An accepted edit shows no message box.
    QVERIFY(ui.boxes.isEmpty());

    // Typing on a cell starts the editor with the key.
    QVERIFY(f.ds.setRow(0));
    f.grid.setFocus();
    f.grid.setCurrentIndex(cell(f.grid, 0, kCode));
    // Typing on a cell that has no editor opens one, with the key's text "z" (no Shift) as its
    // content.
    QTest::keyClick(&f.grid, Qt::Key_Z);
    editor = qobject_cast<QLineEdit*>(f.grid.indexWidget(cell(f.grid, 0, kCode)));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("z"));
    pressEnter(editor);
    // Enter writes the typed "z" into record 0's code.
    QCOMPARE(f.ds.recordString(f.ds.recordAt(0), "code"), QStringLiteral("z"));
}

void TestGrids::refusedEditShowsABox() {
    Fixture f;
    testing::ScriptedUi ui;
    QVERIFY(f.ds.setRow(2));
    auto* editor = openEditor(f.grid, cell(f.grid, 2, kMny));
    QVERIFY(editor);
    // Text that cannot be read as money: the post is refused.
    editor->setText("abc");
    pressEnter(editor);
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QStringLiteral("提示"));
    QCOMPARE(ui.boxes[0].icon, MsgIcon::Error);
    QVERIFY(!ui.boxes[0].text.isEmpty());
    // The box shows the dataset's own error string, with the caption "提示".
    QCOMPARE(ui.boxes[0].text, f.ds.errorString());
    // The row is as it was.
    QCOMPARE(f.ds.state(), DataSetState::Browse);
    QCOMPARE(f.grid.cellText(2, kMny), QStringLiteral("5.00"));
    // After the refusal, both the cell and the footer still show the values from before the edit.
    QCOMPARE(f.grid.footerText(kMny), QStringLiteral("8.55"));

    // A move the dataset refuses (its pending edit cannot be posted) is reported the same way
    // and the grid stays on the dataset's row.
    QVERIFY(f.ds.edit());
    // The value is accepted here; the failure only comes when the edit is posted.
    QVERIFY(f.ds.setValue("qty", "not a number"));
    // Clicking row 0 needs the pending edit posted first. The post fails, so a second box is shown
    // and the cursor and current row stay on row 2.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellCenter(f.grid, 0, kCode));
    QCOMPARE(ui.boxes.size(), 2);
    QCOMPARE(f.ds.row(), 2);
    QCOMPARE(f.grid.currentIndex().row(), 2);
    // Drops the unposted edit before the fixture is destroyed.
    f.ds.cancel();
}

void TestGrids::readOnlyColumnsAndGrid() {
    Fixture f;
    f.grid.setColumnReadOnly(kMny, true);
    QVERIFY(!(f.grid.model()->flags(cell(f.grid, 0, kMny)) & Qt::ItemIsEditable));
    QVERIFY(f.grid.model()->flags(cell(f.grid, 0, kCode)) & Qt::ItemIsEditable);
    // setData on a read-only column returns false and leaves the value unchanged.
    QVERIFY(!f.grid.model()->setData(cell(f.grid, 0, kMny), "9"));
    QCOMPARE(f.grid.cellText(0, kMny), QStringLiteral("0.10"));
    f.grid.setReadOnly(true);
    QVERIFY(!(f.grid.model()->flags(cell(f.grid, 0, kCode)) & Qt::ItemIsEditable));
    // A read-only grid refuses the editor on every column. openEditor expects the warning and
    // returns nullptr.
    QVERIFY(!openEditor(f.grid, cell(f.grid, 0, kCode)));
    f.grid.setReadOnly(false);
    // A field the dataset keeps read-only stays so whatever the column says.
    f.grid.setColumnReadOnly(kMny, false);
    f.ds.fieldByName("mny")->setReadOnly(true);
    // A read-only field wins over a column that is not read-only.
    QVERIFY(!(f.grid.model()->flags(cell(f.grid, 0, kMny)) & Qt::ItemIsEditable));
}

void TestGrids::hundredThousandRows() {
    constexpr int n = 100000;
    ResultSet rs = packet({});
    rs.rows.reserve(n);
    qint64 total = 0;
    for (int i = 0; i < n; ++i) {
        // Each value is a multiple of 500 raw, so the total is a multiple of 100 and cutting it at
        // the cent below loses nothing.
        const qint64 m = qint64(i % 7) * 2500 + 1000;  // 0.10 .. 1.60
        total += m;
        rs.rows.append({QString::number(i), QString(), QVariant(m), QVariant(qint64(i))});
    }
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(std::move(rs)));
    DataGrid grid;
    // Here the columns are set before the dataset, the reverse of the Fixture's order.
    grid.setColumns(sampleColumns());
    grid.setDataSet(&ds);
    grid.resize(500, 300);
    grid.show();
    QCOMPARE(grid.model()->rowCount(), n);
    // Whole units are total / 10000, and cents are (total % 10000) / 100 padded to two digits. For
    // example, a total of 123456789 gives "12345.67".
    const QString expected = QStringLiteral("%1.%2").arg(total / 10000).arg((total % 10000) / 100, 2, 10, QChar('0'));
    QCOMPARE(grid.footerText(kMny), expected);
    // The count footer gives one per row: 100000.
    QCOMPARE(grid.footerText(kQty), QString::number(n));

    QVERIFY(ds.last());
    QCOMPARE(grid.currentIndex().row(), n - 1);
    QScrollBar* bar = grid.verticalScrollBar();
    // Going to the last record scrolls the view fully to the bottom.
    QCOMPARE(bar->value(), bar->maximum());
    // The last row shows whole above the footer.
    const QRect last = grid.visualRect(grid.currentIndex());
    QVERIFY(last.top() >= 0);
    QVERIFY(last.bottom() < grid.viewport()->height());
    QVERIFY(!grid.grab().isNull());
    QVERIFY(ds.first());
    // first() scrolls back to the top.
    QCOMPARE(bar->value(), 0);
}

void TestGrids::fitTextColumnsShowEveryCellWhole_data() {
    QTest::addColumn<QStringList>("texts");
    QStringList numbers;
    // "R3" followed by eight zero-padded digits, giving equal-length texts apart from the one
    // replaced next.
    for (int i = 0; i < 3000; ++i) numbers << QStringLiteral("R3%1").arg(i, 8, 10, QChar('0'));
    numbers[2500] = QStringLiteral("R3000000001234");  // the widest comes late
    QTest::newRow("voucher numbers") << numbers;
    QStringList names;
    for (int i = 0; i < 3000; ++i) names << QStringLiteral("客户%1").arg(i % 200);
    names[2999] = QStringLiteral("客户九十九号 Hotel Ltd.");
    // Names repeat every 200 rows; the last one is a long mix of Chinese and Latin, and one is
    // empty.
    names[10] = QString();
    QTest::newRow("names, Chinese and Latin") << names;
    QTest::newRow("kerned pairs against wide letters")
        << QStringList{QStringLiteral("MMMMMMMM"), QStringLiteral("AVAVAVAVAV"), QStringLiteral("WAWAWAWATo"), QStringLiteral("iiiiiiiiiiiiiii")};
    // As the row name says, these hold combining marks and a joining script, shaped differently
    // from a plain character count.
    QTest::newRow("combining marks and a joining script")
        << QStringList{QStringLiteral("cafe"), QStringLiteral("cafe\u0301\u0301\u0301\u0301\u0301\u0301"),
                       QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0645\u0631\u062d\u0628\u0627"), QStringLiteral("x")};
}

void TestGrids::fitTextColumnsShowEveryCellWhole() {
    QFETCH(QStringList, texts);
    ResultSet rs;
    rs.columns = {{QStringLiteral("code"), FieldType::Text, 0}, {QStringLiteral("qty"), FieldType::Integer, 0}};
    for (int i = 0; i < texts.size(); ++i) rs.rows.append({texts[i], QVariant(qint64(i))});
    ClientDataSet ds;
    QVERIFY(ds.loadPacket(rs));
    DataGrid grid;
    // Both columns start at 20 pixels; only the code column is fitted to its texts.
    grid.setColumns({{.fieldName = "code", .title = QStringLiteral("号"), .width = 20, .fitText = true},
                     {.fieldName = "qty", .title = QStringLiteral("数量"), .width = 20}});
    grid.setDataSet(&ds);
    const int otherWidth = grid.columnWidth(grid.modelColumn(1));
    grid.fitColumnWidths();
    const QFontMetrics fm = grid.fontMetrics();
    const int width = grid.columnWidth(grid.modelColumn(0));
    int widest = 0;
    for (const QString& t : texts) {
        // Every text needs its full advance plus 12 pixels of margin in the fitted column.
        const int needed = fm.horizontalAdvance(t) + 12;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("\"%1\" needs %2 px, the column has %3").arg(t).arg(needed).arg(width)));
        widest = qMax(widest, needed);
    }
    // No wider than the widest text asks, give or take a pixel per character of rounding.
    QVERIFY2(width <= widest + 16, qPrintable(QStringLiteral("%1 px for texts of at most %2").arg(width).arg(widest)));
    // A column not fitted keeps its width.
    QCOMPARE(grid.columnWidth(grid.modelColumn(1)), otherWidth);
}

void TestGrids::windowStyleReachesTheGrid() {
    QWidget win;
    auto* layout = new QVBoxLayout(&win);
    auto* grid = new DataGrid(&win);
    grid->setObjectName("DBGridEh1");
    layout->addWidget(grid);
    ClientDataSet ds;
    ds.loadPacket(sample());
    grid->setDataSet(&ds);
    grid->setColumns(sampleColumns());
    // Alternating colours are turned off first, so the style turning them on shows up as a change.
    grid->setAlternatingRowColors(false);

    auto describe = [&] {
        QStringList out;
        for (const char* name : {"fixedColor", "footerColor", "flat", "multiLineTitles", "rowHeight",
                                 "alternateRowColors", "ownPopupMenu"})
            out << QStringLiteral("%1=%2").arg(name, grid->property(name).toString());
        out << QString::number(grid->verticalHeader()->defaultSectionSize())
            << QString::number(int(grid->horizontalHeader()->defaultAlignment()))
            << grid->horizontalHeader()->palette().color(QPalette::Button).name()
            << QString::number(grid->footerHeight());
        return out;
    };
    const QStringList fresh = describe();
    ApplyWindowStyle(&win);
    const QStringList once = describe();
    // Applying the style must change at least one described value.
    QVERIFY(once != fresh);
    // Declared properties, reached through the grid's setters.
    QVERIFY(grid->dynamicPropertyNames().isEmpty());
    QCOMPARE(grid->fixedColor(), QColor(231, 231, 231));
    QCOMPARE(grid->footerColor(), QColor(192, 220, 192));
    QVERIFY(grid->isFlat());
    QVERIFY(grid->multiLineTitles());
    QVERIFY(grid->horizontalHeader()->defaultAlignment() & Qt::TextWordWrap);
    QCOMPARE(grid->rowHeight(), 16);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 16);
    QVERIFY(grid->alternateRowColors());
    QVERIFY(!grid->ownPopupMenu());
    QCOMPARE(grid->alternateRowColor(), QColor(255, 255, 230));
    QCOMPARE(grid->verticalHeader()->palette().color(QPalette::Button), QColor(231, 231, 231));

    ApplyWindowStyle(&win);
    // Applying the style a second time changes nothing.
    QCOMPARE(describe(), once);
}

void TestGrids::hintAndContextMenu() {
    Fixture f;
    f.grid.setHint(QStringLiteral("双击可对单据收款"));
    QCOMPARE(f.grid.toolTip(), QStringLiteral("双击可对单据收款"));
    // The hint becomes the widget's tooltip and also every cell's ToolTipRole.
    QCOMPARE(f.grid.model()->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("双击可对单据收款"));

    QMenu menu;
    menu.addAction(QStringLiteral("批量审核"))->setObjectName("N4");
    f.grid.setContextMenu(&menu);
    const QPoint at = cellCenter(f.grid, 1, kCode);
    // A mouse context-menu event at a cell, sent straight to the viewport, must show the menu that
    // was set.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, f.grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.grid.viewport(), &ev);
    QVERIFY(menu.isVisible());
    menu.hide();
    f.grid.setContextMenu(nullptr);
    QContextMenuEvent again(QContextMenuEvent::Mouse, at, f.grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.grid.viewport(), &again);
    // With the menu cleared, the same event shows nothing.
    QVERIFY(!menu.isVisible());
}

// ---- StringGrid ----------------------------------------------------------------------------------

void TestGrids::stringGridCells() {
    StringGrid g;
    g.setColCount(13);
    g.setRowCount(4);  // titles, two lines, totals
    QCOMPARE(g.rowCount(), 4);
    QCOMPARE(g.colCount(), 13);
    // The model has one row fewer than the grid, because grid row 0 holds the column titles.
    QCOMPARE(g.model()->rowCount(), 3);
    // setCells and cells take the column first and the row second.
    g.setCells(0, 0, QStringLiteral("选择"));
    g.setCells(9, 0, QStringLiteral("本次收款"));
    g.setCells(2, 1, QStringLiteral("R3-001"));
    g.setCells(9, 2, QStringLiteral("20.00"));
    g.setCells(0, 3, QStringLiteral("合计"));
    QCOMPARE(g.cells(0, 0), QStringLiteral("选择"));
    // Text written to row 0 shows up as the header title of that column.
    QCOMPARE(g.model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("本次收款"));
    QCOMPARE(g.cells(2, 1), QStringLiteral("R3-001"));
    QCOMPARE(g.model()->index(0, 2).data().toString(), QStringLiteral("R3-001"));  // (col 2, row 1)
    QCOMPARE(g.cells(9, 2), QStringLiteral("20.00"));
    QCOMPARE(g.cells(0, 3), QStringLiteral("合计"));
    // Outside the grid: nothing read, nothing written.
    QCOMPARE(g.cells(13, 1), QString());
    QCOMPARE(g.cells(0, 4), QString());
    g.setCells(0, 9, "x");
    // Writing outside the grid neither stores anything nor grows the grid.
    QCOMPARE(g.rowCount(), 4);

    // Fewer rows drop the last ones, more rows come empty; titles stay.
    g.setRowCount(2);
    QCOMPARE(g.cells(2, 1), QStringLiteral("R3-001"));
    // Shrinking to two rows keeps row 1 and drops rows 2 and 3, along with their texts.
    QCOMPARE(g.cells(9, 2), QString());
    g.setRowCount(5);
    // Growing again adds empty rows; the dropped "合计" does not come back.
    QCOMPARE(g.cells(0, 3), QString());
    QCOMPARE(g.cells(2, 1), QStringLiteral("R3-001"));
    g.setRowCount(0);  // the title row always stays
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.cells(9, 0), QStringLiteral("本次收款"));
    g.setRowCount(3);
    g.setCells(1, 2, "y");
    g.clearCells();
    QCOMPARE(g.cells(1, 2), QString());
    // clearCells empties the body rows but keeps the titles.
    QCOMPARE(g.cells(0, 0), QStringLiteral("选择"));

    // Width 0 hides a column and keeps its texts (the receivable key column).
    g.setCells(10, 1, "key-1");
    g.setColWidth(10, 0);
    // Width 0 hides the column, and its texts stay readable.
    QVERIFY(g.isColumnHidden(10));
    QCOMPARE(g.colWidth(10), 0);
    QCOMPARE(g.cells(10, 1), QStringLiteral("key-1"));
    g.setColWidth(10, 50);
    QCOMPARE(g.colWidth(10), 50);
}

void TestGrids::stringGridEditability() {
    StringGrid g;
    g.setColCount(11);
    g.setRowCount(4);
    g.resize(800, 200);
    g.show();
    QSignalSpy edited(&g, &StringGrid::cellEdited);
    QSignalSpy clicked(&g, &StringGrid::cellClicked);
    // Maps the grid's (column, row) to the model's (row - 1, column), because of the title row.
    auto idx = [&](int col, int row) { return g.model()->index(row - 1, col); };

    // Without a callback nothing is editable.
    QVERIFY(!g.isCellEditable(9, 1));
    QVERIFY(!openEditor(g, idx(9, 1)));

    // The window's rule: column 9 and later on the lines, never the totals row.
    QVector<QPair<int, int>> asked;
    g.setEditable([&](int col, int row) {
        asked.append({col, row});
        // With four rows the totals row is 3, so only rows 1 and 2 are editable, from column 9
        // onward.
        return col >= 9 && row < g.rowCount() - 1;
    });
    QVERIFY(g.isCellEditable(9, 1));
    QVERIFY(g.isCellEditable(10, 2));
    QVERIFY(!g.isCellEditable(8, 1));
    QVERIFY(!g.isCellEditable(9, 3));
    QVERIFY(!g.isCellEditable(9, 0));  // the title row is never edited (not even asked)
    QVERIFY(!asked.contains(QPair<int, int>(9, 0)));
    QVERIFY(!openEditor(g, idx(0, 1)));
    QVERIFY(!g.model()->setData(idx(0, 1), "x"));
    QCOMPARE(g.cells(0, 1), QString());

    g.setCells(9, 2, "1.00");
    QCOMPARE(edited.count(), 0);  // code writes are not edits
    auto* editor = openEditor(g, idx(9, 2));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("1.00"));
    QSignalSpy typing(&g, &StringGrid::editTextChanged);
    editor->selectAll();
    QTest::keyClicks(editor, "25");
    // Each key typed gives one signal. After selectAll, the last one carries the full text "25".
    QCOMPARE(typing.count(), 2);
    QCOMPARE(typing.last(), QVariantList({9, 2, QStringLiteral("25")}));
    pressEnter(editor);
    QCOMPARE(g.cells(9, 2), QStringLiteral("25"));
    QCOMPARE(edited.count(), 1);
    // Enter stores the text and reports one cellEdited with the column, the row and the new text.
    QCOMPARE(edited.last(), QVariantList({9, 2, QStringLiteral("25")}));

    // Clicks report (col, row) in the grid's terms and move the current cell.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(idx(3, 1)).center());
    QCOMPARE(clicked.count(), 1);
    // Model row 0 is reported as grid row 1.
    QCOMPARE(clicked.last(), QVariantList({3, 1}));
    QCOMPARE(g.col(), 3);
    QCOMPARE(g.row(), 1);
    QSignalSpy moved(&g, &StringGrid::currentCellChanged);
    // The current cell can move onto the totals row even though that row cannot be edited.
    g.setCurrentCell(9, 3);
    QCOMPARE(g.row(), 3);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.last(), QVariantList({9, 3}));
}

void TestGrids::stringGridKeyFilter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("filtered");  // the filter is shown the key
    QTest::newRow("digit") << int(Qt::Key_5) << "5" << true;
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << true;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << true;
    QTest::newRow("enter") << int(Qt::Key_Return) << "\r" << true;
    // The arrow key carries no text and Tab is not filtered; the filter is shown neither.
    QTest::newRow("arrow") << int(Qt::Key_Right) << "" << false;
    QTest::newRow("tab") << int(Qt::Key_Tab) << "\t" << false;
}

void TestGrids::stringGridKeyFilter() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, filtered);
    StringGrid g;
    g.setColCount(11);
    g.setRowCount(4);
    // Only column 9 can be edited, on any body row.
    g.setEditable([](int col, int) { return col == 9; });
    g.resize(800, 200);
    g.show();
    QVector<QVariantList> seen;
    bool swallow = true;
    // Returning true consumes the key. The flag lets the test switch to letting keys through.
    g.setKeyFilter([&](int col, int row, QKeyEvent* e) {
        seen.append({col, row, e->key()});
        return swallow;
    });
    g.setFocus();
    // Grid cell (9, 2) is model row 1, which the checks below use.
    g.setCurrentCell(9, 2);
    auto send = [&](QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    };

    // On the grid: the filter sees typing keys at the current cell; swallowed keys open no editor.
    send(&g);
    QCOMPARE(seen.size(), filtered ? 1 : 0);
    if (filtered) QCOMPARE(seen[0], QVariantList({9, 2, key}));
    // A consumed typing key must not open the editor that typing would otherwise start.
    if (filtered) QVERIFY(!g.indexWidget(g.model()->index(1, 9)));

    // In the cell editor too: a swallowed key changes nothing.
    seen.clear();
    auto* editor = openEditor(g, g.model()->index(1, 9));
    QVERIFY(editor);
    editor->setText("7");
    // Return and Tab are not sent to the editor here. For the other keys, a consumed key must
    // leave the text "7" as it is.
    if (key != Qt::Key_Return && key != Qt::Key_Tab) {
        send(editor);
        QCOMPARE(seen.size(), filtered ? 1 : 0);
        QCOMPARE(editor->text(), QStringLiteral("7"));
    }
    // Keys let through reach the editor.
    if (key == Qt::Key_5 || key == Qt::Key_Backspace) {
        swallow = false;
        send(editor);
        // setText leaves the cursor at the end, so "5" gives "75" and Backspace removes the "7",
        // leaving an empty text.
        QCOMPARE(editor->text(), key == Qt::Key_5 ? QStringLiteral("75") : QString());
    }
}

void TestGrids::stringGridLookAndMarks() {
    StringGrid g;
    g.setColCount(3);
    g.setRowCount(4);
    g.setCells(1, 1, "W");
    const QModelIndex i = g.model()->index(0, 1);
    const QFont font = i.data(Qt::FontRole).value<QFont>();
    // Cells default to the font "宋体" at 9 points, centred, black on white; the titles use the same
    // font family.
    QCOMPARE(font.family(), QStringLiteral("宋体"));
    QCOMPARE(font.pointSize(), 9);
    QCOMPARE(i.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(i.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    QCOMPARE(i.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
    QCOMPARE(g.model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().family(), QStringLiteral("宋体"));

    // Drawn: the current cell white like the rest, the text centred in black.
    g.resize(400, 200);
    g.setColWidth(1, 120);
    g.show();
    g.setCurrentCell(1, 1);
    const QImage img = g.grab().toImage();
    const QRect r = g.visualRect(i).translated(g.viewport()->pos());
    QCOMPARE(img.pixelColor(r.left() + 4, r.center().y()), QColor(Qt::white));
    // Even the current cell is white at both ends.
    QCOMPARE(img.pixelColor(r.right() - 4, r.center().y()), QColor(Qt::white));
    QVERIFY(hasPixelNear(img, QRect(r.center().x() - 8, r.top(), 16, r.height()), QColor(Qt::black), 90));
    // Black is found near the centre but not in the leftmost 20 pixels, which shows the text is
    // centred.
    QVERIFY(!hasPixelNear(img, QRect(r.left(), r.top(), 20, r.height()), QColor(Qt::black), 90));

    // Marks: a column holding "√" on the selected rows.
    g.setMarkColumn(0);
    g.setRowMarked(1, true);
    g.setRowMarked(2, true);
    // Marking a row writes "√" into the mark column; unmarking clears it.
    QCOMPARE(g.cells(0, 1), QStringLiteral("√"));
    QVERIFY(g.isRowMarked(2));
    QVERIFY(!g.isRowMarked(3));
    g.setRowMarked(1, false);
    QCOMPARE(g.cells(0, 1), QString());
    QCOMPARE(g.markedRows(), QVector<int>({2}));
    g.setCells(0, 3, QStringLiteral("√"));
    // Writing "√" directly also counts as a mark, so the marked rows are read from the column's
    // text.
    QCOMPARE(g.markedRows(), QVector<int>({2, 3}));
}

// QTEST_MAIN creates the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestGrids)
#include "tst_grids.moc"
