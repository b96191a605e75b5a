// The discount entry dialog (key filter, Enter, results) and the tree reference dialog (the tree
// of a kind, the leaf-only choice, quick locate, the no-choice marker), with the shared type tree.

#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/TypeTree.h"
#include "client/dialogs/Uni_GGCZt.h"
#include "client/dialogs/uni_zk.h"
#include "support/ScriptedUi.h"
#include "support/TestServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace arap;
using namespace arap::client;
using namespace arap::client::typetree;
using namespace arap::testing;

namespace {

// The tree as "code:name" lines, indented by depth.
QStringList outline(QTreeWidget* tree) {
    QStringList lines;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
        lines << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
    }
    return lines;
}

}  // namespace

class TestZkGgczt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void discountKeyFilter_data();
    void discountKeyFilter();
    void discountEnterMovesToOk();
    void discountResults();
    void discountAmount_data();
    void discountAmount();

    void typeTreeFromTheProcedure();
    void typeTreeBuiltInKinds_data();
    void typeTreeBuiltInKinds();
    void typeTreeParents();
    void typeTreeFailure();
    void nodeImages();

    void treeRefusesInnerNodes_data();
    void treeRefusesInnerNodes();
    void treeChoosesALeaf_data();
    void treeChoosesALeaf();
    void quickLocate_data();
    void quickLocate();
    void noChoiceMarker_data();
    void noChoiceMarker();

private:
    // Runs the tree reference for kind 8 through the seam with the body as the user's actions.
    int runTree(const std::function<int(TFrm_GGCZt&)>& body);
    // A shorthand for FindNodeByCode on the dialog's tree with a Latin-1 code; callers use the
    // result without a null check, so the codes they pass must exist in the kind 8 tree.
    QTreeWidgetItem* node(TFrm_GGCZt& d, const char* code) { return FindNodeByCode(d.TreeView1, QString::fromLatin1(code)); }

    // The server and the data module live from initTestCase to cleanupTestCase; script is made
    // anew for each test and tree for each runTree.
    std::unique_ptr<TestServer> srv;
    std::unique_ptr<TDMMain> dm;
    std::unique_ptr<ScriptedUi> script;
    // The last dialog run by runTree, kept so a test can read Chosen, ChosenKey, ChosenCode and
    // ChosenName after execDialog returns, or show the same dialog again.
    std::unique_ptr<TFrm_GGCZt> tree;
};

void TestZkGgczt::initTestCase() {
    // One test server for the whole run; the data module's client is pointed at its address and
    // marked connected.
    srv = std::make_unique<TestServer>(true);
    dm = std::make_unique<TDMMain>();
    dm->SC_Client->Host = srv->address();
    dm->SC_Client->setConnected(true);
    // Company key "0001" is the one the type tree statements accept (typeTreeBuiltInKinds expects
    // no statement for "0002").
    sysInfo().CorpKey = QStringLiteral("0001");
    sysInfo().UserCode = QStringLiteral("demo");
}

void TestZkGgczt::cleanupTestCase() {
    // The data module points at the server's address and is destroyed before the server.
    dm.reset();
    srv.reset();
}

// A fresh ScriptedUi per test, so its records of boxes and beeps start empty; tests that expect no
// message rely on that.
void TestZkGgczt::init() { script = std::make_unique<ScriptedUi>(); }

void TestZkGgczt::cleanup() {
    // Drops the tree dialog of the test that just ran, so the next test cannot see its choice.
    tree.reset();
    script.reset();
}

// ---- discount ---------------------------------------------------------------------------------

void TestZkGgczt::discountKeyFilter_data() {
    // Each row gives the characters typed after the box's opening "0", the text the box must end
    // with, and how many typed characters were refused with a beep.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    // Typing goes after the caret at the end, not over the text: "0" plus ten digits gives eleven
    // characters and no beep.
    QTest::newRow("digits") << QStringLiteral("0123456789") << QStringLiteral("00123456789") << 0;
    // Only the two letters are refused, one beep each; the digits around them are kept, giving "0"
    // + "12".
    QTest::newRow("letters refused") << QStringLiteral("1a2B") << QStringLiteral("012") << 2;
    // Minus signs and points pass wherever they are typed, even repeated, so the key filter does
    // not check the amount's form; reading the amount is left to the box's money(), tested in
    // discountAmount.
    QTest::newRow("sign and point anywhere") << QStringLiteral("-1.-.5") << QStringLiteral("0-1.-.5") << 0;
    // Six characters, six beeps, and the box still holds only its opening "0".
    QTest::newRow("other characters") << QStringLiteral(" ,+e'%") << QStringLiteral("0") << 6;
    // The full-width digit is refused like a letter: one beep, nothing added.
    QTest::newRow("full-width digit") << QStringLiteral("１") << QStringLiteral("0") << 1;
}

void TestZkGgczt::discountKeyFilter() {
    // The three columns of the current row from discountKeyFilter_data.
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, beeps);
    Tfrm_zk dlg;
    // The handler runs while the dialog is shown; the int it returns is taken as the dialog's
    // result.
    script->onDialog([&](QDialog*) {
        dlg.edtzk->setFocus();
        // end(false) moves the caret to the end without selecting, so typed characters follow the
        // "0" instead of replacing it.
        dlg.edtzk->end(false);
        for (QChar ch : typed) {  // as the keyboard sends them, wide characters included
            // ASCII characters are sent with their upper-case code as the key, which is how Qt
            // numbers letter and digit keys; any other character gets Key_unknown and travels only
            // as the event's text.
            const int key = ch.unicode() < 128 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
            // Press and release are both sent straight to the box through sendEvent, so the key
            // filter sees each character as it would from a keyboard.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(dlg.edtzk, &press);
            QApplication::sendEvent(dlg.edtzk, &release);
        }
        // Rejecting closes the dialog, so execDialog returns and the box's final text and the beep
        // count can be checked.
        return int(QDialog::Rejected);
    });
    ui().execDialog(&dlg);
    QCOMPARE(dlg.edtzk->text(), text);
    QCOMPARE(script->beeps, beeps);
}

void TestZkGgczt::discountEnterMovesToOk() {
    Tfrm_zk dlg;
    script->onDialog([&](QDialog*) {
        // Backspace at the end removes the "5", leaving "12."; the trailing point stays as typed.
        dlg.edtzk->setText(QStringLiteral("12.5"));
        dlg.edtzk->end(false);
        QTest::keyClick(dlg.edtzk, Qt::Key_Backspace);
        // Return pressed in the box, the first of two Enters.
        QTest::keyClick(dlg.edtzk, Qt::Key_Return);
        // Enter only moves on: the dialog is still open, "确定" has the focus.
        [&] {
            QCOMPARE(dlg.edtzk->text(), QStringLiteral("12."));
            QVERIFY(dlg.isVisible());
            // Not accepted yet: the result is still Rejected, the value before any accept or
            // reject.
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QCOMPARE(dlg.focusWidget(), static_cast<QWidget*>(dlg.BitBtn1));
        }();
        // The second Enter goes to the focused 确定 button, which accepts and closes.
        QTest::keyClick(dlg.BitBtn1, Qt::Key_Return);  // the second Enter closes
        return dlg.result();
    });
    // The dialog reports Accepted, and the text keeps the "12." left by the backspace.
    QCOMPARE(ui().execDialog(&dlg), int(QDialog::Accepted));
    QCOMPARE(dlg.edtzk->text(), QStringLiteral("12."));
    QCOMPARE(script->beeps, 0);
}

void TestZkGgczt::discountResults() {
    // Pairs each button, as a pointer to member, with the result its click must give, so one loop
    // body covers both 确定 and 取消.
    struct Case {
        QPushButton* Tfrm_zk::*button;
        int result;
    };
    for (const Case& c : {Case{&Tfrm_zk::BitBtn1, QDialog::Accepted}, Case{&Tfrm_zk::BitBtn2, QDialog::Rejected}}) {
        // A fresh dialog per case, so the first case's result cannot carry over into the second.
        Tfrm_zk dlg;
        // Before showing: the title, the "0" in the box, the prompt and the button captions are as
        // the dialog is built.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("折扣输入"));
        QCOMPARE(dlg.edtzk->text(), QStringLiteral("0"));
        QCOMPARE(dlg.Label1->text(), QStringLiteral("请输入折扣金额"));
        QCOMPARE((dlg.*c.button)->text(), c.result == QDialog::Accepted ? QStringLiteral("确定") : QStringLiteral("取消"));
        script->onDialog([&](QDialog*) {
            // An amount is typed before the click, so the cancel case shows that an amount in the
            // box does not stop 取消 from rejecting.
            dlg.edtzk->setText(QStringLiteral("30"));
            (dlg.*c.button)->click();
            return dlg.result();
        });
        QCOMPARE(ui().execDialog(&dlg), c.result);
    }
}

// What the box holds is read as an amount once, by the box: a blank box or a text that is not an
// amount is none, so nothing is taken for 0 by mistake.
void TestZkGgczt::discountAmount_data() {
    QTest::addColumn<QString>("text");  // "0": as the dialog opens
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("amount");  // four decimals
    // "0" equals the opening text, so setText is skipped and money() reads the box exactly as
    // constructed.
    QTest::newRow("as it opens") << "0" << true << "0.0000";
    QTest::newRow("cents") << "12.5" << true << "12.5000";
    // Blanks around the number are tolerated: " 12.5 " reads as 12.5.
    QTest::newRow("blanks around") << " 12.5 " << true << "12.5000";
    QTest::newRow("a negative discount") << "-3" << true << "-3.0000";
    // Four decimals are kept without rounding to cents: 0.125 becomes "0.1250".
    QTest::newRow("a fraction of a cent, left to the caller") << "0.125" << true << "0.1250";
    // A lone minus reads as zero rather than as no amount.
    QTest::newRow("a lone minus") << "-" << true << "0.0000";
    // These four rows give no amount at all, so has_value() is false and the amount column is not
    // compared.
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("blanks") << "  " << false << "";
    QTest::newRow("minus inside") << "1-2" << false << "";
    // A number followed by other characters is refused as a whole, not read up to the first
    // character that does not fit.
    QTest::newRow("a statement") << "5;drop table pr_ar_ar" << false << "";
}

void TestZkGgczt::discountAmount() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, amount);
    Tfrm_zk dlg;
    // The box is a MoneyEdit found by its object name, and it is the same object as the edtzk
    // member.
    QCOMPARE(dlg.findChild<MoneyEdit*>(QStringLiteral("edtzk")), dlg.edtzk);
    // setText only when the text differs, so the "as it opens" row reads the untouched box.
    if (text != dlg.edtzk->text()) dlg.edtzk->setText(text);
    const std::optional<Money> m = dlg.edtzk->money();
    QCOMPARE(m.has_value(), valid);
    // toString(4) prints four decimals, so 12.5 compares as "12.5000" and -3 as "-3.0000".
    if (valid) QCOMPARE(m->toString(4), amount);
}

// ---- type tree ----------------------------------------------------------------------------------

void TestZkGgczt::typeTreeFromTheProcedure() {
    QTreeWidget w;
    // The parameters are the company key and the kind, "0001,8"; the first argument becomes the
    // root's caption, shown as 【项目类别】.
    QVERIFY(BuildTypeTree(QStringLiteral("项目类别"), QStringLiteral("type"), QStringLiteral("0001,8"), &w));
    QCOMPARE(outline(&w), (QStringList{QStringLiteral("0:【项目类别】"), QStringLiteral("  01:酒水"), QStringLiteral("    0101:白酒"),
                                       QStringLiteral("    0102:红酒"), QStringLiteral("    0103:啤酒饮料"),
                                       QStringLiteral("  02:菜品"), QStringLiteral("    0201:热菜"), QStringLiteral("    0202:凉菜"),
                                       QStringLiteral("  03:烟草")}));
    // After building, the root is expanded and made the current item.
    QTreeWidgetItem* root = w.topLevelItem(0);
    QVERIFY(root->isExpanded());
    QCOMPARE(w.currentItem(), root);
    // A node's record carries its key, name and parent key: code "0102" has key "0001CT0102", and
    // its parent, node "01", has key "0001CT01".
    const TTreeRecord r = NodeRecord(FindNodeByCode(&w, QStringLiteral("0102")));
    QCOMPARE(r.key, QStringLiteral("0001CT0102"));
    QCOMPARE(r.name, QStringLiteral("红酒"));
    QCOMPARE(r.parent, QStringLiteral("0001CT01"));
    // The root's key and code are both "0", the parent key that top-level records name, as in
    // typeTreeParents.
    QCOMPARE(NodeRecord(root).key, QStringLiteral("0"));
    QCOMPARE(NodeRecord(root).code, QStringLiteral("0"));
    // A successful build shows no message box.
    QVERIFY(script->boxes.isEmpty());
}

void TestZkGgczt::typeTreeBuiltInKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("lines");
    // Kinds 4, 12000, 11001 and 11000 each have a statement of their own; every tree gets the root
    // caption "T".
    QTest::newRow("departments") << 4
                                 << QStringList{QStringLiteral("0:【T】"), QStringLiteral("  01:营业部门"), QStringLiteral("    0101:餐饮"),
                                                QStringLiteral("    0102:客房"), QStringLiteral("  02:职能部门")};
    QTest::newRow("warehouses") << 12000
                                << QStringList{QStringLiteral("0:【T】"), QStringLiteral("  01:原料库"), QStringLiteral("  02:酒水库")};
    QTest::newRow("partners") << 11001
                              << QStringList{QStringLiteral("0:【T】"), QStringLiteral("  01:客户"), QStringLiteral("    0101:协议单位"),
                                             QStringLiteral("    0102:散客挂账"), QStringLiteral("  02:供应商"),
                                             QStringLiteral("    0201:食品原料"), QStringLiteral("    0202:酒水饮料")};
    QTest::newRow("materials") << 11000
                               << QStringList{QStringLiteral("0:【T】"), QStringLiteral("  01:食品原料"), QStringLiteral("    0101:蔬菜"),
                                              QStringLiteral("    0102:水产"), QStringLiteral("    0103:肉禽"),
                                              QStringLiteral("  02:酒水"), QStringLiteral("    0201:白酒"), QStringLiteral("    0202:饮料")};
}

void TestZkGgczt::typeTreeBuiltInKinds() {
    QFETCH(int, kind);
    QFETCH(QStringList, lines);
    // The same parameter form as the built tree: company key, comma, kind.
    const QString params = QStringLiteral("0001,") + QString::number(kind);
    QVERIFY(!TypeTreeStatement(params).isEmpty());
    // With company "0002" the statement is empty for every kind, because sysInfo().CorpKey was set
    // to "0001" in initTestCase.
    QVERIFY(TypeTreeStatement(QStringLiteral("0002,") + QString::number(kind)).isEmpty());  // not the own company
    QTreeWidget w;
    QVERIFY(BuildTypeTree(QStringLiteral("T"), QStringLiteral("type"), params, &w));
    QCOMPARE(outline(&w), lines);
}

void TestZkGgczt::typeTreeParents() {
    // Parents are found by key among the nodes placed so far, the first in tree order; a parent
    // not (yet) in the tree puts the node under the root.
    const QVector<TTreeRecord> recs{{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("a"), 0, QStringLiteral("0")},
                                    {QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("b"), 0, QStringLiteral("0")},
                                    {QStringLiteral("A"), QStringLiteral("21"), QStringLiteral("dup"), 0, QStringLiteral("B")},
                                    {QStringLiteral("C"), QStringLiteral("11"), QStringLiteral("c"), 0, QStringLiteral("A")},
                                    {QStringLiteral("D"), QStringLiteral("3"), QStringLiteral("d"), 1, QStringLiteral("Z")},
                                    {QStringLiteral("E"), QStringLiteral("31"), QStringLiteral("e"), 0, QStringLiteral("F")},
                                    {QStringLiteral("F"), QStringLiteral("4"), QStringLiteral("f"), 0, QStringLiteral("0")}};
    QTreeWidget w;
    // PlaceTypeTree builds the tree from records alone, without the server, so the placing rule
    // can be tested on its own.
    PlaceTypeTree(&w, QStringLiteral("X"), recs);
    // Traced: "21:dup" has parent key B and goes under "2:b". C's parent key A matches both "1:a"
    // and "21:dup", and the first in tree order wins, so "11:c" sits under "1:a". D's parent Z
    // never exists, and E's parent F is placed only after E, so both end up under the root.
    QCOMPARE(outline(&w), (QStringList{QStringLiteral("0:【X】"), QStringLiteral("  1:a"), QStringLiteral("    11:c"),
                                       QStringLiteral("  2:b"), QStringLiteral("    21:dup"), QStringLiteral("  3:d"),
                                       QStringLiteral("  31:e"), QStringLiteral("  4:f")}));
}

void TestZkGgczt::typeTreeFailure() {
    QTreeWidget w;
    // An item placed beforehand shows that the tree is cleared even when building fails.
    w.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("old")}));
    // Kind 99999 gives no tree: BuildTypeTree returns false.
    QVERIFY(!BuildTypeTree(QStringLiteral("T"), QStringLiteral("type"), QStringLiteral("0001,99999"), &w));
    // Nothing is left in the widget, not even a root.
    QCOMPARE(w.topLevelItemCount(), 0);
    // Exactly one error box is shown for the failure.
    QCOMPARE(script->boxes.size(), 1);
    QCOMPARE(script->boxes[0].text, QStringLiteral("树型菜单启动失败！"));
    QCOMPARE(script->boxes[0].caption, QStringLiteral("错误"));
    QCOMPARE(script->boxes[0].icon, MsgIcon::Error);
}

void TestZkGgczt::nodeImages() {
    QTreeWidget w;
    // The records' fourth field is 0 for A and 1 for B and C; C is B's only child.
    PlaceTypeTree(&w, QStringLiteral("X"), {{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("a"), 0, QStringLiteral("0")},
                                             {QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("b"), 1, QStringLiteral("0")},
                                             {QStringLiteral("C"), QStringLiteral("21"), QStringLiteral("c"), 1, QStringLiteral("B")}});
    QTreeWidgetItem* root = w.topLevelItem(0);
    QTreeWidgetItem* a = FindNodeByKey(&w, QStringLiteral("A"));
    QTreeWidgetItem* b = FindNodeByKey(&w, QStringLiteral("B"));
    QTreeWidgetItem* c = FindNodeByKey(&w, QStringLiteral("C"));
    // The image role is set only by RefreshNodeIcons, so it is called again after B is expanded
    // and the current item has moved.
    RefreshNodeIcons(&w);
    // Right after placing, the root is the current item.
    QCOMPARE(root->data(0, NodeImageRole).toInt(), 1);  // selected, flag 0
    QCOMPARE(a->data(0, NodeImageRole).toInt(), 0);
    QCOMPARE(b->data(0, NodeImageRole).toInt(), 2);     // collapsed with a child
    // The tree changes without a refresh: B is expanded and C is made current.
    b->setExpanded(true);
    w.setCurrentItem(c);
    RefreshNodeIcons(&w);
    QCOMPARE(b->data(0, NodeImageRole).toInt(), 3);     // expanded with a child
    QCOMPARE(c->data(0, NodeImageRole).toInt(), 3);     // selected
    QCOMPARE(root->data(0, NodeImageRole).toInt(), 1);  // expanded with children
}

// ---- tree reference ----------------------------------------------------------------------------

int TestZkGgczt::runTree(const std::function<int(TFrm_GGCZt&)>& body) {
    // A new dialog for each run, so each run starts from a fresh SetupTypeTree; assigning destroys
    // the one from any earlier run.
    tree = std::make_unique<TFrm_GGCZt>();
    // QVERIFY inside a lambda called at once, since runTree returns int; a failure is recorded and
    // the dialog is still run.
    [&] { QVERIFY(tree->SetupTypeTree(8, QStringLiteral("项目类别"))); }();
    // The cast holds because execDialog is given tree.get(), so the dialog shown is this
    // TFrm_GGCZt.
    script->onDialog([&](QDialog* d) { return body(*static_cast<TFrm_GGCZt*>(d)); });
    return ui().execDialog(tree.get());
}

void TestZkGgczt::treeRefusesInnerNodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("how");  // 0 "确定", 1 double-click, 2 Enter in the tree
    // The root "0" counts as an inner node too and is refused like "01" and "02".
    QTest::newRow("root by OK") << QStringLiteral("0") << 0;
    QTest::newRow("inner by OK") << QStringLiteral("01") << 0;
    QTest::newRow("inner by double-click") << QStringLiteral("02") << 1;
    QTest::newRow("inner by Enter") << QStringLiteral("01") << 2;
}

void TestZkGgczt::treeRefusesInnerNodes() {
    QFETCH(QString, code);
    QFETCH(int, how);
    runTree([&](TFrm_GGCZt& d) {
        // Every code in the rows exists in the kind 8 tree, so n is never null here.
        QTreeWidgetItem* n = FindNodeByCode(d.TreeView1, code);
        d.TreeView1->setCurrentItem(n);
        if (how == 0) d.btnOK->click();
        else if (how == 1) Q_EMIT d.TreeView1->itemDoubleClicked(n, 0);
        else QTest::keyClick(d.TreeView1, Qt::Key_Return);
        [&] {
            // A refused choice leaves the dialog open and Chosen false.
            QVERIFY(d.isVisible());
            QVERIFY(!d.Chosen);
        }();
        // The dialog is still open; its current result is returned as the handler's result.
        return d.result();
    });
    // Each refusal shows one warning box with the same text.
    QCOMPARE(script->boxes.size(), 1);
    QCOMPARE(script->boxes[0].text, QStringLiteral("父节点不能选择！"));
    QCOMPARE(script->boxes[0].caption, QStringLiteral("提示"));
    QCOMPARE(script->boxes[0].icon, MsgIcon::Warning);
}

void TestZkGgczt::treeChoosesALeaf_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("OK") << 0;
    QTest::newRow("double-click") << 1;
    QTest::newRow("Enter in the tree") << 2;
}

void TestZkGgczt::treeChoosesALeaf() {
    QFETCH(int, how);
    const int r = runTree([&](TFrm_GGCZt& d) {
        [&] {
            // Caption, prompt and the tree's grey background are checked while the dialog is
            // shown.
            QCOMPARE(d.windowTitle(), QStringLiteral("项目类别"));
            QCOMPARE(d.Label1->text(), QStringLiteral("快速定位："));
            QCOMPARE(d.TreeView1->palette().color(QPalette::Base), QColor(231, 231, 231));
        }();
        // "0102" is a leaf under "01".
        d.TreeView1->setCurrentItem(node(d, "0102"));
        if (how == 0) d.btnOK->click();
        else if (how == 1) Q_EMIT d.TreeView1->itemDoubleClicked(d.TreeView1->currentItem(), 0);
        else QTest::keyClick(d.TreeView1, Qt::Key_Enter);
        return d.result();
    });
    // All three ways accept, and the chosen key, code and name are those of the leaf's record.
    QCOMPARE(r, int(QDialog::Accepted));
    QVERIFY(tree->Chosen);
    QCOMPARE(tree->ChosenKey, QStringLiteral("0001CT0102"));
    QCOMPARE(tree->ChosenCode, QStringLiteral("0102"));
    QCOMPARE(tree->ChosenName, QStringLiteral("红酒"));
    QVERIFY(script->boxes.isEmpty());

    // Shown again and closed without a choice, the earlier choice does not come back.
    script->onDialog([&](QDialog* d) {
        d->close();
        return d->result();
    });
    // Closing rejects; Chosen goes back to false, the key to noChoiceKey and the code to empty, so
    // the first showing's choice is dropped.
    QCOMPARE(ui().execDialog(tree.get()), int(QDialog::Rejected));
    QVERIFY(!tree->Chosen);
    QCOMPARE(tree->ChosenKey, TFrm_GGCZt::noChoiceKey());
    QCOMPARE(tree->ChosenCode, QString());
}

void TestZkGgczt::quickLocate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("selected");
    // The second column is the code that must be current after Enter; "0201" means the current
    // item did not move.
    QTest::newRow("inner node, expanded") << QStringLiteral("02") << QStringLiteral("02");
    QTest::newRow("leaf") << QStringLiteral("0103") << QStringLiteral("0103");
    // With no matching code the current item stays at "0201".
    QTest::newRow("no such code") << QStringLiteral("99") << QStringLiteral("0201");
    // Only a whole code matches: "010" begins codes "0101" to "0103" but locates none of them.
    QTest::newRow("prefix is not a match") << QStringLiteral("010") << QStringLiteral("0201");
    // Names are not searched, only codes.
    QTest::newRow("name is not a code") << QStringLiteral("红酒") << QStringLiteral("0201");
}

void TestZkGgczt::quickLocate() {
    QFETCH(QString, typed);
    QFETCH(QString, selected);
    runTree([&](TFrm_GGCZt& d) {
        // Starting at "0201" under a collapsed "02" lets the "02" row show that locating an inner
        // node expands it.
        d.TreeView1->setCurrentItem(node(d, "0201"));
        node(d, "02")->setExpanded(false);
        d.Edit1->setText(typed);
        // Enter in the quick-locate box, not in the tree.
        QTest::keyClick(d.Edit1, Qt::Key_Return);
        [&] {
            QVERIFY(d.isVisible());  // Enter in the box chooses nothing
            QCOMPARE(NodeRecord(d.TreeView1->currentItem()).code, selected);
            // The located item is both current and selected.
            QVERIFY(d.TreeView1->currentItem()->isSelected());
            if (typed == QLatin1String("02")) QVERIFY(d.TreeView1->currentItem()->isExpanded());
            // After Enter the focus moves to the tree.
            QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.TreeView1));
        }();
        return d.result();
    });
    // Locating never counts as a choice.
    QVERIFY(!tree->Chosen);
}

void TestZkGgczt::noChoiceMarker_data() {
    QTest::addColumn<int>("how");  // 0 close box, 1 "退出", 2 Escape
    QTest::newRow("close box") << 0;
    QTest::newRow("exit button") << 1;
    QTest::newRow("escape") << 2;
}

void TestZkGgczt::noChoiceMarker() {
    QFETCH(int, how);
    const int r = runTree([&](TFrm_GGCZt& d) {
        d.TreeView1->setCurrentItem(node(d, "03"));  // a leaf, selected but not chosen
        // Close box, the 退出 button and Escape are the three ways out.
        if (how == 0) d.close();
        else if (how == 1) d.btnExit->click();
        else QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    QCOMPARE(r, int(QDialog::Rejected));
    QVERIFY(!tree->Chosen);
    // Without a choice, ChosenKey holds this fixed marker text and the code and name are empty;
    // the leaf selected at "03" is not taken as a choice.
    QCOMPARE(tree->ChosenKey, QStringLiteral("*l#t$"));
    QCOMPARE(tree->ChosenCode, QString());
    QCOMPARE(tree->ChosenName, QString());
    QVERIFY(script->boxes.isEmpty());
}

// QTEST_MAIN creates the application object and runs every private slot; each _data slot feeds the
// slot of the same name.
QTEST_MAIN(TestZkGgczt)
#include "tst_zk_ggczt.moc"
