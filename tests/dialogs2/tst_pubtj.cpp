// The condition builder: its starting rows, the in-place editors writing into the grid, value lists
// from the company database, the like and number checks, the double-click lookups, and the
// composition of rows into a where-text that the server runs.

#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/u_pubtj.h"
#include "core/SqlText.h"
#include "support/ScriptedUi.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// Message text the tests expect, compared verbatim, in the information box that appears when a
// numeric field is left with the like operator in its row.
const QString kNumericLike = QStringLiteral("该字段不能使用 like 连接字符串进行查询！");
// Message expected when a numeric field's value editor is left holding text that is not a number,
// such as abc, an empty text, 1;drop or 12,5.
const QString kNotANumber = QStringLiteral("该字段值应该是数字，请检查！");

// The captions the receipt window offers, with one numeric caption of the builder added.
QStringList offeredFields() {
    // runBuilder clears ComboBox1 and reloads it from this list, so every test starts with these
    // captions. Tests that need other captions, such as lookups and valueLists, add them inside
    // their body.
    return {QStringLiteral("单据号"),   QStringLiteral("员工名称"), QStringLiteral("付款方式"),
            QStringLiteral("业务伙伴"), QStringLiteral("部门名称"), QStringLiteral("制单人"),
            QStringLiteral("审核人"),   QStringLiteral("票据号"),   QStringLiteral("收款金额"),
            QStringLiteral("备注"),     QStringLiteral("价税合计"), QStringLiteral("是否审核"),
            QStringLiteral("红蓝标志"), QStringLiteral("仓库名称"),
            QStringLiteral("税额"),     QStringLiteral("税率%"),   QStringLiteral("付款金额")};
}

// The receipt window's list columns and field expressions.
ConditionFields receiptFields() {
    // ComposeCondition turns a caption into a column through columns. It then replaces that column
    // with its entry in expressions, or else puts defaultPrefix in front. For example, 备注 becomes
    // NOTE and then a.NOTE, while 业务伙伴 becomes VCNAME and then [业务伙伴].VCNAME.
    ConditionFields f;
    // Only these six captions have a column. A row on any other caption, such as 价税合计, is left out
    // of the composed text.
    f.columns = {{QStringLiteral("单据号"), QStringLiteral("RECPCODE")},  {QStringLiteral("业务伙伴"), QStringLiteral("VCNAME")},
                 {QStringLiteral("部门名称"), QStringLiteral("DEPTNAME")}, {QStringLiteral("员工名称"), QStringLiteral("NAME")},
                 {QStringLiteral("收款金额"), QStringLiteral("MNY")},      {QStringLiteral("备注"), QStringLiteral("NOTE")}};
    f.expressions = {{QStringLiteral("VCNAME"), QStringLiteral("[业务伙伴].VCNAME")},
                     {QStringLiteral("DEPTNAME"), QStringLiteral("[部门档案].DEPTNAME")},
                     {QStringLiteral("NAME"), QStringLiteral("[员工档案].NAME")}};
    f.defaultPrefix = QStringLiteral("a.");
    // Listed in its prefixed form. As the composition cases show, rows on 收款金额 (a.MNY) come out
    // unquoted and must hold a number.
    f.numericExpressions = {QStringLiteral("a.MNY")};
    return f;
}

// Arguments come in a different order from the fields of ConditionRow: the brackets come last
// here, but they sit around field, operator and value in the struct. Connectors are padded to four
// characters ("AND ", "OR  "), which matches what the dialog's connector chooser offers.
ConditionRow row(const char* field, const char* op, const char* value, const char* connector = "AND ",
                 const char* open = "", const char* close = "") {
    return {QString::fromUtf8(open),  QString::fromUtf8(field),     QString::fromUtf8(op),
            QString::fromUtf8(value), QString::fromUtf8(close), QString::fromUtf8(connector)};
}

}  // namespace

// QTest::addColumn and QFETCH can only carry types known to the meta-type system, so both the row
// and the vector of rows are declared here.
Q_DECLARE_METATYPE(arap::client::ConditionRow)
Q_DECLARE_METATYPE(QVector<arap::client::ConditionRow>)

class TestPubtj : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void composition_data();
    void composition();
    void compositionRefusals_data();
    void compositionRefusals();

    void openingRows();
    void restoringKeepsTheRows();
    void editorsWriteIntoTheCurrentRow();
    void bracketsToggle();
    void valueLists_data();
    void valueLists();
    void likeWrapsTheValue_data();
    void likeWrapsTheValue();
    void numericFieldRefusesLike();
    void numericFieldRefusesANonNumber();
    void leavingByFocus();
    void enterInTheValueEditor();
    void okWaitsForAnAcceptableValue();
    void lookups_data();
    void lookups();
    void defaultLookupOpensTheReferenceDialog();
    void quoteStaysInsideItsLiteral_data();
    void quoteStaysInsideItsLiteral();

private:
    // Runs the builder modally through the seam with the body as the user's actions.
    int runBuilder(const std::function<void(Tw_pubtj&)>& body);

    // The server must outlive the data module. cleanupTestCase resets dm before srv for that
    // reason.
    std::unique_ptr<TestServer> srv;
    std::unique_ptr<TDMMain> dm;
    std::unique_ptr<ScriptedUi> script;
    // Kept after runBuilder returns, so a test can read result(), Cells, Rows or Compose after the
    // modal run. cleanup destroys it.
    std::unique_ptr<Tw_pubtj> dlg;
};

void TestPubtj::initTestCase() {
    // Started before the data module so that its address can be given to the client connection.
    srv = std::make_unique<TestServer>(true);
    dm = std::make_unique<TDMMain>();
    dm->SC_Client->Host = srv->address();
    dm->SC_Client->setConnected(true);
    // The company key filters the database value lists and the bd_dept query in
    // quoteStaysInsideItsLiteral to this company's rows.
    sysInfo().CorpKey = QStringLiteral("0001");
    sysInfo().UserCode = QStringLiteral("demo");
    // Adds two departments to the company. One name holds apostrophes, written doubled inside the
    // SQL literal. The other is just O, so the quote tests can show that a value whose quote
    // closes right after O matches neither row.
    ExecSQL(QStringLiteral("insert into bd_dept (pk_dept, pk_corp, deptcode, deptname, sealflag) values "
                           "('0001DP90','0001','90','O''Brien''s 厅','N'), ('0001DP91','0001','91','O','N')"));
}

void TestPubtj::cleanupTestCase() {
    // dm is reset first because it was connected to srv's address.
    dm.reset();
    srv.reset();
}

// A fresh scripted UI for each test, so recorded boxes, handlers and unanswered dialogs never
// carry over from one test to the next.
void TestPubtj::init() { script = std::make_unique<ScriptedUi>(); }

void TestPubtj::cleanup() {
    // The dialog goes before the script that answered its runs.
    dlg.reset();
    script.reset();
}

int TestPubtj::runBuilder(const std::function<void(Tw_pubtj&)>& body) {
    // Each call makes a new dialog and replaces the one before. In enterInTheValueEditor, each of
    // the three checks after a run therefore reads that run's dialog.
    dlg = std::make_unique<Tw_pubtj>();
    dlg->ComboBox1->clear();
    dlg->ComboBox3->clearEditText();
    dlg->ComboBox1->addItems(offeredFields());
    // The handler captures body by reference. It runs inside execDialog, before runBuilder
    // returns. It hands back d->result(), so a body that never presses OK or Cancel yields
    // whatever result the dialog holds, which these tests expect to be Rejected.
    script->onDialog([&](QDialog* d) {
        body(*static_cast<Tw_pubtj*>(d));
        return d->result();
    });
    return ui().execDialog(dlg.get());
}

// Chooses field, operator and value of a row the way the user does, leaving each editor.
static void fillRow(Tw_pubtj& d, int r, const QString& field, const QString& op, const QString& value) {
    // Each editor is opened by making its cell current; setCurrentCell takes row first and column
    // second. The Exit calls stand in for the user leaving each editor. Their return values are
    // ignored here, so a refused value leaves that editor open.
    d.StringGrid1->setCurrentCell(r, 1);
    d.ComboBox1->setCurrentText(field);
    // Leaving the field chooser is what reloads the value list for the chosen caption, as
    // valueLists shows.
    d.ComboBox1Exit();
    d.StringGrid1->setCurrentCell(r, 2);
    d.ComboBox2->setCurrentText(op);
    d.ComboBox2Exit();
    d.StringGrid1->setCurrentCell(r, 3);
    d.ComboBox3->setEditText(value);
    // For a like operator, leaving the value editor is where the % wrapping happens (see
    // likeWrapsTheValue).
    d.ComboBox3Exit();
}

// ---- composition ----------------------------------------------------------------------------

void TestPubtj::composition_data() {
    QTest::addColumn<QVector<ConditionRow>>("rows");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("description");

    // Both rows are dropped: the first has no field and the second has an empty connector. With
    // nothing left, the where text is a single blank and the description is a null string.
    QTest::newRow("no usable row leaves one blank")
        << QVector<ConditionRow>{row("", "=", ""), row("备注", "=", "x", "")} << QStringLiteral(" ") << QString();
    QTest::newRow("empty connector ignored")
        << QVector<ConditionRow>{row("业务伙伴", "=", "市旅游局", ""), row("备注", "=", "a")}
        << QStringLiteral(" AND a.NOTE = 'a' ") << QStringLiteral("备注 = a ");
    // Each row's connector joins it to the next row, and the last row's connector is dropped. The
    // whole text starts with " AND ". So the first row's AND links to R5001, and the trailing OR
    // never appears.
    QTest::newRow("expression map, prefix and like")
        << QVector<ConditionRow>{row("业务伙伴", "like", "%旅%"), row("单据号", "=", "R5001", "OR  ")}
        << QStringLiteral(" AND [业务伙伴].VCNAME like '%旅%' AND a.RECPCODE = 'R5001' ")
        << QStringLiteral("业务伙伴 like %旅% AND 单据号 = R5001 ");
    // With the is operator the value is written bare, without quotes.
    QTest::newRow("is null unquoted")
        << QVector<ConditionRow>{row("备注", "is", "null")} << QStringLiteral(" AND a.NOTE is null ")
        << QStringLiteral("备注 is null ");
    QTest::newRow("is not null unquoted")
        << QVector<ConditionRow>{row("部门名称", "is", "not null")} << QStringLiteral(" AND [部门档案].DEPTNAME is not null ")
        << QStringLiteral("部门名称 is not null ");
    // A numeric value is trimmed and written as a number, so " 100.50 " becomes 100.5. The
    // description keeps the raw padded text.
    QTest::newRow("numeric expression unquoted")
        << QVector<ConditionRow>{row("收款金额", ">=", " 100.50 ")} << QStringLiteral(" AND a.MNY >= 100.5 ")
        << QStringLiteral("收款金额 >=  100.50  ");
    QTest::newRow("negative amount")
        << QVector<ConditionRow>{row("收款金额", "<", "-5")} << QStringLiteral(" AND a.MNY < -5 ")
        << QStringLiteral("收款金额 < -5 ");
    // Brackets are placed around the row's text. The first row's "OR  " is kept with its padding,
    // and the closing bracket follows the blank after 'b'.
    QTest::newRow("brackets and OR")
        << QVector<ConditionRow>{row("备注", "=", "a", "OR  ", "("), row("备注", "=", "b", "AND ", "", ")")}
        << QStringLiteral(" AND (a.NOTE = 'a' OR  a.NOTE = 'b' )") << QStringLiteral("(备注 = a OR  备注 = b )");
    // Only the where text doubles the quote. The description shows the value as typed.
    QTest::newRow("quote doubled in a text")
        << QVector<ConditionRow>{row("备注", "=", "it's")} << QStringLiteral(" AND a.NOTE = 'it''s' ")
        << QStringLiteral("备注 = it's ");
    // The row on 价税合计 vanishes together with its connector, so only one " AND " starts the text.
    QTest::newRow("caption without a column skipped")
        << QVector<ConditionRow>{row("价税合计", "=", "1"), row("备注", "<>", "z")} << QStringLiteral(" AND a.NOTE <> 'z' ")
        << QStringLiteral("备注 <> z ");
}

void TestPubtj::composition() {
    QFETCH(QVector<ConditionRow>, rows);
    QFETCH(QString, where);
    QFETCH(QString, description);
    const ComposedCondition c = ComposeCondition(rows, receiptFields());
    QCOMPARE(c.where, where);
    QCOMPARE(c.description, description);
}

void TestPubtj::compositionRefusals_data() {
    QTest::addColumn<ConditionRow>("bad");
    QTest::newRow("text as amount") << row("收款金额", "=", "abc");
    // A numeric value must be a whole number by itself; a number followed by more text is refused.
    QTest::newRow("statement after amount") << row("收款金额", "=", "1;delete from bd_dept");
    QTest::newRow("empty amount") << row("收款金额", ">", "");
    QTest::newRow("like on amount") << row("收款金额", "like", "%1%");
    // With is, only null and not null are taken as values.
    QTest::newRow("is with a condition") << row("备注", "is", "null or 1=1");
    QTest::newRow("unknown operator") << row("备注", "= 'x' or 'a' =", "a");
    // Bracket and connector cells are also checked against their fixed texts, not only the
    // operator.
    QTest::newRow("bracket text") << row("备注", "=", "a", "AND ", "(select");
    QTest::newRow("connector text") << row("备注", "=", "a", "; --");
}

void TestPubtj::compositionRefusals() {
    QFETCH(ConditionRow, bad);
    // Each bad row follows a valid one, so a good first row does not spare the composition from
    // the ConditionError.
    QVERIFY_THROWS_EXCEPTION(ConditionError, ComposeCondition({row("备注", "=", "ok"), bad}, receiptFields()));
}

// ---- the dialog ------------------------------------------------------------------------------

void TestPubtj::openingRows() {
    runBuilder([](Tw_pubtj& d) {
        // Rows typed in before showing are reset at show.
        QCOMPARE(d.windowTitle(), QStringLiteral("条件"));
        const QStringList titles{QStringLiteral("左括号"), QStringLiteral("条件"), QStringLiteral("运算符"),
                                 QStringLiteral("查询值"), QStringLiteral("右括号"), QStringLiteral("连接方式")};
        // Cells takes the column first and the row second, the reverse of
        // QTableWidget::setCurrentCell. Row 0 holds the titles.
        for (int c = 0; c < 6; ++c) QCOMPARE(d.Cells(c, 0), titles[c]);
        // Only row 1 starts with a field, 单据号 with like. This is why typing straight into the
        // value editor builds a like on that field.
        for (int r = 1; r < 8; ++r) {
            QCOMPARE(d.Cells(0, r), QString());
            QCOMPARE(d.Cells(1, r), r == 1 ? QStringLiteral("单据号") : QString());
            QCOMPARE(d.Cells(2, r), r == 1 ? QStringLiteral("like") : QStringLiteral("="));
            QCOMPARE(d.Cells(3, r), QString());
            QCOMPARE(d.Cells(4, r), QString());
            QCOMPARE(d.Cells(5, r), QStringLiteral("AND "));
        }
        // The value editor is the one open at show. leavingByFocus and enterInTheValueEditor can
        // therefore type without choosing a cell, and their text lands in row 1.
        QVERIFY(d.ComboBox3->isVisible());
        QCOMPARE(d.ComboBox3->currentText(), QString());
        QVERIFY(!d.ComboBox1->isVisible());
        QVERIFY(!d.ComboBox2->isVisible());
        QVERIFY(!d.ComboBox4->isVisible());
        QCOMPARE(d.StringGrid1->rowCount(), 8);
        QCOMPARE(d.StringGrid1->columnCount(), 6);
        QCOMPARE(d.ComboBox2->count(), 8);
        QCOMPARE(d.ComboBox4->itemText(1), QStringLiteral("OR  "));
        // Not editable, so a connector can only be one of the listed padded texts.
        QVERIFY(!d.ComboBox4->isEditable());
        d.BitBtn2->click();
    });
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
}

void TestPubtj::restoringKeepsTheRows() {
    runBuilder([](Tw_pubtj& d) {
        fillRow(d, 1, QStringLiteral("业务伙伴"), QStringLiteral("="), QStringLiteral("海丰水产"));
        QCOMPARE(d.Cells(3, 1), QStringLiteral("海丰水产"));
        // Minimised and restored: shown again by the window system, the user's rows stay.
        d.setWindowState(Qt::WindowMinimized);
        d.setWindowState(Qt::WindowNoState);
        QCOMPARE(d.Cells(1, 1), QStringLiteral("业务伙伴"));
        QCOMPARE(d.Cells(3, 1), QStringLiteral("海丰水产"));
        d.BitBtn2->click();
    });
}

void TestPubtj::editorsWriteIntoTheCurrentRow() {
    runBuilder([](Tw_pubtj& d) {
        // Column 5 opens the connector chooser, loaded with the cell's current text.
        d.StringGrid1->setCurrentCell(3, 5);
        QVERIFY(d.ComboBox4->isVisible());
        QCOMPARE(d.ComboBox4->currentText(), QStringLiteral("AND "));
        // Choosing an item writes it at once into the current row only. Row 2 keeps its AND.
        d.ComboBox4->setCurrentIndex(1);
        QCOMPARE(d.Cells(5, 3), QStringLiteral("OR  "));
        QCOMPARE(d.Cells(5, 2), QStringLiteral("AND "));

        d.StringGrid1->setCurrentCell(4, 1);
        QVERIFY(d.ComboBox1->isVisible());
        QVERIFY(!d.ComboBox4->isVisible());
        // The field chooser writes as its text changes, before Exit is called. Exit only hides the
        // editor.
        d.ComboBox1->setCurrentText(QStringLiteral("备注"));
        QCOMPARE(d.Cells(1, 4), QStringLiteral("备注"));
        d.ComboBox1Exit();
        QVERIFY(!d.ComboBox1->isVisible());

        d.StringGrid1->setCurrentCell(4, 3);
        d.ComboBox3->setEditText(QStringLiteral("abc"));
        QCOMPARE(d.Cells(3, 4), QStringLiteral("abc"));
        // Another row's cell loads its own text into the editor and leaves row 4 alone.
        d.StringGrid1->setCurrentCell(5, 3);
        QCOMPARE(d.ComboBox3->currentText(), QString());
        QCOMPARE(d.Cells(3, 4), QStringLiteral("abc"));
        d.BitBtn1->click();
    });
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // Rows holds the seven condition rows without the title row, so rows[3] is grid row 4 and
    // rows[2] is grid row 3.
    const QVector<ConditionRow> rows = dlg->Rows();
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows[3].field, QStringLiteral("备注"));
    QCOMPARE(rows[3].value, QStringLiteral("abc"));
    QCOMPARE(rows[2].connector, QStringLiteral("OR  "));
}

void TestPubtj::bracketsToggle() {
    runBuilder([](Tw_pubtj& d) {
        // Takes the column first and the row second. A click in column 0 toggles "(" and a click
        // in column 4 toggles ")". Each cell toggles on its own, so removing the "(" leaves the
        // ")" in place.
        d.StringGrid1Click(0, 2);
        d.StringGrid1Click(4, 3);
        QCOMPARE(d.Cells(0, 2), QStringLiteral("("));
        QCOMPARE(d.Cells(4, 3), QStringLiteral(")"));
        d.StringGrid1Click(0, 2);
        QCOMPARE(d.Cells(0, 2), QString());
        QCOMPARE(d.Cells(4, 3), QStringLiteral(")"));
        d.StringGrid1Click(0, 0);  // the title row stays
        QCOMPARE(d.Cells(0, 0), QStringLiteral("左括号"));
    });
}

void TestPubtj::valueLists_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("department") << QStringLiteral("部门名称")
                                << QStringList{QStringLiteral("中餐厅"), QStringLiteral("宴会厅"), QStringLiteral("客房部"),
                                               QStringLiteral("财务部"), QStringLiteral("采购部"),
                                               QStringLiteral("O'Brien's 厅"), QStringLiteral("O")};
    QTest::newRow("payment") << QStringLiteral("付款方式名称")
                             << QStringList{QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("银行转账"),
                                            QStringLiteral("挂账"), QStringLiteral("会员卡"), QStringLiteral("免单"),
                                            QStringLiteral("微信支付"), QStringLiteral("支付宝")};
    QTest::newRow("employee") << QStringLiteral("审核人")
                              << QStringList{QStringLiteral("李明"), QStringLiteral("张丽"), QStringLiteral("王芳"),
                                             QStringLiteral("赵强"), QStringLiteral("陈静")};
    QTest::newRow("warehouse") << QStringLiteral("仓库名称")
                               << QStringList{QStringLiteral("主食品库"), QStringLiteral("冷冻库"), QStringLiteral("酒水库"),
                                              QStringLiteral("旧仓库(已封存)")};
    QTest::newRow("flag") << QStringLiteral("红蓝标志") << QStringList{QStringLiteral("Y"), QStringLiteral("N")};
    QTest::newRow("yes/no") << QStringLiteral("是否审核") << QStringList{QStringLiteral("是"), QStringLiteral("否")};
    QTest::newRow("other") << QStringLiteral("备注") << QStringList{};
    QTest::newRow("lookup-only caption has no list") << QStringLiteral("员工名称") << QStringList{};
}

void TestPubtj::valueLists() {
    QFETCH(QString, field);
    QFETCH(QStringList, items);
    runBuilder([&](Tw_pubtj& d) {
        // A list from an earlier field must not survive.
        d.ComboBox3->addItems({QStringLiteral("stale")});
        // This caption is not in offeredFields, so it is added here to make the payment case
        // selectable.
        d.ComboBox1->addItem(QStringLiteral("付款方式名称"));
        d.StringGrid1->setCurrentCell(2, 1);
        d.ComboBox1->setCurrentText(field);
        d.ComboBox1Exit();
        QStringList got;
        for (int i = 0; i < d.ComboBox3->count(); ++i) got << d.ComboBox3->itemText(i);
        // Lists read from the database are compared as sets, so their order is not checked. The
        // department set includes the two names inserted in initTestCase. The fixed lists are
        // compared in order.
        if (field == QStringLiteral("部门名称") || field == QStringLiteral("审核人") || field == QStringLiteral("仓库名称") ||
            field == QStringLiteral("付款方式名称")) {
            // The company's rows only (the second company has departments of its own).
            QCOMPARE(QSet<QString>(got.begin(), got.end()), QSet<QString>(items.begin(), items.end()));
        } else {
            QCOMPARE(got, items);
        }
        QVERIFY(!d.ComboBox1->isVisible());

        d.StringGrid1->setCurrentCell(2, 2);
        // Choosing is replaces the value list with null and not null for every field, and its Exit
        // succeeds.
        d.ComboBox2->setCurrentText(QStringLiteral("is"));
        QVERIFY(d.ComboBox2Exit());
        QCOMPARE(d.ComboBox3->count(), 2);
        QCOMPARE(d.ComboBox3->itemText(0), QStringLiteral("null"));
        QCOMPARE(d.ComboBox3->itemText(1), QStringLiteral("not null"));
        QVERIFY(!d.ComboBox2->isVisible());
    });
    // No case raises a message box.
    QVERIFY(script->boxes.isEmpty());
}

void TestPubtj::likeWrapsTheValue_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cell");
    // The value is wrapped unless it already starts with %. So R5 becomes %R5%, %R5 stays as
    // typed, and R5% still gets both signs, ending in %%.
    QTest::newRow("wrapped") << QStringLiteral("单据号") << QStringLiteral("like") << QStringLiteral("R5") << QStringLiteral("%R5%");
    QTest::newRow("leading % kept") << QStringLiteral("单据号") << QStringLiteral("like") << QStringLiteral("%R5")
                                    << QStringLiteral("%R5");
    QTest::newRow("trailing % only") << QStringLiteral("备注") << QStringLiteral("like") << QStringLiteral("R5%")
                                     << QStringLiteral("%R5%%");
    // An empty value is not wrapped, and leaving it causes no refusal for a text field.
    QTest::newRow("empty stays empty") << QStringLiteral("备注") << QStringLiteral("like") << QString() << QString();
    QTest::newRow("not like") << QStringLiteral("备注") << QStringLiteral("=") << QStringLiteral("R5") << QStringLiteral("R5");
    // The yes/no field is not wrapped, even with like.
    QTest::newRow("yes/no untouched") << QStringLiteral("是否审核") << QStringLiteral("like") << QStringLiteral("是")
                                      << QStringLiteral("是");
}

void TestPubtj::likeWrapsTheValue() {
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, typed);
    QFETCH(QString, cell);
    runBuilder([&](Tw_pubtj& d) {
        fillRow(d, 2, field, op, typed);
        QCOMPARE(d.Cells(3, 2), cell);
        QCOMPARE(d.Cells(1, 2), field);
        QCOMPARE(d.Cells(2, 2), op);
        // A yes/no field keeps its editor open; every other field closes it.
        QCOMPARE(d.ComboBox3->isVisible(), field == QStringLiteral("是否审核"));
    });
    QVERIFY(script->boxes.isEmpty());
}

void TestPubtj::numericFieldRefusesLike() {
    runBuilder([&](Tw_pubtj& d) {
        d.StringGrid1->setCurrentCell(1, 1);
        // The dialog treats 价税合计 as numeric, even though receiptFields has no column for it.
        d.ComboBox1->setCurrentText(QStringLiteral("价税合计"));
        d.ComboBox1Exit();
        // Row 1 starts with "like": leaving the operator chooser refuses it.
        d.StringGrid1->setCurrentCell(1, 2);
        QCOMPARE(d.ComboBox2->currentText(), QStringLiteral("like"));
        // The exit returns false, shows the information box and keeps the operator chooser open on
        // like.
        QVERIFY(!d.ComboBox2Exit());
        QCOMPARE(script->boxes.size(), 1);
        QCOMPARE(script->boxes[0].text, kNumericLike);
        QCOMPARE(script->boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(script->boxes[0].icon, MsgIcon::Information);
        QVERIFY(d.ComboBox2->isVisible());
        QCOMPARE(d.ComboBox2->width(), 70);
        QCOMPARE(d.ComboBox2->currentText(), QStringLiteral("like"));
        QVERIFY(!d.ComboBox3->isVisible());

        // Leaving the value editor with "like" still in the row refuses it the same way.
        d.StringGrid1->setCurrentCell(1, 3);
        d.ComboBox3->setEditText(QStringLiteral("100"));
        QVERIFY(!d.ComboBox3Exit());
        QCOMPARE(script->boxes.size(), 2);
        QCOMPARE(script->boxes[1].text, kNumericLike);
        QVERIFY(d.ComboBox2->isVisible());
        QVERIFY(!d.ComboBox3->isVisible());
        QCOMPARE(d.Cells(3, 1), QStringLiteral("100"));  // no % added

        d.StringGrid1->setCurrentCell(1, 2);
        d.ComboBox2->setCurrentText(QStringLiteral(">"));
        // Once the operator is changed to >, leaving the chooser succeeds.
        QVERIFY(d.ComboBox2Exit());
        QVERIFY(!d.ComboBox2->isVisible());
    });
}

void TestPubtj::numericFieldRefusesANonNumber() {
    struct Case {
        const char* typed;
        bool accepted;
    };
    // A decimal and a negative number pass. A comma decimal, trailing text and an empty value are
    // refused.
    const Case cases[] = {{"12.5", true}, {"-3", true}, {"abc", false}, {"", false}, {"1;drop", false}, {"12,5", false}};
    runBuilder([&](Tw_pubtj& d) {
        fillRow(d, 3, QStringLiteral("税额"), QStringLiteral(">="), QStringLiteral("0"));
        for (const Case& c : cases) {
            // Clears the recorded boxes for each case, so the size check counts only this case's
            // box.
            script->clear();
            // Reopens the value editor on row 3 for each case, including after a refusal has left
            // it open.
            d.StringGrid1SelectCell(3, 3);  // back into the value cell
            QVERIFY(d.ComboBox3->isVisible());
            d.ComboBox3->setEditText(QString::fromUtf8(c.typed));
            // An accepted value closes the editor and a refused one keeps it visible.
            QCOMPARE(d.ComboBox3Exit(), c.accepted);
            QCOMPARE(d.ComboBox3->isVisible(), !c.accepted);
            if (c.accepted) {
                QVERIFY(script->boxes.isEmpty());
            } else {
                QCOMPARE(script->boxes.size(), 1);
                QCOMPARE(script->boxes[0].text, kNotANumber);
                QCOMPARE(script->boxes[0].caption, QStringLiteral("提示"));
                QCOMPARE(script->boxes[0].icon, MsgIcon::Information);
            }
        }
    });
}

void TestPubtj::leavingByFocus() {
    // Moving the focus out of an editor runs its leave rule, as a click elsewhere does.
    runBuilder([&](Tw_pubtj& d) {
        // The dialog must be the active window for focus changes to reach the editors as focus-out
        // events.
        QApplication::setActiveWindow(&d);
        // QVERIFY returns from the function it is in. Inside this lambda, a failure ends only this
        // check, not the whole body.
        [&] { QVERIFY(d.ComboBox3->hasFocus()); }();
        d.ComboBox3->setEditText(QStringLiteral("R5"));
        // The focus move runs the value editor's leave rule. Row 1 holds 单据号 with like, so R5 is
        // stored as %R5%.
        d.StringGrid1->setFocus(Qt::MouseFocusReason);
        QCOMPARE(d.Cells(3, 1), QStringLiteral("%R5%"));
        QVERIFY(!d.ComboBox3->isVisible());

        fillRow(d, 2, QStringLiteral("税额"), QStringLiteral("="), QStringLiteral("1"));
        d.StringGrid1SelectCell(3, 2);
        d.ComboBox3->setEditText(QStringLiteral("x"));
        d.StringGrid1->setFocus(Qt::MouseFocusReason);
        // The same leave rule refuses x for the numeric field 税额, shows one box and keeps the
        // editor open.
        QCOMPARE(script->boxes.size(), 1);
        QCOMPARE(script->boxes[0].text, kNotANumber);
        QVERIFY(d.ComboBox3->isVisible());
        // The click that left the refused value does not open another editor.
        d.StringGrid1->setCurrentCell(4, 1);
        QVERIFY(!d.ComboBox1->isVisible());
        QVERIFY(d.ComboBox3->hasFocus());
        // Cancel needs no acceptable value.
        d.BitBtn2->setFocus(Qt::MouseFocusReason);
        d.BitBtn2->click();
    });
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    // Cancel shows no further box, so the count stays at the one from the refused value.
    QCOMPARE(script->boxes.size(), 1);
}

void TestPubtj::enterInTheValueEditor() {
    // A plain field: Enter wraps the like value and presses OK.
    QCOMPARE(runBuilder([](Tw_pubtj& d) {
                 // Row 1 starts as 单据号 like, so R3 is wrapped to %R3% before Return presses OK.
                 d.ComboBox3->setEditText(QStringLiteral("R3"));
                 QTest::keyClick(d.ComboBox3->lineEdit(), Qt::Key_Return);
             }),
             int(QDialog::Accepted));
    QCOMPARE(dlg->Cells(3, 1), QStringLiteral("%R3%"));

    // A numeric field with a bad value: refused, the dialog stays open.
    QCOMPARE(runBuilder([](Tw_pubtj& d) {
                 fillRow(d, 2, QStringLiteral("付款金额"), QStringLiteral("="), QStringLiteral("1"));
                 d.StringGrid1SelectCell(3, 2);  // back into the value cell
                 d.ComboBox3->setEditText(QStringLiteral("x1"));
                 // The keypad Enter key is handled like Return. The refusal keeps the dialog open,
                 // and the body returns without closing it, which gives Rejected.
                 QTest::keyClick(d.ComboBox3->lineEdit(), Qt::Key_Enter);
                 QVERIFY(d.isVisible());
             }),
             int(QDialog::Rejected));
    QCOMPARE(script->lastBox()->text, kNotANumber);

    // A numeric field with a number: accepted.
    QCOMPARE(runBuilder([](Tw_pubtj& d) {
                 fillRow(d, 2, QStringLiteral("付款金额"), QStringLiteral("="), QStringLiteral("1"));
                 d.StringGrid1SelectCell(3, 2);  // back into the value cell
                 d.ComboBox3->setEditText(QStringLiteral("88"));
                 // Calls the Enter handler directly. For the number 88 this accepts the dialog.
                 d.ComboBox3Enter();
             }),
             int(QDialog::Accepted));
    QCOMPARE(dlg->Cells(3, 2), QStringLiteral("88"));
}

void TestPubtj::okWaitsForAnAcceptableValue() {
    QCOMPARE(runBuilder([](Tw_pubtj& d) {
                 fillRow(d, 2, QStringLiteral("税率%"), QStringLiteral("<"), QStringLiteral("5"));
                 d.StringGrid1SelectCell(3, 2);  // back into the value cell
                 d.ComboBox3->setEditText(QStringLiteral("five"));
                 // OK first runs the value editor's leave rule. The refusal keeps the dialog open
                 // and its result still Rejected.
                 d.BitBtn1->click();
                 QVERIFY(d.isVisible());
                 QCOMPARE(d.result(), int(QDialog::Rejected));
                 d.ComboBox3->setEditText(QStringLiteral("5"));
                 d.BitBtn1->click();
             }),
             int(QDialog::Accepted));
    // Only the first OK raised a box. The second OK, with 5, adds none.
    QCOMPARE(script->boxes.size(), 1);
    QCOMPARE(script->boxes[0].text, kNotANumber);
}

void TestPubtj::lookups_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("called");
    QTest::addColumn<QString>("refName");
    QTest::addColumn<bool>("tree");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typeField");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("column");
    // Tree lookups carry a kind and a type field, and the others carry 0 and an empty type field.
    // The numbers are only compared as given.
    QTest::newRow("warehouse") << QStringLiteral("调入仓库") << true << QStringLiteral("仓库档案") << true << 12000
                               << QStringLiteral("whstypecode") << QStringLiteral("仓库档案参照") << QStringLiteral("whsname");
    QTest::newRow("department") << QStringLiteral("请购部门") << true << QStringLiteral("部门档案") << true << 4
                                << QStringLiteral("depttypecode") << QStringLiteral("部门档案参照") << QStringLiteral("deptname");
    QTest::newRow("employee") << QStringLiteral("员工名称") << true << QStringLiteral("员工档案") << false << 0 << QString()
                              << QStringLiteral("员工档案参照") << QStringLiteral("name");
    QTest::newRow("payment") << QStringLiteral("付款方式") << true << QStringLiteral("付款方式") << false << 0 << QString()
                             << QStringLiteral("付款方式参照") << QStringLiteral("paymentname");
    QTest::newRow("material") << QStringLiteral("物料名称") << true << QStringLiteral("物料档案") << true << 11000
                              << QStringLiteral("itemtypecode") << QStringLiteral("物料档案参照") << QStringLiteral("itemname");
    QTest::newRow("partner") << QStringLiteral("业务伙伴") << true << QStringLiteral("业务伙伴") << true << 11001
                             << QStringLiteral("vctypecode") << QStringLiteral("业务伙伴参照") << QStringLiteral("vcname");
    // 备注 has no lookup. The double-click leaves the cell empty, and the Lookup seam is never
    // called.
    QTest::newRow("no lookup") << QStringLiteral("备注") << false << QString() << false << 0 << QString() << QString()
                               << QString();
}

void TestPubtj::lookups() {
    QFETCH(QString, field);
    QFETCH(bool, called);
    QFETCH(QString, refName);
    QFETCH(bool, tree);
    QFETCH(int, kind);
    QFETCH(QString, typeField);
    QFETCH(QString, caption);
    QFETCH(QString, column);
    QVector<ReferenceRequest> asked;
    runBuilder([&](Tw_pubtj& d) {
        // Replaces the lookup seam so that no dialog opens. The handler records each request and
        // picks a fixed value.
        d.Lookup = [&](QWidget*, const ReferenceRequest& r, QString& value) {
            asked.append(r);
            value = QStringLiteral("选中值");
            return true;
        };
        // These lookup captions are not in offeredFields, so they are added for this test.
        d.ComboBox1->addItems({QStringLiteral("调入仓库"), QStringLiteral("请购部门"), QStringLiteral("物料名称")});
        d.StringGrid1->setCurrentCell(2, 1);
        d.ComboBox1->setCurrentText(field);
        d.ComboBox1Exit();
        d.StringGrid1->setCurrentCell(2, 3);
        // A double-click on the value editor's line edit runs the lookup. The picked value goes
        // into the cell and the editor.
        QTest::mouseDClick(d.ComboBox3->lineEdit(), Qt::LeftButton);
        QCOMPARE(d.Cells(3, 2), called ? QStringLiteral("选中值") : QString());
        QCOMPARE(d.ComboBox3->currentText(), d.Cells(3, 2));

        // A lookup the user cancels changes nothing.
        d.Lookup = [&](QWidget*, const ReferenceRequest&, QString& value) {
            value = QStringLiteral("不要");
            return false;
        };
        d.ComboBox3DblClick();
        QCOMPARE(d.Cells(3, 2), called ? QStringLiteral("选中值") : QString());
    });
    QCOMPARE(asked.size(), called ? 1 : 0);
    if (!called) return;
    QCOMPARE(asked[0].refName, refName);
    QCOMPARE(asked[0].tree, tree);
    QCOMPARE(asked[0].kind, kind);
    QCOMPARE(asked[0].typeField, typeField);
    QCOMPARE(asked[0].caption, caption);
    QCOMPARE(asked[0].valueColumn, column);
}

void TestPubtj::defaultLookupOpensTheReferenceDialog() {
    QStringList titles;
    bool pick = true;
    // Handles the reference dialog opened by the double-click. Anything else is rejected.
    auto lookupHandler = [&](QDialog* d) {
        auto* g = qobject_cast<Tfrm_GGCZ*>(d);
        if (!g) return int(QDialog::Rejected);
        titles << g->windowTitle();
        // btnExit closes without a pick, and the cell keeps the typed text.
        if (!pick) {
            g->findChild<QPushButton*>(QStringLiteral("btnExit"))->click();
            return g->result();
        }
        // Moves the dataset to 宴会厅 before OK, so the picked deptname is that department's.
        g->DataSet()->locate(QStringLiteral("deptname"), QStringLiteral("宴会厅"));
        g->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return g->result();
    };
    for (bool choose : {true, false}) {
        pick = choose;
        runBuilder([&](Tw_pubtj& d) {
            d.StringGrid1->setCurrentCell(2, 1);
            d.ComboBox1->setCurrentText(QStringLiteral("部门名称"));
            d.ComboBox1Exit();
            d.StringGrid1->setCurrentCell(2, 3);
            d.ComboBox3->setEditText(QStringLiteral("typed"));
            // Registered while the builder is already running, so the reference dialog from the
            // double-click reaches this handler instead of the builder's.
            script->onDialog(lookupHandler);
            d.ComboBox3DblClick();
            QCOMPARE(d.Cells(3, 2), choose ? QStringLiteral("宴会厅") : QStringLiteral("typed"));
        });
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("部门档案参照"), QStringLiteral("部门档案参照")}));
    // Every dialog opened during the two runs found a handler.
    QVERIFY(script->unansweredDialogs.isEmpty());
}

void TestPubtj::quoteStaysInsideItsLiteral_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("equal") << QStringLiteral("=") << QStringLiteral("O'Brien's 厅") << QStringList{QStringLiteral("O'Brien's 厅")};
    // like wraps 's into %'s%. Its quote is doubled, so it matches only the name that holds 's.
    QTest::newRow("like") << QStringLiteral("like") << QStringLiteral("'s") << QStringList{QStringLiteral("O'Brien's 厅")};
    // The classic attempt to end the literal finds nothing instead of every row.
    QTest::newRow("or 1=1") << QStringLiteral("=") << QStringLiteral("O' or '1'='1") << QStringList{};
}

void TestPubtj::quoteStaysInsideItsLiteral() {
    QFETCH(QString, op);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    QCOMPARE(runBuilder([&](Tw_pubtj& d) {
                 fillRow(d, 1, QStringLiteral("部门名称"), op, typed);
                 d.BitBtn1->click();
             }),
             int(QDialog::Accepted));
    // Only the department captions are mapped, with no prefix or expressions, so the text uses
    // bare deptname against bd_dept.
    ConditionFields fields;
    fields.columns = {{QStringLiteral("部门编码"), QStringLiteral("deptcode")}, {QStringLiteral("部门名称"), QStringLiteral("deptname")}};
    const ComposedCondition c = dlg->Compose(fields);
    ClientDataSet& ds = *dm->CDS_Temp;
    // The composed where starts with " AND ", so it can be appended straight after the company
    // filter. For the last case it compares deptname with 'O'' or ''1''=''1', which matches no
    // row.
    OpenSQL(ds, QStringLiteral("select deptname from bd_dept where pk_corp=") + sqlQuote(QStringLiteral("0001")) + c.where +
                    QStringLiteral(" order by deptcode"));
    QStringList got;
    for (ds.first(); !ds.eof(); ds.next()) got << ds.asString(QStringLiteral("deptname"));
    QCOMPARE(got, found);
    // The description starts with the caption, the operator and a blank.
    QVERIFY(c.description.startsWith(QStringLiteral("部门名称 ") + op + QLatin1Char(' ')));
}

QTEST_MAIN(TestPubtj)
#include "tst_pubtj.moc"
