// The progress display of long work: nothing for work that ends quickly; for longer work a
// dialog with the count whose cancel button stops the work at its next step, for good.

#include "client/common/Progress.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

using namespace arap::client;

class TestProgress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quickWorkShowsNothing();
    void longWorkShowsTheCountAndCancels();

private:
    static QProgressDialog* shownDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
};

void TestProgress::quickWorkShowsNothing() {
    QWidget window;
    window.show();
    auto sink = makeProgressDialog(&window, QStringLiteral("正在导出……"), 100, 500);
    for (int i = 0; i < 100; ++i) QVERIFY(sink->setProgress(i));
    QCOMPARE(shownDialog(), nullptr);
    sink->close();
}

void TestProgress::longWorkShowsTheCountAndCancels() {
    QWidget window;
    window.show();
    auto sink = makeProgressDialog(&window, QStringLiteral("正在批量审核单据……"), 10, 0);
    QVERIFY(sink->setProgress(3));
    QProgressDialog* d = shownDialog();
    QVERIFY(d);
    QVERIFY(d->labelText().contains(QStringLiteral("3 / 10")));
    QCOMPARE(d->value(), 3);
    QPushButton* cancel = d->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!sink->setProgress(4));
    QVERIFY(!sink->setProgress(5));  // once cancelled, stays so
    sink->close();
    QCOMPARE(shownDialog(), nullptr);
}

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
