// What only the receivable voucher window does, against a live server: its consumption detail,
// hidden for the vxb product. What it shares with the payable window is tested on both in
// tst_bill_twins.

#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/receivables/uni_ysd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerFixture.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QApplication>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

class TestYsd : public QObject, private LedgerWindowFixture<Tfrm_ysd_jb, RacingUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void consumptionDetailHiddenForVxb();
    void openCloseLeavesNothingBehind();

private:
    // Seeds one receivable of VC1 made today by u01 in company 0001.
    void receivable(const QString& key, const QString& number, const QString& mny) {
        QCOMPARE(seedBill(*client, kReceivables, {.key = key, .number = number, .mny = mny}), QString());
    }
    void showWindow() {
        open();
        QVERIFY(w->cds_fkd->isActive());
    }

    HostDir hostDir;
};

void TestYsd::init() {
    startServer(true);
    logIn(QStringLiteral("张三"), QString());
    loginContext().MoneyDecimals = 2;
    sql(QStringLiteral("insert into pub_operator (operatorid,name) values('u01','张三')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC1','0001','C01','海丰水产')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC2','0001','C02','华远科技')"));
}

void TestYsd::cleanup() {
    stopSession();
    ReceiptFromReceivable() = false;
}

void TestYsd::consumptionDetailHiddenForVxb() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    showWindow();
    QVERIFY(w->N6->isVisible() && w->N8->isVisible() && w->N6->isEnabled());
    // Opens the consumption detail of A001 modally; no checkout has that number.
    QString opened;
    ui->onDialog([&opened](QDialog* d) {
        opened = QString::fromLatin1(d->metaObject()->className());
        return int(QDialog::Rejected);
    });
    const int shown = ui->dialogsShown;
    w->N6->trigger();
    QCOMPARE(ui->dialogsShown, shown + 1);
    QCOMPARE(opened, QStringLiteral("arap::client::TFrm_hisaccount"));
    QVERIFY(ui->boxes.isEmpty());
    w.reset();
    sysInfo().ProductCode = QStringLiteral("abc_vxb");
    showWindow();
    QVERIFY(!w->N6->isVisible() && !w->N8->isVisible());
    QVERIFY(w->N4->isVisible() && w->N7->isVisible());
}

// What stays alive outside a window: widgets anywhere in the application, top-level windows and
// the data module's objects (datasets, connections).
struct LiveObjects {
    qsizetype widgets = 0;
    qsizetype topLevels = 0;
    qsizetype dataModule = 0;
    bool operator==(const LiveObjects&) const = default;
};

void TestYsd::openCloseLeavesNothingBehind() {
    for (int i = 0; i < 3; ++i)
        receivable(QStringLiteral("K%1").arg(i), QStringLiteral("A00%1").arg(i), QStringLiteral("10.5"));
    auto live = [this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return LiveObjects{QApplication::allWidgets().size(), QApplication::topLevelWidgets().size(),
                           dm->findChildren<QObject*>().size()};
    };
    // Each cycle opens the list, moves through it, opens the consumption detail dialog and closes.
    auto cycle = [this] {
        showWindow();
        QCOMPARE(w->cds_fkd->recordCount(), 3);
        w->cds_fkd->last();
        ui->onDialog([](QDialog*) { return int(QDialog::Rejected); });
        w->N6->trigger();
        w->close();
        w.reset();
    };
    cycle();  // the first opening may set up what every later window shares
    const LiveObjects before = live();
    for (int i = 0; i < 3; ++i) {
        cycle();
        if (QTest::currentTestFailed()) return;
        const LiveObjects after = live();
        QCOMPARE(after.widgets, before.widgets);
        QCOMPARE(after.topLevels, before.topLevels);
        QCOMPARE(after.dataModule, before.dataModule);
    }
}

QTEST_MAIN(TestYsd)
#include "tst_ysd.moc"
