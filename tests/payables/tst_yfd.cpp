// The payable voucher window against a live server: the list and its colours, new and changed
// payables, audit and un-audit, batch audit, discount, pay, purchase detail, advanced query, delete, quoting,
// duplicate numbers and the keyboard. Each case checks what the window shows and what the
// database holds.

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/u_pubtj.h"
#include "client/dialogs/uni_zk.h"
#include "client/payables/uni_fkd.h"
#include "client/payables/uni_yfd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPrinter>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
QString yesterday() { return QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

class TestYfd : public QObject, private LedgerWindowFixture<Tfrm_yfd_jb, RacingUi> {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstShowListsTodaysPayables();
    void newPayableAmountChecks_data();
    void newPayableAmountChecks();
    void newPayableSavedThroughThePartnerLookup();
    void auditRefusedKeepsTheList();
    void batchAuditStopsAtARefusedRow();
    void payOpensThePaymentWindow_data();
    void payOpensThePaymentWindow();
    void payRefusedWhenNotAudited();
    void advancedQueryOnPaidAmount();
    void advancedQueryCondition();
    void purchaseDetailRefusals();

private:
    // Seeds one payable made today (unless told otherwise) in company 0001.
    void payable(const QString& key, const QString& number, const QString& mny, int status = 0,
                    const QString& balamny = QStringLiteral("null"), const QString& discount = QStringLiteral("null"),
                    const QString& operatorDate = QString());
    // A payment of `amount` settling the payable.
    void settlement(const QString& paymentKey, const QString& payableKey, const QString& amount, bool audited = false);
    void showWindow();
    void choosePartner(const QString& pk) { chooseIn(w->SpeedButton5, QStringLiteral("pk_vc"), pk); }

    QTemporaryDir hostDir;
};

void TestYfd::initTestCase() {
    QVERIFY(hostDir.isValid());
    qputenv("ARAP_HOST_DIR", hostDir.path().toUtf8());
}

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

void TestYfd::payable(const QString& key, const QString& number, const QString& mny, int status,
                         const QString& balamny, const QString& discount, const QString& operatorDate) {
    const QString made = operatorDate.isEmpty() ? today() : operatorDate;
    sql(QStringLiteral("insert into pr_ap_ap (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,recpdate,mny,maturedate,"
                       "operator,operatordate,status,balamny,gatheringmny,discount) values('%1','0001','%2','R4','VC1',"
                       "'%3',%4,'%3','张三','%3',%5,%6,%6,%7)")
            .arg(key, number, made, mny)
            .arg(status)
            .arg(balamny, discount));
    if (status == 2)
        sql(QStringLiteral("insert into pr_ap_apdetail (pk_corp,pk_recp,recptypecode,recpcode,mny,balamny,discount) "
                           "values('0001','%1','R4','%2',%3,0,%4)")
                .arg(key, number, mny, discount == QLatin1String("null") ? QStringLiteral("0") : discount));
}

void TestYfd::settlement(const QString& paymentKey, const QString& payableKey, const QString& amount, bool audited) {
    sql(QStringLiteral("insert into pr_ap_gathering (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,recpdate,mny,status,"
                       "auditor) values('%1','0001','%1','R6','VC1','%2',%3,%4,%5)")
            .arg(paymentKey, today(), amount)
            .arg(audited ? 2 : 0)
            .arg(audited ? QStringLiteral("'李四'") : QStringLiteral("null")));
    sql(QStringLiteral("insert into pr_gather_ap (pk_gathering,pk_ap_ap,mny) values('%1','%2',%3)")
            .arg(paymentKey, payableKey, amount));
}

void TestYfd::showWindow() {
    open();
    QVERIFY(w->cds_fkd->isActive());
}

// ---- list --------------------------------------------------------------------------------------

void TestYfd::firstShowListsTodaysPayables() {
    payable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("8"));
    payable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("9"), 0, QStringLiteral("null"),
               QStringLiteral("null"), yesterday());
    showWindow();
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("单据日期"));
    QCOMPARE(w->sdate->date(), QDate::currentDate());
    QCOMPARE(w->edate->date(), QDate::currentDate());
    QCOMPARE(w->cb_isaudit->currentText(), QStringLiteral("全部单据"));
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit1->text(), QStringLiteral("A001"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("海丰水产"));
    QCOMPARE(w->Edit7->text(), QStringLiteral("8.00"));
    QCOMPARE(w->Edit8->text(), QStringLiteral("张三"));  // the maker's name
    QCOMPARE(w->PartnerKey(), QStringLiteral("VC1"));
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(!w->tbSave->isEnabled());
    QVERIFY(!w->tbCancel->isEnabled());
    QVERIFY(!w->SpeedButton5->isEnabled());
    QVERIFY(w->tbEdit->isEnabled() && w->tbDelete->isEnabled() && w->tbCheck->isEnabled());
    QVERIFY(!w->tbUnCheck->isEnabled());
    QVERIFY(w->imgCheckEx->isHidden());
    QVERIFY(w->tbRefresh->isHidden());
    QVERIFY(w->isCompany->isHidden());
    QCOMPARE(w->LabelLegend->text(), QStringLiteral("黑色：尚未付款，绿色：已全部付款，蓝色：款项尚未付完"));
    QCOMPARE(w->DBGridEh1->columnTitle(0), QStringLiteral("单据号"));
    QCOMPARE(w->DBGridEh1->gridColumnCount(), 16);
    // The date kind "单据日期" over yesterday to today finds both.
    w->ComboBox1->setCurrentIndex(0);
    w->sdate->setDate(QDate::currentDate().addDays(-1));
    QTest::mouseClick(w->tbFind, Qt::LeftButton);
    QCOMPARE(w->cds_fkd->recordCount(), 2);
    const int mnyCol = w->DBGridEh1->columnOfField(QStringLiteral("MNY"));
    QCOMPARE(w->DBGridEh1->footerText(mnyCol), QStringLiteral("17.00"));
}

// ---- new, edit, save ---------------------------------------------------------------------------

void TestYfd::newPayableAmountChecks_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");  // empty: nothing saved
    QTest::newRow("empty") << "" << "0.00" << "应付金额不能为零！" << "";
    QTest::newRow("zero") << "0.000" << "0.000" << "应付金额不能为零！" << "";
    QTest::newRow("lone minus") << "-" << "-" << "应付金额不能为零！" << "";
    QTest::newRow("two points") << "1.2.3" << "1.2.3" << "应付金额必须是数字！" << "";
    QTest::newRow("negative") << "-25.5" << "-25.5" << "保存数据成功！" << "-25.5";
    QTest::newRow("positive") << "120.75" << "120.75" << "保存数据成功！" << "120.75";
}

void TestYfd::newPayableAmountChecks() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    showWindow();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    QCOMPARE(w->Mode(), QStringLiteral("add"));
    choosePartner(QStringLiteral("VC1"));
    const QString key = w->CurrentKey();
    w->Edit7->setFocus();
    QTest::keyClicks(w->Edit7, typed);
    QCOMPARE(w->Edit7->text(), typed);
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QVERIFY(!ui->boxes.isEmpty());
    const bool saved = !stored.isEmpty();
    QCOMPARE(ui->boxes.last().text, message);
    QCOMPARE(ui->boxes.last().caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes.last().icon, MsgIcon::Information);
    if (!saved) {
        QCOMPARE(w->Edit7->text(), shown);
        QCOMPARE(w->focusWidget(), w->Edit7);
        QVERIFY(w->tbSave->isEnabled());  // still editing
        QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ap_ap")).toInt(), 0);
        return;
    }
    QCOMPARE(ui->boxes.first().text, QStringLiteral("确认保存数据吗？"));
    QCOMPARE(ui->boxes.first().caption, QStringLiteral("询问"));
    QCOMPARE(ui->boxes.first().icon, MsgIcon::Question);
    const ResultSet rs = rows(QStringLiteral("select mny,status,recptypecode,operator,operatordate,pk_vc from pr_ap_ap where pk_ar_ar='") + key + "'");
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(money(QStringLiteral("select mny from pr_ap_ap where pk_ar_ar='") + key + "'"), Money::parse(stored));
    QCOMPARE(rs.rows[0][1].toInt(), 0);
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("R4"));
    QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("张三"));  // the maker's name, not the user code
    QCOMPARE(rs.rows[0][4].toString(), today());
    QCOMPARE(rs.rows[0][5].toString(), QStringLiteral("VC1"));
    // Back to browsing on the new row.
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(!w->tbSave->isEnabled());
    QCOMPARE(w->cds_fkd->asString("PK_AR_AR"), key);
}

void TestYfd::newPayableSavedThroughThePartnerLookup() {
    showWindow();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    QVERIFY(w->Edit1->text().startsWith(QStringLiteral("R4")));
    QCOMPARE(w->Edit8->text(), QStringLiteral("张三"));
    QVERIFY(!w->cds_fkd->isActive());
    QVERIFY(!w->tbNew->isEnabled() && !w->tbFind->isEnabled() && !w->tbOutput->isEnabled());
    QVERIFY(!w->tbEdit->isEnabled() && !w->tbCheck->isEnabled());
    QVERIFY(w->tbSave->isEnabled() && w->tbCancel->isEnabled());
    QVERIFY(w->SpeedButton5->isEnabled() && w->SpeedButton1->isEnabled() && w->SpeedButton2->isEnabled());
    // Without a partner the save stops.
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("业务伙伴不能为空！"));
    choosePartner(QStringLiteral("VC2"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("华远科技"));
    QCOMPARE(w->PartnerKey(), QStringLiteral("VC2"));
    // Delete in the partner box empties it and its key.
    QTest::keyClick(w->Edit2, Qt::Key_Delete);
    QCOMPARE(w->Edit2->text(), QString());
    QCOMPARE(w->PartnerKey(), QString());
    choosePartner(QStringLiteral("VC2"));
    w->DateTimePicker4->setDate(QDate(2031, 1, 31));
    QTest::keyClicks(w->Edit7, QStringLiteral("300"));
    ui->clear();
    // Enter in the amount box saves.
    QTest::keyClick(w->Edit7, Qt::Key_Return);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据成功！")}));
    const ResultSet rs = rows(QStringLiteral("select recpcode,pk_vc,maturedate,recpdate,operatordate from pr_ap_ap"));
    QCOMPARE(rs.rows.size(), 1);
    QVERIFY(rs.rows[0][0].toString().startsWith(QStringLiteral("R4")));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("VC2"));
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("2031-01-31"));
    QCOMPARE(rs.rows[0][3].toString(), today());
    QCOMPARE(rs.rows[0][4].toString(), today());
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit2->text(), QStringLiteral("华远科技"));
}

// ---- audit -------------------------------------------------------------------------------------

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

void TestYfd::batchAuditStopsAtARefusedRow() {
    payable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    payable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    payable(QStringLiteral("K3"), QStringLiteral("A003"), QStringLiteral("30"));
    showWindow();
    QCOMPARE(w->cds_fkd->recordCount(), 3);
    // Another user removes the second payable after the list was read: its audit is refused.
    sql(QStringLiteral("delete from pr_ap_ap where pk_ar_ar='K2'"));
    QVERIFY(w->N4->isEnabled());
    ui->clear();
    w->N4->trigger();
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("将对当前所查询出来的未审核的记录进行批量审核，继续吗？"),
                                      QStringLiteral("单据不存在！")}));
    QCOMPARE(ui->boxes[1].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    QCOMPARE(scalar(QStringLiteral("select status from pr_ap_ap where pk_ar_ar='K1'")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("select isnull(status,0) from pr_ap_ap where pk_ar_ar='K3'")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from sys_operatelog")).toInt(), 0);
    // The list was not read again: it still shows the first row unaudited.
    QCOMPARE(w->cds_fkd->recordCount(), 3);
    QCOMPARE(w->cds_fkd->recordCurrencyRaw(w->cds_fkd->recordAt(listRowOf(QStringLiteral("K1"))), "STATUS"), 0);
    // Without the refusal the batch audits every row and queries again.
    payable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    QTest::mouseClick(w->tbFind, Qt::LeftButton);
    ui->clear();
    w->N4->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("将对当前所查询出来的未审核的记录进行批量审核，继续吗？")});
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ap_ap where status=2")).toInt(), 3);
    QCOMPARE(w->cds_fkd->recordCount(), 3);
    QCOMPARE(w->cds_fkd->asInteger("STATUS"), 2);
}

// ---- discount and pay ----------------------------------------------------------------------

void TestYfd::payOpensThePaymentWindow_data() {
    QTest::addColumn<QString>("settled");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("opens");
    QTest::newRow("open balance") << "4" << "1" << true;
    QTest::newRow("negative balance") << "8" << "5" << true;
    QTest::newRow("zero balance") << "6" << "4" << false;
}

void TestYfd::payOpensThePaymentWindow() {
    QFETCH(QString, settled);
    QFETCH(QString, discount);
    QFETCH(bool, opens);
    payable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"), 2, settled, discount);
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), settled);
    showWindow();
    bool flagSet = false;
    QStringList handed;
    QString className;
    ui->onDialog([&](QDialog* dlg) {
        className = QString::fromLatin1(dlg->metaObject()->className());
        auto* pay = qobject_cast<Tfrm_fkd_jb*>(dlg);
        flagSet = pay != nullptr && PayFromPayable();
        if (pay) handed = {pay->payableKey(), pay->partnerKey()};
        return int(QDialog::Rejected);
    });
    ui->clear();
    w->DBGridEh1DblClick();
    if (opens) {
        QCOMPARE(ui->dialogsShown, 1);
        QVERIFY2(flagSet, qPrintable(className));
        QCOMPARE(handed, QStringList({QStringLiteral("K1"), QStringLiteral("VC1")}));
        QVERIFY(!ui->texts().contains(QStringLiteral("该单据已无余额！")));
    } else {
        QCOMPARE(ui->dialogsShown, 0);
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据已无余额！")});
    }
}

void TestYfd::payRefusedWhenNotAudited() {
    payable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    showWindow();
    ui->clear();
    w->DBGridEh1DblClick();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("单据尚未审核！")});
    QCOMPARE(ui->dialogsShown, 0);
    QVERIFY(!PayFromPayable());
}

// ---- advanced query ----------------------------------------------------------------------------

void TestYfd::advancedQueryOnPaidAmount() {
    payable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("500"), 2, QStringLiteral("50"));
    payable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("500"), 2, QStringLiteral("150"));
    payable(QStringLiteral("K3"), QStringLiteral("A003"), QStringLiteral("500"), 2, QStringLiteral("200"));
    payable(QStringLiteral("K4"), QStringLiteral("A004"), QStringLiteral("500"), 2, QStringLiteral("300"),
               QStringLiteral("null"), yesterday());
    showWindow();
    QStringList offered;
    ui->onDialog([&](QDialog* dlg) {
        auto* b = qobject_cast<Tw_pubtj*>(dlg);
        if (!b) return int(QDialog::Rejected);
        for (int i = 0; i < b->ComboBox1->count(); ++i) offered << b->ComboBox1->itemText(i);
        const QStringList r1{QString(), QStringLiteral("已付金额"), QStringLiteral(">"), QStringLiteral("100"), QString(),
                             QStringLiteral("AND ")};
        const QStringList r2{QString(), QStringLiteral("单据号"), QStringLiteral("="), QStringLiteral("A002"), QString(),
                             QString()};  // no connector: ignored
        for (int c = 0; c < 6; ++c) {
            b->SetCells(c, 1, r1[c]);
            b->SetCells(c, 2, r2[c]);
        }
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(w->tbFind, Qt::LeftButton);
    w->N1->trigger();
    QCOMPARE(offered, Tfrm_yfd_jb::AdvancedQueryCaptions());
    QStringList keys;
    for (int r = 0; r < w->cds_fkd->recordCount(); ++r) keys << w->cds_fkd->recordString(w->cds_fkd->recordAt(r), "PK_AR_AR");
    QCOMPARE(keys, QStringList({QStringLiteral("K2"), QStringLiteral("K3")}));  // K4 is outside the dates
    QCOMPARE(w->Edit1->text(), QStringLiteral("A002"));
    // A value that is not a number for an amount is a condition error.
    ui->onDialog([](QDialog* dlg) {
        auto* b = qobject_cast<Tw_pubtj*>(dlg);
        b->SetCells(1, 1, QStringLiteral("应付金额"));
        b->SetCells(2, 1, QStringLiteral("="));
        b->SetCells(3, 1, QStringLiteral("1 or 1=1"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N1->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("条件设置有误，请重新设置条件！")});
    QCOMPARE(w->cds_fkd->recordCount(), 2);
}

void TestYfd::advancedQueryCondition() {
    showWindow();
    auto row = [](const char* field, const char* op, const char* value, const char* conn, const char* l = "",
                  const char* r = "") {
        return ConditionRow{QString::fromUtf8(l), QString::fromUtf8(field), QString::fromUtf8(op),
                            QString::fromUtf8(value), QString::fromUtf8(r), QString::fromUtf8(conn)};
    };
    QCOMPARE(w->AdvancedQueryCondition({row("已付金额", ">", "100", "AND ")}),
             QStringLiteral(" AND isnull(a.balamny,0) > 100 "));
    QCOMPARE(w->AdvancedQueryCondition({row("已付金额", ">", "100", "")}), QStringLiteral(" "));
    QCOMPARE(w->AdvancedQueryCondition({row("应付金额", "=", "8", "AND "), row("余额", "<", "3", "AND ")}),
             QStringLiteral(" AND a.MNY = 8 AND (a.mny-isnull(a.balamny,0)) < 3 "));
    QCOMPARE(w->AdvancedQueryCondition({row("业务伙伴", "like", "海%", "OR  "), row("制单人", "=", "O'x", "AND ")}),
             QStringLiteral(" and ([业务伙伴].VCNAME like '海%' OR  a.OPERATOR = 'O''x' )"));
    QCOMPARE(w->AdvancedQueryCondition({row("单据号", "is", "null", "AND ")}), QStringLiteral(" AND a.RECPCODE is null "));
}

// ---- delete, export ----------------------------------------------------------------------------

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

// ---- keyboard and rights -----------------------------------------------------------------------

QTEST_MAIN(TestYfd)
#include "tst_yfd.moc"
