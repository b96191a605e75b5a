// What only the payable voucher window does, against a live server: an audit refused after the
// list was read, and the purchase detail behind generated payables. What it shares with the
// receivable window is tested on both in tst_bill_twins.

#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/payables/uni_yfd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerFixture.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

class TestYfd : public QObject, private LedgerWindowFixture<Tfrm_yfd_jb, RacingUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void auditRefusedKeepsTheList();
    void purchaseDetailRefusals();

private:
    // Seeds one payable of VC1 made today by 张三 in company 0001.
    void payable(const QString& key, const QString& number, const QString& mny) {
        QCOMPARE(seedBill(*client, kPayables, {.key = key, .number = number, .mny = mny, .maker = QStringLiteral("张三")}),
                 QString());
    }
    void showWindow() {
        open();
        QVERIFY(w->cds_fkd->isActive());
    }

    HostDir hostDir;
};

void TestYfd::init() {
    startServer(true);
    logIn(QStringLiteral("张三"), QString());
    loginContext().MoneyDecimals = 2;
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC1','0001','C01','海丰水产')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC2','0001','C02','华远科技')"));
}

void TestYfd::cleanup() {
    stopSession();
    PayFromPayable() = false;
}

void TestYfd::auditRefusedKeepsTheList() {
    payable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    showWindow();
    // Audited by another user after the list was read: the procedure refuses, nothing is logged.
    sql(QStringLiteral("update pr_ap_ap set status=2,auditor='李四' where pk_ar_ar='K1'"));
    ui->clear();
    QTest::mouseClick(w->tbCheck, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认审核单据A001吗？"), QStringLiteral("单据已审核，不能重复审核！")}));
    QCOMPARE(ui->boxes[1].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    QCOMPARE(scalar(QStringLiteral("select auditor from pr_ap_ap where pk_ar_ar='K1'")).toString(), QStringLiteral("李四"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from sys_operatelog")).toInt(), 0);
    QVERIFY(w->tbCheck->isEnabled());  // the list was not read again
    // Answering No asks nothing more.
    ui->clear();
    ui->answer(MbNo);
    QTest::mouseClick(w->tbCheck, Qt::LeftButton);
    QCOMPARE(ui->boxes.size(), 1);
}

void TestYfd::purchaseDetailRefusals() {
    payable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    payable(QStringLiteral("K2"), QStringLiteral("CG0002"), QStringLiteral("20"));
    payable(QStringLiteral("K3"), QStringLiteral("CG0003"), QStringLiteral("30"));
    sql(QStringLiteral("update pr_ap_ap set recptypecode='45' where pk_ar_ar in ('K2','K3')"));
    sql(QStringLiteral("insert into ic_recp (recpid,pk_corp,recptypecode,recpcode,recpdate) values('I3','0001','45','CG0003','%1')")
            .arg(today()));
    showWindow();
    QVERIFY(w->N8->isEnabled());
    // A generated payable whose inbound voucher is gone.
    select(QStringLiteral("K2"));
    ui->clear();
    w->N8->trigger();
    QCOMPARE(boxTexts(),
             QStringList{QStringLiteral("对应的采购入库单已作年结或被非法删除，如要联查请在对应的备份数据库中操作！")});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("提示"));
    // One whose inbound voucher is there opens it and asks nothing.
    select(QStringLiteral("K3"));
    ui->clear();
    w->N8->trigger();
    QVERIFY(ui->boxes.isEmpty());
    // A payable entered here never looks for an inbound voucher, even when one carries its number:
    // the scratch dataset keeps what it held before.
    sql(QStringLiteral("insert into ic_recp (recpid,pk_corp,recptypecode,recpcode,recpdate) values('I1','0001','45','A001','%1')")
            .arg(today()));
    OpenSQL(*DMMain()->CDS_Public, QStringLiteral("select 'untouched' probe"));
    select(QStringLiteral("K1"));
    ui->clear();
    w->N8->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据非采购入库单生成的应付单！")});
    QCOMPARE(ui->boxes[0].icon, MsgIcon::Information);
    QCOMPARE(DMMain()->CDS_Public->fieldCount(), 1);
    QCOMPARE(DMMain()->CDS_Public->asString("probe"), QStringLiteral("untouched"));
}

QTEST_MAIN(TestYfd)
#include "tst_yfd.moc"
