// The user help shipped with the product opens on the page of every window's function name.

#include "client/common/Help.h"
#include "client/common/HelpViewer.h"

#include <QTextBrowser>
#include <QWidget>
#include <QtTest>

using namespace arap::client;

class TestShippedHelp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyWindowHasItsPage_data();
    void everyWindowHasItsPage();
};

// Each row pairs an index keyword with a phrase that must appear on the page that keyword opens;
// the keyword also names the row.
void TestShippedHelp::everyWindowHasItsPage_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::newRow("应收单") << "应收单" << "客户欠本公司的金额";
    QTest::newRow("收款单") << "收款单" << "从客户收到的款项";
    QTest::newRow("应付单") << "应付单" << "欠供应商的金额";
    QTest::newRow("付款单") << "付款单" << "付给供应商的款项";
    QTest::newRow("采购入库单") << "采购入库单" << "查询采购明细";
    QTest::newRow("寄存单") << "寄存单" << "客人寄存的物品";
    QTest::newRow("领取单") << "领取单" << "领取单从一张寄存单中领出物品";
}

void TestShippedHelp::everyWindowHasItsPage() {
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QWidget owner;
    // Opens the help file from the source tree with the shared reader. A null viewer, or one whose
    // file failed to open, fails the row before any keyword lookup.
    THelpViewer* v = THelpViewer::open(&owner, QStringLiteral(ARAP_SOURCE_DIR "/help/arap.chm"), helpReader());
    QVERIFY(v && v->isFileOpen());
    QVERIFY(v->keywords().contains(keyword));
    QVERIFY(v->showKeyword(keyword));
    // When the phrase is missing, the whole plain text of the shown page is printed to help locate
    // the wrong page.
    QVERIFY2(v->browser()->toPlainText().contains(text), qPrintable(v->browser()->toPlainText()));
}

QTEST_MAIN(TestShippedHelp)
#include "tst_shipped_help.moc"
