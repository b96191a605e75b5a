// The reference lookup dialog and the multi-select lookup against a demo server: which rows each
// company and chain setting offers, the caller's filter list, the type tree, locating, keys,
// choosing one or several rows, and the names and codes of the multi-select lookup.

#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/Uni_GGCZ2.h"
#include "core/DatasetModel.h"
#include "core/HostString.h"
#include "support/ScriptedUi.h"
#include "support/TestServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// Login settings a test wants; the defaults are company 0001 outside a chain with no head-office
// key, operator demo. login() writes them into the shared session state.
struct Login {
    QString corp = QStringLiteral("0001");
    // Empty means no head-office key; a chain login without one falls back to the company's own
    // rows.
    QString head;
    bool chain = false;
    // When set, a chain company keeps its own departments instead of the head office's shared
    // ones; localEmp does the same for employees.
    bool localDept = false;
    bool localEmp = false;
    QString user = QStringLiteral("demo");
};

// Copies a Login into the shared sysInfo() and loginContext() the dialogs read. init() calls it
// with defaults before every test, so a chain or head-office setting never carries into the next
// test.
void login(const Login& l) {
    SystemInfomation& si = sysInfo();
    si.CorpKey = l.corp;
    si.HeadCorpKey = l.head;
    si.LocalDept = l.localDept;
    si.LocalEmp = l.localEmp;
    si.UserCode = l.user;
    // Fixed tree colours, the same for every test.
    si.TreeColor = 0x00FFFFFF;
    si.TreeFontColor = 0;
    // The chain flag lives in the login context, not in the system info.
    loginContext().IsChainCorp = l.chain;
}

// The finders look up the dialog's widgets by object name; each gives null when no child of that
// name and type exists.
QTableView* grid(QDialog& d) { return d.findChild<QTableView*>(QStringLiteral("DBGridEh1")); }
QLineEdit* locateBox(QDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("Edit1")); }
QComboBox* locateColumn(QDialog& d) { return d.findChild<QComboBox*>(QStringLiteral("ComboBox1")); }
QComboBox* matchMode(QDialog& d) { return d.findChild<QComboBox*>(QStringLiteral("ComboBox2")); }
QCheckBox* ignoreCase(QDialog& d) { return d.findChild<QCheckBox*>(QStringLiteral("CheckBox1")); }
QTreeWidget* tree(QDialog& d) { return d.findChild<QTreeWidget*>(QStringLiteral("TreeView1")); }
QPushButton* button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(QLatin1String(name)); }

// The values of one column of the rows the grid shows, in grid order.
QStringList offered(Tfrm_GGCZ& d, const QString& field) {
    QStringList out;
    // The grid's model rows follow the locate filter, the tree filter and any sort, so mapping
    // each row through RecordRole yields what the user sees, in grid order, not the dataset's full
    // contents.
    QAbstractItemModel* m = grid(d)->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const int rec = m->data(m->index(r, 0), DatasetModel::RecordRole).toInt();
        out << d.DataSet()->recordString(rec, field);
    }
    return out;
}

// Takes a copy and sorts it, for comparisons where row order is not what is checked.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// The titles of the grid's columns as the user sees them.
QStringList gridTitles(QTableView* g) {
    QStringList out;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!g->isColumnHidden(c)) out << g->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

QStringList comboTexts(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

// Grid row of the first offered row whose field equals value, or -1 when none is offered.
int rowWith(Tfrm_GGCZ& d, const QString& field, const QString& value) { return offered(d, field).indexOf(value); }

// Viewport point in the middle of the row's first cell, where the mouse helpers below click.
QPoint rowCentre(QTableView* g, int row) { return g->visualRect(g->model()->index(row, 0)).center(); }

// A double-click as the mouse makes it: a click, then the double-click event.
void doubleClickRow(QTableView* g, int row) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rowCentre(g, row));
    // Both events hit the same point, so the click has already made this row current when the
    // double-click arrives.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, rowCentre(g, row));
}

QTreeWidgetItem* node(QTreeWidget* t, const QString& text) {
    // Exact, recursive match on the node's text, which has the form code:name; the first match
    // wins and null means no such node.
    const auto found = t->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickNode(QTreeWidget* t, QTreeWidgetItem* item) {
    // Ancestors are expanded and the item scrolled into view first, because a collapsed or
    // scrolled-out item has no usable rectangle to click.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    t->scrollToItem(item);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(item).center());
}

// Keys of all eight partners of company 0001, in sorted order, to compare with
// sorted(offered(...)).
const QStringList partners0001 = {QStringLiteral("0001VC01"), QStringLiteral("0001VC02"), QStringLiteral("0001VC03"),
                                  QStringLiteral("0001VC04"), QStringLiteral("0001VC05"), QStringLiteral("0001VC06"),
                                  QStringLiteral("0001VC07"), QStringLiteral("0001VC08")};

}  // namespace

// Drives Tfrm_GGCZ and Tfrm_GGCZ2 against a test server seeded at start-up. Each test prepares a
// reference into a dataset, sets the dialog up, and checks the open dialog from a body that
// ScriptedUi runs when the dialog shows; cleanup() fails a test that left a dialog unanswered.
class TestGGCZ : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void companyAndChainRules_data();
    void companyAndChainRules();
    void callerFilterListAndWarehouses_data();
    void callerFilterListAndWarehouses();
    void titlesAndHiddenColumns();
    void keyAndShortTitlesOnOwnRows();
    void typeTreeFiltersByCodePrefix();
    void typeTreeOfAChainComesFromTheHeadOffice();
    void typeTreeHiddenBySettings();
    void typeTreeOverTheSharedScratchRows();
    void typeTreeFailure();
    void locateFilter_data();
    void locateFilter();
    void locateColumnChoice_data();
    void locateColumnChoice();
    void keysMoveTheLocateColumnAndTheRow();
    void enterInTheLocateBoxChoosesTheRow();
    void multiSelectReturnsValuesInSelectionOrder();
    void selectAllAndInvert();
    void closing_data();
    void closing();
    void presetLocateAnswersFalseAndLocates();
    void errorsWhileOpenOnlySetTheHint();
    void multiLookupTogglesAndAnswersNamesAndCodes();
    void multiLookupEnterTogglesAndConfirms();

private:
    // Prepares a reference into cds and opens a list dialog on it; body runs while it is open.
    void runList(Tfrm_GGCZ& d, ClientDataSet& cds, const QString& ref, const QString& caption, bool multi,
                 const std::function<void()>& body);
    // Replaces the settings file the dialog reads with the given bytes.
    void writeIni(const QByteArray& text);
    // Runs body on the next dialog shown, while it is open.
    void onOpen(const std::function<void()>& body) {
        // ScriptedUi calls this handler for the next dialog it sees, while that dialog is shown;
        // after the body the dialog's result code at that moment is handed back.
        sui->onDialog([body](QDialog* dlg) {
            body();
            return dlg->result();
        });
    }

    // Demo server the data module connects to; it lives for the whole suite.
    std::unique_ptr<TestServer> srv;
    std::unique_ptr<TDMMain> dm;
    // Recreated in init() and released in cleanup(), so each test starts with no recorded message
    // boxes or pending handlers.
    std::unique_ptr<ScriptedUi> sui;
    // Temporary host directory; its path goes into ARAP_HOST_DIR, and writeIni puts the settings
    // under it.
    QTemporaryDir hostDir;
};

void TestGGCZ::initTestCase() {
    QVERIFY(hostDir.isValid());
    // Set before the data module is created, so it sees the temporary directory from the start.
    qputenv("ARAP_HOST_DIR", hostDir.path().toUtf8());
    srv = std::make_unique<TestServer>(true);
    dm = std::make_unique<TDMMain>();
    // The host is set before connecting, so the connection goes to the test server.
    dm->SC_Client->Host = srv->address();
    dm->SC_Client->setConnected(true);
    // A head office "0009" with its own shared master data.
    const char* seed[] = {
        "insert into bd_vctype (pk_vctype, pk_corp, vctypecode, vctypename, fathervctypecode, sealflag) values "
        "('0009VT01','0009','01','总部客户',null,'N'), ('0009VT0105','0009','0105','总部协议','0009VT01','N')",
        "insert into bd_vendorclient (pk_vc, pk_corp, vccode, vcmnecode, vcname, pk_vctype, vcflag, sealflag) values "
        "('0009VC01','0009','0105001','ZBKH','总部客户甲','0009VT0105','C','N')",
        "insert into bd_itemtype (pk_itemtype, pk_corp, itemtypecode, itemtypename, parentitemtype, itemtypelev, sealflag) "
        "values ('0009IT01','0009','01','总部物料类',null,1,'N')",
        "insert into bd_item (pk_item, pk_corp, itemcode, itemmnecode, itemname, itemsp, pk_itemtype, unitcode, sealflag) "
        "values ('0009IM01','0009','900101','ZBWL','总部物料','','0009IT01','01','N')",
        "insert into bd_depttype (pk_depttype, pk_corp, depttypecode, depttypename, fatherdepttypecode, sealflag) values "
        "('0009DT01','0009','01','总部部门类',null,'N')",
        "insert into bd_dept (pk_dept, pk_corp, deptcode, deptmnecode, deptname, pk_depttype, sealflag) values "
        "('0009DP01','0009','91','ZBB','总部办公室','0009DT01','N')",
        "insert into bd_employee (pk_record, pk_corp, code, mnecode, name, pk_employeetype, pk_dept, sex, sealflag) values "
        "('0009EM01','0009','901','ZBY','总部员工',null,'0009DP01','男','N')",
    };
    // Each seed statement runs once through ExecSQL, adding head office 0009 next to the demo
    // companies so the chain rules have a head office to read from.
    for (const char* s : seed) ExecSQL(QString::fromUtf8(s));
}

void TestGGCZ::init() {
    login(Login());
    // A settings file written by an earlier test would change the locate column or hide the tree,
    // so it is removed first.
    QFile::remove(Tfrm_GGCZ::settingsFilePath());
    // Clears any application exception handler a test installed.
    setApplicationExceptionHandler(nullptr);
    sui = std::make_unique<ScriptedUi>();
}

// The server stops while the test log still takes its sessions' last messages.
void TestGGCZ::cleanupTestCase() { srv.reset(); }

void TestGGCZ::cleanup() {
    // Fails the test when a dialog was shown that no handler answered, naming those dialogs.
    QVERIFY2(sui->unansweredDialogs.isEmpty(), qPrintable(sui->unansweredDialogs.join(QLatin1Char(','))));
    sui.reset();
}

void TestGGCZ::writeIni(const QByteArray& text) {
    // The settings file sits in a "file" folder under the host directory, which may not exist yet;
    // QFile closes the file when f leaves scope.
    QDir(hostDir.path()).mkpath(QStringLiteral("file"));
    QFile f(Tfrm_GGCZ::settingsFilePath());
    // Truncate drops any earlier content, so each call fully replaces the settings.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

void TestGGCZ::runList(Tfrm_GGCZ& d, ClientDataSet& cds, const QString& ref, const QString& caption, bool multi,
                       const std::function<void()>& body) {
    // QVERIFY here returns only from runList; on failure the dialog is never shown, while the
    // calling test still records the failure.
    QVERIFY(d.PrepareReference(ref, &cds));
    d.SetupList(&cds, multi, caption);
    // ran proves the dialog really opened; a body that never ran would otherwise let every check
    // inside it go unnoticed.
    bool ran = false;
    onOpen([&] {
        ran = true;
        body();
    });
    ui().execDialog(&d);
    QVERIFY(ran);
}

// ---- which rows a reference offers --------------------------------------------------------

void TestGGCZ::companyAndChainRules_data() {
    // Each row logs in with the given chain, head-office and local settings and compares the
    // sorted keys the reference offers. A chain company with a head-office key reads partners and
    // materials from the head office; without a head key, or outside a chain, it reads its own.
    // Departments come from the head office unless localDept is set, employees unless localEmp is
    // set; consumption items and payment methods stay the company's own.
    QTest::addColumn<QString>("ref");
    QTest::addColumn<bool>("chain");
    QTest::addColumn<QString>("head");
    QTest::addColumn<bool>("localDept");
    QTest::addColumn<bool>("localEmp");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QStringList>("expected");

    const QString h = QStringLiteral("0009");
    const QStringList depts0001 = {"0001DP01", "0001DP02", "0001DP03", "0001DP04", "0001DP05"};
    const QStringList emps0001 = {"0001EM01", "0001EM02", "0001EM03", "0001EM04", "0001EM05"};
    const QStringList items0001 = {"0001IM01", "0001IM02", "0001IM03", "0001IM04", "0001IM05",
                                   "0001IM06", "0001IM07", "0001IM08", "0001IM09"};
    QTest::newRow("partners of a chain from the head office") << "业务伙伴" << true << h << false << false << "pk_vc" << QStringList{"0009VC01"};
    QTest::newRow("partners of a chain without head key") << "业务伙伴" << true << "" << false << false << "pk_vc" << partners0001;
    QTest::newRow("partners outside a chain") << "业务伙伴" << false << h << false << false << "pk_vc" << partners0001;
    // localDept and localEmp are both set here and the materials still come from the head office,
    // so those flags only concern departments and employees.
    QTest::newRow("materials of a chain from the head office") << "物料档案" << true << h << true << true << "pk_item" << QStringList{"0009IM01"};
    QTest::newRow("materials outside a chain") << "物料档案" << false << h << false << false << "pk_item" << items0001;
    QTest::newRow("shared departments from the head office") << "部门档案" << true << h << false << true << "pk_dept" << QStringList{"0009DP01"};
    QTest::newRow("local departments") << "部门档案" << true << h << true << false << "pk_dept" << depts0001;
    // localDept is set but localEmp is not, so employees are shared while departments would be
    // local.
    QTest::newRow("shared employees from the head office") << "员工档案" << true << h << true << false << "pk_record" << QStringList{"0009EM01"};
    QTest::newRow("local employees") << "员工档案" << true << h << false << true << "pk_record" << emps0001;
    QTest::newRow("departments outside a chain") << "部门档案" << false << h << false << false << "pk_dept" << depts0001;
    QTest::newRow("consumption items stay the company's") << "项目档案" << true << h << false << false << "pkcons"
                                                          << QStringList{"0001CS01", "0001CS02", "0001CS03", "0001CS04", "0001CS05",
                                                                         "0001CS06", "0001CS07", "0001CS08", "0001CS09"};
    QTest::newRow("payment methods stay the company's") << "付款方式" << true << h << false << false << "paymentcode"
                                                        << QStringList{"01", "02", "03", "04", "05", "06", "07", "08"};
}

void TestGGCZ::companyAndChainRules() {
    QFETCH(QString, ref);
    QFETCH(bool, chain);
    QFETCH(QString, head);
    QFETCH(bool, localDept);
    QFETCH(bool, localEmp);
    QFETCH(QString, keyField);
    QFETCH(QStringList, expected);
    Login l;
    l.chain = chain;
    l.head = head;
    l.localDept = localDept;
    l.localEmp = localEmp;
    login(l);
    Tfrm_GGCZ d;
    ClientDataSet cds;
    // The caption is the reference name followed by 参照.
    runList(d, cds, ref, ref + QStringLiteral("参照"), false, [&] { QCOMPARE(sorted(offered(d, keyField)), expected); });
}

// Each filter list entry is a reference name, ^, and a condition; only entries whose name matches
// the prepared reference apply, and the first matching one wins. Warehouses without any list
// include sealed ones, while any list, even an empty one or one for another reference, limits them
// to unsealed ones unless it holds its own warehouse entry. An unknown reference gives false and
// no rows.
void TestGGCZ::callerFilterListAndWarehouses_data() {
    QTest::addColumn<QString>("corp");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected");

    const QStringList payFilter = {"业务伙伴^1=0", "付款方式^paymenttype not in (2,6,11)"};
    QTest::newRow("payment entry hides types 2, 6, 11") << "0001" << "付款方式" << true << payFilter << "paymentcode" << true
                                                        << QStringList{"01", "02", "03", "07", "08"};
    QTest::newRow("payment entry in the second company") << "0002" << "付款方式" << true << payFilter << "paymentcode" << true
                                                         << QStringList{"01", "02"};
    QTest::newRow("entries of other references ignored") << "0001" << "付款方式" << true << QStringList{"业务伙伴^1=0", "部门档案^1=0"}
                                                         << "paymentcode" << true
                                                         << QStringList{"01", "02", "03", "04", "05", "06", "07", "08"};
    QTest::newRow("first matching entry wins") << "0001" << "付款方式" << true
                                               << QStringList{"付款方式^paymentcode='01'", "付款方式^paymentcode='02'"}
                                               << "paymentcode" << true << QStringList{"01"};
    QTest::newRow("warehouses without a list: own, sealed too") << "0001" << "仓库档案" << false << QStringList() << "pk_whs" << true
                                                                << QStringList{"0001WH01", "0001WH02", "0001WH03", "0001WH04"};
    QTest::newRow("warehouses with a list: own, unsealed") << "0001" << "仓库档案" << true << QStringList{"付款方式^1=1"} << "pk_whs"
                                                           << true << QStringList{"0001WH01", "0001WH02", "0001WH03"};
    // 仓库档案(O) is prepared like 仓库档案, and an empty list still counts as a list.
    QTest::newRow("warehouses (O) as warehouses") << "0001" << "仓库档案(O)" << true << QStringList() << "pk_whs" << true
                                                  << QStringList{"0001WH01", "0001WH02", "0001WH03"};
    QTest::newRow("warehouse entry replaces the rule") << "0001" << "仓库档案" << true << QStringList{"仓库档案^whscode='03'"}
                                                       << "pk_whs" << true << QStringList{"0001WH03"};
    QTest::newRow("units of the second company") << "0002" << "计量单位" << false << QStringList() << "unitcode" << true
                                                 << QStringList{"01", "02", "03"};
    QTest::newRow("guests") << "0002" << "宾客档案" << false << QStringList() << "guestname1" << true << QStringList{"唐杰"};
    // A company key holding a quote finds no units and raises no error: the quote is matched as
    // part of the value.
    QTest::newRow("a quote in the company key is only a value") << "0'01" << "计量单位" << false << QStringList() << "unitcode"
                                                                << true << QStringList();
    QTest::newRow("unknown reference") << "0001" << "无此参照" << false << QStringList() << "x" << false << QStringList();
}

void TestGGCZ::callerFilterListAndWarehouses() {
    QFETCH(QString, corp);
    QFETCH(QString, ref);
    QFETCH(bool, hasList);
    QFETCH(QStringList, list);
    QFETCH(QString, keyField);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);
    Login l;
    l.corp = corp;
    login(l);
    Tfrm_GGCZ d;
    ClientDataSet cds;
    // A null pointer means no list at all, which is not the same as an empty list.
    QCOMPARE(d.PrepareReference(ref, &cds, hasList ? &list : nullptr), ok);
    QVERIFY(sui->boxes.isEmpty());  // never a message
    // Nothing else to check after a refused reference.
    if (!ok) return;
    d.SetupList(&cds, false, QStringLiteral("参照"));
    onOpen([&] {
        QCOMPARE(sorted(offered(d, keyField)), expected);
    });
    ui().execDialog(&d);
}

void TestGGCZ::titlesAndHiddenColumns() {
    // Partners: titles from the definitions, pk_corp without one, the key column titled "…主键".
    Tfrm_GGCZ d;
    ClientDataSet cds;
    runList(d, cds, QStringLiteral("业务伙伴"), QStringLiteral("业务伙伴参照"), false, [&] {
        // The key and pk_corp columns are hidden, leaving the seven titled ones.
        QCOMPARE(gridTitles(grid(d)), (QStringList{"编码", "助记码", "名称", "分类编码", "分类名称", "联系人", "电话"}));
        // The locate list was filled before the key column was hidden.
        QCOMPARE(comboTexts(locateColumn(d)), (QStringList{"伙伴主键", "编码", "助记码", "名称", "分类编码", "分类名称", "联系人", "电话"}));
        QCOMPARE(d.DataSet()->sortField(), QString());  // rows in the order the statement gave them
        // A click on a title sorts the rows by that column.
        QHeaderView* header = grid(d)->horizontalHeader();
        // Clicks the middle of header section 1, the mnemonic column, as the check below confirms.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
        QCOMPARE(d.DataSet()->sortField(), QStringLiteral("vcmnecode"));
        // After the sort the first mnemonic is DFGL, the smallest of the eight.
        QCOMPARE(offered(d, QStringLiteral("vcmnecode")).first(), QStringLiteral("DFGL"));
    });
    // After the dialog closes the prepared dataset keeps the display width set from the
    // definitions, 24 for the name, and pk_corp stays invisible.
    QCOMPARE(cds.fieldByName(QStringLiteral("vcname"))->displayWidth(), 24);
    QVERIFY(!cds.fieldByName(QStringLiteral("pk_corp"))->isVisible());

    // A built statement: units carry the titles of their column details.
    Tfrm_GGCZ u;
    ClientDataSet units;
    runList(u, units, QStringLiteral("计量单位"), QStringLiteral("计量单位参照"), false,
            [&] { QCOMPARE(gridTitles(grid(u)), (QStringList{"编码", "名称"})); });
    // A definition marked invisible hides its column (bd_item's unit code).
    Tfrm_GGCZ m;
    ClientDataSet items;
    runList(m, items, QStringLiteral("物料档案"), QStringLiteral("物料档案参照"), false,
            [&] { QVERIFY(!gridTitles(grid(m)).contains(QStringLiteral("单位代码"))); });
}

void TestGGCZ::keyAndShortTitlesOnOwnRows() {
    // A caller's own rows: "关键值" columns are hidden too; narrow columns under long titles are
    // widened to six pixels a title byte, wide ones capped at 100.
    ClientDataSet cds;
    cds.defineFields({{QStringLiteral("billkey"), FieldType::Text, 40},
                      {QStringLiteral("code"), FieldType::Text, 40},
                      {QStringLiteral("remark"), FieldType::Text, 200}});
    QVERIFY(cds.createDataSet());
    cds.field(0)->setDisplayLabel(QStringLiteral("单据关键值"));
    // Nine characters at two bytes each give the 18.
    cds.field(1)->setDisplayLabel(QStringLiteral("很长很长的编码标题"));  // 18 bytes
    // A width of 1 is narrow against the title, so the dialog widens it to 6 × 18 = 108 pixels.
    cds.field(1)->setDisplayWidth(1);
    cds.field(2)->setDisplayLabel(QStringLiteral("备注"));
    // A width of 40 ends up capped at 100 pixels.
    cds.field(2)->setDisplayWidth(40);
    // Two rows, keys KA1 and KA2 and codes A1 and A2; remark stays empty.
    for (const char* c : {"A1", "A2"}) {
        QVERIFY(cds.append());
        QVERIFY(cds.setValue(QStringLiteral("billkey"), QStringLiteral("K") + QLatin1String(c)));
        QVERIFY(cds.setValue(QStringLiteral("code"), QLatin1String(c)));
        QVERIFY(cds.post());
    }
    Tfrm_GGCZ d;
    // No PrepareReference: the dialog shows the caller's dataset as it is.
    d.SetupList(&cds, false, QStringLiteral("单据参照"));
    onOpen([&] {
        QTableView* g = grid(d);
        QCOMPARE(gridTitles(g), (QStringList{"很长很长的编码标题", "备注"}));
        QCOMPARE(g->horizontalHeader()->sectionSize(0), 6 * 18);
        QCOMPARE(g->horizontalHeader()->sectionSize(1), 100);
        QCOMPARE(offered(d, QStringLiteral("code")), (QStringList{"A1", "A2"}));
    });
    ui().execDialog(&d);
    QCOMPARE(cds.recordCount(), 2);  // the caller's rows are left alone
    // The key column is hidden in the grid only; the caller's field keeps its visibility.
    QVERIFY(cds.field(0)->isVisible());
}

// ---- the type tree ------------------------------------------------------------------------

void TestGGCZ::typeTreeFiltersByCodePrefix() {
    // SetupWithTree adds a type tree built from the type statement of kind 11001 and filters rows
    // by the given code field.
    Tfrm_GGCZ d;
    ClientDataSet cds;
    QVERIFY(d.PrepareReference(QStringLiteral("业务伙伴"), &cds));
    d.SetupWithTree(&cds, false, QStringLiteral("vctypecode"), 11001, QStringLiteral("业务伙伴参照"));
    onOpen([&] {
        QTreeWidget* t = tree(d);
        QVERIFY(t->isVisible());
        QCOMPARE(t->topLevelItemCount(), 1);
        QTreeWidgetItem* root = t->topLevelItem(0);
        // The root is 0 and the caption in 【】; below it each node reads code:name, nested by code.
        QCOMPARE(root->text(0), QStringLiteral("0:【业务伙伴参照】"));
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("01:客户"));
        QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("0101:协议单位"));
        QCOMPARE(root->child(0)->child(1)->text(0), QStringLiteral("0102:散客挂账"));
        QCOMPARE(root->child(1)->child(1)->text(0), QStringLiteral("0202:酒水饮料"));

        // Images: 3 for a selected node or an opened node with children, else 2; 2 less for flag 0.
        auto image = [](QTreeWidgetItem* i) { return i->data(0, Tfrm_GGCZ::ImageIndexRole).toInt(); };
        QCOMPARE(image(root), 1);
        QCOMPARE(image(root->child(0)), 0);
        clickNode(t, node(t, QStringLiteral("01:客户")));
        QCOMPARE(image(root->child(0)), 1);
        QCOMPARE(image(root->child(1)), 0);
        // Clicking type 01 offers every partner whose vccode starts with 01, 0102001 included.
        QCOMPARE(sorted(offered(d, QStringLiteral("vccode"))), (QStringList{"0101001", "0101002", "0101003", "0102001"}));
        clickNode(t, node(t, QStringLiteral("0101:协议单位")));
        // The narrower type 0101 leaves the three codes that start with 0101.
        QCOMPARE(sorted(offered(d, QStringLiteral("vccode"))), (QStringList{"0101001", "0101002", "0101003"}));
        // The locate filter applies on top of the tree's.
        locateBox(d)->setText(QStringLiteral("df"));
        // df matches the mnemonic DFGL in the default locate column with case ignored, leaving one
        // row.
        QCOMPARE(offered(d, QStringLiteral("vccode")), QStringList{"0101003"});
        locateBox(d)->clear();
        // Clearing the box and clicking the root lifts both filters, so all eight partners are
        // back.
        clickNode(t, root);
        QCOMPARE(sorted(offered(d, QStringLiteral("pk_vc"))), partners0001);
    });
    ui().execDialog(&d);
    // Building and clicking the tree raised no message.
    QVERIFY(sui->boxes.isEmpty());
}

void TestGGCZ::typeTreeOfAChainComesFromTheHeadOffice() {
    Login l;
    l.chain = true;
    l.head = QStringLiteral("0009");
    login(l);
    Tfrm_GGCZ d;
    ClientDataSet cds;
    QVERIFY(d.PrepareReference(QStringLiteral("业务伙伴"), &cds));
    d.SetupWithTree(&cds, false, QStringLiteral("vctypecode"), 11001, QStringLiteral("业务伙伴参照"));
    onOpen([&] {
        QTreeWidget* t = tree(d);
        QTreeWidgetItem* root = t->topLevelItem(0);
        // With a chain login and head key 0009 the tree holds the head office's single type
        // branch, not the company's.
        QCOMPARE(root->childCount(), 1);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("01:总部客户"));
        QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("0105:总部协议"));
        clickNode(t, root->child(0));
        // The partner rows are the head office's too.
        QCOMPARE(offered(d, QStringLiteral("pk_vc")), QStringList{"0009VC01"});
    });
    ui().execDialog(&d);
    QVERIFY(sui->boxes.isEmpty());
}

void TestGGCZ::typeTreeHiddenBySettings() {
    // HtIsShowTypeTree=N under [OPTION] keeps the tree hidden and empty, and the dialog offers
    // every row.
    writeIni("[OPTION]\nHtIsShowTypeTree=N\n");
    Tfrm_GGCZ d;
    ClientDataSet cds;
    QVERIFY(d.PrepareReference(QStringLiteral("部门档案"), &cds));
    d.SetupWithTree(&cds, false, QStringLiteral("depttypecode"), 4, QStringLiteral("部门档案参照"));
    onOpen([&] {
        QVERIFY(!tree(d)->isVisible());
        QCOMPARE(tree(d)->topLevelItemCount(), 0);
        QCOMPARE(offered(d, QStringLiteral("pk_dept")).size(), 5);
    });
    ui().execDialog(&d);
}

void TestGGCZ::typeTreeOverTheSharedScratchRows() {
    // Without a target the rows go into CDS_Public, which the tree's own rows pass through too:
    // the dialog still offers the departments.
    Tfrm_GGCZ d;
    // No dataset is passed, so the rows go into the data module's CDS_Public.
    QVERIFY(d.PrepareReference(QStringLiteral("部门档案")));
    d.SetupWithTree(dm->CDS_Public, false, QStringLiteral("depttypecode"), 4,
                    QStringLiteral("部门档案参照"));
    onOpen([&] {
        QCOMPARE(tree(d)->topLevelItem(0)->childCount(), 2);
        // The tree was built through the same dataset, yet all five departments are still offered.
        QCOMPARE(sorted(offered(d, QStringLiteral("deptname"))), sorted({"中餐厅", "宴会厅", "客房部", "财务部", "采购部"}));
        clickNode(tree(d), node(tree(d), QStringLiteral("0101:餐饮")));
        // Clicking 0101 still filters the shared rows by department type code.
        QCOMPARE(sorted(offered(d, QStringLiteral("deptname"))), sorted({"中餐厅", "宴会厅"}));
    });
    ui().execDialog(&d);
}

void TestGGCZ::typeTreeFailure() {
    // No type statement of kind 99: the tree cannot be built; the rows are still offered.
    Tfrm_GGCZ d;
    ClientDataSet cds;
    QVERIFY(d.PrepareReference(QStringLiteral("计量单位"), &cds));
    d.SetupWithTree(&cds, false, QStringLiteral("unitcode"), 99, QStringLiteral("计量单位参照"));
    // The failure shows its error box during SetupWithTree, before the dialog opens.
    QCOMPARE(sui->boxes.size(), 1);
    QCOMPARE(sui->boxes[0].text, QStringLiteral("树型菜单启动失败！"));
    QCOMPARE(sui->boxes[0].caption, QStringLiteral("错误"));
    QCOMPARE(sui->boxes[0].icon, MsgIcon::Error);
    onOpen([&] {
        QCOMPARE(tree(d)->topLevelItemCount(), 0);
        // The failed tree leaves no nodes and does not filter, so all nine units are offered.
        QCOMPARE(offered(d, QStringLiteral("unitcode")).size(), 9);
    });
    ui().execDialog(&d);
}

// ---- locating -----------------------------------------------------------------------------

void TestGGCZ::locateFilter_data() {
    // Mode picks where the text must match: 0 at the start, 1 at the end, 2 anywhere. anyCase sets
    // the ignore-case box; the rows run over the eight partners by mnemonic or name.
    QTest::addColumn<int>("column");  // index in the locate list: 2 助记码, 3 名称
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("anyCase");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");  // vcmnecode of the rows offered

    QTest::newRow("start, any case") << 2 << 0 << true << "h" << QStringList{"HFSC", "HYKJ"};
    // With exact case a lower-case h matches nothing, since every mnemonic is upper case.
    QTest::newRow("start, exact case, lower") << 2 << 0 << false << "h" << QStringList();
    QTest::newRow("start, exact case, upper") << 2 << 0 << false << "H" << QStringList{"HFSC", "HYKJ"};
    QTest::newRow("end, any case") << 2 << 1 << true << "sc" << QStringList{"HFSC", "LYSC"};
    QTest::newRow("end, exact case") << 2 << 1 << false << "sc" << QStringList();
    QTest::newRow("end is not start") << 2 << 1 << true << "h" << QStringList();
    QTest::newRow("contains, any case") << 2 << 2 << true << "y" << QStringList{"HYKJ", "JZJY", "LYSC", "QQYS", "SLYJ"};
    QTest::newRow("contains, exact case") << 2 << 2 << false << "y" << QStringList();
    QTest::newRow("contains, exact case, upper") << 2 << 2 << false << "Y" << QStringList{"HYKJ", "JZJY", "LYSC", "QQYS", "SLYJ"};
    QTest::newRow("names ending") << 3 << 1 << true << "公司" << QStringList{"HYKJ", "JZJY", "QQYS"};
    // Empty text filters nothing, whatever the mode.
    QTest::newRow("empty text offers all") << 3 << 0 << false << "" << QStringList{"DFGL", "HFSC", "HYKJ", "JZJY", "LYSC", "QQYS", "SLYJ", "WJG"};
}

void TestGGCZ::locateFilter() {
    QFETCH(int, column);
    QFETCH(int, mode);
    QFETCH(bool, anyCase);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    Tfrm_GGCZ d;
    ClientDataSet cds;
    runList(d, cds, QStringLiteral("业务伙伴"), QStringLiteral("业务伙伴参照"), false, [&] {
        // The dialog opens matching by 模糊匹配 with case ignored.
        QCOMPARE(matchMode(d)->currentText(), QStringLiteral("模糊匹配"));
        QVERIFY(ignoreCase(d)->isChecked());
        // Column, mode and case are set before any text, so the filter is built once the text
        // arrives.
        locateColumn(d)->setCurrentIndex(column);
        matchMode(d)->setCurrentIndex(mode);
        ignoreCase(d)->setChecked(anyCase);
        locateBox(d)->insert(text);  // as typed (key clicks know Latin letters only)
        QCOMPARE(sorted(offered(d, QStringLiteral("vcmnecode"))), expected);
    });
    // After closing every row is back (the locate filter belongs to the open dialog).
    QCOMPARE(d.DataSet()->recordCount(), 8);
}

void TestGGCZ::locateColumnChoice_data() {
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("expected");

    // With no settings file the locate column starts at the mnemonic.
    QTest::newRow("no settings: mnemonic") << "业务伙伴" << "业务伙伴参照" << QByteArray() << "助记码";
    // The preference key is the operator's code followed by CB_GGCZ under [option]; the value
    // names a column by a generic title.
    QTest::newRow("code") << "业务伙伴" << "业务伙伴参照" << QByteArray("[option]\ndemoCB_GGCZ=编码\n") << "编码";
    // Section and key names match in any case.
    QTest::newRow("name, keys in other case") << "业务伙伴" << "业务伙伴参照" << QByteArray("[Option]\nDEMOcb_ggcz=名称\n") << "名称";
    QTest::newRow("written in the host's code page") << "业务伙伴" << "业务伙伴参照"
                                                     << arap::host::toGbk(QStringLiteral("[option]\ndemoCB_GGCZ=名称\n")) << "名称";
    // Generic titles map to the reference's own ones: 名称 becomes 姓名 for employees, 编码 becomes 物料编码
    // for materials, and 类别 becomes 分类编码 for partners.
    QTest::newRow("name of a person") << "员工档案" << "员工档案参照" << QByteArray("[option]\ndemoCB_GGCZ=名称\n") << "姓名";
    QTest::newRow("kind") << "业务伙伴" << "业务伙伴参照" << QByteArray("[option]\ndemoCB_GGCZ=类别\n") << "分类编码";
    QTest::newRow("material code") << "物料档案" << "物料档案参照" << QByteArray("[option]\ndemoCB_GGCZ=编码\n") << "物料编码";
    // A key for another operator code is ignored, so the default applies.
    QTest::newRow("another operator's preference") << "业务伙伴" << "业务伙伴参照" << QByteArray("[option]\nlihongCB_GGCZ=名称\n") << "助记码";
    // A preference naming no column falls back to the third entry, which for partners is 助记码.
    QTest::newRow("unknown preference: third entry") << "业务伙伴" << "业务伙伴参照" << QByteArray("[option]\ndemoCB_GGCZ=电话号\n") << "助记码";
    QTest::newRow("operators start at the first entry") << "操作员" << "操作员参照" << QByteArray("[option]\ndemoCB_GGCZ=电话号\n") << "编码";
    // With no settings payment methods start at their last entry, 名称.
    QTest::newRow("short list: last entry") << "付款方式" << "付款方式参照" << QByteArray() << "名称";
}

void TestGGCZ::locateColumnChoice() {
    QFETCH(QString, ref);
    QFETCH(QString, caption);
    QFETCH(QByteArray, ini);
    QFETCH(QString, expected);
    // init() already removed the settings file, so rows without ini text run with none.
    if (!ini.isEmpty()) writeIni(ini);
    Tfrm_GGCZ d;
    ClientDataSet cds;
    runList(d, cds, ref, caption, false, [&] { QCOMPARE(locateColumn(d)->currentText(), expected); });
}

void TestGGCZ::keysMoveTheLocateColumnAndTheRow() {
    Tfrm_GGCZ d;
    ClientDataSet cds;
    runList(d, cds, QStringLiteral("业务伙伴"), QStringLiteral("业务伙伴参照"), false, [&] {
        QComboBox* col = locateColumn(d);
        QLineEdit* box = locateBox(d);
        // Index 2 is the mnemonic, the default for partners.
        QCOMPARE(col->currentIndex(), 2);
        // F11 moves the locate column one entry back; index 0, the hidden key column, is never
        // reached.
        QTest::keyClick(box, Qt::Key_F11);
        QCOMPARE(col->currentIndex(), 1);
        QTest::keyClick(box, Qt::Key_F11);  // never below the second entry
        QCOMPARE(col->currentIndex(), 1);
        // The grid handles F11 like the locate box.
        QTest::keyClick(grid(d), Qt::Key_F11);
        QCOMPARE(col->currentIndex(), 1);
        // Searching now goes by code.
        matchMode(d)->setCurrentIndex(0);
        // With start matching on the code column, 0102 leaves one partner.
        QTest::keyClicks(box, QStringLiteral("0102"));
        QCOMPARE(offered(d, QStringLiteral("vcname")), QStringList{"王建国"});
        box->clear();
        // Ten presses of F12 overshoot the eight entries and stop at the last one.
        for (int i = 0; i < 10; ++i) QTest::keyClick(box, Qt::Key_F12);
        QCOMPARE(col->currentIndex(), col->count() - 1);
        QCOMPARE(col->currentText(), QStringLiteral("电话"));

        // Up and Down in the locate box move the grid's current row.
        ClientDataSet* ds = d.DataSet();
        QVERIFY(ds->first());
        // Down and Up move the dataset's row and the grid's current row together.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(ds->row(), 2);
        QCOMPARE(grid(d)->currentIndex().row(), 2);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(ds->row(), 1);
        QCOMPARE(grid(d)->currentIndex().row(), 1);
        QVERIFY(d.isVisible());  // none of these keys closed the dialog
    });
}

void TestGGCZ::enterInTheLocateBoxChoosesTheRow() {
    Tfrm_GGCZ d;
    ClientDataSet cds;
    runList(d, cds, QStringLiteral("业务伙伴"), QStringLiteral("业务伙伴参照"), false, [&] {
        QTest::keyClicks(locateBox(d), QStringLiteral("dfg"));
        QTest::keyClick(locateBox(d), Qt::Key_Return);
    });
    // Return in the locate box confirms the current row, the one partner left by dfg.
    QVERIFY(d.Confirmed);
    QVERIFY(!d.Cancelled);
    QCOMPARE(d.SelectedValue(QStringLiteral("pk_vc")), QStringLiteral("0001VC03"));
    QCOMPARE(d.SelectedValue(QStringLiteral("vcname")), QStringLiteral("东方国际旅行社"));
    // A field name the dataset lacks gives an empty string.
    QCOMPARE(d.SelectedValue(QStringLiteral(" ")), QString());
}

// ---- choosing -----------------------------------------------------------------------------

void TestGGCZ::multiSelectReturnsValuesInSelectionOrder() {
    Tfrm_GGCZ d;
    ClientDataSet cds;
    runList(d, cds, QStringLiteral("业务伙伴"), QStringLiteral("业务伙伴参照"), true, [&] {
        QVERIFY(button(d, "btnSelectAll")->isVisible());
        QVERIFY(button(d, "btnInvert")->isVisible());
        QTableView* g = grid(d);
        // Rows are looked up in grid order, so the clicks land on the intended partners whatever
        // order the grid uses.
        const int a = rowWith(d, QStringLiteral("vccode"), QStringLiteral("0201002"));
        const int b = rowWith(d, QStringLiteral("vccode"), QStringLiteral("0101001"));
        // Control-clicks add rows to the selection one at a time.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(g, a));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(g, b));
        QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    });
    QVERIFY(!d.Cancelled);
    // The values come back comma-joined in the order the rows were clicked, not in grid order.
    QCOMPARE(d.SelectedValue(QStringLiteral("vccode")), QStringLiteral("0201002,0101001"));
    QCOMPARE(d.SelectedValue(QStringLiteral("vcname")), QStringLiteral("海丰水产批发行,华远科技有限公司"));

    // Single selection hands back the current row alone.
    Tfrm_GGCZ s;
    ClientDataSet one;
    runList(s, one, QStringLiteral("业务伙伴"), QStringLiteral("业务伙伴参照"), false, [&] {
        // Single mode hides the select-all button.
        QVERIFY(!button(s, "btnSelectAll")->isVisible());
        QTableView* g = grid(s);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rowCentre(g, rowWith(s, QStringLiteral("vccode"), QStringLiteral("0202001"))));
        QTest::mouseClick(button(s, "btnOK"), Qt::LeftButton);
    });
    QCOMPARE(s.SelectedValue(QStringLiteral("vccode")), QStringLiteral("0202001"));
}

void TestGGCZ::selectAllAndInvert() {
    Tfrm_GGCZ d;
    ClientDataSet cds;
    runList(d, cds, QStringLiteral("业务伙伴"), QStringLiteral("业务伙伴参照"), true, [&] {
        QTableView* g = grid(d);
        // Select all marks all eight rows; SelectedValue reads the selection while the dialog is
        // still open.
        QTest::mouseClick(button(d, "btnSelectAll"), Qt::LeftButton);
        QCOMPARE(g->selectionModel()->selectedRows().size(), 8);
        QCOMPARE(d.SelectedValue(QStringLiteral("pk_vc")).split(QLatin1Char(',')).size(), 8);
        // Invert of a full selection leaves none; after one control-click, invert leaves the other
        // seven.
        QTest::mouseClick(button(d, "btnInvert"), Qt::LeftButton);
        QCOMPARE(g->selectionModel()->selectedRows().size(), 0);
        const int r = rowWith(d, QStringLiteral("pk_vc"), QStringLiteral("0001VC04"));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(g, r));
        QTest::mouseClick(button(d, "btnInvert"), Qt::LeftButton);
        QCOMPARE(g->selectionModel()->selectedRows().size(), 7);
        QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    });
    const QStringList chosen = d.SelectedValue(QStringLiteral("pk_vc")).split(QLatin1Char(','));
    QCOMPARE(chosen.size(), 7);
    QVERIFY(!chosen.contains(QStringLiteral("0001VC04")));
}

// Confirm sets Confirmed; an empty list, from the filter or from locating, also sets Cancelled.
// Exit and Escape leave Confirmed false and set Cancelled.
void TestGGCZ::closing_data() {
    QTest::addColumn<QString>("filter");  // the caller's condition on payment methods
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("confirm an empty list") << "1=0" << "" << "确定" << true << true;
    QTest::newRow("confirm a list emptied by locating") << "1=1" << "zzz" << "确定" << true << true;
    QTest::newRow("confirm a row") << "1=1" << "" << "确定" << true << false;
    QTest::newRow("enter in the grid") << "1=1" << "" << "grid-enter" << true << false;
    QTest::newRow("double-click") << "1=1" << "" << "double-click" << true << false;
    QTest::newRow("exit") << "1=1" << "" << "退出" << false << true;
    QTest::newRow("escape") << "1=1" << "" << "escape" << false << true;
}

void TestGGCZ::closing() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(bool, confirmed);
    QFETCH(bool, cancelled);
    Tfrm_GGCZ d;
    ClientDataSet cds;
    // One filter entry for payment methods with the row's condition.
    const QStringList list{QStringLiteral("付款方式^") + filter};
    QVERIFY(d.PrepareReference(QStringLiteral("付款方式"), &cds, list));
    d.SetupList(&cds, false, QStringLiteral("付款方式参照"));
    onOpen([&] {
        QTableView* g = grid(d);
        if (!typed.isEmpty()) QTest::keyClicks(locateBox(d), typed);
        if (how == QStringLiteral("确定"))
            QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
        else if (how == QStringLiteral("退出"))
            QTest::mouseClick(button(d, "btnExit"), Qt::LeftButton);
        else if (how == QLatin1String("grid-enter"))
            QTest::keyClick(g, Qt::Key_Return);
        else if (how == QLatin1String("double-click"))
            doubleClickRow(g, 1);
        else
            QTest::keyClick(&d, Qt::Key_Escape);
        // Every way of closing must have closed the dialog before the body returns.
        QVERIFY(!d.isVisible());
    });
    ui().execDialog(&d);
    QCOMPARE(d.Confirmed, confirmed);
    QCOMPARE(d.Cancelled, cancelled);
}

void TestGGCZ::presetLocateAnswersFalseAndLocates() {
    Tfrm_GGCZ d;
    ClientDataSet cds;
    QVERIFY(d.PrepareReference(QStringLiteral("物料档案"), &cds));
    d.SetupWithTree(&cds, false, QStringLiteral("itemtypecode"), 11000, QStringLiteral("物料档案参照"));
    // PresetLocate answers false but still moves to the matching row before the dialog opens, so
    // SelectedValue already reads that row.
    QVERIFY(!d.PresetLocate(QStringLiteral("itemname"), QStringLiteral("五粮液"), 0));
    QCOMPARE(d.SelectedValue(QStringLiteral("itemcode")), QStringLiteral("020101"));
    onOpen([&] {
        QCOMPARE(locateColumn(d)->currentText(), QStringLiteral("物料名称"));
        QCOMPARE(matchMode(d)->currentText(), QStringLiteral("模糊匹配"));
        // The preset sets the locate column and mode but does not filter: all nine materials are
        // offered.
        QCOMPARE(offered(d, QStringLiteral("itemcode")).size(), 9);
    });
    ui().execDialog(&d);
    // The body closes nothing, so the dialog ends cancelled.
    QVERIFY(d.Cancelled);
}

void TestGGCZ::errorsWhileOpenOnlySetTheHint() {
    QStringList seen;
    // Records whatever reaches the application exception handler.
    setApplicationExceptionHandler([&](const std::exception& e) { seen << QString::fromUtf8(e.what()); });
    Tfrm_GGCZ d;
    ClientDataSet cds;
    runList(d, cds, QStringLiteral("计量单位"), QStringLiteral("计量单位参照"), false, [&] {
        // An error raised through guarded() while the dialog is open becomes the locate box's
        // tooltip and reaches neither the handler nor a message box.
        guarded([] { throw AppError(QStringLiteral("inside")); });
        QCOMPARE(locateBox(d)->toolTip(), QStringLiteral("定位失败"));
        // The next keystroke clears the hint.
        QTest::keyClicks(locateBox(d), QStringLiteral("x"));
        QCOMPARE(locateBox(d)->toolTip(), QString());
    });
    QVERIFY(seen.isEmpty());
    QVERIFY(sui->boxes.isEmpty());
    // Once the dialog closes, guarded() reports to the handler installed here again.
    guarded([] { throw AppError(QStringLiteral("after")); });  // the earlier handler is back
    QCOMPARE(seen, QStringList{"after"});
    // Removes the handler so the rest of the run goes without it.
    setApplicationExceptionHandler(nullptr);
}

// ---- the multi-select lookup --------------------------------------------------------------

void TestGGCZ::multiLookupTogglesAndAnswersNamesAndCodes() {
    // Tfrm_GGCZ2 keeps a chosen list: each double-click adds the row or, the second time, takes it
    // out again, without closing the dialog.
    Tfrm_GGCZ2 d;
    ClientDataSet cds;
    QVERIFY(d.PrepareReference(QStringLiteral("部门档案"), &cds));
    d.SetupWithTree(&cds, false, QStringLiteral("depttypecode"), 4, QStringLiteral("部门档案参照"));
    onOpen([&] {
        QTableView* g = grid(d);
        auto dbl = [&](const char* name) {
            doubleClickRow(g, rowWith(d, QStringLiteral("deptname"), QString::fromUtf8(name)));
        };
        // Edit2 shows the chosen names, each followed by 、, and cannot be edited.
        QLineEdit* chosen = d.findChild<QLineEdit*>(QStringLiteral("Edit2"));
        QVERIFY(chosen && chosen->isReadOnly());
        dbl("中餐厅");
        dbl("宴会厅");
        QCOMPARE(chosen->text(), QStringLiteral("中餐厅、宴会厅、"));
        // ConditionCodes holds each chosen code quoted and followed by a comma.
        QCOMPARE(d.ConditionCodes(), QStringLiteral("'01','02',"));
        dbl("中餐厅");  // the second time takes it out again
        dbl("客房部");
        dbl("财务部");
        QCOMPARE(chosen->text(), QStringLiteral("宴会厅、客房部、财务部、"));
        QCOMPARE(d.ConditionCodes(), QStringLiteral("'02','03','04',"));
        QVERIFY(d.isVisible());
        QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    });
    ui().execDialog(&d);
    // On confirm ChosenNames and ChosenCodes drop the trailing separator, and the codes come
    // unquoted.
    QVERIFY(d.Chosen());
    QCOMPARE(d.ChosenNames(), QStringLiteral("宴会厅、客房部、财务部"));
    QCOMPARE(d.ChosenCodes(), QStringLiteral("02,03,04"));
}

void TestGGCZ::multiLookupEnterTogglesAndConfirms() {
    Tfrm_GGCZ2 d;
    ClientDataSet cds;
    // An empty list still applies the warehouse rule for a given list.
    QVERIFY(d.PrepareReference(QStringLiteral("仓库档案"), &cds, QStringList()));
    d.SetupWithTree(&cds, false, QStringLiteral("whstypecode"), 12000, QStringLiteral("仓库档案参照"));
    onOpen([&] {
        QTest::keyClicks(locateBox(d), QStringLiteral("jsk"));
        // Return in the locate box toggles the one row jsk leaves, 酒水库, and confirms.
        QTest::keyClick(locateBox(d), Qt::Key_Return);
    });
    ui().execDialog(&d);
    QVERIFY(d.Chosen());
    QCOMPARE(d.ChosenNames(), QStringLiteral("酒水库"));
    QCOMPARE(d.ChosenCodes(), QStringLiteral("03"));

    // Nothing to choose from: not chosen.
    Tfrm_GGCZ2 e;
    ClientDataSet none;
    // The condition 1=0 leaves no warehouses.
    QVERIFY(e.PrepareReference(QStringLiteral("仓库档案"), &none, QStringList{"仓库档案^1=0"}));
    e.SetupList(&none, false, QStringLiteral("仓库档案参照"));
    onOpen([&] {
        QTest::mouseClick(button(e, "btnOK"), Qt::LeftButton);
    });
    ui().execDialog(&e);
    // Confirming an empty choice does not count as chosen, and the names stay empty.
    QVERIFY(!e.Chosen());
    QCOMPARE(e.ChosenNames(), QString());
}

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TestGGCZ)
#include "tst_ggcz.moc"
